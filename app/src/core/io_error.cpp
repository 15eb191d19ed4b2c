#include "core/io_error.h"

#include <cerrno>
#include <cstring>

namespace vt {

std::string io_error_text(int err) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

std::string last_io_error_text() { return io_error_text(errno); }

}  // namespace vt
