#include "script_command.h"

#include <QApplication>
#include <iostream>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "controls/script_forms/script_forms.h"
#include "platform/platform.h"
#include "script/script.h"
#include "script/script_unit.h"
#include "script/scripter.h"

int RunScriptCommand(const std::vector<std::string>& args, int& argc, char** argv) {
  std::string file;
  int answer = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--modal-answer") {
      if (i + 1 == args.size() || (args[i + 1] != "ok" && args[i + 1] != "cancel")) {
        std::cerr << "qhost: --modal-answer takes ok or cancel\n";
        return 2;
      }
      answer = args[++i] == "ok" ? 1 : 2;  // mrOk, mrCancel
    } else if (file.empty() && args[i].rfind("--", 0) != 0) {
      file = args[i];
    } else {
      std::cerr << "qhost: script takes one script file and --modal-answer ok|cancel\n";
      return 2;
    }
  }
  if (file.empty()) {
    std::cerr << "qhost: script takes one script file\n";
    return 2;
  }
  QApplication app(argc, argv);
  classlib::Initialize();
  platform::Initialize();
  script::Initialize();
  controls::RegisterScriptForms();
  controls::SetScriptFormModalAnswer(answer);
  int result = 0;
  {
    script::TDCScripter s;
    s.SetScriptFile(file);
    s.ModalRun = true;
    s.UseExceptions = true;
    try {
      script::Variant r;
      s.CallFunction("", r);
      if (s.Stopped()) result = 1;
      if (auto* form = dynamic_cast<script::TCustomForm*>(s.Module()))
        std::cout << "ModalResult=" << form->ModalResult << "\n";
    } catch (...) {
      std::cerr << "qhost: " << classlib::CurrentExceptionMessage() << "\n";
      result = 1;
    }
  }
  controls::UnregisterScriptForms();
  script::Finalize();
  platform::Finalize();
  classlib::Finalize();
  return result;
}
