// The host client layer against the stand-in host, in one process.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "classlib/string_list.h"
#include "host/stub/host.h"
#include "rtl/client.h"
#include "rtl/host_api.h"
#include "rtl/message_dialogs.h"
#include "rtl/notifications.h"
#include "rtl/progress.h"
#include "rtl/rtl.h"
#include "rtl/workspace.h"

namespace fs = std::filesystem;
using namespace rtl;
using host::THost;

namespace {

// A stand-in host whose exports the module layer binds through the host's own resolver.
class WithHost : public ::testing::Test {
 protected:
  // The order matters: the resolver is set before the old bindings are dropped, so that names are
  // looked up in this host, and Initialize comes last because it picks up the host's client.
  void SetUp() override {
    SetExportResolver(THost::Resolver());
    ResetHostApiBinding();
    rtl::Initialize();
  }
  // Finalize runs first, while the exports are still bound and Host still exists. Afterwards the
  // default lookup is restored and the bindings dropped, so that the next test does not call into
  // this host.
  void TearDown() override {
    rtl::Finalize();
    SetExportResolver(nullptr);
    ResetHostApiBinding();
  }
  THost Host;
};

// The codes in the order in which they were sent. In the tests below a progress bar begins with -3
// and its caption -5, each -7 is one percent, and -6 and -4 end it.
std::vector<int> Codes(const host::TGUIManager& manager) {
  std::vector<int> codes;
  for (const auto& call : manager.Calls()) codes.push_back(call.Code);
  return codes;
}

int Count(const std::vector<int>& codes, int code) { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

}  // namespace

TEST(HostExports, TheTableFollowsTheExportList) {
  auto names = host::HostExportNames();
  // An ASSERT, since the next lines read names[79], front and back. The 79 file system names come
  // first, so index 79 is the first ClientAPI name.
  ASSERT_EQ(names.size(), 79u + 135u + 2u);
  EXPECT_EQ(names.front(), "VFSAPI_VFS_MapVirtualDrive");
  EXPECT_EQ(names[79], "ClientAPI_GetClientInterface");
  EXPECT_EQ(names.back(), "ClientAPI_EndCursor");
  for (const auto& name : names) EXPECT_NE(host::FindHostExport(name), nullptr) << name;
  // GetWorkspace is not one of the host's own exports; it comes from the workspace module, as the
  // test after the next one shows.
  EXPECT_EQ(host::FindHostExport("GetWorkspace"), nullptr);
}

TEST(HostExports, TheDefaultLookupFindsTheExecutablesExports) {
  THost h;
  // A null resolver stands for the default lookup. This test does not use the fixture and so does
  // its own binding and initialising, with the host created before either.
  SetExportResolver(nullptr);
  ResetHostApiBinding();
  rtl::Initialize();
  IPtr<IClient> client = Client();
  EXPECT_EQ(client.Get(), static_cast<IClient*>(h.ClientPtr().Get()));
  EXPECT_TRUE(IsBound(hx_VFSAPI_VFS_MapVirtualDrive));
  EXPECT_TRUE(IsBound(hx_ClientAPI_BeginCursor));
  h.SetPref("PrefConnectivityLumivexHoverDelay", 250);
  EXPECT_EQ(ClientAPI_GetPrefConnectivityLumivexHoverDelay(), 250);
  // The reference is given up before Finalize and before h goes out of scope at the end of the
  // test.
  client = nullptr;
  rtl::Finalize();
  ResetHostApiBinding();
}

TEST(HostExports, TheWorkspaceModuleIsFoundWhenLoaded) {
  THost h;
  SetExportResolver(nullptr);
  ResetHostApiBinding();
  EXPECT_FALSE(GetWorkspace());  // not loaded yet
  // RTLD_LOCAL keeps the module's names out of the global scope, so GetWorkspace cannot succeed
  // through a plain global symbol search; it has to find the loaded module.
  void* module = dlopen(QUILL_BUILD_DIR "/host/Brackwold.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto setWorkspace = reinterpret_cast<void (*)(IWorkspace*)>(dlsym(module, "BrackwoldSetWorkspace"));
  ASSERT_NE(setWorkspace, nullptr);
  setWorkspace(h.WorkspacePtr().Get());
  EXPECT_EQ(GetWorkspace().Get(), static_cast<IWorkspace*>(h.WorkspacePtr().Get()));
  EXPECT_FALSE(GetSceneManager());
  // Order matters here: the module lets go of the workspace, then the bindings are dropped, and
  // only then is the module unloaded. A binding kept past dlclose would point into unmapped code.
  setWorkspace(nullptr);
  ResetHostApiBinding();
  dlclose(module);
}

TEST_F(WithHost, TheClientIsHeldWithACountedReference) {
  ASSERT_TRUE(Client());
  host::TClient& hostClient = Host.Client();
  // Others may hold the client as well, so the test compares with the count found here and not
  // with a fixed number.
  int32_t before = hostClient.RefCount();
  SetClient(nullptr);
  EXPECT_EQ(hostClient.RefCount(), before - 1);
  SetClient(&hostClient);
  EXPECT_EQ(hostClient.RefCount(), before);
}

TEST_F(WithHost, WrappersReachTheHost) {
  EXPECT_TRUE(ClientAPI_GetUseExternalWebBrowser());
  ClientAPI_SetUseExternalWebBrowser(false);
  EXPECT_FALSE(ClientAPI_GetUseExternalWebBrowser());
  ClientAPI_SetPrefNoRestoreKindAdd("SCH");
  EXPECT_EQ(ClientAPI_GetPrefNoRestoreKindCount(), 1);
  // Room for two characters and the terminating zero.
  char kind[3];
  ClientAPI_GetPrefNoRestoreKind(0, kind, sizeof kind);
  EXPECT_STREQ(kind, "SC");  // cut to the caller's buffer
  TThumbnailSize size;
  ClientAPI_SetFavoritesThumbnailSize({120, 90});
  ClientAPI_GetFavoritesThumbnailSize(size);
  EXPECT_EQ(size.Width, 120);
  AddStartupMessage("Loading toolchains");
  AddShutdownMessage("Bye");
  EXPECT_EQ(Host.StartupMessages, std::vector<std::string>{"Loading toolchains"});
  EXPECT_EQ(Host.ShutdownMessages, std::vector<std::string>{"Bye"});
  BeginHourGlass();
  EXPECT_EQ(Host.CursorDepth, 1);
  EXPECT_EQ(Host.Cursors, std::vector<int16_t>{-11});
  EndHourGlass();
  EXPECT_EQ(Host.CursorDepth, 0);
  IPtr<IOptionsManager> manager = GetOptionsManager();
  ASSERT_TRUE(manager);
  IPtr<IOptionsWriter> writer;
  ASSERT_EQ(manager->GetOptionsWriter("Quillmark", writer), classlib::S_OK);
  writer->WriteInteger("Build", "Jobs", 4);
  IPtr<IOptionsReader> reader;
  manager->GetOptionsReader("Quillmark", "", reader);
  int32_t jobs = 0;
  // The default, 1, differs from the 4 that was written, so a 4 proves that the reader sees what
  // the separate writer stored.
  reader->ReadInteger("Build", "Jobs", 1, jobs);
  EXPECT_EQ(jobs, 4);
}

TEST_F(WithHost, FileSystemExports) {
  // The process id keeps test runs that go on at the same time out of each other's folders.
  fs::path folder = fs::temp_directory_path() / ("qm-vfs-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::string file = (folder / "a.txt").string();
  std::ofstream(file) << "hello";
  EXPECT_TRUE(VFS_FileExists(file));
  EXPECT_FALSE(VFS_FileExists(folder.string()));
  EXPECT_TRUE(VFS_DirectoryExists(folder.string()));
  EXPECT_EQ(VFS_FileSizeByName(file), 5);
  EXPECT_EQ(GetFileSize(file), 5);
  // A file written a moment ago gives a large number, so this is a point in time and not the time
  // passed. A missing file gives 0.
  EXPECT_GT(VFS_FileAge(file), 40000.0);
  EXPECT_EQ(VFS_FileAge((folder / "missing").string()), 0);
  EXPECT_EQ(VFS_ExtractFileName(file), "a.txt");
  EXPECT_EQ(VFS_ChangeFileName(file, "b.txt"), (folder / "b.txt").string());
  std::string drive, dir, name;
  // The folder part keeps its final slash: folder and name joined give the whole path again. A
  // path that ends in a slash, as below, has an empty name, and its parts can be handed straight
  // to VFS_MakePath.
  VFS_ProcessPath(file, drive, dir, name);
  EXPECT_EQ(dir + name, file);
  EXPECT_EQ(name, "a.txt");
  VFS_ProcessPath(folder.string() + "/", drive, dir, name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(VFS_MakePath(drive, dir, "c.txt"), folder.string() + "/c.txt");

  // A delete meant for the recycle bin that this host does not have keeps the file.
  EXPECT_FALSE(VFS_DeleteFile(file, true));
  EXPECT_TRUE(VFS_FileExists(file));
  // Renaming never replaces an existing file.
  std::ofstream((folder / "b.txt").string()) << "other";
  EXPECT_FALSE(VFS_RenameFile(file, (folder / "b.txt").string()));

  uintptr_t stream = VFS_StreamCreate((folder / "s.bin").string(), 0xFF00);
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(VFS_StreamWrite(stream, "abcdef", 6), 6);
  // Two bytes from the start, so the following read of three bytes gives "cde". The buffer is
  // zeroed and one byte longer, which ends the string for the comparison.
  EXPECT_EQ(VFS_StreamSeek(stream, 2, 0), 2);
  char buffer[4] = {};
  EXPECT_EQ(VFS_StreamRead(stream, buffer, 3), 3);
  EXPECT_STREQ(buffer, "cde");
  VFS_StreamDestroy(stream);
  EXPECT_EQ(VFS_StreamRead(stream, buffer, 1), -1);  // a handle that is gone

  TVFSFileRec rec;
  VFS_AssignText(rec, file);
  VFS_Reset(rec);
  EXPECT_EQ(VFS_IOResult(), 0);
  int32_t done = 0;
  char text[8] = {};
  // Seven bytes are asked for and the file has five; the shortfall is reported through done.
  // Reading has then used up the file, so VFS_Eof answers true.
  VFS_BlockRead(rec, text, 7, done);
  EXPECT_EQ(done, 5);
  EXPECT_TRUE(VFS_Eof(rec));
  VFS_CloseFile(rec);
  fs::remove_all(folder);
}

// A search names a pattern or a plain name; a plain name finds that entry alone, as the pattern that it is
// would: a folder only when folders are asked for, nothing for what is missing, a link that leads nowhere,
// "." or "..". Brackets, a question mark and a backslash are pattern characters.
TEST_F(WithHost, FindFirstFindsWhatAPatternOrAPlainNameMatches) {
  fs::path folder = fs::temp_directory_path() / ("qm-find-" + std::to_string(getpid()));
  // Files left by an earlier run with the same process id would change what the patterns find.
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  // Each file holds its own name, which gives "ab" the size 2 that is checked further down.
  for (const char* name : {"a.txt", "b.txt", "x.c", "[x].c", "ab"}) std::ofstream((folder / name).string()) << name;
  fs::create_symlink(folder / "gone", folder / "dangling");
  const std::string in = folder.string() + "/";
  // Folders are asked for with the bit 0x10. The value 63 is 0x3F and contains it; 0 does not, so
  // "sub" is missed while "a.txt" is still found. "[x].c" means one character out of the set x, so
  // it finds x.c and not the file with brackets in its name. In "a\\b" the pattern is a\b, where
  // the backslash makes the b an ordinary character.
  const struct {
    std::string Path;
    int32_t Attr;
    std::string Found;  // the names, sorted, blank-separated
  } cases[] = {
      {in + "a.txt", 63, "a.txt"},
      {in + "a.txt", 0, "a.txt"},
      {in + "sub", 0, ""},
      {in + "sub", 0x10, "sub"},
      {in + "missing", 63, ""},
      {in + "dangling", 63, ""},
      {in + ".", 63, ""},
      {in + "..", 63, ""},
      {in, 63, ""},
      {in + "nofolder/a.txt", 63, ""},
      {in + "*.txt", 63, "a.txt b.txt"},
      {in + "[x].c", 63, "x.c"},
      {in + "?.c", 63, "x.c"},
      {in + "a\\b", 63, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path + " " + std::to_string(c.Attr));
    TVFSSearchRec rec;
    std::vector<std::string> found;
    // 0 means that rec holds an entry, and anything else ends the search. VFS_FindClose follows
    // even when nothing was found. The names are sorted because a folder lists its entries in no
    // fixed order.
    for (int32_t r = VFS_FindFirst(c.Path, c.Attr, rec); r == 0; r = VFS_FindNext(rec)) found.push_back(rec.Name);
    VFS_FindClose(rec);
    std::sort(found.begin(), found.end());
    std::string names;
    for (const std::string& name : found) names += (names.empty() ? "" : " ") + name;
    EXPECT_EQ(names, c.Found);
  }
  TVFSSearchRec rec;
  ASSERT_EQ(VFS_FindFirst(in + "sub", 63, rec), 0);
  EXPECT_EQ(rec.Attr & 0x10, 0x10);
  EXPECT_EQ(rec.Size, 0);
  VFS_FindClose(rec);
  ASSERT_EQ(VFS_FindFirst(in + "ab", 63, rec), 0);
  // The mask keeps the bits 0x20 and 0x10: a plain file has the first and lacks the second, which
  // marks the folder above.
  EXPECT_EQ(rec.Attr & 0x30, 0x20);
  EXPECT_EQ(rec.Size, 2);
  VFS_FindClose(rec);
  // Root can list the folder whatever its permissions, so the check would fail there. With only
  // the execute right the file could still be reached by name, but the folder not read. The rights
  // are restored before remove_all, which has to list the folder.
  if (::geteuid() != 0) {  // a folder that cannot be listed finds nothing, even by a plain name
    fs::permissions(folder, fs::perms::owner_exec);
    EXPECT_EQ(VFS_FindFirst(in + "a.txt", 63, rec), 18);
    VFS_FindClose(rec);
    fs::permissions(folder, fs::perms::owner_all);
  }
  fs::remove_all(folder);
}

TEST_F(WithHost, ProgressCodeSequences) {
  host::TGUIManager& bar = Host.Client().GUIManager();

  BeginProgress("Building", 3);
  StepProgress();
  // Each step sends the difference between the new rounded percentage and what was sent before.
  // One of 3 is 33.3, so 33; two of 3 is 66.7, so 67, which is 34 more; the last step brings the
  // 33 still lacking.
  EXPECT_EQ(Count(Codes(bar), -7), 33);
  StepProgress();
  EXPECT_EQ(Count(Codes(bar), -7), 33 + 34);
  StepProgress();
  EXPECT_EQ(Count(Codes(bar), -7), 100);
  StepProgress();  // beyond the total: nothing more
  EXPECT_EQ(Count(Codes(bar), -7), 100);
  EndProgress();
  EndProgress();  // a second end sends nothing
  std::vector<int> codes = Codes(bar);
  EXPECT_EQ(codes.front(), -3);
  EXPECT_EQ(codes[1], -5);
  EXPECT_EQ(bar.Calls()[1].Text, "Building");
  EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{-6, -4}));
  // Two codes to begin, one for each percent and two to end. The extra step and the second
  // EndProgress added none.
  EXPECT_EQ(codes.size(), 2u + 100u + 2u);
  EXPECT_EQ(bar.ProgressPercent(), 100);
  EXPECT_FALSE(bar.ProgressShown());

  // Halves round to even: 1 of 200 is 0.5 percent, which sends nothing; 2 of 200 sends one.
  bar.ClearCalls();
  BeginProgress("Half", 200);
  StepProgress();
  EXPECT_EQ(Count(Codes(bar), -7), 0);
  StepProgress();
  EXPECT_EQ(Count(Codes(bar), -7), 1);
  StepProgress();  // 1.5 rounds to 2
  EXPECT_EQ(Count(Codes(bar), -7), 2);

  // A second begin takes the counter over without ending the first bar.
  bar.ClearCalls();
  BeginProgress("Again", 10);
  EXPECT_EQ(Codes(bar), (std::vector<int>{-3, -5}));
  // 5 of 10 is 50 percent. The next call would reach 15 of 10, but the percentage stops at 100, so
  // just 50 more are sent.
  StepProgressBy(5);
  EXPECT_EQ(Count(Codes(bar), -7), 50);
  StepProgressBy(10);
  EXPECT_EQ(Count(Codes(bar), -7), 100);
  EndProgress();

  // With no steps to take, the first step finishes the bar.
  bar.ClearCalls();
  BeginProgress("Nothing", 0);
  StepProgress();
  EXPECT_EQ(Count(Codes(bar), -7), 100);
  EndProgress();

  bar.ClearCalls();
  // No bar is open any more, so neither an end nor a step may reach the host.
  EndProgress();
  StepProgress();
  StepProgressBy(3);
  EXPECT_TRUE(bar.Calls().empty());
}

TEST_F(WithHost, ProgressCountsOnWithoutAClient) {
  host::TGUIManager& bar = Host.Client().GUIManager();
  // Keeps the client alive while it is not set, so that it can be put back.
  IPtr<IClient> client = Client();
  SetClient(nullptr);
  BeginProgress("Quiet", 4);
  StepProgress();  // 25 percent, sent to nobody
  SetClient(client.Get());
  StepProgress();  // 50 percent: only the 25 gained since
  // The begin codes are missing as well, since nobody was there to receive them. The round
  // brackets are needed: they make 25 elements of -7, where braces would make a list of two
  // numbers.
  EXPECT_EQ(Codes(bar), std::vector<int>(25, -7));
  EndProgress();
}

TEST_F(WithHost, StatusTexts) {
  host::TGUIManager& bar = Host.Client().GUIManager();
  SetHostStatusBarState(3, "Compiling main.c");
  std::string text;
  bar.StatusBar_GetState(3, text);
  EXPECT_EQ(text, "Compiling main.c");
  BeginHostStatus();
  EXPECT_EQ(bar.StatusPhaseDepth(), 1);
  EndHostStatus();
  ResetHostStatusBar();
  bar.StatusBar_GetState(3, text);
  EXPECT_EQ(text, "");
  // The text for panel 3 is logged under the panel's number; then come the begin and the end of
  // the status phase and the reset. Reading a panel adds no code.
  EXPECT_EQ(Codes(bar), (std::vector<int>{3, -3, -4, -1}));
}

TEST_F(WithHost, SystemFont) {
  TFontAttributes font{"Old", 8, fsBold, 5, 0};
  ApplySystemFont(&font);
  EXPECT_EQ(font.Name, "Old");  // the host does not ask for its system font
  // From here on the host offers its font, and the call overwrites the name, the size and the
  // style, so the bold set above becomes 0.
  Host.Client().SetSystemFont(true, "DejaVu Sans", 10);
  ApplySystemFont(&font);
  EXPECT_EQ(font.Name, "DejaVu Sans");
  EXPECT_EQ(font.Size, 10);
  EXPECT_EQ(font.Style, 0);
  // A null font must be accepted without a crash.
  ApplySystemFont(nullptr);
}

TEST_F(WithHost, CommonDocumentDialog) {
  std::string path = "/p", type = "C", editor = "TextEdit";
  classlib::TStringList types, files;
  types.Add("C files (*.c)");
  types.Add("All (*.*)");
  files.Add("kept");
  // Nobody answers the dialog in this host, so the result is false and the caller's path and file
  // list must stay as they were.
  EXPECT_FALSE(RunOpenDocumentDialog("Open", true, path, type, editor, &types, &files));
  EXPECT_EQ(path, "/p");
  EXPECT_EQ(files.Count(), 1);
  ASSERT_EQ(Host.Client().Processes().size(), 1u);
  // The request as the host receives it: the caller's current values are sent along, the editor as
  // DocumentType, and the file types are numbered from 1.
  EXPECT_EQ(Host.Client().Processes()[0],
            "Client:RunCommonDialog|Dialog=FileOpenSave|Prompt=Open|SelectedType=C|Path=/p|DocumentType=TextEdit|"
            "Mode=2|FileType1=C files (*.c)|FileType2=All (*.*)");
}

namespace {

// A host whose user picks two files.
class TPickingClient : public host::TClient {
 public:
  HRESULT SendMessage(const std::string&, char* AParameters, int32_t MaxParameterSize,
                      IServerDocumentView*) override {
    std::string answer = "Result=true|Path=/work|SelectedType=H|DocumentType=Ed|File1=/work/a.h|File2=/work/b.h";
    // The answer is written over the request in the caller's buffer, so it needs room for the
    // terminating zero too: a length equal to the buffer size is already too much.
    if (static_cast<int32_t>(answer.size()) >= MaxParameterSize) return classlib::E_FAIL;
    std::strcpy(AParameters, answer.c_str());
    return classlib::S_OK;
  }
};

}  // namespace

TEST_F(WithHost, CommonDocumentDialogAnswered) {
  auto picking = classlib::MakeInterfaced<TPickingClient>();
  SetClient(static_cast<IClient*>(picking.Get()));
  std::string path, type, editor;
  classlib::TStringList files;
  // The three strings start empty and are filled from Path, SelectedType and DocumentType; File1
  // and File2 become the lines of the list. No file types are passed this time.
  EXPECT_TRUE(RunOpenDocumentDialog("Open", false, path, type, editor, nullptr, &files));
  EXPECT_EQ(path, "/work");
  EXPECT_EQ(type, "H");
  EXPECT_EQ(editor, "Ed");
  EXPECT_EQ(files.Text(), "/work/a.h\n/work/b.h\n");
}

TEST_F(WithHost, WorkspaceProjectsAndFreeDocuments) {
  IPtr<IWorkspace> workspace = GetWorkspace();
  ASSERT_TRUE(workspace);
  auto project = Host.OpenProject(QUILL_TEST_DATA "/host/demo.qprj");
  std::string main = QUILL_TEST_DATA "/host/src/main.c";

  // The project is found from the document's path alone; a path that no open project contains
  // gives a null result.
  IPtr<IProject> owner = GetProjectOfDocument(main);
  ASSERT_TRUE(owner);
  std::string full;
  owner->DM_ProjectFullPath(full);
  EXPECT_EQ(full, QUILL_TEST_DATA "/host/demo.qprj");
  EXPECT_FALSE(GetProjectOfDocument("/elsewhere/x.c"));

  // A document is free when no project contains it, whether or not it was added to the free
  // documents.
  EXPECT_TRUE(IsFreeDocument("/elsewhere/x.c"));
  EXPECT_FALSE(IsFreeDocument(main));
  Host.Workspace().FreeDocuments().AddDocument("/loose/notes.txt");
  EXPECT_TRUE(IsFreeDocument("/loose/notes.txt"));

  auto embedded = classlib::Supports<IEmbeddedProject>(owner);
  ASSERT_TRUE(embedded);
  IPtr<IOptionsStorage> storage;
  owner->DM_OptionsStorage(storage);
  std::string value;
  // "none" is the default for a missing parameter, so ZX-100 must come from the project file.
  storage->GetExternalParameterValue("KYV", "DeviceName", "none", value);
  EXPECT_EQ(value, "ZX-100");
  EXPECT_FALSE(project->Modified());
  storage->ModifyExternalParameter("KYV", "DeviceName", "ZX-100");
  EXPECT_FALSE(project->Modified());  // the same value changes nothing
  storage->ModifyExternalParameter("KYV", "DeviceName", "ZX-200");
  EXPECT_TRUE(project->Modified());
  // The changed value keeps its place in the section; nothing is added at the end.
  storage->GetSectionText("KYV", value);
  EXPECT_EQ(value, "ToolchainName=GNU ARM\nDeviceName=ZX-200\n");

  EXPECT_TRUE(WSMServer());
  IPtr<IReleaseManager> release = GetReleaseManager();
  ASSERT_TRUE(release);
  bool running = true;
  release->IsReleaseRunning(running);
  EXPECT_FALSE(running);
}

TEST_F(WithHost, MessagesAndOutputPanels) {
  IPtr<IWorkspace> workspace = GetWorkspace();
  IPtr<IMessagesManager> messages;
  workspace->DM_MessagesManager(messages);
  messages->AddMessage("[Error]", "main.c:3: oops", "Quillmark", "/d/main.c", "TextEdit:Goto", "Line=3", 3, false,
                       "Help:Show", "Topic=x");
  messages->AddMessage("[Info]", "Build Started", "", "", "", "", 0, false, "", "");
  // The true makes this message take the place of the one before it: four messages are added but
  // three rows remain, and rows[1] is "Build Successful".
  messages->AddMessage("[Info]", "Build Successful", "", "", "", "", 0, true, "", "");
  // The fields are separated by "|", so the "&" in the text needs no special form. The second
  // argument becomes the row's CallBackParameters.
  messages->AddMessageParametric("Class=Flow|Text=Place & Route|Source=Stage|Document=d|CallBackProcess=P|ImageIndex=71",
                                 "X=1");
  const auto& rows = Host.Workspace().Messages().Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Class, "[Error]");
  EXPECT_EQ(rows[0].CallBackParameters, "Line=3");
  EXPECT_EQ(rows[0].ImageIndex, 3);
  EXPECT_EQ(rows[0].CallBackProcess2, "Help:Show");
  EXPECT_EQ(rows[0].CallBackParameters2, "Topic=x");
  EXPECT_EQ(rows[1].Text, "Build Successful");
  EXPECT_EQ(rows[2].Text, "Place & Route");
  EXPECT_EQ(rows[2].ImageIndex, 71);
  EXPECT_EQ(rows[2].CallBackParameters, "X=1");

  workspace->DM_AddOutputLine("gcc -c main.c", false);
  workspace->DM_AddOutputLine("ok", false);
  int32_t chars = 0;
  workspace->DM_GetOutputCharCount(chars);
  // Each line counts one more character than its text: 13 + 1 for the command and 2 + 1 for "ok".
  EXPECT_EQ(chars, 14 + 3);
  workspace->DM_ClearOutputLines();
  workspace->DM_GetOutputCharCount(chars);
  EXPECT_EQ(chars, 0);
}

TEST_F(WithHost, NotificationsReachTheHost) {
  IPtr<IClient> client = Client();
  auto notification = classlib::MakeInterfaced<TViewNotification>(301);
  client->BroadcastNotification(static_cast<IViewNotification*>(notification.Get()));
  auto module = classlib::MakeInterfaced<TModuleNotification>("TextEdit", 5);
  client->BroadcastNotification(static_cast<IModuleNotification*>(module.Get()));
  const auto& received = Host.Client().Notifications();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].Code, 301);
  EXPECT_EQ(received[1].Code, 5);
  // For a module notification the text is the name of the module it is about.
  EXPECT_EQ(received[1].Text, "TextEdit");
}

