#pragma once

// Only files of app/src/shell include this header.

#include <webkit2/webkit2.h>

#include "shell/window_builder.h"

namespace vt {

/// Keeps WebKit from putting an error page in place of the page when a load fails because
/// it was refused. Call before the view's first load.
void keep_page_on_refused_load(WebKitWebView* view, NavigationHook hook);

}  // namespace vt
