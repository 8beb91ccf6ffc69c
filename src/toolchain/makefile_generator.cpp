#include "toolchain/makefile_generator.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"
#include "platform/process.h"
#include "rtl/file_utils.h"
#include "rtl/line_text.h"
#include "rtl/message_dialogs.h"
#include "rtl/string_utils.h"
#include "rtl/workspace.h"
#include "toolchain/dependency_generator.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/generation_record.h"
#include "toolchain/option_visitors.h"
#include "toolchain/printer.h"
#include "toolchain/project.h"
#include "toolchain/script_cache.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

QL_DEFINE_CLASS(TKeyValue, classlib::TObject)
QL_DEFINE_CLASS(EProgramNotFound, classlib::Exception)
QL_DEFINE_CLASS(TMakefileGenerator, classlib::TObject)

using classlib::SameText;

namespace {

constexpr const char kGeneratedMark[] = "# This makefile has been generated";
constexpr const char kNoTarget[] = "    @echo Error: No build target specified. Please select a build target first.";

// A set of characters looked up by table: every name of the makefile is searched for a few of them, and a
// library search would call out once for each of its characters.
class TCharSet {
 public:
  constexpr explicit TCharSet(std::string_view chars) {
    for (char c : chars) FIn[static_cast<unsigned char>(c)] = true;
  }
  bool FoundIn(std::string_view text) const {
    for (char c : text)
      if (FIn[static_cast<unsigned char>(c)]) return true;
    return false;
  }

 private:
  bool FIn[256] = {};
};

// A blank splits names; the others are the make tool's syntax where a name stands.
constexpr TCharSet kNeedQuotes(" \t:=#()");
// What a makefile cannot carry in a name.
constexpr TCharSet kUnwritable("\"\r\n");

// The characters after "$" that the make tool expands; any other "$" stays as it is.
bool ExpandsAfterDollar(char c) { return c == '(' || c == '$' || c == '@' || c == '<' || c == '^'; }

std::string EscapeDollars(const std::string& text) {
  if (text.find('$') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '$' && i + 1 < text.size() && ExpandsAfterDollar(text[i + 1])) out += '$';
  }
  return out;
}

// The ")" that ends the reference whose "(" is at `open`, as the make tool finds it: parentheses nest, those
// inside double quotes do not count, "$$" is one "$". npos when none does.
size_t ClosingParen(std::string_view text, size_t open) {
  int depth = 0;
  bool quoted = false;
  for (size_t k = open; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '$' && k + 1 < text.size() && text[k + 1] == '$') {
      ++k;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return k;
    }
  }
  return std::string_view::npos;
}

