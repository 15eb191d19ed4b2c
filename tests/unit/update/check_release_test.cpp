/*
 * Tests check_release, which walks the configured update endpoints in order and fetches each JSON
 * manifest. It returns either no update, an AvailableUpdate for the Linux x86_64 target, or an
 * error. A local EndpointServer answers from a route table given as JSON and records every
 * request. Comparing the paths asked with the expected ones shows where the walk stopped. Further
 * tests cover URL variable substitution, redirects, size and nesting limits, certificate checks,
 * proxies and building the config from settings.
 */
#include "update/check_release.h"

#include <gtest/gtest.h>

#include "unit/update/test_support.h"
#include "update/target.h"

namespace vt {
namespace {

using nlohmann::json;

// Both platform keys are present with different URLs and signatures, so a test can tell which one
// was chosen; linux-x86_64-app is preferred, matching the order of kTargetKeys.
json manifest(const std::string& version) {
  return {
      {"version", version},
      {"notes", "Better things"},
      {"pub_date", "2026-12-01T10:00:00Z"},
      {"platforms",
       {{"linux-x86_64-app", {{"url", "https://dl.example.com/app.tar.gz"}, {"signature", "QQ=="}}},
        {"linux-x86_64",
         {{"url", "https://dl.example.com/plain.tar.gz"}, {"signature", "Qg=="}}}}}};
}

// current_version is fixed at 0.2.0, so a 0.3.0 manifest counts as newer and a 0.2.0 one as the
// same.
UpdaterConfig config(const test::EndpointServer& server, std::vector<std::string> paths) {
  UpdaterConfig c{.endpoints = {}, .pubkey = "unused", .current_version = "0.2.0"};
  for (const auto& p : paths) c.endpoints.push_back(server.url(p));
  return c;
}

// Each recorded request's url is the path the server saw, in order of arrival, so this list shows
// exactly which endpoints were tried.
std::vector<std::string> paths_asked(const test::EndpointServer& server) {
  std::vector<std::string> out;
  for (const auto& r : server.requests()) out.push_back(r["url"]);
  return out;
}

// A 204 from the first endpoint is a final no-update answer: /b is never asked, though it holds a
// newer release.
TEST(CheckRelease, NoContentEndsAtOnceWithNoUpdate) {
  test::EndpointServer server(
      {{"/a", {{"status", 204}}}, {"/b", {{"status", 200}, {"json", manifest("0.3.0")}}}});
  auto r = check_release(config(server, {"/a", "/b"}));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(*r);
  EXPECT_EQ(paths_asked(server), std::vector<std::string>{"/a"});
}

// A 500 only moves the walk on to the next endpoint; the leading v of "v0.2.1" is dropped, and
// 0.2.1 beats 0.2.0.
TEST(CheckRelease, ServerErrorThenValidManifestGivesTheUpdate) {
  test::EndpointServer server({{"/a", {{"status", 500}, {"body", "oops"}}},
                               {"/b", {{"status", 200}, {"json", manifest("v0.2.1")}}}});
  auto r = check_release(config(server, {"/a", "/b"}));
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(*r);
  const AvailableUpdate& u = **r;
  EXPECT_EQ(u.version, "0.2.1");
  EXPECT_EQ(u.current_version, "0.2.0");
  EXPECT_EQ(u.notes, "Better things");
  EXPECT_EQ(u.pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(u.target, "linux-x86_64-app");
  EXPECT_EQ(u.download_url, "https://dl.example.com/app.tar.gz");
  EXPECT_EQ(u.signature, "QQ==");
  EXPECT_EQ(to_string(u.manifest.version), "0.2.1");
  EXPECT_EQ(paths_asked(server), (std::vector<std::string>{"/a", "/b"}));
}

// A manifest without a version gives an error that is kept: the walk still tries /missing, and
// that 404 does not replace the earlier message.
TEST(CheckRelease, InvalidManifestErrorSurvivesALaterNotFound) {
  json no_version = manifest("0.3.0");
  no_version.erase("version");
  test::EndpointServer server(json{{"/a", {{"status", 200}, {"json", no_version}}}});
  auto r = check_release(config(server, {"/a", "/missing"}));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("\"version\" is missing"), std::string::npos) << r.error();
  EXPECT_EQ(paths_asked(server), (std::vector<std::string>{"/a", "/missing"}));
}

TEST(CheckRelease, EndpointOutcomes) {
  // A port that was free a moment ago refuses connections.
  std::string refused;
  {
    // This server is destroyed at the end of the block, so its port refuses connections for the
    // "refused" cases.
    test::EndpointServer gone(json::object());
    refused = gone.url("/latest.json");
  }
  json only_other_arch = manifest("0.3.0");
  only_other_arch["platforms"] = {
      {"linux-aarch64", {{"url", "https://x.example/a"}, {"signature", "QQ=="}}}};
  // A top-level url and signature are added too, yet the expected "no platform entry" error shows
  // they are not used when platforms has no matching key.
  only_other_arch["url"] = "https://x.example/top";
  only_other_arch["signature"] = "QQ==";
  json only_plain = manifest("0.3.0");
  only_plain["platforms"].erase("linux-x86_64-app");
  // With no platforms object at all, the top-level url and signature serve, and the update still
  // reports linux-x86_64-app as its target.
  json flat = {{"version", "0.3.0"}, {"url", "https://x.example/flat"}, {"signature", "Rg=="}};
  json bad_date = manifest("0.3.0");
  // A bare date lacks the time part that RFC 3339 requires, so this manifest is rejected.
  bad_date["pub_date"] = "2026-12-01";
  test::EndpointServer server({
      {"/new", {{"status", 200}, {"json", manifest("0.3.0")}}},
      {"/same", {{"status", 200}, {"json", manifest("0.2.0")}}},
      {"/older-pre", {{"status", 200}, {"json", manifest("0.2.0-rc.1")}}},
      {"/build", {{"status", 201}, {"json", manifest("0.2.0+1")}}},
      {"/not-json", {{"status", 200}, {"body", "<html>hello</html>"}}},
      {"/other-arch", {{"status", 200}, {"json", only_other_arch}}},
      {"/plain", {{"status", 200}, {"json", only_plain}}},
      {"/flat", {{"status", 200}, {"json", flat}}},
      {"/bad-date", {{"status", 200}, {"json", bad_date}}},
      {"/teapot", {{"status", 418}, {"json", manifest("0.3.0")}}},
      {"/deep", {{"status", 200}, {"body", std::string(100000, '[') + std::string(100000, ']')}}},
  });
  // The asked lists show where each walk stops. A same version, or a body that is not JSON, stops
  // at once. A refused connection or a non-2xx status moves on to the next endpoint. 0.2.0-rc.1
  // ranks below 0.2.0, while 0.2.0+1 sent with status 201 is expected to give an update.
  struct Case {
    const char* name;
    std::vector<std::string> endpoints;  // paths, or "refused"
    enum { Update, NoUpdate, Error } want;
    const char* detail;  // target key of the update, or text in the error
    std::vector<std::string> asked;
  } cases[] = {
      {"newer", {"/new"}, Case::Update, "linux-x86_64-app", {"/new"}},
      {"same version", {"/same", "/new"}, Case::NoUpdate, "", {"/same"}},
      {"older pre-release", {"/older-pre"}, Case::NoUpdate, "", {"/older-pre"}},
      {"build metadata, other 2xx", {"/build"}, Case::Update, "linux-x86_64-app", {"/build"}},
      {"body not JSON ends at once", {"/not-json", "/new"}, Case::Error, "not JSON", {"/not-json"}},
      {"refused, then valid", {"refused", "/new"}, Case::Update, "linux-x86_64-app", {"/new"}},
      {"refused only", {"refused"}, Case::Error, "GET http://127.0.0.1:", {}},
      {"non-2xx only",
       {"/teapot", "/missing"},
       Case::Error,
       "no valid release",
       {"/teapot", "/missing"}},
      {"only another arch", {"/other-arch"}, Case::Error, "no platform entry", {"/other-arch"}},
      {"key without bundle type", {"/plain"}, Case::Update, "linux-x86_64", {"/plain"}},
      {"no platforms", {"/flat"}, Case::Update, "linux-x86_64-app", {"/flat"}},
      {"pub_date not RFC 3339", {"/bad-date"}, Case::Error, "RFC 3339", {"/bad-date"}},
      {"deeply nested JSON", {"/deep"}, Case::Error, "not a JSON object", {"/deep"}},
  };
  for (const auto& c : cases) {
    // The server keeps the requests of all earlier cases, so only those after this count are
    // compared.
    size_t before = server.requests().size();
    UpdaterConfig cfg{.endpoints = {}, .pubkey = "k", .current_version = "0.2.0"};
    for (const auto& e : c.endpoints)
      cfg.endpoints.push_back(e == "refused" ? refused : server.url(e));
    auto r = check_release(cfg);
    auto all = paths_asked(server);
    EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.asked) << c.name;
    if (c.want == Case::Error) {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_NE(r.error().find(c.detail), std::string::npos) << c.name << ": " << r.error();
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    // has_value separates an update from a clean no-update result; for an update, detail must
    // equal the chosen platform key.
    ASSERT_EQ(r->has_value(), c.want == Case::Update) << c.name;
    if (*r) {
      EXPECT_EQ((*r)->target, c.detail) << c.name;
    }
  }
}

// hop0 redirects to /manifest and each hopN to hop(N-1). Starting at hop9 therefore takes ten
// redirects, while hop10 takes eleven, one too many.
TEST(CheckRelease, FollowsTenRedirectsButNotEleven) {
  json routes = {{"/manifest", {{"status", 200}, {"json", manifest("0.3.0")}}}};
  for (int i = 0; i < 11; ++i)
    routes["/hop" + std::to_string(i)] = {
        {"redirect", i == 0 ? "/manifest" : "/hop" + std::to_string(i - 1)}};
  test::EndpointServer server(routes);
  auto ten = check_release(config(server, {"/hop9"}));  // hop9 .. hop0: ten redirects
  ASSERT_TRUE(ten.ok()) << ten.error();
  EXPECT_TRUE(*ten);
  auto eleven = check_release(config(server, {"/hop10"}));
  ASSERT_FALSE(eleven.ok());
  EXPECT_NE(eleven.error().find("redirect"), std::string::npos) << eleven.error();
}

// The template mixes literal and percent-encoded {{...}} forms, and the received path shows both
// are replaced: target linux, arch x86_64, current_version 0.2.0 at each use, and bundle_type app.
TEST(CheckRelease, SubstitutesVariablesAndSendsHeaders) {
  const std::string received =
      "/u/linux/x86_64/0.2.0/app?v=0.2.0&t=linux&a=x86_64&b=app&again=0.2.0";
  test::EndpointServer server(json{{received, {{"status", 204}}}});
  auto r = check_release(config(
      server, {"/u/%7B%7Btarget%7D%7D/{{arch}}/%7B%7Bcurrent_version%7D%7D/%7B%7Bbundle_type%7D%7D"
               "?v={{current_version}}&t={{target}}&a=%7B%7Barch%7D%7D&b={{bundle_type}}"
               "&again={{current_version}}"}));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(*r);  // the route matched: 204
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0]["url"], received);
  EXPECT_EQ(reqs[0]["method"], "GET");
  EXPECT_EQ(reqs[0]["accept"], "application/json");
  // The user agent is the fixed updater name followed by current_version.
  EXPECT_EQ(reqs[0]["userAgent"], "vantorel-updater/0.2.0");

