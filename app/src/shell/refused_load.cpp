#include "shell/refused_load.h"

namespace vt {
namespace {

/// The server or the network could not be reached: WebKit's page says so, and that stays.
bool is_transport_failure(const GError* error) {
  return error->domain == G_IO_ERROR || error->domain == G_RESOLVER_ERROR ||
         error->domain == G_TLS_ERROR ||
         (error->domain == WEBKIT_NETWORK_ERROR && (error->code == WEBKIT_NETWORK_ERROR_FAILED ||
                                                    error->code == WEBKIT_NETWORK_ERROR_TRANSPORT));
}

// A load refused before its page committed (by the guard, or by WebKit itself, which
// turns away redirects to other schemes without asking) would put WebKit's error page in
// place of the page; returning TRUE leaves the page as it was.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* failing_uri, GError* error,
                        gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) return FALSE;
  const auto& hook = *static_cast<NavigationHook*>(data);
  const bool refused_target = failing_uri != nullptr && hook && !hook(failing_uri);
  return refused_target || error == nullptr || !is_transport_failure(error) ? TRUE : FALSE;
}

void delete_hook(gpointer data, GClosure*) { delete static_cast<NavigationHook*>(data); }

}  // namespace

void keep_page_on_refused_load(WebKitWebView* view, NavigationHook hook) {
  g_signal_connect_data(view, "load-failed", G_CALLBACK(on_load_failed),
                        new NavigationHook(std::move(hook)), delete_hook, GConnectFlags{});
}

}  // namespace vt
