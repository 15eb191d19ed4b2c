#pragma once

#include <string>

namespace vt {

/// Prefix of the folder, beside the bundle, where the privileged script stages
/// its own copies.
inline constexpr const char* kStagePrefix = ".bundle-stage-";

/// The privileged script's exit status when the bundle's folder, or one above
/// it, may be changed by an account other than root: nothing was done.
inline constexpr int kAdminFolderNotRootOnly = 3;

/// `text` quoted for sh: enclosed in single quotes, each single quote inside
/// written as '\''.
std::string sh_quote(const std::string& text);

/// The privileged script and the places it uses beside the bundle.
struct AdminScript {
  std::string text;
  /// The script's own folder (a new name with 8 random characters).
  std::string stage;
  /// Where the previous bundle goes when it can neither stay nor be put back;
  /// if that name is taken it stays in the stage, as "old".
  std::string previous_place;
};

/// The sh script that replaces the bundle with administrator rights. It first
/// refuses (kAdminFolderNotRootOnly) unless only root can change the bundle's
/// folder and the path to it, so that no other account can re-point a name it
/// uses. It then copies `extracted` (which may lie on any file system) and the
/// exchange `helper` into its stage beside `bundle`, gives the copy the owner
/// and group of `bundle`, and swaps it in with its copy of the helper; when the
/// helper answers "failed" the bundle is parked in the stage, the copy moved
/// in, and the bundle put back if that fails. Exits 0 only when the new bundle
/// is in place. `bundle` must be an absolute path without links above it.
AdminScript build_admin_script(const std::string& helper, const std::string& extracted,
                               const std::string& bundle);

}  // namespace vt
