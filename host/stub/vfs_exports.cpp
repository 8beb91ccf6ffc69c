// The host's file-system exports. This host has no virtual drives: its file system is the machine's, names
// are plain paths, shortcuts are symbolic links.

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "classlib/file_sysutils.h"
#include "classlib/stream.h"
#include "classlib/sysutils.h"
#include "host/stub/exports.h"
#include "host/stub/host.h"
#include "platform/atomic_file.h"

using host::CopyToBuffer;
using host::FromC;
using rtl::TVFSFileAttributes;
using rtl::TVFSFileRec;
using rtl::TVFSSearchRec;

namespace {

namespace fs = std::filesystem;

// Bits that are or-ed together in the attribute values given back: a writable file is 0x20, a file
// that may not be written 0x21, a writable folder 0x10.
constexpr int32_t faReadOnly = 0x01, faDirectory = 0x10, faArchive = 0x20;
constexpr uint32_t cFileRecMagic = 0x51564653;  // "QVFS"

// ---- files assigned to records ----

struct TOpenFile {
  std::string Name;
  // Null while the name is assigned but nothing is open; a close sets it back to null and keeps
  // the entry.
  FILE* File = nullptr;
};

// What Assign writes into the caller's record. It holds a number to look up instead of a pointer,
// so a record with a wrong magic or an unknown handle is found out by FileOf and not dereferenced.
struct TRecHeader {
  uint32_t Magic;
  uint32_t Reserved;
  uint64_t Handle;
};
// The header is copied over Data with memcpy in both directions; a larger header would run past
// the end of the caller's record.
static_assert(sizeof(TRecHeader) <= sizeof(TVFSFileRec::Data));

// An entry outlives the closing of its file, so a record can be opened again by Reset or Rewrite
// without a new Assign.
std::map<uint64_t, TOpenFile> gFiles;
uint64_t gNextFile = 1;
// The outcome of the last file operation that set it, shared by all records. VFS_IOResult hands it
// out and clears it.
int32_t gIOResult = 0;

// Finds the entry behind a record; null for a null record, one without the magic, or a handle not
// in the map. The pointer stays good while other files are assigned, since a map does not move its
// elements.
TOpenFile* FileOf(TVFSFileRec* F) {
  if (!F) return nullptr;
  TRecHeader header;
  std::memcpy(&header, F->Data, sizeof header);
  if (header.Magic != cFileRecMagic) return nullptr;
  auto it = gFiles.find(header.Handle);
  return it == gFiles.end() ? nullptr : &it->second;
}

// Only notes the name under a fresh handle. Nothing on disk is looked at, so a missing file shows
// up first in Open.
void Assign(TVFSFileRec* F, const char* Name) {
  if (!F) return;
  TRecHeader header{cFileRecMagic, 0, gNextFile++};
  gFiles[header.Handle] = TOpenFile{FromC(Name), nullptr};
  std::memcpy(F->Data, &header, sizeof header);
}

void Open(TVFSFileRec* F, const char* Mode) {
  TOpenFile* file = FileOf(F);
  if (!file) {
    gIOResult = 102;  // file not assigned
    return;
  }
  // A record that is still open is closed first, which also writes out its buffered data before
  // the file is opened anew.
  if (file->File) std::fclose(file->File);
  file->File = std::fopen(file->Name.c_str(), Mode);
  // 2 means that the name or a folder on its path does not exist; other failures to open give 5.
  gIOResult = file->File ? 0 : (errno == ENOENT ? 2 : 5);
}

// The gate for the operations that need an open file. On failure it sets 103; on success it leaves
// gIOResult as it was, so an earlier error stays readable.
FILE* OpenedFile(TVFSFileRec* F) {
  TOpenFile* file = FileOf(F);
  if (!file || !file->File) {
    gIOResult = 103;  // file not open
    return nullptr;
  }
  return file->File;
}

// ---- time stamps as date-times, in local time ----

double ToDateTime(time_t t) {
  struct tm local;
  localtime_r(&t, &local);
  // Day 25569 is 1 January 1970 counted from 30 December 1899, and the fraction is the time of
  // day. With a local offset of 3600 seconds, t = 39600 gives 25569 + 43200 / 86400 = 25569.5.
  return 25569.0 + (static_cast<double>(t) + static_cast<double>(local.tm_gmtoff)) / 86400.0;
}

time_t FromDateTime(double d) {
  // First reads the local date-time as if it were UTC, then takes off the local offset in force at
  // that moment: 25569.5 at an offset of 3600 gives 43200, then 39600.
  time_t guess = static_cast<time_t>((d - 25569.0) * 86400.0);
  struct tm local;
  localtime_r(&guess, &local);
  return guess - local.tm_gmtoff;
}

// ---- searches ----

struct TSearch {
  // Empty for the current folder; otherwise without a trailing slash, except for the root, which
  // is "/".
  std::string Folder;
  // Collected once by FindFirst, so files that appear later are not found by the running search.
  std::vector<std::string> Names;
  size_t Next = 0;
  // Only the faDirectory bit is consulted: it lets folders through, while files are reported
  // whatever the mask says.
  int32_t Attr = 0;
};

std::map<uintptr_t, std::unique_ptr<TSearch>> gSearches;
// Starts at 1 because a FindHandle of 0 stands for a record without a search.
uintptr_t gNextSearch = 1;

// Moves on to the next name that still qualifies and fills the record from it. Next advances
// before the checks, so a skipped name is not tried again by a later call.
int32_t FillNext(TSearch& search, TVFSSearchRec& rec) {
  while (search.Next < search.Names.size()) {
    const std::string& name = search.Names[search.Next++];
    std::string path = search.Folder.empty() ? name : search.Folder + "/" + name;
    struct stat st;
    // stat follows links, so a link without a target is skipped, as is an entry deleted since the
    // names were collected.
    if (stat(path.c_str(), &st) != 0) continue;
    bool directory = S_ISDIR(st.st_mode);
    if (directory && !(search.Attr & faDirectory)) continue;
    rec.Time = ToDateTime(st.st_mtime);
    rec.Size = directory ? 0 : st.st_size;
    // The read-only bit tells whether this process may write the entry, not what the mode bits say
    // on their own.
    rec.Attr = (directory ? faDirectory : faArchive) | (access(path.c_str(), W_OK) != 0 ? faReadOnly : 0);
    CopyToBuffer(name, rec.Name, sizeof rec.Name);
    return 0;
  }
  return 18;  // no more files
}

// ---- streams ----

std::map<uintptr_t, std::unique_ptr<classlib::TStream>> gStreams;
// Starts at 1 because StreamCreate answers 0 for a failure.
uintptr_t gNextStream = 1;

// The map owns the stream; the pointer is good only until StreamDestroy erases the handle.
classlib::TStream* StreamOf(uintptr_t Handle) {
  auto it = gStreams.find(Handle);
  return it == gStreams.end() ? nullptr : it->second.get();
}

// Runs an operation on a stream: -1 for an unknown handle or a failure, else its result.
template <class F>
int32_t OnStream(uintptr_t Handle, F&& Operation) {
  classlib::TStream* stream = StreamOf(Handle);
  if (!stream) return -1;
  try {
    return static_cast<int32_t>(Operation(*stream));
  } catch (...) {
    return -1;
  }
}

// ---- files ----

bool Exists(const std::string& Path) {
  // stat follows links, so a symbolic link with a missing target counts as absent; a folder counts
  // as present.
  struct stat st;
  return stat(Path.c_str(), &st) == 0;
}

// Copies one file, or a symbolic link as a link with the same target text. False when the copy
// fails or when an existing destination may not be overwritten.
bool CopyOne(const std::string& Source, const std::string& Destination, bool Overwrite) {
  std::error_code error;
  auto options = Overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
  // symlink_status looks at the name itself; a plain status would follow the link and the contents
  // of its target would be copied.
  if (fs::is_symlink(fs::symlink_status(Source, error))) {
    if (Exists(Destination) && !Overwrite) return false;
    // copy_symlink fails on a name that exists, so the old one has to go first. An error here is
    // not kept: copy_symlink sets the error code anew.
    fs::remove(Destination, error);
    fs::copy_symlink(Source, Destination, error);
    return !error;
  }
  return fs::copy_file(Source, Destination, options, error) && !error;
}

bool MoveOne(const std::string& Source, const std::string& Destination) {
  // Never replaces a file that is already there.
  if (Exists(Destination)) return false;
  // rename works only within one file system; a move to another one fails and the source stays
  // where it is.
  return std::rename(Source.c_str(), Destination.c_str()) == 0;
}

}  // namespace

