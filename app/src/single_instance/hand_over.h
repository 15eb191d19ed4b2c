#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

/// How a launch goes on after trying to reach a running copy.
enum class HandOverResult {
  kHandedOver,    ///< the running copy has the message; this process should end with 0
  kFirstCopy,     ///< nobody listens (any stale file is removed); this copy should listen
  kOrdinaryCopy,  ///< anything else failed; run on without listening
};

/// Connects to `socket_path` and, when a copy of this same user answers, sends
/// it the hand-over message of `cwd` and `args`.
HandOverResult try_hand_over(const std::string& socket_path, std::string_view cwd,
                             const std::vector<std::string>& args);

}  // namespace vt
