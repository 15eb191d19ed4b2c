/*
 * Unpacks a gzip-compressed tar holding one bundle folder into an existing folder, from memory or
 * from a file. Both entry points build the same reader and pass it to unpack_opened. For each
 * entry, unpack_opened drops the first path component, then opens the parent folders below a
 * descriptor on the destination without following links. It then creates the folder, link or file
 * there. The first refused or failing entry ends the unpack, and what was already written stays in
 * place.
 */
#include "install/safe_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "core/io_error.h"
#include "core/unique_fd.h"
#include "install/link_target.h"

namespace vt {
namespace {

/// The gzip decoder is fed the archive in pieces of this size.
constexpr std::size_t kInputBufferBytes = 32768;
/// File contents are copied out of the tar reader in pieces of this size.
constexpr std::size_t kCopyBufferBytes = 65536;
/// Folders and files are created with these modes; files get their archived
/// permission bits once written.
constexpr mode_t kFolderMode = 0777;
// Files are written while private to the owner and get their archived bits only afterwards.
// Masking with kPermissionBits drops setuid, setgid and sticky, so 04755 becomes 0755.
constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kPermissionBits = 0777;

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

// State for read_piece: the caller's bytes and how many were already handed to libarchive.
struct MemorySource {
  std::span<const unsigned char> bytes;
  std::size_t offset = 0;
};

// Read callback that hands out the next piece straight from the span, without copying, and returns
// 0 at the end. Example: 70000 bytes give 32768, 32768, 4464, then 0.
la_ssize_t read_piece(archive*, void* client, const void** buffer) {
  auto* src = static_cast<MemorySource*>(client);
  std::size_t n = std::min(kInputBufferBytes, src->bytes.size() - src->offset);
  *buffer = src->bytes.data() + src->offset;
  src->offset += n;
  return static_cast<la_ssize_t>(n);
}

std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

/// The entry's path below the bundle folder, as components; an error for paths
/// that are absolute or hold "..".
Expected<std::vector<std::string>> entry_components(const char* path) {
  if (path == nullptr) return Unexpected("an entry has no readable path");
  std::string p(path);
  if (p.empty()) return Unexpected("an entry has an empty path");
  if (p.front() == '/') return Unexpected("entry \"" + p + "\" has an absolute path");
  std::vector<std::string> comps;
  std::size_t start = 0;
  // The loop runs until start passes the end, so the last component is taken even without a
  // trailing slash. Empty and "." components vanish: "B.app//Contents/./x" gives B.app, Contents,
  // x.
  while (start <= p.size()) {
    auto slash = p.find('/', start);
    if (slash == std::string::npos) slash = p.size();
    std::string comp = p.substr(start, slash - start);
    start = slash + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") return Unexpected("entry \"" + p + "\" holds a \"..\" component");
    comps.push_back(std::move(comp));
  }
  // Reached for paths made only of dots and slashes, such as "./".
  if (comps.empty()) return Unexpected("entry \"" + p + "\" names no file");
  comps.erase(comps.begin());  // the bundle folder's own name, whatever it is
  return comps;
}

// Joins the first count components, so a message names the failing folder rather than the whole
// entry.
std::string shown(const std::vector<std::string>& comps, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += (i ? "/" : "") + comps[i];
  return s;
}

/// Opens (creating when missing) every folder above the last component, without
/// following any symbolic link on the way.
Expected<UniqueFd> open_parent(int root_fd, const std::vector<std::string>& comps) {
  // A duplicate is used so that the caller's root descriptor stays open while cur moves down level
  // by level.
  UniqueFd cur(::fcntl(root_fd, F_DUPFD_CLOEXEC, 0));
  if (!cur.valid()) return Unexpected("cannot open the unpack folder: " + last_io_error_text());
  for (std::size_t i = 0; i + 1 < comps.size(); ++i) {
    const char* name = comps[i].c_str();
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // O_DIRECTORY with O_NOFOLLOW makes a link or file in the way fail with ELOOP or ENOTDIR,
    // which is reported below as not a folder.
    int fd = ::openat(cur.get(), name, kFlags);
    if (fd < 0 && errno == ENOENT) {
      // EEXIST is tolerated: the name may have appeared after the failed open, and the second
      // openat then decides whether it is a usable folder.
      if (::mkdirat(cur.get(), name, kFolderMode) != 0 && errno != EEXIST)
        return Unexpected("cannot create folder \"" + shown(comps, i + 1) +
                          "\": " + last_io_error_text());
      fd = ::openat(cur.get(), name, kFlags);
    }
    if (fd < 0) {
      if (errno == ELOOP || errno == ENOTDIR)
        return Unexpected("refusing to unpack below \"" + shown(comps, i + 1) +
                          "\": it is not a folder");
      return Unexpected("cannot open folder \"" + shown(comps, i + 1) +
                        "\": " + last_io_error_text());
    }
    cur.reset(fd);
  }
  return cur;
}

/// Clears the way for a file or link: an earlier file or link of the same name
/// is replaced (the later entry wins, as with tar); a folder is kept and refused.
Expected<std::monostate> clear_name(int dir_fd, const std::string& name, const std::string& path) {
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW judges an existing link as itself, so the link is removed rather than its
  // target.
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::monostate{};
    return Unexpected("cannot look at \"" + path + "\": " + last_io_error_text());
  }
  if (S_ISDIR(st.st_mode)) return Unexpected("entry \"" + path + "\" would replace a folder");
  if (::unlinkat(dir_fd, name.c_str(), 0) != 0)
    return Unexpected("cannot replace \"" + path + "\": " + last_io_error_text());
  return std::monostate{};
}