// ---- virtual drives: none here ----

bool VFSAPI_VFS_MapVirtualDrive(const char*, const char*, char*, int32_t) { return false; }
void VFSAPI_VFS_UnMapVirtualDrive(const char*) {}
void VFSAPI_VFS_RenameVirtualDrive(const char*, const char*, char* Buffer, int32_t Capacity) {
  CopyToBuffer("", Buffer, Capacity);
}
int32_t VFSAPI_VFS_GetMappedDriveCount() { return 0; }
void VFSAPI_VFS_GetMappedDriveName(int32_t, char* Buffer, int32_t Capacity) { CopyToBuffer("", Buffer, Capacity); }
bool VFSAPI_VFS_CreateStorageDevice(const char*) { return false; }
bool VFSAPI_VFS_IsVFSFileName(const char*) { return false; }
bool VFSAPI_VFS_IsNullAddress(const char* Address) { return FromC(Address).empty(); }

void VFSAPI_VFS_GetExternalPathForDrive(const char* Drive, char* Buffer, int32_t Capacity) {
  CopyToBuffer(FromC(Drive), Buffer, Capacity);
}
// Names are plain paths already, so the external path is the given name unchanged, and whether the
// file exists is not checked.
void VFSAPI_VFS_GetExternalPathForFile(const char* Name, char* Buffer, int32_t Capacity) {
  CopyToBuffer(FromC(Name), Buffer, Capacity);
}

