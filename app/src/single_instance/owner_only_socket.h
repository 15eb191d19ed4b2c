#pragma once

#include <string>

#include "core/expected.h"
#include "core/unique_fd.h"

namespace vt {

/// A listening Unix stream socket that appears at `path` with mode 0600 and
/// is accepting from the moment the path exists. Fails when `path` exists.
Expected<UniqueFd> listen_owner_only(const std::string& path);

}  // namespace vt
