/*
 * Tests how the module finds the host's functions and how its wrappers answer with and without
 * them. The fixture's tests install a resolver, reset the binding, bind a family of functions and
 * then call the wrappers; fakes log their arguments in shared vectors, which each test clears
 * before it reads them. The later tests use the default resolver on real shared modules opened
 * with dlopen and compare its answers with those of dlsym. Resolver, binding and client are state
 * of the whole process, so a test has to put them back before the next one runs.
 */
#include "rtl/host_api.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rtl/client.h"
#include "rtl/host_api_types.h"
#include "rtl/loaded_symbols.h"

using namespace rtl;

namespace {

// Every test starts unbound, against the resolver it installs.
class HostApi : public ::testing::Test {
 protected:
  // Starting with a resolver that finds nothing keeps symbols of the test process itself from
  // being bound by accident.
  void SetUp() override { Use([](const std::string&, const std::string&) { return nullptr; }); }
  // A null resolver brings the default one back, and the reset drops addresses found through the
  // test's own resolver.
  void TearDown() override {
    SetClient(nullptr);
    SetExportResolver(nullptr);
    ResetHostApiBinding();
  }
  // Installing a resolver does not change what is already bound, so the binding is reset as well.
  // Nothing is bound here: the test does that next, through the SetAll functions or
  // InitializeHostApi.
  void Use(TExportResolver resolver) {
    SetExportResolver(std::move(resolver));
    ResetHostApiBinding();
  }
  // A host that exports only the given functions.
  void UseExports(std::map<std::string, void*> exports) {
    // The map is captured by copy because the resolver is called after this function's parameter
    // is gone. Host functions are asked for with an empty module name, so a request that names a
    // module gets nothing.
    Use([exports](const std::string& module, const std::string& name) -> void* {
      if (!module.empty()) return nullptr;
      auto it = exports.find(name);
      return it == exports.end() ? nullptr : it->second;
    });
    SetAllVfsApiProcedures();
    SetAllClientApiProcedures();
  }
};

std::string Bool(bool b) { return b ? "True" : "False"; }

}  // namespace

