/*
 * Answers window commands for the window that holds the calling page. internal_toggle_maximize
 * goes straight to the shell. Any other command is looked up in a static table of queries, each
 * turning one WindowSnapshot into JSON. An unknown command gives nullopt, which is not an error,
 * and a missing window gives an error naming the label.
 */
#include <functional>
#include <map>

#include "commands/module_commands.h"

namespace vt {
namespace {

using Query = std::function<nlohmann::json(const WindowSnapshot&)>;

// An 800 by 600 size gives {"width":800,"height":600}.
nlohmann::json size_json(WindowSize s) { return {{"width", s.width}, {"height", s.height}}; }
nlohmann::json position_json(WindowPosition p) { return {{"x", p.x}, {"y", p.y}}; }

// Built on the first call as a function-local static and shared by later calls. The string_view
// keys point at literals, so they stay valid.
const std::map<std::string_view, Query>& queries() {
  static const std::map<std::string_view, Query> table = {
      {"title", [](const WindowSnapshot& w) { return nlohmann::json(w.title); }},
      {"inner_size", [](const WindowSnapshot& w) { return size_json(w.inner_size); }},
      {"outer_size", [](const WindowSnapshot& w) { return size_json(w.outer_size); }},
      {"inner_position", [](const WindowSnapshot& w) { return position_json(w.inner_position); }},
      {"outer_position", [](const WindowSnapshot& w) { return position_json(w.outer_position); }},
      {"scale_factor", [](const WindowSnapshot& w) { return nlohmann::json(w.scale_factor); }},
      {"is_maximized", [](const WindowSnapshot& w) { return nlohmann::json(w.maximized); }},
      {"is_minimized", [](const WindowSnapshot& w) { return nlohmann::json(w.minimized); }},
      {"is_fullscreen", [](const WindowSnapshot& w) { return nlohmann::json(w.fullscreen); }},
      {"is_focused", [](const WindowSnapshot& w) { return nlohmann::json(w.focused); }},
      {"is_visible", [](const WindowSnapshot& w) { return nlohmann::json(w.visible); }},
      {"is_decorated", [](const WindowSnapshot& w) { return nlohmann::json(w.decorated); }},
      {"is_resizable", [](const WindowSnapshot& w) { return nlohmann::json(w.resizable); }},
      {"is_maximizable", [](const WindowSnapshot& w) { return nlohmann::json(w.maximizable); }},
      {"is_minimizable", [](const WindowSnapshot& w) { return nlohmann::json(w.minimizable); }},
      {"is_closable", [](const WindowSnapshot& w) { return nlohmann::json(w.closable); }},
      {"is_enabled", [](const WindowSnapshot& w) { return nlohmann::json(w.enabled); }},
      {"is_always_on_top", [](const WindowSnapshot& w) { return nlohmann::json(w.always_on_top); }},
  };
  return table;
}

Expected<nlohmann::json> no_window(const CallSite& site) {
  return Unexpected("window " + site.window_label + " not found");
}

}  // namespace

// Window commands act on the window that holds the calling page.
ModuleAnswer window_command(std::string_view command, const CallSite& site, ShellAccess& shell) {
  // Handled before the table because it changes the window and needs no snapshot.
  if (command == "internal_toggle_maximize") {
    if (!shell.toggle_maximize(site.window_label)) return no_window(site);
    return nlohmann::json(nullptr);
  }
  auto q = queries().find(command);
  if (q == queries().end()) return std::nullopt;
  // The shell is asked only once the command is known, so an unknown command never touches it.
  auto snapshot = shell.window(site.window_label);
  if (!snapshot) return no_window(site);
  return q->second(*snapshot);
}

}  // namespace vt
