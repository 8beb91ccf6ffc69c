#pragma once
// What qgcc makes of its command line before gcc sees it: response files read, the inputs and what gcc
// does with each, and the command rewritten so that every tool that runs tells what it read, whatever
// dependency options a person gave (gcc drops DEPENDENCIES_OUTPUT when it sees one of its own -M options),
// and so that a command whose defines are too long for gcc's own sub-commands still runs.

#include <string>
#include <vector>

namespace qgcc {

// The arguments with each "@FILE" replaced by the arguments FILE holds, read as gcc reads them: blanks and
// line breaks separate, single and double quotes group, a backslash takes the next character as it is. A
// FILE that cannot be read stays "@FILE", as gcc keeps it. False, with why, when response files nest too
// deeply or hold too much.
bool ExpandResponseFiles(std::vector<std::string>& args, std::string& why);

struct TInput {
  std::string Name;
  bool Preprocessed = false;  // the preprocessor reads it (C, C++, assembler with cpp)
  bool Assembled = false;     // the assembler takes what is made of it (no header)
  bool Compiled = false;      // a source at all (not a file for the linker)
};

// The dependency options a person gave: -MD/-MMD (also as -Wp,-MD,FILE and the long forms), -MF,
// -M/-MM. -MT, -MQ, -MP and -MG stay on the command line, so that the list has the targets and form asked.
struct TPersonsList {
  bool Side = false;      // -MD or -MMD: the list is written beside the compile
  bool UserOnly = false;  // -MMD or -MM: without the system's headers
  bool Only = false;      // -M or -MM: the list is all the command makes
  bool Phony = false;     // -MP: each file also a target of its own
  std::string File;       // -MF (or -Wp,-MD,FILE); empty: gcc's default name
};

class TCommand {
 public:
  // args: gcc's arguments (response files read), without the program's name.
  explicit TCommand(std::vector<std::string> args);

  const std::vector<std::string>& Arguments() const { return FArgs; }
  const std::vector<TInput>& Inputs() const { return FInputs; }
  const TPersonsList& PersonsList() const { return FPersons; }
  // The file the person's -MD or -MMD asks for, as gcc names it when -MF does not; with -M or -MM, the
  // file the list goes to (empty: the command's output).
  std::string PersonsListFile() const;

  size_t PreprocessedInputs() const;
  size_t AssembledInputs() const;
  bool RunsAssembler() const;
  bool RunsLinker() const;

  // Asks gcc for the list of what the preprocessor read in file, of its own full form (the system's
  // headers included; what is left out is decided after): -MD -MF FILE in place of a person's -MD, -MMD
  // and -MF. For one input only: gcc writes one such file, and with several inputs the last would be the
  // list. False (and nothing changed) when there is no single input to preprocess.
  bool AskPreprocessor(const std::string& file);
  // Asks the assembler (--MD) and the linker (--dependency-file) for their lists.
  void AskAssembler(const std::string& file);
  void AskLinker(const std::string& file);

  // Whether the options together are longer than gcc can hand its own sub-commands: it passes them all
  // again in one environment string, each in single quotes (one inside written as four characters), which
  // the system bounds at 128 KiB.
  bool OptionsTooLong() const;
  // The defines (-D, -U, in order) that a header can hold as lines that mean what they mean on the command
  // line, as that header's text; empty when there are none. A define that no "#define" or "#undef" line
  // gives as the preprocessor takes it from the command line (a line break, a backslash at its end that
  // would join the next line, a trigraph, a comment, a name that is none) stays there, and so does every
  // other define or undefine of its name, so that each name ends as the command says.
  std::string DefinesHeader() const;
  // The command takes the header with -imacros, first, in place of the defines DefinesHeader gave. gcc
  // reads it after the defines that stay on the command line, as it reads those before any header.
  void UseDefinesHeader(const std::string& header);
  // Whether gcc keeps its intermediate files (-save-temps): its tools then read files it wrote beside them.
  bool SavesTemporaries() const;
  // gcc hands its compiler the base name of the files it writes beside the output (-dumpbase), made from the
  // output's name (or the source's): its compiler reads one that begins with "@" as a file of options. Such
  // a base is given to gcc from its folder, which names the same files.
  void GuardAuxiliaryBase();

 private:
  std::vector<std::string> FArgs;
  std::vector<TInput> FInputs;
  TPersonsList FPersons;
  std::string FOutput;  // -o
  bool FStopsEarly = false;   // -c, -S, -E, -fsyntax-only, -M, -MM, -###: no linker
  bool FRunsNothing = false;  // -###: the commands are shown, not run
  bool FAssembles = true;     // neither -S, -E, -fsyntax-only, -M, -MM nor -###
  std::vector<size_t> FPersonsOptions;  // where the person's -MD, -MMD, -MF (and their files) stand
  std::vector<std::pair<size_t, std::string>> FPreprocessorOptions;  // -Wp, options without those

  // Where each define or undefine that DefinesHeader moves stands: its place and its option's length (1
  // or 2 arguments).
  std::vector<std::pair<size_t, size_t>> MovableDefines(std::string* lines) const;
};

// Whether a file lies in the machine's own system folders, where the compiler and the linker look by
// themselves (/usr/include, /usr/lib, /lib, ...): what a program reads there belongs to the machine, not
// to the project. Names are taken as written, their "." and ".." folded first.
bool InSystemFolder(const std::string& name);

}  // namespace qgcc
