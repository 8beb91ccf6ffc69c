/*
 * Keeps one address slot for each host export and routes the wrappers' calls through those slots.
 * Binding a family either marks its slots for lookup at first use or, with a replaced resolver,
 * fills them at once; a wrapper then reads its slot and calls the host, or falls back when the
 * slot is null. Exports of sibling modules take another path, ResolveExport, and are cached by
 * their TModuleExport under a generation number. Work for the host's main thread is also listed
 * here, so that the last FinalizeHostApi can withdraw what is left before the file-system slots
 * are emptied.
 */
#include "rtl/host_api.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>
#include <vector>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "rtl/client.h"
#include "rtl/host_api_types.h"
#include "rtl/loaded_symbols.h"
#include "rtl/system_utils.h"

namespace rtl {

using classlib::IPtr;

namespace {

// The names match the Fam column of the export list, which the macros below paste onto "fam".
enum TFamily { famVFS, famClient, famCursor };

struct TEntry {
  const char* Name;
  TFamily Family;
};

// Built from the same list as THostApiIndex, so one index serves for the enum, this table and
// gSlots. All the macro kinds must yield an entry here, or the later names would shift against
// their slots.
constexpr TEntry kEntries[hxCount] = {
#define QH_VALUE(Fam, Export, Wrapper, Ret, Neutral, Params, Args) {#Export, fam##Fam},
#define QH_PROC(Fam, Export, Wrapper, Params, Args) {#Export, fam##Fam},
#define QH_TEXT(Fam, Export, Wrapper, Capacity, Params, Args) {#Export, fam##Fam},
#define QH_INTF(Fam, Export, Wrapper, Intf) {#Export, fam##Fam},
#define QH_SPECIAL(Fam, Export, CType) {#Export, fam##Fam},
#include "rtl/host_api.def"
};

// Filled on the thread that loads the module, read by wrappers on any thread.
std::atomic<void*> gSlots[hxCount];
// Cleared by ResetHostApiBinding alone. FinalizeHostApi leaves it set, because the client slots
// stay filled then.
bool gClientBound = false;
// Starts at 1 while a new TModuleExport holds 0, so its first use always counts as out of date.
std::atomic<unsigned> gGeneration{1};  // a reset makes every TModuleExport look again

// A local static is built at first use, so the resolver can be set or read even while other static
// objects are still being constructed.
TExportResolver& Resolver() {
  static TExportResolver resolver;
  return resolver;
}

// The sibling module of that name, opened for lookups (the caller closes it), or nullptr when it is not
// loaded. Only a module loaded already counts, whatever folder it came from. Asking the loader by the bare
// name would walk the whole library search path on every lookup.
void* LoadedModule(const std::string& Module) {
  const std::string file = ModuleFileName(Module);
  // Carries the wanted file name into the callback and the full path back out through its single
  // data pointer.
  std::pair<const std::string*, std::string> found{&file, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* f = static_cast<std::pair<const std::string*, std::string>*>(data);
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        const size_t slash = path.rfind('/');
        // Compares only what follows the last slash: "/opt/app/Foo.so" matches "Foo.so", and a
        // path without a slash is compared whole. Returning 0 goes on to the next object, 1 ends
        // the walk.
        if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) != *f->first) return 0;
        f->second = path;
        return 1;
      },
      &found);
  if (found.second.empty()) return nullptr;
  // RTLD_NOLOAD gives a handle only while the object is still loaded, so an unload since the walk
  // yields nullptr and not a fresh load. A handle given here adds a count that the caller must
  // drop.
  return dlopen(found.second.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

void* DefaultResolve(const std::string& Module, const std::string& Name) {
  if (Module.empty()) {
    // The process's main image and what it was linked with; this module is loaded locally and is not searched.
    void* self = reinterpret_cast<void*>(GetClientModuleHandle());
    return self ? dlsym(self, Name.c_str()) : nullptr;
  }
  void* handle = LoadedModule(Module);
  if (!handle) return nullptr;
  void* address = dlsym(handle, Name.c_str());
  dlclose(handle);  // drops the count that the lookup took; the module's owner keeps it loaded
  return address;
}

}  // namespace

std::string ModuleFileName(const std::string& Module) {
  // "Foo.DLL" has 7 characters, so the first 3 are kept and the result is "Foo.so"; other names
  // pass unchanged.
  if (classlib::EndsText(".DLL", Module)) return Module.substr(0, Module.size() - 4) + ".so";
  return Module;
}

