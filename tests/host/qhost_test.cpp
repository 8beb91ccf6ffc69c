// qhost as a program: its command line, its output and what it exports.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "helper/dynamic_symbols.h"
#include "host/stub/host.h"

namespace {

const std::string cQhost = QUILL_BUILD_DIR "/host/qhost";
const std::string cData = QUILL_TEST_DATA;

struct TRun {
  std::string Out, Err;
  int ExitCode;
};

std::string ReadFile(const std::string& name) {
  std::string text;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// Runs a shell command line whose arguments are our own fixed texts; Program, when given, in qhost's place.
TRun RunQhost(const std::string& arguments, const std::string& program = cQhost + " ") {
  std::string err = testing::TempDir() + "qhost-stderr-" + std::to_string(getpid()) + ".txt";
  std::string command = program + arguments + " 2>" + err;
  TRun run;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Out.append(buffer, n);
  int status = pclose(pipe);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Err = ReadFile(err);
  std::remove(err.c_str());
  return run;
}

}  // namespace

TEST(Qhost, InfoPrintsTheProject) {
  TRun run = RunQhost("info " + cData + "/host/demo.qprj");
  EXPECT_EQ(run.ExitCode, 0);
  // [src/main.c] is no section the module reads (a file's options go to [src/main.c_Options]): said, shown.
  EXPECT_EQ(run.Err, "qhost: " + cData + "/host/demo.qprj:11: warning: unknown section [src/main.c] is ignored: the "
                     "sections are [Project], [Documents], [Flow], [KYV], [Options], [Directories], [DefaultOptions] "
                     "and [FILE_Options] for a document FILE, the option sections with their toolchain's group after "
                     "them (as [DefaultOptions_gnu])\n");
  EXPECT_EQ(run.Out, "Project: demo\n"
                     "File: " + cData + "/host/demo.qprj\n"
                     "Product folder: " + cData + "/product\n"
                     "Variables: BOARD=demo,OPT=2\n"
                     "Output path: " + cData + "/host/Out\n"
                     "Documents: 2\n"
                     "  " + cData + "/host/src/main.c\n"
                     "  " + cData + "/host/src/util.c\n"
                     "Option storage: 2 sections\n"
                     "  [KYV]\n"
                     "    ToolchainName=GNU ARM\n"
                     "    DeviceName=ZX-100\n"
                     "  [src/main.c]\n"
                     "    CC.Opt=-O2\n"
                     "    Note=first line\\nsecond line\n");
  // The answer options go in front of the command.
  EXPECT_EQ(RunQhost("--yes info " + cData + "/host/demo.qprj").ExitCode, 0);
}

TEST(Qhost, WrongArgumentsPrintTheUsage) {
  struct Case {
    const char* Arguments;
    const char* Problem;
  } cases[] = {
      {"", "qhost: no command\n"},
      {"frobnicate x.qprj", "qhost: unknown command frobnicate\n"},
      {"info", "qhost: info takes one project file\n"},
      {"build", "qhost: build takes one project file\n"},
      {"dry-run a.qprj b.qprj", "qhost: dry-run takes one project file\n"},
      {"compile a.qprj", "qhost: compile takes one project file and one source file\n"},
      {"info a.qprj b.qprj", "qhost: info takes one project file\n"},
      {"--maybe info a.qprj", "qhost: unknown option --maybe\n"},
      {"--yes --no info a.qprj", "qhost: --yes and --no exclude each other\n"},
      // an empty name is no document, refused before anything runs or opens
      {"compile a.qprj ''", "qhost: compile takes a source file: FILE is empty\n"},
      {"options a.qprj ''", "qhost: options takes a document or none: DOCUMENT is empty\n"},
      {"project-options a.qprj '' --page CC", "qhost: project-options takes a document or none: DOCUMENT is empty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    TRun run = RunQhost(c.Arguments);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.substr(0, run.Err.find('\n') + 1), c.Problem);
    EXPECT_NE(run.Err.find("usage: qhost [--yes | --no] info PROJECT.qprj\n"), std::string::npos);
  }
}

TEST(Qhost, ErrorsNameTheFileAndLine) {
  TRun run = RunQhost("info " + cData + "/host/malformed.qprj");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "qhost: " + cData + "/host/malformed.qprj:5: line without \"=\"\n");

  run = RunQhost("info " + cData + "/host/missing.qprj");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "qhost: cannot open " + cData + "/host/missing.qprj: No such file or directory\n");
}

