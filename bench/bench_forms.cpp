// Loading a script form whose tree list has many columns (a form file as a generator writes it): the time
// has to grow with the number of columns, not with its square. Compare the time per column at the two
// sizes of one run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>

#include "bindings/classlib/classlib_bindings.h"
#include "classlib/classlib.h"
#include "controls/script_forms/script_forms.h"
#include "script/script.h"
#include "script/scripter.h"

namespace {

namespace fs = std::filesystem;

// A form with one tree list of that many columns, and its script, in a folder of their own.
fs::path WriteForm(int columns) {
  char folder[] = "/tmp/quill_bench_forms_XXXXXX";
  if (!::mkdtemp(folder)) return {};
  std::ofstream dfm(fs::path(folder) / "Unit1.dfm");
  dfm << "object Form1: TForm1\n  ClientWidth = 400\n  ClientHeight = 300\n  object TreeList1: TXPTreeList\n"
         "    Left = 8\n    Top = 8\n    Width = 380\n    Height = 280\n    Columns = <";
  for (int i = 0; i < columns; ++i)
    dfm << "\n      item\n        Caption = 'Column " << i << "'\n        Width = " << 40 + i % 50 << "\n      end";
  dfm << ">\n  end\nend\n";
  std::ofstream(fs::path(folder) / "Unit1.pas") << "begin\nend.\n";
  return folder;
}

void BM_LoadTreeListColumns(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const fs::path folder = WriteForm(columns);
  for (auto _ : state) {
    script::TDCScripter scripter;
    scripter.SetScriptFile((folder / "Unit1.pas").string());
    scripter.Compile();
    if (!scripter.Module()) state.SkipWithError("the form did not load");
  }
  // seconds per column: equal at both sizes when the load is linear
  state.counters["per_column"] = benchmark::Counter(
      static_cast<double>(columns), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  fs::remove_all(folder);
}
BENCHMARK(BM_LoadTreeListColumns)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  classlib::Initialize();
  script::Initialize();
  bindings::RegisterClasslibBindings();
  controls::RegisterScriptForms();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  controls::UnregisterScriptForms();
  script::Finalize();
  classlib::Finalize();
  return 0;
}
