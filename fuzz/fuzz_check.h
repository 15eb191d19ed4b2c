#pragma once

// The one way a fuzz target reports a broken property: print what failed and
// abort, so libFuzzer saves the input as a crash.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define VT_FUZZ_CHECK(cond)                                                            \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace vt::fuzz {

/// The fuzz input as text.
inline std::string_view as_text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vt::fuzz
