#pragma once
// Zip archives for scripts: TXCeedZip, a small archive object over libzip (list, unzip, zip), and the
// archive routines built on it. File patterns and archive entries are matched by file masks with
// case ignored (MatchesFileMask). Unzipping never writes outside the target folder: an archive holding an
// entry with an absolute name or a ".." step is refused as a whole, and the entry is named in the error.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/object.h"
#include "classlib/string_list.h"

typedef struct zip zip_t;
typedef struct zip_error zip_error_t;

namespace rtl {

// Results of TXCeedZip operations: 0 for success, libzip's own error numbers (ZIP_ER_...) where libzip
// failed, and these of the wrapper.
enum : int32_t {
  zecOK = 0,
  zecNothingToDo = 1000,      // no file or entry matched the files to process
  zecUnsafeEntryName = 1001,  // an entry would land outside the target folder
  zecFileError = 1002,        // a file or folder on disk could not be read or written
};

// Report types handed to the notification handlers.
enum : int32_t {
  xrtGlobalStatus = 10,     // progress of a whole operation
  xrtProcessCompleted = 12,  // an operation ended
};

// What a notification handler receives.
struct TXceedStatus {
  int32_t ReportType = 0;      // xrtGlobalStatus or xrtProcessCompleted
  std::string ZipFileName;     // the archive
  std::string CurrentFile;     // global status of an unzip: the entry about to be written; else empty
  int32_t Percent = 0;         // global status: 0 to 100 of the operation done
  int32_t FilesProcessed = 0;  // files written so far (into the archive, or out of it)
  int32_t Result = 0;          // process completed: the operation's result code
};

class TXCeedZip;
using TXceedStatusHandler = std::function<void(TXCeedZip* Sender, const TXceedStatus& Status)>;

class TXCeedZip : public classlib::TObject {
  QL_DECLARE_CLASS(TXCeedZip)

 public:
  // Loads libzip at the first object of the process: an Exception naming the library when it is missing.
  explicit TXCeedZip(std::string zipFileName);

  // The handlers of global-status reports (progress while zipping and unzipping) and of process-completed
  // reports (once at the end of Zip, UnZip and List, with their result). A handler may call Abort. Scripts
  // link routines to them as events.
  TXceedStatusHandler OnGlobalStatus;
  TXceedStatusHandler OnProcessCompleted;
  // Stops the running Zip or UnZip at its next report; it then answers ZIP_ER_CANCELLED. An aborted Zip
  // leaves the archive as it was; an aborted UnZip keeps the files written before the abort.
  void Abort() { FAbortRequested = true; }

  // File patterns: a path whose file-name part may hold "*" and "?" (a folder stands for all its
  // files). When zipping they name files on disk (relative ones against BasePath, else the current
  // folder); when unzipping or listing they select entries (a pattern with a folder part is matched
  // against the whole entry name, one without against the entry's file name). None: everything.
  void AddFilesToProcess(const std::string& pattern);
  void AddFilesToExclude(const std::string& pattern);

  // Adds the files to process to the archive (created when missing); an entry of the same name is
  // replaced. The archive is rewritten through a temporary file, so a failure leaves it as it was: beside
  // the archive, or, with a TempFolder, in that folder, from where the finished archive is moved into place.
  int32_t Zip();
  // Extracts the selected entries into UnzipToFolder (the current folder when empty; created when
  // missing). Each file is written under a temporary name and renamed into place.
  int32_t UnZip();
  // Fills ListResults with the names of the selected entries.
  int32_t List();

  // The text of a result code; the entry or file behind the last failure is named in it.
  std::string GetErrorMessage(int32_t code) const;

  classlib::TStringList& ListResults() { return FListResults; }