// Whether the text between "$(" and ")" is a name that the make tool looks up (a variable of the makefile, of
// the environment, a project macro) rather than text of a person's that only looks like a call of a make
// ("$(shell touch x)", "$(a b)"), which the tool would take for an unknown variable and drop.
bool IsMakeName(std::string_view inner) {
  if (inner.empty()) return false;
  for (char c : inner)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

// Make text with every "$(" that opens no whole "$(NAME)" written "$$(": one the make tool finds no end of,
// or one around anything but a name. It stands for itself then, as a "$" before any other character does;
// a whole "$(NAME)", inside such text too, stays the tool's.
std::string WithForeignReferencesLiteral(std::string text) {
  for (size_t i = text.find("$("); i != std::string::npos; i = text.find("$(", i)) {
    // "$$(" is a "$" of the text's own already
    size_t dollars = 0;
    while (dollars < i && text[i - 1 - dollars] == '$') ++dollars;
    if (dollars % 2 == 1) {
      i += 2;
      continue;
    }
    const size_t close = ClosingParen(text, i + 1);
    if (close == std::string::npos || !IsMakeName(std::string_view(text).substr(i + 2, close - i - 2))) {
      text.insert(i, 1, '$');
      i += 3;
    } else {
      i = close + 1;
    }
  }
  return text;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The name without its quotes, folder and extension, as a view into it.
std::string_view StemOf(std::string_view name) {
  name = FileNameView(UnQuotedView(name));
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string NameWithoutFolderAndExtension(const std::string& name) { return std::string(StemOf(name)); }

// Renames without ever replacing a file that is there already.
bool MoveWithoutOverwrite(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that kind of rename: a second name, then the first one dropped.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  return ::unlink(from.c_str()) == 0;
}

// The project's own folder and name stand as they are in the makefile (PROJDIR, PROJ, the makefile's own
// name) and in the make tool's option file (-G, -f): a line break there would be a line of its own, options
// or rules nobody wrote, and a zero byte would end them unseen. Refused before anything is written.
void RefuseUnwritableProjectPlace(TProject& project) {
  const std::string file = project.GetProjectFileName();
  const struct {
    const char* Part;
    std::string Text;
    const char* Mend;
  } parts[] = {{"folder", project.GetProjectDir(), "move the project to a folder whose path has none"},
               {"name", project.GetProjectName(), "rename the project file"}};
  for (const auto& part : parts) {
    const char* held = nullptr;
    if (part.Text.find('\0') != std::string::npos)
      held = "a zero byte (NUL), at which it would end unseen";
    else if (HasLineBreak(part.Text))
      held = "a line break, which no line of the makefile or of the make tool's option file can carry";
    if (!held) continue;
    const std::string& shown = file.empty() ? part.Text : file;
    throw ERefusedValue(rtl::EscapeLineText(shown.substr(0, shown.find('\0'))) + ": the project's " + part.Part +
                        " holds " + held + ", so nothing is built: " + part.Mend);
  }
}

}  // namespace

// ---- creation and the whole run ----

TMakefileGenerator::TMakefileGenerator(TProject* project, TToolChain* toolchain, TPrinter* printer)
    : FProject(project), FToolchain(toolchain), FPrinter(printer) {
  FObjSuffix = toolchain ? toolchain->ObjSuffix : std::string();
  FLineWidth = project ? project->LineWidth : 70;
  if (project) FProjectDir = EscapeDollars(project->GetProjectDir());
}

TMakefileGenerator::~TMakefileGenerator() = default;

bool TMakefileGenerator::Generate(TProject& project, bool force) {
  // Only a check made now may tell the run that follows what the files are.
  project.ForgetScannedFileStamps();
  RefuseUnwritableProjectPlace(project);
  std::string path = project.GetMakefilePath();
  if (!force && classlib::FileExists(path)) return true;
  QL_ASSERT(project.CurrentToolchain, "Assertion failure");
  if (!project.CurrentToolchain->Unusable.empty()) throw classlib::Exception(project.CurrentToolchain->Unusable);
  // The makefile is named after the project: a project's name can be too long for it (and for the files
  // named after it), which no save could mend.
  if (const size_t length = classlib::ExtractFileName(path).size(); length > NAME_MAX)
    throw classlib::Exception("The makefile " + path + " cannot be written: its name has " + std::to_string(length) +
                              " bytes, and a file name may have " + std::to_string(NAME_MAX) +
                              "; a shorter project name makes one");
  // Nothing that the last generation read has changed: it would write the makefile that is there.
  if (GenerationRecordHolds(project, path)) {
    // and the scripts it ran compiled, from the files they still are: nothing to load to know it
    project.CurrentToolchain->ScriptsChecked = true;
    // What a save of it that died left beside it goes, as a generation's save would take it away.
    platform::RemoveStaleTemporaries(path);
    project.MarkMakefileDirty(false);
    return true;
  }
  TGenerationRecording recording(project, path);
  TPrinter printer;
  TMakefileGenerator generator(&project, project.CurrentToolchain, &printer);
  classlib::TStringList sources;
  sources.Assign(project.GetSourceFiles());
  // The person kept a makefile of his own: it is the one to run.
  if (!generator.Write("Quorin", sources, project.TargetExtensions)) return true;
  // A link of that name in the output folder (an unpacked archive may carry one) is replaced, never written
  // through: the build writes nothing outside its folders.
  if (!SaveLinesIfChanged(printer.Lines(), path, false)) return false;
  recording.Save();
  project.MarkMakefileDirty(false);
  return true;
}

// ---- names ----

std::string TMakefileGenerator::LiteralName(const std::string& fileName) {
  if (kUnwritable.FoundIn(fileName))
    throw classlib::Exception("The file name " + fileName +
                              " holds a double quote or a line break, which a makefile cannot carry.");
  return EscapeDollars(fileName);
}

std::string TMakefileGenerator::ExpandedText(const std::string& text) {
  if (!FProject || text.find('$') == std::string::npos) return text;
  // "$$" stands for a "$" of the name itself; every reference is expanded on its own, once per makefile.
  std::string out;
  out.reserve(text.size() + 16);
  const std::string_view t = text;
  for (size_t i = 0; i < t.size();) {
    // Text up to the next "$" is itself.
    size_t dollar = t.find('$', i);
    out.append(t.substr(i, dollar == std::string_view::npos ? std::string_view::npos : dollar - i));
    if (dollar == std::string_view::npos) break;
    i = dollar;
    char next = i + 1 < t.size() ? t[i + 1] : '\0';
    if (next == '$') {
      out += '$';
      i += 2;
      continue;
    }
    size_t close = next == '(' ? t.find(')', i) : std::string_view::npos;
    if (close == std::string_view::npos) {
      out += t[i++];
      continue;
    }
    out += Expansion(t.substr(i, close + 1 - i));
    i = close + 1;
  }
  return out;
}

const std::string& TMakefileGenerator::Expansion(std::string_view reference) {
  // Mostly the same reference as the time before ("$(OUTDIR)" of one target after another).
  if (FLastExpansion != FExpansions.end() && FLastExpansion->first == reference) return FLastExpansion->second;
  auto it = FExpansions.find(reference);
  if (it == FExpansions.end()) {
    std::string key(reference);
    std::string value = FProject->ExpandMacros(key);
    it = FExpansions.emplace(std::move(key), std::move(value)).first;
  }
  FLastExpansion = it;
  return it->second;
}

bool TMakefileGenerator::NeedsQuotes(const std::string& text) {
  // Asked of every name: the expansion is looked into piece by piece, not put together.
  if (!FProject) return kNeedQuotes.FoundIn(text);
  const std::string_view t = text;
  for (size_t i = 0; i < t.size();) {
    size_t dollar = t.find('$', i);
    if (kNeedQuotes.FoundIn(t.substr(i, dollar == std::string_view::npos ? std::string_view::npos : dollar - i)))
      return true;
    if (dollar == std::string_view::npos) break;
    const char next = dollar + 1 < t.size() ? t[dollar + 1] : '\0';
    size_t close = next == '(' ? t.find(')', dollar) : std::string_view::npos;
    if (next == '$') {
      i = dollar + 2;  // a "$" of the name itself
    } else if (close == std::string_view::npos) {
      i = dollar + 1;
    } else {
      if (kNeedQuotes.FoundIn(Expansion(t.substr(dollar, close + 1 - dollar)))) return true;
      i = close + 1;
    }
  }
  return false;
}

namespace {

// The text without blanks or control characters at either end, as Trim leaves it.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string TMakefileGenerator::MakefileForm(const std::string& name) {
  // Every name of the makefile passes here: cut down as a view, copied once.
  std::string_view v = Trimmed(name);
  v = Trimmed(UnQuotedView(v));
  if (v.find('"') != std::string_view::npos) return std::string(v);
  v = WithoutProjectFolder(v);
  // A name a tool would read as an option ("-rf") or as a file of options ("@new.c") is given from its folder.
  std::string t = !v.empty() && (v[0] == '-' || v[0] == '@') ? "./" + std::string(v) : std::string(v);
  if (NeedsQuotes(t)) return '"' + t + '"';
  return t;
}

std::string_view TMakefileGenerator::WithoutProjectFolder(std::string_view name) const {
  if (FProject && !FProject->Settings.AbsolutePathNames) {
    const std::string& folder = FProjectDir;
    if (!folder.empty() && name.size() > folder.size() && IsSeparator(name[folder.size()]) &&
        name.compare(0, folder.size(), folder) == 0)
      name.remove_prefix(folder.size() + 1);
  }
  return name;
}

std::string TMakefileGenerator::PrerequisiteForm(const std::string& fileName) {
  if (fileName.find('"') == std::string::npos || fileName.find_first_of("\r\n") != std::string::npos)
    return MakefileForm(LiteralName(fileName));
  // A header in a folder whose name holds a double quote: the make tool reads "" inside a quoted name as one
  // double quote of it.
  const std::string escaped = EscapeDollars(fileName);
  std::string_view v = WithoutProjectFolder(escaped);
  std::string form = "\"";
  if (!v.empty() && (v[0] == '-' || v[0] == '@')) form += "./";
  for (char c : v) {
    form += c;
    if (c == '"') form += '"';
  }
  return form + '"';
}

std::string TMakefileGenerator::PaddedName(const std::string& name) {
  if (name.size() > 14) return name;
  return name + std::string(std::min<size_t>(15 - name.size(), 11), ' ');
}

void TMakefileGenerator::WrapRuleLine(std::string& line, const std::string& target) {
  if (FLineWidth > 0 && static_cast<int>(line.size()) > FLineWidth) {
    FPrinter->WriteLine(line);
    // A rule wraps many times over: its target's form is kept, and so is the line's room.
    if (target != FWrapTarget) {
      FWrapTarget = target;
      FWrapTargetForm = MakefileForm(target);
    }
    line.assign(FWrapTargetForm).append(" :");
  }
}

// ---- the makefile, part by part ----

bool TMakefileGenerator::Write(const std::string& makerName, const classlib::TStrings& sourceFiles,
                               const classlib::TStrings& targetExtensions) {
  FProject->EnsureScriptContext();
  FProject->MissingDocuments.Clear();
  // A file's own option values run the scripts again, and they may set the project's targets: the project
  // is left with what its own values give.
  struct TRestore {
    TMakefileGenerator* Generator;
    ~TRestore() {
      TProject& project = *Generator->FProject;
      if (Generator->FTargetsKnown) {
        project.TargetExtensions.Assign(Generator->FTargetExtensions);
        project.DisabledTargetExtensions.Assign(Generator->FDisabledTargets);
      }
      project.FreeScriptContext();
    }
  } restore{this};
  // The context has its program now (from the cache, or the scripts compile as they run). A toolchain
  // whose scripts do not compile gives no makefile, as one whose include failed gives none.
  Scriptor().LoadProgram();
  CheckScriptsCompile(*FToolchain);
  if (!FToolchain->Unusable.empty()) throw classlib::Exception(FToolchain->Unusable);
  // The compiled scripts that run here, as the context loaded them.
  if (TGenerationInputs* inputs = TGenerationInputs::Active(); inputs && Scriptor().CacheLoaded)
    inputs->NoteFile(Scriptor().CacheFile, Scriptor().CacheStamp);
  // Before anything is asked or moved: a value that cannot stand in the makefile ends the generation.
  RefuseUnwritableValues(*FToolchain, *FProject, FProject->GetProjectFileName());

  if (!CheckUserMakefile()) return false;
  WriteHeader(makerName);
  WriteVariables();
  Scriptor().ScriptErrors = 0;
  Scriptor().FirstScriptError.clear();
  EvaluateProjectOptions();
  // The scripts have just set the targets (the list given is usually the project's own).
  FTargetExtensions.Assign(targetExtensions);
  FDisabledTargets.Assign(FProject->DisabledTargetExtensions);
  FTargetsKnown = true;
  EvaluateToolOptions(FToolOptions, FProject->GetProjectFileName());
  for (const auto& kv : FToolOptions) {
    FPrinter->WriteLine(kv->Name + " = " + kv->Value);
    FMakeVariables.insert_or_assign(kv->Name, kv->Value);
  }
  FPrinter->WriteLine("");
  TakeScriptAdditions(sourceFiles);
  // About eight lines a source (its rule, stage and command lines, a blank, its clean line, its share of
  // the link rule): room for them at once rather than the lines moved each time the list grows.
  classlib::TStringList& lines = FPrinter->Lines();
  lines.SetCapacity(lines.Count() + 8 * static_cast<int>(FFilesToMake.size()) + 64);
  KnowEnabledTools();
  WriteAllRule();
  // A script's failure is a warning, and the pass goes on; but a build left by it without a target, or
  // without its tools' command, would run nothing and still be called a success.
  if (Scriptor().ScriptErrors > 0) {
    if (!FAllRuleNamesTarget && FBuildTargets.Count() == 0)
      throw classlib::Exception("The option scripts failed and leave the build without a target: " +
                                Scriptor().FirstScriptError);
    if (!FMacroWithoutValue.empty())
      throw classlib::Exception("The option scripts failed and leave " + FMacroWithoutValue + " without a value: " +
                                Scriptor().FirstScriptError);
  }
  if (FBuildTargets.Count() > 0) WriteSubprojectRules();
  if (FTargetExtensions.Count() > 0) {
    WriteSourceRules();
    WriteLinkRules();
    WriteCleanRule(FCleanList);
    ReportDocuments();
  }
  return true;
}

bool TMakefileGenerator::IsEnabledTarget(const std::string& extension) const {
  return FTargetExtensions.IndexOf(extension) >= 0 && FDisabledTargets.IndexOf(extension) < 0;
}

bool TMakefileGenerator::CheckUserMakefile() {
  std::string path = FProject->GetMakefilePath();
  if (!classlib::FileExists(path)) return true;
  // A file that cannot be opened counts as one of ours: saving over it reports what is wrong.
  std::string head;
  if (!ReadFileHead(path, std::strlen(kGeneratedMark), head) || head == kGeneratedMark) return true;
  if (!rtl::ConfirmOKCancel("A user-defined makefile, \"" + path + "\", will be renamed to avoid overwriting. Continue?"))
    return false;
  if (!MoveWithoutOverwrite(path, classlib::ChangeFileExt(path, ".BAK")))
    throw classlib::Exception("Unable to create backup of makefile.");
  return true;
}

void TMakefileGenerator::WriteHeader(const std::string& makerName) {
  for (const std::string& line :
       {std::string("# This makefile has been generated by the Morvane KYV"), std::string("#"),
        std::string("# We strongly recommend you do not edit this file"), std::string("#"),
        "# " + makerName + " Morvane KYV (Integrated Embedded Development Environment)", std::string("#"),
        "# Toolchain: " + FToolchain->Name, std::string("#"), std::string()})
    FPrinter->WriteLine(line);
}

void TMakefileGenerator::WriteVariables() {
  auto variable = [&](const std::string& name, const std::string& value) {
    FPrinter->WriteLine(PaddedName(name) + "= " + value);
    FMakeVariables.insert_or_assign(name, value);
  };
  // The project's own names are literal text; the folder lists are the user's settings, which may name
  // make macros.
  variable("PROJ", LiteralName(FProject->ExpandMacros("$(PROJ)")));
  variable("PROJDIR", LiteralName(FProject->ExpandMacros("$(PROJDIR)")));
  variable("PRODDIR", LiteralName(FProject->ExpandMacros("$(PRODDIR)")));
  FPrinter->WriteLine("");
  std::string out = FProject->GetOutputDir();
  if (HasLineBreak(out))
    // The folder written as a project file writes it: the message stays one line.
    throw ERefusedValue("The output folder \"" + rtl::EscapeLineText(out) +
                        "\" holds a line break, which no line of the makefile can carry, so nothing is built");
  // The settings below are a person's text, which may name make macros ($(PROJDIR)): a "$(" of theirs that
  // opens no whole $(NAME) is their text's own, as in an option value.
  if (out.empty())
    variable("OUTDIR", ".");
  else
    // A folder named "-rf" must not reach a tool as an option where a command names it, nor "@out" as a file
    // of options.
    variable("OUTDIR", WithForeignReferencesLiteral(out[0] == '-' || out[0] == '@' ? "./" + out : out));
  FPrinter->WriteLine("");
  variable("BINDIR", WithForeignReferencesLiteral(FProject->EffBinDirs.DelimitedText()));
  variable("INCDIR", WithForeignReferencesLiteral(FProject->EffIncDirs.DelimitedText()));
  variable("LIBDIR", WithForeignReferencesLiteral(FProject->EffLibDirs.DelimitedText()));
  FPrinter->WriteLine("");
  variable("SWPLATFORM", LiteralName(FProject->ExpandMacros("$(SWPLATFORM)")));
  for (int i = 0; i < FProject->EffSwPlatformDirs.Count(); ++i)
    variable("SWPLATFORMDIR" + classlib::IntToStr(i + 1), WithForeignReferencesLiteral(FProject->EffSwPlatformDirs[i]));
  FPrinter->WriteLine("");
}

void TMakefileGenerator::WriteAllRule() {
  const classlib::TStrings& targetExtensions = FTargetExtensions;
  std::string line = "all :";
  bool named = false;
  if (FBuildTargets.Count() > 0) {
    line += " subproj";
    named = true;
  }
  for (int i = 0; i < targetExtensions.Count(); ++i) {
    if (!IsEnabledTarget(targetExtensions[i])) continue;
    // Quoted as every other name is: an output folder with a tab splits it as one with a blank would.
    line += " " + MakefileForm(OutDirRelative(FProject->ProjRelative(targetExtensions[i])));
    named = true;
    WrapRuleLine(line, "all");
  }
  FPrinter->WriteLine(line);
  FAllRuleNamesTarget = named;
  // Judged on the whole rule: a wrap after the last target leaves a last line that names none.
  if (!named) FPrinter->WriteLine(kNoTarget);
  FPrinter->WriteLine("");
}

void TMakefileGenerator::WriteSubprojectRules() {
  std::string line = "subproj :";
  for (int i = 0; i < FBuildTargets.Count(); ++i) {
    if (i > 0) WrapRuleLine(line, "subproj");
    line += " " + MakefileForm(FBuildTargets[i]);
  }
  FPrinter->WriteLine(line);
  FPrinter->WriteLine("");
  for (int i = 0; i < FBuildTargets.Count(); ++i) {
    const std::string target = FBuildTargets[i];
    const std::string ext = classlib::ExtractFileExt(rtl::UnQuote(target));
    const std::string name = NameWithoutFolderAndExtension(target);
    for (const TMakeFile& f : FFilesToMake) {
      if (!SameText(classlib::ExtractFileExt(rtl::UnQuote(f.Text)), ".SwPlatform") ||
          !SameText(NameWithoutFolderAndExtension(f.Text), name))
        continue;
      std::vector<TTool*> path = FindToolPath(f.Text, ext);
      if (path.empty()) continue;
      WriteDirectRules(f, path);
      FTakenDocuments.insert(f.Raw);
      return;
    }
    for (const TMakeFile& f : FFilesToMake) {
      if (!SameText(NameWithoutFolderAndExtension(f.Text), name)) continue;
      std::vector<TTool*> path = FindToolPath(f.Text, ext);
      if (path.empty()) continue;
      WriteDirectRules(f, path);
      FTakenDocuments.insert(f.Raw);
    }
  }
}

void TMakefileGenerator::WriteSourceRules() {
  const classlib::TStrings& targetExtensions = FTargetExtensions;
  for (const TMakeFile& file : FFilesToMake) {
    if (HasSuffix(FObjSuffix, file.Text)) {
      FLinkInputs.Add(file.Text);
      FTakenDocuments.insert(file.Raw);
      continue;
    }
    std::vector<TTool*> chain = FindToolPath(file.Text, FObjSuffix);
    if (!chain.empty()) {
      WriteChainRules(file, chain);
      FTakenDocuments.insert(file.Raw);
      continue;
    }
    for (int i = 0; i < targetExtensions.Count(); ++i) {
      std::vector<TTool*> path = FindToolPath(file.Text, targetExtensions[i]);
      if (path.empty()) continue;
      WriteDirectRules(file, path);
      FTakenDocuments.insert(file.Raw);
      break;
    }
  }
}

namespace {

// A line of the host's messages panel about one of the project's documents; nothing without a host.
void PostDocumentMessage(bool error, const std::string& document, const std::string& text) {
  // A generation skipped because nothing changed gives it again.
  if (TGenerationInputs* inputs = TGenerationInputs::Active()) inputs->NoteMessage(error, document, text);
  classlib::IPtr<rtl::IWorkspace> workspace = rtl::GetWorkspace();
  if (!workspace) return;
  classlib::IPtr<rtl::IMessagesManager> messages;
  classlib::OleCheck(workspace->DM_MessagesManager(messages));
  if (!messages) return;
  classlib::OleCheck(messages->AddMessage(error ? "[Error]" : "[Warning]", text, "", document, "", "",
                                          error ? 73 : 72, false, "", ""));
}

}  // namespace

std::string TMakefileGenerator::BuiltSuffixes() {
  // The endings from which a chain of tools leads to an object or a target, as the source rules look.
  std::vector<std::string> built;
  auto add = [&](const std::string& suffix) {
    if (std::find(built.begin(), built.end(), suffix) == built.end()) built.push_back(suffix);
  };
  for (TTool* tool : FEnabledTools) {
    const std::string name = "x" + SrcSuffix(*tool);
    bool leads = HasSuffix(FObjSuffix, name) || !FindToolPath(name, FObjSuffix).empty();
    for (int i = 0; i < FTargetExtensions.Count() && !leads; ++i) leads = !FindToolPath(name, FTargetExtensions[i]).empty();
    if (leads) add(SrcSuffix(*tool));
  }
  add(FObjSuffix);
  std::string text;
  for (const std::string& suffix : built) text += (text.empty() ? "" : ", ") + suffix;
  return text;
}

void TMakefileGenerator::ReportDocuments() {
  // A document that gets no rule would pass unseen until the link misses it; one that is not there would
  // reach the make tool as a name it has no rule for.
  std::string suffixes;
  for (const TMakeFile& file : FFilesToMake) {
    if (file.Raw.empty()) continue;  // the scripts' own files
    if (!FTakenDocuments.count(file.Raw)) {
      if (suffixes.empty()) suffixes = BuiltSuffixes();
      PostDocumentMessage(false, file.Raw,
                          "no tool of the toolchain " + FToolchain->Name +
                              " takes this document, so it is not built: it builds files ending in " + suffixes);
    } else if (const char kind = TGenerationInputs::KindOf(file.Raw); kind != 'f') {
      FProject->MissingDocuments.Add(file.Raw);
      PostDocumentMessage(true, file.Raw, kind == 'd' ? "this document of the project is a folder, not a file"
                                                      : "this document of the project does not exist");
    }
  }
}

std::string TMakefileGenerator::TargetWithBase(const TMakeFile& file, const std::string& base,
                                               const std::string& suffix) {
  // Sources of one name (a/x.c and b/x.c) are told apart by the project, so that each writes files of its
  // own and the names match the project's own object and target names.
  if (!file.Raw.empty() && !FSharedStems.empty() &&
      FSharedStems.count(classlib::LowerCase(StemOf(file.Raw))))
    return OutDirRelative(LiteralName(FProject->GetOutputStem(file.Raw)) + suffix);
  return OutDirRelative(base + suffix);
}

std::string TMakefileGenerator::OutDirRelative(const std::string& fileName) {
  if (!FOutputDirKnown) {
    FOutputDir = FProject->GetOutputDir();
    FOutputDirKnown = true;
  }
  return TProject::OutDirRelative(fileName, FOutputDir);
}

void TMakefileGenerator::WriteChainRules(const TMakeFile& file, const std::vector<TTool*>& chain) {
  TTool& first = *chain.front();
  const std::string unquoted(UnQuotedView(Trimmed(file.Text)));
  const std::string& firstSuffix = SrcSuffix(first);
  QL_ASSERT(unquoted.size() > firstSuffix.size(), "Assertion failure");
  const std::string base = unquoted.substr(0, unquoted.size() - firstSuffix.size());
  const std::string& optionFile = file.Raw.empty() ? unquoted : file.Raw;
  const TCompilerIncludes& includes = IncludesFor(first, optionFile);
  TScanner& scanner = ScannerFor(first.DependMethod, includes);
  const std::vector<const TCacheEntry*>& deps = scanner.Generator->Closure(optionFile, &first, includes.Forced);
  std::string target;
  for (size_t i = 0; i < chain.size(); ++i) {
    TTool& tool = *chain[i];
    // The first source is the file as it is named, whatever letter case the tool writes its suffix in.
    const std::string source = i == 0 ? file.Text : TargetWithBase(file, base, SrcSuffix(tool));
    target = TargetWithBase(file, base, DestSuffix(tool));
    FCleanList.Add(target);
    const std::string sourceForm = MakefileForm(source);
    std::string line;
    // Room for the usual rule line at once: it grows by a name for every file the source includes.
    line.reserve(256);
    line.append(MakefileForm(target)).append(" : ").append(sourceForm);
    if (i == 0)
      for (const TCacheEntry* dependency : deps) {
        WrapRuleLine(line, target);
        line += ' ';
        line += DependencyForm(scanner, *dependency);
      }
    AppendExtraDependencies(line, tool, target);
    FPrinter->WriteLine(line);
    EnsureOutputFolder();
    WriteToolCommands(tool, target, sourceForm, i == 0 ? optionFile : "");
    FPrinter->WriteLine("");
  }
  QL_ASSERT(HasSuffix(FObjSuffix, target), "Assertion failure");
  FLinkInputs.Add(target);
}

const TCompilerIncludes& TMakefileGenerator::IncludesFor(const TTool& tool, const std::string& optionFile) {
  // The tool's commands for this source as the make tool runs them, up to the file's name (which gives no
  // folder): mostly one text for every source of the tool.
  std::string commands;
  for (int i = 0; i < tool.Actions.Count(); ++i)
    commands.append(PutInFileOptions(tool.Actions[i]->ActionText, optionFile)).append(1, '\n');
  auto known = FCompilerIncludes.find(commands);
  if (known == FCompilerIncludes.end()) {
    TCompilerIncludes includes;
    for (int i = 0; i < tool.Actions.Count(); ++i) {
      TCompilerIncludes one =
          CompilerIncludes(ExpandMakeVariables(PutInFileOptions(tool.Actions[i]->ActionText, optionFile)));
      for (auto [from, into] : {std::pair{&one.Folders, &includes.Folders}, std::pair{&one.Forced, &includes.Forced},
                                std::pair{&one.AssemblerFolders, &includes.AssemblerFolders},
                                std::pair{&one.BracketFolders, &includes.BracketFolders}})
        for (std::string& name : *from)
          if (std::find(into->begin(), into->end(), name) == into->end()) into->push_back(std::move(name));
      includes.Defines.merge(one.Defines);
    }
    known = FCompilerIncludes.emplace(std::move(commands), std::move(includes)).first;
  }
  return known->second;
}

TMakefileGenerator::TScanner& TMakefileGenerator::ScannerFor(int dependMethod, const TCompilerIncludes& includes) {
  // Mostly the same as for the source before: the same command, kept once by IncludesFor.
  if (&includes == FLastIncludes && dependMethod == FLastMethod) return *FLastScanner;
  // What a file is found to include depends on the recogniser and on the folders alone.
  FScannerKey.assign(1, static_cast<char>('0' + dependMethod));
  for (const std::string& folder : includes.Folders) FScannerKey.append(1, '\0').append(folder);
  FScannerKey.append(1, '\1');
  for (const std::string& folder : includes.AssemblerFolders) FScannerKey.append(1, '\0').append(folder);
  FScannerKey.append(1, '\1');
  for (const std::string& folder : includes.BracketFolders) FScannerKey.append(1, '\0').append(folder);
  // The macros "#include NAME" may name: a name, a quoted one or one in angle brackets (a number names no
  // file, and sources that differ in one share their scan).
  FScannerKey.append(1, '\1');
  for (const auto& [name, value] : includes.Defines) {
    const std::string_view v = Trimmed(value);
    if (!v.empty() && (v[0] == '"' || v[0] == '<' || v[0] == '_' || std::isalpha(static_cast<unsigned char>(v[0]))))
      FScannerKey.append(1, '\0').append(name).append(1, '=').append(value);
  }
  TScanner& scanner = FScanners[FScannerKey];
  if (!scanner.Generator) scanner.Generator = std::make_unique<TDependencyGenerator>(FProject, includes);
  FLastIncludes = &includes;
  FLastMethod = dependMethod;
  FLastScanner = &scanner;
  return scanner;
}

std::string TMakefileGenerator::FileOfName(const std::string& name) {
  std::string file = ExpandMakeVariables(std::string(UnQuotedView(Trimmed(name))));
  if (!file.empty() && file[0] != '/' && file[0] != '\\') file = rtl::AddSlash(FProject->GetProjectDir()) + file;
  return SystemPath(file);
}

std::vector<std::string> TMakefileGenerator::LinkedFiles(const TTool& tool) {
  TLinkerInputs inputs;
  for (int i = 0; i < tool.Actions.Count(); ++i) {
    TLinkerInputs one = LinkerInputs(ExpandMakeVariables(tool.Actions[i]->ActionText));
    inputs.Folders.insert(inputs.Folders.end(), one.Folders.begin(), one.Folders.end());
    inputs.Libraries.insert(inputs.Libraries.end(), one.Libraries.begin(), one.Libraries.end());
    inputs.Scripts.insert(inputs.Scripts.end(), one.Scripts.begin(), one.Scripts.end());
  }
  if (inputs.Libraries.empty() && inputs.Scripts.empty()) return {};
  return TDependencyGenerator(FProject).LinkerFiles(inputs);
}

const std::string& TMakefileGenerator::DependencyForm(TScanner& scanner, const TCacheEntry& dependency) {
  // A header is named by many sources: its form is worked out once.
  if (scanner.Forms.size() <= dependency.Number) scanner.Forms.resize(dependency.Number + 1);
  std::string& form = scanner.Forms[dependency.Number];
  if (form.empty()) form = PrerequisiteForm(dependency.FileName);
  return form;
}

std::string TMakefileGenerator::ExpandMakeVariables(const std::string& text, int depth) {
  // As deep as any real makefile nests its variables; a value that names itself ends here.
  constexpr int kMaxDepth = 32;
  if (text.find('$') == std::string::npos) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 >= text.size()) {
      out += text[i];
    } else if (text[i + 1] == '$') {
      out += '$';
      ++i;
    } else if (size_t close = text[i + 1] == '(' ? text.find(')', i + 2) : std::string::npos;
               close != std::string::npos) {
      const std::string_view name = std::string_view(text).substr(i + 2, close - i - 2);
      auto it = FMakeVariables.find(name);
      if (it != FMakeVariables.end()) {
        if (depth < kMaxDepth) out += ExpandMakeVariables(it->second, depth + 1);
      } else if (name != "EXE") {
        // As the make tool does: a name the makefile does not define is the environment's, and the build
        // runs with this process's environment.
        out += TGenerationInputs::Environment(std::string(name));
      }
      i = close;
    } else {
      out += text[i];
    }
  }
  return out;
}

