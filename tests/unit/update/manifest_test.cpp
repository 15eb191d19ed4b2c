/*
 * Checks the RFC 3339 date-time validator and the release-manifest parser against tables of
 * inputs. The date-time table covers separators in either case, fractional seconds, a seconds
 * value of 60, leap years and malformed offsets. The manifest tests first accept a flat form with
 * one top-level download and a per-platform form. They then reject a list of bad documents, where
 * each error message must contain a given fragment.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

#include "update/rfc3339.h"

namespace vt {
namespace {

using nlohmann::json;

// Each case pairs a text with whether it must be accepted. The table shows that a fraction needs
// at least one digit, an offset needs its colon, and any character after the offset makes the
// whole text fail.
TEST(Rfc3339, DateTimes) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"2026-12-17T05:00:00Z", true},
      {"2026-12-17t05:00:00z", true},
      {"2026-12-17T05:00:00.123456789+01:00", true},
      {"2026-12-17T23:59:60-08:30", true},
      {"2024-02-29T00:00:00Z", true},
      {"2023-02-29T00:00:00Z", false},
      {"2026-13-01T00:00:00Z", false},
      {"2026-04-31T00:00:00Z", false},
      {"2026-12-17T24:00:00Z", false},
      {"2026-12-17T05:60:00Z", false},
      {"2026-12-17T05:00:00", false},  // no offset
      {"2026-12-17 05:00:00Z", false},
      {"2026-12-17", false},
      {"2026-12-17T05:00:00.Z", false},
      {"2026-12-17T05:00:00+0100", false},
      {"2026-12-17T05:00:00+01:00x", false},
      {"17 Dec 2026 05:00:00 GMT", false},
      {"", false},
  };
  // The text is streamed into the failure message so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(is_rfc3339_date_time(c.text), c.valid) << c.text;
}

// A minimal per-platform download entry, reused for every platform key in the second manifest
// form.
const json kEntry = {{"url", "https://dl.example.com/v.tar.gz"}, {"signature", "c2ln"}};

TEST(Manifest, ValidForms) {
  auto flat = parse_release_manifest({{"version", "v0.3.0"},
                                      {"notes", "Fixes"},
                                      {"pub_date", "2026-12-17T05:00:00Z"},
                                      {"url", "https://dl.example.com/a.tar.gz"},
                                      {"signature", "c2ln"}});
  ASSERT_TRUE(flat.ok()) << flat.error();
  // The leading "v" does not survive parsing: "v0.3.0" comes back from to_string as "0.3.0".
  EXPECT_EQ(to_string(flat->version), "0.3.0");
  EXPECT_EQ(flat->notes, "Fixes");
  EXPECT_EQ(flat->pub_date, "2026-12-17T05:00:00Z");
  // With no "platforms" key, platforms stays empty and everywhere holds the top-level url and
  // signature.
  EXPECT_FALSE(flat->platforms);
  ASSERT_TRUE(flat->everywhere);
  EXPECT_EQ(flat->everywhere->url, "https://dl.example.com/a.tar.gz");

  // "name" stands for "version"; platforms make top-level url and signature unused.
  auto by_platform =
      parse_release_manifest({{"name", "1.0.0-rc.1+b7"},
                              {"url", "not a url"},
                              {"platforms", {{"linux-x86_64", kEntry}, {"darwin-x86_64", kEntry}}},
                              {"other", 1}});
  // This is accepted even though the top-level url is invalid and an unknown key "other" is
  // present. With platforms given, neither is checked.
  ASSERT_TRUE(by_platform.ok()) << by_platform.error();
  // Pre-release and build-metadata parts are kept through parsing and printing.
  EXPECT_EQ(to_string(by_platform->version), "1.0.0-rc.1+b7");
  ASSERT_TRUE(by_platform->platforms);
  EXPECT_EQ(by_platform->platforms->size(), 2u);
  EXPECT_EQ(by_platform->platforms->at("linux-x86_64").signature, "c2ln");
  // An absent "notes" key leaves the optional empty rather than holding an empty string.
  EXPECT_FALSE(by_platform->notes);
}

// Each case only requires the error to contain its fragment, so messages may add context around
// it. The nested platform cases show that the offending platform's name appears in the error.
TEST(Manifest, InvalidFormsSayWhy) {
  struct Case {
    json doc;
    const char* says;
  } cases[] = {
      {json::array(), "not a JSON object"},
      {"0.3.0", "not a JSON object"},
      {{{"url", "https://a.example/x"}, {"signature", "s"}}, "\"version\" is missing"},
      {{{"version", 3}, {"url", "https://a.example/x"}, {"signature", "s"}}, "not a string"},
      {{{"version", "0.3"}, {"url", "https://a.example/x"}, {"signature", "s"}}, "\"version\""},
      {{{"version", "01.2.3"}, {"url", "https://a.example/x"}, {"signature", "s"}}, "leading zero"},
      {{{"version", "0.3.0"}, {"notes", 5}, {"url", "https://a.example/x"}, {"signature", "s"}},
       "\"notes\""},
      {{{"version", "0.3.0"},
        {"pub_date", "yesterday"},
        {"url", "https://a.example/x"},
        {"signature", "s"}},
       "RFC 3339"},
      {{{"version", "0.3.0"}, {"signature", "s"}}, "\"url\" is missing"},
      {{{"version", "0.3.0"}, {"url", "https://a.example/x"}}, "\"signature\" is missing"},
      {{{"version", "0.3.0"}, {"url", "/relative/x.tar.gz"}, {"signature", "s"}}, "absolute URL"},
      {{{"version", "0.3.0"}, {"platforms", json::array()}}, "\"platforms\" is not an object"},
      {{{"version", "0.3.0"}, {"platforms", {{"linux-x86_64", "https://a.example/x"}}}},
       "platform \"linux-x86_64\": not an object"},
      {{{"version", "0.3.0"},
        {"platforms", {{"linux-x86_64", {{"url", "x"}, {"signature", "s"}}}}}},
       "absolute URL"},
      {{{"version", "0.3.0"}, {"platforms", {{"linux-x86_64", {{"url", "https://a.example/x"}}}}}},
       "\"signature\" is missing"},
  };
  for (const auto& c : cases) {
    auto m = parse_release_manifest(c.doc);
    // ASSERT inside the loop ends the whole test at the first document that is wrongly accepted;
    // dump() shows which one.
    ASSERT_FALSE(m.ok()) << c.doc.dump();
    // The full error is printed beside the document so a message that lacks its fragment can be
    // seen.
    EXPECT_NE(m.error().find(c.says), std::string::npos) << c.doc.dump() << " -> " << m.error();
  }
}

}  // namespace
}  // namespace vt
