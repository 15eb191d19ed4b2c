#pragma once

// A small language for the search tests: a file tree under a temporary root and
// inputs in which "{T}" stands for that root.

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "supervisor/search_inputs.h"
#include "test_support.h"

namespace vt::test {

struct Tree {
  /// Regular files to create (mode 0755).
  std::vector<std::string> files = {};
  /// Folders to create.
  std::vector<std::string> dirs = {};
  /// Symbolic links: {link, target}.
  std::vector<std::pair<std::string, std::string>> links = {};
};

struct SearchSetup {
  Tree tree = {};
  std::map<std::string, std::string> env = {};
  std::vector<std::string> args = {};
  std::optional<std::string> exe_dir = {};
  std::optional<std::string> working_dir = {};
  std::optional<std::string> resource_dir = {};
  std::vector<std::string> well_known = {};
  /// Folder (under the root) this process changes into before searching.
  std::optional<std::string> chdir_to = {};
};

inline std::string expand(const std::string& text, const std::string& root) {
  std::string out = text;
  for (std::size_t at; (at = out.find("{T}")) != std::string::npos;) out.replace(at, 3, root);
  return out;
}

inline std::optional<std::string> expand(const std::optional<std::string>& text,
                                         const std::string& root) {
  if (!text) return std::nullopt;
  return expand(*text, root);
}

/// Builds the tree under `root` and returns the inputs it describes.
inline SearchInputs prepare(const SearchSetup& s, const std::string& root) {
  for (const auto& d : s.tree.dirs) make_dirs(join_path(root, d));
  for (const auto& f : s.tree.files) {
    const std::string path = join_path(root, f);
    write_file(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
  }
  for (const auto& [link, target] : s.tree.links) {
    const std::string at = join_path(root, link);
    make_dirs(*parent_path(at));
    if (::symlink(expand(target, root).c_str(), at.c_str()) != 0) throw std::runtime_error(at);
  }
  SearchInputs in;
  std::map<std::string, std::string> env;
  for (const auto& [k, v] : s.env) env[k] = expand(v, root);
  in.getenv = [env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  for (const auto& a : s.args) in.args.push_back(expand(a, root));
  in.exe_dir = expand(s.exe_dir, root);
  in.working_dir = expand(s.working_dir, root);
  in.resource_dir = expand(s.resource_dir, root);
  in.well_known_nodes.clear();
  for (const auto& w : s.well_known) in.well_known_nodes.push_back(expand(w, root));
  if (s.chdir_to && ::chdir(join_path(root, *s.chdir_to).c_str()) != 0) {
    throw std::runtime_error("chdir failed");
  }
  return in;
}

}  // namespace vt::test
