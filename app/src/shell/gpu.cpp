#include "shell/gpu.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vt {

bool has_gpu_render_node() {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/dev/dri"), ::closedir);
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) return true;
  }
  return false;
}

void turn_compositing_off_without_gpu() {
  if (has_gpu_render_node()) return;
  // With the web view's setting alone WebKit still prepares for compositing in
  // this process and in each web process; measured here, the first page then
  // shows some 30 ms later. This variable is WebKit's own switch for that, and
  // the web processes inherit it.
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", /*overwrite=*/0);
}

}  // namespace vt
