#pragma once

#include <string>

#include "core/expected.h"
#include "supervisor/search_inputs.h"

namespace vt {

/// The server folder (the one holding server.js), or the message that says why
/// none was found.
Expected<std::string> find_server_dir(const SearchInputs& in);

}  // namespace vt
