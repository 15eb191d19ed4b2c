// The program a user starts. A second launch only has to hand over to the
// running copy, and loading GTK and WebKit alone takes longer than that whole
// hand-over; so this small program tries it first and otherwise becomes the
// window program beside it, in this same process.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/identity.h"
#include "core/io_error.h"
#include "core/paths.h"
#include "single_instance/hand_over.h"
#include "single_instance/launch_info.h"
#include "single_instance/socket_path.h"

namespace {

constexpr int kCannotStartStatus = 101;
constexpr const char* kWindowProgram = "vantorel-shell";

}  // namespace

int main(int argc, char** argv) {
  using namespace vt;
  (void)argc;
  const std::string socket = single_instance_socket_path(kIdentifier);
  if (try_hand_over(socket, current_dir_or_empty(), process_arguments()) ==
      HandOverResult::kHandedOver) {
    return 0;
  }
  // The window program checks again and listens; a copy started meanwhile is
  // then found there.
  const auto exe = current_exe_path();
  const auto folder = exe ? parent_path(*exe) : std::nullopt;
  if (!folder) {
    std::fprintf(stderr, "vantorel: cannot find the folder of this program\n");
    return kCannotStartStatus;
  }
  const std::string program = join_path(*folder, kWindowProgram);
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "vantorel: cannot start %s: %s\n", program.c_str(),
               last_io_error_text().c_str());
  return kCannotStartStatus;
}
