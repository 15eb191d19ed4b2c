#include "shell/invoke_channel.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "build_id.h"
#include "commands/command_authority.h"
#include "commands/invoke.h"
#include "commands/page_script.h"
#include "core/paths.h"
#include "core/utf8.h"
#include "shell/webext/invoke_protocol.h"

namespace vt {
namespace {

constexpr const char* kExtensionFile = "libvantorel-invoke.so";
constexpr const char* kChannelKey = "vt-invoke-channel";

/// The channel of one window; lives as long as its web view.
class InvokeChannel final : public ShellAccess {
 public:
  InvokeChannel(std::shared_ptr<const CommandAuthority> authority, InvokeKey key, GtkWindow* window,
                WebKitWebView* view, std::string label)
      : authority_(std::move(authority)),
        key_(std::move(key)),
        window_(GTK_WINDOW(g_object_ref(window))),
        view_(view),
        label_(std::move(label)) {}
  ~InvokeChannel() override { g_object_unref(window_); }
  InvokeChannel(const InvokeChannel&) = delete;
  InvokeChannel& operator=(const InvokeChannel&) = delete;

  /// Judges one message; false when it gets no answer.
  bool on_message(WebKitUserMessage* message) {
    GVariant* params = webkit_user_message_get_parameters(message);
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE(VT_INVOKE_MESSAGE_TYPE)))
      return false;
    const char *invoke_key = nullptr, *args = nullptr, *url = nullptr;
    GVariant* key_bytes = nullptr;
    guint64 document = 0;
    g_variant_get(params, "(&s@ay&s&st)", &invoke_key, &key_bytes, &args, &url, &document);
    gsize key_size = 0;
    const auto* key_data =
        static_cast<const char*>(g_variant_get_fixed_array(key_bytes, &key_size, 1));
    std::string command(key_data != nullptr ? key_data : "", key_size);
    g_variant_unref(key_bytes);
    // Arguments that do not parse reach the modules as no arguments at all.
    InvokeCall call{.invoke_key = invoke_key,
                    .command_key = std::move(command),
                    .args = nlohmann::json::parse(args, nullptr, false),
                    .window_label = label_,
                    .webview_label = label_,
                    .page_url = url,
                    .document = document};
    InvokeEnv env{
        .authority = *authority_, .key = key_, .shell = *this, .events = events_, .log = std::cerr};
    InvokeAnswer answer = handle_invoke(call, env);
    if (!answer) return false;
    // An error text keeps the key's bytes as the page sent them, NULs included.
    const std::string text =
        answer->ok()
            ? answer->value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
            : utf8_lossy(answer->error());
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
    GVariant* reply = g_variant_new("(b@ay)", answer->ok() ? TRUE : FALSE, bytes);
    webkit_user_message_send_reply(message, webkit_user_message_new(VT_INVOKE_REPLY, reply));
    return true;
  }