void TMakefileGenerator::WriteDirectRules(const TMakeFile& file, const std::vector<TTool*>& path) {
  const std::string unquoted(UnQuotedView(Trimmed(file.Text)));
  const std::string base = classlib::ChangeFileExt(unquoted, "");
  std::string previous;
  for (size_t i = 0; i < path.size(); ++i) {
    TTool& tool = *path[i];
    // Each later step reads what the step before it wrote.
    const std::string source = i == 0 ? file.Text : previous;
    const std::string target = TargetWithBase(file, base, DestSuffix(tool));
    FCleanList.Add(target);
    const std::string sourceForm = MakefileForm(source);
    std::string line = MakefileForm(target) + " : " + sourceForm;
    AppendExtraDependencies(line, tool, target);
    FPrinter->WriteLine(line);
    EnsureOutputFolder();
    if (FProject->StageListener) TellStage(tool, ExpandedText(target));
    WriteToolCommands(tool, target, sourceForm, i == 0 ? (file.Raw.empty() ? unquoted : file.Raw) : "");
    FPrinter->WriteLine("");
    previous = target;
  }
}

void TMakefileGenerator::WriteLinkRules() {
  const classlib::TStrings& targetExtensions = FTargetExtensions;
  TObjectList<TTool> gathered(false);
  for (int i = 0; i < targetExtensions.Count(); ++i)
    for (TTool* tool : FindToolPath(FObjSuffix, targetExtensions[i]))
      if (!ContainsToolId(*tool, gathered)) gathered.Add(tool);
  for (int g = 0; g < gathered.Count(); ++g) {
    TTool& tool = *gathered[g];
    const std::string target = OutDirRelative(FProject->ProjRelative(DestSuffix(tool)));
    FCleanList.Add(target);
    std::string line = MakefileForm(target) + " :";
    std::string fileText;
    if (HasSuffix(FObjSuffix, SrcSuffix(tool))) {
      // A list of names stays a list: "%file" gets each input as an argument of its own.
      for (int k = 0; k < FLinkInputs.Count(); ++k) {
        if (k > 0) WrapRuleLine(line, target);
        const std::string form = MakefileForm(FLinkInputs.GetRef(k));
        line.append(1, ' ').append(form);
        if (k > 0) fileText += ' ';
        fileText += form;
      }
    } else {
      fileText = MakefileForm(OutDirRelative(FProject->ProjRelative(SrcSuffix(tool))));
      line += " " + fileText;
    }
    AppendExtraDependencies(line, tool, target);
    // The libraries and scripts it reads from the project's and the build settings' folders: one made again
    // (an archive of ar's), or one found elsewhere now, links again. One the rule names already goes in
    // once, as the rule writes it.
    std::vector<std::string> linked = LinkedFiles(tool);
    if (!linked.empty()) {
      std::unordered_set<std::string> named;
      if (HasSuffix(FObjSuffix, SrcSuffix(tool)))
        for (int k = 0; k < FLinkInputs.Count(); ++k) named.insert(FileOfName(FLinkInputs.GetRef(k)));
      else
        named.insert(FileOfName(fileText));
      if (auto it = FExtraDeps.find(tool.Id); it != FExtraDeps.end())
        for (int k = 0; k < it->second.Count(); ++k) named.insert(FileOfName(it->second[k]));
      for (const std::string& file : linked) {
        if (named.count(file)) continue;
        WrapRuleLine(line, target);
        line.append(1, ' ').append(PrerequisiteForm(file));
      }
    }
    FPrinter->WriteLine(line);
    WriteToolCommands(tool, target, fileText, "");
    FPrinter->WriteLine("");
  }
}

