/*
 * Builds the default window icon from the built-in square RGBA picture.
 */
#include "context/icon.h"

namespace vt {

WindowIcon default_window_icon() {
  return WindowIcon{.rgba = kDefaultWindowIconRgba, .width = kIconSide, .height = kIconSide};
}

}  // namespace vt
