#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vt {

// The texts the user sees when the server cannot be started; each "{}" is
// filled in by fill_message.
// clang-format off
inline constexpr std::string_view kNodeNotFoundMessage = "Node.js was not found. Install the LTS version from https://nodejs.org/, then open Vantorel again.";
inline constexpr std::string_view kVtDirMessage = "VT_DIR is set but has no server.js: {}";
inline constexpr std::string_view kVtDirOptionMessage = "--vt-dir has no server.js: {}";
inline constexpr std::string_view kServerJsNotFoundMessage = "Vantorel's server.js was not found. For now start this app from inside your project folder, or run it with --vt-dir <the vantorel folder>.";
inline constexpr std::string_view kCreateFailedMessage = "Could not create {}: {}";
inline constexpr std::string_view kSpawnFailedMessage = "Could not start Node ({}): {}";
inline constexpr std::string_view kStoppedMessage = "The Vantorel server stopped right away ({}). Details: {}";
inline constexpr std::string_view kNoAnswerMessage = "The Vantorel server did not answer within 25 seconds. Details: {}";
// clang-format on

/// `pattern` with each "{}" replaced by the next of `values`, in order.
std::string fill_message(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace vt
