#include "shell/gpu.h"

#include <dirent.h>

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

}  // namespace vt
