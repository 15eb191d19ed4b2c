#include "shell/window_builder.h"

#include <cmath>
#include <cstring>

#include "context/assets.h"
#include "core/identity.h"
#include "shell/app_menu.h"
#include "shell/context_menu.h"
#include "shell/gpu.h"
#include "shell/invoke_channel.h"
#include "shell/page_dialogs.h"
#include "shell/refused_load.h"
#include "shell/shell_core.h"
#include "shell/web_process_recovery.h"

namespace vt {
namespace {

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (headers == nullptr) return false;
  const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition");
  return disposition != nullptr && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* w = static_cast<detail::WindowState*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Top-level pages and frames alike.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && (!w->hook || w->hook(uri)))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // No second window, and nothing handed to another program.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // What cannot be shown would become a download; there is no download handling.
      auto* r = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(r) ||
          is_attachment(webkit_response_policy_decision_get_response(r))) {
        webkit_policy_decision_ignore(decision);
      } else {
        webkit_policy_decision_use(decision);
      }
      return TRUE;
    }
  }
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<detail::WindowState*>(data);
  if (event != WEBKIT_LOAD_FINISHED || w->loaded) return;
  // The page's own script has run, so the functions held statements call exist.
  w->loaded = true;
  std::vector<std::string> held;
  held.swap(w->held);
  for (const auto& script : held) detail::eval_in_window(*w, script);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

struct DestroyData {
  std::shared_ptr<detail::ShellCore> core;
  std::string label;
};

void on_destroy(GtkWidget*, gpointer data) {
  auto* d = static_cast<DestroyData*>(data);
  auto& core = *d->core;
  {
    std::lock_guard<std::mutex> lock(core.labels_mutex);
    core.live_labels.erase(d->label);
  }
  if (auto it = core.windows.find(d->label); it != core.windows.end()) {
    g_signal_handlers_disconnect_by_data(it->second->view, it->second.get());
    core.windows.erase(it);
  }
  // Closing the last window ends the application.
  if (core.windows.empty()) core.request_exit(0);
}

void free_destroy_data(gpointer data, GClosure*) { delete static_cast<DestroyData*>(data); }

int logical(double v) { return static_cast<int>(std::lround(v)); }

void open_window(const std::shared_ptr<detail::ShellCore>& core, detail::WindowState& w) {
  // The load first: the web process's start is the longest step before the first
  // page, and building the menu bar needs none of it.
  webkit_web_view_load_uri(w.view, w.start_url.c_str());
  if (w.menu_box != nullptr) {
    detail::attach_app_menu(core, w, w.menu_box);
    w.menu_box = nullptr;
  }
  gtk_widget_show_all(w.window);
}

}  // namespace

namespace detail {

void open_held_windows(const std::shared_ptr<ShellCore>& core) {
  std::vector<std::string> labels;
  labels.swap(core->held_open);
  for (const auto& label : labels)
    if (WindowState* w = core->find_window(label)) open_window(core, *w);
}

void eval_in_window(WindowState& w, const std::string& script) {
  if (!w.loaded) {
    w.held.push_back(script);
    return;
  }
  webkit_web_view_evaluate_javascript(w.view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace detail

WindowBuilder::WindowBuilder(ShellHandle app, std::string label, std::string asset_path)
    : app_(std::move(app)), label_(std::move(label)), asset_path_(std::move(asset_path)) {}

WindowBuilder& WindowBuilder::title(std::string title) {
  title_ = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  width_ = width;
  height_ = height;
  return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  min_width_ = width;
  min_height_ = height;
  return *this;
}

WindowBuilder& WindowBuilder::on_navigation(NavigationHook hook) {
  hook_ = std::move(hook);
  return *this;
}

Expected<WindowHandle> WindowBuilder::build() {
  const auto& core = app_.core();
  if (!core->on_main_thread()) return Unexpected("windows can only be created on the main thread");
  if (core->windows.count(label_) != 0)
    return Unexpected("a window with label `" + label_ + "` already exists");

  auto state = std::make_unique<detail::WindowState>();
  state->label = label_;
  state->hook = std::move(hook_);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), logical(width_), logical(height_));
  if (min_width_ > 0 || min_height_ > 0) {
    GdkGeometry geometry{};
    geometry.min_width = logical(min_width_);
    geometry.min_height = logical(min_height_);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  // The default application menu bar, when there is one, goes above the view in this box.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  // Without a GPU, WebKit composites through software GL: measured here, that
  // costs about 75 MB and 100 ms at start for pages that gain nothing from it.
  if (!has_gpu_render_node())
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  state->window = window;
  state->view = view;
  state->start_url = embedded_page_url(asset_path_);
  if (label_ == kMainWindowLabel) {
    // Built when the window opens, after its load has begun.
    state->menu_box = GTK_BOX(box);
    attach_invoke_channel(core->context.command_authority, GTK_WINDOW(window), view, label_);
  }

  // Only the program's own code shows dialogs.
  refuse_page_dialogs(view);
  trim_context_menus(view);
  keep_page_on_refused_load(view, state->hook);
  recover_web_process(view, state->start_url);
  // The hook is in place before the first load.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state.get());
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), new DestroyData{core, label_},
                        free_destroy_data, GConnectFlags{});

  detail::WindowState& w = *state;
  core->windows.emplace(label_, std::move(state));
  {
    std::lock_guard<std::mutex> lock(core->labels_mutex);
    core->live_labels.insert(label_);
  }
  // Starting the web process and mapping the window are the costly part; during the
  // setup hook they wait until the hook has started its work, so the server launch
  // runs alongside them (started after the load, the server's first readiness probe
  // came too early on a busy machine). Until then no other code runs on the main thread.
  if (core->holding_open)
    core->held_open.push_back(label_);
  else
    open_window(core, w);
  return WindowHandle(core, label_);
}

namespace detail {

void cancel_downloads() {
  g_signal_connect(webkit_web_context_get_default(), "download-started",
                   G_CALLBACK(on_download_started), nullptr);
}

}  // namespace detail

}  // namespace vt
