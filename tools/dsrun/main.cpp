// dsrun [--syntax] [--save FILE] SCRIPT  /  dsrun [--save FILE] --load FILE [SCRIPT]
// Compiles the script (or loads a saved program) and runs its main block; Write and Writeln go to standard
// output. An error prints "SCRIPT:LINE:CHAR: message" on standard error (a loaded program's errors name
// SCRIPT when it is given, else the program's file; an error in an include file names that file); a compile
// error exits with 2, a run error with 1;
// success exits with 0. A script or saved program that cannot be read or loaded prints the reason after the
// file's name and exits with 2.
// --syntax checks the script instead of running it: every error it finds goes to standard error in the
// same form, one a line, and any error exits with 2. A clean script is then compiled for --save.
// --save writes the program whole or not at all: one that cannot be written (a full disk, the file-size
// limit, no regular file in its place) says which file and why, keeps the file saved before, runs nothing
// and exits with 2.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include "bindings/bindings.h"
#include "classlib/classlib.h"
#include "classlib/sysutils.h"
#include "design/design.h"
#include "fpga/fpga.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "rtl/rtl.h"
#include "script/delphi_runner.h"
#include "script/script.h"
#include "script/scripter.h"

namespace {

const char kUsage[] =
    "usage: dsrun [--syntax] [--save FILE] SCRIPT\n"
    "       dsrun [--save FILE] --load FILE [SCRIPT]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 64;
}

struct TFailure {
  bool Set = false;
  int32_t Line = 0, Char = 0;
  std::string Text;
  std::string File;  // the include file the place lies in; empty for the script's own
};

// One error a line, as "FILE:LINE:CHAR: message".
void PrintError(const std::string& file, int32_t line, int32_t ch, std::string text) {
  const std::string message = script::ErrorLine(file, line, ch, std::move(text)) + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
}

// A start fills the heap page by page (a script that reaches every binding library registers some half a
// megabyte of names and records; an empty one still some 350 KB of the engine's own), and the libraries' tables
// fill the zeroed data. Where a page fault costs several microseconds (virtual machines), the faults cost more
// than the work does: the heap grows at once by what a start that registers everything needs, and its pages and
// those of the zeroed data come in one call each instead of one fault a page. Before the libraries' static
// initialisers, which make the first registries.
extern "C" char __bss_start[], _end[];  // the program's zeroed data (defined by the linker)

[[gnu::constructor(101)]] void PrefaultStart() {
  platform::MakePagesPresent(__bss_start, _end);
  constexpr size_t kStart = 768 * 1024;
  mallopt(M_TOP_PAD, kStart);  // a growth of the heap adds this much (and a trim leaves it)
  char* const before = static_cast<char*>(sbrk(0));
  // below the size malloc maps on its own: a block the heap's top may not hold makes the heap grow
  constexpr size_t kProbe = 96 * 1024;
  void* probes[4] = {};
  for (void*& p : probes) {
    p = std::malloc(kProbe);
    if (static_cast<char*>(sbrk(0)) != before) break;
  }
  for (void* p : probes) std::free(p);
  char* const after = static_cast<char*>(sbrk(0));
  // from the page the old top lies in: its rest is the heap's too
  if (after > before)
    platform::MakePagesPresent(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(before) & ~uintptr_t{4095}),
                               after);
}

bool CheckSyntax(const std::string& file) {
  classlib::TStringList lines;
  try {
    lines.LoadFromFile(file);
  } catch (const std::exception& e) {
    PrintError(file, 0, 0, e.what());
    return false;
  }
  auto* runner = new script::TDelphiRunner(nullptr, file);
  runner->SyntaxCheck = true;
  bool clean = true;
  std::string failure;
  try {
    runner->Compile(lines, file);
  } catch (const std::exception& e) {
    clean = false;
    failure = e.what();
  }
  for (const script::TScriptError& e : runner->SyntaxErrors())
    PrintError(e.FileName.empty() ? e.UnitName : e.FileName, e.Line, e.Char, e.Message);
  if (!clean && runner->SyntaxErrors().empty())
    PrintError(runner->LastErrorFile().empty() ? file : runner->LastErrorFile(), 0, 0, failure);
  runner->Release();
  return clean;
}

}  // namespace

int main(int argc, char** argv) {
  std::string save, load, script;
  bool syntax = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") return std::fputs(kUsage, stdout), 0;
    if (a == "--save" && i + 1 < argc) save = argv[++i];
    else if (a == "--load" && i + 1 < argc) load = argv[++i];
    else if (a == "--syntax") syntax = true;
    else if (!a.empty() && a[0] == '-') return Usage();
    else if (script.empty()) script = a;
    else return Usage();
  }
  if (script.empty() && load.empty()) return Usage();

  // the module's start-up order, without the libraries that need Qt
  classlib::Initialize();
  platform::Initialize();
  script::Initialize();
  rtl::Initialize();
  fpga::Initialize();
  design::Initialize();
  bindings::Initialize();
  int exitCode = 0;
  if (syntax && !script.empty() && !CheckSyntax(script)) exitCode = 2;
  if (exitCode == 0) {
    script::TDCScripter s;
    s.SetLanguage("DelphiScript");
    // No widgets here: a form file beside the script is read, but the form is made only by qhost script.
    s.OnAutoCreateForm = [](script::TDCScripter*, const std::string&, const std::string&, bool& create) {
      create = false;
    };
    TFailure failure;
    // where the lines of the messages are
    std::string place = script.empty() ? load : script;
    s.OnError = [&](script::TDCScripter*, const script::TExcepInfo& info, int32_t ch, int32_t line, bool& handled) {
      if (!failure.Set) {
        failure.Set = true;
        failure.Line = line;
        failure.Char = ch;
        failure.Text = info.Source.empty() ? info.Description : info.Source + ": " + info.Description;
        failure.File = s.ErrorFile();
      }
      handled = false;
    };
    try {
      if (!load.empty()) {
        s.LoadCompiledFromFile(load);
      } else {
        s.SetScriptFile(script);
        s.Compile();
      }
      if (!s.GetRunner()) throw classlib::Exception("The script could not be prepared");
    } catch (const std::exception& e) {
      if (!failure.Set) {
        failure.Set = true;
        failure.Text = e.what();
        failure.File = s.ErrorFile();
        // a program that cannot be loaded is named itself
        if (!load.empty()) place = load;
      }
      PrintError(failure.File.empty() ? place : failure.File, failure.Line, failure.Char, failure.Text);
      exitCode = 2;
    }
    if (exitCode == 0 && !save.empty()) {
      try {
        s.SaveCompiledToFile(save);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        exitCode = 2;
      }
    }
    if (exitCode == 0 && !syntax) {
      try {
        script::Variant result;
        s.CallFunction("", result);
      } catch (const std::exception& e) {
        if (!failure.Set) {
          failure.Set = true;
          failure.Text = e.what();
        }
      }
      std::fflush(stdout);
      if (failure.Set) {
        PrintError(failure.File.empty() ? place : failure.File, failure.Line, failure.Char, failure.Text);
        exitCode = 1;
      }
    }
  }
  bindings::Finalize();
  design::Finalize();
  fpga::Finalize();
  rtl::Finalize();
  // The engine's registries are not freed one by one here: the process ends now and the system takes the
  // memory back as a whole. Freeing them is the module's unload path, which tests run under LSan.
  platform::Finalize();
  classlib::Finalize();
  // Nor are the libraries' static tables destroyed one by one: the output is flushed and the process ends.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
