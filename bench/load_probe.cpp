// Preloaded (LD_PRELOAD) into a WebKitGTK program under measurement: logs, on
// the monotonic clock, lines "<ns> <what> [detail]" appended to the file named
// by VT_BENCH_EVENTS: "main" when main is entered, "gtk" when GTK's set-up has
// returned, "shown" when a web view's window is mapped, "spawn <program>" when
// the program starts Node, and "loaded <uri>" each time a web view finishes
// loading a page. The program itself is unchanged; the probe wraps
// __libc_start_main, gtk_init(_check), posix_spawn(p), webkit_web_view_new and
// webkit_web_view_load_uri, and hooks a view before the program's own
// handlers, which may already start the next load.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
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

void log_event(const std::string& what) {
  log_line(std::to_string(monotonic_ns()) + " " + what + "\n");
}

bool has_webkit() { return dlsym(RTLD_DEFAULT, "webkit_web_view_get_uri") != nullptr; }

void on_map(GtkWidget*, gpointer) { log_event("shown"); }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  log_line(std::to_string(monotonic_ns()) + " loaded " + (uri ? uri : "") + "\n");
}

// The web processes and the server must not load the probe too. A launcher
// without WebKit keeps it for the program it executes.
__attribute__((constructor)) void forget_preload() {
  if (has_webkit()) unsetenv("LD_PRELOAD");
}

void hook(WebKitWebView* view) {
  if (g_object_get_data(G_OBJECT(view), kHooked) != nullptr) return;
  g_object_set_data(G_OBJECT(view), kHooked, GINT_TO_POINTER(1));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "map", G_CALLBACK(on_map), nullptr);
}

using Main = int (*)(int, char**, char**);
Main program_main = nullptr;

int logged_main(int argc, char** argv, char** envp) {
  // A launcher without WebKit is not the program yet.
  if (has_webkit()) log_event("main");
  return program_main(argc, argv, envp);
}

void log_spawn(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  if (std::strcmp(name, "node") == 0) log_event(std::string("spawn ") + path);
}

}  // namespace

extern "C" int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtld_fini)(), void* stack_end) {
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  auto real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  program_main = main;
  return real(logged_main, argc, argv, init, fini, rtld_fini, stack_end);
}

extern "C" gboolean gtk_init_check(int* argc, char*** argv) {
  using Init = gboolean (*)(int*, char***);
  static auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "gtk_init_check"));
  const gboolean ok = real(argc, argv);
  log_event("gtk");
  return ok;
}

extern "C" void gtk_init(int* argc, char*** argv) {
  using Init = void (*)(int*, char***);
  static auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "gtk_init"));
  real(argc, argv);
  log_event("gtk");
}

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
  using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                        const posix_spawnattr_t*, char* const[], char* const[]);
  static auto real = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawn"));
  log_spawn(path);
  return real(pid, path, actions, attr, argv, envp);
}

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
  using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                        const posix_spawnattr_t*, char* const[], char* const[]);
  static auto real = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawnp"));
  log_spawn(file);
  return real(pid, file, actions, attr, argv, envp);
}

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
