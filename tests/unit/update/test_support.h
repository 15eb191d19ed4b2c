#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/files.h"

namespace vt::test {

/// Runs a program (looked up in PATH) and returns its exit status, -1 when it could not run.
int run(const std::vector<std::string>& argv);
/// Standard base64 with padding.
std::string base64(const std::string& bytes);
/// Decodes standard base64; empty on error.
std::string unbase64(const std::string& text);

/// The Node endpoint server of tests/fixtures/update on 127.0.0.1 with the given
/// routes; stopped when destroyed. With a key and certificate (PEM files) it speaks HTTPS.
class EndpointServer {
 public:
  explicit EndpointServer(const nlohmann::json& routes, const std::string& tls_key = "",
                          const std::string& tls_cert = "");
  ~EndpointServer();
  EndpointServer(const EndpointServer&) = delete;
  EndpointServer& operator=(const EndpointServer&) = delete;
  /// "http://127.0.0.1:<port>" (or https) followed by `path`.
  std::string url(const std::string& path) const;
  /// The requests received so far, oldest first.
  std::vector<nlohmann::json> requests() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string scheme_ = "http";
};

}  // namespace vt::test
