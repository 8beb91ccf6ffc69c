#pragma once
// The stand-in host's project file (.qprj): an INI-style text file.
//
//   [Project]              ProductDir= (relative to the file), Variables= (name=value,...), OutputPath=
//   [Documents]            1=src/main.c, one document per line, relative to the file
//   [Flow]                 a programmable-logic project: Device= (the device-chain device the flow is for),
//                          BasePath= (the design's output file base, relative to the file), Script= (the
//                          flow script, relative to the file, whose CreateFlow builds the flow),
//                          Synthesizer= and Extension= (what the stand-in synthesizer, Wisterby.so, answers:
//                          the project's synthesizer and the extension of its output), Cores= (the
//                          cores the device-chain workbench, Rookwain.so, shows on its port:
//                          designator:library-reference,...) and Configuration= (the configuration of the
//                          runner's hard device); optional
//   [<any other>]          the option storage, sections and keys as the module writes them
//
// A section header is a line that begins with "[" and runs to the last "]" of the line. A key ends at the
// first "="; in keys and values "\\" stands for a backslash, "\n" for LF and "\r" for CR, every other
// character for itself. Blank lines are skipped; a line ending in CR LF loses the CR.

#include <array>
#include <string>
#include <vector>

#include "classlib/exception.h"

namespace host {

using classlib::Exception;
QL_EXCEPTION_CLASS(EProjectFileError, Exception)

struct TOptionKey {
  std::string Name;
  std::string Value;
  int Line = 0;  // where the file had it; 0 for a key set since
};

struct TOptionSection {
  std::string Name;
  std::vector<TOptionKey> Keys;  // in storage order
  // The key of that name; of a key given twice, the later.
  const TOptionKey* Key(const std::string& Name) const;
};

// Option storage sections in storage order; names compare exactly.
class TOptionSections {
 public:
  const std::vector<TOptionSection>& Sections() const { return FSections; }
  TOptionSection* Find(const std::string& Section);
  const TOptionSection* Find(const std::string& Section) const;
  TOptionSection& FindOrAdd(const std::string& Section);
  // The value of a key, or nullptr; of a key given twice, the later one's, which Set changes and Delete
  // removes with the earlier.
  const std::string* Value(const std::string& Section, const std::string& Name) const;
  // Sets the key, appending it (and its section) when missing.
  void Set(const std::string& Section, const std::string& Name, const std::string& Value);
  bool Delete(const std::string& Section, const std::string& Name);
  bool Erase(const std::string& Section);
  void Clear() { FSections.clear(); }

 private:
  std::vector<TOptionSection> FSections;
};

struct TFlowCore {
  std::string Designator, LibraryReference;
  bool operator==(const TFlowCore&) const = default;
};

struct TFlowSection {
  bool Present = false;  // the file has a [Flow] section
  std::string Device;
  std::string BasePath;  // as written
  std::string Script;    // as written
  std::string Synthesizer, Extension;
  std::vector<TFlowCore> Cores;
  std::string Configuration;
  // Which keys the file had, in the order above (Device to Configuration): an empty key is written back
  // only when the file had it. A section made in code has Device, BasePath and Script.
  std::array<bool, 7> Had{true, true, true, false, false, false, false};
};

struct TProjectFile {
  std::string ProductDir;
  std::string Variables;
  std::string OutputPath;
  std::vector<std::string> Documents;  // as written, relative to the file
  TFlowSection Flow;
  TOptionSections Options;
  // Which of ProductDir, Variables, OutputPath and [Documents] the file had: an empty one is written back
  // only when it was there, so that a save adds nothing the file did not hold. A project made in code has
  // them all.
  std::array<bool, 4> Had{true, true, true, true};
  // The lines of the file that give ProductDir, Variables and OutputPath (0: none), in that order.
  std::array<int, 3> Lines{};
};

std::string EscapeProjectText(const std::string& S);
std::string UnescapeProjectText(const std::string& S);

// One non-blank line of an INI-like text: a section header (Name holds what stands between "[" and the
// last "]", as written) or a key line (Name and Value unescaped).
struct TIniLine {
  int Number = 0;
  bool Section = false;
  std::string Name;
  std::string Value;
};
// The lines of Text by the rules above; a header without "]" or with text after it, or a key line without
// "=", raises EProjectFileError "<fileName>:<line>: <what>".
std::vector<TIniLine> ReadIniLines(const std::string& Text, const std::string& FileName);

// Reads a project text; a malformed line raises EProjectFileError "<fileName>:<line>: <what>".
TProjectFile ParseProjectFile(const std::string& Text, const std::string& FileName);
// The text of a project. Raises EProjectFileError for content that the format cannot hold (a section name
// with a line break or a "]"-less form, a key with "=" or starting with "[", an option section named
// Project, Documents or Flow).
std::string ProjectFileText(const TProjectFile& Project, const std::string& FileName);

// What a project text holds that nothing reads: each "<fileName>:<line>: warning: ..." naming what was
// expected, or what stands in the place of a key given twice in a section (the later) or of a document
// listed twice (it is one document). A section is [Project], [Documents], [Flow] or the option storage's: [KYV], [Options],
// [Directories], [DefaultOptions] and [FILE_Options] for a document FILE, each with a toolchain's group
// ("_gnu") after it or without one. Assumes a text that ParseProjectFile takes.
std::vector<std::string> ProjectFileWarnings(const std::string& Text, const std::string& FileName);

// Reads a project file; Warnings, when given, gets ProjectFileWarnings of it.
TProjectFile LoadProjectFile(const std::string& FileName, std::vector<std::string>* Warnings = nullptr);

// A project file read for opening: what it holds, the warnings about it, its full path (absolute and normal)
// and its documents resolved against it, in the order of the file; every path resolved once.
struct TOpenedProjectFile {
  TProjectFile File;
  std::string FullPath;
  std::vector<std::string> Documents;
  std::vector<std::string> Warnings;
};
TOpenedProjectFile OpenProjectFile(const std::string& FileName);

// Writes a temporary file beside the target and renames it over the target; on any failure the target is
// untouched and EProjectFileError names the file. A target the user may not write is not replaced.
void SaveProjectFile(const TProjectFile& Project, const std::string& FileName);

// Saves what changed from Since to Now (two states of the same project, taken before and after a window
// edited it) over the file as it is on disk now, keeping everything else the disk holds. Opened is the file as
// the project read it: where the disk changed a key (or the documents, or a [Project] key) that Now changes
// too, and to another value, the two collide: nothing is written and EProjectFileError names the file and
// the keys. Returns false, writing nothing, when Now changes nothing.
bool SaveProjectChanges(const TProjectFile& Since, const TProjectFile& Now, const TProjectFile& Opened,
                        const std::string& FileName);

// A path relative to the project file's folder made absolute and normal (no "." or ".." parts, no trailing
// "/"); an absolute path is only made normal; an empty path stays empty.
std::string ResolveProjectPath(const std::string& ProjectFileName, const std::string& Path);
// The same for many paths of one project.
std::vector<std::string> ResolveProjectPaths(const std::string& ProjectFileName, const std::vector<std::string>& Paths);

}  // namespace host
