#include "single_instance/listener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "single_instance/hand_over.h"
#include "single_instance/handover_message.h"
#include "unit/single_instance/test_support.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;
using test::Recorder;
using test::TempDir;

constexpr auto kShortReadLimit = 300ms;

std::unique_ptr<Listener> start_recording(const std::string& path, Recorder& rec,
                                          std::chrono::milliseconds limit = kShortReadLimit) {
  auto l = Listener::start(
      path, [&rec](const auto& args, const auto& cwd) { rec.add(args, cwd); }, limit);
  EXPECT_TRUE(l) << l.error();
  return l ? std::move(*l) : nullptr;
}

/// A listener at a fresh path that records what it receives.
class RecordingListener : public ::testing::Test {
 protected:
  void SetUp() override {
    listener = start_recording(path, rec);
    ASSERT_TRUE(listener);
  }

  TempDir tmp;
  const std::string path = tmp / "si.sock";
  Recorder rec;
  std::unique_ptr<Listener> listener;
};

TEST_F(RecordingListener, ReceivesHandOversInOrder) {
  EXPECT_EQ(try_hand_over(path, "/home/u", {"/usr/bin/vantorel", "--vt-dir", "/x"}),
            HandOverResult::kHandedOver);
  EXPECT_EQ(try_hand_over(path, "", {"second\xff", ""}), HandOverResult::kHandedOver);
  ASSERT_TRUE(rec.wait_for(2));
  const auto got = rec.got();
  EXPECT_EQ(got[0].cwd, "/home/u");
  EXPECT_EQ(got[0].args, (std::vector<std::string>{"/usr/bin/vantorel", "--vt-dir", "/x"}));
  EXPECT_EQ(got[1].cwd, "");
  EXPECT_EQ(got[1].args, (std::vector<std::string>{"second\xEF\xBF\xBD", ""}));
}

TEST_F(RecordingListener, RawMessagesAreSplitOrDropped) {
  // Invalid UTF-8 is dropped without a call; the listener goes on.
  ASSERT_TRUE(test::send_raw(path, "/w\0\0bad\xc3"s));
  // From another program: no NUL pair at all.
  ASSERT_TRUE(test::send_raw(path, "hello"));
  ASSERT_TRUE(test::send_raw(path, "/w\0\0a\0\0b"s));
  ASSERT_TRUE(rec.wait_for(2));
  std::this_thread::sleep_for(100ms);
  const auto got = rec.got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].cwd, "");
  EXPECT_EQ(got[0].args, std::vector<std::string>{""});
  EXPECT_EQ(got[1].cwd, "/w");
  EXPECT_EQ(got[1].args, (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(RecordingListener, SenderThatNeverClosesDoesNotBlockLaterHandOvers) {
  UniqueFd idle = test::connect_to(path);
  ASSERT_TRUE(idle.valid());
  ASSERT_EQ(::send(idle.get(), "/w\0\0x", 5, MSG_NOSIGNAL), 5);
  // Queued behind the idle sender; must arrive once its time is up.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(try_hand_over(path, "/later", {"prog"}), HandOverResult::kHandedOver);
  ASSERT_TRUE(rec.wait_for(1, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, kShortReadLimit - 50ms);
  const auto got = rec.got();
  ASSERT_EQ(got.size(), 1u) << "the unfinished message must not be delivered";
  EXPECT_EQ(got[0].cwd, "/later");
}

TEST(Listener, ServesOneConnectionAtATime) {
  TempDir tmp;
  const std::string path = tmp / "si.sock";
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  Recorder rec;
  auto l = Listener::start(path, [&](const auto& args, const auto& cwd) {
    const int now = ++inside;
    most = std::max(most.load(), now);
    std::this_thread::sleep_for(50ms);
    --inside;
    rec.add(args, cwd);
  });
  ASSERT_TRUE(l) << l.error();
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&, i] { try_hand_over(path, std::to_string(i), {"p"}); });
  }
  for (auto& t : senders) t.join();
  ASSERT_TRUE(rec.wait_for(4));
  EXPECT_EQ(most.load(), 1);
}

TEST_F(RecordingListener, SocketIsOwnerOnlyAndRemovedAtCleanUp) {
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // Nothing of the private bind folder is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);

  // Clean-up must not wait for a sender that never closes.
  UniqueFd idle = test::connect_to(path);
  ASSERT_TRUE(idle.valid());
  auto slow = Listener::start(
      tmp / "slow.sock", [](const auto&, const auto&) {}, 60s);
  ASSERT_TRUE(slow);
  UniqueFd idle_slow = test::connect_to(tmp / "slow.sock");
  ASSERT_TRUE(idle_slow.valid());
  std::this_thread::sleep_for(50ms);
  const auto t0 = std::chrono::steady_clock::now();
  slow->reset();
  listener.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "slow.sock")));
  // With the file gone, the next launch is a first copy.
  EXPECT_EQ(try_hand_over(path, "/w", {"p"}), HandOverResult::kFirstCopy);
}

TEST(Listener, DoesNotTakeOverAnExistingPath) {
  TempDir tmp;
  const std::string path = tmp / "si.sock";
  Recorder rec;
  auto first = start_recording(path, rec);
  ASSERT_TRUE(first);
  auto second = Listener::start(path, [](const auto&, const auto&) {});
  EXPECT_FALSE(second);
  // The first copy still receives.
  EXPECT_EQ(try_hand_over(path, "/w", {"p"}), HandOverResult::kHandedOver);
  EXPECT_TRUE(rec.wait_for(1));

  const std::string too_long = "/tmp/" + std::string(200, 'y');
  EXPECT_FALSE(Listener::start(too_long, [](const auto&, const auto&) {}));
}

TEST(Listener, IgnoresPeersOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  TempDir tmp;
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  const std::string path = tmp / "si.sock";
  Recorder rec;
  auto listener = start_recording(path, rec);
  ASSERT_TRUE(listener);
  // 1 when the other user cannot connect. Once connected, the send may fail
  // or not, depending on how soon the listener hangs up.
  const auto send_as_nobody = [&] {
    return test::run_as_nobody([&] {
      UniqueFd fd = test::connect_to(path);
      if (!fd.valid()) return 1;
      const std::string_view evil = "/x\0\0evil"sv;
      (void)::send(fd.get(), evil.data(), evil.size(), MSG_NOSIGNAL);
      return 0;
    });
  };
  // As created, another user cannot even connect.
  EXPECT_EQ(send_as_nobody(), 1);
  // Even with the mode widened, the listener drops the other user's message.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  EXPECT_EQ(send_as_nobody(), 0);
  EXPECT_EQ(try_hand_over(path, "/mine", {"p"}), HandOverResult::kHandedOver);
  ASSERT_TRUE(rec.wait_for(1));
  std::this_thread::sleep_for(100ms);
  const auto got = rec.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].cwd, "/mine");
}

}  // namespace
}  // namespace vt
