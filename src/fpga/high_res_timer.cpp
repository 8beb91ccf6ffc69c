/*
 * Waits a given number of microseconds by sleeping on a worker thread's ticks and then spinning on
 * a counter. The constructor picks the counter and, for the time-stamp counter, measures its speed
 * on a second thread; calls that need the speed first join that thread through Calibrated.
 * SetEnabled creates and destroys the worker, whose loop stores the counter value of a tick and
 * then wakes the waiters. WaitMicroseconds compares that value with its target to tell when
 * sleeping has become too coarse.
 */
#include "fpga/high_res_timer.h"

#include <time.h>

#include <chrono>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QL_HAVE_TSC 1
#endif

namespace fpga {

namespace {

int64_t MonotonicNanoseconds(void*) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#ifdef QL_HAVE_TSC
int64_t TimeStampCounter(void*) { return static_cast<int64_t>(__rdtsc()); }
#endif

// Ticks of the monotonic clock per microsecond.
constexpr double cMonotonicPerMicrosecond = 1000.0;

}  // namespace

bool ProcessorHasTSC() {
#ifdef QL_HAVE_TSC
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) < 1) return false;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & (1u << 4)) != 0;
#else
  return false;
#endif
}

// ---------------------------------------------------------------- worker

TMMTimerThread::~TMMTimerThread() { TerminateAndWait(); }

// The thread must not be running: assigning over a joinable std::thread ends the program.
void TMMTimerThread::Start() {
  FTerminated = false;
  FThread = std::thread([this] { Execute(); });
}

void TMMTimerThread::TerminateAndWait() {
  FTerminated = true;
  if (FThread.joinable()) FThread.join();
}

void TMMTimerThread::SetPeriod(uint32_t Milliseconds) {
  // A period of 0 would leave the loop running without a pause.
  FPeriod = Milliseconds ? Milliseconds : 1;
  FRestart = true;
}

void TMMTimerThread::SetAccuracy(uint32_t Milliseconds) {
  FAccuracy = Milliseconds;
  FRestart = true;
}

int64_t TMMTimerThread::LastTick() const {
  std::shared_lock lock(FTickLock);
  return FLastTick;
}

bool TMMTimerThread::WaitForTick(uint32_t Milliseconds) {
  std::unique_lock lock(FEventLock);
  uint64_t seen = FTickCount;
  // Comparing counts ignores spurious wake-ups and a tick that came before the call.
  return FTickEvent.wait_for(lock, std::chrono::milliseconds(Milliseconds), [&] { return FTickCount != seen; });
}

void TMMTimerThread::Execute() {
  // The periodic timer: absolute deadlines, so that the period does not drift with the work of a tick.
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  FRestart = false;
  while (!FTerminated) {
    if (FRestart.exchange(false)) clock_gettime(CLOCK_MONOTONIC, &next);
    next.tv_nsec += static_cast<long>(FPeriod.load()) * 1000000L;
    // A long period can carry more than once: 0.7 s plus 1500 ms is 2,200,000,000 ns, which
    // becomes 2 s and 200,000,000 ns.
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    // The deadline is absolute, so a sleep broken by a signal is simply repeated.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
    int64_t now = FCounter(FArg);
    {
      // Stored before the count goes up, so that a woken waiter reads this tick's value or a later
      // one.
      std::unique_lock lock(FTickLock);
      FLastTick = now;
    }
    {
      std::lock_guard lock(FEventLock);
      ++FTickCount;
    }
    FTickEvent.notify_all();
  }
}

// ---------------------------------------------------------------- timer

THighResTimer::THighResTimer(classlib::TComponent* AOwner) : classlib::TComponent(AOwner) {
  // Linux timers keep 1 ms periods; that is both the finest and the default period here.
  FMinAccuracy = 1;
  FMinResolution = 1;
  FResolution = FMinAccuracy;
  FTSC = ProcessorHasTSC();
  FUseTSC = FTSC;
  SelectCounter();
  FResolutionTicks = Counts(FResolution * 1000);
  // A calibration takes a tenth of a second, most of it asleep: it need not hold the creator up.
  if (FUseTSC) FCalibration = std::thread([this] { DoCalibrate(100); });
}

