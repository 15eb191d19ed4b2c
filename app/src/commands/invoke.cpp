/*
 * Judges each page call in order: invoke key, page origin, access check, key form, then dispatch
 * to a shell module. A wrong key yields no answer at all. Refusals and unknown commands come back
 * to the page as error texts.
 */
#include "commands/invoke.h"

#include "commands/command_key.h"
#include "commands/module_commands.h"
#include "commands/page_origin.h"
#include "commands/shell_modules.h"

namespace vt {
namespace {

Expected<nlohmann::json> refused(const std::string& key) {
  return Unexpected("Command " + key + " not allowed by ACL");
}

Expected<nlohmann::json> command_not_found(const std::string& name) {
  return Unexpected("Command " + name + " not found");
}

}  // namespace

InvokeAnswer handle_invoke(const InvokeCall& call, InvokeEnv& env) {
  if (!env.key.matches(call.invoke_key)) {
    // Neither key goes to the log; the page chose the command text, so it stays out too.
    env.log << "vantorel: dropped a page command call that carried a wrong invoke key\n";
    return std::nullopt;
  }
  const PageOrigin origin = page_origin_of(call.page_url);
  // Access is checked on the full key exactly as the page sent it, before the key is split.
  const bool granted =
      !env.authority.resolve_access(call.command_key, call.window_label, call.webview_label, origin)
           .empty();
  const CommandKeyForm form = parse_command_key(call.command_key);

  if (!form.is_module_command) {
    // Application commands are gated for remote pages, and for every page once an application
    // manifest exists. A local page with no such manifest gets "not found" without any grant
    // check.
    const bool gated =
        origin.kind == PageOrigin::Kind::Remote || env.authority.data().has_app_manifest;
    if (gated && !granted) return refused(call.command_key);
    // The program registers no commands of its own.
    return command_not_found(call.command_key);
  }
  // The channel fetch key passes without a grant, but it must still name a known shell module.
  if (!granted && call.command_key != kChannelFetchKey) return refused(call.command_key);
  if (!is_shell_module(form.module)) return Unexpected("plugin " + form.module + " not found");

  CallSite site{.window_label = call.window_label,
                .webview_label = call.webview_label,
                .document = call.document};
  ModuleAnswer answer =
      dispatch_module_command(form.module, form.command, call.args, site, env.shell, env.events);
  if (!answer) return command_not_found(form.command);
  return *answer;
}

}  // namespace vt
