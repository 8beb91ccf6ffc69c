#pragma once
// Runs a script's function Main in a fresh scripter; a compile or run error becomes an exception that
// names the line.
#include <string>

#include "classlib/exception.h"
#include "script/scripter.h"

inline script::Variant RunMain(const std::string& source) {
  script::TDCScripter s;
  s.SetLanguage("DelphiScript");
  std::string error;
  s.OnError = [&](script::TDCScripter*, const script::TExcepInfo& info, int32_t, int32_t line, bool& handled) {
    if (error.empty()) error = "line " + std::to_string(line) + ": " + info.Description;
    handled = true;
  };
  s.SetScriptText(source);
  script::Variant result;
  s.CallFunction("Main", result);
  if (!error.empty()) throw classlib::Exception(error);
  return result;
}
