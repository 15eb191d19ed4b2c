#pragma once

#include <string>

namespace vt {

/// True when a symbolic link at `depth` folders below the bundle's top folder,
/// with the target text `target`, can only lead to a place inside the bundle: the
/// target is relative and not empty, its ".." components all come first, and they
/// climb no higher than the top folder.
bool link_stays_inside(std::size_t depth, const std::string& target);

}  // namespace vt
