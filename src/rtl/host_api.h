#pragma once
// The functions that the host executable exports by name (host_api.def), bound once at start-up, and the
// module's wrappers of them. A wrapper whose export the running host lacks does nothing and answers its
// neutral value: a host without these exports leaves every service silent.
//
// Exports are found through a resolver that a test (or a host with other means) can replace. A family bound
// while the default resolver is in place is looked up export by export at its first use (a wrapper's call or
// IsBound), with the answer the default resolver gives; one bound through another resolver is looked up at
// once.

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/exception.h"
#include "rtl/host_interfaces.h"

namespace rtl {

// ---- records that the host's file-system exports fill ----

// A file of the host's virtual file system (text or untyped); its content belongs to the host.
struct TVFSFileRec {
  alignas(8) unsigned char Data[512] = {};
};

// One entry found by VFS_FindFirst / VFS_FindNext.
struct TVFSSearchRec {
  double Time = 0;           // the entry's time stamp as a date-time (days since 1899-12-30)
  int64_t Size = 0;
  int32_t Attr = 0;
  char Name[1024] = {};
  uintptr_t FindHandle = 0;  // the host's
};

struct TVFSFileAttributes {
  int32_t Attributes = 0;
  double CreationTime = 0, LastAccessTime = 0, LastWriteTime = 0;
  int64_t Size = 0;
};

struct TThumbnailSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// A font as the host's font update reads and rewrites it: the 60-byte logical-font record.
struct TLogFont {
  int32_t lfHeight = 0;  // negative: the character height in pixels; positive: the cell height
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;  // 400 normal, 700 bold
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[32] = {};  // UTF-8, NUL-terminated
};
static_assert(sizeof(TLogFont) == 60, "the host reads a 60-byte record");

// ---- finding the host's exports ----

// Answers the address of an export, or nullptr when it is missing. Module empty: the host executable;
// otherwise an already loaded sibling module of that name (never loaded by the lookup).
using TExportResolver = std::function<void*(const std::string& Module, const std::string& Name)>;

// Replaces the resolver; an empty one restores the default (dlsym on the executable; for a module, whose
// ".DLL" name is looked up as ".so", dlsym on the loaded object of that file name, from whatever folder it
// came; a module not loaded is never loaded by a lookup).
void SetExportResolver(TExportResolver resolver);
// The file of a host module here: a ".DLL" name (case ignored) is looked up as ".so".
std::string ModuleFileName(const std::string& Module);
void* ResolveExport(const std::string& Module, const std::string& Name);
// Resolves many exports of one module at once (Addresses[i] for Names[i]): the default looks for the module
// among the loaded objects once, not once for each name.
void ResolveExports(const std::string& Module, const char* const* Names, size_t Count, void** Addresses);
// Changes whenever the resolver is replaced or the binding reset, so that a missing export is looked for
// again only then (or when a module has been loaded since).
unsigned ExportResolverGeneration();

// An export of a sibling module: looked up again on every use until the module is found loaded, then kept
// (until ResetHostApiBinding).
class TModuleExport {
 public:
  TModuleExport(std::string Module, std::string Name) : FModule(std::move(Module)), FName(std::move(Name)) {}
  void* Address();

