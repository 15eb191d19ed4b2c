/*
 * Checks parse_command_key. Only a key that starts with the case-sensitive "plugin:" prefix is a
 * module command. The text up to the first "|" is the module and the next segment is the command,
 * so anything after a second "|" is dropped. A missing part comes back empty, and any other key
 * leaves both fields empty.
 */
#include "commands/command_key.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(CommandKey, Forms) {
  struct Case {
    const char* key;
    bool module_command;
    const char* module;
    const char* command;
  } cases[] = {
      {"plugin:window|title", true, "window", "title"},
      {"plugin:window|title|extra", true, "window", "title"},
      {"plugin:window", true, "window", ""},
      {"plugin:window|", true, "window", ""},
      {"plugin:|title", true, "", "title"},
      {"plugin:", true, "", ""},
      {"plugin:tray|new", true, "tray", "new"},
      {"Plugin:window|title", false, "", ""},
      {"window|title", false, "", ""},
      {"greet", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    CommandKeyForm f = parse_command_key(c.key);
    EXPECT_EQ(f.is_module_command, c.module_command) << c.key;
    EXPECT_EQ(f.module, c.module) << c.key;
    EXPECT_EQ(f.command, c.command) << c.key;
  }
}

}  // namespace
}  // namespace vt