// Each row turns its answer into text, which lets Booleans, numbers and out parameters share one
// comparison. Neutral does not mean zero throughout: sizes and searches answer -1, the hover delay
// 1000 and several preferences True. The file age reads 0.000000 because std::to_string prints a
// double with six decimals.
TEST_F(HostApi, NeutralValuesOfAHostThatExportsNothing) {
  SetAllVfsApiProcedures();
  SetAllClientApiProcedures();
  SetCursorApiProcedures();
  TVFSFileRec file;
  TVFSSearchRec search;
  struct Case {
    const char* What;
    std::function<std::string()> Call;
    std::string Expect;
  } cases[] = {
      {"VFS_FileSize", [&] { return std::to_string(VFS_FileSize(file)); }, "-1"},
      {"GetFileSize", [] { return std::to_string(GetFileSize("/etc/hostname")); }, "-1"},
      {"VFS_FileSizeByName", [] { return std::to_string(VFS_FileSizeByName("x")); }, "-1"},
      {"VFS_FindFirst", [&] { return std::to_string(VFS_FindFirst("*", 63, search)); }, "-1"},
      {"VFS_StreamRead", [] { return std::to_string(VFS_StreamRead(1, nullptr, 4)); }, "-1"},
      {"VFS_StreamSeek", [] { return std::to_string(VFS_StreamSeek(1, 0, 0)); }, "-1"},
      {"VFS_StreamCreate", [] { return std::to_string(VFS_StreamCreate("x", 0)); }, "0"},
      {"VFS_FilePos", [&] { return std::to_string(VFS_FilePos(file)); }, "0"},
      {"VFS_FileExists", [] { return Bool(VFS_FileExists("/")); }, "False"},
      {"VFS_CreateDir", [] { return Bool(VFS_CreateDir("/tmp/x")); }, "False"},
      {"VFS_Eof", [&] { return Bool(VFS_Eof(file)); }, "False"},
      {"VFS_AssignFile", [&] { return Bool(VFS_AssignFile(file, "x")); }, "False"},
      {"ExistSpecific", [] { return Bool(ExistSpecific("x")); }, "False"},
      {"VFS_ExtractFileName", [] { return VFS_ExtractFileName("/a/b.c"); }, ""},
      {"ExtractFileNameFromPath", [] { return ExtractFileNameFromPath("/a/b.c"); }, ""},
      {"VFS_ChangeFileName", [] { return VFS_ChangeFileName("/a/b.c", "d.c"); }, ""},
      {"FormatFilePath", [] { return FormatFilePath("/a/b.c"); }, ""},
      {"SpecialFolder_QuorinApplicationData", [] { return ClientAPI_SpecialFolder_QuorinApplicationData(); }, ""},
      {"GetPrefUseLuna", [] { return Bool(ClientAPI_GetPrefUseLuna()); }, "False"},
      {"GetPrefTransparencyHighest", [] { return std::to_string(ClientAPI_GetPrefTransparencyHighest()); }, "0"},
      {"GetPrefConnectivityLumivexHoverDelay",
       [] { return std::to_string(ClientAPI_GetPrefConnectivityLumivexHoverDelay()); }, "1000"},
      {"GetPrefConnectivityLumivexHoverTextHint",
       [] { return Bool(ClientAPI_GetPrefConnectivityLumivexHoverTextHint()); }, "True"},
      {"GetPrefConnectivityLumivexClickTextHint",
       [] { return Bool(ClientAPI_GetPrefConnectivityLumivexClickTextHint()); }, "True"},
      {"GetAutoShowComponentSymbols", [] { return Bool(ClientAPI_GetAutoShowComponentSymbols()); }, "True"},
      {"GetUseExternalWebBrowser", [] { return Bool(ClientAPI_GetUseExternalWebBrowser()); }, "True"},
      {"GetAlwaysShowNavBarInTasks", [] { return Bool(ClientAPI_GetAlwaysShowNavBarInTasks()); }, "True"},
      {"GetGroupingInDocumentsBar", [] { return std::to_string(ClientAPI_GetGroupingInDocumentsBar()); }, "1"},
      {"GetReloadDocumentsModifiedOutside",
       [] { return std::to_string(ClientAPI_GetReloadDocumentsModifiedOutside()); }, "1"},
      {"UpdateFont", [] { TLogFont f; return Bool(ClientAPI_UpdateFont(f)); }, "False"},
      {"GetOptionsManager", [] { return Bool(GetOptionsManager() != nullptr); }, "False"},
      {"GetTranslationManager", [] { return Bool(GetTranslationManager() != nullptr); }, "False"},
      {"GetFavoritesThumbnailSize",
       [] {
         // The size starts as 1 by 2, so 96x72 can come only from the call.
         TThumbnailSize size{1, 2};
         ClientAPI_GetFavoritesThumbnailSize(size);
         return std::to_string(size.Width) + "x" + std::to_string(size.Height);
       },
       "96x72"},
      {"GetHelpFileAndTopic",
       [] {
         // Both texts start as stale to show that a failed lookup empties them and does not leave
         // the caller's old values behind.
         std::string file = "stale", topic = "stale";
         bool found = ClientAPI_GetHelpFileAndTopic("id", file, topic);
         return Bool(found) + "[" + file + "][" + topic + "]";
       },
       "False[][]"},
      {"VFS_GetShortcutInfo",
       [] {
         std::string target = "stale", arguments = "stale";
         bool found = VFS_GetShortcutInfo("x", target, arguments);
         return Bool(found) + "[" + target + "][" + arguments + "]";
       },
       "False[][]"},
      {"VFS_ProcessPath",
       [] {
         std::string a = "stale", b = "stale", c = "stale";
         VFS_ProcessPath("/a/b.c", a, b, c);
         return "[" + a + "][" + b + "][" + c + "]";
       },
       "[][][]"},
      {"VFS_MapVirtualDrive",
       [] {
         // The description is input as well as output, so here the caller's text has to survive
         // the failed call, unlike the out parameters in the rows above.
         std::string description = "kept";
         bool mapped = VFS_MapVirtualDrive("Q", "/q", description);
         return Bool(mapped) + "[" + description + "]";
       },
       "False[kept]"},
      {"QueryUpdatesInfo",
       [] {
         // The values must come back untouched. The expected text is them in a row: a, n and d,
         // then True, then 4 for the frequency as a number.
         std::string address = "a", network = "n", download = "d";
         bool useNetwork = true;
         TWebUpdate_CheckFrequency frequency = wucfEveryWeek;
         ClientAPI_QueryUpdatesInfo(address, network, useNetwork, download, frequency);
         return address + network + download + Bool(useNetwork) + std::to_string(frequency);
       },
       "andTrue4"},
      {"GetCurrentOutputGenerator",
       [] {
         IPtr<IInterface> generator;
         ClientAPI_GetCurrentOutputGenerator(generator);
         return Bool(generator != nullptr);
       },
       "False"},
      {"VFS_FileAge", [] { return std::to_string(VFS_FileAge("/etc/hostname")); }, "0.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.Call(), c.Expect);
  }
  // Actions do nothing and raise nothing.
  ClientAPI_SetPrefUseLuna(true);
  VFS_CloseFile(file);
  ClientAPI_AddStartupMessage("x");
  ClientAPI_BeginCursor(-11);
  ClientAPI_EndCursor();
  // An unbound call may neither clear nor terminate the caller's buffer, so the old text is still
  // there afterwards.
  char buffer[4] = "abc";
  ClientAPI_GetPrefNoRestoreKind(0, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "abc");
}

// With no client export the accessor and the out parameter stay empty, the main window handle is 0
// and a process message is dropped. Callers can therefore use these before a host is present.
TEST_F(HostApi, ClientStaysNilWithoutTheExport) {
  InitializeClient();
  EXPECT_FALSE(Client());
  IPtr<IClient> untouched;
  ClientAPI_GetClientInterface(untouched);
  EXPECT_FALSE(untouched);
  EXPECT_EQ(GetHostMainWindowHandle(), 0u);
  char parameters[8] = "";
  SendHostProcessMessage("Client:Anything", parameters, sizeof parameters, nullptr);  // nothing, no raise
  FinalizeClient();
}

TEST_F(HostApi, EachFamilyIsBoundInItsOrderAndTheClientFamilyOnlyOnce) {
  std::vector<std::string> asked;
  // The resolver records each host name and finds nothing, so the vector shows the order of the
  // requests whether or not anything could be bound.
  Use([&](const std::string& module, const std::string& name) -> void* {
    if (module.empty()) asked.push_back(name);
    return nullptr;
  });
  SetAllVfsApiProcedures();
  ASSERT_EQ(asked.size(), 79u);
  EXPECT_EQ(asked.front(), "VFSAPI_VFS_MapVirtualDrive");
  EXPECT_EQ(asked[5], "VFSAPI_VFSAssign");
  EXPECT_EQ(asked.back(), "VFSAPI_VFS_CreateStorageDevice");
  asked.clear();
  SetAllClientApiProcedures();
  // The second call must ask for nothing. If it looked the family up again, the vector would hold
  // 270 names and not 135.
  SetAllClientApiProcedures();
  ASSERT_EQ(asked.size(), 135u);
  EXPECT_EQ(asked.front(), "ClientAPI_GetClientInterface");
  EXPECT_EQ(asked[29], "ClientAPI_GetPrefAnimationSpeed");
  EXPECT_EQ(asked.back(), "ClientAPI_SetUpdatesInfo");
  asked.clear();
  // The once-only rule does not cover this pair: the two names are asked for although the client
  // family has been bound before.
  SetCursorApiProcedures();
  EXPECT_EQ(asked, (std::vector<std::string>{"ClientAPI_BeginCursor", "ClientAPI_EndCursor"}));
}

namespace {

// One line for each call of a fake, with the arguments as the host would receive them. It is
// global because the fakes are bound by plain address and cannot capture anything.
std::vector<std::string> gCalls;

bool FakeFileExists(const char* name) {
  gCalls.push_back(std::string("exists ") + name);
  return true;
}
// The capacity goes into the log so that the test can check what the wrapper offers. strncpy fills
// the rest of the buffer with NUL bytes, so the short name ends properly.
void FakeExtractFileName(const char* name, char* buffer, int32_t capacity) {
  gCalls.push_back(std::string("name ") + name + " " + std::to_string(capacity));
  std::strncpy(buffer, "b.c", static_cast<size_t>(capacity));
}
// The result takes 7 bytes with its NUL, which fits in the capacity of 10 that the test expects.
void FakeChangeFileName(const char* name, const char* newName, char* buffer, int32_t capacity) {
  gCalls.push_back(std::string("change ") + name + " " + newName + " " + std::to_string(capacity));
  std::strcpy(buffer, "/a/d.c");
}
// Leaves the wrapper to end the text itself: nothing in the buffer marks where it stops.
void FakeMappedDriveName(int32_t index, char* buffer, int32_t capacity) {
  gCalls.push_back("drive " + std::to_string(index) + " " + std::to_string(capacity));
  // A host that fills the whole buffer without a terminating NUL.
  std::memset(buffer, 'Z', static_cast<size_t>(capacity));
}
// The buffer is logged before it is overwritten, which proves that the caller's description
// reaches the host on the way in.
bool FakeMapVirtualDrive(const char* drive, const char* path, char* buffer, int32_t capacity) {
  gCalls.push_back(std::string("map ") + drive + " " + path + " " + buffer + " " + std::to_string(capacity));
  std::strcpy(buffer, "rewritten");
  return true;
}
// With the capacity of 2 that the test passes, strncpy stores S and C and no NUL, so that buffer
// must not be read as a string.
void FakeGetPrefNoRestoreKind(int32_t index, char* buffer, int32_t capacity) {
  gCalls.push_back("kind " + std::to_string(index) + " " + std::to_string(capacity));
  std::strncpy(buffer, "SCH", static_cast<size_t>(capacity));
}
int32_t FakeFindFirst(const char* path, int32_t attr, TVFSSearchRec* rec) {
  gCalls.push_back(std::string("find ") + path + " " + std::to_string(attr));
  rec->Time = 45000.5;
  return 0;
}
void FakeFindClose(TVFSSearchRec*) { gCalls.push_back("close"); }

}  // namespace

TEST_F(HostApi, WrappersPassTextAndBuffersWithTheirCapacity) {
  // The addresses travel as void*, so the compiler cannot compare a fake with the type it is
  // called through. These asserts pin some of those types; a changed signature stops the build
  // here and does not corrupt a call at run time.
  static_assert(std::is_same_v<T_VFSAPI_VFS_FileExists, bool(const char*)>);
  static_assert(std::is_same_v<T_VFSAPI_VFS_ExtractFileName, void(const char*, char*, int32_t)>);
  static_assert(std::is_same_v<T_VFSAPI_VFSBlockRead, void(TVFSFileRec*, void*, int32_t, int32_t*)>);
  static_assert(std::is_same_v<T_ClientAPI_UpdateFont, bool(TLogFont*)>);  // the 60-byte record, rewritten in place
  gCalls.clear();
  UseExports({{"VFSAPI_VFS_FileExists", reinterpret_cast<void*>(&FakeFileExists)},
              {"VFSAPI_VFS_ExtractFileName", reinterpret_cast<void*>(&FakeExtractFileName)},
              {"VFSAPI_VFS_ChangeFileName", reinterpret_cast<void*>(&FakeChangeFileName)},
              {"VFSAPI_VFS_GetMappedDriveName", reinterpret_cast<void*>(&FakeMappedDriveName)},
              {"VFSAPI_VFS_MapVirtualDrive", reinterpret_cast<void*>(&FakeMapVirtualDrive)},
              {"ClientAPI_GetPrefNoRestoreKind", reinterpret_cast<void*>(&FakeGetPrefNoRestoreKind)},
              {"VFSAPI_VFS_FindFirst", reinterpret_cast<void*>(&FakeFindFirst)},
              {"VFSAPI_VFS_FindClose", reinterpret_cast<void*>(&FakeFindClose)}});
  EXPECT_TRUE(VFS_FileExists("/a/b.c"));
  EXPECT_EQ(VFS_ExtractFileName("/a/b.c"), "b.c");
  EXPECT_EQ(VFS_ChangeFileName("/a/b.c", "d.c"), "/a/d.c");
  // Of the 1024 bytes offered the host filled all, and the wrapper keeps 1023: the last one is
  // given up for the terminating NUL.
  EXPECT_EQ(VFS_GetMappedDriveName(2), std::string(1023, 'Z'));
  std::string description = "old";
  EXPECT_TRUE(VFS_MapVirtualDrive("Q", "/q", description));
  EXPECT_EQ(description, "rewritten");
  // The buffer belongs to the caller here, so its own size of 2 has to reach the host, not a size
  // chosen by the wrapper.
  char kind[2];
  ClientAPI_GetPrefNoRestoreKind(3, kind, sizeof kind);
  EXPECT_DOUBLE_EQ(VFS_FileAge("/a/b.c"), 45000.5);
  // The change entry's 10 equals the 6 characters of the path, the 3 of the new name and 1 for the
  // NUL. The last two entries both come from VFS_FileAge, which searches with attribute 63 and
  // then closes the search.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"exists /a/b.c", "name /a/b.c 4096", "change /a/b.c d.c 10",
                                              "drive 2 1024", "map Q /q old 4096", "kind 3 2", "find /a/b.c 63",
                                              "close"}));
}

