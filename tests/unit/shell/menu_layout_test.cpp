/*
 * Checks the menu bar that default_app_menu builds: the menus and their order, every item's kind,
 * title, key equivalent and action, which menus carry ids, and how the reported application name
 * shapes the About, Hide and Quit titles. The first argument names the application menu. The
 * second is the name placed in the item titles, and is trimmed, with blank names giving bare
 * words. The helper rows flattens the menus into one table, so a whole bar can be compared row by
 * row.
 */
#include "shell/menu_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

// One flattened item, paired with the title of the menu that holds it, so that a single table can
// cover every menu.
struct Row {
  std::string menu;
  MenuItemKind kind;
  std::string title;
  KeyEquivalent keys;
  MenuAction action;
};

// Short aliases keep each row of the expected table on one line.
constexpr auto A = MenuItemKind::kAction;
constexpr auto Sep = MenuItemKind::kSeparator;
constexpr auto Sub = MenuItemKind::kSubmenu;
constexpr unsigned Cmd = kCommandKey;

// Walks menus in order and items in order within each menu, so row i is the i-th item across the
// whole bar. A menu with no items, such as Help, adds no rows.
std::vector<Row> rows(const std::vector<Menu>& menus) {
  std::vector<Row> out;
  for (const auto& m : menus)
    for (const auto& i : m.items) out.push_back({m.title, i.kind, i.title, i.keys, i.action});
  return out;
}

TEST(DefaultAppMenu, MenusAndItemsInOrder) {
  const std::vector<Row> want = {
      {"Vantorel", A, "About Vantorel", {}, MenuAction::kAbout},
      {"Vantorel", Sep, "", {}, MenuAction::kNone},
      {"Vantorel", Sub, "Services", {}, MenuAction::kNone},
      {"Vantorel", Sep, "", {}, MenuAction::kNone},
      {"Vantorel", A, "Hide Vantorel", {'h', Cmd}, MenuAction::kHide},
      {"Vantorel", A, "Hide Others", {'h', Cmd | kOptionKey}, MenuAction::kHideOthers},
      {"Vantorel", Sep, "", {}, MenuAction::kNone},
      {"Vantorel", A, "Quit Vantorel", {'q', Cmd}, MenuAction::kQuit},
      {"File", A, "Close Window", {'w', Cmd}, MenuAction::kCloseWindow},
      {"Edit", A, "Undo", {'z', Cmd}, MenuAction::kUndo},
      {"Edit", A, "Redo", {'z', Cmd | kShiftKey}, MenuAction::kRedo},
      {"Edit", Sep, "", {}, MenuAction::kNone},
      {"Edit", A, "Cut", {'x', Cmd}, MenuAction::kCut},
      {"Edit", A, "Copy", {'c', Cmd}, MenuAction::kCopy},
      {"Edit", A, "Paste", {'v', Cmd}, MenuAction::kPaste},
      {"Edit", A, "Select All", {'a', Cmd}, MenuAction::kSelectAll},
      {"View", A, "Toggle Full Screen", {'f', Cmd | kControlKey}, MenuAction::kToggleFullScreen},
      {"Window", A, "Minimize", {'m', Cmd}, MenuAction::kMinimize},
      {"Window", A, "Zoom", {}, MenuAction::kZoom},
      {"Window", Sep, "", {}, MenuAction::kNone},
      {"Window", A, "Close Window", {'w', Cmd}, MenuAction::kCloseWindow},
  };
  const auto menus = default_app_menu("Vantorel", "Vantorel");
  std::vector<std::string> titles;
  for (const auto& m : menus) titles.push_back(m.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Vantorel", "File", "Edit", "View", "Window", "Help"}));
  // Help is still listed among the titles, but it is last and contributes no rows to the table
  // below.
  EXPECT_TRUE(menus.back().items.empty());  // Help has no items

  const auto got = rows(menus);
  // Asserting equal sizes first keeps the indexed loop from reading past the end of either vector.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Each failure names its row number and expected title, because the loop below would otherwise
    // report only the field that differs.
    SCOPED_TRACE("row " + std::to_string(i) + ": " + want[i].title);
    EXPECT_EQ(got[i].menu, want[i].menu);
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].title, want[i].title);
    EXPECT_EQ(got[i].keys, want[i].keys);
    EXPECT_EQ(got[i].action, want[i].action);
  }
}

// Only Window and Help are expected to carry ids, and the two ids must differ. Every other menu's
// id is expected to be empty.
TEST(DefaultAppMenu, WindowsAndHelpMenusCarryTheirIds) {
  const auto menus = default_app_menu("Vantorel", "Vantorel");
  for (const auto& m : menus) {
    if (m.title == "Window")
      EXPECT_EQ(m.id, kWindowsMenuId);
    else if (m.title == "Help")
      EXPECT_EQ(m.id, kHelpMenuId);
    else
      EXPECT_EQ(m.id, "") << m.title;
  }
  EXPECT_NE(kWindowsMenuId, kHelpMenuId);
}

// The expected titles are the shown forms. Surrounding blanks are trimmed, a blank name leaves the
// bare word with no trailing space, and ampersands in the name stay as written, so "A&&B" gives
// "About A&&B".
TEST(DefaultAppMenu, ApplicationNameInAboutHideAndQuit) {
  struct Case {
    std::string reported, about, hide, quit;
  } cases[] = {
      {"Vantorel", "About Vantorel", "Hide Vantorel", "Quit Vantorel"},
      {"", "About", "Hide", "Quit"},
      {" \t ", "About", "Hide", "Quit"},
      {"  Side & Co ", "About Side & Co", "Hide Side & Co", "Quit Side & Co"},
      {"A&&B", "About A&&B", "Hide A&&B", "Quit A&&B"},
  };
  for (const auto& c : cases) {
    // The application menu keeps its own title, whatever the system reports.
    const auto menus = default_app_menu("Vantorel", c.reported);
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus[0].title, "Vantorel");
    const auto& items = menus[0].items;
    // Indexes 0, 4 and 7 are About, Hide and Quit in the order that the first test fixes. Checking
    // for eight items keeps those indexes valid.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].title, c.about) << c.reported;
    EXPECT_EQ(items[4].title, c.hide) << c.reported;
    EXPECT_EQ(items[7].title, c.quit) << c.reported;
  }
}

}  // namespace
}  // namespace vt
