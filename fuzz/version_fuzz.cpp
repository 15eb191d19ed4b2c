// Versions: a parsed version's canonical text is the text parsed, and ordering
// is a total order (reflexive, antisymmetric) over two versions of the input.

#include <compare>
#include <string_view>

#include "fuzz_check.h"
#include "update/version.h"

namespace {

void check_one(std::string_view text) {
  const auto v = vt::parse_semver(text);
  if (!v) {
    VT_FUZZ_CHECK(!v.error().empty());
    return;
  }
  VT_FUZZ_CHECK(vt::to_string(*v) == text);
  VT_FUZZ_CHECK(vt::compare_versions(*v, *v) == std::strong_ordering::equal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text = vt::fuzz::as_text(data, size);
  check_one(text);
  // Two versions separated by a line end.
  const auto nl = text.find('\n');
  if (nl == std::string_view::npos) return 0;
  const auto a = vt::parse_semver(text.substr(0, nl));
  const auto b = vt::parse_semver(text.substr(nl + 1));
  if (!a || !b) return 0;
  const auto ab = vt::compare_versions(*a, *b);
  const auto ba = vt::compare_versions(*b, *a);
  VT_FUZZ_CHECK((ab == std::strong_ordering::less) == (ba == std::strong_ordering::greater));
  VT_FUZZ_CHECK((ab == std::strong_ordering::equal) == (ba == std::strong_ordering::equal));
  VT_FUZZ_CHECK((ab == std::strong_ordering::equal) == (*a == *b));
  return 0;
}
