// runtime.json as the server might write it: reading never crashes, and the
// url and pid read from it follow their rules.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "supervisor/runtime_info.h"

namespace {

/// One file reused for every input, removed when the fuzzer exits.
const std::string& runtime_path() {
  static const std::string path = [] {
    std::string p = "/tmp/vt-fuzz-runtime-" + std::to_string(::getpid()) + ".json";
    std::atexit([] { ::unlink(runtime_path().c_str()); });
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text = vt::fuzz::as_text(data, size);
  {
    std::ofstream out(runtime_path(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const auto info = vt::read_runtime_json(runtime_path());
  if (!info) return 0;
  VT_FUZZ_CHECK(size <= vt::kRuntimeJsonMaxBytes);
  // What was read is the document the text holds.
  VT_FUZZ_CHECK(*info == nlohmann::json::parse(text));
  if (const auto pid = vt::runtime_pid(*info)) {
    VT_FUZZ_CHECK(*pid >= 2);
    const auto& member = (*info)["pid"];
    VT_FUZZ_CHECK(member.is_number_integer());
    VT_FUZZ_CHECK(member.get<std::int64_t>() == *pid);
  }
  if (const auto url = vt::runtime_url(*info)) VT_FUZZ_CHECK((*info)["url"] == *url);
  return 0;
}
