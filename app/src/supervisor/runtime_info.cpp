/*
 * Reads and validates the runtime.json the server writes. The file is capped in size, must be
 * UTF-8 without a byte-order mark and must parse as JSON. The accessors then pull out url as a
 * string and pid as an in-range integer.
 */
#include "supervisor/runtime_info.h"

#include "core/read_file.h"
#include "core/utf8.h"

namespace vt {
namespace {

// A minimum of 2 keeps 0, which kill treats as the process group, and 1 from ever being returned.
constexpr std::int64_t kMinPid = 2;
constexpr std::int64_t kMaxPid = 2147483647;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::optional<nlohmann::json> read_runtime_json(const std::string& path) {
  auto text = read_small_file(path, kRuntimeJsonMaxBytes);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  // The JSON grammar has no byte-order mark; the parser would skip one.
  if (text->substr(0, kUtf8Bom.size()) == kUtf8Bom) return std::nullopt;
  // With exceptions off, a parse error yields a discarded value instead of throwing.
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
  // The unsigned case is checked first because the library's integer test is also true for
  // unsigned values. That way, numbers above the int64 range are rejected before any conversion.
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(kMaxPid)) return std::nullopt;
    pid = static_cast<std::int64_t>(u);
  } else if (it->is_number_integer()) {
    // Negative values land here and are rejected by the minimum below; fractional numbers match
    // neither branch.
    pid = it->get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  if (pid < kMinPid || pid > kMaxPid) return std::nullopt;
  return static_cast<std::int32_t>(pid);
}

}  // namespace vt
