#pragma once

#include <string>

namespace vt {

/// Prefix of the folder, beside the bundle, where the privileged script stages
/// its own copies.
inline constexpr const char* kStagePrefix = ".bundle-stage-";

/// `text` quoted for sh: enclosed in single quotes, each single quote inside
/// written as '\''.
std::string sh_quote(const std::string& text);

/// The sh script that replaces the bundle with administrator rights. It copies
/// `extracted` (which may lie on any file system) and the exchange `helper` into
/// a new folder of its own beside `bundle`, gives the copy the owner and group
/// of `bundle`, then swaps it in with its copy of the helper; when the helper
/// answers "failed" the bundle is parked in that folder, the copy moved in, and
/// the bundle put back if that fails. Exits 0 only when the new bundle is in place.
std::string build_admin_script(const std::string& helper, const std::string& extracted,
                               const std::string& bundle);

}  // namespace vt
