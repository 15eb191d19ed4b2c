#include <memory>

#include "shell/shell_core.h"

namespace vt::detail {
namespace {

constexpr int kDefaultResponse = 1;
constexpr int kOtherResponse = 2;
constexpr const char* kOkLabel = "OK";

// A standalone dialog: no parent window, no time-out. Not modal: a modal GTK
// window grabs input, and the main window must stay usable while it is open.
GtkWidget* make_dialog(const DialogRequest& r) {
  GtkMessageType type = r.level == DialogLevel::kWarning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  GtkWidget* d = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), type, GTK_BUTTONS_NONE, "%s",
                                        r.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", r.text.c_str());
  gtk_window_set_title(GTK_WINDOW(d), r.title.c_str());
  if (r.buttons.size() >= 2) {
    // GTK puts the default button last, on the right.
    gtk_dialog_add_button(GTK_DIALOG(d), r.buttons[1].c_str(), kOtherResponse);
    gtk_dialog_add_button(GTK_DIALOG(d), r.buttons[0].c_str(), kDefaultResponse);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(d), r.buttons.empty() ? kOkLabel : r.buttons[0].c_str(),
                          kDefaultResponse);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(d), kDefaultResponse);
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  return d;
}

struct Pending {
  std::function<void(bool)> done;
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  // Closing the dialog without a button counts as not choosing the default.
  pending->done(response == kDefaultResponse);
  g_signal_handlers_disconnect_by_data(dialog, data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void show_message_dialog(const DialogRequest& request, std::function<void(bool)> done) {
  GtkWidget* d = make_dialog(request);
  g_signal_connect(d, "response", G_CALLBACK(on_response), new Pending{std::move(done)});
  gtk_window_present(GTK_WINDOW(d));
}

bool run_message_dialog(const DialogRequest& request) {
  GtkWidget* d = make_dialog(request);
  const int response = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  return response == kDefaultResponse;
}

}  // namespace vt::detail
