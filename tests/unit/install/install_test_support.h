#pragma once

// Helpers shared by the install tests: files with permission bits, and tar.gz
// archives built entry by entry with libarchive.

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/paths.h"
#include "support/files.h"

namespace vt::test {

/// Writes `content` to `path` with the permission bits `mode`.
inline void write_file(const std::string& path, std::string_view content, mode_t mode) {
  write_file(path, content);
  ::chmod(path.c_str(), mode);
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline mode_t mode_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

/// Owner and group of every entry below `path` (itself included), links not followed.
inline std::set<std::pair<uid_t, gid_t>> owners_below(const std::string& path) {
  std::set<std::pair<uid_t, gid_t>> owners;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) owners.insert({st.st_uid, st.st_gid});
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (::lstat(it->path().c_str(), &st) == 0) owners.insert({st.st_uid, st.st_gid});
  return owners;
}

/// One tar entry to write.
struct Entry {
  std::string path;
  mode_t type = AE_IFREG;
  mode_t perm = 0644;
  std::string content;   // regular files
  std::string link;      // symbolic links: the target
  std::string hardlink;  // hard links: the earlier entry
};

inline Entry dir(std::string path) { return {std::move(path), AE_IFDIR, 0755, {}, {}, {}}; }
inline Entry file(std::string path, std::string content, mode_t perm = 0644) {
  return {std::move(path), AE_IFREG, perm, std::move(content), {}, {}};
}
inline Entry symlink(std::string path, std::string target) {
  return {std::move(path), AE_IFLNK, 0777, {}, std::move(target), {}};
}

/// The entries as a tar archive, gzip-compressed unless `gzip` is false.
inline std::vector<unsigned char> make_archive(const std::vector<Entry>& entries,
                                               bool gzip = true) {
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                            archive_write_free);
  archive_write_set_format_pax_restricted(a.get());
  if (gzip) archive_write_add_filter_gzip(a.get());
  std::vector<unsigned char> out(1 << 22);
  size_t used = 0;
  if (archive_write_open_memory(a.get(), out.data(), out.size(), &used) != ARCHIVE_OK)
    throw std::runtime_error("archive_write_open_memory failed");
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> en(archive_entry_new(),
                                                                     archive_entry_free);
    archive_entry_set_pathname(en.get(), e.path.c_str());
    archive_entry_set_filetype(en.get(), e.type);
    archive_entry_set_perm(en.get(), e.perm);
    archive_entry_set_uid(en.get(), 4242);
    archive_entry_set_gid(en.get(), 4242);
    if (!e.link.empty()) archive_entry_set_symlink(en.get(), e.link.c_str());
    if (!e.hardlink.empty()) archive_entry_set_hardlink(en.get(), e.hardlink.c_str());
    if (e.type == AE_IFCHR) archive_entry_set_rdev(en.get(), ::makedev(1, 3));
    archive_entry_set_size(en.get(), e.type == AE_IFREG && e.hardlink.empty()
                                         ? static_cast<la_int64_t>(e.content.size())
                                         : 0);
    if (archive_write_header(a.get(), en.get()) != ARCHIVE_OK)
      throw std::runtime_error(std::string("archive_write_header: ") +
                               archive_error_string(a.get()));
    if (!e.content.empty()) archive_write_data(a.get(), e.content.data(), e.content.size());
  }
  archive_write_close(a.get());
  out.resize(used);
  return out;
}

/// A small but complete bundle archive whose top folder is `top`, with `marker`
/// as the content of its program file.
inline std::vector<unsigned char> bundle_archive(const std::string& top,
                                                 const std::string& marker) {
  return make_archive(
      {dir(top + "/"), dir(top + "/Contents/"), file(top + "/Contents/Info.plist", "<plist/>"),
       dir(top + "/Contents/MacOS/"), file(top + "/Contents/MacOS/vantorel", marker, 0755),
       symlink(top + "/Contents/MacOS/current", "vantorel")});
}

/// Lays out an installed bundle at `bundle` with `marker` as its program file.
inline void make_bundle(const std::string& bundle, const std::string& marker) {
  write_file(bundle + "/Contents/Info.plist", "<plist/>");
  write_file(bundle + "/Contents/MacOS/vantorel", marker, 0755);
}

}  // namespace vt::test
