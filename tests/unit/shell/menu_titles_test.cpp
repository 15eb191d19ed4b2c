/*
 * Checks two title helpers together. displayed_title drops each single "&" marker and turns each
 * "&&" into one literal "&". title_with_app_name joins a word, a space and the trimmed name, and
 * doubles every "&" in the name, so a title shown after both steps gives the name back as written.
 */
#include "shell/menu_titles.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

// Pairs are read from the left: in "&&&" the first two make one "&" and the lone last "&" is a
// marker that is dropped. "&&&&" holds two pairs and gives "&&".
TEST(DisplayedTitle, AmpersandMarkers) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"C&lose Window", "Close Window"},
      {"Cu&t", "Cut"},
      {"&Copy", "Copy"},
      {"&Paste", "Paste"},
      {"Select &All", "Select All"},
      {"&Minimize", "Minimize"},
      {"Undo", "Undo"},
      {"", ""},
      {"&", ""},
      {"Save&", "Save"},
      {"A&&B", "A&B"},
      {"&&&", "&"},
      {"&&&&", "&&"},
      {"a&b&c", "abc"},
      {"under_score", "under_score"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayed_title(c.in), c.want) << c.in;
}

// Each title runs through displayed_title after title_with_app_name, as a menu shows it. Trimming
// covers ASCII blanks and the non-ASCII spaces in the last cases.
TEST(TitleWithAppName, FormedThenShown) {
  struct Case {
    std::string word, name, shown;
  } cases[] = {
      {"About", "Vantorel", "About Vantorel"},
      {"Quit", "  Vantorel\t\n", "Quit Vantorel"},
      {"Hide", "Tom & Jerry", "Hide Tom & Jerry"},
      {"Quit", "A&&B", "Quit A&&B"},
      {"About", "&", "About &"},
      {"Quit", "My_App", "Quit My_App"},
      {"About", "Ça va", "About Ça va"},
      // Blank names leave the bare word, without a trailing blank.
      {"About", "", "About"},
      {"Hide", "   ", "Hide"},
      {"Quit", "\t\r\n\v\f ", "Quit"},
      {"Quit", "\xC2\xA0\xE3\x80\x80", "Quit"},  // no-break and ideographic spaces
      {"About", "\xE2\x80\x83Vantorel\xC2\x85", "About Vantorel"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayed_title(title_with_app_name(c.word, c.name)), c.shown)
        << c.word << " / " << c.name;
  }
}

// This shows the unshown form: "R&D" comes out as "R&&D", which displayed_title turns back into
// "R&D". An empty name gives the bare word with no space.
TEST(TitleWithAppName, DoublesAmpersandsBeforeTheTitleIsShown) {
  EXPECT_EQ(title_with_app_name("About", "R&D"), "About R&&D");
  EXPECT_EQ(title_with_app_name("Quit", ""), "Quit");
}

}  // namespace
}  // namespace vt
