// Swaps two paths in one step and says whether it worked. The privileged
// bundle replacement runs it, because sh has no way to ask for the exchange.

#include <cstdio>

#include "install/exchange.h"

int main(int argc, char** argv) {
  constexpr int kUsageError = 2;
  if (argc != 3) {
    std::fputs("failed\n", stdout);
    return kUsageError;
  }
  std::fputs(vt::exchange_paths(argv[1], argv[2]) == 0 ? "swapped\n" : "failed\n", stdout);
  return 0;
}
