/*
 * Lists, extracts and builds zip archives through libzip. List, UnZip and Zip each reset the abort
 * flag and the counter, run their Do method, and pass its result through Completed, which tells
 * the handler how it ended. Reading goes from OpenToRead to SelectedEntries, which applies the
 * include and exclude patterns; writing collects files from disk and hands them to ZipInto,
 * directly or on a working copy in a temporary folder. The Fail methods keep the last failure's
 * code, text and detail, from which GetErrorMessage builds its words. Patterns and options must be
 * set before an operation starts. The free functions at the end wrap one object per call.
 */
#include "rtl/xceed_zip.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "platform/atomic_file.h"
#include "platform/late_library.h"
#include "rtl/file_search.h"

namespace fs = std::filesystem;

namespace rtl {

namespace {

// Patterns, folders and entry names pass through here before they are compared or split, so the
// rest of the code looks for '/' only: "docs\a.txt" becomes "docs/a.txt".
std::string Slashed(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Expects slashes already normalized. "docs/a.txt" gives "a.txt", but "docs/" gives an empty
// string, which is why callers strip or skip folder entries first.
std::string LastComponent(const std::string& normalized) {
  size_t slash = normalized.find_last_of('/');
  return slash == std::string::npos ? normalized : normalized.substr(slash + 1);
}

// An entry that would not stay inside the folder it is extracted to.
bool UnsafeEntryName(const std::string& normalized) {
  if (normalized.empty() || normalized[0] == '/') return true;
  if (normalized.size() >= 2 && normalized[1] == ':') return true;  // a drive
  size_t start = 0;
  // The test is <= so that a last component is still looked at when it is empty; the step to end +
  // 1 then goes past the size and ends the loop. For "a/.." the components are "a" (0 to 1) and
  // ".." (2 to 4), and the second one refuses the name. A name such as "a..b" passes, since only a
  // whole component counts.
  while (start <= normalized.size()) {
    size_t end = normalized.find('/', start);
    if (end == std::string::npos) end = normalized.size();
    if (normalized.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Compares the text of the paths without touching the disk, so both must already be canonical or
// absolute and normalized. "/t/a" against "/t" gives "a" and is inside; "/x" gives "../x" and is
// not; equal paths give "." and count as inside. An empty result means that no relative path
// exists, as between an absolute and a relative one.
bool Within(const fs::path& inner, const fs::path& outer) {
  auto rel = inner.lexically_relative(outer);
  return !rel.empty() && *rel.begin() != "..";
}

// libzip's entry points, bound when the first archive object is made: a program that never zips does not
// map libzip, nor the crypto library it pulls in.
#define QUILL_LIBZIP_ENTRIES(X) \
  X(zip_close) X(zip_discard) X(zip_encryption_method_supported) \
  X(zip_error_code_zip) X(zip_error_fini) X(zip_error_init_with_code) \
  X(zip_error_strerror) X(zip_error_system_type) X(zip_fclose) X(zip_fdopen) X(zip_file_add) \
  X(zip_file_get_error) X(zip_file_set_encryption) X(zip_fopen_index) \
  X(zip_fread) X(zip_get_error) X(zip_get_name) \
  X(zip_get_num_entries) X(zip_name_locate) X(zip_open) \
  X(zip_register_cancel_callback_with_state) X(zip_register_progress_callback_with_state) X(zip_set_default_password) \
  X(zip_set_file_compression) X(zip_source_file) X(zip_source_free)

// A libzip function called through Libzip() needs its name in the list above.
QUILL_LATE_LIBRARY(TLibzip, Libzip, QUILL_LIBZIP_SONAME, QUILL_LIBZIP_ENTRIES)

// libzip's words for an error, with the system's for its cause when it has one.
std::string LibzipText(zip_error_t* error) {
  const char* text = Libzip().zip_error_strerror(error);
  return text ? text : "Unknown error";
}

// The words of a bare code: a system cause that is not known is left out rather than taken from errno.
std::string LibzipCodeText(int32_t code) {
  zip_error_t error;
  Libzip().zip_error_init_with_code(&error, code);
  // Initializing with a code that has a system cause takes over the current errno, which may
  // belong to something unrelated.
  error.sys_err = 0;
  std::string text = LibzipText(&error);
  if (Libzip().zip_error_system_type(&error) == ZIP_ET_SYS) {
    // With the cause set to 0, libzip still appends the system's text for "no error". Where that
    // text is "Success", "Read error: Success" is cut back to "Read error".
    const std::string none = std::string(": ") + std::strerror(0);
    if (text.size() > none.size() && text.compare(text.size() - none.size(), none.size(), none) == 0)
      text.resize(text.size() - none.size());
  }
  // The message text belongs to the error object, so it is freed only after the text has been
  // copied into a string.
  Libzip().zip_error_fini(&error);
  return text;
}

// Discarding closes an archive without writing its changes. Every early return while a TArchive is
// held therefore leaves the archive on disk as it was.
struct TArchiveCloser {
  void operator()(zip_t* za) const { Libzip().zip_discard(za); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

// The files of one pattern, in a repeatable order.
void CollectFiles(const fs::path& folder, const std::string& mask, bool recurse, std::vector<fs::path>& out) {
  // A folder that cannot be opened sets this code and yields no entries, so it adds nothing to the
  // list instead of failing the whole operation.
  std::error_code ec;
  std::vector<fs::path> files, folders;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::error_code ignore;
    if (e.is_directory(ignore)) {
      // Linked folders are not entered, so a link that points back to a parent cannot make the
      // recursion endless.
      if (recurse && !e.is_symlink(ignore)) folders.push_back(e.path());
    } else if (e.is_regular_file(ignore) && MatchesFileMask(mask, e.path().filename().string())) {
      files.push_back(e.path());
    }
  }
  // Directory iteration has no defined order. Sorting puts a folder's own files first, by path,
  // followed by those of each subfolder in turn.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  out.insert(out.end(), files.begin(), files.end());
  for (const auto& f : folders) CollectFiles(f, mask, recurse, out);
}

// Copies a file over another as a whole: the old one stays until the copy is complete.
void CopyIntoPlace(const fs::path& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) throw classlib::Exception("Cannot open " + from.string());
  platform::TAtomicFile out(to, true);
  // The last read is usually short and sets the fail state although it delivered data, hence the
  // look at gcount. A file of 70000 bytes comes as 65536 and then 4464.
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) out.Write(buffer, static_cast<size_t>(in.gcount()));
  // Reaching the end of the file does not set bad(), so only a real read error throws here, before
  // the commit.
  if (in.bad()) throw classlib::Exception("Cannot read " + from.string());
  out.Commit();
}

}  // namespace

QL_DEFINE_CLASS(TXCeedZip, classlib::TObject)

TXCeedZip::TXCeedZip(std::string zipFileName) : FZipFileName(Slashed(std::move(zipFileName))) {
  Libzip();  // a missing libzip fails here, naming the library, not in the middle of an operation
}

// Empty patterns are dropped. A list left empty selects every entry when an archive is read, but
// gives Zip nothing to do.
void TXCeedZip::AddFilesToProcess(const std::string& pattern) {
  if (!pattern.empty()) FFilesToProcess.push_back(Slashed(pattern));
}

void TXCeedZip::AddFilesToExclude(const std::string& pattern) {
  if (!pattern.empty()) FFilesToExclude.push_back(Slashed(pattern));
}

void TXCeedZip::ClearError() {
  FErrorCode = zecOK;
  FErrorText.clear();
  FErrorDetail.clear();
}

// Returns the code it stores, so callers can write "return Fail(...)". Clearing the text matters:
// a message left from an earlier libzip failure would otherwise be shown for this code.
int32_t TXCeedZip::Fail(int32_t code, std::string detail) const {
  FErrorCode = code;
  FErrorText.clear();
  FErrorDetail = std::move(detail);
  return code;
}

int32_t TXCeedZip::Fail(zip_error_t* error, std::string detail) const {
  // The text is made now: a system error's number lives only as long as this failure.
  Fail(Libzip().zip_error_code_zip(error), std::move(detail));
  // Stored after the call above, because that one clears the text.
  FErrorText = LibzipText(error);
  return FErrorCode;
}

// A failed open leaves no archive to ask for its error, only a number, so an error object is built
// from it. The caller passes errno in, as calls made in between may change it.
int32_t TXCeedZip::FailOpen(int code, int systemError) const {
  zip_error_t error;
  Libzip().zip_error_init_with_code(&error, code);
  error.sys_err = systemError;
  Fail(&error, FZipFileName);
  Libzip().zip_error_fini(&error);
  return FErrorCode;
}

// Accepts any code, not just the last one. If the last failure was a file error with the detail
// "out.zip", asking for that code gives "File error: out.zip", while asking for another code gives
// its general words only.
std::string TXCeedZip::GetErrorMessage(int32_t code) const {
  std::string text;
  switch (code) {
    case zecOK:
      return "No error";
    case zecNothingToDo:
      text = "No files to process";
      break;
    case zecUnsafeEntryName:
      text = "Entry name leads outside the target folder";
      break;
    case zecFileError:
      text = "File error";
      break;
    default:
      // The stored text can carry the system's cause, which the bare code cannot give back, so it
      // is preferred when the code is that of the last failure.
      text = code == FErrorCode && !FErrorText.empty() ? FErrorText : LibzipCodeText(code);
  }
  // The file or entry belongs to the last failure, not to another code asked about.
  if (code == FErrorCode && !FErrorDetail.empty()) text += ": " + FErrorDetail;
  return text;
}

bool TXCeedZip::Selected(const std::string& normalized) const {
  auto matches = [&](const std::string& pattern) {
    // A pattern with a slash is compared with the whole path, whatever the subfolder setting. One
    // without a slash is compared with the last component: "*.txt" takes "docs/a.txt" only when
    // subfolders are processed.
    if (pattern.find('/') != std::string::npos) return MatchesFileMask(pattern, normalized);
    if (!FProcessSubfolders && normalized.find('/') != std::string::npos) return false;
    return MatchesFileMask(pattern, LastComponent(normalized));
  };
  // With no include pattern everything is wanted. Exclusions are tested afterwards and so win over
  // an include that matches the same name.
  bool wanted = FFilesToProcess.empty();
  for (const auto& pattern : FFilesToProcess) wanted = wanted || matches(pattern);
  if (!wanted) return false;
  for (const auto& pattern : FFilesToExclude)
    if (matches(pattern)) return false;
  return true;
}

std::vector<TXCeedZip::TEntry> TXCeedZip::SelectedEntries(void* archive) const {
  auto* za = static_cast<zip_t*>(archive);
  std::vector<TEntry> entries;
  zip_int64_t count = Libzip().zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = Libzip().zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name) continue;
    std::string normalized = Slashed(name);
    std::string bare = normalized;
    if (!bare.empty() && bare.back() == '/') bare.pop_back();  // a folder entry is matched by its name
    // The index is kept so that extraction opens exactly this entry even if another has the same
    // name. The stored name serves for reports, the normalized one for paths.
    if (Selected(bare)) entries.push_back({static_cast<uint64_t>(i), name, normalized});
  }
  return entries;
}

TXceedStatus TXCeedZip::Status(int32_t reportType) const {
  TXceedStatus status;
  status.ReportType = reportType;
  status.ZipFileName = FZipFileName;
  status.FilesProcessed = FFilesProcessed;
  return status;
}

// Runs after the Do method has returned, so the archive is already closed when the handler is
// called, and it is called for failures too. The result passes through unchanged.
int32_t TXCeedZip::Completed(int32_t result) {
  if (OnProcessCompleted) {
    TXceedStatus status = Status(xrtProcessCompleted);
    status.Result = result;
    OnProcessCompleted(this, status);
  }
  return result;
}

bool TXCeedZip::GlobalStatus(int32_t percent, const std::string& currentFile) {
  // libzip reports in fine steps; a handler hears each percentage once.
  if (OnGlobalStatus && percent != FLastPercent) {
    // Starts at -1 for each run, so that 0 percent is reported as well.
    FLastPercent = percent;
    TXceedStatus status = Status(xrtGlobalStatus);
    status.CurrentFile = currentFile;
    status.Percent = percent;
    OnGlobalStatus(this, status);
  }
  // Returned whether or not a handler was called, so an abort takes effect even between two equal
  // percentages.
  return FAbortRequested;
}

void TXCeedZip::ZipProgress(zip_t* /*za*/, double progress, void* self) {
  // Adding 0.5 rounds to the nearest percent: 0.256 gives 26.1 and is cut to 26. The next line
  // keeps the result within 0 to 100.
  int percent = static_cast<int>(progress * 100.0 + 0.5);
  static_cast<TXCeedZip*>(self)->GlobalStatus(percent < 0 ? 0 : percent > 100 ? 100 : percent, {});
}

// A nonzero answer makes libzip give up the close that is under way.
int TXCeedZip::ZipCancel(zip_t* /*za*/, void* self) { return static_cast<TXCeedZip*>(self)->FAbortRequested ? 1 : 0; }

int32_t TXCeedZip::List() {
  FAbortRequested = false;
  FFilesProcessed = 0;
  return Completed(DoList());
}

int32_t TXCeedZip::UnZip() {
  FAbortRequested = false;
  FFilesProcessed = 0;
  FLastPercent = -1;
  return Completed(DoUnZip());
}

int32_t TXCeedZip::Zip() {
  FAbortRequested = false;
  FFilesProcessed = 0;
  FLastPercent = -1;
  return Completed(DoZip());
}

// Returns the open archive, which the caller then owns, or null with the failure recorded and its
// code in result. On success result is left untouched.
void* TXCeedZip::OpenToRead(int32_t& result) const {
  int fd = classlib::OpenIfRegular(FZipFileName, O_RDONLY);
  if (fd == classlib::kNotRegularFile) {
    result = Fail(zecFileError, FZipFileName + " (Not a regular file)");
    return nullptr;
  }
  if (fd < 0 && errno == EISDIR) {
    result = Fail(zecFileError, FZipFileName + " (" + std::strerror(EISDIR) + ")");
    return nullptr;
  }
  int error = 0;
  // a file that cannot be opened at all is libzip's to report, in its words
  zip_t* za = fd < 0 ? Libzip().zip_open(FZipFileName.c_str(), ZIP_RDONLY, &error) : Libzip().zip_fdopen(fd, 0, &error);
  if (!za) {
    // Saved first, because the close below may change errno.
    const int cause = errno;
    if (fd >= 0) ::close(fd);  // libzip keeps it only when it opened the archive
    result = FailOpen(error, cause);
  }
  return za;
}

int32_t TXCeedZip::DoList() {
  ClearError();
  // Cleared before the open, so a failed listing leaves no names from an earlier archive.
  FListResults.Clear();
  int32_t failure = zecOK;
  TArchive za(static_cast<zip_t*>(OpenToRead(failure)));
  if (!za) return failure;
  for (const auto& e : SelectedEntries(za.get())) FListResults.Add(e.Name);
  return zecOK;
}

int32_t TXCeedZip::DoUnZip() {
  ClearError();
  int32_t failure = zecOK;
  TArchive za(static_cast<zip_t*>(OpenToRead(failure)));
  if (!za) return failure;
  if (!FEncryptionPassword.empty()) Libzip().zip_set_default_password(za.get(), FEncryptionPassword.c_str());

  // Only selected entries are checked and extracted; a refused name among the others does not stop
  // the operation.
  auto entries = SelectedEntries(za.get());
  // A crafted name refuses the whole archive before anything is written.
  for (const auto& e : entries)
    if (UnsafeEntryName(e.Normalized)) return Fail(zecUnsafeEntryName, e.Name);
  if (entries.empty()) return Fail(zecNothingToDo, {});

  std::error_code ec;
  fs::path target = FUnzipToFolder.empty() ? fs::current_path(ec) : fs::path(Slashed(FUnzipToFolder));
  fs::create_directories(target, ec);
  // Resolves links, so that later comparisons are made against the real folder. Its error code
  // replaces that of the creation above: what counts is whether the folder can be resolved now.
  fs::path realTarget = fs::canonical(target, ec);
  if (ec) return Fail(zecFileError, target.string() + " (" + ec.message() + ")");

  for (size_t n = 0; n < entries.size(); ++n) {
    const TEntry& e = entries[n];
    // The percentage counts entries, not bytes, and includes skipped ones: three entries report 0,
    // 33 and 66, with 100 sent after the loop. With 200 entries, the first two both give 0 and
    // only the first is reported.
    if (GlobalStatus(static_cast<int32_t>(n * 100 / entries.size()), e.Name)) return Fail(ZIP_ER_CANCELLED, {});
    // back() needs a name that is not empty; empty ones were refused in the check above.
    bool folderEntry = e.Normalized.back() == '/';
    if (folderEntry && !FPreservePaths) continue;
    // With paths, "docs/a.txt" goes to docs/a.txt below the target; without them, to a.txt
    // directly in it. Entries from different folders may then share one file, and the skip
    // settings decide whether the later one replaces the earlier.
    fs::path out = realTarget / (FPreservePaths ? e.Normalized : LastComponent(e.Normalized));
    if (folderEntry) {
      fs::create_directories(out, ec);
      if (ec || !Within(fs::canonical(out, ec), realTarget)) return Fail(zecFileError, out.string());
      continue;
    }
    fs::path parent = out.parent_path();
    fs::create_directories(parent, ec);
    fs::path realParent = fs::canonical(parent, ec);
    // A folder of the target that is a link to elsewhere must not carry files out.
    if (ec) return Fail(zecFileError, parent.string() + " (" + ec.message() + ")");
    if (!Within(realParent, realTarget)) return Fail(zecUnsafeEntryName, e.Name);
    // Rebuilt on the resolved parent, so the file is written to the very folder that was just
    // compared with the target.
    out = realParent / out.filename();

    struct stat st {};
    // lstat looks at a link itself, so a link counts as existing even when what it points to is
    // gone.
    bool exists = ::lstat(out.c_str(), &st) == 0;
    // Skipped entries are not counted as processed and are no failure: a run that skips everything
    // still ends with zecOK. With both settings on, nothing is extracted.
    if ((exists && FSkipIfExisting) || (!exists && FSkipIfNotExisting)) continue;

    zip_file_t* zf = Libzip().zip_fopen_index(za.get(), e.Index, 0);
    if (!zf) return Fail(Libzip().zip_get_error(za.get()), e.Name);
    bool readFailed = false;
    try {
      // A link in the place of the file is replaced, never followed.
      platform::TAtomicFile file(out.string(), false);
      char buffer[65536];
      zip_int64_t n;
      while ((n = Libzip().zip_fread(zf, buffer, sizeof buffer)) > 0) file.Write(buffer, static_cast<size_t>(n));
      if (n < 0) {
        // The error belongs to the open entry, so it is recorded before that entry is closed. The
        // output file is left without a commit.
        Fail(Libzip().zip_file_get_error(zf), e.Name);
        readFailed = true;
      } else {
        file.Commit();
      }
    } catch (const classlib::Exception& x) {
      Libzip().zip_fclose(zf);
      return Fail(zecFileError, x.Message());
    }
    Libzip().zip_fclose(zf);
    if (readFailed) return FErrorCode;
    ++FFilesProcessed;
  }
  GlobalStatus(100, {});
  return zecOK;
}

int32_t TXCeedZip::DoZip() {
  ClearError();
  fs::path base = FBasePath.empty() ? fs::path() : fs::path(Slashed(FBasePath));
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& pattern : FFilesToProcess) {
    fs::path p(pattern);
    // Relative patterns start from the base path, or from the current folder when none is set.
    if (p.is_relative()) p = (base.empty() ? fs::current_path(ec) : base) / p;
    if (fs::is_directory(p, ec))
      CollectFiles(p, "*", FProcessSubfolders, files);
    else
      CollectFiles(p.parent_path(), p.filename().string(), FProcessSubfolders, files);
  }
  // Excluded files; every file once. The archive itself is never one of its entries (a mask such as "*" in
  // its own folder takes it in, and it would grow by its old self at every run).
  std::vector<fs::path> chosen;
  // Overlapping patterns, such as "*.txt" and "a.*", may both find a.txt; only its first
  // appearance is kept, which preserves the order of the patterns.
  std::set<fs::path> seen;
  struct stat archive {};
  // Device and inode identify the archive however its path is spelled, also through a link. If it
  // does not exist yet, there is nothing to leave out.
  const bool archiveExists = ::stat(FZipFileName.c_str(), &archive) == 0;
  for (const auto& f : files) {
    struct stat st {};
    if (archiveExists && ::stat(f.c_str(), &st) == 0 && st.st_dev == archive.st_dev && st.st_ino == archive.st_ino)
      continue;
    bool excluded = false;
    for (const auto& pattern : FFilesToExclude)
      excluded = excluded || MatchesFileMask(pattern, pattern.find('/') != std::string::npos ? f.string()
                                                                                      : f.filename().string());
    if (!excluded && seen.insert(f).second) chosen.push_back(f);
  }
  if (chosen.empty()) return Fail(zecNothingToDo, {});
  // Checked before the archive is opened, so missing AES support ends the run without any work on
  // it.
  if (!FEncryptionPassword.empty() && !Libzip().zip_encryption_method_supported(ZIP_EM_AES_256, 1))
    return Fail(ZIP_ER_ENCRNOTSUPP, {});
  std::vector<std::string> names;
  for (const auto& f : chosen) names.push_back(f.string());
  if (FTempFolder.empty()) return ZipInto(FZipFileName, names);