void TMakefileGenerator::WriteCleanRule(const classlib::TStrings& names) {
  if (names.Count() < 2) return;
  FPrinter->WriteLine("clean :");
  for (int i = 0; i < names.Count(); ++i) {
    const std::string form = MakefileForm(names[i]);
    FPrinter->WriteLine(FLine.assign("\t$(exist ").append(form).append(" del ").append(form).append(1, ')'));
  }
  FPrinter->WriteLine("");
}

void TMakefileGenerator::AppendExtraDependencies(std::string& line, const TTool& tool, const std::string& target) {
  auto it = FExtraDeps.find(tool.Id);
  if (it == FExtraDeps.end()) return;
  for (int i = 0; i < it->second.Count(); ++i) {
    WrapRuleLine(line, target);
    line += " " + MakefileForm(it->second[i]);
  }
}

void TMakefileGenerator::EnsureOutputFolder() {
  if (FOutputFolderMade) return;
  FOutputFolderMade = true;
  std::string out = FProject->ExpandMacros(FProject->GetOutputDir());
  if (out.empty()) return;
  if (rtl::IsPathRelative(out)) out = rtl::AddSlash(FProject->GetProjectDir()) + out;
  // A folder that cannot be made is reported by the tool that writes into it.
  classlib::ForceDirectories(out);
}

