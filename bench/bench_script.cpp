// Host-property traffic from a script: a registered host class, one instance as a named object, and a
// script that reads and writes its property a million times each.
#include <benchmark/benchmark.h>

#include <string>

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

// Compiling and loading a script of many small routines: the time per routine stays flat as the count grows
// (the figures at the two sizes, and the fitted growth, say whether it does).
void CompileManyRoutines(benchmark::State& state) {
  classlib::Initialize();
  script::Initialize();
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i)
    text += "function F" + std::to_string(i) + "(A, B);\nvar L;\nbegin\n  L := A + B;\n  Result := L * 2;\nend;\n\n";
  text += "begin\nend.\n";
  for (auto _ : state) {
    script::TDCScripter s;
    s.SetLanguage("DelphiScript");
    s.SetScriptText(text);
    s.Prepare();
    s.Reset();
  }
  state.SetComplexityN(state.range(0));
  state.counters["routines/s"] = benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
  script::Finalize();
  classlib::Finalize();
}
BENCHMARK(CompileManyRoutines)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
