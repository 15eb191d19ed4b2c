#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

/// What a menu item does when chosen.
enum class MenuAction {
  kNone,  ///< no action of its own (a separator or the Services submenu)
  kAbout,
  kHide,
  kHideOthers,
  kQuit,
  kCloseWindow,
  kUndo,
  kRedo,
  kCut,
  kCopy,
  kPaste,
  kSelectAll,
  kToggleFullScreen,
  kMinimize,
  kZoom,
};

enum class MenuItemKind { kAction, kSeparator, kSubmenu };

/// Modifier keys of a key equivalent, as the menu names them; the shell maps them to the
/// keyboard of the platform.
enum KeyModifier : unsigned {
  kCommandKey = 1u << 0,
  kShiftKey = 1u << 1,
  kOptionKey = 1u << 2,
  kControlKey = 1u << 3,
};

/// A key with its modifiers; key 0 means the item has none.
struct KeyEquivalent {
  char key = 0;  ///< a lower-case letter
  unsigned modifiers = 0;
  bool operator==(const KeyEquivalent&) const = default;
};

struct MenuItem {
  MenuItemKind kind = MenuItemKind::kAction;
  std::string title;  ///< as shown, markers already resolved
  KeyEquivalent keys;
  MenuAction action = MenuAction::kNone;
};

struct Menu {
  std::string title;
  std::string id;  ///< names the Windows and Help menus; empty for the others
  std::vector<MenuItem> items;
};

inline constexpr std::string_view kWindowsMenuId = "vt-windows-menu";
inline constexpr std::string_view kHelpMenuId = "vt-help-menu";

/// The six menus of the menu bar in order, with their shown titles; app_menu_title heads the
/// application menu and app_name is the name the system reports for the running program.
std::vector<Menu> default_app_menu(std::string_view app_menu_title, std::string_view app_name);

}  // namespace vt
