#pragma once
// What a makefile's generation read, and the check that tells before the next one whether any of it changed:
// a build whose project, toolchain, scripts, environment and included files are as they were takes the
// makefile on disk as it stands, as ninja's deps log lets it skip its work. Exact first: whatever the record
// cannot look at again makes the next build generate anew.
//
// Every read and probe of a generation goes through TGenerationInputs: the dependency scan, the makefile
// generator, the project (its program search, its option storage) and the option scripts (the environment,
// the routines they reach) ask their questions here, and while a generation is recorded the answers are
// noted. A new probe of the generation belongs here too, or the record cannot see what it found.
//
// What is noted, and how the check looks at it again:
//  - the project as the generation starts from it (its documents, folders, build settings, script
//    variables, target extensions, whether the rules carry stage lines), the module itself and the current
//    folder: one digest, worked out again;
//  - the toolchain's definition files and its compiled scripts, and the makefile as written: stat stamps;
//  - every file read for its includes, with the include names it gave: a file whose stamp changed is read
//    again, and only other names make a new generation (a touched header does not);
//  - every probe (a file or folder looked for, found or not) with its answer: a header that appears earlier
//    on a search path is seen however old it is; each folder or link that a ".." of a path went back over,
//    with where the link led: a link switched elsewhere is seen; each name the scan took for a file it had
//    reached by another name: one that is another file now is seen;
//  - the environment variables and the option storage's answers that were read;
//  - what the generation left in the project (its target extensions, the documents that are not there) and
//    the messages it posted, which a skipped generation gives again.
// Never recorded, so generated every time: a generation that showed a box, that told a stage listener of its
// rules, or whose option scripts reached a routine off the list in the source (one that reads files, the
// host, the clock: what the record cannot look at again).
//
// The record is a text file beside the makefile, its name the makefile's with the extension ".mki". It goes
// when a generation starts and is written only when one has saved its makefile. A record without the
// lines every record has (the project's digest, the makefile, the toolchain's definition) is not whole,
// whatever ended it so: the next build generates.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

class TProject;

// A file's identity, size and times as stat gives them; two stamps differ when the file was written,
// replaced or touched.
struct TFileStamp {
  bool Valid = false;
  uint64_t Device = 0, Inode = 0;
  int64_t Size = 0;
  int64_t ModifiedSeconds = 0, ModifiedNanoseconds = 0, ChangedSeconds = 0, ChangedNanoseconds = 0;
  uint32_t Mode = 0;

  static TFileStamp Of(const struct stat& st);
  // The stamp of a path (followed when a link); an invalid one when nothing is there.
  static TFileStamp OfPath(const std::string& path);
  // As a record writes it: the fields mixed into 64 bits, sixteen hex digits; "-" for no file.
  std::string Text() const;
  bool IsText(std::string_view text) const;
  uint64_t Key() const;
  bool operator==(const TFileStamp&) const = default;
};

class TGenerationInputs {
 public:
  // The generation being recorded; nil outside one.
  static TGenerationInputs* Active();

  // ---- questions, answered as the system answers them, and noted while a generation is recorded ----
  // Something is there and it is no folder (the dependency scan's test of an include's place); `st`, when
  // given, takes what stat told.
  static bool IsNonFolder(const std::string& path, struct stat* st = nullptr);
  // A regular file is there (classlib::FileExists).
  static bool IsFile(const std::string& path);
  // What is there: '-' nothing, 'd' a folder, 'f' anything else (a regular file mostly). A name the file
  // system does not know as it stands is tried with a backslash as a folder separator.
  static char KindOf(const std::string& path);
  // What is at a path, a link there not followed: 'd' a folder, 'l' a symbolic link (where it leads in
  // `target`), '-' anything else or nothing. How the dependency scan takes a ".." after it.
  static char PathStep(const std::string& path, std::string& target);
  // An environment variable's value; empty when it is not set.
  static std::string Environment(const std::string& name);
  // An option storage's answer: `query` 'v' (a value, with its key and default), 's' (whether the section
  // exists: "1" or "0"), 't' (the section's text).
  static void NoteStorage(char query, const std::string& section, const std::string& key, const std::string& def,
                          const std::string& answer);
  // An option script reached a registered name (`scope`: the class whose member it is, "" for a global one,
  // "Runner" for the script engine's own routines): one the record cannot follow makes the generation
  // unrecorded.
  static void NoteScriptName(const std::string& scope, const std::string& name);

  // A file read for its includes with the scan's method; `st` nil when it could not be opened. The names in
  // the order the file gives them.
  void NoteScan(const std::string& path, int method, const struct stat* st, const std::vector<std::string>& names);
  // The dependency scan took `other` for the file it reached first as `first`: the same file in a folder
  // that is the same (a link to it, or the folder itself).
  void NoteSameFile(const std::string& first, const std::string& other);
  // A file whose whole text went into the generation (a toolchain definition, the compiled scripts), with
  // its stamp from before it was read.
  void NoteFile(const std::string& path, const TFileStamp& stamp);
  // A message the generation posted to the host's messages panel.
  void NoteMessage(bool error, const std::string& document, const std::string& text);
  // Something was read that the record cannot look at again: this generation is not recorded.
  void Unrecordable(const std::string& what);

  struct TData;

 private:
  friend class TGenerationRecording;
  TGenerationInputs();
  ~TGenerationInputs();
  static TData* ActiveData();
  std::unique_ptr<TData> FData;
};

// Records one generation of the project's makefile: made as it starts (the old record goes), active while it
// runs, saved once the makefile is.
class TGenerationRecording {
 public:
  TGenerationRecording(TProject& project, const std::string& makefilePath);
  ~TGenerationRecording();
  TGenerationRecording(const TGenerationRecording&) = delete;
  TGenerationRecording& operator=(const TGenerationRecording&) = delete;
  // Writes the record, unless something could not be noted, a box was shown or the makefile is not there.
  // What the generation left in the project (target extensions, missing documents) is taken from it.
  void Save();
  TGenerationInputs& Inputs() { return FInputs; }

 private:
  TProject& FProject;
  std::string FMakefile;
  TGenerationInputs FInputs;
  TGenerationInputs* FOuter;
  void (*FOuterObserver)(const std::string&, const std::string&) = nullptr;
  uint64_t FBoxesBefore;
};

// Whether the record beside the makefile holds: nothing the last generation read has changed, so a new one
// would write the same makefile. Then the project is left as that generation left it and its messages are
// posted again. A file whose stamp changed but whose include names did not is noted anew.
bool GenerationRecordHolds(TProject& project, const std::string& makefilePath);

// The record's file for a makefile.
std::string GenerationRecordPath(const std::string& makefilePath);

// Whether a generation for the project writes the stage lines into its rules (a build session or a dry run).
bool WritesStageLines(const TProject& project);

}  // namespace toolchain
