#include "script_command.h"

#include <QApplication>
#include <filesystem>
#include <iostream>
#include <optional>

#include "bindings/bindings.h"
#include "bindings/forms/forms_bindings.h"
#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "controls/message_box.h"
#include "controls/script_forms/script_forms.h"
#include "design/design.h"
#include "fpga/fpga.h"
#include "host/qhost/host_application.h"
#include "host/qhost/library_module.h"
#include "host/qhost/outputs_command.h"
#include "host/qhost/qt_messages.h"
#include "host/sch/sch_editor.h"
#include "host/sch/sch_file.h"
#include "host/stub/host.h"
#include "platform/platform.h"
#include "rtl/client.h"
#include "rtl/forms/desktop_services.h"
#include "rtl/message_dialogs.h"
#include "rtl/rtl.h"
#include "script/delphi_runner.h"
#include "script/script.h"
#include "script/script_unit.h"
#include "script/scripter.h"

namespace {

int Usage(const std::string& Problem) {
  std::cerr << "qhost: " << Problem << "\n"
            << "usage: qhost [--yes | --no] script [--schematic S.qsch]... [--board B.qbd]... [--save] "
               "[--modal-answer ok|cancel] FILE.pas\n";
  return 2;
}

// The script with the libraries started as the module starts them, the schematic editor ("SCH") holding
// the schematics (the last one current), the board editor ("PCB", Kelvra.so) the boards (the last one
// current) and the library module loaded. 0 when the script ran through.
int RunScript(const std::string& File, const std::vector<std::string>& Schematics,
              const std::vector<std::string>& Boards, bool Save, host::TDialogAnswer Answer) {
  host::THost h;
  // Without a hook a box would take its default button unseen: a confirmation would say Yes by itself. The
  // hook goes before the host it may point into.
  struct TBoxesGo {
    ~TBoxesGo() { classlib::SetMessageBoxHook(nullptr); }
  } boxesGo;
  if (Answer == host::TDialogAnswer::Default) {
    // A box is a window on the display. Where the display stopped answering nobody can answer one there: it
    // is written to the terminal and a question takes No (Cancel), as where there was no display at all.
    classlib::SetMessageBoxHook([terminal = h.ConsoleDialogs(host::TDialogAnswer::No, std::cerr)](
                                    const std::string& caption, const std::string& text, classlib::TMsgDlgType type,
                                    unsigned buttons, int defaultButton) {
      if (qhost::DisplayGone()) return terminal(caption, text, type, buttons, defaultButton);
      qhost::TDisplayNeeded box;
      return controls::ShowMessageBox(caption, text, type, buttons, defaultButton);
    });
  } else {
    h.UseConsoleDialogs(Answer, std::cerr);
  }
  rtl::SetClient(h.ClientPtr().Get());
  // A board or schematic the editors cannot open is a file qhost cannot use.
  for (const std::string& b : Boards)
    if (!OpenBoardInEditor(h.Client(), classlib::ExpandFileName(b))) {
      rtl::SetClient(nullptr);
      return 2;
    }
  classlib::IPtr<schhost::TServer> editor = schhost::AddSchematicEditor(h.Client());
  std::vector<schhost::TSchematic> sheets;
  try {
    for (const std::string& s : Schematics) {
      sheets.push_back(schhost::LoadSchematic(s));
      editor->OpenDocument(sheets.back().Sheet);
    }
  } catch (...) {
    std::cerr << "qhost: " << classlib::CurrentExceptionMessage() << "\n";
    sheets.clear();
    rtl::SetClient(nullptr);
    return 2;
  }
  int result = 0;
  try {
    std::unique_ptr<qhost::TLoadedModule> library = qhost::LoadLibraryModule();
    {
      script::TDCScripter s;
      s.SetScriptFile(File);
      s.ModalRun = true;
      s.UseExceptions = true;
      script::Variant r;
      try {
        s.CallFunction("", r);
      } catch (const classlib::Exception& e) {
        // Where it failed, as dsrun says it: a compile error names its place, a run-time error the program's
        // (in the include file the place lies in, where it does); an error of no place in the script (its
        // form file) as it is.
        int32_t line = -1, ch = -1;
        std::string include;
        auto* runner = dynamic_cast<script::TDelphiRunner*>(s.GetRunner());
        if (runner && runner->Program())
          runner->ErrorPlace(line, ch, &include);
        else
          include = s.ErrorFile();
        if (line >= 0 || e.Message().find(" at Line:") != std::string::npos)
          std::cerr << script::ErrorLine(include.empty() ? File : include, line + 1, ch + 1, e.Message()) << "\n";
        else
          std::cerr << "qhost: " << e.Message() << "\n";
        result = 1;
      }
      if (s.Stopped()) result = 1;
      if (auto* form = dynamic_cast<script::TCustomForm*>(s.Module()))
        std::cout << "ModalResult=" << form->ModalResult << "\n";
    }
    // A script that did not run through leaves the files as they were.
    if (result == 0 && Save)
      for (size_t i = 0; i < sheets.size(); ++i) schhost::SaveSchematic(sheets[i], Schematics[i]);
  } catch (...) {
    std::cerr << "qhost: " << classlib::CurrentExceptionMessage() << "\n";
    result = 1;
  }
  sheets.clear();
  rtl::SetClient(nullptr);
  return result;
}

}  // namespace

