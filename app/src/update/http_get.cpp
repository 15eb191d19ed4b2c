/*
 * Performs HTTP GET requests through libcurl, either collecting the body in memory or streaming it
 * to a file descriptor. Both paths share perform_get, which configures one easy handle and passes
 * each received chunk to a write callback together with a sink. The sinks enforce a size limit and
 * record why they stopped. The public functions test those flags before the transfer result, so
 * the error names the real cause. is_absolute_url checks URL syntax only.
 */
#include "update/http_get.h"

#include <curl/curl.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include "core/identity.h"
#include "core/io_error.h"

namespace vt {
namespace {

constexpr long kMaxRedirects = 10;
/// Release manifests and archives travel over the web only; a manifest must not
/// steer the client to local files or other protocols.
constexpr const char* kProtocols = "http,https";

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct BodySink {
  std::string body;
  std::optional<std::size_t> max_body;
  bool too_large = false;
  bool out_of_memory = false;
};

// Returning fewer bytes than were offered makes libcurl abort the transfer with a write error. The
// flags set here record which condition stopped it.
size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  size_t n = size * count;
  // With no max_body the body may grow without limit.
  if (sink->max_body && sink->body.size() + n > *sink->max_body) {
    sink->too_large = true;
    return 0;
  }
  try {
    sink->body.append(data, n);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;
    return 0;
  }
  return n;
}

struct FileSink {
  int fd = -1;
  std::uint64_t max_bytes = 0;
  std::uint64_t written = 0;
  bool too_large = false;
  int write_errno = 0;
};

size_t write_to_file(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  size_t n = size * count;
  // written never exceeds max_bytes, so the subtraction cannot wrap. For example, with max_bytes
  // 10 and written 8, a chunk of 3 exceeds the 2 bytes remaining and stops the transfer.
  if (n > sink->max_bytes - sink->written) {
    sink->too_large = true;
    return 0;
  }
  // write may store fewer bytes than asked or be interrupted by a signal. The loop therefore
  // continues until the whole chunk is written, retrying on EINTR.
  for (size_t done = 0; done < n;) {
    ssize_t w = ::write(sink->fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      sink->write_errno = errno;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  sink->written += n;
  return n;
}

/// One GET with the body handed to `write` with `sink`; the status, or the
/// transport's failure.
Expected<long> perform_get(const std::string& url, std::string_view accept,
                           curl_write_callback write, void* sink) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Unexpected("GET " + url + ": could not set up the HTTP client");
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + std::string(accept)).c_str()));
  if (!headers) return Unexpected("GET " + url + ": out of memory");
  std::string agent = updater_user_agent();
  // libcurl writes its detailed message here on failure. Zero-filling lets an unused buffer be
  // recognised by its first byte.
  char errbuf[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  // Both the first request and every redirect are limited to the listed protocols.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // NOSIGNAL stops libcurl from using signals for its own timing, as is needed when it runs
  // outside the main thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, sink);

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    std::string why = curl_easy_strerror(rc);
    if (errbuf[0] != '\0') why += " (" + std::string(errbuf) + ")";
    return Unexpected("GET " + url + ": " + why);
  }
  long status = 0;
  // With redirects followed, this is the code of the last response.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

std::string updater_user_agent() {
  return std::string("vantorel-updater/") + std::string(kVersion);
}

Expected<HttpResponse> http_get(const std::string& url, std::string_view accept,
                                std::optional<std::size_t> max_body) {
  BodySink sink{.body = {}, .max_body = max_body};
  auto status = perform_get(url, accept, write_body, &sink);
  // The sink flags are tested before the transfer result, because a stop from write_body reaches
  // the caller from libcurl only as a generic write error.
  if (sink.too_large)
    return Unexpected("GET " + url + ": the response body is larger than " +
                      std::to_string(*max_body) + " bytes");
  if (sink.out_of_memory) return Unexpected("GET " + url + ": out of memory reading the body");
  // Any received status is a success here, 4xx and 5xx included; callers judge it.
  if (!status) return Unexpected(status.error());
  HttpResponse resp;
  resp.status = *status;
  resp.body = std::move(sink.body);
  return resp;
}

Expected<long> http_get_to_file(const std::string& url, std::string_view accept, int fd,
                                std::uint64_t max_bytes) {
  FileSink sink{.fd = fd, .max_bytes = max_bytes};
  auto status = perform_get(url, accept, write_to_file, &sink);
  if (sink.too_large)
    return Unexpected("GET " + url + ": the response body is larger than " +
                      std::to_string(max_bytes) + " bytes");
  // As in http_get, the sink's own failures take precedence over the write error that libcurl
  // reports for them.
  if (sink.write_errno != 0)
    return Unexpected("GET " + url + ": cannot write the body: " + io_error_text(sink.write_errno));
  return status;
}

bool is_absolute_url(const std::string& url) {
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  if (!u) return false;
  // CURLU_NON_SUPPORT_SCHEME accepts any scheme, so this checks syntax only; the http/https limit
  // applies at transfer time. A relative URL fails because no base URL is set.
  return curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

}  // namespace vt
