#pragma once

#include <string_view>

#include "navigation/url.h"

namespace vt {

/// Whether window "main" may navigate to `url`: the embedded pages, plain
/// http on 127.0.0.1 with the written port SERVER_PORT (never while it is 0),
/// and exactly "about:blank". Loads SERVER_PORT once; allocates nothing.
bool allowed_navigation(const Url& url);

/// Parses `target` and asks allowed_navigation; a target that does not parse
/// is refused.
bool allowed_navigation_text(std::string_view target);

}  // namespace vt
