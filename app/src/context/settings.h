#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace vt {

/// A window the shell would create by itself at start.
struct WindowSettings {
  std::string label;
  std::string title;
};

/// How pages reach the shell: directly, or through an isolation page.
enum class PagePattern { Plain, Isolation };

/// What the shell adds to the pages it serves and to their scripts.
struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;            ///< pages loading local files through the shell
  std::vector<std::string> asset_protocol_paths;  ///< files that protocol may serve
  PagePattern pattern = PagePattern::Plain;
  std::vector<std::string>
      capabilities;  ///< page-command permissions live in the command authority
  std::map<std::string, std::string> headers;  ///< extra HTTP headers for served pages
};

/// The application part of the settings.
struct AppSettings {
  std::vector<WindowSettings> windows;  ///< the one window is created in code
  SecuritySettings security;
  std::optional<std::string> tray_icon;          ///< path of a tray icon's picture
  std::optional<std::string> data_dir_override;  ///< replaces the per-user data folder
  bool with_global_page_api = false;  ///< inject the shell's global API object into pages
  bool private_platform_api = false;
  bool gtk_app_id_from_identifier = false;
};

/// Used when the program is built; nothing reads it at run time.
struct BuildSettings {
  std::string frontend_dist;  ///< relative to the application folder
  std::optional<std::string> dev_url;
  std::optional<std::string> runner;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::vector<std::string> features;
  std::vector<std::string> watch_folders;
};

/// Used by the packaging step; nothing reads it at run time.
struct BundleSettings {
  bool active = false;
  std::vector<std::string> icons;          ///< relative to the application folder, in order
  std::vector<std::string> side_programs;  ///< placed beside the executable by packaging
  std::optional<std::string> publisher, homepage, copyright, category, licence, licence_file,
      short_description, long_description;
  std::vector<std::string> file_associations;
  std::vector<std::string> resources;
};

/// The settings record: fixed when the program is built.
struct Settings {
  std::string product_name;
  std::string version;
  std::string identifier;  ///< names the data folder and the single-instance socket
  AppSettings app;
  BuildSettings build;
  BundleSettings bundle;
  /// Facility name -> its settings; exactly {"updater": {"endpoints": [...], "pubkey": "..."}}.
  nlohmann::json plugins;
};

/// A semantic version (SemVer 2.0.0); pre-release and build parts kept as written.
struct PackageVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  ///< without the leading "-"; empty when there is none
  std::string build;        ///< without the leading "+"; empty when there is none
  bool operator==(const PackageVersion&) const = default;
};

/// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" strictly; the error says what is wrong.
Expected<PackageVersion> parse_package_version(std::string_view text);

/// What the shell shows of the package and what updates compare against.
struct PackageInfo {
  std::string name;
  PackageVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

/// The settings record with the program's values and the updater's build settings.
Settings make_settings();

/// The package info with the version parsed from version_text; throws
/// std::runtime_error when that text is not a semantic version.
PackageInfo make_package_info(std::string_view version_text);

}  // namespace vt
