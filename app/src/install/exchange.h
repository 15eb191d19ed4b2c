#pragma once

#include <string>

namespace vt {

/// Swaps the entries at `a` and `b` in one atomic step (renameat2 with
/// RENAME_EXCHANGE); 0, or the errno of the failure.
int exchange_paths(const std::string& a, const std::string& b);

/// Renames `from` to `to`; 0, or the errno of the failure.
int rename_path(const std::string& from, const std::string& to);

}  // namespace vt
