// What a long wait of the high-resolution timer costs the waiting thread: the CPU column against the
// wall time of a 100 ms wait (sleeping on the 1 ms ticks and spinning only through the last tick). On a
// loaded machine the CPU figure grows with the cost of each wake-up; compare runs of one machine.
#include <benchmark/benchmark.h>

#include "fpga/high_res_timer.h"

namespace {

void BM_LongWait(benchmark::State& state) {
  fpga::THighResTimer timer;
  timer.CountSpeed();  // the calibration of the construction over
  timer.SetEnabled(true);
  for (auto _ : state) timer.WaitMicroseconds(static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(BM_LongWait)->Arg(100000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
