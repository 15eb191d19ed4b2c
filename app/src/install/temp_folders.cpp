#include "install/temp_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/io_error.h"
#include "core/paths.h"

namespace vt {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// True when `name` in `parent` is still the folder open as `self`.
bool same_entry(int parent, const std::string& name, int self) {
  struct stat by_name {
  }, by_fd{};
  return ::fstatat(parent, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(self, &by_fd) == 0 && by_name.st_dev == by_fd.st_dev &&
         by_name.st_ino == by_fd.st_ino;
}

/// Empties the open folder `self` and removes `name` from `parent` if it still is that folder.
void remove_folder(int parent, const std::string& name, int self) {
  clear_folder(self);
  if (same_entry(parent, name, self)) ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

/// A left folder is proved ours by its marker: a regular file of this user.
bool holds_marker(int folder) {
  struct stat st {};
  return ::fstatat(folder, kMadeByUpdateMarker, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

std::string system_temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') return tmp;
  return "/tmp";
}

std::vector<std::string> temp_bases(const std::string& bundle, const std::string& temp_dir) {
  std::vector<std::string> bases;
  struct stat bundle_st {};
  const bool known = ::lstat(bundle.c_str(), &bundle_st) == 0;
  for (const std::string& candidate : {temp_dir, parent_path(bundle).value_or(".")}) {
    struct stat st {};
    if (known && ::stat(candidate.c_str(), &st) == 0 && st.st_dev == bundle_st.st_dev)
      bases.push_back(candidate);
  }
  if (bases.empty() || bases.front() != temp_dir) bases.push_back(temp_dir);
  return bases;
}

MarkedFolder::MarkedFolder(std::string path, UniqueFd parent, std::string name, UniqueFd self)
    : path_(std::move(path)),
      parent_(std::move(parent)),
      name_(std::move(name)),
      self_(std::move(self)) {}

MarkedFolder::~MarkedFolder() {
  if (self_.valid() && !keep_) remove_folder(parent_.get(), name_, self_.get());
}

Expected<MarkedFolder> make_marked_folder(const std::string& base, const std::string& prefix) {
  UniqueFd parent(::open(base.c_str(), kFolderFlags));
  if (!parent.valid())
    return Unexpected("cannot open the folder " + base + ": " + last_io_error_text());
  // mkdtemp fills the six X with random letters and digits and creates atomically.
  std::string tmpl = join_path(base, prefix + "XXXXXX");
  if (::mkdtemp(tmpl.data()) == nullptr)
    return Unexpected("cannot create a temporary folder in " + base + ": " + last_io_error_text());
  const std::string name = tmpl.substr(tmpl.size() - prefix.size() - 6);
  UniqueFd self(::openat(parent.get(), name.c_str(), kFolderFlags));
  if (!self.valid()) {
    const std::string why = last_io_error_text();
    ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
    return Unexpected("cannot open the new folder " + tmpl + ": " + why);
  }
  MarkedFolder folder(tmpl, std::move(parent), name, UniqueFd(::dup(self.get())));
  // Locked before it is marked: no clean-up can take a folder that is being made.
  if (::flock(self.get(), LOCK_EX | LOCK_NB) != 0)
    return Unexpected("cannot lock the new folder " + tmpl + ": " + last_io_error_text());
  UniqueFd marker(::openat(self.get(), kMadeByUpdateMarker,
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!marker.valid())
    return Unexpected("cannot mark the new folder " + tmpl + ": " + last_io_error_text());
  // The lock lives on the open file description that `folder` shares.
  return folder;
}

void remove_left_folders(const std::string& base, const std::vector<std::string>& prefixes,
                         const std::string& keep_if_holding) {
  UniqueFd parent(::open(base.c_str(), kFolderFlags));
  if (!parent.valid()) return;
  std::vector<std::string> names;
  {
    UniqueFd listing(::dup(parent.get()));
    DirPtr dir(::fdopendir(listing.get()));
    if (!dir) return;
    listing.release();
    while (const dirent* e = ::readdir(dir.get())) {
      const std::string name = e->d_name;
      for (const auto& prefix : prefixes)
        if (name.starts_with(prefix)) names.push_back(name);
    }
  }
  for (const auto& name : names) {
    UniqueFd folder(::openat(parent.get(), name.c_str(), kFolderFlags));
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    // A folder in use is held by its run.
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (!holds_marker(folder.get())) continue;
    // One that holds the previous version may be its only copy.
    struct stat kept {};
    if (::fstatat(folder.get(), keep_if_holding.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0) continue;
    remove_folder(parent.get(), name, folder.get());
  }
}

bool clear_folder(int dir) {
  UniqueFd listing(::dup(dir));
  if (!listing.valid()) return false;
  DirPtr d(::fdopendir(listing.get()));
  if (!d) return false;
  listing.release();
  ::rewinddir(d.get());
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  bool ok = true;
  for (const auto& name : names) {
    if (::unlinkat(dir, name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) {
      ok = ok && errno == ENOENT;
      continue;
    }
    // A folder: entered by descriptor, never through a link.
    UniqueFd sub(::openat(dir, name.c_str(), kFolderFlags));
    if (!sub.valid()) {
      ok = false;
      continue;
    }
    // Entries of a folder without write or search rights cannot go otherwise.
    ::fchmod(sub.get(), 0700);
    ok = clear_folder(sub.get()) && ok;
    ok = ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 && ok;
  }
  return ok;
}

}  // namespace vt
