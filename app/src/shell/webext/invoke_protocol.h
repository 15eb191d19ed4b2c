#pragma once

// Shared by the web-process extension and the window's invoke channel.

/// A call from a page: (invoke key, command key, arguments as JSON, URL of the calling document).
#define VT_INVOKE_MESSAGE "vt-invoke"
#define VT_INVOKE_MESSAGE_TYPE "(ssss)"

/// The answer: (true, value as JSON) or (false, error text).
#define VT_INVOKE_REPLY "vt-invoke-reply"
#define VT_INVOKE_REPLY_TYPE "(bs)"

/// The native function the extension puts on every window object.
#define VT_NATIVE_POST "__vtPost"