TEST_F(HostApi, FileAgeClosesTheSearchAlsoWhenNothingIsFound) {
  gCalls.clear();
  // FindFirst is left out, so it answers its neutral -1 and the search counts as failed. The age
  // is then 0, yet the close must still reach the host.
  UseExports({{"VFSAPI_VFS_FindClose", reinterpret_cast<void*>(&FakeFindClose)}});
  EXPECT_EQ(VFS_FileAge("/nothing"), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"close"}));
}

namespace {

// Adds no behaviour: the test needs just its address and its reference count.
class TWork : public classlib::TInterfacedObject, public IThreadSynchronize {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IThreadSynchronize)
};

// Implements another interface, to show what happens to an object that is not thread work.
class TNotWork : public classlib::TInterfacedObject, public INotification {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, INotification)
};

// Plain pointers, compared by address. They hold no references and so do not disturb the reference
// counts that the test checks.
std::vector<IThreadSynchronize*> gHanded, gWithdrawn;
void FakeSynchronize(IThreadSynchronize* work) { gHanded.push_back(work); }
void FakeRemoveSynchronize(IThreadSynchronize* work) { gWithdrawn.push_back(work); }

}  // namespace

TEST_F(HostApi, PendingWorkIsListedAndWithdrawnFirstListedFirst) {
  gHanded.clear();
  gWithdrawn.clear();
  auto notWork = classlib::MakeInterfaced<TNotWork>();
  auto a = classlib::MakeInterfaced<TWork>(), b = classlib::MakeInterfaced<TWork>(),
       c = classlib::MakeInterfaced<TWork>();

  // Without the export nothing is listed.
  ClientAPI_Synchronize(static_cast<IThreadSynchronize*>(a.Get()));
  EXPECT_EQ(PendingSynchronizeCount(), 0);

  UseExports({{"ClientAPI_Synchronize", reinterpret_cast<void*>(&FakeSynchronize)},
              {"ClientAPI_RemoveSynchronize", reinterpret_cast<void*>(&FakeRemoveSynchronize)}});
  InitializeHostApi();
  // The object arrives as an INotification and offers no IThreadSynchronize. The host is still
  // called, but with null, and the object is not listed.
  ClientAPI_Synchronize(static_cast<INotification*>(notWork.Get()));
  EXPECT_EQ(PendingSynchronizeCount(), 0);
  ASSERT_EQ(gHanded.size(), 1u);
  EXPECT_EQ(gHanded[0], nullptr);  // the host receives nil

  for (auto* work : {a.Get(), b.Get(), c.Get()}) ClientAPI_Synchronize(static_cast<IThreadSynchronize*>(work));
  EXPECT_EQ(PendingSynchronizeCount(), 3);
  // One reference is the test's own variable and one is the list's.
  EXPECT_EQ(a->RefCount(), 2);  // the list holds a reference
  // Takes the middle entry out and leaves a and c in their order. The null passed next matches no
  // entry and leaves the count at 2.
  ClientAPI_DoneSynchronize(static_cast<IThreadSynchronize*>(b.Get()));
  ClientAPI_DoneSynchronize(nullptr);
  EXPECT_EQ(PendingSynchronizeCount(), 2);
  // Work that was done can be handed in again and joins at the end, so the list is now a, c, b.
  ClientAPI_Synchronize(static_cast<IThreadSynchronize*>(b.Get()));

  // The unload hands back what is still pending from the front of the list and releases the list's
  // references, which brings the count of a down to 1 again.
  FinalizeHostApi();
  EXPECT_EQ(gWithdrawn, (std::vector<IThreadSynchronize*>{a.Get(), c.Get(), b.Get()}));
  EXPECT_EQ(PendingSynchronizeCount(), 0);
  EXPECT_EQ(a->RefCount(), 1);
  // The file-system table is emptied at unload, the client table stays bound.
  EXPECT_TRUE(IsBound(hx_ClientAPI_Synchronize));
}

