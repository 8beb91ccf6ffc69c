#pragma once
// A calibrated counter and a precise wait in microseconds: the wait sleeps on the ticks of a worker thread
// while a whole tick still fits before the target and spins on the counter for the rest. The counter is
// the processor's time-stamp counter where CPUID reports one, else the monotonic clock in nanoseconds.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "classlib/component.h"

namespace fpga {

enum TThreadClass : int32_t { tcIdle, tcNormal, tcHigh, tcRealTime };
enum TThreadPriority : int32_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TCounterFunction = int64_t (*)(void* Arg);

// Ticks every period (milliseconds) until terminated, keeping the counter value of the latest tick.
class TMMTimerThread {
 public:
  TMMTimerThread(TCounterFunction Counter, void* Arg) : FCounter(Counter), FArg(Arg) {}
  ~TMMTimerThread();
  void Start();
  // Asks the loop to end and waits for it.
  void TerminateAndWait();
  void SetPeriod(uint32_t Milliseconds);
  void SetAccuracy(uint32_t Milliseconds);
  uint32_t Period() const { return FPeriod; }
  uint32_t Accuracy() const { return FAccuracy; }
  int64_t LastTick() const;
  // Waits for the next tick at most Milliseconds; True when one came.
  bool WaitForTick(uint32_t Milliseconds);
  bool Running() const { return FThread.joinable(); }

 private:
  void Execute();

  TCounterFunction FCounter;
  void* FArg;
  std::atomic<uint32_t> FPeriod{1};
  std::atomic<uint32_t> FAccuracy{0};
  std::atomic<bool> FRestart{false};
  std::atomic<bool> FTerminated{false};
  mutable std::shared_mutex FTickLock;
  int64_t FLastTick = 0;
  std::mutex FEventLock;
  std::condition_variable FTickEvent;
  uint64_t FTickCount = 0;
  std::thread FThread;
};

class THighResTimer : public classlib::TComponent {
 public:
  explicit THighResTimer(classlib::TComponent* AOwner = nullptr);
  ~THighResTimer() override;

  uint32_t Accuracy() const { return FAccuracy; }
  void SetAccuracy(uint32_t Value);
  double CountSpeed() const {
    Calibrated();
    return FCountSpeed;
  }
  bool Enabled() const { return FThread != nullptr; }
  void SetEnabled(bool Value);
  uint32_t MinAccuracy() const { return FMinAccuracy; }
  uint32_t MinResolution() const { return FMinResolution; }
  uint32_t Resolution() const { return FResolution; }
  void SetResolution(uint32_t Value);
  TThreadClass ThreadClass() const { return FThreadClass; }
  void SetThreadClass(TThreadClass Value) { FThreadClass = Value; }
  TThreadPriority ThreadPriority() const { return FThreadPriority; }
  void SetThreadPriority(TThreadPriority Value) { FThreadPriority = Value; }
  bool UseTSC() const { return FUseTSC; }
  void SetUseTSC(bool Value);
  bool TSC() const { return FTSC; }

  void Calibrate(uint32_t Milliseconds);
  int64_t MicrosecondsToCounts(uint32_t Microseconds) const;
  void WaitMicroseconds(uint32_t Microseconds);
  int64_t Counter() const { return FCounter(const_cast<THighResTimer*>(this)); }
  // The worker while enabled (tests).
  const TMMTimerThread* Thread() const { return FThread.get(); }

 private:
  void SelectCounter();
  void DoCalibrate(uint32_t Milliseconds);
  int64_t Counts(uint32_t Microseconds) const;
  // The calibration of the construction runs beside the caller; whatever needs its result waits for it.
  void Calibrated() const {
    if (FCalibration.joinable()) FCalibration.join();
  }

  uint32_t FAccuracy = 0;
  double FCountSpeed = 1000.0;
  uint32_t FMinAccuracy = 1;
  uint32_t FMinResolution = 1;
  uint32_t FResolution = 1;
  int64_t FResolutionTicks = 0;
  TThreadClass FThreadClass = tcNormal;
  TThreadPriority FThreadPriority = tpNormal;
  bool FUseTSC = false;
  bool FTSC = false;
  TCounterFunction FCounter = nullptr;
  std::unique_ptr<TMMTimerThread> FThread;
  mutable std::thread FCalibration;
};

// Whether CPUID reports a time-stamp counter.
bool ProcessorHasTSC();

}  // namespace fpga
