#pragma once

#include <string>
#include <variant>

#include "core/expected.h"

namespace vt {

/// Succeeds when no account but root can change what `folder` holds or where
/// its path leads: `folder` and every folder above it are real folders (not
/// links) owned by root; `folder` is writable by root only, and each folder
/// above it by root only or sticky (others then cannot move root's entries).
/// Otherwise the error names the first folder that fails and why.
Expected<std::monostate> check_root_only(const std::string& folder);

/// The same rule as sh code for the privileged script: a function
/// `root_only` that takes an absolute folder path and returns 0 when it holds.
std::string root_only_sh_function();

}  // namespace vt
