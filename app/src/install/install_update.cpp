#include "install/install_update.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/io_error.h"
#include "core/paths.h"
#include "install/admin_script.h"
#include "install/bundle_path.h"
#include "install/exchange.h"
#include "install/previous_version.h"
#include "install/root_only.h"
#include "install/safe_unpack.h"
#include "install/spawn.h"
#include "install/temp_folders.h"

namespace vt {
namespace {

constexpr const char* kBackupPrefix = "bundle-backup-";
constexpr const char* kUnpackPrefix = "bundle-unpack-";
/// The running bundle's name while it is parked in the backup folder.
constexpr const char* kParkedName = "current_app";
constexpr const char* kNewBundleName = "bundle";
constexpr mode_t kBundleMode = 0755;

/// Unpacks the archive into the given folder.
using Unpacker = std::function<Expected<std::monostate>(const std::string& dest)>;

/// The two temporary folders; removed when the install ends unless the backup
/// folder must outlive it because the previous bundle was left in it. The new
/// bundle is unpacked into a folder inside the extraction folder, so that the
/// marker never enters it and the previous bundle, swapped in its place, goes
/// with the extraction folder.
class TempFolders {
 public:
  TempFolders(MarkedFolder backup, MarkedFolder extraction)
      : backup_(std::move(backup)), extraction_(std::move(extraction)) {}
  const std::string& backup() const { return backup_.path(); }
  std::string new_bundle() const { return join_path(extraction_.path(), kNewBundleName); }
  void keep_backup() { backup_.keep(); }