  // An unknown variable is left as written, neither removed nor treated as an error.
  EXPECT_EQ(substitute_url_variables("https://h/{{target}}-{{arch}}/{{unknown}}", "1.0.0"),
            "https://h/linux-x86_64/{{unknown}}");
  EXPECT_EQ(kTargetKeys[0], "linux-x86_64-app");
  EXPECT_EQ(kTargetKeys[1], "linux-x86_64");
}

TEST(CheckRelease, HostileBodiesAndEndpoints) {
  // 50 MB of JSON: refused as too large, and the next endpoint is asked.
  test::EndpointServer server({
      {"/big",
       {{"status", 200},
        {"repeat",
         {{"head", "{\"version\":\"0.3.0\",\"notes\":\""},
          {"chunk", "x"},
          {"count", 50'000'000},
          {"tail", "\"}"}}}}},
      {"/new", {{"status", 200}, {"json", manifest("0.3.0")}}},
  });
  // The body is 50,000,000 x characters between head and tail. Alone it fails with "larger than";
  // with /new after it, the walk moves on and finds the update.
  auto big = check_release(config(server, {"/big"}));
  ASSERT_FALSE(big.ok());
  EXPECT_NE(big.error().find("larger than"), std::string::npos) << big.error();
  auto then_valid = check_release(config(server, {"/big", "/new"}));
  ASSERT_TRUE(then_valid.ok()) << then_valid.error();
  EXPECT_TRUE(*then_valid);

  // Variables are substituted before the URL is validated, so the error quotes "not a url linux".
  UpdaterConfig bad{
      .endpoints = {"not a url {{target}}"}, .pubkey = "k", .current_version = "0.2.0"};
  auto r = check_release(bad);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("not a valid URL: not a url linux"), std::string::npos) << r.error();
  bad.endpoints.clear();
  // An empty endpoint list is an error, not a no-update result.
  EXPECT_FALSE(check_release(bad).ok());
}

