#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/expected.h"
#include "install/admin_runner.h"

namespace vt {

/// The two renames the replacement is built on; each gives 0 or an errno.
struct RenameOps {
  std::function<int(const std::string&, const std::string&)> exchange;
  std::function<int(const std::string&, const std::string&)> rename;
};

/// RenameOps on the real system calls.
RenameOps system_rename_ops();

/// What install_update may be given besides the archive; empty texts take the
/// system's value.
struct InstallOptions {
  /// Runs the privileged script when the bundle cannot be replaced otherwise.
  AdminRunner run_as_admin = run_with_pkexec;
  /// The exchange helper; empty: "vantorel-exchange" beside the executable.
  std::string exchange_helper;
  /// The temporary folder; empty: system_temp_dir().
  std::string temp_dir;
  /// The home folder; empty: HOME, else the user database.
  std::string home_dir;
  RenameOps ops = system_rename_ops();
};

/// Success, or why the install failed and, when the previous bundle could not
/// be put back, where it was left instead.
class InstallResult {
 public:
  InstallResult(std::monostate) {}
  InstallResult(Unexpected&& failure) : ok_(false), error_(std::move(failure.error)) {}
  InstallResult(Unexpected&& failure, std::string previous_left_at)
      : ok_(false),
        error_(std::move(failure.error)),
        previous_left_at_(std::move(previous_left_at)) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  /// Empty on success.
  const std::string& error() const { return error_; }
  /// Set only when the bundle path is empty and the previous bundle lies there.
  const std::optional<std::string>& previous_left_at() const { return previous_left_at_; }

 private:
  bool ok_ = true;
  std::string error_;
  std::optional<std::string> previous_left_at_;
};

/// Name of the exchange helper program, installed beside the executable.
inline constexpr const char* kExchangeHelperName = "vantorel-exchange";

/// Puts the bundle in the verified gzip-compressed tar `archive_bytes` in the place
/// of the bundle of `executable_path`, leaving a working bundle there whatever
/// fails. Runs on the calling thread (the administrator prompt included).
InstallResult install_update(std::span<const unsigned char> archive_bytes,
                             const std::string& executable_path,
                             const InstallOptions& options = {});

/// The same for the verified archive in the file at `archive_path`.
InstallResult install_update_file(const std::string& archive_path,
                                  const std::string& executable_path,
                                  const InstallOptions& options = {});

}  // namespace vt
