#pragma once

// Only files of app/src/shell include this header.

#include <webkit2/webkit2.h>

namespace vt {

/// True for the context-menu actions a page's menu keeps: those that copy, paste, select,
/// edit text, check spelling or control media the page shows. Every action that loads,
/// downloads or opens something is false, as is any action not known here.
bool keeps_context_menu_action(WebKitContextMenuAction action);

/// Trims every context menu of `view` to the actions kept; a menu left empty is not shown.
void trim_context_menus(WebKitWebView* view);

}  // namespace vt