TEST_F(HostApi, UnloadEmptiesTheFileSystemTable) {
  UseExports({{"VFSAPI_VFS_FileExists", reinterpret_cast<void*>(&FakeFileExists)}});
  InitializeHostApi();
  EXPECT_TRUE(IsBound(hx_VFSAPI_VFS_FileExists));
  FinalizeHostApi();
  EXPECT_FALSE(IsBound(hx_VFSAPI_VFS_FileExists));
  // The fake would answer true, so False shows that the wrapper is back at its neutral value and
  // no longer calls into the host.
  EXPECT_FALSE(VFS_FileExists("/a"));
}

TEST_F(HostApi, ModuleExportsAreLookedUpUntilFoundThenKept) {
  int lookups = 0;
  bool loaded = false;
  static int marker;
  Use([&](const std::string& module, const std::string& name) -> void* {
    // Requests for anything else are not counted, so lookups measures this one export.
    if (module != "Brackwold.DLL" || name != "Thing") return nullptr;
    ++lookups;
    return loaded ? &marker : nullptr;
  });
  TModuleExport thing("Brackwold.DLL", "Thing");
  EXPECT_EQ(thing.Address(), nullptr);
  EXPECT_EQ(thing.Address(), nullptr);
  loaded = true;
  EXPECT_EQ(thing.Address(), &marker);
  EXPECT_EQ(thing.Address(), &marker);
  // The first two calls fail and are not remembered, the third finds the marker and the fourth
  // answers from the kept address, which makes three lookups for four calls.
  EXPECT_EQ(lookups, 3);
}

