/*
 * Searches for a Node.js executable in a fixed priority order. VT_NODE comes first, then the
 * executable's folder, the bundled resources, each PATH entry and the well-known install paths,
 * and last the versions installed under HOME by nvm. Each candidate must pass the regular-file
 * test, and the first that passes is returned. The not-found message comes back only when every
 * candidate fails.
 */
#include "supervisor/find_node.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/paths.h"
#include "core/unique_fd.h"
#include "core/utf8.h"
#include "supervisor/file_checks.h"
#include "supervisor/messages.h"

namespace vt {
namespace {

/// Installed Node versions of nvm in descending byte order of their names.
std::vector<std::string> nvm_candidates(const std::string& home) {
  const std::string versions = join_path(home, ".nvm/versions/node");
  std::vector<std::string> entries;
  DIR* dir = ::opendir(versions.c_str());
  if (dir == nullptr) return {};
  while (const dirent* e = ::readdir(dir)) {
    // Skipping "." and ".." keeps the version folder itself and its parent out of the candidate
    // list.
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    entries.push_back(join_path(versions, e->d_name));
  }
  ::closedir(dir);
  // Sorting and then reversing gives descending byte order rather than numeric order, so "v9.1.0"
  // comes before "v18.0.0".
  std::sort(entries.begin(), entries.end());
  std::reverse(entries.begin(), entries.end());
  for (auto& entry : entries) entry = join_path(entry, "bin/node");
  return entries;
}

// Splits on every colon and keeps empty pieces, so "a::b" gives "a", "" and "b", and an empty list
// gives one empty string.
std::vector<std::string> split_path_list(const std::string& list) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = list.find(':', start);
    // When no colon remains, npos as the length takes the rest of the string.
    folders.push_back(list.substr(start, colon == std::string::npos ? colon : colon - start));
    if (colon == std::string::npos) return folders;
    start = colon + 1;
  }
}

}  // namespace

Expected<std::string> find_node(const SearchInputs& in) {
  // A VT_NODE that is unset, not UTF-8 or not a regular file is passed over silently, and the
  // search goes on.
  if (auto v = in.getenv("VT_NODE"); v && is_valid_utf8(*v) && passes_file_test(*v)) return *v;

  std::vector<std::string> candidates;
  if (in.exe_dir) candidates.push_back(join_path(*in.exe_dir, "node"));
  // The bundled copy is expected at <resources>/node/node.
  if (in.resource_dir) candidates.push_back(join_path(join_path(*in.resource_dir, "node"), "node"));
  if (auto path = in.getenv("PATH")) {
    for (const auto& folder : split_path_list(*path))
      candidates.push_back(join_path(folder, "node"));
  }
  candidates.insert(candidates.end(), in.well_known_nodes.begin(), in.well_known_nodes.end());
  for (const auto& c : candidates) {
    if (passes_file_test(c)) return c;
  }
  // The nvm folder is listed only when every earlier candidate failed.
  if (auto home = in.getenv("HOME")) {
    for (const auto& c : nvm_candidates(*home)) {
      if (passes_file_test(c)) return c;
    }
  }
  return Unexpected(std::string(kNodeNotFoundMessage));
}

}  // namespace vt