// ---- file records ----

void VFSAPI_VFSAssign(TVFSFileRec* F, const char* Name) { Assign(F, Name); }
void VFSAPI_VFSAssignFile(TVFSFileRec* F, const char* Name) { Assign(F, Name); }

void VFSAPI_VFSCloseFile(TVFSFileRec* F) {
  if (FILE* file = OpenedFile(F)) {
    // Buffered data may reach the disk only now, so a write that fails late is reported here as 5.
    gIOResult = std::fclose(file) == 0 ? 0 : 5;
    // fclose gives up the FILE even when it fails, so the pointer must not be used or closed
    // again.
    FileOf(F)->File = nullptr;
  }
}

// Opens an existing file for reading only; a block write after it puts out nothing and reports 0
// bytes done.
void VFSAPI_VFS_Reset(TVFSFileRec* F) { Open(F, "rb"); }

void VFSAPI_VFS_Rewrite(TVFSFileRec* F, const char* Name) {
  // A given name replaces the assigned one for good, so a later Reset opens the new name; null or
  // empty keeps the old one.
  if (TOpenFile* file = FileOf(F); file && Name && *Name) file->Name = Name;
  // Creates the file or empties an existing one, and allows reading back what was written.
  Open(F, "w+b");
}

void VFSAPI_VFS_Truncate(TVFSFileRec* F) {
  if (FILE* file = OpenedFile(F)) {
    // Data still in the buffer would otherwise be written after the cut and could lengthen the
    // file again.
    std::fflush(file);
    // Cuts at the current position: at byte 100 of 250, the first 100 bytes remain.
    gIOResult = ftruncate(fileno(file), std::ftell(file)) == 0 ? 0 : 5;
  }
}

void VFSAPI_VFS_Seek(TVFSFileRec* F, int32_t Position) {
  // Counts from the start of the file; a negative position fails with 25.
  if (FILE* file = OpenedFile(F)) gIOResult = std::fseek(file, Position, SEEK_SET) == 0 ? 0 : 25;
}

void VFSAPI_VFSBlockRead(TVFSFileRec* F, void* Buffer, int32_t Count, int32_t* Done) {
  size_t n = 0;
  if (FILE* file = OpenedFile(F); file && Buffer && Count > 0)
    n = std::fread(Buffer, 1, static_cast<size_t>(Count), file);
  // Done is set even when no file is open, to 0. A number below Count is how the caller sees the
  // end of the file, since a short read leaves gIOResult alone.
  if (Done) *Done = static_cast<int32_t>(n);
}

void VFSAPI_VFSBlockWrite(TVFSFileRec* F, const void* Buffer, int32_t Count, int32_t* Done) {
  size_t n = 0;
  if (FILE* file = OpenedFile(F); file && Buffer && Count > 0)
    n = std::fwrite(Buffer, 1, static_cast<size_t>(Count), file);
  // The bytes counted may still be in the buffer; a disk that turns out to be full can show up as
  // late as VFSCloseFile.
  if (Done) *Done = static_cast<int32_t>(n);
}

bool VFSAPI_VFS_EOF(TVFSFileRec* F) {
  FILE* file = OpenedFile(F);
  // A file that is not open counts as ended, so a loop that reads until the end stops.
  if (!file) return true;
  struct stat st;
  // Compares the position with the size, so it is true as soon as the last byte has been read;
  // feof would need one more read that fails.
  return fstat(fileno(file), &st) != 0 || std::ftell(file) >= st.st_size;
}

