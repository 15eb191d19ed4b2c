#pragma once

// Only files of app/src/shell include this header.

#include <webkit2/webkit2.h>

namespace vt {

/// Keeps every page of `view` from raising a dialog: alert shows nothing,
/// confirm answers false, prompt answers null, a beforeunload question lets the
/// navigation go on, print does nothing, and an HTTP authentication challenge
/// goes on without credentials, so the page gets the server's 401 answer.
/// Call before the view's first load.
void refuse_page_dialogs(WebKitWebView* view);

}  // namespace vt
