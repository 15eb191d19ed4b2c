// The parser against the web platform's own URL tests (urltestdata.json).
//
// The parser takes no base URL, so it is checked on every entry whose result
// does not depend on a base:
// - base null: every entry;
// - base "about:blank": every entry whose input has a scheme, and every entry
//   expected to fail (a relative input fails against about:blank as it does
//   with no base); "#x" resolves against about:blank and is left out;
// - another base: entries whose input has a scheme, unless the scheme is
//   special, equals the base's scheme and is not followed by two slashes
//   ("http:foo.com" against an http base is relative to that base).
// Entries left out that way are counted as "relative"; known failures are in
// kSkipped with the reason, and one that starts passing fails the test so the
// list stays true.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "navigation/url.h"

namespace vt {
namespace {

// Input of the entry -> why it is not checked.
const std::map<std::string, std::string> kSkipped = {};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The JSON holds lone UTF-16 surrogates ("\uD800"), which a JSON reader for
// UTF-8 rejects. A browser's URL parser sees them as U+FFFD (USVString), so
// they are rewritten to that before parsing.
std::string replace_lone_surrogates(const std::string& text) {
  auto surrogate_at = [&](std::size_t i, bool high) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    for (int k = 2; k < 6; ++k) {
      if (!is_hex(text[i + k])) return false;
    }
    const unsigned v = std::stoul(text.substr(i + 2, 4), nullptr, 16);
    return high ? (v >= 0xD800 && v <= 0xDBFF) : (v >= 0xDC00 && v <= 0xDFFF);
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
      out.append(text, i, 2);  // an escape such as "\\" or "\""
      i += 2;
    } else if (surrogate_at(i, true) && surrogate_at(i + 6, false)) {
      out.append(text, i, 12);
      i += 12;
    } else if (surrogate_at(i, true) || surrogate_at(i, false)) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string strip_for_scheme_check(const std::string& input) {
  std::size_t b = 0, e = input.size();
  while (b < e && static_cast<unsigned char>(input[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(input[e - 1]) <= 0x20) --e;
  std::string out;
  for (char c : input.substr(b, e - b)) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

bool is_special(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Whether the parser without base gives the entry's expected result.
bool is_absolute_entry(const nlohmann::json& entry) {
  static const std::regex scheme_re("^([A-Za-z][A-Za-z0-9+.\\-]*):([\\s\\S]*)$");
  const std::string input = strip_for_scheme_check(entry["input"].get<std::string>());
  std::smatch m;
  const bool has_scheme = std::regex_match(input, m, scheme_re);
  if (entry["base"].is_null()) return true;
  const std::string base = entry["base"].get<std::string>();
  const bool failure = entry.value("failure", false);
  if (base == "about:blank") return has_scheme || failure;
  if (!has_scheme) return false;
  const std::string scheme = lower(m[1].str());
  const std::string rest = m[2].str();
  const std::string base_scheme = lower(base.substr(0, base.find(':')));
  const bool two_slashes = rest.size() >= 2 && (rest[0] == '/' || rest[0] == '\\') &&
                           (rest[1] == '/' || rest[1] == '\\');
  return !(is_special(scheme) && scheme == base_scheme && !two_slashes);
}

// Differences between the parse and the entry, empty when it matches.
std::string mismatches(const nlohmann::json& entry, const std::optional<Url>& url) {
  const bool failure = entry.value("failure", false);
  if (failure) return url ? "parsed as " + std::string(url->href()) + ", expected failure" : "";
  if (!url) return "failed, expected " + entry["href"].get<std::string>();
  const std::string port = url->port() ? std::to_string(*url->port()) : "";
  const std::string hostname(url->host());
  const std::string host = port.empty() ? hostname : hostname + ":" + port;
  const auto q = url->query();
  const auto f = url->fragment();
  const std::map<std::string, std::string> got = {
      {"href", std::string(url->href())},
      {"protocol", std::string(url->scheme()) + ":"},
      {"username", std::string(url->username())},
      {"password", std::string(url->password())},
      {"host", host},
      {"hostname", hostname},
      {"port", port},
      {"pathname", std::string(url->path())},
      {"search", q && !q->empty() ? "?" + std::string(*q) : ""},
      {"hash", f && !f->empty() ? "#" + std::string(*f) : ""},
  };
  std::string out;
  // Serialising and parsing again changes nothing.
  const auto again = parse_url(url->href());
  if (!again || again->href() != url->href()) {
    out +=
        " reparsing the href gives \"" + (again ? std::string(again->href()) : "failure") + "\";";
  }
  for (const auto& [key, value] : got) {
    if (!entry.contains(key)) continue;
    const std::string want = entry[key].get<std::string>();
    if (value != want) out += " " + key + ": got \"" + value + "\" want \"" + want + "\";";
  }
  return out;
}

TEST(UrlWebPlatform, AbsoluteEntries) {
  const std::string path = std::string(VT_TESTDATA_DIR) + "/urltestdata.json";
  const std::string text = read_file(path);
  ASSERT_FALSE(text.empty()) << "cannot read " << path;
  const nlohmann::json data = nlohmann::json::parse(replace_lone_surrogates(text));

  int checked = 0, passed = 0, skipped = 0, relative = 0;
  std::map<std::string, bool> skip_seen;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;  // comments
    if (!is_absolute_entry(entry)) {
      ++relative;
      continue;
    }
    const std::string input = entry["input"].get<std::string>();
    const std::string diff = mismatches(entry, parse_url(input));
    if (const auto it = kSkipped.find(input); it != kSkipped.end()) {
      ++skipped;
      skip_seen[input] = true;
      EXPECT_FALSE(diff.empty()) << "skipped entry now passes, take it off the list: " << input;
      continue;
    }
    ++checked;
    if (diff.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << "input \"" << input << "\":" << diff;
    }
  }
  for (const auto& [input, reason] : kSkipped) {
    EXPECT_TRUE(skip_seen.count(input)) << "skip list names an entry not in the data: " << input;
    std::printf("skipped: \"%s\": %s\n", input.c_str(), reason.c_str());
  }
  std::printf(
      "web-platform URL entries: %d checked, %d passed, %d skipped, %d relative to a base\n",
      checked, passed, skipped, relative);
  RecordProperty("checked", checked);
  RecordProperty("passed", passed);
  RecordProperty("skipped", skipped);
  EXPECT_GT(checked, 450);
  EXPECT_EQ(passed, checked);
}

}  // namespace
}  // namespace vt
