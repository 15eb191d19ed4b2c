// The update module as the window program loads it: the real module from the
// build folder, the same module as another build has it, and the ways a load
// fails.
#include "shell/update_module_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "build_id.h"
#include "support/files.h"

namespace vt {
namespace {

const std::string kBuiltModule = std::string(VT_BUILD_DIR) + "/" + kUpdateModuleFile;
const std::string kOtherBuildModule = std::string(VT_OTHER_BUILD_DIR) + "/" + kUpdateModuleFile;
const std::string kOtherBuildRefusal =
    "is of another build (build another-build, this program is "
    "build " VT_BUILD_ID ")";

/// UpdateModuleFile::open_beside, kept open until the test program ends, as the
/// program keeps it: a module loaded through the descriptor is known by the
/// descriptor's /proc name, which a later open could otherwise reuse.
const UpdateModuleFile& opened_beside(const std::string& executable_path) {
  static std::vector<std::unique_ptr<UpdateModuleFile>> files;
  files.push_back(
      std::make_unique<UpdateModuleFile>(UpdateModuleFile::open_beside(executable_path)));
  return *files.back();
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

/// Whether this process has a file with inode `ino` mapped.
bool mapped(ino_t ino) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // address perms offset device inode path
    std::istringstream fields(line);
    std::string address, perms, offset, device;
    unsigned long long inode = 0;
    fields >> address >> perms >> offset >> device >> inode;
    if (inode == ino) return true;
  }
  return false;
}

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

TEST(UpdateModule, TheFileOpenedAtStartIsLoadedAfterAnotherBuildsIsPutAtItsPath) {
  namespace fs = std::filesystem;
  test::TempDir t;
  const std::string path = t / kUpdateModuleFile;
  fs::copy_file(kBuiltModule, path);
  const ino_t own = inode_of(path);
  const auto& file = opened_beside(t / "vantorel-shell");

  // An update renames another build's module over it before the check runs.
  fs::copy_file(kOtherBuildModule, t / "incoming.so");
  fs::rename(t / "incoming.so", path);
  const ino_t other = inode_of(path);
  ASSERT_NE(own, other);

  auto module = file.load();
  ASSERT_TRUE(module.ok()) << module.error();
  EXPECT_TRUE(mapped(own)) << "the module of this build is loaded";
  EXPECT_FALSE(mapped(other)) << "the other build's module is not even mapped";
  // It is the updater of this build that answers.
  auto no_exe = module->api().make_updater(nlohmann::json::object(), std::nullopt);
  EXPECT_FALSE(no_exe.ok());

  // The relaunch finds the same module again, not the file now at the path.
  auto again = file.load(UpdateModule::Mode::kAlreadyLoaded);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(&again->api(), &module->api());
  EXPECT_FALSE(mapped(other));
}

TEST(UpdateModule, AnotherBuildsModuleIsRefusedBeforeAnyCallIntoIt) {
  namespace fs = std::filesystem;
  // By path, and as the file at the path already when the program started.
  auto by_path = UpdateModule::load(kOtherBuildModule);
  ASSERT_FALSE(by_path.ok());
  EXPECT_EQ(by_path.error(), "update module " + kOtherBuildModule + " " + kOtherBuildRefusal);

  test::TempDir t;
  fs::copy_file(kOtherBuildModule, t / kUpdateModuleFile);
  auto at_start = opened_beside(t / "vantorel-shell").load();
  ASSERT_FALSE(at_start.ok());
  EXPECT_EQ(at_start.error(), "update module " + (t / kUpdateModuleFile) + " (opened at start) " +
                                  kOtherBuildRefusal);
}

TEST(UpdateModule, TheModuleGivesNothingToAProgramOfAnotherBuild) {
  void* handle = ::dlopen(kBuiltModule.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  auto entry = reinterpret_cast<UpdateModuleEntryFn>(::dlsym(handle, kUpdateModuleEntry));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry("another-build"), nullptr);
  EXPECT_EQ(entry(nullptr), nullptr);
  EXPECT_NE(entry(VT_BUILD_ID), nullptr);
  ::dlclose(handle);
}

TEST(UpdateModule, FailuresNameTheCallAndThePath) {
  struct Case {
    const char* name;
    std::string path;
    std::string starts_with;
  } cases[] = {
      {"missing file", "/nonexistent/vantorel-update.so",
       "dlopen /nonexistent/vantorel-update.so: "},
      {"library without a build identity", "libm.so.6",
       "update module libm.so.6 is of another build (no build identity, this program is build "},
  };
  for (const auto& c : cases) {
    auto module = UpdateModule::load(c.path);
    ASSERT_FALSE(module.ok()) << c.name;
    EXPECT_EQ(module.error().rfind(c.starts_with, 0), 0u) << c.name << ": " << module.error();
  }
  auto beside = UpdateModuleFile::open_beside(std::nullopt).load();
  ASSERT_FALSE(beside.ok());
  EXPECT_EQ(beside.error(), "update module: the running executable's folder is unknown");
  auto missing = UpdateModuleFile::open_beside("/nonexistent/vantorel-shell").load();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("open /nonexistent/vantorel-update.so: ", 0), 0u)
      << missing.error();
}

}  // namespace
}  // namespace vt
