#pragma once

#include <string>

namespace vt {

/// True when `folder` holds a render node (renderD*) that this process can open
/// for reading and writing; a file of that name alone is not enough.
bool has_gpu_render_node_in(const std::string& folder);

/// True when the system offers this process a GPU render node (/dev/dri/renderD*).
bool has_gpu_render_node();

/// Without a GPU render node, tells WebKit before it starts that it will not
/// composite, unless the environment already says otherwise. It changes the
/// environment, so it must run while the process has only one thread; the
/// programs this process starts begin from its environment at start instead.
void turn_compositing_off_without_gpu();

}  // namespace vt
