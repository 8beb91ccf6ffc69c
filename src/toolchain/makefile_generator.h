#pragma once
// Writes a project's makefile from its current toolchain: the option scripts give each tool's command-line
// options, the files to make, the build targets and the object suffix; each source gets the rules of the
// shortest tool chain to an object file (with the files it includes as prerequisites) or straight to a target;
// the link rules, the clean rule and, during a build session or dry run, the stage lines for the build's
// progress follow. The text is saved only when it changed.
//
// Names in the makefile are written as the make tool reads them: file names of the project carry a "$" that
// the make tool would expand as "$$", and a name is put in double quotes when it holds a blank or a character
// the make tool reads as syntax (tab, ":", "=", "#", "(", ")"). A relative name that begins with "-" is
// written behind "./", so that no tool takes it for an option.

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/string_list.h"
#include "toolchain/dependency_generator.h"
#include "toolchain/object_list.h"

namespace toolchain {

class TEmbOptionsScriptor;
class TPrinter;
class TProject;
class TTool;
class TToolChain;

// A program the tool actions name that no program folder holds: the product is not whole (or not where the
// project says), which no build of the project can mend.
using classlib::Exception;
QL_EXCEPTION_CLASS(EProgramNotFound, Exception)

// One tool option of the makefile: the name of a macro of the tool definitions and its value.
class TKeyValue : public classlib::TObject {
  QL_DECLARE_CLASS(TKeyValue)
 public:
  TKeyValue(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}
  std::string Name, Value;
};

class TMakefileGenerator : public classlib::TObject {
  QL_DECLARE_CLASS(TMakefileGenerator)
 public:
  // Writes the makefile of the project's current toolchain, unless `force` is off and the makefile exists.
  // Failures of scripts, host calls, the backup of a user's makefile and a missing program raise; a file
  // that cannot be saved is reported by a box and answers false: the makefile there (if any) is an earlier
  // generation's, which no longer tells what the project is, and no record says it does.
  static bool Generate(TProject& project, bool force);

  TMakefileGenerator(TProject* project, TToolChain* toolchain, TPrinter* printer);
  ~TMakefileGenerator() override;

  // Writes the makefile's lines into the printer. False when the user chose to keep his own makefile.
  bool Write(const std::string& makerName, const classlib::TStrings& sourceFiles,
             const classlib::TStrings& targetExtensions);

  // ---- the pieces, open to tests ----

  // A name as the makefile writes it: one pair of enclosing quotes off, the project folder cut off the front
  // (unless absolute names are wanted), quoted again when the make tool needs it.
  std::string MakefileForm(const std::string& name);
  // A file name of the project as make text: "$" escaped where the make tool would expand it. Raises for a
  // name that no makefile can carry (a double quote or a line break in it).
  static std::string LiteralName(const std::string& fileName);
  // A file that the scan found (a header) as a prerequisite of a rule line: as MakefileForm gives a literal
  // name, except that a double quote in it is written in double quotes, doubled (raises for a line break).
  std::string PrerequisiteForm(const std::string& fileName);
  // A variable name followed by blanks so that the "=" signs line up.
  static std::string PaddedName(const std::string& name);
  // When the line is longer than the project's line width, writes it and starts a new one for the target.
  void WrapRuleLine(std::string& line, const std::string& target);
  // The clean rule over the names; written only for two names or more.
  void WriteCleanRule(const classlib::TStrings& names);
  // "%file", "%pid" and "%exe(...)"/"%exe" put in; `fileText` is what "%file" becomes.
  std::string SubstituteTemplate(const std::string& text, const std::string& fileText);
  // The error for a program that no program folder holds: the program named as its file would be here, and
  // the folders looked in.
  std::string MissingProgram(const std::string& name);
  // The shortest chain of enabled tools from a file to a suffix; empty when there is none.
  std::vector<TTool*> FindToolPath(const std::string& fileName, const std::string& suffix);

  classlib::TStringList& CleanList() { return FCleanList; }
  classlib::TStringList& LinkInputs() { return FLinkInputs; }

