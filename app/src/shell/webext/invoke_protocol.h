#pragma once

// Shared by the web-process extension and the window's invoke channel.

/// A call from a page: (invoke key, command key, arguments as JSON, URL of the calling document,
/// number of the calling document). The command key goes as UTF-8 bytes, so that a key
/// holding a NUL arrives whole.
#define VT_INVOKE_MESSAGE "vt-invoke"
#define VT_INVOKE_MESSAGE_TYPE "(saysst)"

/// The answer: (true, value as JSON) or (false, error text), as UTF-8 bytes; an error text
/// may hold a NUL that the page sent.
#define VT_INVOKE_REPLY "vt-invoke-reply"
#define VT_INVOKE_REPLY_TYPE "(bay)"

/// To the page: (document, callback number, event as JSON); run only while that document is shown.
#define VT_EVENT_MESSAGE "vt-event"
#define VT_EVENT_MESSAGE_TYPE "(tus)"

/// From the page: (document) that a frame other than the main frame has left.
#define VT_DOCUMENT_LEFT_MESSAGE "vt-document-left"
#define VT_DOCUMENT_LEFT_MESSAGE_TYPE "(t)"

/// The native function the extension puts on every window object.
#define VT_NATIVE_POST "__vtPost"

/// The page script's frozen object whose runCallback(number, event) takes an event.
#define VT_PAGE_INTERNALS "__VT_INTERNALS__"
