#pragma once

namespace vt {

/// True when the system offers a GPU render node (/dev/dri/renderD*).
bool has_gpu_render_node();

}  // namespace vt
