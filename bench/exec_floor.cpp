// Links WebKitGTK and GTK as Vantorel does and returns at once: the floor of
// any second launch of a WebKitGTK program, set by the dynamic loader before
// main runs.
#include <webkit2/webkit2.h>

int main() {
  // One reference keeps the linker from dropping the libraries.
  return webkit_get_major_version() > 0 ? 0 : 1;
}
