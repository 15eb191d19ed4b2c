#include "update/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <new>

#include "core/identity.h"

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

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  size_t n = size * count;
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

}  // namespace

std::string updater_user_agent() {
  return std::string("vantorel-updater/") + std::string(kVersion);
}

Expected<HttpResponse> http_get(const std::string& url, std::string_view accept,
                                std::optional<std::size_t> max_body) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Unexpected("GET " + url + ": could not set up the HTTP client");
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + std::string(accept)).c_str()));
  if (!headers) return Unexpected("GET " + url + ": out of memory");
  std::string agent = updater_user_agent();
  BodySink sink{.body = {}, .max_body = max_body};
  char errbuf[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

  CURLcode rc = curl_easy_perform(c);
  if (sink.too_large)
    return Unexpected("GET " + url + ": the response body is larger than " +
                      std::to_string(*max_body) + " bytes");
  if (sink.out_of_memory) return Unexpected("GET " + url + ": out of memory reading the body");
  if (rc != CURLE_OK) {
    std::string why = curl_easy_strerror(rc);
    if (errbuf[0] != '\0') why += " (" + std::string(errbuf) + ")";
    return Unexpected("GET " + url + ": " + why);
  }
  HttpResponse resp;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resp.status);
  resp.body = std::move(sink.body);
  return resp;
}

bool is_absolute_url(const std::string& url) {
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  if (!u) return false;
  return curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

}  // namespace vt
