#pragma once

#include <array>
#include <string_view>

namespace vt {

/// Operating-system word of this build in URLs and target keys.
inline constexpr std::string_view kTargetOs = "linux";

/// Architecture word of this build, from the compiler.
#if defined(__x86_64__)
inline constexpr std::string_view kTargetArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kTargetArch = "aarch64";
#elif defined(__i386__)
inline constexpr std::string_view kTargetArch = "i686";
#else
#error "unknown architecture: add its target word"
#endif

/// Bundle-type word of this build.
inline constexpr std::string_view kTargetBundleType = "app";

/// Manifest platform keys tried in order: "<os>-<arch>-<bundle>", then "<os>-<arch>".
#if defined(__x86_64__)
inline constexpr std::array<std::string_view, 2> kTargetKeys = {"linux-x86_64-app", "linux-x86_64"};
#elif defined(__aarch64__)
inline constexpr std::array<std::string_view, 2> kTargetKeys = {"linux-aarch64-app",
                                                                "linux-aarch64"};
#else
inline constexpr std::array<std::string_view, 2> kTargetKeys = {"linux-i686-app", "linux-i686"};
#endif

}  // namespace vt
