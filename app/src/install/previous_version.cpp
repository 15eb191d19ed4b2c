#include "install/previous_version.h"

namespace vt {

std::string previous_version_name(const std::string& bundle_name) {
  constexpr const char* kSuffix = " (previous version)";
  // A leading dot starts a hidden name, not an extension.
  auto dot = bundle_name.rfind('.');
  if (dot == std::string::npos || dot == 0) return bundle_name + kSuffix;
  return bundle_name.substr(0, dot) + kSuffix + bundle_name.substr(dot);
}

}  // namespace vt
