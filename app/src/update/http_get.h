#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace vt {

/// User-Agent of every update request: the updater component and its version.
std::string updater_user_agent();

/// Status and whole body of an HTTP response.
struct HttpResponse {
  long status = 0;
  std::string body;
};

/// One GET over HTTP or HTTPS with the given Accept header: TLS verified against
/// the system store, proxies from the environment, at most 10 redirects, no
/// time-out. A body above `max_body` bytes, a transport or TLS failure, or
/// running out of memory is an error naming the URL and the cause.
Expected<HttpResponse> http_get(const std::string& url, std::string_view accept,
                                std::optional<std::size_t> max_body = std::nullopt);

/// The same GET with the body written to the descriptor `fd` as it arrives, so
/// that memory stays flat whatever the size; a body above `max_bytes` stops the
/// transfer with an error. The status, or what failed.
Expected<long> http_get_to_file(const std::string& url, std::string_view accept, int fd,
                                std::uint64_t max_bytes);

/// True when `url` parses as an absolute URL (a scheme and what it requires).
bool is_absolute_url(const std::string& url);

}  // namespace vt
