// The host's client exports and the table of every export by name.

#include "host/stub/exports.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "host/stub/host.h"
#include "platform/atomic_file.h"
#include "rtl/folders.h"

namespace host {

// Implements the C-style functions through which a module reaches its host, and looks them up by
// name. Functions that touch host state fetch the current THost anew through H() and fall back to
// a default, null or no action when there is none; most of the file routines work without a host.
// Text goes back through caller-supplied buffers, which CopyToBuffer fills, while interfaces go
// back through out-pointers. At the end, one definition list is expanded into a table of names and
// addresses, which FindHostExport searches and HostExportNames lists.
void CopyToBuffer(const std::string& Text, char* Buffer, int32_t Capacity) {
  // A missing buffer or a capacity without room for the terminator leaves the caller's memory
  // untouched, so callers may pass null for a text they do not want.
  if (!Buffer || Capacity <= 0) return;
  // One byte is kept back for the terminator: 12 bytes of text with a capacity of 8 give n = 7,
  // and the zero lands in Buffer[7]. The cut counts bytes, so it can fall inside a multi-byte
  // character, and the caller is not told of it.
  size_t n = std::min(Text.size(), static_cast<size_t>(Capacity - 1));
  std::memcpy(Buffer, Text.data(), n);
  Buffer[n] = '\0';
}

}  // namespace host

using host::CopyToBuffer;
using host::FromC;
using host::THost;

namespace {

namespace fs = std::filesystem;

// May be null when no host is current, so callers test it before each use.
THost* H() { return THost::Current(); }

// Without a host the getter still answers, with the default written in the list below.
bool PrefBool(const char* Name, bool Default) { return H() ? H()->PrefBool(Name, Default) : Default; }
int32_t PrefInt(const char* Name, int32_t Default) { return H() ? H()->PrefInt(Name, Default) : Default; }
// Booleans arrive here as 1 or 0, so every kind of preference is written through this one integer
// setter. Without a host the value is dropped.
void SetPref(const char* Name, int32_t Value) {
  if (H()) H()->SetPref(Name, Value);
}

bool IsFile(const std::string& Path) { return classlib::FileExists(Path); }
std::string NameOf(const std::string& Path) { return classlib::ExtractFileName(Path); }

}  // namespace

// ---- preferences ----

#define HOST_PREF_BOOL(Name, Default)                                                       \
  bool ClientAPI_Get##Name() { return PrefBool(#Name, Default); }                          \
  void ClientAPI_Set##Name(bool Value) { SetPref(#Name, Value ? 1 : 0); }
// The stored key is the text of Name, without the ClientAPI_Get or ClientAPI_Set prefix. Getter
// and setter share it, so renaming an entry changes both functions and the key together.
#define HOST_PREF_INT(Name, Default)                                                        \
  int32_t ClientAPI_Get##Name() { return PrefInt(#Name, Default); }                         \
  void ClientAPI_Set##Name(int32_t Value) { SetPref(#Name, Value); }
// The enumeration travels as its integer value. Default and Value convert to int32_t implicitly,
// so Type has to be an unscoped enumeration.
#define HOST_PREF_ENUM(Name, Type, Default)                                                 \
  rtl::Type ClientAPI_Get##Name() { return static_cast<rtl::Type>(PrefInt(#Name, Default)); } \
  void ClientAPI_Set##Name(rtl::Type Value) { SetPref(#Name, Value); }

