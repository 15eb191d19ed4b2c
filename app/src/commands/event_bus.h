#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

/// A page listener waiting for one event in one window.
struct EventListener {
  std::uint32_t id = 0;
  std::string event;
  std::string window_label;
  /// The document that registered it; its callback numbers mean nothing elsewhere.
  std::uint64_t document = 0;
  /// The page script's callback number.
  std::uint32_t handler = 0;
};

/// The page listeners of one run; used on the main thread only.
class EventBus {
 public:
  /// Registers a listener of `document` and returns its id (never 0).
  std::uint32_t listen(std::string event, std::string window_label, std::uint64_t document,
                       std::uint32_t handler);
  /// Drops the listener with this id for this event; false when there was none.
  bool unlisten(std::string_view event, std::uint32_t id);
  /// The listeners for `event`, in every window when `window_label` is empty.
  std::vector<EventListener> listeners_for(std::string_view event,
                                           std::string_view window_label) const;
  /// Drops the listeners of a document its frame has left.
  void drop_document(std::uint64_t document);
  /// Drops every listener in window `window_label`, when its page is replaced.
  void drop_window(std::string_view window_label);

 private:
  std::vector<EventListener> listeners_;
  std::uint32_t next_id_ = 1;
};

/// Event names may use letters, digits, "-", "/", ":" and "_", and must not be empty.
bool is_valid_event_name(std::string_view name);

}  // namespace vt
