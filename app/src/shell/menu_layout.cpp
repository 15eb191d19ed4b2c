/*
 * Builds the default menu bar as plain data. Helpers in the anonymous namespace make action items,
 * separators, submenus and menus, and default_app_menu puts them into six menus in their shown
 * order. Only action titles go through displayed_title, so their "&" markers are resolved there.
 * Submenu and menu titles are stored exactly as given.
 */
#include "shell/menu_layout.h"

#include "shell/menu_titles.h"

namespace vt {
namespace {

// The title is resolved here, so "C&lose Window" is stored as "Close Window". A title from
// title_with_app_name has the name's "&" doubled, so the name comes out unchanged.
MenuItem item(std::string_view title, MenuAction action, KeyEquivalent keys = {}) {
  return MenuItem{MenuItemKind::kAction, displayed_title(title), keys, action};
}

MenuItem separator() { return MenuItem{MenuItemKind::kSeparator, "", {}, MenuAction::kNone}; }

// The title is kept as given, with no "&" resolution.
MenuItem submenu(std::string_view title) {
  return MenuItem{MenuItemKind::kSubmenu, std::string(title), {}, MenuAction::kNone};
}

Menu menu(std::string_view title, std::vector<MenuItem> items, std::string_view id = "") {
  return Menu{std::string(title), std::string(id), std::move(items)};
}

// Every key equivalent carries the command modifier, and more adds others. For example,
// command('h', kOptionKey) gives key 'h' with modifiers 1 | 4 = 5.
KeyEquivalent command(char key, unsigned more = 0) { return {key, kCommandKey | more}; }

}  // namespace

// Close Window sits in both File and Window with the same action and keys. Only the Window and
// Help menus get ids; Help starts with no items.
std::vector<Menu> default_app_menu(std::string_view app_menu_title, std::string_view app_name) {
  return {
      menu(app_menu_title,
           {
               item(title_with_app_name("About", app_name), MenuAction::kAbout),
               separator(),
               submenu("Services"),
               separator(),
               item(title_with_app_name("Hide", app_name), MenuAction::kHide, command('h')),
               item("Hide Others", MenuAction::kHideOthers, command('h', kOptionKey)),
               separator(),
               item(title_with_app_name("Quit", app_name), MenuAction::kQuit, command('q')),
           }),
      menu("File", {item("C&lose Window", MenuAction::kCloseWindow, command('w'))}),
      menu("Edit",
           {
               item("Undo", MenuAction::kUndo, command('z')),
               item("Redo", MenuAction::kRedo, command('z', kShiftKey)),
               separator(),
               item("Cu&t", MenuAction::kCut, command('x')),
               item("&Copy", MenuAction::kCopy, command('c')),
               item("&Paste", MenuAction::kPaste, command('v')),
               item("Select &All", MenuAction::kSelectAll, command('a')),
           }),
      menu("View",
           {item("Toggle Full Screen", MenuAction::kToggleFullScreen, command('f', kControlKey))}),
      menu("Window",
           {
               item("&Minimize", MenuAction::kMinimize, command('m')),
               item("Zoom", MenuAction::kZoom),
               separator(),
               item("C&lose Window", MenuAction::kCloseWindow, command('w')),
           },
           kWindowsMenuId),
      menu("Help", {}, kHelpMenuId),
  };
}

}  // namespace vt
