#pragma once
// What a build that found nothing to make looked at, kept so that the next build can tell, by looking at
// the same files again, that it would find nothing to make either, without reading the makefile and
// weighing every target's commands once more.
//
// A run of zvt decides from its options and the folder it works in, the makefiles, the command record, the
// state of every file it looks at (the targets and prerequisites reached, the files their commands read,
// those "$(exist ...)" asks about), the environment values the makefile uses, and zvt itself. Each of these
// is noted (the files looked at, and the texts' hashes, only once the plan is known to make nothing, so that
// a run that makes something pays nothing for a note it will not write): a file by its stamp
// (command_log.h's FileStamp; 0 for a file that is not there), the makefiles and the command record by the
// hash of their text as read (a tool may write one anew within a tick of the file system's clock), a
// variable by the hash of its value. A run that made nothing, said nothing
// but that, and ended well writes the notes to the file ".zvt_noop" beside the command record: a first
// line "# zvt no-op 2", a line of the options' hash and what the run said, then one line per note:
// "f STAMP NAME" (looked at as stat does), "l STAMP NAME" (as lstat does: the command record, which is never
// followed through a link), "h HASH NAME" (a file's text) or "e HASH NAME" (an environment variable; 0 when
// it is not set), and last "# end N", N the number of notes in decimal. The next run with the same options
// in the same folder looks at each again; when all are as they were, it says what the run before said and
// ends. Anything else (a note that differs, a file of another form, one that cannot be read or is no
// regular file, one without its end line or with another number of notes than it says) is no answer: the
// run goes the whole way. A run that starts commands removes the file first.

#include <fcntl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "options.h"

namespace zvt {

// What stat (links followed) told another check of this process moments before, as FileStamp gives it,
// by the whole name stat was given. A note of a file by that name takes its stamp from here instead of
// asking the file system again. A build notes one for each source and header: the names are kept in one block
// and found by an open-addressing index, with no allocation per name.
class TKnownStamps {
 public:
  // Room for this many more names of this many bytes in all, so that putting them moves nothing.
  void Reserve(size_t names, size_t bytes);
  // The stamp of name, put anew when name is there already.
  void Set(std::string_view name, uint64_t stamp);
  // The stamp of name; nil when there is none.
  const uint64_t* Find(std::string_view name) const;
  // Name is no longer known.
  void Erase(std::string_view name);
  bool Empty() const { return FCount == 0; }
  void Clear();

 private:
  struct TEntry {
    uint32_t From = 0;  // the name's place in FNames
    uint32_t Size = 0;
    uint64_t Stamp = 0;
    bool Gone = false;  // erased: found no more
  };
  std::string_view NameOf(const TEntry& e) const { return std::string_view(FNames).substr(e.From, e.Size); }
  // The slot of name's entry, or the empty slot where it goes (FSlots is not empty).
  size_t SlotOf(std::string_view name) const;
  void Grow(size_t slots);

  std::string FNames;
  std::vector<TEntry> FEntries;
  std::vector<uint32_t> FSlots;  // an entry's number plus one; 0: empty
  size_t FCount = 0;             // entries not gone
};

class TNoopRecord {
 public:
  // The file kept beside the command record at logPath.
  static std::string PathBeside(const std::string& logPath);
  // The hash of what the options, the folder zvt works in and zvt's program file (as /proc/self/exe names
  // it) decide.
  static uint64_t Key(const TOptions& options, const std::string& folder, const std::string& program);
  // Whether the file at path was written by a run of these options (key) and every note in it holds now;
  // then said receives what that run said ("" for nothing). Names are taken in the folder open as folder
  // (AT_FDCWD: the current one); environment values from environment ("NAME=value" entries), or from this
  // process's own when it is nil. A file note whose name, joined to folderPath (the folder's whole name),
  // is in known takes the stamp found there.
  static bool Holds(const std::string& path, uint64_t key, std::string& said, int folder = AT_FDCWD,
                    const std::vector<std::string>* environment = nullptr, const TKnownStamps* known = nullptr,
                    const std::string& folderPath = {});
  // The hash of a text, and of the text of the file at path (through links); 0 when it cannot be read.
  static uint64_t TextHash(std::string_view text);
  static uint64_t ContentHash(const std::string& path, int folder = AT_FDCWD);
  // Removes the file at path, if any.
  static void Remove(const std::string& path);

  // Makes this the record the notes go to while zvt decides (one at a time).
  void Begin();
  void End();
  void File(std::string_view name, uint64_t stamp, bool followLinks = true);
  // A file whose text decides (a makefile, the command record), by the hash of its text (TextHash).
  void Content(std::string_view name, uint64_t hash);
  // The same, by the text as it was read, which the caller keeps until the notes are saved: hashed only
  // then, so that a run that makes something (and writes no note) does not hash what it read.
  void Text(std::string_view name, std::string_view text);
  void Environment(std::string_view name, const char* value);
  // Writes the notes to path (through a file of this process's beside it, renamed over it). False when
  // they cannot be kept: a name that cannot be written on a line, a write that fails.
  bool Save(const std::string& path, const std::string& tempPath, uint64_t key, std::string_view said);

  // The record notes go to, nil while none is being made.
  static TNoopRecord* Current() { return FCurrent; }

 private:
  void Add(char kind, uint64_t value, std::string_view name);

  std::string FText;
  size_t FNotes = 0;  // lines in FText
  std::vector<std::pair<std::string, std::string_view>> FTexts;  // the texts still to hash, by name
  std::unordered_set<std::string> FVariables;  // noted once each
  bool FUnwritable = false;
  static TNoopRecord* FCurrent;
};

// Set (to anything) in zvt's environment by a caller that asked the note itself and found that it does
// not hold: zvt goes the whole way at once instead of asking it again. Not handed on to the commands.
inline constexpr char kNoteAskedVariable[] = "ZVT_NOTE_ASKED";

// zvt's program file as the system names it (/proc/self/exe); empty when it cannot be told.
std::string OwnProgramFile();

// The makefile zvt reads when none is named: "Makefile", else "makefile", in the folder open as folder;
// empty when neither is there.
std::string DefaultMakefile(int folder = AT_FDCWD);

// What a run of zvt would print when it would end on its no-op note, told without starting it: program is
// zvt's program file (its real path), arguments its command line, environment all of its environment, and
// it would start in this process's current folder. True, with said set as the run would print it (a line,
// its end left off, or "" for nothing), only when the run would print that and end with exit code 0 having
// done nothing else; false whenever it would do more, or fail, or the note cannot tell. known: stamps the
// caller took just before, by whole name, that the note's files may be taken from.
bool NoopAnswer(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, std::string& said,
                const TKnownStamps* known = nullptr);

// Notes of what zvt looks at, for the record being made, if any.
inline void NoteFileLookedAt(std::string_view name, uint64_t stamp) {
  if (TNoopRecord* r = TNoopRecord::Current()) r->File(name, stamp);
}
// text stays where it is until the notes are saved.
inline void NoteTextRead(std::string_view name, std::string_view text) {
  if (TNoopRecord* r = TNoopRecord::Current()) r->Text(name, text);
}
inline void NoteEnvironmentRead(std::string_view name, const char* value) {
  if (TNoopRecord* r = TNoopRecord::Current()) r->Environment(name, value);
}

}  // namespace zvt