// Each entry defines a getter and setter pair; its second argument is the default handed to the
// getter, not a value stored at start-up.
HOST_PREF_BOOL(PrefAnimatedPanels, false)
HOST_PREF_BOOL(PrefSaveToolsLayout, false)
HOST_PREF_BOOL(PrefAutoTransparency, false)
HOST_PREF_BOOL(PrefDynamicAutoTransparency, false)
HOST_PREF_BOOL(PrefSuppressStartupScreen, false)
HOST_PREF_INT(PrefTransparencyHighest, 0)
HOST_PREF_INT(PrefTransparencyLowest, 0)
HOST_PREF_INT(PrefTransparencyForce, 0)
HOST_PREF_BOOL(PrefPathInTitleBar, false)
HOST_PREF_BOOL(PrefUseShadow, false)
HOST_PREF_BOOL(PrefUseLuna, false)
HOST_PREF_BOOL(PrefHideFloatingPanels, false)
HOST_PREF_INT(PrefPopupDelay, 0)
HOST_PREF_INT(PrefHideDelay, 0)
HOST_PREF_INT(PrefAnimationSpeed, 0)
HOST_PREF_BOOL(PrefRestoreOpenDocuments, false)
HOST_PREF_BOOL(PrefEnableDocumentLumivex, false)
HOST_PREF_BOOL(PrefEnableProjectLumivex, false)
HOST_PREF_BOOL(PrefEnableConnectivityLumivex, false)
HOST_PREF_INT(PrefConnectivityLumivexHoverDelay, 1000)
HOST_PREF_BOOL(PrefConnectivityLumivexHoverTree, false)
HOST_PREF_BOOL(PrefConnectivityLumivexHoverPreview, false)
HOST_PREF_BOOL(PrefConnectivityLumivexHoverTextHint, true)
HOST_PREF_BOOL(PrefConnectivityLumivexClickTree, false)
HOST_PREF_BOOL(PrefConnectivityLumivexClickPreview, false)
HOST_PREF_BOOL(PrefConnectivityLumivexClickTextHint, true)
HOST_PREF_BOOL(PrefOpenTasksIfNothingOpen, false)
HOST_PREF_BOOL(PrefHideBinderViewTabs, false)
HOST_PREF_BOOL(PrefRememberFormForDocKind, false)
HOST_PREF_BOOL(AutoShowComponentSymbols, true)
HOST_PREF_BOOL(UseExternalWebBrowser, true)
HOST_PREF_BOOL(BuiltInNavigationBar, false)
HOST_PREF_BOOL(AlwaysShowNavBarInTasks, true)
HOST_PREF_ENUM(GroupingInDocumentsBar, TDocumentsBarGrouping, rtl::dbgByDocKind)
HOST_PREF_BOOL(EqualButtonsInDocumentsBar, false)
HOST_PREF_BOOL(AutoHideDocumentsBar, false)
HOST_PREF_BOOL(MultilineDocumentsBar, false)
HOST_PREF_BOOL(MiddleClickClosesDocumentTab, false)
HOST_PREF_BOOL(IntegratedHelpSystem, false)
HOST_PREF_BOOL(UseSystemLocaleLanguage, false)
HOST_PREF_BOOL(UseLocalizedDialogs, false)
HOST_PREF_BOOL(UseLocalizedResources, false)
HOST_PREF_BOOL(VSStyleCtrlTab, false)
HOST_PREF_BOOL(ActivateLastActiveOnClose, false)
HOST_PREF_ENUM(ReloadDocumentsModifiedOutside, TConfirmationOption, rtl::coAskFirst)

int32_t ClientAPI_GetPrefNoRestoreKindCount() {
  return H() ? static_cast<int32_t>(H()->NoRestoreKinds.size()) : 0;
}

void ClientAPI_GetPrefNoRestoreKind(int32_t Index, char* Buffer, int32_t Capacity) {
  // Valid indexes run from 0 to the count minus 1. Outside them the buffer is not even emptied, so
  // it keeps what the caller had in it.
  if (!H() || Index < 0 || Index >= static_cast<int32_t>(H()->NoRestoreKinds.size())) return;
  CopyToBuffer(H()->NoRestoreKinds[static_cast<size_t>(Index)], Buffer, Capacity);
}

// Adding only appends, so a caller that wants to replace the list clears it first and then adds
// each kind.
void ClientAPI_SetPrefNoRestoreKindClear() {
  if (H()) H()->NoRestoreKinds.clear();
}

void ClientAPI_SetPrefNoRestoreKindAdd(const char* Kind) {
  if (H()) H()->NoRestoreKinds.push_back(FromC(Kind));
}

