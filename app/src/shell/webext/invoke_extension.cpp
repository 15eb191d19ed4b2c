// Web-process extension: gives every document a native post function that
// forwards a page's command call to its web view, stamped with the URL and the
// number of the document the function belongs to. The page can neither change
// them nor reuse a function of a document that has since been replaced. Events
// from the view run only in the document that listened for them.
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "build_id.h"
#include "shell/webext/invoke_protocol.h"

namespace {

/// A document a frame shows now.
struct Document {
  guint64 page_id;
  guint64 frame_id;
  /// Held while the document is shown, so that events can run in it.
  JSCContext* context;
};

/// The extension's bookkeeping; made at load, lives as long as the web process.
struct ExtensionState {
  WebKitWebExtension* extension;
  /// Frame id to the serial of the document it shows now.
  std::map<guint64, guint64> current_document;
  /// Serial to the document, for the documents frames show now.
  std::map<guint64, Document> documents;
  /// Each web process starts at a random point, so serials stay apart across processes.
  guint64 next_serial;
};

/// One document's post function: where it lives, which document it belongs
/// to, and the URL that document had when its window object was made.
struct Binding {
  ExtensionState* state;
  guint64 page_id;
  guint64 frame_id;
  guint64 serial;
  std::string url;
};

/// A call waiting for its answer.
struct Pending {
  JSCValue* resolve;
  JSCValue* reject;
};

void free_binding(gpointer data) { delete static_cast<Binding*>(data); }

void free_pending(Pending* p) {
  g_object_unref(p->resolve);
  g_object_unref(p->reject);
  delete p;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  // No reply: the call was dropped, and the page gets no answer.
  if (reply != nullptr) {
    GVariant* params = webkit_user_message_get_parameters(reply);
    if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE(VT_INVOKE_REPLY_TYPE))) {
      gboolean ok = FALSE;
      GVariant* bytes = nullptr;
      g_variant_get(params, "(b@ay)", &ok, &bytes);
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
      const std::string text(data != nullptr ? data : "", size);
      g_variant_unref(bytes);
      JSCContext* ctx = jsc_value_get_context(pending->resolve);
      if (ok) {
        JSCValue* value = jsc_value_new_from_json(ctx, text.c_str());
        if (value == nullptr) value = jsc_value_new_null(ctx);
        JSCValue* r = jsc_value_function_call(pending->resolve, JSC_TYPE_VALUE, value, G_TYPE_NONE);
        if (r) g_object_unref(r);
        g_object_unref(value);
      } else {
        GBytes* error_bytes = g_bytes_new(text.data(), text.size());
        JSCValue* error = jsc_value_new_string_from_bytes(ctx, error_bytes);
        g_bytes_unref(error_bytes);
        JSCValue* r = jsc_value_function_call(pending->reject, JSC_TYPE_VALUE, error, G_TYPE_NONE);
        if (r) g_object_unref(r);
        g_object_unref(error);
      }
    }
    g_object_unref(reply);
  }
  free_pending(pending);
}

void post(const char* invoke_key, JSCValue* command, const char* args, JSCValue* resolve,
          JSCValue* reject, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  auto doc = b->state->current_document.find(b->frame_id);
  // A function kept from a document the frame has since left speaks for nobody.
  if (doc == b->state->current_document.end() || doc->second != b->serial) return;
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  WebKitWebPage* page = webkit_web_extension_get_page(b->state->extension, b->page_id);
  if (page == nullptr) return;

  // As bytes: a C string would end at a NUL the key holds.
  GBytes* key_bytes = jsc_value_to_string_as_bytes(command);
  GVariant* key = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, key_bytes, TRUE);
  g_bytes_unref(key_bytes);
  GVariant* params = g_variant_new("(s@aysst)", invoke_key ? invoke_key : "", key, args ? args : "",
                                   b->url.c_str(), b->serial);
  auto* pending = new Pending{static_cast<JSCValue*>(g_object_ref(resolve)),
                              static_cast<JSCValue*>(g_object_ref(reject))};
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(VT_INVOKE_MESSAGE, params),
                                       nullptr, on_reply, pending);
}

std::string location_href(JSCContext* ctx) {
  // `location` cannot be redefined by a page, and no page script has run yet.
  JSCValue* href = jsc_context_evaluate(ctx, "window.location.href", -1);
  std::string url;
  if (href != nullptr && jsc_value_is_string(href)) {
    char* s = jsc_value_to_string(href);
    url = s;
    g_free(s);
  }
  if (href) g_object_unref(href);
  return url;
}

void forget(ExtensionState* state, std::map<guint64, Document>::iterator doc) {
  state->current_document.erase(doc->second.frame_id);
  g_object_unref(doc->second.context);
  state->documents.erase(doc);
}