Expected<std::monostate> write_file(archive* a, int dir_fd, const std::string& name,
                                    const std::string& path, mode_t archived_mode) {
  // A same-named earlier file or link is removed first, so that O_EXCL below can succeed.
  auto cleared = clear_name(dir_fd, name, path);
  if (!cleared) return Unexpected(cleared.error());
  // O_EXCL with O_NOFOLLOW: the file is always new, never a link's target.
  UniqueFd fd(::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       kNewFileMode));
  if (!fd.valid()) return Unexpected("cannot create \"" + path + "\": " + last_io_error_text());
  std::vector<char> buf(kCopyBufferBytes);
  for (;;) {
    la_ssize_t n = archive_read_data(a, buf.data(), buf.size());
    if (n < 0) return Unexpected("cannot read \"" + path + "\": " + archive_error(a));
    if (n == 0) break;
    // A short write continues from done; EINTR retries the same piece.
    for (la_ssize_t done = 0; done < n;) {
      ssize_t w = ::write(fd.get(), buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return Unexpected("cannot write \"" + path + "\": " + last_io_error_text());
      done += w;
    }
  }
  if (::fchmod(fd.get(), archived_mode & kPermissionBits) != 0)
    return Unexpected("cannot set the mode of \"" + path + "\": " + last_io_error_text());
  // close is checked because a file system may report a write error only at close. release keeps
  // UniqueFd from closing the descriptor a second time.
  if (::close(fd.release()) != 0)
    return Unexpected("cannot write \"" + path + "\": " + last_io_error_text());
  return std::monostate{};
}

