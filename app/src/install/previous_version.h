#pragma once

#include <string>

namespace vt {

/// The name the previous bundle is kept under: the stem of `bundle_name`, then
/// " (previous version)", then "." and the extension if there is one
/// ("Vantorel.app" -> "Vantorel (previous version).app").
std::string previous_version_name(const std::string& bundle_name);

}  // namespace vt
