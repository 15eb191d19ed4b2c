// The guard admits only the embedded pages, about:blank, and plain http on
// 127.0.0.1 with exactly the server's port; never any other host.

#include <cstdint>

#include "core/identity.h"
#include "fuzz_check.h"
#include "navigation/allowed_navigation.h"
#include "navigation/url.h"
#include "supervisor/server_state.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick the server port (0: not known yet).
  const auto port = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  vt::SERVER_PORT.store(port);
  const std::string_view target = vt::fuzz::as_text(data + 2, size - 2);
  const bool allowed = vt::allowed_navigation_text(target);
  if (!allowed) return 0;
  const auto url = vt::parse_url(target);
  VT_FUZZ_CHECK(url.has_value());
  const std::string_view scheme = url->scheme();
  if (scheme == "about") {
    VT_FUZZ_CHECK(url->href() == "about:blank");
  } else if (scheme == vt::kAssetScheme) {
    // The embedded pages' own scheme: nothing else answers it.
  } else {
    VT_FUZZ_CHECK(scheme == "http");
    VT_FUZZ_CHECK(url->host() == "127.0.0.1");
    VT_FUZZ_CHECK(port != 0);
    VT_FUZZ_CHECK(url->port() == port);
  }
  // What was admitted is admitted again from its own serialisation.
  VT_FUZZ_CHECK(vt::allowed_navigation_text(url->href()));
  return 0;
}
