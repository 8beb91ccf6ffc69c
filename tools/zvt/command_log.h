#pragma once
// What made each target: a hash of its commands as they ran, expanded, and of its prerequisites, kept in the
// file ".zvt_log" in the folder of the (first) makefile, with the files its commands read and their stamps.
// A target whose commands have changed since it was made (an option, a define, an include folder, a file
// more or less to link) is out of date although it is newer than its prerequisites; so is one whose
// prerequisites are other files now (a header found in another folder, one gone, a library more), whatever
// their times say; so is one whose commands read a file that has changed since or is gone (what the
// compiler read is the truth: a header the makefile does not name, through a link, a computed include);
// so is one that zvt never made, or whose commands failed, were stopped or died half-way.
//
// The file: a first line "# zvt log 3", then one line per note, "HASH NAME": 16 hexadecimal digits ("-" for
// a target that is not made: its commands failed, or they are about to run) and the target as the makefile
// names it; a later line for a name replaces an earlier one. The files a made target's commands read come
// on the lines just before its note, one a line, "+STAMP NAME": the file's stamp in 16 hexadecimal digits
// and its name as the command named it (relative to the folder the commands run in); lines of files that
// no note follows (a build that died writing them) count for nothing. A file of another form (an older
// zvt's, which knew nothing of what was read) counts as empty and is written anew; so is one whose last
// line is cut short (a build that died writing it, a full disk), since a line appended to it would be lost
// and an older one count again.
//
// The record is only trusted while it can be kept: a target it names as made is first noted as not made
// before its commands start, so that whatever ends them (a stop, SIGKILL of zvt or of what started it)
// leaves it out of date; and when a note cannot be written, zvt says so and makes nothing more, rather than
// leave a record that a later build would believe.

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zvt {

// The hash of a text (a target's commands: their expanded lines, each followed by "\n").
uint64_t CommandsHash(std::string_view lines);

// The same hash of a text that comes in pieces (a file read through a buffer): size is the whole text's,
// and every piece but the last is a multiple of eight bytes long.
class TCommandsHasher {
 public:
  explicit TCommandsHasher(uint64_t size);
  void Add(std::string_view piece);
  uint64_t Finish() const;

 private:
  uint64_t FHash;
};

// Whether a command line, as the makefile writes it, is one of those that report a build's stages to the
// host: the status line "echo QuillmarkStatus: ..." and the stage-message client's "Sollent START|END ..."
// (by any path, in double quotes or not). They make nothing, and a makefile carries them only while the host
// builds ("qhost makefile" writes it without them): the record leaves them out, so that the targets one
// makefile made count as made for the other. One that names the client through a variable counts.
bool IsStageLine(std::string_view line);

// What the record keeps of a target: the hash of its commands (as above, stage lines left out) and of its
// prerequisites, each once, in the order the makefile names them. commands is given back as it came.
uint64_t TargetHash(std::string& commands, const std::vector<std::string_view>& prerequisites);

// A value as 16 hexadecimal digits (as the record writes hashes and stamps), and read back: false for a text
// of another length or a character that is no lower-case hexadecimal digit.
void AppendHex(std::string& out, uint64_t value);
bool HexDigits(std::string_view text, uint64_t& value);

// A file's stamp: what any write changes, one that puts the file's time back included: its modification
// and change times to the nanosecond, its size and its inode, hashed. Never kNoStamp.
inline constexpr uint64_t kNoStamp = 0;
uint64_t FileStamp(const struct stat& st);

// A file a target's commands read, with its stamp when they had ended; kNoStamp when it was not there
// then, or changed while they ran: either way, the target is made again next time.
struct TLearnedFile {
  std::string Name;
  uint64_t Stamp = kNoStamp;
};

class TCommandLog {
 public:
  TCommandLog() = default;
  TCommandLog(const TCommandLog&) = delete;
  TCommandLog& operator=(const TCommandLog&) = delete;
  ~TCommandLog();

  // The log kept beside a makefile.
  static std::string PathBeside(const std::string& makefile);

  // A log larger than this is not one zvt wrote (it writes the file anew long before).
  static constexpr uint64_t kMaxSize = uint64_t{256} << 20;

  // Reads the log; a missing file is an empty log. Raises EZvtError F4, naming the file, when something
  // is there that cannot be the log or cannot be read: a link, a folder, a FIFO or device (never waited
  // on), a file larger than kMaxSize.
  void Load(const std::string& path);
  // Whether the target was made last by commands of this hash; learned receives the lines of the files
  // they read (NextLearned takes them apart).
  bool MadeBy(std::string_view target, uint64_t hash, std::string_view* learned = nullptr) const;
  // Whether the record names the target as made; then hash receives the hash it was made by and learned the
  // lines of the files its commands read.
  bool Made(std::string_view target, uint64_t& hash, std::string_view& learned) const;
  // The next file of the lines MadeBy gave, taken off them; false at their end. A line not of the form
  // gives kNoStamp.
  static bool NextLearned(std::string_view& lines, uint64_t& stamp, std::string_view& name);
  // Before the target's commands start: opens the log for writing (the first time) and notes a target
  // that it names as made as not made. False when the log cannot be written; Error() says why.
  bool Starting(std::string_view target);
  // Notes that the target was made by commands of this hash, or that its commands failed. The first note
  // writes the file anew when it has grown to many times its targets. False when the note cannot be
  // written; Error() says why.
  // learned: the files its commands read; a name given twice with two stamps counts as changed.
  bool Made(std::string_view target, uint64_t hash, const std::vector<TLearnedFile>& learned = {});
  bool Failed(std::string_view target);
  const std::string& Path() const { return FPath; }
  // The file's text as Load read it; false when there was no file.
  bool TextRead(std::string_view& text) const {
    text = FText;
    return FFound;
  }
  // Why the log could not be written, naming it; empty while it can.
  const std::string& Error() const { return FError; }

 private:
  struct TEntry {
    uint64_t Hash = 0;
    bool Known = false;     // false: not made (its commands failed or are running)
    std::string_view Read;  // the lines of the files its commands read, when made
    size_t Lines = 0;       // that a record written anew gives it: its note and Read's, when made
  };
  bool Note(std::string_view target, TEntry entry);
  bool Open();
  bool Rewrite();
  bool Fail(const std::string& why);
  static void AppendLine(std::string& out, std::string_view target, TEntry entry);

  std::string FPath;
  std::string FText;                  // the file as read: the names of FEntries point into it
  bool FFound = false;                // there was a file to read
  std::deque<std::string> FNewNames;  // names noted since
  std::deque<std::string> FNewRead;   // the lines of files read of targets noted since
  std::unordered_map<std::string_view, TEntry> FEntries;
  size_t FLines = 0;     // of the file as read, after the first
  size_t FLiveLines = 0; // of those, the ones a record written anew would have
  bool FWellFormed = true;
  int FFile = -1;        // open to append; -1 before the first note
  std::string FError;    // set once a write failed: nothing more is written
};

}  // namespace zvt