namespace {

// A family bound through the default resolver is looked up export by export at first use, as the default
// resolver would have answered: the host's executable and what it was linked with stay what they were. A
// program that calls few exports (or none: dsrun) then skips the search of every loaded object for each of
// some two hundred names at start.
char gUnresolvedMark;
// The address of a private variable cannot equal that of an export. A slot therefore has three
// states: null for missing or unbound, this mark for not looked up yet, or the export's address.
void* const kUnresolved = &gUnresolvedMark;

// Answers a marked slot from the host executable and stores the result, null included, so that a
// missing export is searched for once and not at each call.
[[gnu::noinline]] void* ResolveSlot(int index) {
  void* self = reinterpret_cast<void*>(GetClientModuleHandle());
  void* address = self ? dlsym(self, kEntries[index].Name) : nullptr;
  if (!address) dlerror();  // a missing export leaves no error behind for the next dlerror() of the thread
  // When the exchange fails, expected receives what the slot holds now: the address another thread
  // stored in the meantime, or null after an unbinding. That value is returned, so the caller
  // agrees with the slot.
  void* expected = kUnresolved;
  // an unbinding (reset, unload) since the mark wins over this answer
  if (!gSlots[index].compare_exchange_strong(expected, address, std::memory_order_acq_rel)) return expected;
  return address;
}

// The acquire load pairs with the release stores of the binding code. The mark must never leave
// this function, since Bound would cast it to a function and IsBound would take it for an export.
void* Slot(int index) {
  void* address = gSlots[index].load(std::memory_order_acquire);
  return address == kUnresolved ? ResolveSlot(index) : address;
}

void BindFamily(TFamily family) {
  // Without a replaced resolver nothing is looked up here; the slots only get the mark. A family
  // bound again thus loses its earlier answers and is looked up afresh.
  if (!Resolver()) {
    for (int i = 0; i < hxCount; ++i)
      if (kEntries[i].Family == family) gSlots[i].store(kUnresolved, std::memory_order_release);
    return;
  }
  // The family's names are packed without gaps, and indexes[k] remembers the slot of names[k]. If
  // a family held entries 2, 5 and 6, its results 0, 1 and 2 would go back to those slots. hxCount
  // is the upper limit for one family.
  const char* names[hxCount];
  int indexes[hxCount];
  int count = 0;
  for (int i = 0; i < hxCount; ++i)
    if (kEntries[i].Family == family) {
      names[count] = kEntries[i].Name;
      indexes[count++] = i;
    }
  void* addresses[hxCount];
  ResolveExports("", names, static_cast<size_t>(count), addresses);
  for (int k = 0; k < count; ++k) gSlots[indexes[k]].store(addresses[k], std::memory_order_release);
}

template <class T>
T* Bound(THostApiIndex index) {
  // The cast checks nothing, so T must be the type that belongs to the index; the wrapper macros
  // derive both from the same export name.
  return reinterpret_cast<T*>(Slot(index));
}

// A result buffer of the given capacity, NUL-terminated whatever the host wrote into it.
class TTextBuffer {
 public:
  // At least one byte is allocated, so that back() is valid even for capacity 0. The initial text
  // is cut to leave room for the NUL: a 4096-byte buffer takes at most 4095 bytes of it.
  explicit TTextBuffer(size_t capacity, const std::string& initial = {}) : FData(std::max<size_t>(capacity, 1), '\0') {
    std::copy_n(initial.data(), std::min(initial.size(), FData.size() - 1), FData.data());
  }
  char* Data() { return FData.data(); }
  int32_t Capacity() const { return static_cast<int32_t>(FData.size()); }
  // The last byte is overwritten before reading, which bounds the search for the NUL when the host
  // filled the buffer to its end. The text ends at the first NUL.
  std::string Text() {
    FData.back() = '\0';
    return std::string(FData.data());
  }