void ClientAPI_GetFavoritesThumbnailSize(rtl::TThumbnailSize* Size) {
  if (H() && Size) *Size = H()->ThumbnailSize;
}

void ClientAPI_SetFavoritesThumbnailSize(const rtl::TThumbnailSize* Size) {
  if (H() && Size) H()->ThumbnailSize = *Size;
}

// ---- start-up screen and messages ----

void ClientAPI_ShowProductStartup(const char* BitmapName) {
  if (!H()) return;
  H()->StartupBitmap = FromC(BitmapName);
  H()->StartupShown = true;
}

void ClientAPI_HideProductStartup() {
  // Only the flag drops; the bitmap name stays readable after the screen is hidden.
  if (H()) H()->StartupShown = false;
}

void ClientAPI_AddStartupMessage(const char* S) {
  if (H()) H()->StartupMessages.push_back(FromC(S));
}

void ClientAPI_AddShutdownMessage(const char* S) {
  if (H()) H()->ShutdownMessages.push_back(FromC(S));
}

// ---- work for the main thread ----
// The work objects' methods are the host's own business; this host has no other thread to take work from,
// so it keeps each object until it is withdrawn.

void ClientAPI_Synchronize(rtl::IThreadSynchronize* ASync) {
  // An object handed in twice is listed twice, and needs two withdrawals.
  if (H() && ASync) H()->PendingWork.push_back(ASync);
}

void ClientAPI_CheckSynchronize() {
  // Runs none of the pending work; the count only shows that the module asked.
  if (H()) ++H()->CheckSynchronizeCalls;
}

void ClientAPI_RemoveSynchronize(rtl::IThreadSynchronize* ASync) {
  if (!H()) return;
  auto& work = H()->PendingWork;
  // The raw pointer is wrapped so that it compares with the list's elements. Only the first match
  // is erased, and an object that is not listed changes nothing.
  auto it = std::find(work.begin(), work.end(), classlib::IPtr<rtl::IThreadSynchronize>(ASync));
  if (it != work.end()) work.erase(it);
}

// ---- interfaces ----

void ClientAPI_GetClientInterface(rtl::IClient** Result) {
  // Detach gives up the temporary pointer's reference without releasing it, so the reference
  // passes to the caller, who has to release it.
  if (!Result) return;
  *Result = H() ? static_cast<rtl::IClient*>(H()->ClientPtr().Detach()) : nullptr;
}

// A second smart pointer is made from the host's own before detaching. The caller thus gets a
// reference of its own, and the host's current generator stays in place.
void ClientAPI_GetCurrentOutputGenerator(rtl::IInterface** Result) {
  if (!Result) return;
  *Result = H() ? classlib::IPtr<rtl::IInterface>(H()->CurrentOutputGenerator).Detach() : nullptr;
}

void ClientAPI_SetCurrentOutputGenerator(rtl::IInterface* Generator) {
  if (H()) H()->CurrentOutputGenerator = Generator;
}

void ClientAPI_GetTranslationManager(rtl::ITranslationManager** Result) {
  if (Result) *Result = nullptr;  // this host translates nothing
}

void ClientAPI_GetOptionsManager(rtl::IOptionsManager** Result) {
  // The result is cleared first, so without a host the caller reads null and not an old pointer.
  if (!Result) return;
  *Result = nullptr;
  if (H()) {
    classlib::IPtr<rtl::IOptionsManager> manager;
    H()->Client().GetOptionsManager(manager);
    *Result = manager.Detach();
  }
}

// The host may rewrite a font the module shows; here a test names the face it is to get.
bool ClientAPI_UpdateFont(rtl::TLogFont* Font) {
  // False means that the font was left as it was; an empty face name on the host turns the
  // rewriting off.
  if (!Font || !H() || H()->FontFaceForUpdate.empty()) return false;
  size_t n = std::min(H()->FontFaceForUpdate.size(), sizeof Font->lfFaceName - 1);
  // Clearing the whole field first supplies the terminator and removes the old name: "Abc" copied
  // over "Longer" would otherwise read "Abcger". The length above leaves at least one zero byte at
  // the end.
  std::memset(Font->lfFaceName, 0, sizeof Font->lfFaceName);
  std::memcpy(Font->lfFaceName, H()->FontFaceForUpdate.data(), n);
  return true;
}

