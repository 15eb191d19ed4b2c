#pragma once

// The default application menu: a menu bar at the top of window "main". Only files of
// app/src/shell include this header.

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "context/settings.h"
#include "shell/menu_layout.h"

namespace vt::detail {

struct ShellCore;
struct WindowState;

/// Main thread, once GTK is up: the menus, the application menu titled with the package name
/// and About, Hide and Quit with the name the system reports for the running program.
std::vector<Menu> build_app_menu(const PackageInfo& package);

/// Main thread: puts the core's menu bar at the top of box and its key equivalents on the
/// window, acting on that window and its view.
void attach_app_menu(const std::shared_ptr<ShellCore>& core, WindowState& w, GtkBox* box);

/// "MAJOR.MINOR.PATCH" with "-PRE" and "+BUILD" when they are set.
std::string version_text(const PackageVersion& v);

}  // namespace vt::detail
