// Option evaluation: a full pass (defaults, then every condition and Selected script) over the sample
// product and over a generated toolchain of 1,000 options in 20 groups, with the compiled-script cache and
// without it; and the making of a script context from a warm cache against compiling the same scripts.
// The option page: one row changed on the generated toolchain (its change script, then the conditions
// again), which should cost no more than 1.5 full passes: rows are updated in place, never rebuilt.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "classlib/classlib.h"
#include "host/stub/workspace.h"
#include "manager/option_page.h"
#include "manager/option_page_rows.h"
#include "script/script.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/option_visitors.h"
#include "toolchain/project.h"
#include "toolchain/script_cache.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"

using namespace toolchain;

namespace {

std::string gHome;         // private per-user folders: the registry and the cache files
std::string gGenerated;    // the product folder of the generated toolchain
const std::string kSample = QUILL_SOURCE_DIR "/examples/product";

// 20 groups of 50 options: texts adding to their tool's command line, choices, conditions that read an
// earlier option, some that read a later one, and freeze conditions.
std::string GeneratedDefinition() {
  std::string x = "<?xml version=\"1.0\"?>\n<tool_chain><name>Generated</name><abbrev>GEN</abbrev>"
                  "<obj_suffix>.o</obj_suffix>\n<global_scripts>function Flag(S: String): String;\nbegin\n"
                  "  Result := '-' + S;\nend;\n</global_scripts>\n<tool_definitions>"
                  "<tool id=\"CC\"><suffix_src value=\".c\"/><suffix_dest value=\".o\"/></tool>"
                  "<tool id=\"LK\"><suffix_src value=\".o\"/><suffix_dest value=\".elf\"/></tool>"
                  "</tool_definitions>\n<options>\n";
  int n = 0;
  for (int g = 0; g < 20; ++g) {
    x += "<group id=\"G" + std::to_string(g) + "\"><tool_id id_ref=\"" + (g % 2 ? "LK" : "CC") + "\"/>\n";
    for (int k = 0; k < 50; ++k, ++n) {
      std::string id = "O" + std::to_string(n);
      if (k % 5 == 0) {
        x += "<choices id=\"" + id + "\" state=\"" + id + "_b\">";
        for (const char* c : {"a", "b", "c"})
          x += "<choice id=\"" + id + "_" + c + "\"><makefile_generator><selected>Gobal.AddToolCmdOption(Flag('" + id +
               c + "'));</selected></makefile_generator></choice>";
        x += "</choices>\n";
        continue;
      }
      x += "<text id=\"" + id + "\" state=\"v" + std::to_string(n) + "\"" +
           (k == 4 ? " on_change=\"Gobal.AddLineToMakeFile('changed');\"" : "") + ">";
      if (k % 10 == 1 && n > 0) x += "<generate_option if=\"O" + std::to_string(n - 1) + ".Selected\"/>";
      if (k % 25 == 3) x += "<generate_option if=\"O" + std::to_string(n + 3) + ".Selected\"/>";
      if (k % 7 == 2) x += "<freeze_state if=\"not O" + std::to_string(n - 2) + ".Selected\" state=\"frozen\"/>";
      x += "<makefile_generator><selected>Gobal.AddToolCmdOption('-o" + std::to_string(n) + "=' + " + id +
           ".State);</selected></makefile_generator></text>\n";
    }
    x += "</group>\n";
  }
  return x + "</options>\n</tool_chain>\n";
}

std::unique_ptr<TProject> Open(const std::string& productDir) {
  return TProject::Create(nullptr, productDir, "/w/p/a.c;/w/p/b.s");
}

void FullPass(TEmbOptionsScriptor& s) {
  s.Reset();
  TOptionGroup& root = *s.Toolchain->Options->VisitRoot;
  {
    TLoadDefaultOptionsVisitor defaults(&s, s.Toolchain);
    root.Accept(defaults);
  }
  TScriptEvalVisitor eval(&s, s.Toolchain);
  eval.CanWriteFiles = false;
  root.Accept(eval);
}

void BM_FullEvaluation(benchmark::State& state, const std::string* productDir, bool cache) {
  SetScriptCacheEnabled(cache);
  auto project = Open(*productDir);
  TEmbOptionsScriptor s(nullptr, project->CurrentToolchain, project.get(), true, "");
  if (s.UsesCache() != cache) state.SkipWithError("the cache did not load");
  for (auto _ : state) {
    FullPass(s);
    benchmark::DoNotOptimize(s.GlobalVar->GetToolCmdOption("CC"));
  }
  SetScriptCacheEnabled(true);
}

// A context whose compiled program is loaded from a fresh cache (checking the record on the way).
void BM_ContextFromWarmCache(benchmark::State& state, const std::string* productDir) {
  SetScriptCacheEnabled(true);
  auto project = Open(*productDir);
  UpdateCaches(project.get());
  for (auto _ : state) {
    TEmbOptionsScriptor s(nullptr, project->CurrentToolchain, project.get(), true, "");
    if (!s.UsesCache()) state.SkipWithError("the cache did not load");
    benchmark::DoNotOptimize(s.Scripter->GetRunner());
  }
}

// A context on a cold cache: the program is compiled, saved and recorded, then loaded.
void BM_ContextFromColdCache(benchmark::State& state, const std::string* productDir) {
  SetScriptCacheEnabled(true);
  auto project = Open(*productDir);
  const std::string cacheFile = CacheFileName(*project->CurrentToolchain);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(cacheFile);
    state.ResumeTiming();
    TEmbOptionsScriptor s(nullptr, project->CurrentToolchain, project.get(), true, "");
    if (!s.UsesCache()) state.SkipWithError("the cache did not load");
  }
}

