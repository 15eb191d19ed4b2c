#include "navigation/allowed_navigation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "supervisor/server_state.h"

// Counts allocations made on this thread, to show the guard makes none.
namespace {
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vt {
namespace {

constexpr std::uint16_t kPort = 5173;

struct Case {
  std::uint16_t server_port;
  const char* target;
  bool allowed;
};

// Restores SERVER_PORT, which the cases set, after each test.
class AllowedNavigation : public ::testing::Test {
 protected:
  void TearDown() override { SERVER_PORT.store(0); }
};

void check(const Case& c) {
  SERVER_PORT.store(c.server_port);
  EXPECT_EQ(allowed_navigation_text(c.target), c.allowed)
      << "SERVER_PORT " << c.server_port << ", target \"" << c.target << "\"";
  if (const auto url = parse_url(c.target)) {
    EXPECT_EQ(allowed_navigation(*url), c.allowed) << c.target;
  }
}

TEST_F(AllowedNavigation, LocalServerAtServerPort) {
  const Case cases[] = {
      {kPort, "http://127.0.0.1:5173/", true},
      {kPort, "http://127.0.0.1:5173", true},
      {kPort, "http://127.0.0.1:5173/a/b?x=1&y#frag", true},
      {kPort, "HTTP://127.0.0.1:5173/", true},
      {kPort, "http://user:pass@127.0.0.1:5173/", true},
      {kPort, "http://127.0.0.1:05173/", true},
      {kPort, "  http://127.0.0.1:5173/\n", true},
      {kPort, "http:\\\\127.0.0.1:5173\\x", true},
      {kPort, "http:127.0.0.1:5173/", true},
      // IPv4 forms that all read 127.0.0.1.
      {kPort, "http://127.1:5173/", true},
      {kPort, "http://127.0.1:5173/", true},
      {kPort, "http://0x7f.0.0.1:5173/", true},
      {kPort, "http://0X7F.1:5173/", true},
      {kPort, "http://0x7f000001:5173/", true},
      {kPort, "http://2130706433:5173/", true},
      {kPort, "http://0177.0.0.1:5173/", true},
      {kPort, "http://127.000.000.001:5173/", true},
      {kPort, "http://127.0.0.1.:5173/", true},
      {kPort, "http://%31%32%37.0.0.1:5173/", true},
      {kPort, "http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1:5173/",
       true},  // full-width digits
      // No port, the default port, another port, port 0.
      {kPort, "http://127.0.0.1/", false},
      {kPort, "http://127.0.0.1:/", false},
      {kPort, "http://127.0.0.1:80/", false},
      {kPort, "http://127.0.0.1:5174/", false},
      {kPort, "http://127.0.0.1:0/", false},
      {kPort, "http://127.0.0.1:65536/", false},
      {kPort, "http://127.0.0.1:5173.evil.com/", false},
      // Other schemes and hosts at the right port.
      {kPort, "https://127.0.0.1:5173/", false},
      {kPort, "ws://127.0.0.1:5173/", false},
      {kPort, "ftp://127.0.0.1:5173/", false},
      {kPort, "http://localhost:5173/", false},
      {kPort, "http://LOCALHOST:5173/", false},
      {kPort, "http://[::1]:5173/", false},
      {kPort, "http://[::ffff:127.0.0.1]:5173/", false},
      {kPort, "http://127.0.0.2:5173/", false},
      {kPort, "http://0.0.0.0:5173/", false},
      {kPort, "http://127.0.0.1.evil.com:5173/", false},
      // Userinfo tricks put the real host elsewhere.
      {kPort, "http://127.0.0.1:5173@evil.com/", false},
      {kPort, "http://127.0.0.1:5173@evil.com:5173/", false},
      {kPort, "http://evil.com#@127.0.0.1:5173/", false},
      {kPort, "http://evil.com\\@127.0.0.1:5173/", false},
      {kPort, "http://evil.com?@127.0.0.1:5173/", false},
      {kPort, "http://127.0.0.1%2F@evil.com:5173/", false},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(AllowedNavigation, ServerPortZeroOrDefault) {
  const Case cases[] = {
      {0, "http://127.0.0.1/", false},
      {0, "http://127.0.0.1:0/", false},
      {0, "http://127.0.0.1:5173/", false},
      {0, "http://127.0.0.1:80/", false},
      {0, "vantorel://localhost/", true},
      {0, "about:blank", true},
      // 80 is http's default, so a URL never carries it as its port.
      {80, "http://127.0.0.1:80/", false},
      {80, "http://127.0.0.1/", false},
      {80, "http://127.0.0.1:8080/", false},
      // 443 is https's default, not http's.
      {443, "http://127.0.0.1:443/", true},
      {443, "https://127.0.0.1/", false},
      {65535, "http://127.0.0.1:65535/", true},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(AllowedNavigation, EmbeddedSchemeAndHost) {
  const Case cases[] = {
      {kPort, "vantorel://localhost", true},
      {kPort, "vantorel://localhost/index.html", true},
      {kPort, "vantorel://localhost/index.html?x#y", true},
      {kPort, "VANTOREL://localhost/", true},
      {kPort, "vantorel://anything:99/else", true},
      {kPort, "vantorel:opaque", true},
      // "<scheme>.localhost" resolves to loopback, so over http or https it is
      // any local service at that port, never the embedded pages.
      {kPort, "http://vantorel.localhost/", false},
      {kPort, "http://vantorel.localhost:5173/", false},
      {kPort, "http://vantorel.localhost:1234/x?y#z", false},
      {kPort, "http://VANTOREL.LocalHost/", false},
      {kPort, "http://vantorel.\xE2\x93\x81ocalhost:1234/", false},  // circled L
      {kPort, "http://vantorel.localhost%2E:1234/", false},
      {kPort, "http://x@vantorel.localhost:1234/", false},
      {kPort, "https://vantorel.localhost/", false},
      {kPort, "https://vantorel.localhost:5173/", false},
      {kPort, "https://vantorel.localhost:8443/a", false},
      {0, "http://vantorel.localhost:1234/", false},
      {kPort, "http://x.vantorel.localhost/", false},
      {kPort, "https://x.vantorel.localhost/", false},
      {kPort, "http://vantorel.localhost.evil.com/", false},
      {kPort, "http://vantorel.localhost./", false},
      {kPort, "http://localhost/", false},
      {kPort, "vantorelx://localhost/", false},
      {kPort, "ws://vantorel.localhost/", false},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(AllowedNavigation, AboutBlankOnly) {
  const Case cases[] = {
      {kPort, "about:blank", true},
      {kPort, "ABOUT:blank", true},
      {kPort, " about:blank ", true},
      {kPort, "about:bl\tank", true},  // tabs and newlines are removed before parsing
      {kPort, "about:blank#", false},
      {kPort, "about:blank#x", false},
      {kPort, "about:blank?", false},
      {kPort, "about:blank?x", false},
      {kPort, "about:BLANK", false},
      {kPort, "about:blank/", false},
      {kPort, "about:srcdoc", false},
      {kPort, "about:", false},
      {kPort, "about://blank", false},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(AllowedNavigation, OtherSchemesAndUnparsable) {
  const Case cases[] = {
      {kPort, "file:///etc/passwd", false},
      {kPort, "file://127.0.0.1:5173/x", false},
      {kPort, "data:text/html,<p>hi</p>", false},
      {kPort, "blob:http://127.0.0.1:5173/0b1c", false},
      {kPort, "blob:vantorel://localhost/0b1c", false},
      {kPort, "javascript:alert(1)", false},
      {kPort, "https://example.com/", false},
      {kPort, "http://example.com:5173/", false},
      {kPort, "mailto:a@b.c", false},
      {kPort, "", false},
      {kPort, "/index.html", false},
      {kPort, "//127.0.0.1:5173/", false},
      {kPort, "127.0.0.1:5173", false},
      {kPort, "http://", false},
      {kPort, "http://[::1/", false},
      {kPort, "http://09.0.0.1:5173/", false},
      {kPort, "http://256.0.0.1:5173/", false},
      {kPort, "http://user@:5173/", false},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(AllowedNavigation, AllocatesNothing) {
  const auto allowed = parse_url("http://127.1:5173/a?b#c");
  const auto refused = parse_url("https://example.com/");
  const auto blank = parse_url("about:blank");
  ASSERT_TRUE(allowed && refused && blank);
  SERVER_PORT.store(kPort);
  const long before = allocations;
  const bool results[] = {allowed_navigation(*allowed), allowed_navigation(*refused),
                          allowed_navigation(*blank)};
  EXPECT_EQ(allocations, before);
  EXPECT_TRUE(results[0]);
  EXPECT_FALSE(results[1]);
  EXPECT_TRUE(results[2]);
  // The counter itself works: parsing allocates.
  ASSERT_TRUE(parse_url("http://127.0.0.1:5173/"));
  EXPECT_GT(allocations, before);
}

}  // namespace
}  // namespace vt