 private:
  std::vector<char> FData;
};

// Calls an export that answers a Boolean and two texts through buffers of Capacity bytes each; both texts are
// emptied first, and stay empty when the export is missing.
template <class Fn>
bool CallTwoTexts(Fn* fn, const std::string& In, std::string& A, std::string& B, size_t Capacity) {
  // In must be a different string from A and B, since these are emptied before In is read.
  A.clear();
  B.clear();
  if (!fn) return false;
  TTextBuffer a(Capacity), b(Capacity);
  bool result = fn(In.c_str(), a.Data(), a.Capacity(), b.Data(), b.Capacity());
  A = a.Text();
  B = b.Text();
  return result;
}

// Guards gPending and is not recursive, so it must not be held during a call to the host, which
// may come back through ClientAPI_DoneSynchronize.
std::mutex gPendingLock;
// Holds a reference to each work item until it is reported done or withdrawn.
std::vector<IPtr<IThreadSynchronize>> gPending;

// The number of InitializeHostApi calls not yet matched by FinalizeHostApi.
int gUnitCount = 0;

}  // namespace

// ---- resolver and binding ----

void SetExportResolver(TExportResolver resolver) {
  // Slots already filled or marked are left alone. To send a family through the new resolver it
  // must be bound again, and the client family needs ResetHostApiBinding first because it binds
  // only once.
  Resolver() = std::move(resolver);
  ++gGeneration;  // what the old one answered counts no longer
}

unsigned ExportResolverGeneration() { return gGeneration.load(); }

void* ResolveExport(const std::string& Module, const std::string& Name) {
  if (Resolver()) return Resolver()(Module, Name);
  return DefaultResolve(Module, Name);
}

void ResolveExports(const std::string& Module, const char* const* Names, size_t Count, void** Addresses) {
  if (Resolver()) {
    for (size_t i = 0; i < Count; ++i) Addresses[i] = ResolveExport(Module, Names[i]);
    return;
  }
  if (Module.empty()) {
    // Names that no loaded object defines are answered without dlsym, which builds an error for each.
    const TLoadedSymbols loaded;
    void* self = reinterpret_cast<void*>(GetClientModuleHandle());
    for (size_t i = 0; i < Count; ++i)
      Addresses[i] = self && loaded.MayDefine(Names[i]) ? dlsym(self, Names[i]) : nullptr;
    return;
  }
  void* handle = LoadedModule(Module);
  // A module that is not loaded answers nullptr for each name.
  for (size_t i = 0; i < Count; ++i) Addresses[i] = handle ? dlsym(handle, Names[i]) : nullptr;
  if (handle) dlclose(handle);  // as in DefaultResolve: the module's owner keeps it loaded
}

void* TModuleExport::Address() {
  unsigned generation = gGeneration.load();
  // An address from an older generation is dropped before the lookup, so a replaced resolver takes
  // effect at the next call.
  if (FGeneration != generation) {
    FAddress = nullptr;
    FGeneration = generation;
  }
  // Only a found address is kept. A null one is looked up again at the next call, by which time
  // the module may have been loaded.
  if (!FAddress) FAddress = ResolveExport(FModule, FName);
  return FAddress;
}

void SetAllVfsApiProcedures() { BindFamily(famVFS); }

void SetAllClientApiProcedures() {
  if (gClientBound) return;
  BindFamily(famClient);
  gClientBound = true;
}

// InitializeHostApi does not bind this family, so the cursor wrappers do nothing until this has
// run.
void SetCursorApiProcedures() { BindFamily(famCursor); }

// On a marked slot this performs the lookup and stores its answer.
bool IsBound(THostApiIndex index) { return Slot(index) != nullptr; }

void ResetHostApiBinding() {
  // The slots become null, not marked, so the wrappers stay neutral until a family is bound again.
  // gUnitCount is kept: while it is above zero, InitializeHostApi binds nothing and the SetAll
  // functions must be called directly.
  for (auto& slot : gSlots) slot.store(nullptr, std::memory_order_release);
  gClientBound = false;
  ++gGeneration;
}

void InitializeHostApi() {
  // Only the call that raises the count from 0 binds; after two calls, two of FinalizeHostApi are
  // needed to shut down.
  if (gUnitCount++ > 0) return;
  SetAllVfsApiProcedures();
  SetAllClientApiProcedures();
}

void FinalizeHostApi() {
  // A call without a matching start is ignored, which keeps the count from going below zero.
  if (gUnitCount == 0 || --gUnitCount > 0) return;
  // Withdraw what the host has not run yet, first listed first.
  for (;;) {
    // Each item is taken off the list under the lock and passed to the host after the lock is
    // released, so that the host can call back into the pending list without a deadlock. This
    // reference keeps the item alive during the call.
    IPtr<IThreadSynchronize> first;
    {
      std::lock_guard<std::mutex> lock(gPendingLock);
      if (gPending.empty()) break;
      first = gPending.front();
      gPending.erase(gPending.begin());
    }
    if (first) ClientAPI_RemoveSynchronize(first.Get());
  }
  // This follows the withdrawal loop. The client slots stay bound, so a later InitializeHostApi
  // has only the file-system family to bind again.
  for (int i = 0; i < hxCount; ++i)
    if (kEntries[i].Family == famVFS) gSlots[i].store(nullptr, std::memory_order_release);
}