// ---- what the option scripts give ----

// The project's own script context where this is its current toolchain (a context costs its program's
// loading, so a makefile loads it once); a context of its own otherwise.
TEmbOptionsScriptor& TMakefileGenerator::Scriptor() {
  if (FProject && FToolchain && FToolchain == FProject->CurrentToolchain) {
    FProject->EnsureScriptContext();
    return *FProject->ScriptContext;
  }
  if (!FScriptor) FScriptor = std::make_unique<TEmbOptionsScriptor>(nullptr, FToolchain, FProject, true, "");
  return *FScriptor;
}

void TMakefileGenerator::LoadOptionValues(const std::string& fileName) {
  toolchain::LoadOptionValues(Scriptor(), *FToolchain, *FProject, fileName);
}

void TMakefileGenerator::EvaluateProjectOptions() {
  LoadOptionValues(FProject->GetProjectFileName());
  TScriptEvalVisitor evaluation(&Scriptor(), FToolchain);
  evaluation.CanWriteFiles = true;
  FToolchain->Options->VisitRoot->Accept(evaluation);
}

void TMakefileGenerator::EvaluateToolOptions(std::vector<std::unique_ptr<TKeyValue>>& into,
                                             const std::string& fileName) {
  auto evaluate = [&](const TMacroDef& macro) {
    script::Variant result;
    const int errors = Scriptor().ScriptErrors;
    if (macro.Value) macro.Value->Evaluate(Scriptor(), result);
    std::string value = result.IsEmpty() ? std::string() : result.AsString();
    if (value.empty() && Scriptor().ScriptErrors > errors && FMacroWithoutValue.empty()) FMacroWithoutValue = macro.Name;
    RefuseLineBreak(macro.Name, value, fileName);
    CheckArguments(macro.Name, value, fileName);
    into.push_back(std::make_unique<TKeyValue>(macro.Name, WithForeignReferencesLiteral(std::move(value))));
  };
  for (TMacroDef* macro : FToolchain->Tools->AllMacros) evaluate(*macro);
  for (TTool* tool : FToolchain->Tools->AllTools)
    for (int i = 0; i < tool->Macros.Count(); ++i) evaluate(*tool->Macros[i]);
}

