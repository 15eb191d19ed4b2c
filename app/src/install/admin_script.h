#pragma once

#include <string>

namespace vt {

/// `text` quoted for sh: enclosed in single quotes, each single quote inside
/// written as '\''.
std::string sh_quote(const std::string& text);

/// The sh script that replaces the bundle with administrator rights: the exchange
/// helper swaps `extracted` and `bundle`; when it answers "failed" the bundle is
/// parked at `parked`, the new one moved in, and the bundle put back if that fails.
/// Exits 0 only when the new bundle is in place.
std::string build_admin_script(const std::string& helper, const std::string& extracted,
                               const std::string& bundle, const std::string& parked);

}  // namespace vt
