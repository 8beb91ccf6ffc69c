// Objects a script keeps: a script makes N string lists, holds them all in an array, then frees them. The
// engine tracks each object it hands a script until it goes, so the cost per object must not grow with
// the number held: the figures at 10,000 and 40,000 objects, and the fitted growth, say whether it does
// (4x the objects should take about 4x the time).
#include <benchmark/benchmark.h>

#include <string>

#include "bindings/bindings.h"
#include "classlib/classlib.h"
#include "design/design.h"
#include "fpga/fpga.h"
#include "platform/platform.h"
#include "rtl/rtl.h"
#include "script/script.h"
#include "script/scripter.h"

namespace {

void MakeAndFreeHeldObjects(benchmark::State& state) {
  // the libraries as dsrun starts them
  classlib::Initialize();
  platform::Initialize();
  script::Initialize();
  rtl::Initialize();
  fpga::Initialize();
  design::Initialize();
  bindings::Initialize();
  const std::string n = std::to_string(state.range(0));
  script::TDCScripter s;
  s.SetLanguage("DelphiScript");
  s.SetScriptText("var A: array[1.." + n + "] of Variant;\n"
                  "function Run;\n"
                  "var I;\n"
                  "begin\n"
                  "  for I := 1 to " + n + " do A[I] := TStringList.Create;\n"
                  "  for I := 1 to " + n + " do A[I].Add('x');\n"
                  "  for I := 1 to " + n + " do A[I].Free;\n"
                  "  Result := I;\n"
                  "end;\n");
  s.Prepare();
  for (auto _ : state) {
    script::Variant r;
    s.CallFunction("Run", r);
    if (r.IsEmpty()) state.SkipWithError("the script did not run");
  }
  state.SetComplexityN(state.range(0));
  state.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
  s.Reset();
  bindings::Finalize();
  design::Finalize();
  fpga::Finalize();
  rtl::Finalize();
  script::Finalize();
  platform::Finalize();
  classlib::Finalize();
}
BENCHMARK(MakeAndFreeHeldObjects)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
