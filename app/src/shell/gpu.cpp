#include "shell/gpu.h"

#include <dirent.h>
#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/paths.h"
#include "core/unique_fd.h"

namespace vt {

bool has_gpu_render_node_in(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    // A node left in place without access (a container, a missing driver) is no GPU.
    UniqueFd node(::open(join_path(folder, entry->d_name).c_str(), O_RDWR | O_CLOEXEC));
    if (node.valid()) return true;
  }
  return false;
}

bool has_gpu_render_node() { return has_gpu_render_node_in("/dev/dri"); }

void turn_compositing_off_without_gpu() {
  if (has_gpu_render_node()) return;
  // With the web view's setting alone WebKit still prepares for compositing in
  // this process and in each web process; measured here, the first page then
  // shows some 30 ms later. This variable is WebKit's own switch for that, and
  // the web processes inherit it.
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", /*overwrite=*/0);
}

}  // namespace vt
