/*
 * Builds the program's fixed settings record and package info, and checks semantic version
 * strings. parse_package_version cuts the build part at the first "+", then the pre-release part
 * at the first "-" of what remains, then reads three dot-separated numbers. identifiers_fault and
 * parse_number check each piece and return a reason a person can read. make_package_info turns a
 * parse failure into std::runtime_error, while make_settings only copies build-time constants.
 */
#include "context/settings.h"

#include <charconv>
#include <stdexcept>

#include "build_settings.h"
#include "core/identity.h"

namespace vt {
namespace {

constexpr std::string_view kFrontendDist = "../ui";
constexpr std::string_view kBundleIcons[] = {"icons/32x32.png", "icons/128x128.png",
                                             "icons/icon.icns", "icons/icon.ico"};
constexpr std::string_view kNodeSideProgram = "binaries/node";

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Empty text is not all digits, so an empty version field fails as "is not a number".
bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A numeric identifier: "0" or digits without a leading zero, within 64 bits.
Expected<std::uint64_t> parse_number(std::string_view s, std::string_view what) {
  if (!all_digits(s)) {
    return Unexpected(std::string(what) + " \"" + std::string(s) + "\" is not a number");
  }
  if (s.size() > 1 && s[0] == '0') {
    return Unexpected(std::string(what) + " \"" + std::string(s) + "\" has a leading zero");
  }
  std::uint64_t value = 0;
  // all_digits has already passed, so the only failure left is a value above 2^64-1, such as
  // "18446744073709551616".
  if (std::from_chars(s.data(), s.data() + s.size(), value).ec != std::errc{}) {
    return Unexpected(std::string(what) + " \"" + std::string(s) + "\" is too large");
  }
  return value;
}

// Dot-separated identifiers of [0-9A-Za-z-]; in a pre-release part a purely
// numeric identifier may not have a leading zero.
std::string identifiers_fault(std::string_view part, std::string_view what, bool numeric_rule) {
  std::size_t start = 0;
  // Takes one identifier per dot, so "a..b" or a trailing dot gives an empty identifier and its
  // error.
  while (true) {
    const std::size_t dot = part.find('.', start);
    const std::string_view id =
        part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return std::string(what) + " has an empty identifier";
    for (char c : id) {
      if (!is_identifier_char(c)) {
        return std::string(what) + " identifier \"" + std::string(id) +
               "\" has a character other "
               "than letters, digits and \"-\"";
      }
    }
    if (numeric_rule && all_digits(id) && id.size() > 1 && id[0] == '0') {
      return std::string(what) + " identifier \"" + std::string(id) + "\" has a leading zero";
    }
    // An empty string means the part is well-formed, and callers test for exactly that.
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace

Expected<PackageVersion> parse_package_version(std::string_view text) {
  std::string_view rest = text;
  PackageVersion version;

  // The build part is cut first because it may itself hold "-": "1.0.0+a-b" keeps "a-b" as the
  // build and has no pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = std::string(rest.substr(plus + 1));
    if (std::string fault = identifiers_fault(version.build, "build part", false); !fault.empty()) {
      return Unexpected(fault);
    }
    rest = rest.substr(0, plus);
  }
  // For "1.2.3-rc.1+x", once "+x" is cut, pre_release becomes "rc.1" and rest becomes "1.2.3".
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    if (std::string fault = identifiers_fault(version.pre_release, "pre-release part", true);
        !fault.empty()) {
      return Unexpected(fault);
    }
    rest = rest.substr(0, dash);
  }

  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  constexpr std::string_view kNames[] = {"major version", "minor version", "patch version"};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = i < 2 ? rest.find('.') : std::string_view::npos;
    // With fewer than two dots, as in "1.2", the minor field finds no dot and the whole text is
    // reported as not having the form.
    if (i < 2 && dot == std::string_view::npos) {
      return Unexpected("\"" + std::string(text) + "\" does not have the form MAJOR.MINOR.PATCH");
    }
    auto number = parse_number(rest.substr(0, dot), kNames[i]);
    if (!number) return Unexpected(number.error());
    *fields[i] = *number;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return version;
}

Settings make_settings() {
  Settings s;
  s.product_name = std::string(kProductName);
  s.version = std::string(kVersion);
  s.identifier = std::string(kIdentifier);

  // The application part keeps its defaults: no window, no content security
  // policy, no extra headers, asset protocol and prototype freezing off,
  // plain pattern, no tray icon, no folder override, the three flags off.
  s.app = AppSettings{};

  s.build.frontend_dist = std::string(kFrontendDist);

  s.bundle.active = true;
  s.bundle.icons.assign(std::begin(kBundleIcons), std::end(kBundleIcons));
  s.bundle.side_programs = {std::string(kNodeSideProgram)};

  // The updater entry takes its endpoint list and public key from build_settings.h and is the only
  // plugin entry.
  nlohmann::json updater = nlohmann::json::object();
  updater["endpoints"] = nlohmann::json::array({VT_UPDATE_ENDPOINT});
  updater["pubkey"] = VT_UPDATE_PUBKEY;
  s.plugins = nlohmann::json::object();
  s.plugins["updater"] = std::move(updater);
  return s;
}

PackageInfo make_package_info(std::string_view version_text) {
  auto version = parse_package_version(version_text);
  if (!version) {
    throw std::runtime_error("the package version \"" + std::string(version_text) +
                             "\" is not a semantic version: " + version.error());
  }
  // authors stays empty, and package_name is a constant separate from the product name.
  return PackageInfo{.name = std::string(kProductName),
                     .version = std::move(*version),
                     .authors = "",
                     .description = std::string(kDescription),
                     .package_name = std::string(kPackageName)};
}

}  // namespace vt
