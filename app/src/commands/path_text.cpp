/*
 * Works on path text only: split breaks a path into its non-empty segments, and normalize_path
 * rebuilds it without ".", without cancelled "..", and without repeated slashes. join_paths and
 * resolve_paths each build one string and hand it to normalize_path. basename, dirname and extname
 * first cut trailing slashes, so "a/b/" is read like "a/b".
 */
#include "commands/path_text.h"

namespace vt {
namespace {

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The bound includes size() so the segment after the last slash is read; empty segments are
  // skipped, so "/a//b/" gives {"a", "b"}.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A lone "/" is kept, so the root never becomes empty.
std::string_view trim_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

std::string normalize_path(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = path.front() == '/';
  bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  for (std::string_view part : split(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // ".." cancels the previous kept segment unless that is itself "..". At the root of an
      // absolute path it is dropped, so "/.." gives "/". A relative path keeps it, so "a/../../b"
      // gives "../b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // With nothing kept, a relative input that ended in "/" gives "./" ("a/../" -> "./"); otherwise
  // it gives ".".
  if (out.empty()) return absolute ? "/" : trailing ? "./" : ".";
  // An absolute path with nothing kept is already "/", so adding a slash would make "//".
  if (trailing && out != "/") out += '/';
  return out;
}

std::string join_paths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& p : parts) {
    // Empty parts add no separator; if every part is empty, the joined "" normalizes to ".".
    if (p.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  return normalize_path(joined);
}

std::string resolve_paths(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string resolved;
  // Walks from the last part back and prepends each one, stopping at the first absolute part, so
  // {"a", "/b", "c"} gives "/b/c".
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    if (path_is_absolute(*it)) break;
  }
  // A relative result is put under cwd, and no usable parts give cwd itself.
  if (!path_is_absolute(resolved))
    resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
  // normalize_path may keep a trailing "/", and this cuts it, though "/" stays "/".
  return std::string(trim_trailing_slashes(normalize_path(resolved)));
}

std::string path_basename(std::string_view path) {
  path = trim_trailing_slashes(path);
  // The root has no last part.
  if (path == "/") return "";
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string path_dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = trim_trailing_slashes(path);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Repeated slashes before the last part go too: "a//b" gives "a". An empty dir means the only
  // slash was the leading one, so "/a" gives "/".
  std::string_view dir = path.substr(0, slash);
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return dir.empty() ? "/" : std::string(dir);
}

std::string path_extname(std::string_view path) {
  std::string base = path_basename(path);
  // ".." contains a dot but has no extension; a leading dot (".bashrc", ".") is caught by dot ==
  // 0.
  if (base == "..") return "";
  auto dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot);
}

bool path_is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace vt
