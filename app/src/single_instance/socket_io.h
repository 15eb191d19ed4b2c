#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace vt {

/// Sends all of `data` on the connected socket `fd` in pieces of at most
/// `chunk` bytes; the byte count or the failing call's error. Never raises SIGPIPE.
Expected<std::size_t> send_in_chunks(int fd, std::string_view data, std::size_t chunk);

/// Reads `fd` until the peer closes it. Fails when `deadline` passes first, when
/// `wake_fd` becomes readable (the reader is being stopped) or on a read error.
Expected<std::string> read_to_end(int fd, std::chrono::steady_clock::time_point deadline,
                                  int wake_fd);

}  // namespace vt