// ---- error reports ----

void ClientAPI_SetErrorInfo(const char* Message, const char* Report, uintptr_t Address) {
  if (!H()) return;
  H()->ErrorMessage = FromC(Message);
  H()->ErrorReport = FromC(Report);
  H()->ErrorAddress = Address;
}

void ClientAPI_ClearErrorInfo() {
  if (!H()) return;
  H()->ErrorMessage.clear();
  H()->ErrorReport.clear();
  H()->ErrorAddress = 0;
}

void ClientAPI_HandleException(const char* ClassName, const char* Message) {
  std::string text = FromC(ClassName) + ": " + FromC(Message);
  // ExceptionShown silences the console for one report only, as it is reset below; the next
  // exception is printed again. With no host the text is printed, since nothing could record it.
  if (!H() || !H()->ExceptionShown) std::cerr << "qhost: " << text << std::endl;
  if (!H()) return;
  H()->ExceptionShown = false;
  // Recorded whether or not it was printed, in the form "ClassName: Message".
  H()->HandledExceptions.push_back(text);
}

// ---- updates ----

void ClientAPI_QueryUpdatesInfo(char* Address, int32_t AddressCapacity, char* NetworkPath,
                                int32_t NetworkPathCapacity, bool* UseNetworkPath, char* DownloadPath,
                                int32_t DownloadPathCapacity, rtl::TWebUpdate_CheckFrequency* Frequency) {
  if (!H()) return;
  // Each output is optional on its own: CopyToBuffer skips null buffers, and the two plain values
  // are tested below.
  CopyToBuffer(H()->Updates.Address, Address, AddressCapacity);
  CopyToBuffer(H()->Updates.NetworkPath, NetworkPath, NetworkPathCapacity);
  CopyToBuffer(H()->Updates.DownloadPath, DownloadPath, DownloadPathCapacity);
  if (UseNetworkPath) *UseNetworkPath = H()->Updates.UseNetworkPath;
  if (Frequency) *Frequency = H()->Updates.Frequency;
}

void ClientAPI_SetUpdatesInfo(const char* Address, const char* NetworkPath, bool UseNetworkPath,
                              const char* DownloadPath, rtl::TWebUpdate_CheckFrequency Frequency) {
  if (!H()) return;
  H()->Updates.Address = FromC(Address);
  H()->Updates.NetworkPath = FromC(NetworkPath);
  H()->Updates.UseNetworkPath = UseNetworkPath;
  H()->Updates.DownloadPath = FromC(DownloadPath);
  H()->Updates.Frequency = Frequency;
}

// ---- file routines ----

void ClientAPI_ConvertFileNameToWildCard(const char* FileName, char* Buffer, int32_t Capacity) {
  // "report.txt" gives "*.txt" and "a.tar.gz" gives "*.gz". "README" has no extension and gives
  // "*.*", as does ".profile", whose leading dot does not start an extension.
  std::string extension = fs::path(FromC(FileName)).extension().string();
  CopyToBuffer("*" + (extension.empty() ? std::string(".*") : extension), Buffer, Capacity);
}

void ClientAPI_EraseFile(const char* FileName) {
  // A failed removal is not reported; the caller has to test for the file if it matters.
  if (FileName) unlink(FileName);
}

bool ClientAPI_ExistSpecific(const char* FileName) { return FileName && IsFile(FileName); }

void ClientAPI_ExtractFileDirFromPath(const char* Path, char* Buffer, int32_t Capacity) {
  CopyToBuffer(classlib::ExtractFileDir(FromC(Path)), Buffer, Capacity);
}

void ClientAPI_ExtractFileExtFromPath(const char* Path, char* Buffer, int32_t Capacity) {
  CopyToBuffer(classlib::ExtractFileExt(FromC(Path)), Buffer, Capacity);
}

