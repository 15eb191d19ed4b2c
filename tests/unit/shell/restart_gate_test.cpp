#include "shell/restart_gate.h"

#include <gtest/gtest.h>

#include <thread>

namespace vt {
namespace {

TEST(RestartGate, ARequestIsHonouredUntilTheExitDecides) {
  enum class When { kLoopRunning, kDuringExitCleanUp, kAfterDecision };
  struct Case {
    const char* name;
    When when;
    /// Whether the loop runs a posted job before it returns.
    bool job_runs;
    bool posted, accepted, relaunch;
  } cases[] = {
      // While the loop runs the request travels through it, which sets the flag.
      {"loop running", When::kLoopRunning, true, true, true, true},
      // The loop was asked to quit and returns before the posted job runs.
      {"loop quitting", When::kLoopRunning, false, true, true, true},
      // The loop has ended: a posted job would never run, so it is recorded.
      {"exit clean-up under way", When::kDuringExitCleanUp, false, false, true, true},
      {"after the decision", When::kAfterDecision, false, false, false, false},
  };
  for (const auto& c : cases) {
    RestartGate gate;
    bool posted = false;
    bool accepted = false;
    // Requests come from the update-check thread, never the main thread.
    auto request = [&] {
      std::thread([&] { accepted = gate.request([&] { posted = true; }); }).join();
    };
    if (c.when == When::kLoopRunning) request();
    gate.loop_ended();
    if (c.when == When::kDuringExitCleanUp) request();
    const bool relaunch = gate.decide(/*restart_flag=*/posted && c.job_runs);
    if (c.when == When::kAfterDecision) request();
    EXPECT_EQ(posted, c.posted) << c.name;
    EXPECT_EQ(accepted, c.accepted) << c.name;
    EXPECT_EQ(relaunch, c.relaunch) << c.name;
  }
}

TEST(RestartGate, NoRequestNoRelaunch) {
  RestartGate gate;
  gate.loop_ended();
  EXPECT_FALSE(gate.decide(false));
}

}  // namespace
}  // namespace vt
