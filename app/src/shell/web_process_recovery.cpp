#include "shell/web_process_recovery.h"

#include "shell/page_statement.h"

namespace vt {
namespace {

// Two ends this close together mean the page ends it, and loading it again would loop.
constexpr gint64 kAgainWithinUs = 30 * G_USEC_PER_SEC;

/// Lives as long as its web view.
struct Recovery {
  std::string start_url;
  /// The last page that committed: what the window showed when its web process ended.
  std::string shown_url;
  gint64 last_end_us = 0;
  /// The start page shows, or is loading to show, the message.
  bool stopped = false;
  bool message_pending = false;
};

void show_message(WebKitWebView* view, Recovery& r) {
  r.message_pending = true;
  webkit_web_view_load_uri(view, r.start_url.c_str());
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto& r = *static_cast<Recovery*>(data);
  const gint64 now = g_get_monotonic_time();
  const bool again = r.last_end_us != 0 && now - r.last_end_us < kAgainWithinUs;
  r.last_end_us = now;
  if (r.stopped) {
    // The start page itself keeps ending it: the window stays as it is.
    if (!again) show_message(view, r);
    return;
  }
  if (again) {
    r.stopped = true;
    show_message(view, r);
    return;
  }
  webkit_web_view_load_uri(view, r.shown_url.empty() ? r.start_url.c_str() : r.shown_url.c_str());
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& r = *static_cast<Recovery*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    r.shown_url = uri != nullptr ? uri : "";
  } else if (event == WEBKIT_LOAD_FINISHED && r.message_pending) {
    r.message_pending = false;
    const std::string script = page_stopped_statement();
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void delete_recovery(gpointer data) { delete static_cast<Recovery*>(data); }

}  // namespace

void recover_web_process(WebKitWebView* view, std::string start_url) {
  auto* r = new Recovery();
  r->start_url = std::move(start_url);
  g_object_set_data_full(G_OBJECT(view), "vt-web-process-recovery", r, delete_recovery);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), r);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), r);
}

}  // namespace vt
