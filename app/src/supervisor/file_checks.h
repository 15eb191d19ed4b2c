#pragma once

#include <string>

namespace vt {

/// True when the entry at `path`, after following symbolic links, is a regular
/// file; any error while looking counts as false.
bool passes_file_test(const std::string& path);

/// True when `server.js` inside `folder` passes the file test.
bool passes_server_folder_test(const std::string& folder);

}  // namespace vt