 private:
  std::string FModule, FName;
  void* FAddress = nullptr;
  unsigned FGeneration = 0;
};

// Calls a sibling module's export of the host calling form, HRESULT(I** Result): nil while the module or the
// export is missing; a failing status raises.
template <class I>
IPtr<I> CallModuleExport(TModuleExport& Export) {
  auto* fn = reinterpret_cast<HRESULT (*)(I**)>(Export.Address());
  if (!fn) return {};
  I* result = nullptr;
  HRESULT hr = fn(&result);
  IPtr<I> taken = IPtr<I>::Attach(result);
  classlib::OleCheck(hr);
  return taken;
}

// ---- binding ----

enum THostApiIndex : int {
#define QH_VALUE(Fam, Export, Wrapper, Ret, Neutral, Params, Args) hx_##Export,
#define QH_PROC(Fam, Export, Wrapper, Params, Args) hx_##Export,
#define QH_TEXT(Fam, Export, Wrapper, Capacity, Params, Args) hx_##Export,
#define QH_INTF(Fam, Export, Wrapper, Intf) hx_##Export,
#define QH_SPECIAL(Fam, Export, CType) hx_##Export,
#include "rtl/host_api.def"
  hxCount
};

// Binds the file-system family; the table is emptied again by FinalizeHostApi.
void SetAllVfsApiProcedures();
// Binds the client family once; later calls do nothing.
void SetAllClientApiProcedures();
// Binds the host's busy-cursor exports (the utility unit does it at start-up).
void SetCursorApiProcedures();
bool IsBound(THostApiIndex index);
// Forgets every bound export and the client family's "bound" flag, so that binding runs again (tests).
void ResetHostApiBinding();

// The unit's start-up (binding both families, creating the pending work list) and shut-down (withdrawing
// pending work, emptying the file-system table). Each runs once however often it is called.
void InitializeHostApi();
void FinalizeHostApi();

// ---- wrappers ----

#define QH_VALUE(Fam, Export, Wrapper, Ret, Neutral, Params, Args) Ret Wrapper Params;
#define QH_PROC(Fam, Export, Wrapper, Params, Args) void Wrapper Params;
#define QH_TEXT(Fam, Export, Wrapper, Capacity, Params, Args) std::string Wrapper Params;
#define QH_INTF(Fam, Export, Wrapper, Intf) IPtr<Intf> Wrapper();
#define QH_SPECIAL(Fam, Export, CType)
#include "rtl/host_api.def"

// The wrappers written by hand.
bool VFS_MapVirtualDrive(const std::string& Drive, const std::string& Path, std::string& Description);
bool VFS_AssignFile(TVFSFileRec& F, const std::string& Name);  // always False
void VFS_ProcessPath(const std::string& Path, std::string& Drive, std::string& Dir, std::string& Name);
bool VFS_GetShortcutInfo(const std::string& ShortCut, std::string& Target, std::string& Arguments);
void ClientAPI_GetClientInterface(IPtr<IClient>& Result);  // Result untouched when the export is missing
void ClientAPI_GetFavoritesThumbnailSize(TThumbnailSize& Size);  // 96 by 72 unless the host says otherwise
void ClientAPI_GetCurrentOutputGenerator(IPtr<IInterface>& Result);
void GetPCharFromFile(char* Text, int32_t Capacity, const std::string& FileName, const std::string& Editor);
void SetFileFromPChar(const char* Text, const std::string& FileName, const std::string& Editor);
std::string FormatFilePath(const std::string& Path);  // the same export as FilePathInShort
// Both names are emptied first; False when the export is missing.
bool ClientAPI_GetHelpFileAndTopic(const std::string& TopicId, std::string& HelpFile, std::string& TopicName);
void ClientAPI_HandleException(const classlib::Exception& E);
// In-out: the host sees the current values and may replace them; nothing changes when it lacks the export.
void ClientAPI_QueryUpdatesInfo(std::string& Address, std::string& NetworkPath, bool& UseNetworkPath,
                                std::string& DownloadPath, TWebUpdate_CheckFrequency& Frequency);
void ClientAPI_BeginCursor(int16_t Cursor);
void ClientAPI_EndCursor();

// ---- work handed to the host's main thread ----

// Lists ASync when it supports IThreadSynchronize and hands that reference (or nil) to the host; nothing
// when the host lacks the export.
void ClientAPI_Synchronize(IInterface* ASync);
// Removes ASync from the pending list once the host has run it; no host call.
void ClientAPI_DoneSynchronize(IInterface* ASync);
int PendingSynchronizeCount();

// ---- routines that do more than forward ----

// The path with a separator appended unless it already ends in one ("/" is written, "\" accepted); an
// empty path stays empty.
std::string VFS_AddPathSeparator(const std::string& Path);
std::string VFS_ChangeFileExt(const std::string& FileName, const std::string& Ext);
// The time stamp of the first entry the host finds for the name, 0 when none.
double VFS_FileAge(const std::string& FileName);

enum TDDBEditMode : int32_t { eDDBCanceled, eDDBCopy, eDDBMove, eDDBLink };
std::string DDB_GetEditModeString(int32_t EditMode);

// Opens the file in the host's editor for it, at its top when that is the text editor.
void RunReportEditorWithFile(const std::string& FileName, const std::string& SyntaxName);

}  // namespace rtl
