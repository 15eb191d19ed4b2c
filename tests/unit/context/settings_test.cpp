/*
 * Tests the fixed values built by make_settings and make_package_info, and the semantic version
 * parser behind the package version. The updater plugin settings must match the build-time macros
 * VT_UPDATE_ENDPOINT and VT_UPDATE_PUBKEY, and the endpoint must also have a fixed shape. The
 * optional build, bundle and application fields must stay unset. Every parse failure must yield a
 * readable reason, which make_package_info wraps into its exception text.
 */
#include "context/settings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "build_settings.h"

namespace vt {
namespace {

// Exact key counts (one plugin, two updater keys) mean an extra setting fails the test, not just a
// missing one.
TEST(Settings, PluginSettingsHoldExactlyTheUpdater) {
  const Settings s = make_settings();
  ASSERT_TRUE(s.plugins.is_object());
  ASSERT_EQ(s.plugins.size(), 1u);
  const nlohmann::json& updater = s.plugins.at("updater");
  ASSERT_TRUE(updater.is_object());
  ASSERT_EQ(updater.size(), 2u);

  const nlohmann::json& endpoints = updater.at("endpoints");
  ASSERT_TRUE(endpoints.is_array());
  ASSERT_EQ(endpoints.size(), 1u);
  EXPECT_EQ(endpoints[0], VT_UPDATE_ENDPOINT);
  const std::string endpoint = endpoints[0].get<std::string>();
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u) << endpoint;
  EXPECT_TRUE(endpoint.ends_with("/downloads/vantorel/latest.json")) << endpoint;
  // Rejects a query, a fragment or an unfilled brace placeholder anywhere in the endpoint.
  EXPECT_EQ(endpoint.find_first_of("?#{}"), std::string::npos) << endpoint;

  ASSERT_TRUE(updater.at("pubkey").is_string());
  EXPECT_EQ(updater.at("pubkey"), VT_UPDATE_PUBKEY);
}

// Each optional field is checked through its boolean test, so it must be empty, not just set to an
// empty value.
TEST(Settings, IdentityBuildAndBundle) {
  const Settings s = make_settings();
  EXPECT_EQ(s.product_name, "Vantorel");
  EXPECT_EQ(s.version, "0.2.0");
  EXPECT_EQ(s.identifier, "com.quellwick.vantorel");

  EXPECT_EQ(s.build.frontend_dist, "../ui");
  EXPECT_FALSE(s.build.dev_url);
  EXPECT_FALSE(s.build.runner);
  EXPECT_FALSE(s.build.before_dev_command || s.build.before_build_command ||
               s.build.before_bundle_command);
  EXPECT_TRUE(s.build.features.empty());
  EXPECT_TRUE(s.build.watch_folders.empty());

  EXPECT_TRUE(s.bundle.active);
  EXPECT_EQ(s.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                      "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(s.bundle.side_programs, std::vector<std::string>{"binaries/node"});
  EXPECT_FALSE(s.bundle.publisher || s.bundle.homepage || s.bundle.copyright || s.bundle.category ||
               s.bundle.licence || s.bundle.licence_file || s.bundle.short_description ||
               s.bundle.long_description);
  EXPECT_TRUE(s.bundle.file_associations.empty());
  EXPECT_TRUE(s.bundle.resources.empty());
}

// The application part opens no window, and each security option is unset, empty or Plain.
TEST(Settings, ApplicationPartOpensNothingAndAddsNothing) {
  const AppSettings app = make_settings().app;
  EXPECT_TRUE(app.windows.empty());
  EXPECT_FALSE(app.security.content_security_policy);
  EXPECT_FALSE(app.security.dev_content_security_policy);
  EXPECT_FALSE(app.security.freeze_prototype);
  EXPECT_FALSE(app.security.asset_protocol_enabled);
  EXPECT_TRUE(app.security.asset_protocol_paths.empty());
  EXPECT_EQ(app.security.pattern, PagePattern::Plain);
  EXPECT_TRUE(app.security.capabilities.empty());
  EXPECT_TRUE(app.security.headers.empty());
  EXPECT_FALSE(app.tray_icon);
  EXPECT_FALSE(app.data_dir_override);
  EXPECT_FALSE(app.with_global_page_api);
  EXPECT_FALSE(app.private_platform_api);
  EXPECT_FALSE(app.gtk_app_id_from_identifier);
}

TEST(PackageInfo, ValuesAndVersion) {
  const PackageInfo info = make_package_info("0.2.0");
  EXPECT_EQ(info.name, "Vantorel");
  EXPECT_EQ(info.version, (PackageVersion{0, 2, 0, "", ""}));
  EXPECT_EQ(info.authors, "");
  EXPECT_EQ(info.description,
            "Vantorel as its own window: starts the local Vantorel server on a free port and "
            "shows it (scaffold, not released)");
  EXPECT_EQ(info.package_name, "vantorel-app");
}

// The exception text is "the package version \"X\" is not a semantic version: " followed by the
// parser's own reason.
TEST(PackageInfo, VersionThatDoesNotParseThrowsNamingIt) {
  try {
    make_package_info("0.2");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "the package version \"0.2\" is not a semantic version: \"0.2\" does not have "
              "the form MAJOR.MINOR.PATCH");
  }
}

// Leading zeros are allowed in build identifiers ("007") and in identifiers that are not purely
// numeric ("0a"). Hyphens may appear anywhere in an identifier. 18446744073709551615 is the
// largest unsigned 64-bit value.
TEST(ParsePackageVersion, ValidVersions) {
  struct Case {
    const char* text;
    PackageVersion want;
  } cases[] = {
      {"0.2.0", {0, 2, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+build.007", {1, 0, 0, "", "build.007"}},
      {"1.0.0-rc.1+exp.sha.5114f85", {1, 0, 0, "rc.1", "exp.sha.5114f85"}},
      {"1.0.0-0a+0-1", {1, 0, 0, "0a", "0-1"}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
  };
  for (const Case& c : cases) {
    auto got = parse_package_version(c.text);
    // ASSERT stops at the first version that fails to parse and prints the parser's reason.
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParsePackageVersion, InvalidVersionsSayWhy) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "\"\" does not have the form MAJOR.MINOR.PATCH"},
      {"0.2", "\"0.2\" does not have the form MAJOR.MINOR.PATCH"},
      {"0.2.0.1", "patch version \"0.1\" is not a number"},
      {"0.2.", "patch version \"\" is not a number"},
      {"v0.2.0", "major version \"v0\" is not a number"},
      {" 0.2.0", "major version \" 0\" is not a number"},
      {"01.2.0", "major version \"01\" has a leading zero"},
      {"0.02.0", "minor version \"02\" has a leading zero"},
      {"0.2.00", "patch version \"00\" has a leading zero"},
      {"18446744073709551616.0.0", "major version \"18446744073709551616\" is too large"},
      {"0.2.0-", "pre-release part has an empty identifier"},
      {"0.2.0-a..b", "pre-release part has an empty identifier"},
      {"0.2.0-01", "pre-release part identifier \"01\" has a leading zero"},
      {"0.2.0-a_b",
       "pre-release part identifier \"a_b\" has a character other than letters, digits and \"-\""},
      {"0.2.0+", "build part has an empty identifier"},
      {"0.2.0+a+b",
       "build part identifier \"a+b\" has a character other than letters, digits and \"-\""},
      {"0.2.0 ", "patch version \"0 \" is not a number"},
  };
  for (const Case& c : cases) {
    auto got = parse_package_version(c.text);
    // ASSERT_FALSE keeps error() from being read on a result that holds a value.
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace vt
