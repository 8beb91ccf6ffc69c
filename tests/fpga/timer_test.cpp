// The high-resolution timer: lower bounds only (a loaded machine may always wait longer), and that a long
// wait sleeps.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "fpga/high_res_timer.h"

using fpga::THighResTimer;

namespace {

// The times the calling thread blocked.
long VoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(HighResTimer, StartsCalibratedAndDisabled) {
  THighResTimer timer;
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Resolution(), timer.MinAccuracy());
  EXPECT_EQ(timer.Accuracy(), 0u);
  EXPECT_EQ(timer.ThreadClass(), fpga::tcNormal);
  EXPECT_EQ(timer.UseTSC(), timer.TSC());
  EXPECT_GT(timer.CountSpeed(), 0.0);
  EXPECT_EQ(timer.MicrosecondsToCounts(1000), std::llround(1000 * timer.CountSpeed()));
  timer.SetUseTSC(false);
  EXPECT_FALSE(timer.UseTSC());
  EXPECT_DOUBLE_EQ(timer.CountSpeed(), 1000.0);  // the monotonic clock counts nanoseconds
}

TEST(HighResTimer, WaitsLastAtLeastTheirLength) {
  THighResTimer timer;
  timer.SetEnabled(true);
  for (uint32_t us : {50u, 2500u, 20000u}) {
    auto start = std::chrono::steady_clock::now();
    timer.WaitMicroseconds(us);
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // The counter is calibrated against the clock that measures here: allow for the calibration's error.
    EXPECT_GE(took.count(), us - us / 100 - 1) << us;
  }
}

// A wait that spins never gives the processor up; one that sleeps on the 1 ms ticks does so about once a
// tick, and still dozens of times when a loaded machine wakes it late. What the wait costs in processor time
// depends on the load: bench_timer measures it.
TEST(HighResTimer, ALongWaitSleepsOnTheTicks) {
  THighResTimer timer;
  timer.CountSpeed();  // the calibration of the construction over
  timer.SetEnabled(true);
  const long before = VoluntarySwitches();
  timer.WaitMicroseconds(100000);
  EXPECT_GE(VoluntarySwitches() - before, 5);
}

TEST(HighResTimer, DisablingJoinsTheThread) {
  size_t before = ThreadCount();
  THighResTimer timer;
  timer.CountSpeed();  // waits for the calibration of the construction
  EXPECT_EQ(ThreadCount(), before);
  timer.SetEnabled(true);
  EXPECT_EQ(ThreadCount(), before + 1);
  ASSERT_NE(timer.Thread(), nullptr);
  timer.SetResolution(2);
  EXPECT_EQ(timer.Thread()->Period(), 2u);
  timer.SetEnabled(false);
  EXPECT_EQ(timer.Thread(), nullptr);
  EXPECT_EQ(ThreadCount(), before);
  timer.SetEnabled(false);  // again: nothing
  EXPECT_FALSE(timer.Enabled());
}

}  // namespace
