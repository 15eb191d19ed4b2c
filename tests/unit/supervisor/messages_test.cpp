/*
 * Checks that fill_message puts each value into the next "{}" in order.
 */
#include "supervisor/messages.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(FillMessage, FillsHolesInOrder) {
  EXPECT_EQ(fill_message(kCreateFailedMessage, {"/x/y", "Not a directory (os error 20)"}),
            "Could not create /x/y: Not a directory (os error 20)");
  EXPECT_EQ(fill_message(kStoppedMessage, {"exit status: 0", "/d/server.log"}),
            "The Vantorel server stopped right away (exit status: 0). Details: /d/server.log");
}

// Values containing "{}" are inserted as they are and never filled again.
TEST(FillMessage, ValuesAreTakenLiterally) {
  EXPECT_EQ(fill_message(kVtDirMessage, {"/a{}b"}), "VT_DIR is set but has no server.js: /a{}b");
  EXPECT_EQ(fill_message(kSpawnFailedMessage, {"{}", "{}"}), "Could not start Node ({}): {}");
}

// Holes beyond the values stay, and values beyond the holes are dropped.
TEST(FillMessage, MissingValuesLeaveTheHole) {
  EXPECT_EQ(fill_message("a {} b {}", {"1"}), "a 1 b {}");
  EXPECT_EQ(fill_message("plain", {"unused"}), "plain");
}

}  // namespace
}  // namespace vt