  // The archive is built in a folder of its own inside TempFolder (from a copy of the old one), then moved
  // into place; the folder goes in any case.
  std::string pattern = (fs::path(Slashed(FTempFolder)) / "qzip-XXXXXX").string();
  // mkdtemp writes the name it made into the string in place, so from here on pattern holds the
  // real folder.
  if (!::mkdtemp(pattern.data())) return Fail(zecFileError, FTempFolder + " (" + std::strerror(errno) + ")");
  // Its destructor removes the folder on every way out below, whether the move succeeded or not.
  struct TRemoveFolder {
    fs::path Folder;
    ~TRemoveFolder() {
      std::error_code ignore;
      fs::remove_all(Folder, ignore);
    }
  } work{pattern};
  const fs::path workName = work.Folder / fs::path(FZipFileName).filename();
  // Without this copy, the entries of an existing archive would be lost when the new file takes
  // its place.
  if (fs::exists(FZipFileName, ec) && !fs::copy_file(FZipFileName, workName, ec))
    return Fail(zecFileError, FZipFileName + " (" + ec.message() + ")");
  const int32_t result = ZipInto(workName.string(), names);
  if (result != zecOK) return result;
  // Within one file system the rename swaps the archives in a single step. A failure in ZipInto
  // has already returned, leaving the old archive in place.
  if (::rename(workName.c_str(), FZipFileName.c_str()) == 0) return zecOK;
  if (errno != EXDEV) return Fail(zecFileError, FZipFileName + " (" + std::strerror(errno) + ")");
  // Another file system: copied beside the archive, then renamed over it.
  try {
    CopyIntoPlace(workName, FZipFileName);
  } catch (const classlib::Exception& x) {
    return Fail(zecFileError, x.Message());
  }
  return zecOK;
}

int32_t TXCeedZip::ZipInto(const std::string& workName, const std::vector<std::string>& chosen) {
  std::error_code ec;
  // Made absolute and normalized because entry names are found by comparing path text with Within.
  fs::path absBase = FBasePath.empty() ? fs::path() : fs::absolute(fs::path(Slashed(FBasePath)), ec).lexically_normal();
  int error = 0;
  TArchive za(Libzip().zip_open(workName.c_str(), ZIP_CREATE, &error));
  if (!za) return FailOpen(error, errno);
  // Progress comes while the archive is written at the close; a cancel there drops the new copy.
  Libzip().zip_register_progress_callback_with_state(za.get(), 0.01, &TXCeedZip::ZipProgress, nullptr, this);
  Libzip().zip_register_cancel_callback_with_state(za.get(), &TXCeedZip::ZipCancel, nullptr, this);
  int added = 0;
  for (const std::string& chosenName : chosen) {
    const fs::path f(chosenName);
    std::string name;
    if (!FPreservePaths) {
      name = f.filename().string();
    } else {
      fs::path file = fs::absolute(f, ec).lexically_normal();
      // With the base /data, "/data/docs/a.txt" is stored as "docs/a.txt". A file outside the
      // base, or without one, keeps its full path minus the root: "/etc/x.conf" becomes
      // "etc/x.conf".
      name = !absBase.empty() && Within(file, absBase) ? file.lexically_relative(absBase).string()
                                                        : file.relative_path().string();
    }
    // Finds entries of the old archive as well as those added earlier in this loop. Without paths,
    // a second file of the same name is therefore skipped or overwrites the first, according to
    // the settings.
    zip_int64_t existing = Libzip().zip_name_locate(za.get(), name.c_str(), 0);
    if ((existing >= 0 && FSkipIfExisting) || (existing < 0 && FSkipIfNotExisting)) continue;
    // Only describes the file, from offset 0 to its end. The data is read when the archive is
    // closed, so the file must stay in place until then.
    zip_source_t* src = Libzip().zip_source_file(za.get(), f.c_str(), 0, -1);
    if (!src) return Fail(Libzip().zip_get_error(za.get()), f.string());
    zip_int64_t index = Libzip().zip_file_add(za.get(), name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A successful add hands the source over to the archive; only after a failed one does it
      // still have to be freed here.
      Libzip().zip_source_free(src);
      return Fail(Libzip().zip_get_error(za.get()), f.string());
    }
    auto i = static_cast<zip_uint64_t>(index);
    // Limited to 0 to 9, where 0 stores the data uncompressed: a setting of 12 becomes 9 and -3
    // becomes 0.
    int level = FCompressionLevel < 0 ? 0 : FCompressionLevel > 9 ? 9 : FCompressionLevel;
    if (Libzip().zip_set_file_compression(za.get(), i, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level)) != 0 ||
        (!FEncryptionPassword.empty() &&
         Libzip().zip_file_set_encryption(za.get(), i, ZIP_EM_AES_256, FEncryptionPassword.c_str()) != 0))
      return Fail(Libzip().zip_get_error(za.get()), f.string());
    ++added;
  }
  if (added == 0) return Fail(zecNothingToDo, {});
  // Set before the close so that progress handlers called during it see the number, and put back
  // to 0 if the close fails.
  FFilesProcessed = added;
  if (Libzip().zip_close(za.get()) != 0) {
    FFilesProcessed = 0;
    return Fail(Libzip().zip_get_error(za.get()), FZipFileName);
  }
  // A successful close has freed the archive, so the pointer must give it up or it would be
  // discarded a second time. After a failed close the archive is still held, which lets its error
  // be read and then discards it.
  za.release();  // closed
  return zecOK;
}

