#include "update/download.h"

#include <gtest/gtest.h>

#include "unit/update/minisign_fixture.h"

namespace vt {
namespace {

using nlohmann::json;

TEST(Download, FetchesAndVerifiesTheArchive) {
  test::Minisign ms;
  const std::string key = ms.make_key("release");
  const std::string other_key = ms.make_key("other");
  test::TempDir dir;
  std::string archive = "\x1f\x8b archive bytes ";
  for (int i = 0; i < 20000; ++i) archive += static_cast<char>(i * 7919 % 256);
  std::string tampered = archive;
  tampered[100] ^= 0x20;
  test::write_file(dir / "good.tar.gz", archive);
  test::write_file(dir / "tampered.tar.gz", tampered);
  const std::string sig = ms.sign("release", archive, "version:0.3.0");

  test::EndpointServer server(json{
      {"/good.tar.gz", {{"status", 200}, {"file", dir / "good.tar.gz"}}},
      {"/tampered.tar.gz", {{"status", 200}, {"file", dir / "tampered.tar.gz"}}},
      {"/moved", {{"redirect", "/good.tar.gz"}}},
      {"/gone", {{"status", 410}, {"file", dir / "good.tar.gz"}}},
  });
  auto update = [&](const std::string& path, const std::string& version) {
    AvailableUpdate u;
    u.version = version;
    u.current_version = "0.2.0";
    u.download_url = server.url(path);
    u.signature = sig;
    return u;
  };

  auto ok = download_update(update("/good.tar.gz", "0.3.0"), key);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(*ok, archive);
  auto moved = download_update(update("/moved", "0.3.0"), key);
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(*moved, archive);

  struct Case {
    const char* name;
    std::string path, version, key;
    const char* error;
  } cases[] = {
      {"tampered archive", "/tampered.tar.gz", "0.3.0", key, "does not match"},
      {"another key", "/good.tar.gz", "0.3.0", other_key, "another key"},
      {"signed for another version", "/good.tar.gz", "0.3.1", key, "names version 0.3.0"},
      {"status 410", "/gone", "0.3.0", key, "status 410"},
      {"status 404", "/nothing-here", "0.3.0", key, "status 404"},
      {"key not base64", "/good.tar.gz", "0.3.0", "not base64!", "public key"},
  };
  for (const auto& c : cases) {
    auto r = download_update(update(c.path, c.version), c.key);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
  }

  AvailableUpdate refused = update("/good.tar.gz", "0.3.0");
  refused.download_url = "file:///etc/hostname";
  EXPECT_FALSE(download_update(refused, key).ok());

  for (const auto& r : server.requests()) {
    EXPECT_EQ(r["accept"], "application/octet-stream") << r["url"];
    EXPECT_EQ(r["userAgent"], "vantorel-updater/0.2.0") << r["url"];
  }
  EXPECT_FALSE(server.requests().empty());
}

}  // namespace
}  // namespace vt
