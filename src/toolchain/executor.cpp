#include "toolchain/executor.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/local_ipc.h"
#include "platform/process.h"
#include "platform/stop_request.h"
#include "rtl/console_app_wrapper.h"
#include "rtl/console_output_splitter.h"
#include "rtl/file_lock.h"
#include "rtl/file_utils.h"
#include "rtl/host_modules.h"
#include "rtl/message_dialogs.h"
#include "rtl/progress.h"
#include "rtl/string_utils.h"
#include "rtl/workspace.h"
#include "toolchain/opm_generator.h"
#include "toolchain/project.h"
#include "toolchain/script_cache.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"
#include "zvt/noop_record.h"

namespace toolchain {

using classlib::IPtr;
using classlib::OleCheck;

QL_DEFINE_CLASS(TExecutor, classlib::TObject)

namespace {

// The tools' one-line diagnostic: tool name, message word and ":", optionally a file in single or double
// quotes inside square brackets with a line and a column, then the text. Groups: 1 tool, 2 word, 5 file,
// 7 line, 9 column, 10 text. The file is whatever stands between the quotes, up to the first closing quote
// that the place and the "]" follow: any name the file system allows (letters beyond ASCII, apostrophes,
// brackets, even the other quote) keeps its place, where a class of "word" characters would have lost it.
constexpr char cDiagnosticPattern[] =
    R"re((\w+)\s(\w+):(\s\[(['"])(.+?)\4(\s(\d+)(/(\d+))?)?\])?\s(.*))re";

// The expression's \w and \s (ASCII, as its default tables have them).
bool IsWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where the expression's first match in a line begins, npos for a line it does not match. A match is a
// word, one blank, a word, ":" and a blank (that of the bracketed place or that before the text): the first
// ":" that such a word, blank and word stand before decides, and the first word's start is the match's.
// Found in one pass, so that a long line (a long command, one word of a megabyte) costs its length, where
// trying the expression at every character would cost its square. A make tool prints mostly command lines
// and its own notes; these need no compiled expression.
size_t DiagnosticStart(const std::string& line) {
  for (size_t colon = line.find(':', 1); colon != std::string::npos; colon = line.find(':', colon + 1)) {
    if (colon + 1 >= line.size() || !IsBlank(line[colon + 1])) continue;
    size_t word = colon;
    while (word > 0 && IsWordChar(line[word - 1])) --word;
    if (word == colon || word < 2 || !IsBlank(line[word - 1]) || !IsWordChar(line[word - 2])) continue;
    size_t start = word - 2;
    while (start > 0 && IsWordChar(line[start - 1])) --start;
    return start;
  }
  return std::string::npos;
}

// The expression, compiled once for the module at its first use. The JIT (where the machine has one) takes
// longer to compile than the interpreter takes for a thousand lines, so it comes when the output is that
// long: a build that has nothing to do prints a line or two, a full one thousands.
class TDiagnosticPattern {
 public:
  TDiagnosticPattern() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Anchored: it is tried only where DiagnosticStart found the match to begin.
    FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(cDiagnosticPattern), PCRE2_ZERO_TERMINATED, PCRE2_ANCHORED,
                          &error, &offset, nullptr);
    QL_ASSERT(FCode != nullptr, "Unable to compile the diagnostic expression");
    FData = pcre2_match_data_create_from_pattern(FCode, nullptr);
    if (!FData) throw classlib::EOutOfMemory("Out of memory");
  }
  ~TDiagnosticPattern() {
    pcre2_match_data_free(FData);
    pcre2_code_free(FCode);
  }
  TDiagnosticPattern(const TDiagnosticPattern&) = delete;
  TDiagnosticPattern& operator=(const TDiagnosticPattern&) = delete;

  // The ten groups of the match that begins at start (unset groups empty); false when nothing matches.
  bool Match(const std::string& line, size_t start, std::string (&groups)[11]) {
    // without a JIT the interpreter goes on matching the same
    if (++FLinesMatched == kLinesBeforeJit) pcre2_jit_compile(FCode, PCRE2_JIT_COMPLETE);
    int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), start, 0, FData, nullptr);
    if (rc <= 0) return false;
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(FData);
    for (int g = 0; g <= 10; ++g) {
      groups[g].clear();
      if (g >= rc || ovector[2 * g] == PCRE2_UNSET) continue;
      groups[g] = line.substr(ovector[2 * g], ovector[2 * g + 1] - ovector[2 * g]);
    }
    return true;
  }

 private:
  static constexpr uint64_t kLinesBeforeJit = 1000;
  pcre2_code* FCode = nullptr;
  pcre2_match_data* FData = nullptr;  // reused line after line: the build is read on one thread
  uint64_t FLinesMatched = 0;
};