  std::optional<WindowSnapshot> window(std::string_view label) override {
    if (label != label_) return std::nullopt;
    WindowSnapshot s;
    const char* title = gtk_window_get_title(window_);
    s.title = title ? title : "";
    gtk_window_get_size(window_, &s.inner_size.width, &s.inner_size.height);
    s.outer_size = s.inner_size;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkWindowState state = GdkWindowState{};
    if (gdk != nullptr) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(gdk, &frame);
      s.outer_size = {frame.width, frame.height};
      s.outer_position = {frame.x, frame.y};
      gdk_window_get_origin(gdk, &s.inner_position.x, &s.inner_position.y);
      state = gdk_window_get_state(gdk);
    }
    s.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    s.maximized = gtk_window_is_maximized(window_);
    s.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    s.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    s.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    s.focused = gtk_window_is_active(window_);
    s.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
    s.decorated = gtk_window_get_decorated(window_);
    s.resizable = gtk_window_get_resizable(window_);
    s.maximizable = s.resizable;
    s.minimizable = true;
    s.closable = gtk_window_get_deletable(window_);
    s.enabled = gtk_widget_get_sensitive(GTK_WIDGET(window_));
    return s;
  }

  bool toggle_maximize(std::string_view label) override {
    if (label != label_) return false;
    if (gtk_window_is_maximized(window_))
      gtk_window_unmaximize(window_);
    else
      gtk_window_maximize(window_);
    return true;
  }

  Expected<std::monostate> toggle_devtools(std::string_view label) override {
    if (label != label_) return Unexpected("web view " + std::string(label) + " not found");
    // The program leaves them off: they would also put "Inspect Element" into every
    // page's context menu.
    if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view_)))
      return Unexpected("the developer tools are switched off in this window");
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (webkit_web_inspector_get_web_view(inspector) != nullptr)
      webkit_web_inspector_close(inspector);
    else
      webkit_web_inspector_show(inspector);
    return std::monostate{};
  }

  Expected<std::string> base_directory(BaseDirectory dir) override {
    switch (dir) {
      case BaseDirectory::AppLocalData:
        return app_local_data_dir_from_env();
      case BaseDirectory::Resource:
        return resource_dir_for_exe();
      case BaseDirectory::Home:
        break;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return Unexpected("unknown path");
    return std::string(home);
  }

  void deliver_event(std::string_view label, std::uint64_t document, std::uint32_t handler,
                     const nlohmann::json& event) override {
    if (label != label_) return;
    std::string json = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    webkit_web_view_send_message_to_page(
        view_,
        webkit_user_message_new(VT_EVENT_MESSAGE, g_variant_new(VT_EVENT_MESSAGE_TYPE, document,
                                                                handler, json.c_str())),
        nullptr, nullptr, nullptr);
  }

  /// A frame has left `document`: its callbacks are gone with it.
  void document_left(std::uint64_t document) { events_.drop_document(document); }
  /// The window shows a new page: no callback of the old one exists any more.
  void page_replaced() { events_.drop_window(label_); }

 private:
  std::shared_ptr<const CommandAuthority> authority_;
  InvokeKey key_;
  EventBus events_;
  GtkWindow* window_;    // held: a message may still arrive while the window is torn down
  WebKitWebView* view_;  // owns the channel
  std::string label_;
};

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* channel = static_cast<InvokeChannel*>(data);
  const char* name = webkit_user_message_get_name(message);
  if (std::strcmp(name, VT_DOCUMENT_LEFT_MESSAGE) == 0) {
    GVariant* params = webkit_user_message_get_parameters(message);
    if (params != nullptr &&
        g_variant_is_of_type(params, G_VARIANT_TYPE(VT_DOCUMENT_LEFT_MESSAGE_TYPE))) {
      guint64 document = 0;
      g_variant_get(params, VT_DOCUMENT_LEFT_MESSAGE_TYPE, &document);
      channel->document_left(document);
    }
    return TRUE;
  }
  if (std::strcmp(name, VT_INVOKE_MESSAGE) != 0) return FALSE;
  return channel->on_message(message) ? TRUE : FALSE;
}

// Comes before any message of the new page's scripts: both travel the same way, in order.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<InvokeChannel*>(data)->page_replaced();
}

void delete_channel(gpointer data) { delete static_cast<InvokeChannel*>(data); }

void off(const std::string& why) {
  std::cerr << "vantorel: page commands are off: " << why << "\n";
}

}  // namespace

void attach_invoke_channel(std::shared_ptr<const CommandAuthority> authority, GtkWindow* window,
                           WebKitWebView* view, const std::string& label) {
  if (!authority) return off("no command authority");
  auto exe = current_exe_path();
  auto exe_dir = exe ? parent_path(*exe) : std::nullopt;
  if (!exe_dir) return off("the program's own path cannot be read");
  std::string folder = join_path(*exe_dir, kWebExtensionFolder);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(join_path(folder, kExtensionFile), ec))
    return off(join_path(folder, kExtensionFile) + " is missing");
  auto key = InvokeKey::generate();
  if (!key) return off(key.error());

  WebKitWebContext* context = webkit_web_view_get_context(view);
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  // A web process may start after an update has put another build's extension
  // in the folder; the extension works only for a program of its own build.
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_new_string(VT_BUILD_ID));
  // A document restored from the page cache keeps a post function of a document
  // its frame has left, which answers nobody. Loaded again it gets a fresh one;
  // for these small local pages that costs no measurable time.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view), FALSE);
  std::string script = invoke_page_script(*key);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view),
                                         user_script);
  webkit_user_script_unref(user_script);

  auto* channel = new InvokeChannel(std::move(authority), std::move(*key), window, view, label);
  g_object_set_data_full(G_OBJECT(view), kChannelKey, channel, delete_channel);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), channel);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), channel);
}

}  // namespace vt