Expected<std::monostate> unpack_entry(archive* a, archive_entry* e, int root_fd) {
  const char* raw_path = archive_entry_pathname(e);
  auto comps = entry_components(raw_path);
  if (!comps) return Unexpected(comps.error());
  std::string path(raw_path);
  if (archive_entry_hardlink(e) != nullptr)
    return Unexpected("entry \"" + path + "\" is a hard link, which is not accepted");
  const mode_t type = archive_entry_filetype(e);
  if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
    return Unexpected("entry \"" + path + "\" is a device, FIFO or socket, which is not accepted");
  // No components left means the entry is the top folder itself, such as "B.app/"; only a folder
  // may stand there.
  if (comps->empty()) {
    if (type == AE_IFDIR) return std::monostate{};  // the bundle folder itself
    return Unexpected("entry \"" + path + "\" lies outside the bundle folder");
  }
  auto parent = open_parent(root_fd, *comps);
  if (!parent) return Unexpected(parent.error());
  const std::string& name = comps->back();

  if (type == AE_IFDIR) {
    // A folder may appear more than once in an archive: an existing real folder is accepted, and a
    // link or file of that name is refused.
    if (::mkdirat(parent->get(), name.c_str(), kFolderMode) == 0) return std::monostate{};
    struct stat st {};
    if (errno == EEXIST && ::fstatat(parent->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
      return std::monostate{};
    return Unexpected(
        "cannot create folder \"" + path + "\": " +
        (errno == EEXIST ? std::string("something else has that name") : last_io_error_text()));
  }
  if (type == AE_IFLNK) {
    const char* target = archive_entry_symlink(e);
    if (target == nullptr) return Unexpected("link \"" + path + "\" has no target");
    // depth counts the folders between the top folder and the link. For
    // "B.app/Contents/Frameworks/L" depth is 2, so "../Resources/x" is accepted and "../../../x"
    // is refused.
    if (!link_stays_inside(comps->size() - 1, target))
      return Unexpected("link \"" + path + "\" points to \"" + target + "\", outside the bundle");
    auto cleared = clear_name(parent->get(), name, path);
    if (!cleared) return Unexpected(cleared.error());
    // The link is made with the archived target text and never followed here. Later entries below
    // it fail in open_parent because of O_NOFOLLOW.
    if (::symlinkat(target, parent->get(), name.c_str()) != 0)
      return Unexpected("cannot create link \"" + path + "\": " + last_io_error_text());
    return std::monostate{};
  }
  return write_file(a, parent->get(), name, path, archive_entry_perm(e));
}

}  // namespace

namespace {

/// Reads every entry of the opened archive `a` into `dest`.
Expected<std::monostate> unpack_opened(archive* a, int open_result, const std::string& dest) {
  // open_result comes from archive_read_open or archive_read_open_fd, so both sources share one
  // error path.
  if (open_result != ARCHIVE_OK)
    return Unexpected("cannot read the update archive: " + archive_error(a));
  // Only gzip decoding is enabled, and an uncompressed tar that opens without a filter is refused
  // here.
  if (archive_filter_code(a, 0) != ARCHIVE_FILTER_GZIP)
    return Unexpected("the update archive is not gzip-compressed");

  // Every entry is created relative to this descriptor; O_NOFOLLOW refuses a destination that is
  // itself a link.
  UniqueFd root(::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid())
    return Unexpected("cannot open the unpack folder " + dest + ": " + last_io_error_text());
  for (;;) {
    archive_entry* e = nullptr;
    int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    // A warning still lets the entry be unpacked; only results below ARCHIVE_WARN stop the unpack.
    if (r < ARCHIVE_WARN) return Unexpected("cannot read the update archive: " + archive_error(a));
    auto done = unpack_entry(a, e, root.get());
    if (!done) return Unexpected("cannot unpack the update archive: " + done.error());
  }
  return std::monostate{};
}

ArchivePtr new_reader() {
  ArchivePtr a(archive_read_new(), archive_read_free);
  if (a) {
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
  }
  return a;
}

}  // namespace

Expected<std::monostate> unpack_bundle_archive(std::span<const unsigned char> archive_bytes,
                                               const std::string& dest) {
  ArchivePtr a = new_reader();
  if (!a) return Unexpected("cannot set up the archive reader");
  // src stays on this frame for the whole read, because read_piece receives only its address.
  MemorySource src{archive_bytes};
  return unpack_opened(a.get(), archive_read_open(a.get(), &src, nullptr, read_piece, nullptr),
                       dest);
}

Expected<std::monostate> unpack_bundle_archive_file(const std::string& archive_path,
                                                    const std::string& dest) {
  // fd is declared before a, so the reader is freed before the descriptor it reads from is closed.
  UniqueFd fd(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid())
    return Unexpected("cannot open the update archive " + archive_path + ": " +
                      last_io_error_text());
  ArchivePtr a = new_reader();
  if (!a) return Unexpected("cannot set up the archive reader");
  return unpack_opened(a.get(), archive_read_open_fd(a.get(), fd.get(), kInputBufferBytes), dest);
}

}  // namespace vt