// current_version does not come from settings; 0.2.0 is expected. The bad objects lack updater,
// lack endpoints, have an empty or non-string endpoint list, or lack pubkey.
TEST(UpdaterConfig, FromSettings) {
  auto ok = updater_config_from_settings(
      {{"updater", {{"endpoints", {"https://a.example/latest.json"}}, {"pubkey", "KEY"}}}});
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->endpoints, std::vector<std::string>{"https://a.example/latest.json"});
  EXPECT_EQ(ok->pubkey, "KEY");
  EXPECT_EQ(ok->current_version, "0.2.0");
  for (const json& bad : {json::object(), json{{"updater", {{"pubkey", "KEY"}}}},
                          json{{"updater", {{"endpoints", json::array()}, {"pubkey", "KEY"}}}},
                          json{{"updater", {{"endpoints", {1}}, {"pubkey", "KEY"}}}},
                          json{{"updater", {{"endpoints", {"https://a.example/"}}}}}})
    EXPECT_FALSE(updater_config_from_settings(bad).ok()) << bad.dump();
}

TEST(CheckRelease, RefusesACertificateOutsideTheSystemStore) {
  test::TempDir dir;
  ASSERT_EQ(test::run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                       "-keyout", dir / "key.pem", "-out", dir / "cert.pem"}),
            0);
  test::EndpointServer server(
      json{{"/latest.json", {{"status", 200}, {"json", manifest("0.3.0")}}}}, dir / "key.pem",
      dir / "cert.pem");
  auto r = check_release(config(server, {"/latest.json"}));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("https://127.0.0.1:"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("certificate"), std::string::npos) << r.error();
  EXPECT_TRUE(server.requests().empty());  // refused before any request was sent
}

TEST(CheckRelease, GoesThroughTheProxyOfTheEnvironment) {
  // A plain-HTTP proxy receives the absolute address as the request target.
  test::EndpointServer proxy(json{{"http://updates.example.invalid/latest.json",
                                   {{"status", 200}, {"json", manifest("0.3.0")}}}});
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  // The .invalid host never resolves, so the update can only be found through http_proxy; no_proxy
  // and NO_PROXY were cleared so nothing bypasses the proxy.
  UpdaterConfig cfg{.endpoints = {"http://updates.example.invalid/latest.json"},
                    .pubkey = "k",
                    .current_version = "0.2.0"};
  auto r = check_release(cfg);
  ::unsetenv("http_proxy");
  // http_proxy was unset before any assertion, so a failing ASSERT cannot leave it set for later
  // tests.
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(*r);
  EXPECT_EQ(paths_asked(proxy),
            std::vector<std::string>{"http://updates.example.invalid/latest.json"});
}

}  // namespace
}  // namespace vt
