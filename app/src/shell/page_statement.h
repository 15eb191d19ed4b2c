#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"

namespace vt {

/// The text as a JSON string literal: quotes; '"' and '\' escaped with a backslash;
/// characters below U+0020 as \b \f \n \r \t or \u00xx (lower-case hex); all else unchanged.
std::string json_string_literal(std::string_view text);

/// The statement that tells the start page the server's result:
/// "window.location.replace(J);" for an address, "window.vtFail(J);" for a message.
std::string launch_result_statement(const Expected<std::string>& result);

/// Texts the start page shows once the window's page has stopped twice in a short time.
inline constexpr std::string_view kPageStoppedTitle = "The page stopped";
inline constexpr std::string_view kPageStoppedSub = "The local server is still running.";
inline constexpr std::string_view kPageStoppedMessage =
    "The window's page stopped twice in a short time, so it is not loaded again.\n"
    "To open it anew, close this window and start Vantorel again.";

/// The statement that shows those texts on the start page, as plain text, with the star
/// at rest; the start page's own texts for a failed start stay for that case.
std::string page_stopped_statement();

}  // namespace vt
