// The high-resolution timer: lower bounds only (a loaded machine may always wait longer), and the CPU a
// long wait costs.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "fpga/high_res_timer.h"

using fpga::THighResTimer;

namespace {

int64_t ThreadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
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

TEST(HighResTimer, ALongWaitSleepsMostOfTheTime) {
  THighResTimer timer;
  timer.SetEnabled(true);
  int64_t cpu = ThreadCpuMicroseconds();
  timer.WaitMicroseconds(100000);
  EXPECT_LT(ThreadCpuMicroseconds() - cpu, 20000);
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
