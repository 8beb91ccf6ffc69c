#pragma once
// A file replaced as a whole: the new content goes to a temporary file beside it, which is renamed over
// the old one only when everything was written. A failed write leaves the old file as it was; a save that
// dies (kill -9) leaves its temporary, which the next process's save of the same file removes (a process
// lists a folder once, at its first save there). Only a file that both has a temporary's name
// ("<file>.qmsave-<16 hex digits>~") and carries a save's mark (an extended attribute) is removed so: never a
// person's file of a like name. A file whose name is too long for that (over 230 bytes) gets a temporary
// named after the start of its name and a hash of the whole, and its mark names the file.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Whether a save waits until its content is on the disk before it replaces the file. Either way every
// reader finds the old file or the new one whole; only a power cut tells them apart. A file that need not
// outlive the machine (a rendezvous in the runtime folder, a log that every build makes anew) is saved
// volatile: the flush costs milliseconds on a busy disk.
enum class TDurability { Synced, Volatile };

class TAtomicFile {
 public:
  // followLink: when fileName is a symbolic link, its target is replaced (else the link itself).
  // Raises EFCreateError naming the file when the temporary file cannot be made.
  TAtomicFile(const std::string& fileName, bool followLink, TDurability durability = TDurability::Synced);
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;
  ~TAtomicFile();  // without Commit the temporary file goes and the old file stays

  // Raises EWriteError naming the file.
  void Write(const void* data, size_t count);
  // Flushes, keeps the old file's permissions (a new file gets the usual ones) and renames into place.
  // Raises EWriteError naming the file.
  void Commit();

 private:
  [[noreturn]] void Fail(int error);
  bool ExchangeWithOld();
  std::string FFileName;  // the file replaced
  std::string FTemp;
  int FFd = -1;
  TDurability FDurability;
};

// Removes the temporary files that saves of fileName (followed when a link) left when they died; every
// TAtomicFile does so before it makes its own. For a save that finds nothing to write.
void RemoveStaleTemporaries(const std::string& fileName);

// Replaces fileName by data through a TAtomicFile that follows links (or, without followLink, replaces a
// link of that name by a file of its own).
void WriteFileAtomically(const std::string& fileName, std::string_view data,
                         TDurability durability = TDurability::Synced, bool followLink = true);

// A whole file that a person or a script named, saved from memory: replaced through WriteFileAtomically
// (links followed) once it is known to be one the class library's file streams would write. What they
// refuse (a folder, a FIFO, a device, a file that may not be written) is refused in their words,
// EFCreateError 'Cannot create file "%s". %s', and nothing but a regular file is ever replaced.
void SaveNamedFile(const std::string& fileName, std::string_view data);

}  // namespace platform
