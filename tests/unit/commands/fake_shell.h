/*
 * A ShellAccess with one window, "main". Its snapshot, its presence and the devtools switches are
 * public fields that a test sets before a call and reads afterwards. Events are recorded instead
 * of delivered.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "commands/shell_access.h"

namespace vt {

/// A shell with one window, "main", whose state the test sets.
class FakeShell : public ShellAccess {
 public:
  struct Delivery {
    std::string label;
    std::uint64_t document;
    std::uint32_t handler;
    nlohmann::json event;
  };

  std::optional<WindowSnapshot> window(std::string_view label) override {
    // Any other label, or has_main set to false, answers as a missing window. The result is a copy
    // of main, so later changes to main are not seen in it.
    if (label != "main" || !has_main) return std::nullopt;
    return main;
  }
  bool toggle_maximize(std::string_view label) override {
    if (label != "main" || !has_main) return false;
    main.maximized = !main.maximized;
    return true;
  }
  // Presence is checked before the devtools switch, so a missing web view is reported even when
  // devtools are off. Each success flips devtools_open.
  Expected<std::monostate> toggle_devtools(std::string_view label) override {
    if (label != "main" || !has_main)
      return Unexpected("web view " + std::string(label) + " not found");
    if (!devtools_allowed) return Unexpected("the developer tools are switched off");
    devtools_open = !devtools_open;
    return std::monostate{};
  }
  Expected<std::string> base_directory(BaseDirectory dir) override {
    // Resource always fails with "unknown path". Home gives "/home/u", and every other directory
    // gives "/data/app".
    if (dir == BaseDirectory::Resource) return Unexpected("unknown path");
    return dir == BaseDirectory::Home ? std::string("/home/u") : std::string("/data/app");
  }
  void deliver_event(std::string_view label, std::uint64_t document, std::uint32_t handler,
                     const nlohmann::json& event) override {
    // Deliveries are kept in call order, so tests can compare them by index.
    deliveries.push_back({std::string(label), document, handler, event});
  }

  WindowSnapshot main{.title = "Vantorel",
                      .inner_size = {1440, 900},
                      .outer_size = {1440, 937},
                      .inner_position = {10, 47},
                      .outer_position = {10, 10},
                      .scale_factor = 2.0,
                      .visible = true,
                      .resizable = true};
  bool has_main = true;
  bool devtools_allowed = false;
  bool devtools_open = false;
  std::vector<Delivery> deliveries;
};

}  // namespace vt
