/*
 * Locates the folder holding server.js in priority order: VT_DIR, then the argument after
 * --vt-dir, then the resources' vantorel folder, then a walk up from the executable's folder and
 * then from the working directory. A VT_DIR or --vt-dir that is given but fails the test ends the
 * search with its own message.
 */
#include "supervisor/find_server_dir.h"

#include <algorithm>

#include "core/paths.h"
#include "core/utf8.h"
#include "supervisor/file_checks.h"
#include "supervisor/messages.h"

namespace vt {
namespace {

constexpr std::string_view kVtDirOption = "--vt-dir";
constexpr std::string_view kWalkSuffix = "Talvey/Tools/vantorel";
/// The start folder and nine ancestors.
constexpr int kWalkProbes = 10;

// Tests start/Talvey/Tools/vantorel, then the same suffix under each parent, up to ten folders,
// and stops early once parent_path yields nothing.
std::optional<std::string> walk_up(const std::string& start) {
  std::optional<std::string> folder = start;
  for (int i = 0; i < kWalkProbes && folder; ++i) {
    const std::string candidate = join_path(*folder, std::string(kWalkSuffix));
    if (passes_server_folder_test(candidate)) return candidate;
    folder = parent_path(*folder);
  }
  return std::nullopt;
}

}  // namespace

Expected<std::string> find_server_dir(const SearchInputs& in) {
  // A VT_DIR that is not valid UTF-8 is ignored, and the search continues with the option.
  if (auto dir = in.getenv("VT_DIR"); dir && is_valid_utf8(*dir)) {
    if (passes_server_folder_test(*dir)) return *dir;
    return Unexpected(fill_message(kVtDirMessage, {*dir}));
  }

  // Arguments are compared as raw bytes, so one that is not UTF-8 ends nothing.
  auto opt = std::find(in.args.begin(), in.args.end(), kVtDirOption);
  // Only the first --vt-dir counts, and one given as the last argument with no value after it is
  // ignored.
  if (opt != in.args.end() && std::next(opt) != in.args.end()) {
    const std::string& dir = *std::next(opt);
    if (passes_server_folder_test(dir)) return dir;
    // The value may not be UTF-8, so it is shown lossily.
    return Unexpected(fill_message(kVtDirOptionMessage, {utf8_lossy(dir)}));
  }

  if (in.resource_dir) {
    const std::string candidate = join_path(*in.resource_dir, "vantorel");
    if (passes_server_folder_test(candidate)) return candidate;
  }

  for (const auto& start : {in.exe_dir, in.working_dir}) {
    if (!start) continue;
    if (auto found = walk_up(*start)) return *found;
  }
  return Unexpected(std::string(kServerJsNotFoundMessage));
}

}  // namespace vt