int32_t VFSAPI_VFS_FilePos(TVFSFileRec* F) {
  FILE* file = OpenedFile(F);
  return file ? static_cast<int32_t>(std::ftell(file)) : 0;
}

int32_t VFSAPI_VFS_FileSize(TVFSFileRec* F) {
  FILE* file = OpenedFile(F);
  struct stat st;
  // Here -1 covers both a file that is not open and a size that cannot be had; only the first sets
  // gIOResult, to 103.
  if (!file || fstat(fileno(file), &st) != 0) return -1;
  return static_cast<int32_t>(st.st_size);
}

int32_t VFSAPI_VFS_IOResult() {
  int32_t result = gIOResult;
  // Reading clears the result, so a second call in a row answers 0.
  gIOResult = 0;
  return result;
}

// ---- folders and files ----

bool VFSAPI_VFS_CreateDir(const char* Dir) { return Dir && mkdir(Dir, 0777) == 0; }
// rmdir takes only an empty folder; one that still holds entries is refused.
bool VFSAPI_VFS_DeleteDir(const char* Dir) { return Dir && rmdir(Dir) == 0; }

// Without a recycle bin a delete meant for it is refused: the file stays.
bool VFSAPI_VFS_DeleteFile(const char* Name, bool ToRecycleBin) {
  if (!Name || ToRecycleBin) return false;
  // Of a symbolic link only the link is removed, not its target.
  return unlink(Name) == 0;
}

void VFSAPI_VFS_RestoreFromRecycleBin(const char*) {}

bool VFSAPI_VFS_RenameFile(const char* OldName, const char* NewName) {
  return OldName && NewName && MoveOne(OldName, NewName);
}

void VFSAPI_VFSCreateFile(const char* Name, const char* /*Kind*/, const char* /*Editor*/) {
  // The check keeps an existing file as it is: opening it with "wb" would empty it.
  if (!Name || Exists(Name)) return;
  if (FILE* f = std::fopen(Name, "wb")) std::fclose(f);
}

void VFSAPI_CopyFileToVFSFile(const char* FileName, const char* VFSName, const char* /*Editor*/) {
  if (FileName && VFSName) CopyOne(FileName, VFSName, true);
}

void VFSAPI_CopyVFSFileToFile(const char* VFSName, const char* FileName) {
  if (VFSName && FileName) CopyOne(VFSName, FileName, true);
}

void VFSAPI_VFS_ExportToFile(const char* VFSName, const char* FileName, char* Buffer, int32_t Capacity) {
  bool done = VFSName && FileName && CopyOne(VFSName, FileName, true);
  // The answer is in the buffer: the destination's name when the copy was made, an empty text when
  // not. The other exports that copy, move or import with a buffer answer the same way.
  CopyToBuffer(done ? FromC(FileName) : "", Buffer, Capacity);
}

void VFSAPI_VFS_ImportFile(const char* FileName, const char* VFSName, bool Overwrite, bool Move, bool /*Silent*/,
                           char* Buffer, int32_t Capacity) {
  bool done = false;
  if (FileName && VFSName && (Overwrite || !Exists(VFSName))) {
    // MoveOne refuses a destination that exists, so an allowed overwrite has to remove it
    // beforehand.
    if (Move && Overwrite) std::remove(VFSName);
    done = Move ? MoveOne(FileName, VFSName) : CopyOne(FileName, VFSName, Overwrite);
  }
  CopyToBuffer(done ? FromC(VFSName) : "", Buffer, Capacity);
}

void VFSAPI_VFS_ExportToFileEx(const char* VFSName, const char* FileName, int32_t /*Options*/, bool /*Silent*/,
                               char* Buffer, int32_t Capacity) {
  VFSAPI_VFS_ExportToFile(VFSName, FileName, Buffer, Capacity);
}

void VFSAPI_VFS_ImportFileEx(const char* FileName, const char* VFSName, int32_t /*Options*/, bool Silent,
                             char* Buffer, int32_t Capacity) {
  // Passes false for both Overwrite and Move: an existing target is refused and the source file
  // stays.
  VFSAPI_VFS_ImportFile(FileName, VFSName, false, false, Silent, Buffer, Capacity);
}

// The path with its file name replaced.
void VFSAPI_VFS_ChangeFileName(const char* FileName, const char* NewName, char* Buffer, int32_t Capacity) {
  CopyToBuffer(classlib::ExtractFilePath(FromC(FileName)) + FromC(NewName), Buffer, Capacity);
}