int RunScriptCommand(const std::vector<std::string>& args, host::TDialogAnswer boxes, int& argc, char** argv) {
  std::string file;
  std::vector<std::string> schematics, boards;
  bool save = false;
  int answer = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--modal-answer") {
      if (i + 1 == args.size() || (args[i + 1] != "ok" && args[i + 1] != "cancel"))
        return Usage("--modal-answer takes ok or cancel");
      answer = args[++i] == "ok" ? 1 : 2;  // mrOk, mrCancel
    } else if (args[i] == "--schematic") {
      if (i + 1 == args.size()) return Usage("--schematic takes a schematic file");
      schematics.push_back(args[++i]);
    } else if (args[i] == "--board") {
      if (i + 1 == args.size()) return Usage("--board takes a board file");
      boards.push_back(args[++i]);
    } else if (args[i] == "--save") {
      save = true;
    } else if (file.empty() && args[i].rfind("--", 0) != 0) {
      file = args[i];
    } else {
      return Usage("script takes one script file and the options below");
    }
  }
  if (file.empty()) return Usage("script takes one script file");
  if (save && schematics.empty()) return Usage("--save needs a --schematic");
  // The files are there before Qt starts: a missing one is a wrong argument, whether or not a display is.
  // (What is there but is no file to read, the reader says.)
  const auto missing = [](const std::string& File, const char* Kind) {
    std::error_code ec;
    if (std::filesystem::exists(File, ec)) return false;
    std::cerr << "qhost: " << File << ": no such " << Kind << " file\n";
    return true;
  };
  if (missing(file, "script")) return 2;
  for (const std::string& s : schematics)
    if (missing(s, "schematic")) return 2;
  for (const std::string& b : boards)
    if (missing(b, "board")) return 2;
  // Nobody can answer a box drawn off screen: it would wait for ever. There, a box is written to the
  // terminal and a question takes No (Cancel), never Yes by itself.
  if (boxes == host::TDialogAnswer::Default && !qhost::PersonCanAnswer()) boxes = host::TDialogAnswer::No;
  // Only a form is a window; a script without one runs without a display.
  const std::string form = classlib::ChangeFileExt(file, ".dfm");
  const bool hasForm = classlib::FileExists(form);
  const std::string verb = hasForm ? "script (its form " + form + ")" : "script";
  if (hasForm)
    if (int refused = qhost::NeedDisplay(verb, std::cerr)) return refused;
  qhost::DrawOffscreenWithoutDisplay();
  // Without a form the display is only for the boxes: running off screen is a remedy too.
  qhost::TWindowSystemWatch windowSystem(
      verb, qhost::DisplayRemedy() + (hasForm ? "" : ", or set QT_QPA_PLATFORM=offscreen to run without one"));
  // The form needs the display throughout; a script without one only while Qt starts on it (and while a box
  // or window of its own is shown): it goes on, off the display, where the display stops answering.
  std::optional<qhost::TDisplayNeeded> display(std::in_place);
  qhost::TApplication app(argc, argv);
  if (!hasForm) display.reset();
  // The module's start-up order.
  classlib::Initialize();
  platform::Initialize();
  script::Initialize();
  rtl::Initialize();
  // as the module's forms library does where a widget application runs: the screen, the keys, the cursor
  rtl::InstallDesktopServices();
  fpga::Initialize();
  design::Initialize();
  bindings::Initialize();
  controls::RegisterScriptForms();
  bindings::RegisterFormBindings();
  controls::SetScriptFormModalAnswer(answer);
  // The form waits until a person answers it, unless --modal-answer does or the test mode announces it and
  // ends: checked before the script runs, which would do its work and then wait for ever.
  int result = 2;
  if (!hasForm || answer != 0 || rtl::InTestMode() || qhost::NeedPersonAtDisplay(verb, std::cerr) == 0) {
    // While a script waits for a tool it started (TConsoleAppWrapper.Run), the windows' events go on, and the
    // script's handlers with them.
    classlib::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    result = RunScript(file, schematics, boards, save, boxes);
    classlib::SetProcessMessagesHook(nullptr);
  }
  // Its work is done (and saved): a display that goes now, while Qt ends, changes the outcome no more.
  std::cout.flush();
  qhost::VerbEnded(result);
  controls::UnregisterScriptForms();
  bindings::Finalize();
  design::Finalize();
  fpga::Finalize();
  rtl::RemoveDesktopServices();
  rtl::Finalize();
  script::Finalize();
  platform::Finalize();
  classlib::Finalize();
  return result;
}
