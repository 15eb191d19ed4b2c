#include "navigation/url.h"

#include <gtest/gtest.h>

#include "navigation/url_host.h"

namespace vt {
namespace {

TEST(ParseUrl, Components) {
  const auto url = parse_url("HTTP://Us%65r:p@ss@Example.COM:8080/a/./b/../c?q=1 2#f g");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "http");
  EXPECT_EQ(url->username(), "Us%65r");
  EXPECT_EQ(url->password(), "p%40ss");
  EXPECT_TRUE(url->has_host());
  EXPECT_EQ(url->host(), "example.com");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->path(), "/a/c");
  EXPECT_EQ(url->query(), "q=1%202");
  EXPECT_EQ(url->fragment(), "f%20g");
  EXPECT_EQ(url->href(), "http://Us%65r:p%40ss@example.com:8080/a/c?q=1%202#f%20g");
}

TEST(ParseUrl, PortOnlyWhenWrittenAndNotDefault) {
  const struct {
    const char* input;
    std::optional<std::uint16_t> port;
    const char* href;
  } cases[] = {
      {"http://h/", std::nullopt, "http://h/"},
      {"http://h:80/", std::nullopt, "http://h/"},
      {"http://h:080/", std::nullopt, "http://h/"},
      {"http://h:443/", 443, "http://h:443/"},
      {"https://h:443/", std::nullopt, "https://h/"},
      {"ws://h:80/", std::nullopt, "ws://h/"},
      {"wss://h:443/", std::nullopt, "wss://h/"},
      {"ftp://h:21/", std::nullopt, "ftp://h/"},
      {"http://h:0/", 0, "http://h:0/"},
      {"http://h:65535/", 65535, "http://h:65535/"},
      {"http://h:/", std::nullopt, "http://h/"},
      {"foo://h:80/", 80, "foo://h:80/"},
      {"http://h:00000000000000000000080/", std::nullopt, "http://h/"},
  };
  for (const auto& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->port(), c.port) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
  for (const char* bad : {"http://h:65536/", "http://h:99999999999999999999/", "http://h:8a/",
                          "http://h:-1/", "http://h: 80/"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
}

TEST(ParseUrl, NullAndEmptyParts) {
  const auto blank = parse_url("about:blank");
  ASSERT_TRUE(blank);
  EXPECT_FALSE(blank->has_host());
  EXPECT_TRUE(blank->has_opaque_path());
  EXPECT_EQ(blank->path(), "blank");
  EXPECT_FALSE(blank->query());
  EXPECT_FALSE(blank->fragment());

  const auto empty = parse_url("about:blank?#");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->query(), "");
  EXPECT_EQ(empty->fragment(), "");
  EXPECT_EQ(empty->href(), "about:blank?#");

  const auto file = parse_url("file:///tmp/x");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->has_host());
  EXPECT_EQ(file->host(), "");
  EXPECT_EQ(parse_url("file://localhost/tmp")->href(), "file:///tmp");
}

struct HostCase {
  const char* input;
  const char* host;  // nullptr: not a valid host
};

/// Each input parsed as a special URL's host gives the host, or fails.
template <std::size_t N>
void expect_hosts(const HostCase (&cases)[N]) {
  for (const auto& c : cases) {
    const auto host = parse_host(c.input, false);
    if (c.host) {
      ASSERT_TRUE(host) << c.input;
      EXPECT_EQ(*host, c.host) << c.input;
    } else {
      EXPECT_FALSE(host) << c.input << " gave " << host.value_or("");
    }
  }
}