void VFSAPI_VFS_CopyFile(const char* Source, const char* Destination, char* Buffer, int32_t Capacity) {
  bool done = Source && Destination && CopyOne(Source, Destination, true);
  CopyToBuffer(done ? FromC(Destination) : "", Buffer, Capacity);
}

void VFSAPI_VFS_CopyLink(const char* Source, const char* Destination, char* Buffer, int32_t Capacity) {
  // CopyOne already copies a link as a link, so links need no way of their own.
  VFSAPI_VFS_CopyFile(Source, Destination, Buffer, Capacity);
}

void VFSAPI_VFS_MoveFile(const char* Source, const char* Destination, char* Buffer, int32_t Capacity) {
  // Unlike VFS_CopyFile, this does not replace an existing destination.
  bool done = Source && Destination && MoveOne(Source, Destination);
  CopyToBuffer(done ? FromC(Destination) : "", Buffer, Capacity);
}

void VFSAPI_VFS_CopyFileEx(const char* Source, const char* Destination, int32_t, bool, char* Buffer,
                           int32_t Capacity) {
  VFSAPI_VFS_CopyFile(Source, Destination, Buffer, Capacity);
}
void VFSAPI_VFS_CopyLinkEx(const char* Source, const char* Destination, int32_t, bool, char* Buffer,
                           int32_t Capacity) {
  VFSAPI_VFS_CopyLink(Source, Destination, Buffer, Capacity);
}
void VFSAPI_VFS_MoveFileEx(const char* Source, const char* Destination, int32_t, bool, char* Buffer,
                           int32_t Capacity) {
  VFSAPI_VFS_MoveFile(Source, Destination, Buffer, Capacity);
}

// ---- shortcuts are symbolic links ----

void VFSAPI_VFS_MakeShortCut(const char* Target, const char* ShortCut) {
  // An existing name is left alone. The target is stored as text and need not exist.
  if (Target && ShortCut && !Exists(ShortCut)) (void)symlink(Target, ShortCut);
}

void VFSAPI_VFS_UpdateShortCut(const char* ShortCut, const char* Target) {
  std::error_code error;
  // Only a name that is a symbolic link already is changed; a regular file or a missing name is
  // left as it is.
  if (!ShortCut || !Target || !fs::is_symlink(fs::symlink_status(ShortCut, error))) return;
  std::string temporary = std::string(ShortCut) + ".qhost-new";
  // A leftover of this name from an interrupted update would make symlink fail.
  unlink(temporary.c_str());
  // The new link is made beside the old one and renamed over it, so the shortcut's name has either
  // the old target or the new one at any moment. If the rename fails, the temporary link is
  // removed.
  if (symlink(Target, temporary.c_str()) == 0 && std::rename(temporary.c_str(), ShortCut) != 0)
    unlink(temporary.c_str());
}

void VFSAPI_VFS_ResolveShortCut(const char* ShortCut, char* Buffer, int32_t Capacity) {
  std::error_code error;
  fs::path target = ShortCut ? fs::read_symlink(ShortCut, error) : fs::path();
  // The target comes as the link stores it: one step only, and a relative one stays relative. A
  // name that is not a link gives an empty text.
  CopyToBuffer(error ? "" : target.string(), Buffer, Capacity);
}

bool VFSAPI_VFS_GetShortcutInfo(const char* ShortCut, char* Target, int32_t TargetCapacity, char* Arguments,
                                int32_t ArgumentsCapacity) {
  std::error_code error;
  fs::path target = ShortCut ? fs::read_symlink(ShortCut, error) : fs::path();
  bool found = ShortCut && !error;
  CopyToBuffer(found ? target.string() : "", Target, TargetCapacity);
  // A symbolic link holds a target and nothing else, so there are no arguments to give.
  CopyToBuffer("", Arguments, ArgumentsCapacity);
  return found;
}

// ---- paths ----

void VFSAPI_VFS_MakePath(const char* Drive, const char* Dir, const char* Name, char* Buffer, int32_t Capacity) {
  std::string path = FromC(Drive) + FromC(Dir);
  // Adds a slash only between two parts that need one: "src" and "main.c" give "src/main.c", while
  // an empty name leaves "src" without a slash.
  if (!path.empty() && path.back() != '/' && Name && *Name) path += '/';
  CopyToBuffer(path + FromC(Name), Buffer, Capacity);
}

