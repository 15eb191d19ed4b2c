#pragma once

#include <string>

#include "core/expected.h"
#include "supervisor/search_inputs.h"

namespace vt {

/// The path of the Node.js executable to run the server with, or the message
/// that Node.js was not found.
Expected<std::string> find_node(const SearchInputs& in);

}  // namespace vt