THighResTimer::~THighResTimer() {
  // Destroying a joinable std::thread would end the program, and a running calibration still uses
  // the members.
  Calibrated();
  SetEnabled(false);
}

void THighResTimer::SelectCounter() {
#ifdef QL_HAVE_TSC
  FCounter = FUseTSC ? &TimeStampCounter : &MonotonicNanoseconds;
#else
  FCounter = &MonotonicNanoseconds;
#endif
}

void THighResTimer::Calibrate(uint32_t Milliseconds) {
  Calibrated();
  DoCalibrate(Milliseconds);
}

// Runs on the calibration thread as well, so it must use Counts: MicrosecondsToCounts would make
// the thread join itself.
void THighResTimer::DoCalibrate(uint32_t Milliseconds) {
  FCountSpeed = cMonotonicPerMicrosecond;
  if (FUseTSC) {
    // The process's priority is left alone: raising it needs privileges a user seldom has here.
    timespec settle{0, 10 * 1000000L};
    nanosleep(&settle, nullptr);
    int64_t t0 = FCounter(this), p0 = MonotonicNanoseconds(nullptr);
    timespec span{static_cast<time_t>(Milliseconds / 1000), static_cast<long>(Milliseconds % 1000) * 1000000L};
    nanosleep(&span, nullptr);
    int64_t t1 = FCounter(this), p1 = MonotonicNanoseconds(nullptr);
    double elapsed = static_cast<double>(p1 - p0) / cMonotonicPerMicrosecond;
    // Uses the time that really passed, not the time asked for: 300,000,000 ticks in 100,000
    // microseconds give 3000 a microsecond.
    if (elapsed > 0) FCountSpeed = static_cast<double>(t1 - t0) / elapsed;
  }
  FResolutionTicks = Counts(FResolution * 1000);
}

int64_t THighResTimer::Counts(uint32_t Microseconds) const {
  return std::llround(static_cast<double>(Microseconds) * FCountSpeed);
}

int64_t THighResTimer::MicrosecondsToCounts(uint32_t Microseconds) const {
  Calibrated();
  return Counts(Microseconds);
}

void THighResTimer::SetAccuracy(uint32_t Value) {
  FAccuracy = Value;
  if (FThread) FThread->SetAccuracy(Value);
}

void THighResTimer::SetResolution(uint32_t Value) {
  Calibrated();
  FResolution = Value ? Value : 1;
  FResolutionTicks = MicrosecondsToCounts(FResolution * 1000);
  if (FThread) FThread->SetPeriod(FResolution);
}

void THighResTimer::SetUseTSC(bool Value) {
  Calibrated();
  // The worker keeps the counter it was created with, so the choice is fixed while it runs.
  if (Value != FUseTSC && FTSC && !FThread) {
    FUseTSC = Value;
    SelectCounter();
  }
  Calibrate(100);
}

void THighResTimer::SetEnabled(bool Value) {
  if (Value == Enabled()) return;
  if (Value) {
    FThread = std::make_unique<TMMTimerThread>(FCounter, this);
    FThread->SetAccuracy(FAccuracy);
    FThread->SetPeriod(FResolution);
    FThread->Start();
  } else {
    FThread->TerminateAndWait();
    FThread.reset();
  }
}

void THighResTimer::WaitMicroseconds(uint32_t Microseconds) {
  Calibrated();
  int64_t start = Counter();
  // Without a worker there are no ticks to sleep on and the call returns at once.
  if (!FThread) return;
  int64_t target = start + MicrosecondsToCounts(Microseconds);
  bool maySleep = true;
  while (Counter() < target) {
    if (!maySleep) continue;
    // With 1 ms ticks of 1,000,000 counts and a target 2,500,000 counts ahead, a last tick at
    // 1,400,000 still allows a sleep (1,500,000 is not below it); one at 2,400,000 starts the
    // spin.
    if (target - FResolutionTicks < FThread->LastTick())
      maySleep = false;
    else
      FThread->WaitForTick(2 * FResolution);
  }
}

}  // namespace fpga