void VFSAPI_VFS_ProcessPath(const char* Path, char* Drive, int32_t DriveCapacity, char* Dir, int32_t DirCapacity,
                            char* Name, int32_t NameCapacity) {
  std::string path = FromC(Path);
  size_t slash = path.rfind('/');
  CopyToBuffer("", Drive, DriveCapacity);
  // The folder keeps its slash: "/a/b.c" splits into "/a/" and "b.c". A path without a slash is
  // all name, with an empty folder.
  CopyToBuffer(slash == std::string::npos ? "" : path.substr(0, slash + 1), Dir, DirCapacity);
  CopyToBuffer(slash == std::string::npos ? path : path.substr(slash + 1), Name, NameCapacity);
}

bool VFSAPI_VFS_DirectoryExists(const char* Dir) { return Dir && classlib::DirectoryExists(Dir); }

// Judges the text alone, from 1 to 4095 bytes; the path need not exist.
bool VFSAPI_VFS_IsValidPath(const char* Path) { return Path && *Path && std::strlen(Path) < 4096; }

bool VFSAPI_VFS_FileExists(const char* Name) { return Name && classlib::FileExists(Name); }

int32_t VFSAPI_VFS_FileSizeByName(const char* Name) {
  struct stat st;
  if (!Name || stat(Name, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // A size beyond the 32-bit range is reported as the largest value: a file of 3 GiB gives
  // 2147483647.
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

void VFSAPI_VFS_GetFullPathForFile(const char* Name, char* Buffer, int32_t Capacity) {
  std::error_code error;
  // The path is normalized as text, without following links, and need not exist: in /work,
  // "src/../a.c" becomes "/work/a.c".
  CopyToBuffer(Name && *Name ? fs::absolute(Name, error).lexically_normal().string() : "", Buffer, Capacity);
}

void VFSAPI_VFS_GetFullPathDisplay(const char* Name, char* Buffer, int32_t Capacity) {
  VFSAPI_VFS_GetFullPathForFile(Name, Buffer, Capacity);
}

void VFSAPI_VFS_ExpandRelativePath(const char* BasePath, const char* RelativePath, char* Buffer, int32_t Capacity) {
  fs::path relative(FromC(RelativePath));
  // An absolute path ignores the base. The base counts as a folder even without a trailing slash:
  // "/p/src" and "../a.c" give "/p/a.c".
  fs::path result = relative.is_absolute() ? relative : fs::path(FromC(BasePath)) / relative;
  CopyToBuffer(result.lexically_normal().string(), Buffer, Capacity);
}

void VFSAPI_VFS_ExtractFileDir(const char* Name, char* Buffer, int32_t Capacity) {
  CopyToBuffer(classlib::ExtractFileDir(FromC(Name)), Buffer, Capacity);
}

void VFSAPI_VFS_ExtractFilePath(const char* Name, char* Buffer, int32_t Capacity) {
  CopyToBuffer(classlib::ExtractFilePath(FromC(Name)), Buffer, Capacity);
}

void VFSAPI_VFS_ExtractFileDrive(const char*, char* Buffer, int32_t Capacity) { CopyToBuffer("", Buffer, Capacity); }

// Without drives the part of a name after its drive is all of it.
void VFSAPI_VFS_ExtractFileOffset(const char* Name, char* Buffer, int32_t Capacity) {
  CopyToBuffer(FromC(Name), Buffer, Capacity);
}

void VFSAPI_VFS_ExtractFileExt(const char* Name, char* Buffer, int32_t Capacity) {
  CopyToBuffer(classlib::ExtractFileExt(FromC(Name)), Buffer, Capacity);
}

void VFSAPI_VFS_ExtractFileName(const char* Name, char* Buffer, int32_t Capacity) {
  CopyToBuffer(classlib::ExtractFileName(FromC(Name)), Buffer, Capacity);
}

void VFSAPI_VFS_ExtractRelativePath(const char* BaseName, const char* DestName, char* Buffer, int32_t Capacity) {
  std::string base = FromC(BaseName);
  // A base that ends in a slash is a folder; otherwise its last part is taken for a file name and
  // dropped. From "/p/app.qprj", "/p/src/main.c" becomes "src/main.c".
  fs::path folder = base.empty() || base.back() == '/' ? fs::path(base) : fs::path(base).parent_path();
  // Works on the text alone; an absolute and a relative path have no common start, and the result
  // is then empty.
  CopyToBuffer(fs::path(FromC(DestName)).lexically_relative(folder).string(), Buffer, Capacity);
}

void VFSAPI_VFS_PreviousFolder(const char* Path, char* Buffer, int32_t Capacity) {
  // The trailing slash goes first, so that "/a/b/" leads to the parent "/a" and not to "/a/b".
  CopyToBuffer(classlib::ExtractFileDir(classlib::ExcludeTrailingPathDelimiter(FromC(Path))), Buffer, Capacity);
}

// ---- searches ----

int32_t VFSAPI_VFS_FindFirst(const char* Path, int32_t Attr, TVFSSearchRec* F) {
  if (!F) return -1;
  // Cleared before anything can fail, so after a search without a match FindNext finds nothing and
  // FindClose has nothing to free.
  F->FindHandle = 0;
  std::string path = FromC(Path);
  size_t slash = path.rfind('/');
  auto search = std::make_unique<TSearch>();
  search->Folder = slash == std::string::npos ? "" : (slash == 0 ? "/" : path.substr(0, slash));
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  search->Attr = Attr;
  const char* folder = search->Folder.empty() ? "." : search->Folder.c_str();
  // A backslash counts as a special character too, because fnmatch reads it as an escape. An empty
  // pattern goes to the listing and matches no name there.
  if (!pattern.empty() && pattern.find_first_of("*?[\\") == std::string::npos) {
    // A plain name matches itself alone: that entry is looked at, not the whole folder listed. A folder
    // that cannot be listed finds nothing, as its listing would.
    if (pattern != "." && pattern != ".." && access(folder, R_OK) == 0) search->Names.push_back(pattern);
  } else if (DIR* dir = opendir(folder)) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // With no flags set, "*" also matches names that begin with a dot.
      if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) search->Names.push_back(name);
    }
    closedir(dir);
  }
  int32_t result = FillNext(*search, *F);
  if (result == 0) {
    F->FindHandle = gNextSearch++;
    // Only a search with a first match is kept, and it then needs a FindClose; one without a match
    // is freed on return.
    gSearches[F->FindHandle] = std::move(search);
  }
  return result;
}

