#include "update/stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "core/paths.h"
#include "core/read_file.h"
#include "core/unicode_space.h"
#include "core/unique_fd.h"
#include "core/utf8.h"

namespace vt {
namespace {

// Decimal seconds with some room for spaces; anything larger is not a stamp.
constexpr std::size_t kMaxStampBytes = 4096;

/// Whole seconds since 1970, or nothing when the clock stands before it.
std::optional<std::uint64_t> unix_seconds(std::chrono::system_clock::time_point now) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (now.time_since_epoch().count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(secs);
}

}  // namespace

std::uint64_t parse_stamp(std::string_view text) {
  text = trim_unicode_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return n;
}

bool check_is_due(const Expected<std::string>& data_dir,
                  std::chrono::system_clock::time_point now) {
  if (!data_dir) return false;
  std::uint64_t stored = 0;
  if (auto text =
          read_small_file(join_path(*data_dir, std::string(kUpdateStampFile)), kMaxStampBytes);
      text && is_valid_utf8(*text))
    stored = parse_stamp(*text);
  auto present = unix_seconds(now);
  if (!present) return false;
  // A stamp further ahead than one interval comes from a clock that was wrong;
  // kept, it would hold every check back until long after the clock is right.
  const auto interval = static_cast<std::uint64_t>(kUpdateCheckInterval.count());
  if (stored > *present && stored - *present > interval) stored = 0;
  std::uint64_t elapsed = *present > stored ? *present - stored : 0;
  return elapsed >= interval;
}

bool check_is_due(const AppHandle& app) {
  return check_is_due(app.app_local_data_dir(), std::chrono::system_clock::now());
}

void remember_check(const Expected<std::string>& data_dir,
                    std::chrono::system_clock::time_point now) {
  if (!data_dir) return;
  std::string digits = std::to_string(unix_seconds(now).value_or(0));
  UniqueFd fd(::open(join_path(*data_dir, std::string(kUpdateStampFile)).c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!fd.valid()) return;
  std::string_view rest = digits;
  while (!rest.empty()) {
    ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

void remember_check(const AppHandle& app) {
  remember_check(app.app_local_data_dir(), std::chrono::system_clock::now());
}

}  // namespace vt
