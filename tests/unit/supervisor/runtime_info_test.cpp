/*
 * Checks how runtime.json content is read and picked apart. runtime_pid and runtime_url pull typed
 * fields out of a JSON value that is already parsed, and read_runtime_json turns a file path into
 * an optional parsed value. Each test feeds hand-built text or files and checks that only one
 * exact shape is accepted; every other input gives an empty optional, not an error. The file tests
 * write into their own temporary folder, so they share no state.
 */
#include "supervisor/runtime_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "test_support.h"

namespace vt {
namespace {

// A pid is kept only when "pid" in an object holds an integer literal from 2 to 2147483647. Floats
// with whole values such as 4.0 or 4e2 are rejected too, so the check goes by the kind of number,
// not its value. 2147483648 and the unsigned 32-bit and 64-bit limits must not wrap back into
// range.
TEST(RuntimePid, OnlyWholeNumbersFromTwoToIntMax) {
  struct Case {
    const char* json;
    std::optional<std::int32_t> want;
  } cases[] = {
      {R"({"pid": 2})", 2},
      {R"({"pid": 4242})", 4242},
      {R"({"pid": 2147483647})", 2147483647},
      {R"({"pid": 0})", std::nullopt},
      {R"({"pid": 1})", std::nullopt},
      {R"({"pid": -5})", std::nullopt},
      {R"({"pid": 3.5})", std::nullopt},
      {R"({"pid": 4.0})", std::nullopt},
      {R"({"pid": 4e2})", std::nullopt},
      {R"({"pid": "123"})", std::nullopt},
      {R"({"pid": 2147483648})", std::nullopt},
      {R"({"pid": 4294967295})", std::nullopt},
      {R"({"pid": 4294967296})", std::nullopt},
      {R"({"pid": 18446744073709551615})", std::nullopt},
      {R"({"pid": 99999999999999999999999})", std::nullopt},
      {R"({"pid": null})", std::nullopt},
      {R"({"url": "http://127.0.0.1:1/"})", std::nullopt},
      {R"([4242])", std::nullopt},
      {R"(4242)", std::nullopt},
  };
  for (const auto& c : cases) {
    // The JSON text goes into the failure message so a failing row can be told apart from the
    // others.
    EXPECT_EQ(runtime_pid(nlohmann::json::parse(c.json)), c.want) << c.json;
  }
}

// The key is matched case-sensitively and other keys are ignored. A value that is not a string, or
// a document that is not an object, gives no URL.
TEST(RuntimeUrl, OnlyStrings) {
  EXPECT_EQ(runtime_url(nlohmann::json::parse(R"({"url": "http://127.0.0.1:5173/app", "x": 1})")),
            "http://127.0.0.1:5173/app");
  EXPECT_EQ(runtime_url(nlohmann::json::parse(R"({"url": 5173})")), std::nullopt);
  EXPECT_EQ(runtime_url(nlohmann::json::parse(R"({"URL": "http://127.0.0.1:1/"})")), std::nullopt);
  EXPECT_EQ(runtime_url(nlohmann::json::parse(R"(["http://127.0.0.1:1/"])")), std::nullopt);
}

TEST(ReadRuntimeJson, AcceptsOneValueWithWhiteSpace) {
  test::TempDir dir;
  const std::string path = dir / "runtime.json";
  // Spaces, newlines, a carriage return and a tab around the single object must not make the file
  // unusable.
  test::write_file(path, " \n{\"url\": \"http://127.0.0.1:9/\", \"pid\": 77}\r\n\t");
  const auto info = read_runtime_json(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ((*info)["pid"], 77);
}

// Every malformed, unreadable or oversized content must give no value, the same as a missing path
// or a folder. "too large" is a valid object followed by kRuntimeJsonMaxBytes spaces, so the file
// is always over the limit.
TEST(ReadRuntimeJson, UnusableFilesCountAsNoFile) {
  test::TempDir dir;
  const std::string path = dir / "runtime.json";
  const std::string valid = R"({"url": "http://127.0.0.1:9/"})";
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"half", R"({"url": "http://127.0.0.1:9/)"},
      {"two values", valid + " " + valid},
      {"trailing text", valid + " x"},
      {"not utf8 in string", "{\"url\": \"http://127.0.0.1:9/\xff\"}"},
      {"binary", std::string("\x00\x01\x02\xff\xfe{\"url\"", 12)},
      {"byte order mark", "\xEF\xBB\xBF" + valid},
      {"comment", "// x\n" + valid},
      {"too large", valid + std::string(kRuntimeJsonMaxBytes, ' ')},
  };
  for (const auto& c : cases) {
    // The same path is rewritten for each case, so each read sees only that case's content.
    test::write_file(path, c.content);
    EXPECT_FALSE(read_runtime_json(path).has_value()) << c.name;
  }
  EXPECT_FALSE(read_runtime_json(dir / "missing.json").has_value());
  EXPECT_FALSE(read_runtime_json(dir.path()).has_value()) << "a folder";
}

TEST(ReadRuntimeJson, DeepNestingDoesNotCrash) {
  test::TempDir dir;
  const std::string path = dir / "runtime.json";
  // depth '[' plus depth ']' comes to kRuntimeJsonMaxBytes minus two bytes, which keeps the file
  // under the size limit. With a limit of 100, depth would be 49 and the file 98 bytes of valid,
  // deeply nested arrays.
  const std::size_t depth = kRuntimeJsonMaxBytes / 2 - 1;
  test::write_file(path, std::string(depth, '[') + std::string(depth, ']'));
  const auto info = read_runtime_json(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(info->is_array());
  EXPECT_EQ(runtime_url(*info), std::nullopt);
  // A file of exactly kRuntimeJsonMaxBytes opening brackets is never closed and must be rejected
  // without crashing.
  test::write_file(path, std::string(kRuntimeJsonMaxBytes, '['));
  EXPECT_FALSE(read_runtime_json(path).has_value());
}

TEST(ReadRuntimeJson, FifoDoesNotBlock) {
  test::TempDir dir;
  const std::string path = dir / "runtime.json";
  // Opening a FIFO for reading that has no writer would normally block. The test expects
  // read_runtime_json to return empty within one second instead.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(read_runtime_json(path).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace vt