void ClientAPI_ExtractFileNameFromPath(const char* Path, char* Buffer, int32_t Capacity) {
  CopyToBuffer(NameOf(FromC(Path)), Buffer, Capacity);
}

// The whole path without its extension.
void ClientAPI_ExtractWholeFileNameFromPath(const char* Path, char* Buffer, int32_t Capacity) {
  fs::path p(FromC(Path));
  // Only the last extension goes: "/a/b.tar.gz" gives "/a/b.tar". A bare "b.txt" gives "b",
  // because joining to an empty parent adds no separator.
  CopyToBuffer((p.parent_path() / p.stem()).string(), Buffer, Capacity);
}

void ClientAPI_FilePathInShort(const char* Path, char* Buffer, int32_t Capacity) {
  // The path is passed on unshortened; only a small capacity cuts it, at its end.
  CopyToBuffer(FromC(Path), Buffer, Capacity);
}

void ClientAPI_GetPCharFromFile(char* Text, int32_t Capacity, const char* FileName, const char* /*Editor*/) {
  if (!Text || Capacity <= 0) return;
  // Emptied before the file is opened, so an unreadable file yields an empty text and not the
  // buffer's former content.
  Text[0] = '\0';
  std::ifstream in(FromC(FileName), std::ios::binary);
  if (!in) return;
  std::ostringstream content;
  // The whole file is read before CopyToBuffer cuts it to the capacity. Binary mode keeps line
  // ends as they are in the file.
  content << in.rdbuf();
  CopyToBuffer(content.str(), Text, Capacity);
}

void ClientAPI_SetFileFromPChar(const char* Text, const char* FileName, const char* /*Editor*/) {
  if (!FileName) return;
  try {
    platform::WriteFileAtomically(FileName, FromC(Text));  // a failed write loses nothing
  } catch (const classlib::Exception&) {
  }
}

void ClientAPI_ForceFileNameExtension(const char* FileName, const char* Extension, char* Buffer, int32_t Capacity) {
  std::string extension = FromC(Extension);
  if (!extension.empty() && extension[0] != '.') extension = "." + extension;
  // "a/b.doc" with "txt" or ".txt" gives "a/b.txt"; an empty extension strips the old one and
  // gives "a/b". The file on disk is not renamed.
  CopyToBuffer(fs::path(FromC(FileName)).replace_extension(extension).string(), Buffer, Capacity);
}

