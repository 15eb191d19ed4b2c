#include "supervisor/runtime_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/unique_fd.h"
#include "core/utf8.h"

namespace vt {
namespace {

constexpr std::int64_t kMinPid = 2;
constexpr std::int64_t kMaxPid = 2147483647;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::optional<std::string> read_bounded(const std::string& path) {
  // O_NONBLOCK: a FIFO in its place must not block the wait.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string text;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    if (text.size() + static_cast<std::size_t>(n) > kRuntimeJsonMaxBytes) return std::nullopt;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<nlohmann::json> read_runtime_json(const std::string& path) {
  auto text = read_bounded(path);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  // The JSON grammar has no byte-order mark; the parser would skip one.
  if (text->substr(0, kUtf8Bom.size()) == kUtf8Bom) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<std::string> runtime_url(const nlohmann::json& info) {
  if (!info.is_object()) return std::nullopt;
  const auto it = info.find("url");
  if (it == info.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::int32_t> runtime_pid(const nlohmann::json& info) {
  if (!info.is_object()) return std::nullopt;
  const auto it = info.find("pid");
  if (it == info.end()) return std::nullopt;
  std::int64_t pid;
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(kMaxPid)) return std::nullopt;
    pid = static_cast<std::int64_t>(u);
  } else if (it->is_number_integer()) {
    pid = it->get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  if (pid < kMinPid || pid > kMaxPid) return std::nullopt;
  return static_cast<std::int32_t>(pid);
}

}  // namespace vt