void TMakefileGenerator::RefuseLineBreak(const std::string& name, const std::string& value,
                                         const std::string& fileName) {
  // The option values were looked at as they were read; a multi-line text's, or a script's own, may still
  // come through here.
  if (!HasLineBreak(value)) return;
  const std::string where = StoredLineBreakPlace(*FProject, fileName);
  const std::string what = "a line break, which no line of the makefile can carry, so nothing is built";
  if (where.empty())
    throw ERefusedValue("The option scripts give " + name + " a value with " + what + ": " + rtl::EscapeLineText(value));
  throw ERefusedValue(where + ": the value reaches the makefile (in " + name + ") with " + what +
                      ": write the value on one line");
}

namespace {

// The longest argument a command can be given here: the system takes at most 32 pages for one, its ending
// zero byte included.
size_t ArgumentLimit() { return 32 * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) - 1; }

// The place of the stored value an argument comes from: one that holds it as written (an option given to the
// tool as it stands), else one that holds a piece of it no quoting changes (a define's long text), the
// file's own values first; empty when none does.
std::string StoredArgumentPlace(TProject& project, const std::string& fileName, std::string_view written) {
  std::string place = FirstStoredValuePlace(project, fileName, [&](const std::string& value) {
    return value.find(written) != std::string::npos;
  });
  if (!place.empty()) return place;
  std::string_view piece;
  for (size_t from = 0; from < written.size();) {
    const size_t to = std::min(written.find_first_of("\"\\$", from), written.size());
    if (to - from > piece.size()) piece = written.substr(from, to - from);
    from = to + 1;
  }
  // Too short a piece could be anyone's.
  if (piece.size() < 16) return {};
  constexpr size_t kPiece = 256;
  if (piece.size() > kPiece) piece = piece.substr((piece.size() - kPiece) / 2, kPiece);
  return FirstStoredValuePlace(project, fileName, [&](const std::string& value) {
    return value.find(piece) != std::string::npos;
  });
}

}  // namespace

