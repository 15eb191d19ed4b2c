#pragma once

// Only files of app/src/shell include this header.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "commands/command_authority.h"

namespace vt {

/// Folder of the web-process extension, beside the executable.
inline constexpr const char* kWebExtensionFolder = "webext";

/// Opens the page-command channel of one window, judged by `authority`: the page script with a
/// fresh invoke key in every frame of `view`, and the handler that judges each call. Call before
/// the view's first load. Without the web-process extension (or without a random key) the window
/// gets no channel and one line on stderr says why.
void attach_invoke_channel(std::shared_ptr<const CommandAuthority> authority, GtkWindow* window,
                           WebKitWebView* view, const std::string& label);

}  // namespace vt