 private:
  MarkedFolder backup_;
  MarkedFolder extraction_;
};

bool is_access_denied(int err) { return err == EACCES || err == EPERM; }

bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_missing(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::string home_folder(const InstallOptions& options) {
  if (!options.home_dir.empty()) return options.home_dir;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return {};
}

/// The atomic swap, else the rename with restore; 0 when the new bundle is in
/// place, else the errno that decides what comes next.
int swap_in(const RenameOps& ops, const std::string& extraction, const std::string& bundle,
            const std::string& parked) {
  int err = ops.exchange(extraction, bundle);
  if (err == 0 || is_access_denied(err)) return err;
  err = ops.rename(bundle, parked);
  if (err != 0) return err;
  err = ops.rename(extraction, bundle);
  if (err != 0) ops.rename(parked, bundle);  // if this fails too, the caller keeps the bundle
  return err;
}

/// The previous bundle was moved away and not put back: give it a visible place.
std::string keep_previous(const InstallOptions& options, TempFolders& temps,
                          const std::string& bundle, const std::string& parked) {
  const std::string name = previous_version_name(file_name_of(bundle));
  std::vector<std::string> places;
  if (auto parent = parent_path(bundle)) places.push_back(join_path(*parent, name));
  if (std::string home = home_folder(options); !home.empty())
    places.push_back(join_path(home, name));
  for (const auto& place : places) {
    if (!is_missing(place)) continue;
    if (options.ops.rename(parked, place) == 0) return place;
  }
  temps.keep_backup();
  return parked;
}

/// What the privileged replacement left: a failure text (empty: the new bundle
/// is in place) and, when the previous bundle could not be put back, its place.
struct AdminOutcome {
  std::string failure;
  std::optional<std::string> previous_left_at;
};

/// Replaces `bundle` with `fresh` through the privileged script, but only when
/// no account other than root can re-point the names it uses as root.
AdminOutcome replace_as_admin(const AdminRunner& run_as_admin, const std::string& helper,
                              const std::string& fresh, const std::string& bundle) {
  const std::string failed = "cannot replace " + bundle + " with administrator rights: ";
  // The script names the bundle by a path without links, checked from the top.
  const std::string parent = parent_path(bundle).value_or(".");
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(parent.c_str(), nullptr), std::free);
  if (!real) return {failed + "cannot resolve " + parent + ": " + last_io_error_text(), {}};
  if (auto safe = check_root_only(real.get()); !safe)
    return {failed + safe.error() + "; nothing was changed", {}};
  const std::string real_bundle = join_path(real.get(), file_name_of(bundle));
  const AdminScript script = build_admin_script(helper, fresh, real_bundle);
  const bool place_was_taken = !is_missing(script.previous_place);
  auto ran = run_as_admin(script.text);
  if (ran) return {};
  AdminOutcome outcome{failed + ran.error(), {}};
  if (is_missing(real_bundle)) {
    if (!place_was_taken && exists_no_follow(script.previous_place))
      outcome.previous_left_at = script.previous_place;
    else if (exists_no_follow(script.stage))
      outcome.previous_left_at = join_path(script.stage, "old");
  }
  return outcome;
}

/// The backup and extraction folders, in the first folder of temp_bases where
/// both can be made.
Expected<std::unique_ptr<TempFolders>> make_temp_folders(const std::string& bundle,
                                                         const std::string& temp_dir) {
  const std::vector<std::string> bases = temp_bases(bundle, temp_dir);
  std::string why;
  for (const auto& base : bases) {
    auto backup = make_marked_folder(base, kBackupPrefix);
    if (!backup) {
      why = backup.error();
      continue;
    }
    auto extraction = make_marked_folder(base, kUnpackPrefix);
    if (!extraction) {
      why = extraction.error();
      continue;
    }
    auto temps = std::make_unique<TempFolders>(std::move(*backup), std::move(*extraction));
    if (::mkdir(temps->new_bundle().c_str(), 0700) != 0) {
      why = "cannot create " + temps->new_bundle() + ": " + last_io_error_text();
      continue;
    }
    return temps;
  }
  return Unexpected(why);
}

}  // namespace

RenameOps system_rename_ops() { return RenameOps{exchange_paths, rename_path}; }

namespace {

InstallResult install_with(const Unpacker& unpack, const std::string& executable_path,
                           const InstallOptions& options) {
  // Any other folder may hold files that are not ours; replacing it would lose them.
  auto bundle_found = real_bundle_of_exe(executable_path);
  if (!bundle_found) return Unexpected("nothing was replaced: " + bundle_found.error());
  const std::string bundle = *bundle_found;

  struct stat bundle_st {};
  if (::lstat(bundle.c_str(), &bundle_st) != 0)
    return Unexpected("cannot read the application bundle " + bundle + ": " + last_io_error_text());

  const std::string temp_dir = options.temp_dir.empty() ? system_temp_dir() : options.temp_dir;
  // What an install or download killed before its end left behind.
  for (const std::string& base : {temp_dir, parent_path(bundle).value_or(".")})
    remove_left_folders(base, {kBackupPrefix, kUnpackPrefix, kDownloadFolderPrefix}, kParkedName);
  auto made = make_temp_folders(bundle, temp_dir);
  if (!made) return Unexpected(made.error());
  TempFolders& temps = **made;
  const std::string fresh = temps.new_bundle();
  struct stat temp_st {};
  const bool same_file_system =
      ::stat(fresh.c_str(), &temp_st) == 0 && temp_st.st_dev == bundle_st.st_dev;

  auto unpacked = unpack(fresh);
  if (!unpacked) return Unexpected(unpacked.error());
  if (::chmod(fresh.c_str(), kBundleMode) != 0)
    return Unexpected("cannot set the mode of the new bundle: " + last_io_error_text());

  const std::string parked = join_path(temps.backup(), kParkedName);
  // Off the bundle's file system no rename can move the bundle in; only the
  // privileged step can, by copying it across.
  const int swap_err = same_file_system ? swap_in(options.ops, fresh, bundle, parked) : EXDEV;
  std::string failure;
  bool by_admin = false;
  if (!same_file_system || is_access_denied(swap_err)) {
    const std::string helper =
        options.exchange_helper.empty()
            ? join_path(parent_path(executable_path).value_or("."), kExchangeHelperName)
            : options.exchange_helper;
    AdminOutcome admin = replace_as_admin(options.run_as_admin, helper, fresh, bundle);
    if (admin.failure.empty()) {
      by_admin = true;
    } else if (admin.previous_left_at) {
      return InstallResult(Unexpected(admin.failure + "; the previous version was left at " +
                                      *admin.previous_left_at),
                           *admin.previous_left_at);
    } else {
      failure = admin.failure;
    }
  } else if (swap_err != 0) {
    failure = "cannot put the new bundle in place at " + bundle + ": " + io_error_text(swap_err);
  }

  if (failure.empty()) {
    // The bundle's time shows when it was installed; a failed touch changes
    // nothing else. The privileged script touched a bundle the user may not.
    if (!by_admin) (void)run_and_wait({"touch", "--", bundle}, Streams::kInherited);
    return std::monostate{};
  }
  if (is_missing(bundle) && exists_no_follow(parked)) {
    const std::string kept = keep_previous(options, temps, bundle, parked);
    return InstallResult(Unexpected(failure + "; the previous version was left at " + kept), kept);
  }
  return Unexpected(failure);
}

}  // namespace

InstallResult install_update(std::span<const unsigned char> archive_bytes,
                             const std::string& executable_path, const InstallOptions& options) {
  return install_with(
      [archive_bytes](const std::string& dest) {
        return unpack_bundle_archive(archive_bytes, dest);
      },
      executable_path, options);
}

InstallResult install_update_file(const std::string& archive_path,
                                  const std::string& executable_path,
                                  const InstallOptions& options) {
  return install_with(
      [&archive_path](const std::string& dest) {
        return unpack_bundle_archive_file(archive_path, dest);
      },
      executable_path, options);
}

}  // namespace vt
