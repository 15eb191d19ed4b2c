/*
 * Checks that the generated page script embeds the invoke key exactly once as an escaped string
 * literal, with every template placeholder filled in.
 */
#include "commands/page_script.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character past each hit, so overlapping matches are also counted.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PageScript, CarriesTheKeyOnceAsAStringLiteral) {
  // The key holds a quote, a closing script tag and a backslash. The expected literal escapes the
  // quote and the backslash and leaves the tag text as it is.
  InvokeKey key("k\"ey</script>\\");
  std::string script = invoke_page_script(key);
  EXPECT_EQ(count(script, R"("k\"ey</script>\\")"), 1u) << script;
  // Any leftover @KEY@, @POST@ or @DRAG@ marker would mean a substitution was skipped.
  EXPECT_EQ(count(script, "@KEY@") + count(script, "@POST@") + count(script, "@DRAG@"), 0u);
  EXPECT_NE(script.find(R"(window["__vtPost"])"), std::string::npos);
  EXPECT_NE(script.find(R"(hasAttribute("data-vt-drag-region"))"), std::string::npos);
  EXPECT_NE(script.find("'plugin:dialog|message'"), std::string::npos);
}

}  // namespace
}  // namespace vt