// Compiling every script of the toolchain into one program, and nothing else.
void BM_CompileScripts(benchmark::State& state, const std::string* productDir) {
  auto project = Open(*productDir);
  TOptionsCacheVisitor visitor;
  project->CurrentToolchain->Accept(visitor);
  for (auto _ : state) {
    TDelphiScriptor s;
    s.SetScript(visitor.Lines);
    s.Scripter->Compile();
    if (!s.Scripter->GetRunner()) state.SkipWithError("the scripts did not compile");
  }
}

// One row of the first group changed through the inspector, as the user changes it.
void BM_PageRowChange(benchmark::State& state) {
  SetScriptCacheEnabled(true);
  host::TProjectFile file;
  auto hostProject = classlib::MakeInterfaced<host::TProject>(gHome + "/p.qprj", file);
  auto project = TProject::Create(hostProject.Get(), gGenerated, "");
  manager::TOptionPage page(project->GetProjectFileName(), true);
  page.Populate(project.get(), nullptr);
  page.FocusNode(page.Tree.Node(0));
  controls::TInspectorRow* row = nullptr;
  for (const auto& o : page.RowObservers())
    if (o->Option->Id == "O4") row = o->Row;
  if (!row) state.SkipWithError("no row for O4");
  const size_t rows = page.Inspector.AllRows().size();
  int i = 0;
  for (auto _ : state) {
    if (!page.Inspector.BeginEdit(row)) state.SkipWithError("the row is not editable");
    page.Inspector.EditText = i++ % 2 ? "x" : "y";
    page.Inspector.PostEdit();
    page.RowEdited(*row);
  }
  if (page.Inspector.AllRows().size() != rows) state.SkipWithError("the rows were rebuilt");
}

const std::string* Sample() { return &kSample; }
const std::string* Generated() { return &gGenerated; }

}  // namespace

int main(int argc, char** argv) {
  gHome = (std::filesystem::temp_directory_path() / ("quill-bench-options-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(gHome + "/generated/etc");
  setenv("HOME", gHome.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (gHome + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (gHome + "/cache").c_str(), 1);
  setenv("QUILLMARK_REGISTRY", (gHome + "/registry").c_str(), 1);
  gGenerated = gHome + "/generated";
  std::ofstream(gGenerated + "/etc/generated.tcc") << GeneratedDefinition();
  classlib::Initialize();
  script::Initialize();
  toolchain::Initialize();

  benchmark::RegisterBenchmark("FullEvaluation/sample/cache", BM_FullEvaluation, Sample(), true);
  benchmark::RegisterBenchmark("FullEvaluation/sample/no_cache", BM_FullEvaluation, Sample(), false);
  benchmark::RegisterBenchmark("FullEvaluation/generated_1000/cache", BM_FullEvaluation, Generated(), true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FullEvaluation/generated_1000/no_cache", BM_FullEvaluation, Generated(), false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OptionPage/generated_1000/row_change", BM_PageRowChange)
      ->Unit(benchmark::kMillisecond);
  for (const auto& [name, dir] : {std::pair<std::string, const std::string*>{"sample", Sample()}, {"generated_1000", Generated()}}) {
    benchmark::RegisterBenchmark(("Context/" + name + "/warm_cache").c_str(), BM_ContextFromWarmCache, dir)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Context/" + name + "/cold_cache").c_str(), BM_ContextFromColdCache, dir)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Compile/" + name).c_str(), BM_CompileScripts, dir)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  toolchain::Finalize();
  script::Finalize();
  std::filesystem::remove_all(gHome);
  return 0;
}
