#pragma once

namespace vt {

/// True when the system offers a GPU render node (/dev/dri/renderD*).
bool has_gpu_render_node();

/// Without a GPU render node, tells WebKit before it starts that it will not
/// composite, unless the environment already says otherwise. It changes the
/// environment, so it must run while the process has only one thread.
void turn_compositing_off_without_gpu();

}  // namespace vt