int32_t VFSAPI_VFS_FindNext(TVFSSearchRec* F) {
  if (!F) return -1;
  auto it = gSearches.find(F->FindHandle);
  // A search that has run out stays registered and keeps answering 18 until FindClose.
  return it == gSearches.end() ? 18 : FillNext(*it->second, *F);
}

void VFSAPI_VFS_FindClose(TVFSSearchRec* F) {
  if (!F) return;
  gSearches.erase(F->FindHandle);
  F->FindHandle = 0;
}

// ---- streams ----

uintptr_t VFSAPI_VFS_StreamCreate(const char* Name, uint16_t Mode) {
  try {
    std::unique_ptr<classlib::TStream> stream;
    // Without a name the stream lives in memory, and Mode has no effect.
    if (Name && *Name)
      stream = std::make_unique<classlib::TFileStream>(Name, Mode);
    else
      stream = std::make_unique<classlib::TMemoryStream>();
    uintptr_t handle = gNextStream++;
    gStreams[handle] = std::move(stream);
    return handle;
  } catch (...) {
    return 0;
  }
}

void VFSAPI_VFS_StreamDestroy(uintptr_t Handle) { gStreams.erase(Handle); }

void VFSAPI_VFS_StreamLoadFromFile(uintptr_t Handle, const char* Name) {
  classlib::TStream* stream = StreamOf(Handle);
  if (!stream || !Name) return;
  try {
    // Opened before the stream is touched, so a file that cannot be opened leaves the old contents
    // in place.
    classlib::TFileStream source(Name, classlib::fmOpenRead);
    stream->SetSize(0);
    stream->SetPosition(0);
    stream->CopyFrom(source, 0);
    // Back to the start, so the caller's next read begins with the first byte loaded.
    stream->SetPosition(0);
  } catch (...) {
  }
}

void VFSAPI_VFS_StreamSaveToFile(uintptr_t Handle, const char* Name) {
  classlib::TStream* stream = StreamOf(Handle);
  if (!stream || !Name) return;
  // Whole or not at all: a file that cannot be written (a full disk, a file-size limit, a folder in its
  // place) keeps what an earlier save left there. The export answers nothing; IOResult says it failed.
  int64_t position = stream->Position();
  try {
    std::string data(static_cast<size_t>(stream->Size()), '\0');
    stream->SetPosition(0);
    stream->ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    // Reading the contents moved the position; the caller finds it where it was before the save.
    stream->SetPosition(position);
    platform::SaveNamedFile(Name, data);
  } catch (...) {
    gIOResult = 101;  // disk write error
    // The failure may have come in the middle of reading, so the position is put back here too.
    // This can throw again, hence its own try.
    try {
      stream->SetPosition(position);
    } catch (...) {
    }
  }
}

