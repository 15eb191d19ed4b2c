#include "context/app_context.h"

#include <utility>

#include "core/identity.h"

namespace vt {

AppContext inner(AssetTable assets) {
  Settings settings = make_settings();
  PackageInfo package_info = make_package_info(kVersion);
  return AppContext{.settings = std::move(settings),
                    .package_info = std::move(package_info),
                    .default_icon = default_window_icon(),
                    .assets = std::move(assets)};
}

}  // namespace vt