TEST(ParseHost, Ipv4Forms) {
  const HostCase cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.1", "127.0.0.1"},
      {"127.0.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"},
      {"0x7f000001", "127.0.0.1"},
      {"0x7F.0X0.0.01", "127.0.0.1"},
      {"017700000001", "127.0.0.1"},
      {"0177.0.0.1", "127.0.0.1"},
      {"127.0.0.1.", "127.0.0.1"},
      {"0x", "0.0.0.0"},
      {"4294967295", "255.255.255.255"},
      {"4294967296", nullptr},
      {"256.0.0.1", nullptr},
      {"127.0.0.256", nullptr},
      {"127.0.65535", "127.0.255.255"},
      {"127.0.65536", nullptr},
      {"1.2.3.4.5", nullptr},
      {"09.0.0.1", nullptr},
      {"0x7g.0.0.1", nullptr},       // the last label is a number, so IPv4 is required
      {"127.0.0.1x", "127.0.0.1x"},  // the last label is no number: a domain
      {"999999999999999999999999", nullptr},
  };
  expect_hosts(cases);
}

TEST(ParseHost, Ipv6Forms) {
  const HostCase cases[] = {
      {"[::1]", "[::1]"},
      {"[0:0:0:0:0:0:0:1]", "[::1]"},
      {"[::]", "[::]"},
      {"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"},
      {"[1:0:0:0:2:0:0:3]", "[1::2:0:0:3]"},
      {"[1:0:2:3:4:5:6:7]", "[1:0:2:3:4:5:6:7]"},
      {"[::ffff:127.0.0.1]", "[::ffff:7f00:1]"},
      {"[ABCD::EF]", "[abcd::ef]"},
      {"[::1", nullptr},
      {"[:1]", nullptr},
      {"[1::2::3]", nullptr},
      {"[1:2:3:4:5:6:7:8:9]", nullptr},
      {"[1:2:3:4:5:6:7]", nullptr},
      {"[::127.0.0.01]", nullptr},
      {"[::1.2.3]", nullptr},
      {"[12345::]", nullptr},
      {"[]", nullptr},
  };
  expect_hosts(cases);
}

TEST(ParseHost, DomainsThroughIdna) {
  const HostCase cases[] = {
      {"EXAMPLE.com", "example.com"},
      {"fa\xC3\x9F.de", "xn--fa-hia.de"},   // ß kept (non-transitional)
      {"\xE2\x98\x83.com", "xn--n3h.com"},  // ☃ valid in UTS #46
      {"%E2%98%83.com", "xn--n3h.com"},     // percent-decoded first
      {"a\xE3\x80\x82"
       "b",
       "a.b"},                                     // ideographic full stop
      {"XN--N3H.com", "xn--n3h.com"},              // A-label checked and lowered
      {"xn--a.com", nullptr},                      // invalid Punycode
      {"1\xD8\xB9\xD8\xB1\xD8\xA8.com", nullptr},  // an RTL label may not start with a digit
      {"\xD8\xB9\xD8\xB1\xD8\xA8"
       "1.com",
       "xn--1-0mc0a5a.com"},
      {"a\xE2\x80\x8C"
       "b.com",
       nullptr},           // ZWNJ outside a joining context
      {"a%00b", nullptr},  // forbidden code point after decoding
      {"a%25b", nullptr},  // "%" itself is forbidden
      {"a b", nullptr},
      {"%FF.com", nullptr},  // not UTF-8: U+FFFD is disallowed
      {"\xFF.com", nullptr},
  };
  expect_hosts(cases);
}

// ".." that empties the path leaves one empty segment unless a "/" follows it.
TEST(ParseUrl, DotSegmentsThatEmptyThePath) {
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"http://h/a/../..", "http://h/"},
      {"sc:/a/../..", "sc:/"},
      {"sc:/a/..", "sc:/"},
      {"sc://h/../..", "sc://h/"},
      {"sc://h/a/%2e%2E/..?q", "sc://h/?q"},
      {"sc:/a/..//b", "sc:/.//b"},
      {"file:/u:p/../..", "file:///"},
      {"file:///C:/../..", "file:///C:/"},  // a drive letter is never popped
  };
  for (const auto& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

TEST(ParseUrl, IllFormedUtf8ReadsAsReplacementCharacter) {
  const auto url = parse_url("http://h/\xC3(\xF0\x9F\x98");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->path(), "/%EF%BF%BD(%EF%BF%BD");
}

}  // namespace
}  // namespace vt
