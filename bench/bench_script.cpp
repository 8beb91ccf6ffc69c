// Host-property traffic from a script: a registered host class, one instance as a named object, and a
// script that reads and writes its property a million times each.
#include <benchmark/benchmark.h>

#include "classlib/classlib.h"
#include "script/binding.h"
#include "script/script.h"
#include "script/scripter.h"

namespace {

class TBenchCounter : public classlib::TObject {
  QL_DECLARE_CLASS(TBenchCounter)
 public:
  int32_t Value = 0;
  int32_t GetValue() const { return Value; }
  void SetValue(int32_t v) { Value = v; }
};
QL_DEFINE_CLASS(TBenchCounter, classlib::TObject)

void HostPropertyGetsAndPuts(benchmark::State& state) {
  classlib::Initialize();
  script::Initialize();
  script::bind::TClassBinding<TBenchCounter>().Property("Value", &TBenchCounter::GetValue, &TBenchCounter::SetValue);
  TBenchCounter counter;
  script::TDCScripter s;
  s.SetLanguage("DelphiScript");
  s.SetScriptText(
      "procedure Run;\n"
      "var I: Integer;\n"
      "begin\n"
      "  for I := 1 to 1000000 do\n"
      "    Counter.Value := Counter.Value + 1;\n"
      "end;\n");
  s.AddNamedObject("Counter", &counter, true);
  s.Prepare();
  for (auto _ : state) {
    script::Variant r;
    s.CallFunction("Run", r);
  }
  if (counter.Value < 1000000) state.SkipWithError("the script did not run");
  state.counters["gets+puts/s"] = benchmark::Counter(2e6, benchmark::Counter::kIsIterationInvariantRate);
  s.Reset();
  script::Finalize();
  classlib::Finalize();
}
BENCHMARK(HostPropertyGetsAndPuts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
