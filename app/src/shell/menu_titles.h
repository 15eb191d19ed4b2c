#pragma once

#include <string>
#include <string_view>

namespace vt {

/// The title as the menu shows it: each single "&" is dropped and each "&&" shows as one "&".
std::string displayed_title(std::string_view title);

/// The default title "<word> <name>" with the name trimmed of surrounding white space and its
/// "&" doubled, so that it shows unchanged; the bare word when the name is blank.
std::string title_with_app_name(std::string_view word, std::string_view app_name);

}  // namespace vt