  const std::string& BasePath() const { return FBasePath; }
  void SetBasePath(std::string value) { FBasePath = std::move(value); }
  const std::string& EncryptionPassword() const { return FEncryptionPassword; }
  void SetEncryptionPassword(std::string value) { FEncryptionPassword = std::move(value); }
  const std::string& UnzipToFolder() const { return FUnzipToFolder; }
  void SetUnzipToFolder(std::string value) { FUnzipToFolder = std::move(value); }
  // Zipping: entry names keep the path below BasePath (the whole path without its leading "/" for a file
  // outside it); unzipping: entries keep their folders. Off: the file name alone.
  bool PreservePaths() const { return FPreservePaths; }
  void SetPreservePaths(bool value) { FPreservePaths = value; }
  // Zipping: masks are also matched in the sub-folders of their folder; unzipping: a mask without a
  // folder part also selects entries inside folders of the archive (else only those at its root).
  bool ProcessSubfolders() const { return FProcessSubfolders; }
  void SetProcessSubfolders(bool value) { FProcessSubfolders = value; }
  // Leave an existing entry (zipping) or file (unzipping) alone / touch only existing ones.
  bool SkipIfExisting() const { return FSkipIfExisting; }
  void SetSkipIfExisting(bool value) { FSkipIfExisting = value; }
  bool SkipIfNotExisting() const { return FSkipIfNotExisting; }
  void SetSkipIfNotExisting(bool value) { FSkipIfNotExisting = value; }
  // 0 stores the files; 1 to 9 deflate them, faster to smaller.
  int CompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(int value) { FCompressionLevel = value; }
  // Where Zip builds the new archive (empty: beside the archive).
  const std::string& TempFolder() const { return FTempFolder; }
  void SetTempFolder(std::string value) { FTempFolder = std::move(value); }
  // Kept for scripts that set it: libzip writes every change to a new archive and renames it over the old
  // one; it cannot change an archive in place, so False works as True does.
  bool UseTempFile() const { return FUseTempFile; }
  void SetUseTempFile(bool value) { FUseTempFile = value; }

 private:
  struct TEntry {
    uint64_t Index;
    std::string Name;        // as stored
    std::string Normalized;  // "\" read as "/"
  };
  bool Selected(const std::string& normalized) const;
  std::vector<TEntry> SelectedEntries(void* archive) const;
  void ClearError();
  int32_t Fail(int32_t code, std::string detail) const;
  // A libzip failure, its text (with the system's cause) taken at once.
  int32_t Fail(zip_error_t* error, std::string detail) const;
  // zip_open's failure: libzip hands its system cause over in errno.
  int32_t FailOpen(int code, int systemError) const;
  int32_t DoZip();
  // Adds the files chosen to the archive of that name and writes it.
  int32_t ZipInto(const std::string& workName, const std::vector<std::string>& chosen);
  // The archive opened for reading (a zip_t*), or nil with result set to the failure: a FIFO, a device or
  // a folder in its place is refused, never waited on.
  void* OpenToRead(int32_t& result) const;
  int32_t DoUnZip();
  int32_t DoList();
  TXceedStatus Status(int32_t reportType) const;
  int32_t Completed(int32_t result);
  // Reports progress; true when the operation is to stop.
  bool GlobalStatus(int32_t percent, const std::string& currentFile);
  static void ZipProgress(zip_t* za, double progress, void* self);
  static int ZipCancel(zip_t* za, void* self);

  std::string FZipFileName;
  std::vector<std::string> FFilesToProcess;
  std::vector<std::string> FFilesToExclude;
  classlib::TStringList FListResults;
  std::string FBasePath;
  std::string FEncryptionPassword;
  std::string FUnzipToFolder;
  bool FPreservePaths = true;
  bool FProcessSubfolders = false;
  bool FSkipIfExisting = false;
  bool FSkipIfNotExisting = false;
  int FCompressionLevel = 6;
  std::string FTempFolder;
  bool FUseTempFile = true;
  // The last failure: its code, its text as it was when it happened, what it was about.
  mutable int32_t FErrorCode = zecOK;
  mutable std::string FErrorText;
  mutable std::string FErrorDetail;
  bool FAbortRequested = false;
  int32_t FFilesProcessed = 0;
  int32_t FLastPercent = -1;
};

// The archive routines. Each works on its own TXCeedZip and reports success only by its result.
// True when the archive exists; the list receives the names of all its entries.
bool ListFilesFromArchive(const std::string& archive, classlib::TStrings& list);
// Extracts the entries matching filter (at the archive's root) into targetFolder, without their folders.
bool ExtractFilesFromArchive(const std::string& archive, const std::string& targetFolder, const std::string& filter);
// The same with a password, entries in folders included, and the folders kept when preservePaths.
bool ExtractFilesFromArchiveUsingPassword(const std::string& archive, const std::string& targetFolder,
                                          const std::string& filter, const std::string& password,
                                          bool preservePaths);
// Adds the files matching filter to the archive, without their folders.
bool AddFilesToArchive(const std::string& archive, const std::string& filter);
bool AddFilesToArchiveUsingPassword(const std::string& archive, const std::string& filter,
                                    const std::string& password);
// Adds the files of every pattern of the list; true when the archive was written.
bool CreateZipFile(const std::string& archive, const classlib::TStrings& patterns, bool preservePaths);

}  // namespace rtl