int32_t ClientAPI_GetFileSize(const char* FileName) {
  struct stat st;
  // -1 stands for a null name, a missing file and anything but a regular file, which keeps it
  // apart from 0 for an empty file.
  if (!FileName || stat(FileName, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // Sizes beyond the 32-bit result are reported as 2147483647 instead of wrapping to a negative
  // number.
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

bool ClientAPI_IsFileReadOnly(const char* FileName) {
  // A missing file is not read-only. The answer depends on the user running the process, not on
  // the permission bits alone.
  return FileName && IsFile(FileName) && access(FileName, W_OK) != 0;
}

void ClientAPI_MakeNewBackUp(const char* FileName) {
  if (!FileName || !IsFile(FileName)) return;
  std::error_code error;
  // "a.txt" is copied to "a.txt.bak", replacing the previous backup. Passing an error code keeps a
  // failed copy from throwing into the module.
  fs::copy_file(FileName, std::string(FileName) + ".bak", fs::copy_options::overwrite_existing, error);
}

int32_t ClientAPI_RemoveModuleFromMemory(const char* /*ModuleName*/) { return 0; }

bool ClientAPI_SameFileName(const char* FileName1, const char* FileName2, rtl::TMatchFileNameKind Kind) {
  std::string a = FromC(FileName1), b = FromC(FileName2);
  // Folders are ignored in this mode, so "/a/x.txt" matches "/b/x.txt".
  if (Kind == rtl::eMatchByFileName) return NameOf(a) == NameOf(b);
  // Compares the spelling of full paths: "/a/b/../x" equals "/a/x", and relative names start from
  // the current folder. Symbolic links are not resolved, so two links to one file differ.
  return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
}

// Programs have no suffix here: a name ending in ".exe" stands for the file without it when only that exists.
void ClientAPI_ConvertFileNameToExeFileName(const char* FileName, char* Buffer, int32_t Capacity) {
  std::string name = FromC(FileName);
  if (classlib::EndsText(".exe", name) && !IsFile(name)) {
    // The 4 is the length of ".exe": "tool.exe" becomes "tool" if that file exists, and otherwise
    // the name goes back unchanged.
    std::string bare = name.substr(0, name.size() - 4);
    if (IsFile(bare)) name = bare;
  }
  CopyToBuffer(name, Buffer, Capacity);
}

// This host keeps its data where the module's own folder routines put the product's.
void ClientAPI_SpecialFolder_QuorinLocalApplicationData(char* Buffer, int32_t Capacity) {
  CopyToBuffer(rtl::SpecialFolder_QuorinLocalApplicationData(), Buffer, Capacity);
}

void ClientAPI_SpecialFolder_QuorinAllUserApplicationData(char* Buffer, int32_t Capacity) {
  CopyToBuffer(rtl::SpecialFolder_QuorinAllUserApplicationData(), Buffer, Capacity);
}

void ClientAPI_SpecialFolder_QuorinApplicationData(char* Buffer, int32_t Capacity) {
  CopyToBuffer(rtl::SpecialFolder_QuorinApplicationData(), Buffer, Capacity);
}

bool ClientAPI_GetHelpFileAndTopic(const char* /*TopicId*/, char* HelpFile, int32_t HelpFileCapacity,
                                   char* TopicName, int32_t TopicNameCapacity) {
  CopyToBuffer("", HelpFile, HelpFileCapacity);  // this host has no help system
  CopyToBuffer("", TopicName, TopicNameCapacity);
  return false;
}

// ---- busy cursor ----

void ClientAPI_BeginCursor(int16_t Cursor) {
  if (!H()) return;
  ++H()->CursorDepth;
  // A log of every cursor asked for; ending a cursor lowers the depth but removes nothing here.
  H()->Cursors.push_back(Cursor);
}

void ClientAPI_EndCursor() {
  // An end without a beginning is ignored, so the depth never goes below 0 and the next beginning
  // still counts as 1.
  if (H() && H()->CursorDepth > 0) --H()->CursorDepth;
}

// ---- the table ----

namespace host {

namespace {
struct TExport {
  const char* Name;
  // The function's type is lost here, so whoever calls through the address must cast it back to
  // the exact signature.
  void* Address;
};

// Each macro reduces its kind of definition to the same row and ignores the other arguments. Name
// and address come from the same token, so they cannot drift apart, and a listed function that is
// not declared fails to compile. The leading :: picks the global function from inside this
// namespace.
const TExport kExports[] = {
#define QH_VALUE(Fam, Export, Wrapper, Ret, Neutral, Params, Args) {#Export, reinterpret_cast<void*>(&::Export)},
#define QH_PROC(Fam, Export, Wrapper, Params, Args) {#Export, reinterpret_cast<void*>(&::Export)},
#define QH_TEXT(Fam, Export, Wrapper, Capacity, Params, Args) {#Export, reinterpret_cast<void*>(&::Export)},
#define QH_INTF(Fam, Export, Wrapper, Intf) {#Export, reinterpret_cast<void*>(&::Export)},
#define QH_SPECIAL(Fam, Export, CType) {#Export, reinterpret_cast<void*>(&::Export)},
#include "rtl/host_api.def"
};
}  // namespace

// The match is exact, including case, and an unknown name gives null.
void* FindHostExport(const std::string& Name) {
  for (const auto& e : kExports)
    if (Name == e.Name) return e.Address;
  return nullptr;
}

// Names come in the order of the definition list.
std::vector<std::string> HostExportNames() {
  std::vector<std::string> names;
  for (const auto& e : kExports) names.push_back(e.Name);
  return names;
}

}  // namespace host