TDiagnosticPattern& DiagnosticPattern() {
  static TDiagnosticPattern pattern;
  return pattern;
}

int32_t KindOfWord(const std::string& word) {
  switch (classlib::UpperCase(word.substr(0, 1))[0]) {
    case 'F': return 3;
    case 'I': return 0;
    case 'R':
    case 'W': return 1;
    default: return 2;
  }
}

int64_t NumberOrOne(const std::string& digits) {
  int64_t n = 1;
  if (digits.empty() || !classlib::TryStrToInt64(digits, n)) return 1;
  return n;
}

const char* const cKindNames[] = {"Info", "Warning", "Error", "Fatal Error"};

// The program file of the make tool the runner would start, when it is our own, which keeps the no-op note
// (its real path); empty for any other.
std::string OwnMakeTool(const std::string& makeTool, const std::vector<std::string>& environment) {
  if (makeTool.empty() || makeTool[0] == '"' ||
      !classlib::SameText(classlib::ChangeFileExt(classlib::ExtractFileName(makeTool), ""), cMakeToolName))
    return {};
  const std::optional<std::string> path = platform::EnvironmentValue(environment, "PATH");
  const std::string program = platform::FindProgram(makeTool, path ? *path : std::string());
  if (program.empty()) return {};
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(program.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

TExecutor::TExecutor(TProject* project) : FProject(project) {}

TExecutor::~TExecutor() {
  if (FRunner) FRunner->Terminate();
}

// ---- command lines ----

std::string TExecutor::MakeToolPath() const {
  std::string found = FProject->FindInBinDirs(std::string(cMakeToolName) + ".exe");
  if (!found.empty()) return classlib::ExpandFileName(FProject->ExpandMacros(found));
  return rtl::AddSlash(FProject->ProductDir) + "bin/" + cMakeToolName + ".exe";
}

std::string TExecutor::OptionFileArgument() const { return QuoteArgument(TOpmGenerator(FProject).FileName()); }

std::string TExecutor::NoDialogSuffix() const { return FProject->MakeToolDialog ? "" : " -h"; }

bool TExecutor::Build() { return Run("Build", MakeToolPath(), "-m " + OptionFileArgument() + NoDialogSuffix()); }

bool TExecutor::Rebuild() {
  return Run("Rebuild", MakeToolPath(), "-a -m " + OptionFileArgument() + NoDialogSuffix());
}

bool TExecutor::Compile(const std::string& target) {
  return Run("Compile " + target, MakeToolPath(),
             "-a -m " + OptionFileArgument() + " " + QuoteArgument(target) + NoDialogSuffix());
}

bool TExecutor::Recompile(const std::string& target) {
  DeleteTargetInProject(target);
  return Run("Compile " + target, MakeToolPath(), "-h -m " + OptionFileArgument() + " " + QuoteArgument(target));
}

bool TExecutor::DryRun() { return Run("Dry run", MakeToolPath(), "-h -n -m " + OptionFileArgument()); }

void TExecutor::DeleteTargetInProject(const std::string& target) const {
  namespace fs = std::filesystem;
  FProject->ForgetScannedFileStamps();  // they may name the file that goes
  std::string dir = FProject->GetProjectDir();
  std::string path = NormalizePath(classlib::IsAbsolutePath(target) ? target : rtl::AddSlash(dir) + target);
  fs::path file(path);
  fs::path name = file.filename();
  if (dir.empty() || name.empty() || name == "." || name == "..") return;
  // A target names a file of the build: whatever the text says, nothing outside the project folder goes.
  // The folders are compared as the file system resolves them, links included; the file itself is not
  // followed, so a link in the project loses only itself.
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::path(dir), ec);
  if (ec) return;
  fs::path folder = fs::weakly_canonical(file.parent_path(), ec);
  if (ec) return;
  fs::path inside = folder.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..") return;
  ::unlink((folder / name).c_str());  // a missing target is as good as a deleted one
}

// ---- one run ----

bool TExecutor::Run(const std::string& caption, const std::string& makeTool, const std::string& parameters) {
  // The runner's wait processes the host's messages, so a second request can arrive in the middle of a
  // run: it would pull the run's state from under it.
  if (FInRun) return false;
  // Scripts that do not compile make the toolchain unusable, as a missing include does (asked once).
  if (FProject->CurrentToolchain) CheckScriptsCompile(*FProject->CurrentToolchain);
  if (FProject->CurrentToolchain && !FProject->CurrentToolchain->Unusable.empty()) {
    rtl::ShowError(FProject->CurrentToolchain->Unusable);
    return false;
  }
  // A stop asked for while the makefile was being written (option scripts, include scanning) ends the
  // build before the tool starts on a makefile that may be old or not there.
  if (platform::StopRequested()) return false;
  FInRun = true;
  FStopped = false;
  FSourcesOfObjects.reset();  // the documents may have changed since the last run
  // What the generation's check just saw of the sources, for this run alone.
  const std::unique_ptr<zvt::TKnownStamps> scanned = std::move(FProject->ScannedFileStamps);
  const bool scannedChanged = std::exchange(FProject->ScannedFilesChanged, false);

  struct TRunScope {
    TExecutor& Self;
    bool Progress = false;
    ~TRunScope() {
      Self.FRunner.reset();
      Self.FOutput.reset();
      Self.FWorkspace = nullptr;
      Self.FInRun = false;
      try {
        if (Progress) rtl::EndProgress();
      } catch (...) {
        // The host's status bar is gone; the run's result stands.
      }
    }
  } scope{*this};

  FOutput = std::make_unique<classlib::TStringList>();
  FWorkspace = rtl::GetWorkspace();
  if (FWorkspace) OleCheck(FWorkspace->DM_ClearOutputLines());
  FStepCounter = 0;
  rtl::BeginProgress(caption, 100);
  scope.Progress = true;

  if (std::string why; !TOpmGenerator(FProject).Generate(&why)) {
    rtl::ShowError("Unable to generate opm file: " + why);
    return false;
  }
  if (scanned) scanned->Erase(TOpmGenerator(FProject).FileName());  // written just now, maybe

  // The prefix and the server go to the tool alone; this process's environment stays as it is. A server
  // name inherited from a build that started us is not ours, nor a word that the note was asked.
  std::vector<std::string> environment = platform::CurrentEnvironment();
  platform::SetEnvironmentValue(environment, cProgressPrefixVariable, cProgressPrefix);
  const std::string serverEntry = std::string(platform::cStageServerVariable) + "=";
  const std::string askedEntry = std::string(zvt::kNoteAskedVariable) + "=";
  std::erase_if(environment,
                [&](const std::string& e) { return e.rfind(serverEntry, 0) == 0 || e.rfind(askedEntry, 0) == 0; });
  if (!StageServer.empty()) platform::SetEnvironmentValue(environment, platform::cStageServerVariable, StageServer);
  // A build like the last, which found nothing to make, with nothing it looked at changed: what our make
  // tool would say is told from its note (by its own code) without a second program. A source or header
  // that changed since makes something, so the note is not asked then. Whenever the tool runs, it is told
  // that its note was asked (with the environment it would run in), so that it does not ask it again.
  const std::string ownTool = OwnMakeTool(makeTool, environment);
  if (!ownTool.empty()) platform::SetEnvironmentValue(environment, zvt::kNoteAskedVariable, "1");
  std::string said;
  const bool answered = !ownTool.empty() && !scannedChanged &&
                        zvt::NoopAnswer(ownTool, platform::SplitArguments(parameters), environment, said,
                                        scanned.get());
  FRunner = std::make_unique<rtl::TConsoleAppWrapper>(
      makeTool, parameters, rtl::MakeEnvironmentBlock(environment), std::string(),
      [this](const std::string& piece) { OnPiece(piece, true, FRunner->LineGoesOn()); },
      [this](const std::string& piece) { OnPiece(piece, false, FRunner->LineGoesOn()); }, true, true);
  // The make tool and what it runs go when the host goes, even by kill -9: it forwards the signal.
  FRunner->ParentDeathSignal = SIGTERM;
  FLine.clear();
  FLineOpen = false;
  int32_t exitCode = 0;
  if (answered) {
    // Its output as the runner would have taken it.
    rtl::TConsoleOutputSplitter splitter(
        [this](const std::string& piece, bool newLine, bool cut) { OnPiece(piece, newLine, cut); });
    if (!said.empty()) splitter.Feed(said + "\n");
    splitter.Finish();
  } else {
    exitCode = FRunner->Run(rtl::TConsoleAppWrapper::cNoTimeout, false);
  }
  // The runner ends with a piece that ends its line; should it not, what came is a line all the same.
  if (FLineOpen) {
    FLineOpen = false;
    OnNewLine(std::exchange(FLine, {}));
  }
  // A stopped tool may well answer its stop with 0; the build did not succeed all the same.
  bool succeeded = exitCode == 0 && !FStopped;

  std::string errFile = classlib::ChangeFileExt(FProject->GetMakefilePath(), ".err");
  // The build's log, made anew by the next build: not worth waiting for the disk. A link of its name is
  // replaced, never written through. A log that cannot be written (a full disk, a folder in its place)
  // changes nothing of what was built: the outcome stands, and the person is told what was not kept. The
  // output panel keeps the lines as they came, not an old log's.
  try {
    rtl::SaveStringListToFile(*FOutput, errFile, platform::TDurability::Volatile, false);
  } catch (const classlib::Exception& e) {
    PostRunMessage(1, "The build's log was not saved: " + e.Message());
    return succeeded;
  }
  if (!NoEcho) EchoOutputFile(errFile);
  return succeeded;
}

void TExecutor::Stop() {
  if (!FRunner || !FRunner->Running()) return;
  FStopped = true;
  FRunner->Close(cStopWaitMs);
}

bool TExecutor::Running() const { return FRunner && FRunner->Running(); }

void TExecutor::EchoOutputFile(const std::string& fileName) {
  try {
    if (!classlib::FileExists(fileName) || !FWorkspace) return;
    std::ifstream in(fileName, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OleCheck(FWorkspace->DM_ClearOutputLines());
    OleCheck(FWorkspace->DM_AddOutputLine(text, false));
  } catch (...) {
    // The lines went to the panel as they came; the file is there for whoever wants it.
  }
}

// ---- the tool's output ----

void TExecutor::OnPiece(const std::string& piece, bool newLine, bool cut) {
  if (!FLineOpen && !newLine) {
    OnContinuation(piece);
    return;
  }
  if (!FLineOpen) FLine.clear();
  FLine += piece;
  // A line grown past the limit is taken in parts of the limit's length.
  while (FLine.size() > cMaxLineBytes) {
    std::string rest = FLine.substr(cMaxLineBytes);
    FLine.resize(cMaxLineBytes);
    OnNewLine(std::exchange(FLine, std::move(rest)));
  }
  FLineOpen = cut;
  if (!FLineOpen) OnNewLine(std::exchange(FLine, {}));
}

void TExecutor::OnNewLine(const std::string& line) {
  if (!line.empty() && line[0] == cProgressPrefix[0]) {
    OnProgressLine(line);
    return;
  }
  // After a stop the make tool's report of it is said as the person's request, in the panel, the log and
  // the message alike.
  const std::string said = FStopped ? StopSaidAsRequested(line) : line;
  if (FWorkspace) OleCheck(FWorkspace->DM_AddOutputLine(said, false));
  FOutput->Add(said);
  if (std::optional<TToolDiagnostic> diagnostic = ParseDiagnostic(said)) PostDiagnostic(*diagnostic);
}

std::string TExecutor::StopSaidAsRequested(const std::string& line) const {
  const std::optional<TToolDiagnostic> d = ParseDiagnostic(line);
  if (!d || d->Kind != 3 || !classlib::SameText(d->Tool, cMakeToolName)) return line;
  const std::string report = d->Word + ": Stopped (SIG";
  const size_t at = line.find(report);
  if (d->Text.rfind(report, 0) != 0 || at == std::string::npos) return line;
  // A stop asked for is no failure of the tool's: information, and its word says so as every word does.
  return line.substr(0, at) + "I" + d->Word.substr(1) + ": Stopped at your request";
}

void TExecutor::OnContinuation(const std::string& piece) {
  if (FWorkspace) OleCheck(FWorkspace->DM_AddOutputLine(piece, false));
  // A line that a tool rewrites for ever (a counter behind lone carriage returns) goes on in a new one.
  const int32_t last = FOutput->Count() - 1;
  if (last < 0 || FOutput->Get(last).size() + piece.size() > cMaxLineBytes)
    FOutput->Add(piece);
  else
    FOutput->Put(last, FOutput->Get(last) + piece);
}

void TExecutor::OnProgressLine(const std::string& line) {
  size_t colon = line.find(':', 1);
  if (colon != std::string::npos) {
    rtl::SetHostStatusBarState(3, line.substr(colon + 1));
    return;
  }
  int32_t total = 0;
  // Only a positive number of steps says how far the build is.
  if (!classlib::TryStrToInt(classlib::Trim(line.substr(1)), total) || total <= 0) return;
  if (FStepCounter == 0) FLastPercent = 0;
  ++FStepCounter;
  int32_t percent = static_cast<int32_t>(classlib::Round(FStepCounter * 100.0 / total));
  if (percent > FLastPercent) rtl::StepProgressBy(percent - FLastPercent);
  FLastPercent = percent;
}

std::optional<TToolDiagnostic> TExecutor::ParseDiagnostic(const std::string& line) const {
  std::string groups[11];
  const size_t start = DiagnosticStart(line);
  if (start == std::string::npos || !DiagnosticPattern().Match(line, start, groups)) return std::nullopt;
  TToolDiagnostic d;
  d.Tool = groups[1];
  d.Word = groups[2];
  d.Kind = KindOfWord(groups[2]);
  const std::string& name = groups[5];
  d.File = name.empty() ? FProject->GetOutputName() : SourceOfObject(InProject(name));
  d.Line = NumberOrOne(groups[7]);
  d.Column = NumberOrOne(groups[9]);
  d.Text = groups[2] + ": " + groups[10];
  return d;
}

std::string TExecutor::InProject(const std::string& name) const {
  std::string dir = FProject->GetProjectDir();
  std::string folder = classlib::ExtractFilePath(name);
  if (folder.empty()) return rtl::AddSlash(dir) + name;
  std::string full = classlib::IsAbsolutePath(folder) ? folder : rtl::AddSlash(dir) + folder;
  return rtl::AddSlash(NormalizePath(full)) + classlib::ExtractFileName(name);
}

std::string TExecutor::SourceOfObject(const std::string& file) const {
  // A linker names the object a message comes from, and sources of one name in two folders have objects of
  // their own: the project knows which source each object is made from, and the source is what a person
  // opens.
  const TToolChain* toolchain = FProject->CurrentToolchain;
  if (!toolchain || toolchain->ObjSuffix.empty() || !classlib::EndsText(toolchain->ObjSuffix, file)) return file;
  if (!FSourcesOfObjects) {
    FSourcesOfObjects.emplace();
    const std::vector<std::string> sources = FProject->GetSourceFiles().ToVector();
    for (const std::string& source : sources) {
      const std::string object = FProject->ExpandMacros(FProject->GetObjectFileName(source));
      FSourcesOfObjects->emplace(InProject(object), rtl::UnQuote(source));
    }
  }
  auto it = FSourcesOfObjects->find(file);
  return it == FSourcesOfObjects->end() ? file : it->second;
}

void TExecutor::PostRunMessage(int32_t kind, const std::string& text) {
  if (!FWorkspace) return;
  IPtr<rtl::IMessagesManager> messages;
  OleCheck(FWorkspace->DM_MessagesManager(messages));
  if (!messages) return;
  OleCheck(messages->AddMessage(std::string("[") + cKindNames[kind] + "]", text, "", FProject->GetOutputName(), "",
                                "", 71 + kind, false, "", ""));
}

void TExecutor::PostDiagnostic(const TToolDiagnostic& d) {
  if (!FWorkspace) return;
  IPtr<rtl::IMessagesManager> messages;
  OleCheck(FWorkspace->DM_MessagesManager(messages));
  if (!messages) return;
  std::string messageClass = std::string("[") + cKindNames[d.Kind] + "]";
  std::string place = "FileName=" + d.File + "|X=" + classlib::IntToStr(d.Column - 1) +
                      "|Y=" + classlib::IntToStr(d.Line - 1) + "|LineStyle=Error Line";
  std::string moreProcess, moreParameters;
  size_t colon = d.Text.find(':');
  if (colon != std::string::npos) {
    moreProcess = "Halvidor:MoreMessageInfo";
    moreParameters = "Source=" + d.Tool + "|MessageCode=" + d.Text.substr(0, colon);
  }
  OleCheck(messages->AddMessage(messageClass, d.Text, d.Tool, d.File, "Brackwold:ViewSearchResult", place,
                                71 + d.Kind, false, moreProcess, moreParameters));
  if (!FlowRunning()) OleCheck(FWorkspace->DM_ShowMessageView());
}

bool FlowRunning() {
  IPtr<rtl::IOrlixWorkbench> workbench;
  if (classlib::Failed(rtl::GetOrlixWorkbench(workbench)) || !workbench) return false;
  IPtr<rtl::IProcessFlowRunner> runner;
  if (classlib::Failed(workbench->ProcessFlowRunner(runner)) || !runner) return false;
  bool running = false;
  return classlib::Succeeded(runner->FlowRunning(running)) && running;
}

}  // namespace toolchain
