/*
 * Checks try_hand_over, which connects to a Unix socket path and sends the encoded working
 * directory and arguments. It returns kHandedOver when the whole message is written. It returns
 * kFirstCopy when nobody listens, and then no file is left at the path. It returns kOrdinaryCopy
 * when the path does not fit, a write fails, or the listener belongs to another user, and a live
 * listener's socket file always stays. plain_listener stands for a running copy. The root-only
 * cases run a peer as nobody.
 */
#include "single_instance/hand_over.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <thread>

#include "single_instance/handover_message.h"
#include "single_instance/owner_only_socket.h"
#include "unit/single_instance/test_support.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Reads until end of file or an error and returns what arrived, so it finishes only once the
// sender closes the connection.
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST(TryHandOver, NobodyListeningMakesTheFirstCopy) {
  TempDir tmp;
  // A socket left by a killed copy: bound, then closed without removal.
  const std::string stale = tmp / "stale.sock";
  // Resetting the UniqueFd closes the listening socket without unlinking its file, leaving a path
  // that nobody answers.
  test::plain_listener(stale).reset();
  ASSERT_TRUE(fs::exists(stale));

  // The cases are a missing file, a missing parent folder, and the stale socket. All three must
  // give kFirstCopy.
  const std::string cases[] = {tmp / "absent.sock", tmp / "no/such/dir.sock", stale};
  for (const auto& path : cases) {
    EXPECT_EQ(try_hand_over(path, "/w", {"prog"}), HandOverResult::kFirstCopy) << path;
    // symlink_status makes even a dangling link at the path count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  }
}

TEST(TryHandOver, PathThatDoesNotFitIsAnOrdinaryCopy) {
  // With "/tmp/" and ".sock", this is 210 characters, more than a Unix socket address can hold.
  const std::string long_path = "/tmp/" + std::string(200, 'x') + ".sock";
  EXPECT_EQ(try_hand_over(long_path, "/w", {"prog"}), HandOverResult::kOrdinaryCopy);
}

TEST(TryHandOver, SendsTheMessageToARunningCopy) {
  TempDir tmp;
  const std::string path = tmp / "si.sock";
  UniqueFd server = test::plain_listener(path);
  ASSERT_TRUE(server.valid());
  // Larger than the write buffer and the socket buffer, so it goes out in
  // several pieces while the reader drains it.
  const std::vector<std::string> args = {"/usr/bin/vantorel", "--vt-dir", std::string(300000, 'a'),
                                         "\xff"};
  // The accept and read run on another thread because the 300000-byte message cannot be written
  // until someone drains the socket. Reading it on this thread after the call would deadlock.
  auto received = std::async(std::launch::async, [&] {
    UniqueFd conn(::accept(server.get(), nullptr, nullptr));
    return read_all(conn.get());
  });
  EXPECT_EQ(try_hand_over(path, "/home/u", args), HandOverResult::kHandedOver);
  // Comparing with encode_handover shows the bytes arrive exactly as the encoder makes them,
  // including the "\xff" argument.
  EXPECT_EQ(received.get(), encode_handover("/home/u", args));
  EXPECT_TRUE(fs::exists(path));
}

TEST(TryHandOver, WriteFailureIsAnOrdinaryCopyAndRaisesNoSigpipe) {
  TempDir tmp;
  const std::string path = tmp / "si.sock";
  UniqueFd server = test::plain_listener(path);
  ASSERT_TRUE(server.valid());
  // The peer takes at most 16 bytes and then closes the connection when conn goes out of scope.
  // The rest of the message then meets a closed peer.
  auto closer = std::async(std::launch::async, [&] {
    UniqueFd conn(::accept(server.get(), nullptr, nullptr));
    char buf[16];
    (void)::read(conn.get(), buf, sizeof buf);
  });
  // Far beyond what the socket buffers hold once the peer has gone.
  const std::vector<std::string> args = {"prog", std::string(8 << 20, 'b')};
  EXPECT_EQ(try_hand_over(path, "/w", args), HandOverResult::kOrdinaryCopy);
  closer.get();
  EXPECT_TRUE(fs::exists(path)) << "a live copy's socket must stay";
}

TEST(TryHandOver, AnotherUsersListenerGetsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  TempDir tmp;
  const std::string dir = tmp / "other";
  // Mode 0755 lets nobody pass through tmp to reach the child folder.
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  // The folder belongs to nobody so the child running as nobody can create its socket there.
  ASSERT_EQ(::chown(dir.c_str(), test::kNobody, test::kNobody), 0);
  const std::string path = dir + "/si.sock";

  // The child writes one byte once it is listening. The parent reads it first, so the hand-over
  // meets a live listener.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The other user's "copy": listens with a socket anyone may connect to and
  // exits with the number of bytes it received.
  auto other = std::async(std::launch::async, [&] {
    return test::run_as_nobody([&] {
      UniqueFd fd = test::plain_listener(path);
      // The child returns 99 on a setup failure, so it can never be mistaken for the 0 bytes
      // expected below.
      if (!fd.valid() || ::chmod(path.c_str(), 0666) != 0) return 99;
      (void)::write(ready[1], "r", 1);
      UniqueFd conn(::accept(fd.get(), nullptr, nullptr));
      return static_cast<int>(read_all(conn.get()).size());
    });
  });
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(try_hand_over(path, "/home/root", {"prog", "secret"}), HandOverResult::kOrdinaryCopy);
  // Zero bytes received shows that the hand-over refused the peer before writing any of "secret".
  EXPECT_EQ(other.get(), 0);
  EXPECT_TRUE(fs::exists(path));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(TryHandOver, AnotherUserCannotReachAnOwnerOnlySocket) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a launch as another user";
  TempDir tmp;
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  const std::string path = tmp / "si.sock";
  auto fd = listen_owner_only(path);
  ASSERT_TRUE(fd) << fd.error();
  const int result =
      test::run_as_nobody([&] { return static_cast<int>(try_hand_over(path, "/w", {"prog"})); });
  EXPECT_EQ(result, static_cast<int>(HandOverResult::kOrdinaryCopy));
  EXPECT_TRUE(fs::exists(path)) << "the running copy's socket must not be removed";
}

}  // namespace
}  // namespace vt
