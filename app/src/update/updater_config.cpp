/*
 * Turns the "updater" object of the plugin settings into an UpdaterConfig, or an error naming the
 * first problem found. The endpoint URLs and the public key come from the settings, while the
 * running version always comes from kVersion.
 */
#include "update/updater_config.h"

#include "core/identity.h"

namespace vt {

Expected<UpdaterConfig> updater_config_from_settings(const nlohmann::json& plugins) {
  if (!plugins.is_object() || !plugins.contains("updater") || !plugins["updater"].is_object())
    return Unexpected("updater settings: no \"updater\" object");
  const auto& updater = plugins["updater"];
  UpdaterConfig config{.endpoints = {}, .pubkey = {}, .current_version = std::string(kVersion)};
  auto endpoints = updater.find("endpoints");
  if (endpoints != updater.end() && !endpoints->is_null()) {
    if (!endpoints->is_array())
      return Unexpected("updater settings: \"endpoints\" is not an array");
    for (const auto& e : *endpoints) {
      if (!e.is_string()) return Unexpected("updater settings: an endpoint is not a string");
      config.endpoints.push_back(e.get<std::string>());
    }
  }
  // An absent or null "endpoints", or an empty array, ends up here with no URLs and is rejected
  // like a malformed one.
  if (config.endpoints.empty())
    return Unexpected("updater settings: no update endpoint is configured");
  auto pubkey = updater.find("pubkey");
  if (pubkey == updater.end() || !pubkey->is_string())
    return Unexpected("updater settings: \"pubkey\" is missing or not a string");
  config.pubkey = pubkey->get<std::string>();
  return config;
}

}  // namespace vt
