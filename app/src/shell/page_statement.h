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

}  // namespace vt