 private:
  struct TMakeFile {
    std::string Text;  // as make text
    std::string Raw;   // the file itself, to read and to look its options up; empty for generated names
  };

  TEmbOptionsScriptor& Scriptor();
  // Resets the script context and loads the defaults and the file's (or the project's) stored values.
  void LoadOptionValues(const std::string& fileName);
  // The tool's suffixes as the scripts of this makefile's evaluation left them.
  const std::string& SrcSuffix(const TTool& tool);
  const std::string& DestSuffix(const TTool& tool);
  bool CheckUserMakefile();
  void WriteHeader(const std::string& makerName);
  void WriteVariables();
  void EvaluateProjectOptions();
  // The tool options (the macros of the tool definitions) as the scripts give them for the file's values, as
  // make text: a "$(" no ")" ends is written "$$(", so that it reaches the tool as it stands.
  void EvaluateToolOptions(std::vector<std::unique_ptr<TKeyValue>>& into, const std::string& fileName);
  // Raises ERefusedValue for a tool option's value with a line break, which would be text of its own in the
  // makefile, naming the stored value of the file (or the project) that it comes from where there is one.
  void RefuseLineBreak(const std::string& name, const std::string& value, const std::string& fileName);
  // Looks at the arguments a tool option's value gives a command, as the make tool splits them: one longer
  // than a command's argument can be raises ERefusedValue before anything runs, one that begins with a
  // single quote (a shell's, pasted from elsewhere) gets a warning; both name the stored value it comes from.
  void CheckArguments(const std::string& name, const std::string& value, const std::string& fileName);
  void TakeScriptAdditions(const classlib::TStrings& sourceFiles);
  void WriteAllRule();
  void WriteSubprojectRules();
  void WriteSourceRules();
  void WriteChainRules(const TMakeFile& file, const std::vector<TTool*>& chain);
  // A scan cache for each recogniser and set of folders the compiler and the assembler are given (mostly one
  // for each tool), and the makefile forms of the files it found, by entry number.
  struct TScanner {
    std::unique_ptr<TDependencyGenerator> Generator;
    std::vector<std::string> Forms;
  };
  // What the tool's command line for a source tells the compiler about its includes.
  const TCompilerIncludes& IncludesFor(const TTool& tool, const std::string& optionFile);
  // The scanner for the sources of a tool with this depend method whose compiler is given these folders
  // (includes: as IncludesFor keeps them).
  TScanner& ScannerFor(int dependMethod, const TCompilerIncludes& includes);
  // The files of its libraries and scripts that a link tool's commands make the linker read.
  std::vector<std::string> LinkedFiles(const TTool& tool);
  // The file a name of a rule stands for, as the linker files are named: its make variables expanded, from
  // the project folder, resolved as the system does.
  std::string FileOfName(const std::string& name);
  const std::string& DependencyForm(TScanner& scanner, const TCacheEntry& dependency);
  // The makefile's variables in a text, as the make tool expands them (one the makefile does not define is
  // the environment's, "$(EXE)" empty).
  std::string ExpandMakeVariables(const std::string& text, int depth = 0);
  void WriteDirectRules(const TMakeFile& file, const std::vector<TTool*>& path);
  void WriteLinkRules();
  // Tells the host of each document of the project that no tool takes (a warning) or that is not there (an
  // error; the project keeps it among its missing documents, and a build of it does not run).
  void ReportDocuments();
  // The file endings the toolchain builds from, for a document it does not take.
  std::string BuiltSuffixes();
  // One of the project's target extensions, and not switched off.
  bool IsEnabledTarget(const std::string& extension) const;
  void AppendExtraDependencies(std::string& line, const TTool& tool, const std::string& target);
  // The stage lines and the tool's actions for a rule: `fileText` is what "%file" becomes, `optionFile` the
  // file whose own option values go in (none for a generated source).
  void WriteToolCommands(TTool& tool, const std::string& target, const std::string& fileText,
                         const std::string& optionFile);
  std::string PutInFileOptions(const std::string& command, const std::string& optionFile);
  void TellStage(TTool& tool, const std::string& expandedTarget);
  void EnsureOutputFolder();
  // The text with the project's make macros put in, as the make tool would ("$$" stands for "$").
  std::string ExpandedText(const std::string& text);
  // What one macro reference ("$(NAME)") stands for, expanded once per makefile.
  const std::string& Expansion(std::string_view reference);
  std::string TargetWithBase(const TMakeFile& file, const std::string& base, const std::string& suffix);
  // The project's OutDirRelative, with the output folder asked of the host once per makefile.
  std::string OutDirRelative(const std::string& fileName);
  bool NeedsQuotes(const std::string& text);
  // The name without the project folder in front, unless the project wants absolute names.
  std::string_view WithoutProjectFolder(std::string_view name) const;
  void KnowEnabledTools();

