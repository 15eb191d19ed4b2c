#include "commands/page_script.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PageScript, CarriesTheKeyOnceAsAStringLiteral) {
  InvokeKey key("k\"ey</script>\\");
  std::string script = invoke_page_script(key);
  EXPECT_EQ(count(script, R"("k\"ey</script>\\")"), 1u) << script;
  EXPECT_EQ(count(script, "@KEY@") + count(script, "@POST@") + count(script, "@DRAG@"), 0u);
  EXPECT_NE(script.find(R"(window["__vtPost"])"), std::string::npos);
  EXPECT_NE(script.find(R"(hasAttribute("data-vt-drag-region"))"), std::string::npos);
  EXPECT_NE(script.find("'plugin:dialog|message'"), std::string::npos);
}

TEST(PageScript, EventStatementQuotesEverything) {
  nlohmann::json event = {{"event", "e"}, {"id", 3}, {"payload", "</script>\u2028'\"x"}};
  std::string s = event_delivery_statement(7, event);
  EXPECT_EQ(s.rfind("window.__VT_INTERNALS__ && window.__VT_INTERNALS__.runCallback(7, {", 0), 0u)
      << s;
  // ASCII only: line separators and quotes cannot end the literal.
  for (char c : s) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << s;
  for (char c : s) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << s;
  EXPECT_NE(s.find(R"(\u2028'\"x)"), std::string::npos) << s;
  EXPECT_EQ(s.back(), ';');
}

}  // namespace
}  // namespace vt