void TMakefileGenerator::CheckArguments(const std::string& name, const std::string& value,
                                        const std::string& fileName) {
  if (value.find('\'') == std::string::npos && value.size() <= ArgumentLimit()) return;
  for (const platform::TWrittenArgument& argument : platform::SplitWrittenArguments(value)) {
    if (argument.Argument.size() > ArgumentLimit()) {
      const std::string where = StoredArgumentPlace(*FProject, fileName, argument.Written);
      const std::string what = "an argument of " + std::to_string(argument.Argument.size()) + " bytes";
      const std::string limit = "; one argument of a command can be at most " + std::to_string(ArgumentLimit()) +
                                " bytes here, so nothing is built";
      if (where.empty()) throw ERefusedValue("The option scripts give " + name + " " + what + limit);
      throw ERefusedValue(where + ": the value gives a command " + what + " (through " + name + ")" + limit);
    }
    if (argument.Argument.empty() || argument.Argument[0] != '\'') continue;
    const std::string where = StoredArgumentPlace(*FProject, fileName, argument.Written);
    const std::string warning =
        (where.empty() ? "The option scripts give " + name : where + ": the value gives " + name) +
        " the argument " + argument.Argument +
        ", single quotes and all: no shell reads the value; the make tool splits it at blanks, double quotes "
        "group and go (\\\" stands for a double quote, and so does \"\" inside them), and the tool gets each part "
        "as it is";
    if (FArgumentWarnings.insert(warning).second) rtl::ShowWarning(warning);
  }
}

void TMakefileGenerator::TakeScriptAdditions(const classlib::TStrings& sourceFiles) {
  TScriptGlobalVariable& global = *Scriptor().GlobalVar;
  for (TTool* tool : FToolchain->Tools->AllTools)
    if (TToolOption* option = global.FindToolOption(tool->Id)) FExtraDeps[tool->Id].Assign(option->ExtraDep);
  FObjSuffix = global.ObjSuffix;
  for (int i = 0; i < global.AdditionalFilesForMake.Count(); ++i)
    FFilesToMake.push_back({global.AdditionalFilesForMake[i], std::string()});
  // The project's own files keep their letter case: the name is how the file system finds them.
  std::unordered_map<std::string, int> stems;
  stems.reserve(static_cast<size_t>(sourceFiles.Count()));
  for (int i = 0; i < sourceFiles.Count(); ++i) {
    std::string name = sourceFiles[i];
    // A header beside its source (led.h, led.c) writes nothing: it shares no output name.
    if (FProject->MakesOutputs(name)) ++stems[classlib::LowerCase(StemOf(name))];
    FFilesToMake.push_back({LiteralName(name), std::move(name)});
  }
  for (const auto& [stem, count] : stems)
    if (count > 1) FSharedStems.insert(stem);
  FBuildTargets.Assign(global.ExtraBuildTargets);
  FCleanList.Assign(global.AdditionalGeneratedFiles);
  FCleanList.AddStrings(FBuildTargets);
  for (int i = 0; i < global.ExtraDefs.Count(); ++i) FPrinter->WriteLine(PaddedName(global.ExtraDefs[i]) + "=");
  FPrinter->WriteLine("");
}

void TMakefileGenerator::KnowEnabledTools() {
  if (FEnabledKnown) return;
  FEnabledKnown = true;
  // Decided once, with the project's option values: a file's own values later do not change the chains.
  for (TTool* tool : FToolchain->Tools->AllTools) {
    FSuffixes[tool] = {Scriptor().GlobalVar->ToolSuffixSrc(*tool), Scriptor().GlobalVar->ToolSuffixDest(*tool)};
    bool enabled = true;
    if (tool->EnableScript) {
      script::Variant result;
      tool->EnableScript->Evaluate(Scriptor(), result);
      enabled = !result.IsEmpty() && result.AsBoolean();
    }
    if (enabled) FEnabledTools.push_back(tool);
  }
}

const std::string& TMakefileGenerator::SrcSuffix(const TTool& tool) {
  KnowEnabledTools();
  return FSuffixes[&tool].first;
}

const std::string& TMakefileGenerator::DestSuffix(const TTool& tool) {
  KnowEnabledTools();
  return FSuffixes[&tool].second;
}

std::string TMakefileGenerator::PutInFileOptions(const std::string& command, const std::string& optionFile) {
  if (optionFile.empty()) return command;
  if (optionFile != FFileOptionsOf) {
    FFileOptionsOf = optionFile;
    FFileOptions.clear();
    if (FProject->FileHasOptions(optionFile)) {
      RefuseUnwritableValues(*FToolchain, *FProject, optionFile);
      LoadOptionValues(optionFile);
      {
        TScriptEvalVisitor evaluation(&Scriptor(), FToolchain);
        evaluation.CanWriteFiles = false;
        FToolchain->Options->VisitRoot->Accept(evaluation);
      }
      std::vector<std::unique_ptr<TKeyValue>> values;
      EvaluateToolOptions(values, optionFile);
      // Both lists come from the same macros in the same order.
      for (size_t i = 0; i < values.size() && i < FToolOptions.size(); ++i)
        if (values[i]->Name == FToolOptions[i]->Name && values[i]->Value != FToolOptions[i]->Value)
          FFileOptions.push_back(std::move(values[i]));
    }
  }
  if (FFileOptions.empty()) return command;
  std::string out = command;
  for (const auto& kv : FFileOptions) {
    out = classlib::StringReplace(out, "$(" + kv->Name + ")", kv->Value, classlib::rfReplaceAll);
    if (kv->Name.find(' ') == std::string::npos)
      out = classlib::StringReplace(out, "$" + kv->Name, kv->Value, classlib::rfReplaceAll);
  }
  return out;
}

