/*
 * Turns the blocking message dialog of ShellHandle into a question and a notice. A std::exception
 * becomes a refusal in ask and is ignored in tell.
 */
#include "shell/update_dialogs.h"

#include <exception>

namespace vt {

bool ask(const ShellHandle& app, std::string_view title, std::string message, std::string_view ok,
         std::string_view cancel) {
  try {
    // ok is listed first, so message_dialog returning true for the default button means ok was
    // chosen.
    return app.message_dialog(DialogRequest{.title = std::string(title),
                                            .text = std::move(message),
                                            .level = DialogLevel::kInfo,
                                            .buttons = {std::string(ok), std::string(cancel)}});
  } catch (const std::exception&) {
    return false;  // a dialog that could not be shown is no consent
  }
}

void tell(const ShellHandle& app, std::string_view title, std::string message) {
  // The caller cannot learn that a notice was never shown, because any std::exception is swallowed
  // here.
  try {
    (void)app.message_dialog(DialogRequest{.title = std::string(title),
                                           .text = std::move(message),
                                           .level = DialogLevel::kWarning,
                                           .buttons = {}});
  } catch (const std::exception&) {
  }
}

}  // namespace vt