// What a file holds reaches the terminal with its control characters escaped.
TEST(Qhost, AFilesControlCharactersAreShownEscaped) {
  const std::string project = testing::TempDir() + "qhost-controls-" + std::to_string(getpid()) + ".qprj";
  if (FILE* f = std::fopen(project.c_str(), "wb")) {
    std::fputs("[Project]\nVariables=A=\x1b[2J\x1b]0;x\x07\n[Documents]\n1=a\x1b[8m.c\n", f);
    std::fclose(f);
  }
  TRun run = RunQhost("info " + project);
  std::remove(project.c_str());
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("Variables: A=\\x1B[2J\\x1B]0;x\\x07\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("/a\\x1B[8m.c\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find('\x1b'), std::string::npos) << run.Out;
}

// Without a display a verb that opens a window says so before Qt starts (no abort, no core); a verb that
// shows none runs.
TEST(Qhost, WithoutADisplayWindowVerbsSaySoAndTheOthersRun) {
  const std::string noDisplay =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE " + cQhost + " ";
  const std::string needs = " needs a display: set DISPLAY to a running X server\n";
  const std::string project = cData + "/host/demo.qprj";
  const std::string form = cData + "/script_forms/Unit1.pas";
  struct Case {
    std::string Arguments;
    int Exit;
    std::string Err;
  } cases[] = {
      {"options " + project, 2, "qhost: options" + needs},
      {"project-options " + project + " --page CC", 2, "qhost: project-options" + needs},
      {"flow " + project + " --edit", 2, "qhost: flow --edit" + needs},
      {"script " + form, 2, "qhost: script (its form " + cData + "/script_forms/Unit1.dfm)" + needs},
      // the arguments come first: a file that is not there is said to be missing, display or not
      {"options " + cData + "/host/missing.qprj", 2,
       "qhost: cannot open " + cData + "/host/missing.qprj: No such file or directory\n"},
      {"script " + cData + "/host/missing.pas", 2, "qhost: " + cData + "/host/missing.pas: no such script file\n"},
      {"jtag load " + cData + "/host/missing.hex", 2,
       "qhost: " + cData + "/host/missing.hex: no such program file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments);
    TRun run = RunQhost("", noDisplay + c.Arguments);
    EXPECT_EQ(run.ExitCode, c.Exit);
    EXPECT_EQ(run.Err, c.Err);
  }

  // A script without a form runs off screen: its output, and exit 0.
  const std::string script = testing::TempDir() + "qhost-no-display-" + std::to_string(getpid()) + ".pas";
  if (FILE* f = std::fopen(script.c_str(), "wb")) {
    std::fputs("begin\n  Writeln('no window needed');\nend.\n", f);
    std::fclose(f);
  }
  TRun run = RunQhost("", noDisplay + "script " + script);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "no window needed\n");

  // Nobody can answer a box there, nor one drawn off screen: each is written out, and the question is
  // answered No, never Yes by itself (nor left waiting).
  if (FILE* f = std::fopen(script.c_str(), "wb")) {
    std::fputs("begin\n  ShowInfo('Hello');\n  if ConfirmNoYes('Delete everything?') then Writeln('deleted')"
               " else Writeln('kept');\nend.\n", f);
    std::fclose(f);
  }
  for (const std::string& program :
       {"timeout 60 " + noDisplay, "timeout 60 env QT_QPA_PLATFORM=offscreen " + cQhost + " "}) {
    SCOPED_TRACE(program);
    run = RunQhost("script " + script, program);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "kept\n");
    EXPECT_NE(run.Err.find("Information: Hello [OK]\n"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("Confirm: Delete everything? [No]\n"), std::string::npos) << run.Err;
  }
  std::remove(script.c_str());
}

// A display that is named but cannot be used: an X display with no server, a Wayland display alone where
// Qt has no Wayland platform (or the display is not there), a platform Qt does not have. Each window verb
// says why and ends with 2, before Qt would abort; a script without a form runs all the same, off screen.
TEST(Qhost, ADisplayThatCannotBeUsedIsSaidAndNothingAborts) {
  // An X display number without a server: no socket of that number.
  int number = 7531;
  while (::access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
  const std::string clean = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE ";
  // The remedy names only what shows a window to a person; a platform named in the way is to go.
  const std::string remedy = "; set DISPLAY to a running X server\n";
  const struct {
    std::string Environment;
    std::string Why;  // what the message says of the display, in front of the remedy
    std::string Remedy;
  } environments[] = {
      {"DISPLAY=:" + std::to_string(number), "the X display :" + std::to_string(number) + " (DISPLAY) cannot be opened",
       remedy},
      {"WAYLAND_DISPLAY=quill-no-such-wayland", "Wayland", remedy},
      {"QT_QPA_PLATFORM=bogus", "QT_QPA_PLATFORM=bogus names no platform this Qt has (it has ",
       "; unset QT_QPA_PLATFORM and set DISPLAY to a running X server\n"},
  };
  const std::string project = cData + "/host/demo.qprj";
  const struct {
    std::string Arguments, Verb;
  } verbs[] = {
      {"options " + project, "options"},
      {"project-options " + project + " --page CC", "project-options"},
      {"flow " + project + " --edit", "flow --edit"},
      {"script " + cData + "/script_forms/Unit1.pas", "script (its form " + cData + "/script_forms/Unit1.dfm)"},
  };
  const std::string script = testing::TempDir() + "qhost-bad-display-" + std::to_string(getpid()) + ".pas";
  if (FILE* f = std::fopen(script.c_str(), "wb")) {
    std::fputs("begin\n  Writeln('no window needed');\nend.\n", f);
    std::fclose(f);
  }
  for (const auto& e : environments) {
    SCOPED_TRACE(e.Environment);
    const std::string program = "timeout 60 " + clean + e.Environment + " " + cQhost + " ";
    for (const auto& v : verbs) {
      SCOPED_TRACE(v.Arguments);
      TRun run = RunQhost(v.Arguments, program);
      EXPECT_EQ(run.ExitCode, 2) << run.Err;
      const std::string head = "qhost: " + v.Verb + " needs a display: ";
      EXPECT_EQ(run.Err.substr(0, head.size()), head) << run.Err;
      EXPECT_NE(run.Err.find(e.Why), std::string::npos) << run.Err;
      EXPECT_TRUE(run.Err.size() > e.Remedy.size() && run.Err.substr(run.Err.size() - e.Remedy.size()) == e.Remedy)
          << run.Err;
      // what it names as this Qt's are platforms that show a window
      EXPECT_EQ(run.Err.find("offscreen"), std::string::npos) << run.Err;
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    }
    TRun run = RunQhost("script " + script, program);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "no window needed\n");
    EXPECT_EQ(run.Err, "");
  }
  std::remove(script.c_str());
}

TEST(Qhost, ExportsTheHostFunctionsAndNothingOfItsOwn) {
  std::set<std::string> exported = hosttest::DynamicSymbols(cQhost);
  std::set<std::string> expected;
  for (const auto& name : host::HostExportNames()) expected.insert(name);
  std::set<std::string> hostFunctions, ours;
  for (const auto& name : exported) {
    if (name.rfind("ClientAPI_", 0) == 0 || name.rfind("VFSAPI_", 0) == 0) hostFunctions.insert(name);
    for (const char* ns : {"_ZN3rtl", "_ZN4host", "_ZN8classlib", "_ZN8platform"})
      if (name.rfind(ns, 0) == 0) ours.insert(name);
  }
  EXPECT_EQ(hostFunctions, expected);
  EXPECT_TRUE(ours.empty()) << *ours.begin();
  EXPECT_EQ(expected.size(), 216u);
}