// ---- tool paths ----

std::vector<TTool*> TMakefileGenerator::FindToolPath(const std::string& fileName, const std::string& suffix) {
  KnowEnabledTools();
  // The path depends on the name only through the tools whose source suffix it carries: searched once for
  // each such set (sources are many, sets are few).
  const size_t toolCount = FEnabledTools.size();
  const bool asSet = toolCount <= 64;
  uint64_t starts = 0;
  if (asSet) {
    for (size_t i = 0; i < toolCount; ++i)
      if (HasSuffix(SrcSuffix(*FEnabledTools[i]), fileName)) starts |= uint64_t{1} << i;
    auto known = FToolPaths.find(std::make_pair(starts, suffix));
    if (known != FToolPaths.end()) return known->second;
  }
  std::vector<TTool*> best, chain;
  // Depth first in the toolchain's order; a chain is only extended while it can still be the shortest.
  std::function<void()> extend = [&] {
    TTool* last = chain.back();
    if (SameText(DestSuffix(*last), suffix)) {
      if (best.empty() || chain.size() < best.size()) best = chain;
      return;
    }
    if (!best.empty() && chain.size() + 1 >= best.size()) return;
    for (TTool* next : FEnabledTools) {
      if (!SameText(SrcSuffix(*next), DestSuffix(*last))) continue;
      bool used = false;
      for (TTool* t : chain) used = used || t->Id == next->Id;
      if (used) continue;
      chain.push_back(next);
      extend();
      chain.pop_back();
    }
  };
  for (size_t i = 0; i < toolCount; ++i) {
    TTool* start = FEnabledTools[i];
    if (asSet ? !(starts & (uint64_t{1} << i)) : !HasSuffix(SrcSuffix(*start), fileName)) continue;
    if (!best.empty() && best.size() <= 1) break;
    chain.assign(1, start);
    extend();
  }
  if (asSet) FToolPaths.emplace(std::make_pair(starts, suffix), best);
  return best;
}

// ---- commands ----

void TMakefileGenerator::TellStage(TTool& tool, const std::string& expandedTarget) {
  classlib::OleCheck(FProject->StageListener->StageCreated(tool.Id, tool.StageName, expandedTarget, tool.SuffixReports));
}

void TMakefileGenerator::WriteToolCommands(TTool& tool, const std::string& target, const std::string& fileText,
                                           const std::string& optionFile) {
  const std::string expanded = ExpandedText(target);
  if (FProject->StageListener) {
    TellStage(tool, expanded);
    bool isTarget = IsEnabledTarget(DestSuffix(tool));
    FProject->StageProgress(isTarget, tool.Id, expanded);
  }
  const bool stages = WritesStageLines(*FProject);
  // The target as one argument of the stage lines, as the make tool reads it.
  std::string argument = EscapeDollars(rtl::UnQuote(expanded));
  if (NeedsQuotes(argument)) argument = '"' + argument + '"';
  // The stage lines differ from target to target only in their last argument.
  const TStageLines* stageLines = nullptr;
  if (stages) {
    auto it = FStageLines.find(&tool);
    if (it == FStageLines.end())
      it = FStageLines
               .emplace(&tool, TStageLines{SubstituteTemplate("    %exe(Sollent.exe) START " + tool.Id + " ", ""),
                                           SubstituteTemplate("    %exe(Sollent.exe) END " + tool.Id + " ", "")})
               .first;
    stageLines = &it->second;
    // Put together in one piece of room: every source has these lines.
    FLine.assign("    @echo QuillmarkStatus: ").append(tool.Id).append(1, ' ').append(argument);
    FPrinter->WriteLine(FLine);
    FLine.assign(stageLines->Start).append(argument);
    FPrinter->WriteLine(FLine);
  }
  for (int i = 0; i < tool.Actions.Count(); ++i)
    FPrinter->WriteLine(SubstituteTemplate(PutInFileOptions(tool.Actions[i]->ActionText, optionFile), fileText));
  if (stageLines) FPrinter->WriteLine(FLine.assign(stageLines->End).append(argument));
}

std::string TMakefileGenerator::MissingProgram(const std::string& name) {
  // The file as it would be here (programs carry no ".exe"), and the folders it was looked for in: a product
  // folder one level off shows in them.
  std::string text = "Executable " + (classlib::EndsText(".exe", name) ? name.substr(0, name.size() - 4) : name) +
                     " not found";
  for (int i = 0; i < FProject->EffBinDirs.Count(); ++i)
    text += (i == 0 ? " in " : ", ") + FProject->ExpandMacros(FProject->EffBinDirs[i]);
  return text + ".";
}

std::string TMakefileGenerator::SubstituteTemplate(const std::string& text, const std::string& fileText) {
  // The file's name goes in last and is not read again: a name that holds "%pid" or "%exe" stays a name.
  std::string out;
  out.reserve(text.size() + fileText.size());
  size_t from = 0;
  while (true) {
    size_t p = text.find("%file", from);
    const std::string_view view =
        std::string_view(text).substr(from, p == std::string::npos ? std::string::npos : p - from);
    if (view.find('%') == std::string_view::npos) {
      // Neither "%pid" nor "%exe": the piece as it is, as most pieces are.
      out += view;
      if (p == std::string::npos) break;
      out += fileText;
      from = p + 5;
      continue;
    }
    std::string piece(view);
    if (piece.find("%pid") != std::string::npos) piece = classlib::StringReplace(piece, "%pid", "0", classlib::rfReplaceAll);
    size_t at = 0;
    while ((at = piece.find("%exe", at)) != std::string::npos) {
      if (piece.compare(at, 5, "%exe(") != 0) {
        piece.replace(at, 4, "$(EXE)");
        at += 6;
        continue;
      }
      size_t close = piece.find(')', at + 5);
      std::string name = piece.substr(at + 5, close == std::string::npos ? std::string::npos : close - at - 5);
      auto found = FPrograms.find(name);
      if (found == FPrograms.end()) found = FPrograms.emplace(name, FProject->FindInBinDirs(name)).first;
      if (found->second.empty()) throw EProgramNotFound(MissingProgram(name));
      std::string path = found->second.front() == '"' ? found->second : '"' + found->second + '"';
      piece.replace(at, close == std::string::npos ? std::string::npos : close + 1 - at, path);
      at += path.size();
    }
    out += piece;
    if (p == std::string::npos) break;
    out += fileText;
    from = p + 5;
  }
  return out;
}

}  // namespace toolchain
