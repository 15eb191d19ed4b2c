/*
 * Builds the AppContext from the settings, the package info with the program's version, the
 * default icon, the given assets and a newly built command authority.
 */
#include "context/app_context.h"

#include <stdexcept>
#include <utility>

#include "core/identity.h"

namespace vt {

AppContext inner(AssetTable assets) {
  Settings settings = make_settings();
  PackageInfo package_info = make_package_info(kVersion);
  auto authority = make_command_authority();
  // A failed authority build becomes a std::runtime_error carrying its error text.
  if (!authority) throw std::runtime_error(authority.error());
  return AppContext{.settings = std::move(settings),
                    .package_info = std::move(package_info),
                    .default_icon = default_window_icon(),
                    .assets = std::move(assets),
                    .command_authority = std::move(*authority)};
}

}  // namespace vt
