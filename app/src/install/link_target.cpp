#include "install/link_target.h"

#include <string_view>

namespace vt {

bool link_stays_inside(std::size_t depth, const std::string& target) {
  if (target.empty() || target.front() == '/') return false;
  // A ".." after a named component is refused even when it looks harmless: the
  // named component may itself be a link, and then ".." climbs from wherever that
  // link points, not from where the text suggests.
  std::size_t climbs = 0;
  bool descended = false;
  std::string_view rest(target);
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view comp = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (descended) return false;
      ++climbs;
    } else {
      descended = true;
    }
  }
  return climbs <= depth;
}

}  // namespace vt
