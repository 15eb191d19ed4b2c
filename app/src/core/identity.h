#pragma once

#include <string_view>

namespace vt {

inline constexpr std::string_view kProductName = "Vantorel";
inline constexpr std::string_view kVersion = "0.2.0";
inline constexpr std::string_view kIdentifier = "com.quellwick.vantorel";
inline constexpr std::string_view kPackageName = "vantorel-app";
inline constexpr std::string_view kDescription =
    "Vantorel as its own window: starts the local Vantorel server on a free port and shows it "
    "(scaffold, not released)";

/// Label of the one window.
inline constexpr std::string_view kMainWindowLabel = "main";

/// The URL scheme the embedded pages are served under; the origin is "<word>://localhost".
inline constexpr std::string_view kAssetScheme = "vantorel";
inline constexpr std::string_view kAssetOrigin = "vantorel://localhost";

}  // namespace vt
