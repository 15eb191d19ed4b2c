#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"
#include "update/check_release.h"

namespace vt {

/// Fetches the update's archive (any 2xx, whole body in memory) and returns it
/// only when `verify_signature` accepts it with `pubkey_b64`.
Expected<std::string> download_update(const AvailableUpdate& update, std::string_view pubkey_b64);

}  // namespace vt