TEST_F(WithHost, UniqueDocumentNames) {
  fs::path folder = fs::temp_directory_path() / ("qm-names-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::path previous = fs::current_path();
  // A new document would be saved in the current folder, so the test moves to an empty one of its
  // own. It must move back before that folder is removed.
  fs::current_path(folder);
  IPtr<IServerDocument> opened;
  host::TServerModule* text = Host.Client().FindModule("TextEdit");
  if (!text) {
    // The text editor may not have been started yet; FindModule finds it only afterwards.
    bool started = false;
    Host.Client().StartServer("TextEdit", started);
    text = Host.Client().FindModule("TextEdit");
  }
  text->Open("TEXT", "/one/Caption1.ext");
  text->Open("TEXT", "/other/folder/CAPTION2.EXT");
  // Open documents count by their name alone, whatever their folder and letter case: Caption1.ext
  // and CAPTION2.EXT take 1 and 2. The free document then takes 3, and the file on disk takes 4.
  EXPECT_EQ(MakeUniqueDocumentName("Caption", "ext"), "Caption3.ext");
  Host.Workspace().FreeDocuments().AddDocument("/loose/caption3.ext");
  EXPECT_EQ(MakeUniqueDocumentName("Caption", "ext"), "Caption4.ext");
  // A file of that name in the folder where the new document would be saved is taken too.
  std::ofstream("Caption4.ext") << "";
  EXPECT_EQ(MakeUniqueDocumentName("Caption", "ext"), "Caption5.ext");
  fs::current_path(previous);
  fs::remove_all(folder);
}

TEST_F(WithHost, NewDocumentsAndTheReportEditor) {
  IPtr<IServerDocument> created = CreateNewDocumentFromDocumentKind("C", true);
  ASSERT_TRUE(created);
  std::string name;
  created->GetFileName(name);
  EXPECT_EQ(name, "Source1.c");
  bool shown = false;
  created->GetIsShown(shown);
  EXPECT_TRUE(shown);
  // An unknown kind gives a null document. The check after it leaves out the second argument and
  // gets null even for the known kind C, because the request then goes to the workspace.
  EXPECT_FALSE(CreateNewDocumentFromDocumentKind("NOSUCHKIND", true));
  EXPECT_FALSE(CreateNewDocumentFromDocumentKind("C"));  // the workspace makes no new documents here

  std::string report = QUILL_TEST_DATA "/host/demo.qprj";
  // A file that does not exist must be passed over quietly.
  RunReportEditorWithFile("/nonexistent/report.txt", "");
  RunReportEditorWithFile(report, "Text");
  IPtr<IServerDocument> document;
  Client()->GetDocumentByPath(report, document);
  ASSERT_TRUE(document);
  document->GetIsShown(shown);
  EXPECT_TRUE(shown);
  // Open once more, now in the text editor: it goes to the top of the document.
  Host.Client().FindModule("Brackwold")->DestroyDocument(document.Get());
  std::string kindPath = QUILL_TEST_DATA "/host/malformed.qprj";
  host::TServerModule* text = Host.Client().FindModule("TextEdit");
  // Opened beforehand, so the report call meets a document that the text editor already has, and
  // the log must hold exactly one command.
  text->Open("TEXT", kindPath);
  RunReportEditorWithFile(kindPath, "");
  EXPECT_EQ(text->Commands().Commands(), std::vector<std::string>{"TextEdit:MoveCursorToTopOfDocument"});
}

TEST_F(WithHost, LibraryKindsFromTheHost) {
  EXPECT_TRUE(IsIntLibrary("/libs/Parts.IntLib"));
  EXPECT_TRUE(IsDBLibrary("/libs/Parts.DbLib"));
  EXPECT_TRUE(IsDBLibrary("/libs/Parts.SVNDbLib"));
  EXPECT_TRUE(IsCompositeLibrary("/libs/Parts.DesignLib"));
  EXPECT_FALSE(IsCompositeLibrary("/libs/main.c"));
  // An integrated library is identified by its name alone, so R1 is dropped; a database library
  // keeps it, as "Parts/R1".
  EXPECT_EQ(CalculateLibraryIdentifier(eLibIdentifierKind_NameNoType, "/libs/Parts.IntLib", "R1"), "Parts");
  EXPECT_EQ(CalculateLibraryIdentifier(eLibIdentifierKind_NameNoType, "/libs/Parts.DbLib", "R1"), "Parts/R1");
  // The folder goes, while the extension stays because the kind asks for the type. The extension
  // is also what tells the two kinds apart in the checks below.
  EXPECT_EQ(ConvertLibraryIdentifier(eLibIdentifierKind_NameWithType, "/libs/Parts.DbLib/R1"), "Parts.DbLib/R1");
  EXPECT_EQ(GetLibIdentifierKindFromIdentifier("Parts"), eLibIdentifierKind_NameNoType);
  EXPECT_EQ(GetLibIdentifierKindFromIdentifier("Parts.IntLib"), eLibIdentifierKind_NameWithType);
}