int32_t VFSAPI_VFS_StreamRead(uintptr_t Handle, void* Buffer, int32_t Count) {
  if (!Buffer || Count < 0) return -1;
  return OnStream(Handle, [&](classlib::TStream& s) { return s.Read(Buffer, Count); });
}

int32_t VFSAPI_VFS_StreamWrite(uintptr_t Handle, const void* Buffer, int32_t Count) {
  if (!Buffer || Count < 0) return -1;
  return OnStream(Handle, [&](classlib::TStream& s) { return s.Write(Buffer, Count); });
}

int32_t VFSAPI_VFS_StreamSeek(uintptr_t Handle, int32_t Offset, uint16_t Origin) {
  // Checked before the cast, so that only the values 0 to 2 reach Seek as an origin.
  if (Origin > 2) return -1;
  auto origin = static_cast<classlib::TSeekOrigin>(Origin);
  return OnStream(Handle, [&](classlib::TStream& s) { return s.Seek(Offset, origin); });
}

void VFSAPI_VFS_StreamSetSize(uintptr_t Handle, int32_t NewSize) {
  classlib::TStream* stream = StreamOf(Handle);
  // The export has no answer to give, so a negative size is ignored and a failed resize passes
  // without notice.
  if (!stream || NewSize < 0) return;
  try {
    stream->SetSize(NewSize);
  } catch (...) {
  }
}

// ---- attributes and editors ----

void VFSAPI_VFS_GetFileAttributesByName(const char* Name, TVFSFileAttributes* Attributes) {
  if (!Attributes) return;
  *Attributes = TVFSFileAttributes{};
  struct stat st;
  if (!Name || stat(Name, &st) != 0) {
    // Marks a name that cannot be looked up; the other fields keep their initial values.
    Attributes->Attributes = -1;
    return;
  }
  bool directory = S_ISDIR(st.st_mode);
  Attributes->Attributes = (directory ? faDirectory : faArchive) | (access(Name, W_OK) != 0 ? faReadOnly : 0);
  // stat offers no creation time; the time of the last status change is given in its place.
  Attributes->CreationTime = ToDateTime(st.st_ctime);
  Attributes->LastAccessTime = ToDateTime(st.st_atime);
  Attributes->LastWriteTime = ToDateTime(st.st_mtime);
  Attributes->Size = directory ? 0 : st.st_size;
}

void VFSAPI_VFS_GetFileAttributesByNameNew(const char* Name, TVFSFileAttributes* Attributes) {
  VFSAPI_VFS_GetFileAttributesByName(Name, Attributes);
}

// Sets the read-only bit and the write time; the other fields are what the file system keeps.
void VFSAPI_VFS_SetFileAttributesByName(const char* Name, const TVFSFileAttributes* Attributes) {
  struct stat st;
  if (!Name || !Attributes || stat(Name, &st) != 0) return;
  // Keeps the permission and special bits and drops the file type, which chmod does not take.
  mode_t mode = st.st_mode & 07777;
  // Read-only takes the write bit from everyone, but clearing it gives it back to the owner alone:
  // 0664 becomes 0444, then 0644.
  mode = (Attributes->Attributes & faReadOnly) ? (mode & ~0222) : (mode | S_IWUSR);
  chmod(Name, mode);
  // A write time of 0 means that the file's time is left as it is.
  if (Attributes->LastWriteTime != 0) {
    struct timespec times[2];
    // The access time stays untouched; only the write time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    times[1].tv_sec = FromDateTime(Attributes->LastWriteTime);
    times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, Name, times, 0);
  }
}

void VFSAPI_VFS_GetFileEditorName(const char* Name, char* Buffer, int32_t Capacity) {
  std::string editor;
  if (host::THost* h = host::THost::Current()) {
    auto it = h->FileEditors.find(FromC(Name));
    // A file without an editor set for it gets "TextEdit"; with no current host the answer is
    // empty.
    editor = it != h->FileEditors.end() ? it->second : "TextEdit";
  }
  CopyToBuffer(editor, Buffer, Capacity);
}

void VFSAPI_VFS_SetFileEditorName(const char* Name, const char* Editor) {
  // The key is the name as given, so another spelling of the same path has its own entry. With no
  // current host the call does nothing.
  if (host::THost* h = host::THost::Current()) h->FileEditors[FromC(Name)] = FromC(Editor);
}
