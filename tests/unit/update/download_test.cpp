/*
 * Tests download_update, which fetches the archive named by an AvailableUpdate into a given
 * folder, checks its minisign signature against a public key, and returns a handle to the file.
 * The first test serves good, tampered, redirected and failing archives from a local
 * EndpointServer. It checks each error text, and that no file is left behind whether the call
 * fails or its result goes out of scope. The second test runs a download in a forked child to
 * measure memory while an endless body is cut at a byte cap.
 */
#include "update/download.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "unit/update/minisign_fixture.h"

namespace vt {
namespace {

using nlohmann::json;

TEST(Download, FetchesAndVerifiesTheArchive) {
  test::Minisign ms;
  // The archive is signed only with "release", so a download checked against "other" must fail as
  // another key.
  const std::string key = ms.make_key("release");
  const std::string other_key = ms.make_key("other");
  test::TempDir dir;
  std::string archive = "\x1f\x8b archive bytes ";
  // Each i adds the low byte of i*7919; for example, i=1 gives 7919 mod 256 = 239, so 20000 varied
  // bytes follow the header.
  for (int i = 0; i < 20000; ++i) archive += static_cast<char>(i * 7919 % 256);
  std::string tampered = archive;
  // Flipping one bit at offset 100 keeps the size the same but must break the signature check.
  tampered[100] ^= 0x20;
  test::write_file(dir / "good.tar.gz", archive);
  test::write_file(dir / "tampered.tar.gz", tampered);
  // The signature carries "version:0.3.0", so downloading it as any other version is refused.
  const std::string sig = ms.sign("release", archive, "version:0.3.0");

  test::EndpointServer server(json{
      {"/good.tar.gz", {{"status", 200}, {"file", dir / "good.tar.gz"}}},
      {"/tampered.tar.gz", {{"status", 200}, {"file", dir / "tampered.tar.gz"}}},
      {"/moved", {{"redirect", "/good.tar.gz"}}},
      {"/gone", {{"status", 410}, {"file", dir / "good.tar.gz"}}},
  });
  // Every update shares one signature; only the path and version change between calls.
  auto update = [&](const std::string& path, const std::string& version) {
    AvailableUpdate u;
    u.version = version;
    u.current_version = "0.2.0";
    u.download_url = server.url(path);
    u.signature = sig;
    return u;
  };

  test::TempDir tmp;
  const DownloadOptions into_tmp{.folders = {tmp.path()}};
  // /moved redirects to /good.tar.gz, so both must yield the same bytes.
  for (const char* path : {"/good.tar.gz", "/moved"}) {
    std::string kept_at;
    {
      auto ok = download_update(update(path, "0.3.0"), key, into_tmp);
      ASSERT_TRUE(ok.ok()) << path << ": " << ok.error();
      EXPECT_EQ(ok->path().rfind(tmp / "bundle-download-", 0), 0u) << ok->path();
      EXPECT_EQ(test::read_file(ok->path()), archive) << path;
      kept_at = ok->path();
    }
    // The handle left scope at the closing brace and the folder is empty again, so the handle owns
    // the file and deletes it.
    EXPECT_TRUE(test::names_in(tmp.path()).empty()) << "left after use: " << kept_at;
  }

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
  // After each failure the folder must be empty, so a rejected download leaves no partial file.
  for (const auto& c : cases) {
    auto r = download_update(update(c.path, c.version), c.key, into_tmp);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
    EXPECT_TRUE(test::names_in(tmp.path()).empty()) << c.name;
  }

  AvailableUpdate refused = update("/good.tar.gz", "0.3.0");
  refused.download_url = "file:///etc/hostname";
  EXPECT_FALSE(download_update(refused, key, into_tmp).ok());
  EXPECT_TRUE(test::names_in(tmp.path()).empty());

  // Every request, including redirects and failures, must ask for octet-stream and send the
  // updater user agent with 0.2.0.
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r["accept"], "application/octet-stream") << r["url"];
    EXPECT_EQ(r["userAgent"], "vantorel-updater/0.2.0") << r["url"];
  }
  EXPECT_FALSE(server.requests().empty());
}

/// Peak resident memory in KiB of a child that runs `job`, and the job's exit code.
std::pair<long, int> peak_memory_of(const std::function<int()>& job) {
  // The job runs in a child because ru_maxrss is a peak over a whole process; the parent's earlier
  // use would hide the download's own peak. _exit skips the child's exit handlers.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(job());
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // ru_maxrss is in KiB here; -1 marks a child that did not exit normally, such as one killed by a
  // signal.
  return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Download, EndlessBodyStopsAtTheCapWithFlatMemory) {
  test::Minisign ms;
  const std::string key = ms.make_key("release");
  test::TempDir tmp;
  // 2^40 bytes of body: without a cap it would never end.
  test::EndpointServer server(json{
      {"/endless.tar.gz",
       {{"status", 200},
        {"repeat",
         {{"head", ""}, {"chunk", std::string(1024, 'x')}, {"count", 1LL << 30}, {"tail", ""}}}}},
  });
  AvailableUpdate u;
  u.version = "0.3.0";
  u.download_url = server.url("/endless.tar.gz");
  u.signature = ms.sign("release", "anything", "version:0.3.0");

  // 300 << 20 is 314572800 bytes (300 MiB), far below the 2^40 bytes offered (1024-byte chunks
  // times 2^30).
  constexpr std::uint64_t kCap = 300ull << 20;
  std::string error_file = tmp / "error.txt";
  const std::string downloads = tmp / "downloads";
  std::filesystem::create_directories(downloads);
  // The child writes its error to a file because its memory is not shared with the parent; exit
  // code 1 means the download failed.
  auto [peak_kib, code] = peak_memory_of([&] {
    auto r = download_update(u, key, {.folders = {downloads}, .max_bytes = kCap});
    test::write_file(error_file, r.ok() ? "" : r.error());
    return r.ok() ? 0 : 1;
  });
  EXPECT_EQ(code, 1);
  EXPECT_NE(test::read_file(error_file).find("larger than " + std::to_string(kCap) + " bytes"),
            std::string::npos)
      << test::read_file(error_file);
  // The body went to disk: memory stays far below the 300 MiB that were received
  // (the bound leaves room for a sanitizer build's own memory).
  EXPECT_LT(peak_kib, 150 * 1024) << "peak resident memory " << peak_kib << " KiB";
  // The partial file must be gone once the cap is hit.
  EXPECT_TRUE(test::names_in(downloads).empty());
}

}  // namespace
}  // namespace vt
