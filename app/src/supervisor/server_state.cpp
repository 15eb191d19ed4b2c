/*
 * Defines the shared loopback port of the server, zero until the server's URL has been parsed.
 */
#include "supervisor/server_state.h"

namespace vt {

std::atomic<std::uint16_t> SERVER_PORT{0};

}  // namespace vt
