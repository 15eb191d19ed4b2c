#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "context/app_context.h"

namespace vt {

/// Stack of the thread that builds the application context: 8 MiB.
inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;
/// That thread's name, as the system and its failure report show it.
inline constexpr std::string_view kContextThreadName = "vt-context";

/// Runs `inner(assets)` on the context thread and returns its context. When the
/// thread cannot be created, or `inner` fails, writes why to standard error and
/// ends the process with status 101.
AppContext build_context_or_exit(AssetTable assets);

/// The same with any body in place of `inner`.
AppContext build_context_or_exit(std::function<AppContext()> body);

}  // namespace vt
