#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/invoke_key.h"

namespace vt {

/// Name of the native function the web-process extension puts on every window;
/// it stamps each call with its own document's URL.
inline constexpr std::string_view kNativePostName = "__vtPost";

/// Element attribute that turns a left press into a window drag and a double
/// press into maximize or restore.
inline constexpr std::string_view kDragRegionAttribute = "data-vt-drag-region";

/// The script injected at document start into every frame of window "main":
/// holds the invoke key out of the page's reach, offers
/// `window.__VT_INTERNALS__.invoke(key, args)`, routes `alert` and `confirm`
/// to the dialog command and wires drag regions.
std::string invoke_page_script(const InvokeKey& key);

}  // namespace vt
