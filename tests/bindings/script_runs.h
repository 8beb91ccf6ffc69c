#pragma once
// Running scripts for the binding tests: a script function in-process, a script file through dsrun.

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "platform/process.h"
#include "script/scripter.h"

namespace bindings_test {

// A DelphiScript scripter whose first compile or run error, with its line, lands in Error.
inline void UseDelphiScript(script::TDCScripter& s, std::string& error) {
  s.SetLanguage("DelphiScript");
  s.OnError = [&error](script::TDCScripter*, const script::TExcepInfo& info, int32_t, int32_t line, bool& handled) {
    if (error.empty()) error = "line " + std::to_string(line) + ": " + info.Description;
    handled = true;
  };
}

// The result of the script function Main; a compile or run error is raised with its line.
inline script::Variant RunMain(const std::string& source) {
  script::TDCScripter s;
  std::string error;
  UseDelphiScript(s, error);
  s.SetScriptText(source);
  script::Variant result;
  s.CallFunction("Main", result);
  if (!error.empty()) throw classlib::Exception(error);
  return result;
}

struct TRun {
  int ExitCode = -1;
  std::string Output;  // standard output and error as one
};

// Environment: the child's (NAME=value entries); none: a copy of ours.
inline TRun RunScriptFile(const std::string& Program, const std::string& File,
                          std::optional<std::vector<std::string>> Environment = {}) {
  platform::TSpawnOptions options;
  options.Program = Program;
  options.Arguments = {File};
  options.Environment = std::move(Environment);
  options.CaptureOutput = true;
  auto child = platform::TProcess::Spawn(options);
  TRun run;
  char buffer[4096];
  for (bool ended = false;;) {
    const size_t n = child->ReadOutput(buffer, sizeof buffer);
    run.Output.append(buffer, n);
    if (n > 0) continue;
    if (ended || child->OutputEnded()) break;
    ended = child->WaitForEnd(10);  // then one more read takes what is left
  }
  child->Reap();
  run.ExitCode = child->ExitCode();
  return run;
}

inline std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace bindings_test
