#include "single_instance/hand_over.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/unique_fd.h"
#include "single_instance/handover_message.h"
#include "single_instance/peer_credentials.h"
#include "single_instance/socket_io.h"
#include "single_instance/unix_address.h"

namespace vt {
namespace {

constexpr std::size_t kWriteBufferSize = 8192;

}  // namespace

HandOverResult try_hand_over(const std::string& socket_path, std::string_view cwd,
                             const std::vector<std::string>& args) {
  const auto addr = unix_address(socket_path);
  if (!addr) return HandOverResult::kOrdinaryCopy;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return HandOverResult::kOrdinaryCopy;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    if (errno == ENOENT || errno == ECONNREFUSED) {
      // Left behind by a copy that was killed; failure to remove shows up
      // later as a listener that cannot bind.
      ::unlink(socket_path.c_str());
      return HandOverResult::kFirstCopy;
    }
    return HandOverResult::kOrdinaryCopy;
  }
  // Another user may own whatever listens at this shared path: never send
  // them this user's launch.
  if (!peer_is_same_user(fd.get())) return HandOverResult::kOrdinaryCopy;
  if (!send_in_chunks(fd.get(), encode_handover(cwd, args), kWriteBufferSize)) {
    return HandOverResult::kOrdinaryCopy;
  }
  return HandOverResult::kHandedOver;
}

}  // namespace vt
