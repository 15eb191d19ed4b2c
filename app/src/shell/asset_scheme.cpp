#include <string>

#include "core/identity.h"
#include "shell/gobject_ref.h"
#include "shell/shell_core.h"

namespace vt::detail {
namespace {

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto& table = *static_cast<const AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  AssetResponse r = resolve_asset_request(table, uri != nullptr ? uri : "");

  // The stream keeps its own reference to the bytes, which own a copy of the body.
  GBytesRef bytes(g_bytes_new(r.body.data(), r.body.size()));
  GObjectRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(r.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), r.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers)
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(const AssetTable& table) {
  const std::string scheme(kAssetScheme);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &answer,
                                         const_cast<AssetTable*>(&table), nullptr);
  // A secure origin, so the start page is a secure context like a page served over https.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vt::detail
