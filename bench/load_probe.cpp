// Preloaded (LD_PRELOAD) into a WebKitGTK program under measurement: logs, on
// the monotonic clock, each time one of its web views finishes loading a page,
// as "<ns> loaded <uri>" lines appended to the file named by VT_BENCH_EVENTS.
// The program itself is unchanged; the probe wraps webkit_web_view_new and
// webkit_web_view_load_uri to find the web view, and hooks it before the
// program's own handlers, which may already start the next load.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr char kHooked[] = "vt-bench-load-probe";

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

void log_line(const std::string& line) {
  const char* path = std::getenv("VT_BENCH_EVENTS");
  if (path == nullptr) return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write per line keeps lines whole with O_APPEND.
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  log_line(std::to_string(monotonic_ns()) + " loaded " + (uri ? uri : "") + "\n");
}

// The web processes and the server must not load the probe too. A launcher
// without WebKit keeps it for the program it executes.
__attribute__((constructor)) void forget_preload() {
  if (dlsym(RTLD_DEFAULT, "webkit_web_view_get_uri") != nullptr) unsetenv("LD_PRELOAD");
}

void hook(WebKitWebView* view) {
  if (g_object_get_data(G_OBJECT(view), kHooked) != nullptr) return;
  g_object_set_data(G_OBJECT(view), kHooked, GINT_TO_POINTER(1));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace

extern "C" GtkWidget* webkit_web_view_new() {
  using New = GtkWidget* (*)();
  static auto real = reinterpret_cast<New>(dlsym(RTLD_NEXT, "webkit_web_view_new"));
  GtkWidget* view = real();
  hook(WEBKIT_WEB_VIEW(view));
  return view;
}

extern "C" void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  using LoadUri = void (*)(WebKitWebView*, const gchar*);
  static auto real = reinterpret_cast<LoadUri>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  hook(view);
  real(view, uri);
}
