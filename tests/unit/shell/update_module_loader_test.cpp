// The update module as the window program loads it: the real module from the
// build folder, and the ways a load fails.
#include "shell/update_module_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace vt {
namespace {

const std::string kBuiltModule = std::string(VT_BUILD_DIR) + "/" + kUpdateModuleFile;

TEST(UpdateModule, BuiltModuleMakesTheUpdaterAndChecksItsSettings) {
  auto module = UpdateModule::load(kBuiltModule);
  ASSERT_TRUE(module.ok()) << module.error();
  const auto plugins = nlohmann::json::parse(
      R"({"updater": {"endpoints": ["https://example.com/latest.json"], "pubkey": "x"}})");
  EXPECT_FALSE(module->api().make_updater(nlohmann::json::object(), "/opt/v/vantorel").ok());
  auto no_exe = module->api().make_updater(plugins, std::nullopt);
  ASSERT_FALSE(no_exe.ok());
  EXPECT_EQ(no_exe.error(), "updater: the running executable's path is unknown");
}

TEST(UpdateModule, AlreadyLoadedKeepsTheLoadedModuleAfterTheFileIsReplaced) {
  namespace fs = std::filesystem;
  test::TempDir t;
  const std::string path = t / kUpdateModuleFile;
  fs::copy_file(kBuiltModule, path);
  auto loaded = UpdateModule::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();

  // An update puts another file under the same name.
  fs::copy_file(kBuiltModule, t / "new.so");
  fs::rename(t / "new.so", path);
  auto again = UpdateModule::load(path, UpdateModule::Mode::kAlreadyLoaded);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(&again->api(), &loaded->api());

  // A module never loaded is not loaded by it.
  fs::copy_file(kBuiltModule, t / "other.so");
  EXPECT_FALSE(UpdateModule::load(t / "other.so", UpdateModule::Mode::kAlreadyLoaded).ok());
}

TEST(UpdateModule, FailuresNameTheCallAndThePath) {
  struct Case {
    const char* name;
    std::string path;
    std::string starts_with;
  } cases[] = {
      {"missing file", "/nonexistent/vantorel-update.so",
       "dlopen /nonexistent/vantorel-update.so: "},
      {"library without the entry", "libm.so.6", "dlsym vt_update_module_api in libm.so.6: "},
  };
  for (const auto& c : cases) {
    auto module = UpdateModule::load(c.path);
    ASSERT_FALSE(module.ok()) << c.name;
    EXPECT_EQ(module.error().rfind(c.starts_with, 0), 0u) << c.name << ": " << module.error();
  }
  auto beside = UpdateModule::load_beside(std::nullopt);
  ASSERT_FALSE(beside.ok());
  EXPECT_EQ(beside.error(), "update module: the running executable's folder is unknown");
}

}  // namespace
}  // namespace vt
