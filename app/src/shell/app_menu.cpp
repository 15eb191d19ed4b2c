#include "shell/app_menu.h"

#include "shell/shell_core.h"

namespace vt::detail {
namespace {

/// What the items of one menu bar act on; shared by their signal handlers.
struct MenuTarget {
  std::shared_ptr<ShellCore> core;
  GtkWindow* window;      // owns the menu bar, so it outlives every activation
  WebKitWebView* view;    // a child of window
  GtkAccelGroup* accels;  // held by window
};

struct ItemData {
  std::shared_ptr<MenuTarget> target;
  MenuAction action;
};

void free_item_data(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

GdkModifierType gdk_modifiers(unsigned modifiers) {
  // Ctrl plays the Command key's part here and Alt the Option key's; the Control key of
  // Command-Control shortcuts is left to Super.
  unsigned m = 0;
  if (modifiers & kCommandKey) m |= GDK_CONTROL_MASK;
  if (modifiers & kShiftKey) m |= GDK_SHIFT_MASK;
  if (modifiers & kOptionKey) m |= GDK_MOD1_MASK;
  if (modifiers & kControlKey) m |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(m);
}

bool has_state(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

GtkAboutDialog* open_about_dialog(GtkWindow* parent) {
  GtkAboutDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l != nullptr && found == nullptr; l = l->next) {
    if (GTK_IS_ABOUT_DIALOG(l->data) && gtk_window_get_transient_for(GTK_WINDOW(l->data)) == parent)
      found = GTK_ABOUT_DIALOG(l->data);
  }
  g_list_free(windows);
  return found;
}

void show_about(const MenuTarget& t) {
  // One panel at a time, as the system's own About panel behaves.
  if (GtkAboutDialog* open = open_about_dialog(t.window)) {
    gtk_window_present(GTK_WINDOW(open));
    return;
  }
  const PackageInfo& package = t.core->context.package_info;
  GtkWidget* about = gtk_about_dialog_new();
  gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), package.name.c_str());
  gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), version_text(package.version).c_str());
  gtk_window_set_transient_for(GTK_WINDOW(about), t.window);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(about), TRUE);
  // The menu's keys work while the panel is in front, as the menu bar's would.
  gtk_window_add_accel_group(GTK_WINDOW(about), t.accels);
  g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(about);
}

// The window that window commands act on: the About panel while it is the active one.
GtkWindow* key_window(const MenuTarget& t) {
  GtkAboutDialog* about = open_about_dialog(t.window);
  if (about != nullptr && gtk_window_is_active(GTK_WINDOW(about))) return GTK_WINDOW(about);
  return t.window;
}

void edit(const MenuTarget& t, const char* command) {
  if (key_window(t) != t.window) return;  // the About panel has nothing to edit
  webkit_web_view_execute_editing_command(t.view, command);
}

void act(const MenuTarget& t, MenuAction action) {
  switch (action) {
    case MenuAction::kNone:
    case MenuAction::kHideOthers:  // no counterpart on this desktop
      return;
    case MenuAction::kAbout:
      return show_about(t);
    case MenuAction::kHide:
      return gtk_window_iconify(t.window);
    case MenuAction::kMinimize:
      return gtk_window_iconify(key_window(t));
    case MenuAction::kQuit:
      // The same road as a signal to quit: the exit event stops the server.
      return t.core->request_exit(0);
    case MenuAction::kCloseWindow:
      return gtk_window_close(key_window(t));
    case MenuAction::kUndo:
      return edit(t, WEBKIT_EDITING_COMMAND_UNDO);
    case MenuAction::kRedo:
      return edit(t, WEBKIT_EDITING_COMMAND_REDO);
    case MenuAction::kCut:
      return edit(t, WEBKIT_EDITING_COMMAND_CUT);
    case MenuAction::kCopy:
      return edit(t, WEBKIT_EDITING_COMMAND_COPY);
    case MenuAction::kPaste:
      return edit(t, WEBKIT_EDITING_COMMAND_PASTE);
    case MenuAction::kSelectAll:
      return edit(t, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case MenuAction::kToggleFullScreen: {
      GtkWindow* w = key_window(t);
      if (has_state(w, GDK_WINDOW_STATE_FULLSCREEN))
        gtk_window_unfullscreen(w);
      else
        gtk_window_fullscreen(w);
      return;
    }
    case MenuAction::kZoom: {
      GtkWindow* w = key_window(t);
      if (gtk_window_is_maximized(w))
        gtk_window_unmaximize(w);
      else
        gtk_window_maximize(w);
      return;
    }
  }
}

void on_activate(GtkMenuItem*, gpointer data) {
  auto* d = static_cast<ItemData*>(data);
  act(*d->target, d->action);
}

GtkWidget* make_item(const MenuItem& item, const std::shared_ptr<MenuTarget>& target,
                     GtkAccelGroup* accels) {
  if (item.kind == MenuItemKind::kSeparator) return gtk_separator_menu_item_new();
  // Plain labels: "_" in a title is shown, never taken for a mnemonic.
  GtkWidget* w = gtk_menu_item_new_with_label(item.title.c_str());
  if (item.kind == MenuItemKind::kSubmenu) {
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), gtk_menu_new());
    return w;
  }
  g_signal_connect_data(w, "activate", G_CALLBACK(on_activate), new ItemData{target, item.action},
                        free_item_data, GConnectFlags{});
  if (item.keys.key != 0) {
    gtk_widget_add_accelerator(w, "activate", accels, gdk_unicode_to_keyval(item.keys.key),
                               gdk_modifiers(item.keys.modifiers), GTK_ACCEL_VISIBLE);
  }
  return w;
}

}  // namespace

std::string version_text(const PackageVersion& v) {
  std::string text =
      std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty()) text += "-" + v.pre_release;
  if (!v.build.empty()) text += "+" + v.build;
  return text;
}

std::vector<Menu> build_app_menu(const PackageInfo& package) {
  const char* reported = g_get_application_name();
  return default_app_menu(package.name, reported != nullptr ? reported : "");
}

void attach_app_menu(const std::shared_ptr<ShellCore>& core, WindowState& w, GtkBox* box) {
  GtkAccelGroup* accels = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(w.window), accels);
  g_object_unref(accels);  // the window holds it from here on
  auto target = std::make_shared<MenuTarget>(
      MenuTarget{.core = core, .window = GTK_WINDOW(w.window), .view = w.view, .accels = accels});

  GtkWidget* bar = gtk_menu_bar_new();
  for (const Menu& menu : core->menu) {
    GtkWidget* submenu = gtk_menu_new();
    if (!menu.id.empty()) gtk_widget_set_name(submenu, menu.id.c_str());
    for (const MenuItem& item : menu.items)
      gtk_menu_shell_append(GTK_MENU_SHELL(submenu), make_item(item, target, accels));
    GtkWidget* top = gtk_menu_item_new_with_label(menu.title.c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
}

}  // namespace vt::detail
