#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

/// POSIX path texts as the page's path module works on them; no file is touched.

/// Collapses "//", "." and ".." ("/a/./b/../c/" -> "/a/c/"); "" gives ".".
std::string normalize_path(std::string_view path);
/// Joins the non-empty parts with "/" and normalizes; no parts give ".".
std::string join_paths(const std::vector<std::string>& parts);
/// From the right, joins parts until one is absolute, then onto `cwd`, and normalizes without a
/// trailing "/".
std::string resolve_paths(const std::vector<std::string>& parts, std::string_view cwd);
/// The last part, trailing "/" ignored ("/a/b/" -> "b", "/" -> "").
std::string path_basename(std::string_view path);
/// All but the last part ("/a/b" -> "/a", "a" -> ".", "/" -> "/").
std::string path_dirname(std::string_view path);
/// The last part's extension from its last "." ("a.tar.gz" -> ".gz"); "" for ".bashrc" or none.
std::string path_extname(std::string_view path);
/// True when the path starts with "/".
bool path_is_absolute(std::string_view path);

}  // namespace vt
