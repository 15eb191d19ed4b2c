// The floor for the start-up and memory figures: the least WebKitGTK program
// that shows an embedded start page from a custom scheme and then loads the
// local server page given as its argument.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <string>

#include "bench_start_page.h"

namespace {

constexpr char kScheme[] = "vantorel";
constexpr char kStartUri[] = "vantorel://localhost/index.html";

void answer(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(kStartPage, sizeof kStartPage, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kStartPage, "text/html");
  g_object_unref(stream);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* server_url = static_cast<std::string*>(data);
  if (server_url->empty()) return;
  // Only the start page leads on; the server page is the end of the road.
  std::string next;
  next.swap(*server_url);
  webkit_web_view_load_uri(view, next.c_str());
}

gboolean on_term(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::string server_url = argc > 1 ? argv[1] : "";

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, answer, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kScheme);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Reference");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &server_url);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, on_term, nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kStartUri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