// ---- generated wrappers ----

#define QH_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
// Args is a parenthesised list, so writing QH_ARGS before it unpacks it: (a, b) becomes ", a, b"
// and an empty list becomes nothing, which avoids a stray comma after fn. Neutral is evaluated
// only when the export is missing.
#define QH_VALUE(Fam, Export, Wrapper, Ret, Neutral, Params, Args)                     \
  Ret Wrapper Params {                                                                 \
    auto* fn = Bound<T_##Export>(hx_##Export);                                         \
    if (!fn) return Neutral;                                                           \
    return static_cast<Ret>(hostapi::Caller<decltype(Wrapper)>::Call(fn QH_ARGS Args)); \
  }
#define QH_PROC(Fam, Export, Wrapper, Params, Args)                           \
  void Wrapper Params {                                                       \
    if (auto* fn = Bound<T_##Export>(hx_##Export))                            \
      hostapi::Caller<decltype(Wrapper)>::Call(fn QH_ARGS Args);              \
  }
// The buffer and its capacity go ahead of the wrapper's own arguments. A missing export gives an
// empty string.
#define QH_TEXT(Fam, Export, Wrapper, BufferSize, Params, Args)                                          \
  std::string Wrapper Params {                                                                           \
    auto* fn = Bound<T_##Export>(hx_##Export);                                                           \
    if (!fn) return {};                                                                                  \
    TTextBuffer buffer(BufferSize);                                                                          \
    hostapi::Caller<decltype(Wrapper)>::CallText(fn, buffer.Data(), buffer.Capacity() QH_ARGS Args);     \
    return buffer.Text();                                                                                \
  }
// result starts as nullptr, so a host that writes nothing yields an empty interface.
#define QH_INTF(Fam, Export, Wrapper, Intf)       \
  IPtr<Intf> Wrapper() {                          \
    auto* fn = Bound<T_##Export>(hx_##Export);    \
    if (!fn) return {};                           \
    Intf* result = nullptr;                       \
    fn(&result);                                  \
    return IPtr<Intf>::Attach(result);            \
  }
// Exports of this kind get a slot and a type but no generated body; their wrappers are written out
// below.
#define QH_SPECIAL(Fam, Export, CType)
#include "rtl/host_api.def"
#undef QH_ARGS

// ---- wrappers written by hand ----

bool VFS_MapVirtualDrive(const std::string& Drive, const std::string& Path, std::string& Description) {
  auto* fn = Bound<T_VFSAPI_VFS_MapVirtualDrive>(hx_VFSAPI_VFS_MapVirtualDrive);
  if (!fn) return false;
  // The buffer starts with the caller's description, so a host that leaves it alone hands the same
  // text back, cut at 4095 bytes. Without the export Description is not touched.
  TTextBuffer buffer(4096, Description);
  bool result = fn(Drive.c_str(), Path.c_str(), buffer.Data(), buffer.Capacity());
  Description = buffer.Text();
  return result;
}

bool VFS_AssignFile(TVFSFileRec& F, const std::string& Name) {
  if (auto* fn = Bound<T_VFSAPI_VFSAssignFile>(hx_VFSAPI_VFSAssignFile)) fn(&F, Name.c_str());
  return false;
}

void VFS_ProcessPath(const std::string& Path, std::string& Drive, std::string& Dir, std::string& Name) {
  // The three results are emptied before Path is used, so Path must not be one of them. They stay
  // empty when the export is missing.
  Drive.clear();
  Dir.clear();
  Name.clear();
  auto* fn = Bound<T_VFSAPI_VFS_ProcessPath>(hx_VFSAPI_VFS_ProcessPath);
  if (!fn) return;
  TTextBuffer drive(1024), dir(1024), name(1024);
  fn(Path.c_str(), drive.Data(), drive.Capacity(), dir.Data(), dir.Capacity(), name.Data(), name.Capacity());
  Drive = drive.Text();
  Dir = dir.Text();
  Name = name.Text();
}

bool VFS_GetShortcutInfo(const std::string& ShortCut, std::string& Target, std::string& Arguments) {
  return CallTwoTexts(Bound<T_VFSAPI_VFS_GetShortcutInfo>(hx_VFSAPI_VFS_GetShortcutInfo), ShortCut, Target,
                      Arguments, 1024);
}

void ClientAPI_GetClientInterface(IPtr<IClient>& Result) {
  auto* fn = Bound<T_ClientAPI_GetClientInterface>(hx_ClientAPI_GetClientInterface);
  if (!fn) return;
  IClient* client = nullptr;
  fn(&client);
  // A host that has the export but gives no client empties Result; only a missing export leaves
  // the old value.
  Result = IPtr<IClient>::Attach(client);
}

void ClientAPI_GetFavoritesThumbnailSize(TThumbnailSize& Size) {
  // Set before the call, so the defaults also hold for a field that the host does not write.
  Size.Width = 96;
  Size.Height = 72;
  if (auto* fn = Bound<T_ClientAPI_GetFavoritesThumbnailSize>(hx_ClientAPI_GetFavoritesThumbnailSize)) fn(&Size);
}

void ClientAPI_GetCurrentOutputGenerator(IPtr<IInterface>& Result) {
  auto* fn = Bound<T_ClientAPI_GetCurrentOutputGenerator>(hx_ClientAPI_GetCurrentOutputGenerator);
  if (!fn) {
    // Unlike ClientAPI_GetClientInterface, a missing export clears the result, so no earlier
    // generator is left in it.
    Result = nullptr;
    return;
  }
  IInterface* generator = nullptr;
  fn(&generator);
  Result = IPtr<IInterface>::Attach(generator);
}

// The host writes straight into the caller's buffer. Nothing is written without the export, so the
// caller should put a NUL in Text beforehand.
void GetPCharFromFile(char* Text, int32_t Capacity, const std::string& FileName, const std::string& Editor) {
  if (auto* fn = Bound<T_ClientAPI_GetPCharFromFile>(hx_ClientAPI_GetPCharFromFile))
    fn(Text, Capacity, FileName.c_str(), Editor.c_str());
}

void SetFileFromPChar(const char* Text, const std::string& FileName, const std::string& Editor) {
  if (auto* fn = Bound<T_ClientAPI_SetFileFromPChar>(hx_ClientAPI_SetFileFromPChar))
    fn(Text, FileName.c_str(), Editor.c_str());
}

std::string FormatFilePath(const std::string& Path) { return FilePathInShort(Path); }

bool ClientAPI_GetHelpFileAndTopic(const std::string& TopicId, std::string& HelpFile, std::string& TopicName) {
  return CallTwoTexts(Bound<T_ClientAPI_GetHelpFileAndTopic>(hx_ClientAPI_GetHelpFileAndTopic), TopicId, HelpFile,
                      TopicName, 4096);
}

void ClientAPI_HandleException(const classlib::Exception& E) {
  if (auto* fn = Bound<T_ClientAPI_HandleException>(hx_ClientAPI_HandleException))
    fn(E.ClassName().c_str(), E.Message().c_str());
}

void ClientAPI_QueryUpdatesInfo(std::string& Address, std::string& NetworkPath, bool& UseNetworkPath,
                                std::string& DownloadPath, TWebUpdate_CheckFrequency& Frequency) {
  auto* fn = Bound<T_ClientAPI_QueryUpdatesInfo>(hx_ClientAPI_QueryUpdatesInfo);
  if (!fn) return;
  // The texts go through buffers that start with the current values, while UseNetworkPath and
  // Frequency are passed by address and change in place.
  TTextBuffer address(4096, Address), network(4096, NetworkPath), download(4096, DownloadPath);
  fn(address.Data(), address.Capacity(), network.Data(), network.Capacity(), &UseNetworkPath, download.Data(),
     download.Capacity(), &Frequency);
  Address = address.Text();
  NetworkPath = network.Text();
  DownloadPath = download.Text();
}

void ClientAPI_BeginCursor(int16_t Cursor) {
  if (auto* fn = Bound<T_ClientAPI_BeginCursor>(hx_ClientAPI_BeginCursor)) fn(Cursor);
}

void ClientAPI_EndCursor() {
  if (auto* fn = Bound<T_ClientAPI_EndCursor>(hx_ClientAPI_EndCursor)) fn();
}

// ---- pending work ----

void ClientAPI_Synchronize(IInterface* ASync) {
  auto* fn = Bound<T_ClientAPI_Synchronize>(hx_ClientAPI_Synchronize);
  if (!fn) return;
  IPtr<IThreadSynchronize> work = classlib::Supports<IThreadSynchronize>(ASync);
  // The item is listed before the host receives it, because the host may run it and report it done
  // before fn returns; listed afterwards, it would stay pending. The lock ends with this block,
  // ahead of the host call.
  if (work) {
    std::lock_guard<std::mutex> lock(gPendingLock);
    gPending.push_back(work);
  }
  fn(work.Get());
}

void ClientAPI_DoneSynchronize(IInterface* ASync) {
  if (!ASync) return;
  // Asks for the same interface that was listed, so that the pointers can be compared. Being
  // declared before the lock, this reference is released after it, so an item's destruction never
  // runs under the lock here.
  IPtr<IThreadSynchronize> work = classlib::Supports<IThreadSynchronize>(ASync);
  std::lock_guard<std::mutex> lock(gPendingLock);
  auto it = std::find(gPending.begin(), gPending.end(), work);
  // Removes one entry only: an item listed twice needs two calls.
  if (it != gPending.end()) gPending.erase(it);
}

int PendingSynchronizeCount() {
  std::lock_guard<std::mutex> lock(gPendingLock);
  return static_cast<int>(gPending.size());
}

// ---- routines that do more than forward ----

std::string VFS_AddPathSeparator(const std::string& Path) {
  if (Path.empty() || Path.back() == '/' || Path.back() == '\\') return Path;
  return Path + '/';
}

std::string VFS_ChangeFileExt(const std::string& FileName, const std::string& Ext) {
  return classlib::ChangeFileExt(FileName, Ext);
}

double VFS_FileAge(const std::string& FileName) {
  TVFSSearchRec rec;
  double result = 0;
  if (VFS_FindFirst(FileName, 63, rec) == 0) result = rec.Time;
  // Runs after a failed search too; rec then carries the handle 0 it started with unless the host
  // changed it.
  VFS_FindClose(rec);
  return result;
}

std::string DDB_GetEditModeString(int32_t EditMode) {
  switch (EditMode) {
    case eDDBCanceled: return "Cancel";
    case eDDBMove: return "Move...";
    case eDDBLink: return "Create Shortcut...";
    // Covers eDDBCopy and every unknown value: 1 and 7 both give "Copy...".
    default: return "Copy...";
  }
}

void RunReportEditorWithFile(const std::string& FileName, const std::string& /*SyntaxName*/) {
  IPtr<IClient> client = Client();
  // Without a client or an existing file nothing happens. From here on each failing status raises
  // through OleCheck and ends the routine at that step.
  if (!client || !classlib::FileExists(FileName)) return;
  IPtr<IServerDocument> document;
  classlib::OleCheck(client->GetDocumentByPath(FileName, document));
  // The client already has a document for this path, so it is reloaded from the file and shown.
  if (document) {
    bool loaded = false;
    classlib::OleCheck(document->DoFileLoad(loaded));
    classlib::OleCheck(client->ShowDocument(document.Get()));
    IPtr<IServerModule> module;
    classlib::OleCheck(document->GetServerModule(module));
    std::string moduleName;
    if (module) classlib::OleCheck(module->GetModuleName(moduleName));
    // Only the text editor ends the routine here, with the cursor sent to the top through the
    // document's first view. For another module, or none, control goes on to the opening by kind
    // below.
    if (module && classlib::SameText(moduleName, "TextEdit")) {
      IPtr<ICommandLauncher> launcher;
      classlib::OleCheck(module->GetCommandLauncher(launcher));
      IPtr<IServerDocumentView> view;
      classlib::OleCheck(document->GetView(0, view));
      if (launcher)
        classlib::OleCheck(launcher->LaunchCommand("TextEdit:MoveCursorToTopOfDocument", nullptr, 0, view.Get()));
      return;
    }
  }
  // Reached when the path had no document or its module is not the text editor; the client names
  // the kind for the path, and the document is opened as that.
  std::string kind;
  classlib::OleCheck(client->GetDocumentKindFromDocumentPath(FileName, kind));
  IPtr<IServerDocument> opened;
  classlib::OleCheck(client->OpenDocument(kind, FileName, opened));
  if (opened) classlib::OleCheck(client->ShowDocument(opened.Get()));
}

}  // namespace rtl
