/*
 * Keeps the page event listeners of one run in a flat list that is searched linearly. listen
 * appends a listener with a fresh id, and unlisten needs both the id and the event name to remove
 * one. listeners_for returns copies for delivery, and the drop methods clear listeners when a
 * document or a window's page goes away.
 */
#include "commands/event_bus.h"

#include <algorithm>

namespace vt {

std::uint32_t EventBus::listen(std::string event, std::string window_label, std::uint64_t document,
                               std::uint32_t handler) {
  std::uint32_t id = next_id_++;
  // The counter wraps after 2^32 - 1 ids, and 0 is skipped so that no id handed out is ever 0.
  if (next_id_ == 0) next_id_ = 1;
  listeners_.push_back({.id = id,
                        .event = std::move(event),
                        .window_label = std::move(window_label),
                        .document = document,
                        .handler = handler});
  return id;
}

bool EventBus::unlisten(std::string_view event, std::uint32_t id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const EventListener& l) { return l.id == id && l.event == event; });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

std::vector<EventListener> EventBus::listeners_for(std::string_view event,
                                                   std::string_view window_label) const {
  std::vector<EventListener> out;
  // An empty window label selects the matching listeners in every window.
  for (const EventListener& l : listeners_)
    if (l.event == event && (window_label.empty() || l.window_label == window_label))
      out.push_back(l);
  return out;
}

void EventBus::drop_document(std::uint64_t document) {
  std::erase_if(listeners_, [&](const EventListener& l) { return l.document == document; });
}

void EventBus::drop_window(std::string_view window_label) {
  std::erase_if(listeners_, [&](const EventListener& l) { return l.window_label == window_label; });
}

bool is_valid_event_name(std::string_view name) {
  // Only ASCII characters pass: "my-app:ready" is accepted, while "a b" and any non-ASCII byte are
  // rejected.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

}  // namespace vt
