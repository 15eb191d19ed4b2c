/*
 * Handles the event module: pages register and remove listeners and emit events to them. Every
 * handled command first checks the event name. listen ties the new listener to the calling window
 * and document. emit and emit_to look the listeners up on the bus and hand each one to the shell,
 * which delivers it to the page callback with the event name, listener id and payload.
 */
#include "commands/module_commands.h"

namespace vt {
namespace {

Expected<std::string> event_arg(const nlohmann::json& args, std::string_view command) {
  auto name = string_arg(args, command, "event");
  if (!name) return name;
  if (!is_valid_event_name(*name))
    return Unexpected("invalid event name " + nlohmann::json(*name).dump());
  return name;
}

// Sends the event to the listeners in `target` (every window when empty).
void emit(EventBus& events, ShellAccess& shell, const std::string& event,
          const nlohmann::json& payload, std::string_view target) {
  for (const EventListener& l : events.listeners_for(event, target))
    shell.deliver_event(l.window_label, l.document, l.handler,
                        {{"event", event}, {"id", l.id}, {"payload", payload}});
}

}  // namespace

ModuleAnswer event_command(std::string_view command, const nlohmann::json& args,
                           const CallSite& site, ShellAccess& shell, EventBus& events) {
  // Other commands are left unanswered before any argument is read, so dispatch reports them as
  // not found.
  if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to")
    return std::nullopt;
  auto event = event_arg(args, command);
  if (!event) return Unexpected(event.error());
  if (command == "listen") {
    auto handler = number_arg(args, command, "handler");
    if (!handler) return Unexpected(handler.error());
    return nlohmann::json(events.listen(*event, site.window_label, site.document, *handler));
  }
  if (command == "unlisten") {
    auto id = number_arg(args, command, "id");
    if (!id) return Unexpected(id.error());
    // Removing an unknown id is not an error; the call still returns null.
    events.unlisten(*event, *id);
    return nlohmann::json(nullptr);
  }
  // A missing payload is sent as null.
  nlohmann::json payload = args.value("payload", nlohmann::json(nullptr));
  if (command == "emit") {
    emit(events, shell, *event, payload, "");
    return nlohmann::json(nullptr);
  }
  auto target = string_arg(args, command, "target");
  if (!target) return Unexpected(target.error());
  // An empty target would select every window in listeners_for, so emit_to rejects it instead of
  // acting like emit.
  if (target->empty()) return Unexpected("command emit_to needs a window label \"target\"");
  emit(events, shell, *event, payload, *target);
  return nlohmann::json(nullptr);
}

}  // namespace vt