  TProject* FProject;
  TToolChain* FToolchain;
  TPrinter* FPrinter;
  std::unique_ptr<TEmbOptionsScriptor> FScriptor;        // for another toolchain than the project's, at first use
  std::vector<std::unique_ptr<TKeyValue>> FToolOptions;  // project-level values
  std::string FFileOptionsOf;                            // the file whose values FFileOptions holds
  std::vector<std::unique_ptr<TKeyValue>> FFileOptions;  // its tool options that differ from the project's
  std::map<std::string, classlib::TStringList> FExtraDeps;  // by tool id
  std::map<std::string, TScanner> FScanners;  // by depend method and include folders (ScannerFor)
  std::string FScannerKey;
  const TCompilerIncludes* FLastIncludes = nullptr;  // the scanner asked for last, and what for
  int FLastMethod = -1;
  TScanner* FLastScanner = nullptr;
  std::map<std::string, TCompilerIncludes, std::less<>> FCompilerIncludes;  // by command text
  std::map<std::string, std::string, std::less<>> FMakeVariables;  // as the makefile defines them
  std::string FWrapTarget, FWrapTargetForm;   // the target last wrapped for, and its form
  std::string FObjSuffix;
  std::vector<TMakeFile> FFilesToMake;
  classlib::TStringList FTargetExtensions, FDisabledTargets;  // as the project's own values give them
  bool FTargetsKnown = false;
  bool FAllRuleNamesTarget = false;
  std::string FMacroWithoutValue;  // a macro whose script failed and gave nothing (the first one)
  std::set<std::string> FArgumentWarnings;  // said once, however many files' options repeat the project's
  classlib::TStringList FBuildTargets;
  classlib::TStringList FCleanList;
  classlib::TStringList FLinkInputs;
  std::set<std::string> FTakenDocuments;  // the project's documents that got rules or went to the link
  bool FEnabledKnown = false;
  std::vector<TTool*> FEnabledTools;
  std::map<const TTool*, std::pair<std::string, std::string>> FSuffixes;  // source and destination
  std::set<std::string> FSharedStems;  // lower-cased names that more than one source carries
  std::map<std::string, std::string> FPrograms;  // "%exe(...)" names and where they were found
  // Tool paths found, by the set of tools a name may start with (a bit each) and the suffix wanted.
  std::map<std::pair<uint64_t, std::string>, std::vector<TTool*>> FToolPaths;
  struct TStageLines {
    std::string Start, End;  // a tool's stage lines up to the target
  };
  std::map<const TTool*, TStageLines> FStageLines;
  std::map<std::string, std::string, std::less<>> FExpansions;  // make macro references and what they stand for
  std::map<std::string, std::string, std::less<>>::const_iterator FLastExpansion = FExpansions.end();
  bool FOutputFolderMade = false;
  std::string FProjectDir;  // as make text; asked once per makefile
  std::string FOutputDir;   // the project's, once known
  bool FOutputDirKnown = false;
  std::string FLine;  // room for a line being put together
  int FLineWidth = 70;
};

}  // namespace toolchain