// The default resolver finds a module that its owner loaded from a folder of its own by the module's file
// name, and never loads one itself.
TEST(HostApiResolver, AModuleIsFoundWhereverItWasLoadedFromAndNeverLoadedByALookup) {
  SetExportResolver(nullptr);
  const std::string file = QUILL_SIBLING_MODULES "/Harrowick.so";
  // RTLD_NOLOAD gives a handle only if the module is in memory already, but that handle counts as
  // a reference. Closing it keeps the check from holding the module loaded.
  auto loaded = [] {
    void* h = dlopen("Harrowick.so", RTLD_LAZY | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  };
  // If the module were already loaded, the checks that a lookup does not load it would prove
  // nothing, so the test stops here.
  ASSERT_FALSE(loaded());
  EXPECT_EQ(ResolveExport("Harrowick.DLL", "FixtureCallLog"), nullptr);
  EXPECT_FALSE(loaded());
  // RTLD_LOCAL keeps the module's names out of the global scope, so the resolver has to find the
  // module itself and cannot rely on a search of the whole process.
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_EQ(ResolveExport("Harrowick.DLL", "FixtureCallLog"), dlsym(module, "FixtureCallLog"));
  EXPECT_EQ(ResolveExport("Harrowick.dll", "NoSuchExport"), nullptr);
  // a name that only ends like the module's is another module
  EXPECT_EQ(ResolveExport("wick.DLL", "FixtureCallLog"), nullptr);
  dlclose(module);
}

// An empty path stays empty, because a lone slash would name the root. A backslash at the end
// counts as a separator too, but the one added is a forward slash: C:\x becomes C:\x/.
TEST(HostApiRoutines, AddPathSeparator) {
  struct Case {
    const char* Path;
    const char* Expect;
  } cases[] = {{"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a\\", "a\\"}, {"C:\\x", "C:\\x/"}};
  for (const auto& c : cases) EXPECT_EQ(VFS_AddPathSeparator(c.Path), c.Expect) << c.Path;
}

TEST(HostApiRoutines, EditModeStrings) {
  EXPECT_EQ(DDB_GetEditModeString(eDDBCanceled), "Cancel");
  EXPECT_EQ(DDB_GetEditModeString(eDDBCopy), "Copy...");
  EXPECT_EQ(DDB_GetEditModeString(eDDBMove), "Move...");
  EXPECT_EQ(DDB_GetEditModeString(eDDBLink), "Create Shortcut...");
  // Numbers outside the four modes, above or below, fall back to the copy text.
  EXPECT_EQ(DDB_GetEditModeString(7), "Copy...");
  EXPECT_EQ(DDB_GetEditModeString(-1), "Copy...");
}

// Many exports of one module at once answer as one lookup each would: by the default resolver for a loaded
// module (named by its ".DLL" name), for one that is not loaded, and through a replaced resolver.
TEST(HostApiExports, ManyAtOnceAnswerAsOneAtATime) {
  SetExportResolver(nullptr);
  void* module = dlopen((std::string(QUILL_SIBLING_MODULES) + "/Dunmere.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // The missing name stands in the middle to show that a miss neither ends the run nor shifts the
  // answers after it.
  const char* const names[] = {"FixtureReset", "NoSuchExport", "FixtureCallLog"};
  struct Case {
    const char* Module;
    bool Found[3];
  } cases[] = {
      {"Dunmere.DLL", {true, false, true}},
      {"dunmere.dll", {false, false, false}},  // the file name keeps its case
      {"NotLoadedAnywhere.dll", {false, false, false}},
  };
  for (const Case& c : cases) {
    // The slots start with an address that is not null, so a name that is not found passes only if
    // its slot is really set to null.
    void* addresses[3] = {&module, &module, &module};
    ResolveExports(c.Module, names, 3, addresses);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(addresses[i] != nullptr, c.Found[i]) << c.Module << " " << names[i];
      EXPECT_EQ(addresses[i], ResolveExport(c.Module, names[i])) << c.Module << " " << names[i];
    }
  }
  EXPECT_EQ(dlsym(module, "FixtureReset"), ResolveExport("Dunmere.DLL", "FixtureReset"));
  dlclose(module);

  static int marker;
  std::vector<std::string> asked;
  // A replaced resolver is asked once for each name, in the order given and with the module name
  // unchanged, so a batch looks to it like single lookups.
  SetExportResolver([&](const std::string& m, const std::string& name) -> void* {
    asked.push_back(m + ":" + name);
    return name == "NoSuchExport" ? nullptr : &marker;
  });
  void* addresses[3] = {};
  ResolveExports("Kelvra.dll", names, 3, addresses);
  EXPECT_EQ(asked, (std::vector<std::string>{"Kelvra.dll:FixtureReset", "Kelvra.dll:NoSuchExport",
                                             "Kelvra.dll:FixtureCallLog"}));
  EXPECT_EQ(addresses[0], &marker);
  EXPECT_EQ(addresses[1], nullptr);
  EXPECT_EQ(addresses[2], &marker);
  // The resolver refers to a local vector of this test and must be gone before that vector is.
  SetExportResolver(nullptr);
}

// The loaded objects' own symbol tables answer as dlsym does for names in the global scope (libc, the C++
// library, zlib), never deny a name that a module loaded locally defines, and know only the objects loaded
// when they were taken.
TEST(LoadedSymbols, AnswerAsTheLoaderDoesAndSeeOnlyWhatWasLoaded) {
  struct Case {
    const char* Name;
    bool Defined;
  } cases[] = {
      {"malloc", true},       {"strlen", true},         {"_ZSt4cout", true},  {"zlibVersion", true},
      {"NoSuchExport", false}, {"mallocx", false},      {"", false},
      {"FixtureCallLog", false},  // only in a sibling module, not loaded yet
  };
  // Taken before the modules below are opened, and kept to show at the end that it does not follow
  // later loads.
  const TLoadedSymbols before;
  for (const Case& c : cases) {
    EXPECT_EQ(before.MayDefine(c.Name), c.Defined) << c.Name;
    EXPECT_EQ(dlsym(RTLD_DEFAULT, c.Name) != nullptr, c.Defined) << c.Name;
  }
  void* hollow = dlopen(QUILL_SIBLING_MODULES "/Hollow.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(hollow, nullptr) << dlerror();
  // A new object is made for each question because each one knows just what was loaded at its
  // construction.
  EXPECT_FALSE(TLoadedSymbols().MayDefine("FixtureCallLog"));  // a module that exports nothing
  void* module = dlopen(QUILL_SIBLING_MODULES "/Stavemoor.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  ASSERT_NE(dlsym(module, "FixtureCallLog"), nullptr);
  EXPECT_TRUE(TLoadedSymbols().MayDefine("FixtureCallLog"));
  EXPECT_TRUE(TLoadedSymbols().MayDefine("FixtureReset"));
  // One letter more than a defined name is a different name: a match on the beginning is not
  // enough.
  EXPECT_FALSE(TLoadedSymbols().MayDefine("FixtureCallLogs"));
  EXPECT_FALSE(before.MayDefine("FixtureCallLog"));
  dlclose(module);
  dlclose(hollow);
}

// A program that exports no host function binds none, and one lookup by name still finds what the process
// defines.
TEST(HostApiResolver, TheDefaultResolverBindsNothingInAProgramWithoutHostExports) {
  SetExportResolver(nullptr);
  ResetHostApiBinding();
  SetAllVfsApiProcedures();
  SetAllClientApiProcedures();
  for (int i = 0; i < hxCount; ++i) EXPECT_FALSE(IsBound(static_cast<THostApiIndex>(i))) << i;
  const char* const names[] = {"malloc", "ClientAPI_NoSuchExport", "strlen"};
  void* addresses[3] = {};
  // An empty module name means the process as a whole, so C library functions are found although
  // no host function was bound above.
  ResolveExports("", names, 3, addresses);
  EXPECT_EQ(addresses[0], dlsym(RTLD_DEFAULT, "malloc"));
  EXPECT_EQ(addresses[1], nullptr);
  EXPECT_EQ(addresses[2], dlsym(RTLD_DEFAULT, "strlen"));
  ResetHostApiBinding();
}

// The default resolver looks an export up at its first use: what the host exports is found, what it lacks
// answers the neutral value, and an unbinding before the first use keeps the export unbound.
TEST(HostApiResolver, TheDefaultResolverFindsEachExportAtItsFirstUse) {
  // RTLD_GLOBAL puts the module's functions in the scope of the whole process, where the default
  // resolver looks for host functions. The module thereby plays the host program.
  void* exports = dlopen(QUILL_SIBLING_MODULES "/HostExports.so", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(exports, nullptr) << dlerror();
  SetExportResolver(nullptr);
  ResetHostApiBinding();
  InitializeHostApi();
  // A resolver put in place after the binding changes nothing that was bound.
  SetExportResolver([](const std::string&, const std::string&) -> void* { return nullptr; });
  // The wrappers run while this array is filled, in the order of the rows, so the first uses are
  // over before the loop compares anything.
  struct Case {
    const char* What;
    bool Answer, Expect;
  } cases[] = {
      {"exported, true", VFS_FileExists("/present"), true},
      {"exported, false", VFS_FileExists("/absent"), false},
      {"client family", ClientAPI_GetPrefAnimatedPanels(), true},
      {"file system count", VFS_GetMappedDriveCount() == 3, true},
      {"missing: neutral size", VFS_FileSizeByName("/present") == -1, true},
      {"missing: neutral Boolean", VFS_DeleteDir("/present"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Answer, c.Expect) << c.What;
  EXPECT_TRUE(IsBound(hx_VFSAPI_VFS_FileExists));
  EXPECT_FALSE(IsBound(hx_VFSAPI_VFS_DeleteDir));
  // A failed dlsym leaves a message that the next dlerror call returns and clears. Null here means
  // that code elsewhere in the process will not pick up an error from these lookups.
  EXPECT_EQ(dlerror(), nullptr);  // the missing exports left no error behind
  EXPECT_TRUE(IsBound(hx_ClientAPI_GetPrefAnimatedPanels));
  // asked before any call
  EXPECT_TRUE(IsBound(hx_VFSAPI_VFS_DirectoryExists));
  EXPECT_FALSE(IsBound(hx_VFSAPI_VFS_CopyFile));
  EXPECT_FALSE(IsBound(hx_ClientAPI_GetPrefSaveToolsLayout));
  // exported but never used before the unload
  FinalizeHostApi();
  EXPECT_FALSE(IsBound(hx_VFSAPI_VFS_IsValidPath));
  EXPECT_FALSE(VFS_IsValidPath("/a"));
  // The same call gave 3 before the unload; 0 is the neutral count.
  EXPECT_EQ(VFS_GetMappedDriveCount(), 0);
  EXPECT_TRUE(ClientAPI_GetPrefAnimatedPanels());  // the client family stays bound
  SetExportResolver(nullptr);
  // The table still holds addresses inside the module, the client family among them, so it is
  // emptied before the module is closed.
  ResetHostApiBinding();
  dlclose(exports);
}