/// Tells the view that a frame's document is gone, so its listeners go too.
void tell_left(WebKitWebPage* page, guint64 serial) {
  webkit_web_page_send_message_to_view(
      page,
      webkit_user_message_new(VT_DOCUMENT_LEFT_MESSAGE,
                              g_variant_new(VT_DOCUMENT_LEFT_MESSAGE_TYPE, serial)),
      nullptr, nullptr, nullptr);
}

/// A frame of `page` shows a new document: the one it showed is left. A new main
/// document leaves every frame of the page; the view learns that from the load.
void leave(ExtensionState* state, WebKitWebPage* page, WebKitFrame* frame) {
  if (!webkit_frame_is_main_frame(frame)) {
    auto current = state->current_document.find(webkit_frame_get_id(frame));
    if (current == state->current_document.end()) return;
    auto doc = state->documents.find(current->second);
    if (doc == state->documents.end()) return;
    tell_left(page, doc->first);
    forget(state, doc);
    return;
  }
  const guint64 page_id = webkit_web_page_get_id(page);
  for (auto doc = state->documents.begin(); doc != state->documents.end();) {
    auto next = std::next(doc);
    if (doc->second.page_id == page_id) forget(state, doc);
    doc = next;
  }
}

/// Runs an event in the document it was meant for, if that document is still shown.
void run_event(ExtensionState* state, guint64 page_id, GVariant* params) {
  guint64 serial = 0;
  guint32 handler = 0;
  const char* event = nullptr;
  g_variant_get(params, "(tu&s)", &serial, &handler, &event);
  auto doc = state->documents.find(serial);
  if (doc == state->documents.end() || doc->second.page_id != page_id) return;
  JSCContext* ctx = doc->second.context;
  JSCValue* global = jsc_context_get_global_object(ctx);
  JSCValue* internals = jsc_value_object_get_property(global, VT_PAGE_INTERNALS);
  JSCValue* run = jsc_value_is_object(internals)
                      ? jsc_value_object_get_property(internals, "runCallback")
                      : nullptr;
  if (run != nullptr && jsc_value_is_function(run)) {
    JSCValue* value = jsc_value_new_from_json(ctx, event);
    if (value == nullptr) value = jsc_value_new_null(ctx);
    JSCValue* r =
        jsc_value_function_call(run, G_TYPE_UINT, handler, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    if (r) g_object_unref(r);
    g_object_unref(value);
    // What the page's callback threw is the page's own business.
    jsc_context_clear_exception(ctx);
  }
  if (run) g_object_unref(run);
  g_object_unref(internals);
  g_object_unref(global);
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), VT_EVENT_MESSAGE) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE(VT_EVENT_MESSAGE_TYPE)))
    run_event(static_cast<ExtensionState*>(data), webkit_web_page_get_id(page), params);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), data);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer data) {
  if (world != webkit_script_world_get_default()) return;
  auto* state = static_cast<ExtensionState*>(data);
  leave(state, page, frame);
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
  guint64 frame_id = webkit_frame_get_id(frame);
  guint64 serial = state->next_serial++;
  state->current_document[frame_id] = serial;
  state->documents[serial] =
      Document{webkit_web_page_get_id(page), frame_id, static_cast<JSCContext*>(g_object_ref(ctx))};
  auto* b = new Binding{state, webkit_web_page_get_id(page), frame_id, serial, location_href(ctx)};
  JSCValue* fn = jsc_value_new_function(ctx, VT_NATIVE_POST, G_CALLBACK(post), b, free_binding,
                                        G_TYPE_NONE, 5, G_TYPE_STRING, JSC_TYPE_VALUE,
                                        G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(ctx);
  jsc_value_object_define_property_data(global, VT_NATIVE_POST, JSCValuePropertyFlags{}, fn);
  g_object_unref(global);
  g_object_unref(fn);
  g_object_unref(ctx);
}

/// Whether the window program that started this web process is of this build:
/// it passes its build identity as the extensions' initialization data.
bool same_build(const GVariant* data) {
  auto* v = const_cast<GVariant*>(data);
  return v != nullptr && g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) &&
         std::strcmp(g_variant_get_string(v, nullptr), VT_BUILD_ID) == 0;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  if (!same_build(user_data)) {
    // The program that started this web process is of another build: an update
    // replaced the bundle after it started. Its messages and page script may
    // differ from this build's, so this extension adds nothing: pages load and
    // run, only page commands are missing. A reload would not help, as every
    // web process loads the same file.
    g_printerr(
        "vantorel: page commands are off in this web process: its extension is of another build "
        "than the window program\n");
    return;
  }
  // Needed until the process ends, so it is never freed.
  std::random_device seed;
  const guint64 start = (static_cast<guint64>(seed()) << 32 | seed()) >> 1;
  auto* state = new ExtensionState{extension, {}, {}, start + 1};
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), state);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), state);
}