// The result tells whether a regular file was found, not whether it could be read: an unreadable
// archive gives true and an empty list. If there is no such file, the caller's list stays as it
// was.
bool ListFilesFromArchive(const std::string& archive, classlib::TStrings& list) {
  if (!fs::is_regular_file(Slashed(archive))) return false;
  list.Clear();
  TXCeedZip zip(archive);
  zip.List();
  list.AddStrings(zip.ListResults());
  return true;
}

namespace {
// A null password means none was given. Passing one also turns on subfolders, so a filter such as
// "*.txt" then matches at any depth, and otherwise only at the top level. The target folder is
// created only once the archive is known to exist.
bool Extract(const std::string& archive, const std::string& targetFolder, const std::string& filter,
             const std::string* password, bool preservePaths) {
  if (!fs::is_regular_file(Slashed(archive))) return false;
  std::error_code ec;
  fs::path target(Slashed(targetFolder));
  fs::create_directories(target, ec);
  if (!fs::is_directory(target, ec)) return false;
  TXCeedZip zip(archive);
  zip.SetUnzipToFolder(target.string());
  zip.SetPreservePaths(preservePaths);
  zip.SetSkipIfExisting(false);
  if (password) {
    zip.SetProcessSubfolders(true);
    zip.SetEncryptionPassword(*password);
  }
  zip.AddFilesToProcess(filter);
  return zip.UnZip() == zecOK;
}

// Stores files under their bare names and keeps the entries already in the archive, except those
// whose names are added again.
bool Add(const std::string& archive, const std::string& filter, const std::string* password) {
  TXCeedZip zip(archive);
  zip.SetPreservePaths(false);
  if (password) zip.SetEncryptionPassword(*password);
  zip.AddFilesToProcess(filter);
  return zip.Zip() == zecOK;
}
}  // namespace

bool ExtractFilesFromArchive(const std::string& archive, const std::string& targetFolder, const std::string& filter) {
  return Extract(archive, targetFolder, filter, nullptr, false);
}

bool ExtractFilesFromArchiveUsingPassword(const std::string& archive, const std::string& targetFolder,
                                          const std::string& filter, const std::string& password,
                                          bool preservePaths) {
  return Extract(archive, targetFolder, filter, &password, preservePaths);
}

bool AddFilesToArchive(const std::string& archive, const std::string& filter) { return Add(archive, filter, nullptr); }

bool AddFilesToArchiveUsingPassword(const std::string& archive, const std::string& filter,
                                    const std::string& password) {
  return Add(archive, filter, &password);
}

// An existing archive is extended rather than started afresh. An empty pattern list gives false,
// since there is nothing to add.
bool CreateZipFile(const std::string& archive, const classlib::TStrings& patterns, bool preservePaths) {
  TXCeedZip zip(archive);
  zip.SetPreservePaths(preservePaths);
  for (int i = 0; i < patterns.Count(); ++i) zip.AddFilesToProcess(patterns.Get(i));
  return zip.Zip() == zecOK;
}

}  // namespace rtl
