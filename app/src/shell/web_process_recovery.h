#pragma once

// Only files of app/src/shell include this header.

#include <webkit2/webkit2.h>

#include <string>

namespace vt {

/// When the web process of `view` ends (a crash, an out-of-memory kill), loads the page it
/// showed again, or `start_url` when none had been shown yet. When it ends again soon after,
/// shows the start page at `start_url` with a message that the page stopped, instead of
/// loading it again. Call before the view's first load.
void recover_web_process(WebKitWebView* view, std::string start_url);

}  // namespace vt
