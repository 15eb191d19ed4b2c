#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/command_authority.h"
#include "commands/event_bus.h"
#include "commands/invoke_key.h"
#include "commands/shell_access.h"
#include "core/expected.h"

namespace vt {

/// One call from a page, as the invoke channel received it.
struct InvokeCall {
  /// The invoke key the call carried.
  std::string invoke_key;
  /// The command key as the page sent it.
  std::string command_key;
  nlohmann::json args = nlohmann::json::object();
  std::string window_label;
  std::string webview_label;
  /// URL of the sending frame, established outside the page's reach.
  std::string page_url;
  /// The sending document, numbered outside the page's reach; unique in the run.
  std::uint64_t document = 0;
};

/// What judging a call needs; all of it outlives the call.
struct InvokeEnv {
  const CommandAuthority& authority;
  const InvokeKey& key;
  ShellAccess& shell;
  EventBus& events;
  /// Where a dropped call is reported, one line each.
  std::ostream& log;
};

/// The answer to a call: a value or an error text; nothing when the call is
/// dropped for a wrong invoke key.
using InvokeAnswer = std::optional<Expected<nlohmann::json>>;

/// Judges and runs one call: invoke key, page origin, access check, key form,
/// access gate, dispatch.
InvokeAnswer handle_invoke(const InvokeCall& call, InvokeEnv& env);

}  // namespace vt
