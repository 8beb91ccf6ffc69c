// What scripts see of the class library and the host client layer: the routine tables, the string lists,
// who owns an object a script holds, the host's interfaces and the names that two registrations claim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "bindings/rtl/rtl_bindings.h"
#include "classlib/string_list.h"
#include "platform/registry_store.h"
#include "rtl/folders.h"
#include "rtl/notifications.h"
#include "host/stub/host.h"
#include "host/stub/interface_bases.h"
#include "host/stub/workspace.h"
#include "tests/bindings/script_runs.h"
#include "tests/support/child_run.h"
#include "tests/rtl/helper/host_in_process.h"
#include "script/binding.h"
#include "script/registry.h"
#include "toolchain/makefile_generator.h"
#include "toolchain/project.h"

namespace {

using bindings_test::RunMain;
using script::Variant;

std::string TextOf(const std::string& expression) {
  return RunMain("function Main; begin Result := " + expression + "; end;").AsString();
}

std::string ErrorOf(const std::string& source) {
  try {
    RunMain(source);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

// Each expected text worked out from the routine's definition in the class library or the host layer.
TEST(LibraryBindings, RoutinesAsScriptsCallThem) {
  const struct {
    const char* Expression;
    const char* Expected;
  } cases[] = {
      {"IntToStr(-42)", "-42"},
      // the documents bar's grouping by its texts
      {"IntToStr(StringToDocBarGrouping('true'))", "1"},
      {"IntToStr(StringToDocBarGrouping('1'))", "1"},
      {"IntToStr(StringToDocBarGrouping('By Project'))", "2"},
      {"IntToStr(StringToDocBarGrouping('by document kind'))", "1"},
      {"IntToStr(StringToDocBarGrouping('x'))", "0"},
      {"DocBarGroupingToString(dbgByProject)", "By Project"},
      {"DocBarGroupingToString(dbgByDocKind)", "By Document Kind"},
      {"IntToHex(255, 4)", "00FF"},
      {"IntToHex(-1, 2)", "FFFFFFFF"},
      {"IntToStr(StrToInt(' 17') + 1)", "18"},
      {"IntToStr(StrToIntDef('x', 7))", "7"},
      {"IntToStr(StrToIntDef('$1F', 7))", "31"},
      {"FloatToStr(2.5)", "2.5"},
      {"FloatToStr(StrToFloat('1.25') * 2)", "2.5"},
      {"BoolToStr(True)", "-1"},
      {"BoolToStr(False, True)", "False"},
      {"UpperCase('aBc1') + LowerCase('DeF')", "ABC1def"},
      {"'[' + Trim('  a b ') + '|' + TrimLeft(' x ') + '|' + TrimRight(' y ') + ']'", "[a b|x | y]"},
      {"IntToStr(CompareText('abc', 'ABD'))", "-1"},
      {"BoolToStr(SameText('Make', 'MAKE'), True)", "True"},
      {"StringReplace('a.b.c', '.', '/', [rfReplaceAll])", "a/b/c"},
      {"StringReplace('a.b.c', '.', '/', 0)", "a/b.c"},
      {"StringReplace('xXx', 'x', '-', [rfIgnoreCase])", "-Xx"},
      {"StringReplace('xXx', 'x', '-', [rfReplaceAll, rfIgnoreCase])", "---"},
      {"QuotedStr('it''s')", "'it''s'"},
      {"StringOfChar('-', 3)", "---"},
      {"Format('%d|%5d|%-5d|%.3f|%s', [7, 42, 42, 3.14159, 'x'])", "7|   42|42   |3.142|x"},
      {"Format('%x %8.2f', [255, 2.5])", "FF     2.50"},  // hex digits are upper-case
      {"ExtractFileName('src/sub\\main.c') + '|' + ExtractFileExt('a/b.tar.gz')", "main.c|.gz"},
      {"ExtractFilePath('src\\sub/main.c') + '|' + ExtractFileDir('src\\sub/main.c')", "src\\sub/|src\\sub"},
      {"ChangeFileExt('out/app.elf', '.hex')", "out/app.hex"},
      {"IncludeTrailingPathDelimiter('out') + '|' + IncludeTrailingBackslash('out\\')", "out/|out\\"},
      {"ExcludeTrailingPathDelimiter('out/')", "out"},
      {"FormatDateTime('yyyy-mm-dd hh:nn', 45000.5)", "2023-03-15 12:00"},
      {"IntToStr(faReadOnly + faDirectory) + ' ' + IntToStr(faAnyFile)", "17 63"},
      {"GetHexStringFromByte(171) + HexW(4660) + ' ' + BinaryB(5) + ' ' + OctalB(8)", "AB1234 00000101 010"},
      {"PadLeft('ab', 4) + '|' + PadRight('ab', 4) + '|'", "  ab|ab  |"},
      {"GetUnixFileName('src\\drv\\uart.c') + ' ' + AddSlash('out')", "src/drv/uart.c out/"},
      {"EncodeParameterString('a|b=c')", "a[]b{}c"},
      // TrimPChar: only code 32 is a blank; the text ends at its first NUL, as a zero-terminated one does
      {"'[' + TrimPChar('  a b ' + Chr(9) + ' ') + ']'", "[a b \t]"},
      {"'[' + TrimPChar('   ') + '|' + TrimPChar('') + ']'", "[|]"},
      {"'[' + TrimPChar(' x ' + Chr(0) + ' y ') + ']'", "[x]"},
      // per channel: round((0 * 76 + 255 * 179) / 255) = $B3; each channel doubled
      {"IntToStr(MixColors(0, $FFFFFF)) + ' ' + IntToHex(ScaleColor($102030, 2), 6)", "11776947 204060"},
      {"BoolToStr(CheckAgainstWildCard('*.c', 'main.c'), True) + BoolToStr(IsBusString('D[0..7]'), True)", "TrueTrue"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextOf(c.Expression), c.Expected) << c.Expression;
}

TEST(LibraryBindings, VarParametersAndDefaults) {
  EXPECT_EQ(RunMain("function Main; var V; begin if GetState_Parameter('A=1|B=2', 'B', V) then Result := V; end;")
                .AsString(),
            "2");
  EXPECT_EQ(RunMain("function Main; var P; begin P := 'A=1'; SetState_Parameter(P, 'B', 'x'); Result := P; end;")
                .AsString(),
            "A=1|B=x");
  // the cursor has a default: both counts are accepted
  EXPECT_EQ(ErrorOf("function Main; begin BeginHourGlass; BeginHourGlass(-11); EndHourGlass; EndHourGlass; end;"),
            "no error");
}

TEST(LibraryBindings, RoutineErrors) {
  EXPECT_NE(ErrorOf("function Main; begin Result := StrToInt('12x'); end;").find("'12x' is not a valid integer value"),
            std::string::npos);
  EXPECT_NE(ErrorOf("function Main; begin Result := Format('%d', [True]); end;").find("invalid or incompatible"),
            std::string::npos);
  // a routine with defaults takes one or two arguments
  EXPECT_NE(ErrorOf("function Main; begin Result := BoolToStr(True, True, True); end;").find("Bad parameters count"),
            std::string::npos);
}

TEST(LibraryBindings, StringLists) {
  const std::string source =
      "function Main; var L, M; begin\n"
      "  L := TStringList.Create;\n"
      "  L.Sorted := True; L.Duplicates := dupIgnore;\n"
      "  L.Add('pear'); L.Add('Apple'); L.Add('pear'); L.Add('fig');\n"
      "  Result := IntToStr(L.Count) + ':' + L.CommaText + ':' + L[0] + ':' + IntToStr(L.IndexOf('FIG'));\n"
      "  M := TStringList.Create;\n"
      "  M.CommaText := 'a=1, \"b c=2\",d';\n"
      "  Result := Result + '|' + IntToStr(M.Count) + ':' + M.Values['b c'] + ':' + M.Names[0] + ':' + M.Strings[2];\n"
      "  M.Values['a'] := '9'; M.Delete(2); M.Insert(0, 'z');\n"
      "  Result := Result + '|' + M.CommaText + ':' + M.ValueFromIndex(1) + ':' + IntToStr(M.IndexOfName('b c'));\n"
      "  M.Clear; M.Delimiter := ';'; M.QuoteChar := '''';\n"
      "  M.DelimitedText := 'x;''y z'';w';\n"
      "  Result := Result + '|' + IntToStr(M.Count) + ':' + M[1] + ':' + M.DelimitedText;\n"
      "  M.Assign(L); M.AddStrings(L);\n"
      "  Result := Result + '|' + IntToStr(M.Count) + ':' + M.ClassName;\n"
      "  M.Free; L.Free;\n"
      "end;";
  EXPECT_EQ(RunMain(source).AsString(),
            "3:Apple,fig,pear:Apple:1"
            "|3:2:a:d"
            "|z,a=9,\"b c=2\":9:2"
            "|3:y z:x;'y z';w"
            "|6:TStringList");
}

TEST(LibraryBindings, StringListErrors) {
  EXPECT_NE(ErrorOf("function Main; var L; begin L := TStringList.Create; Result := L[0]; end;")
                .find("List index out of bounds (0)"),
            std::string::npos);
  EXPECT_NE(ErrorOf("function Main; var L; begin L := TStringList.Create; L.Duplicates := 5; end;")
                .find("Duplicates: 5"),
            std::string::npos);
}

// Lock-file names and address splitting, worked out from the routines' definitions; no address is followed.
TEST(LibraryBindings, LocksAndAddresses) {
  EXPECT_EQ(TextOf("GetLockFileName('prj/board.PcbDoc')"), "prj/~$board.PcbDoc_loc");
  EXPECT_EQ(TextOf("BoolToStr(IsWebProtocol('HTTPS'), True) + BoolToStr(IsWebProtocol('file'), True)"), "TrueFalse");
  EXPECT_EQ(TextOf("GetViewAddress(nil) + '|' + BoolToStr(ViewMatchesAddress(nil, 'a'), True)"), "|False");
  const struct {
    const char* Address;
    const char* Expected;
  } splits[] = {
      // a name with a folder is its own help file, kept in its case for a case-sensitive file system
      {"help/Guide.pdf#page=12", "True help/Guide.pdf 12"},
      {"help/Guide.pdf#PAGE=x", "True help/Guide.pdf -1"},
      {"help/Guide.pdf", "False help/Guide.pdf 0"},
  };
  for (const auto& c : splits)
    EXPECT_EQ(RunMain(std::string("function Main; var A, P; begin A := '") + c.Address +
                      "'; P := 0; Result := BoolToStr(SplitPdfPageAddress(A, P), True) + ' ' + A + ' ' + "
                      "IntToStr(P); end;")
                  .AsString(),
              c.Expected)
        << c.Address;
  EXPECT_EQ(RunMain("function Main; var C, U; begin C := 'x'; U := 'y'; Result := "
                    "BoolToStr(IsFileLockedByOther('nowhere/x.c', C, U), True) + '[' + C + U + ']'; end;")
                .AsString(),
            "False[]");
}

// A host stream from a script: filled and written only through the host's files.
TEST(LibraryBindings, HostStream) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qm-bind-vfs-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in.txt", std::ios::binary) << "loaded text";
  {
    hostinprocess::THostInProcess bound;
    EXPECT_EQ(RunMain("function Main; var S; begin S := TVFS_Stream.Create('', $FF00); S.LoadFromFile('" +
                      (dir / "in.txt").string() +
                      "'); Result := IntToStr(S.Size) + ' ' + IntToStr(S.Seek(-4, 2)) + ' ' + S.ClassName; "
                      "S.Size := 4; S.SaveToFile('" + (dir / "out.txt").string() + "'); S.Free; end;")
                  .AsString(),
              "11 7 TVFS_Stream");
    std::ifstream in(dir / "out.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "load");
    EXPECT_NE(ErrorOf("function Main; var S; begin S := TVFS_Stream.Create('', $FF00); S.Seek(0, 3); end;")
                  .find("Seek: 3 is no origin"),
              std::string::npos);
  }
  fs::remove_all(dir);
}

// The folder routines in a world of their own: installation, registry store and configuration folder.
TEST(LibraryBindings, FoldersAndKeys) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qm-bind-folders-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "registry");
  fs::create_directories(root / "config");  // only the last level is made
  fs::create_directories(root / "inst/System");
  std::ofstream(root / "inst/System/PrefFolder.ini")
      << "[Preference Location]\nApplication=Mine\n[Previous Locations]\nName1=Old\nApplication1=OldApp\n"
         "Security1=OldSec\n";
  std::map<std::string, std::string> saved;
  for (const char* name : {"QUILLMARK_REGISTRY", "XDG_CONFIG_HOME"})
    if (const char* old = std::getenv(name)) saved[name] = old;
  setenv("QUILLMARK_REGISTRY", (root / "registry").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  rtl::SetInstallationFolder((root / "inst").string());
  rtl::ResetPreferenceLocations();
  platform::ClearRegistryCache();

  const std::string inst = (root / "inst").string(), config = (root / "config").string();
  EXPECT_EQ(TextOf("SpecialKey_SoftwareQuorinAppQel"), "Software\\Mine\\Corvantis");
  EXPECT_EQ(TextOf("GetInstalledUpdatesKey"), "\\Software\\QuorinValdrenLarkfall");
  EXPECT_EQ(TextOf("IntToStr(GetPrevSettings_Count) + '[' + GetPrevSettings_Name(5) + ']'"), "1[]");
  EXPECT_EQ(TextOf("SpecialFolder_QuorinSystemTasksPages"), inst + "/System/NavPages/Tasks/");
  EXPECT_EQ(TextOf("SpecialFolder_QuorinLibraryVerificVHDL87"), inst + "/Library/VHDL/VHDL87/");
  EXPECT_EQ(TextOf("SpecialFolder_ProgramFiles + SpecialFolder_RecycleBin"), "/opt");
  EXPECT_EQ(TextOf("SpecialFolder_ApplicationData"), config);
  EXPECT_EQ(TextOf("SpecialFolder_Recovery"), config + "/Mine/Recovery/");
  EXPECT_EQ(TextOf("SpecialFolder_QuorinApplicationData"), config + "/Mine");
  EXPECT_TRUE(fs::is_directory(config + "/Mine"));

  for (const char* name : {"QUILLMARK_REGISTRY", "XDG_CONFIG_HOME"})
    if (saved.count(name))
      setenv(name, saved[name].c_str(), 1);
    else
      unsetenv(name);
  rtl::SetInstallationFolder("");
  rtl::ResetPreferenceLocations();
  platform::ClearRegistryCache();
  fs::remove_all(root);
}

// ---- who owns an object a script holds ----

int gTracked = 0, gDestroyed = 0;
classlib::TStringList gBorrowed;

class OwnershipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    script::bind::RegisterRoutine("TestTrack", [](classlib::TObject* o) {
      ++gTracked;
      o->AddDestroyNotification([](classlib::TObject*) { ++gDestroyed; });
    });
    script::bind::RegisterRoutine("TestBorrowedList", [] { return static_cast<classlib::TStrings*>(&gBorrowed); });
    script::bind::RegisterRoutine("TestNewList", [] { return std::make_unique<classlib::TStringList>(); });
  }
  void SetUp() override { gTracked = gDestroyed = 0; }
};

TEST_F(OwnershipTest, ListsNeverFreedGoWithTheirLastReference) {
  RunMain(
      "function Main; var I, L; begin\n"
      "  for I := 1 to 10000 do begin L := TStringList.Create; L.Add('x'); TestTrack(L); end;\n"
      "end;");
  EXPECT_EQ(gTracked, 10000);
  EXPECT_EQ(gDestroyed, 10000);
}

TEST_F(OwnershipTest, FreeAndUseAfterFree) {
  EXPECT_NE(ErrorOf("function Main; var L; begin\n"
                    "  L := TStringList.Create; TestTrack(L); L.Free;\n"
                    "  Result := L.Count;\n"
                    "end;")
                .find("line 3: Object is nil"),
            std::string::npos);
  EXPECT_EQ(gDestroyed, 1);
  // CreateObject and the constructor hand over the same object once
  RunMain("function Main; var L; begin L := CreateObject(TStringList); TestTrack(L); L.Free; end;");
  EXPECT_EQ(gDestroyed, 2);
}

// A routine's result that the caller owns belongs to the script, as a constructor's does.
TEST_F(OwnershipTest, AnOwnedResultGoesWithTheScriptsReference) {
  RunMain("function Main; var L; begin L := TestNewList; TestTrack(L); L.Add('x'); end;");
  EXPECT_EQ(gDestroyed, 1);
  RunMain("function Main; var L; begin L := TestNewList; TestTrack(L); L.Free; end;");
  EXPECT_EQ(gDestroyed, 2);
}

TEST_F(OwnershipTest, FreeOfABorrowedListIsRefused) {
  gBorrowed.Clear();
  gBorrowed.Add("kept");
  EXPECT_NE(ErrorOf("function Main; var L; begin L := TestBorrowedList; L.Add('more'); L.Free; end;")
                .find("line 1: Free refused: the script did not create this TStringList"),
            std::string::npos);
  EXPECT_EQ(gBorrowed.CommaText(), "kept,more");
}

// ---- the layer's calling forms ----

classlib::HRESULT FailingStatus(int32_t& Result) {
  Result = 5;
  return classlib::E_UNEXPECTED;
}
classlib::HRESULT GoodStatus(int32_t A, int32_t& Result) {
  Result = A * 2;
  return classlib::S_OK;
}

TEST(LibraryBindings, StatusRoutinesGiveAnEmptyResultOnFailure) {
  script::bind::RegisterStatusRoutine("TestFailingStatus", FailingStatus);
  script::bind::RegisterStatusRoutine("TestGoodStatus", GoodStatus);
  EXPECT_TRUE(RunMain("function Main; begin Result := TestFailingStatus; end;").IsEmpty());
  EXPECT_EQ(RunMain("function Main; begin Result := TestGoodStatus(21); end;").AsInteger(), 42);
}

// A project of the host that serves two methods, one of them its parent interface's; every other answers
// "Not implemented".
class TTestProject : public classlib::TInterfacedObject, public host::TProjectBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IProject, rtl::IDMObject)
 public:
  classlib::HRESULT DM_ProjectFullPath(std::string& Result) override {
    Result = "/work/boards/blinky.PrjEmb";
    return classlib::S_OK;
  }
  classlib::HRESULT DM_LocationString(std::string& Result) override {
    Result = "at home";
    return classlib::S_OK;
  }
  classlib::HRESULT DM_IndexOfSourceDocument(const std::string& Filename, int32_t& Result) override {
    Result = Filename == "main.c" ? 3 : -1;
    return classlib::S_OK;
  }
};

TEST(LibraryBindings, HostInterfaceMethods) {
  classlib::IPtr<rtl::IProject> project(new TTestProject);
  script::bind::RegisterRoutine("TestProject", [project] { return project; });
  EXPECT_EQ(TextOf("TestProject.DM_ProjectFullPath"), "/work/boards/blinky.PrjEmb");
  EXPECT_EQ(TextOf("TestProject.DM_LocationString"), "at home");
  EXPECT_EQ(TextOf("IntToStr(TestProject.DM_IndexOfSourceDocument('main.c'))"), "3");
  EXPECT_NE(ErrorOf("function Main; begin Result := TestProject.DM_ProjectFileName; end;").find("Not implemented"),
            std::string::npos);
}

// A notification that a script makes reaches the host through its client, with what its typed interface
// carries.
TEST(LibraryBindings, ANotificationMadeByAScriptReachesTheHost) {
  host::THost h;
  classlib::IPtr<rtl::IClient> client(h.ClientPtr().Get());
  script::bind::RegisterRoutine("TestClient", [client] { return client; });
  RunMain(
      "function Main; begin TestClient.BroadcastNotification(TModuleNotification.Create('Kelvra', 4)); "
      "TestClient.BroadcastNotification(TViewNotification.Create(301)); "
      "TestClient.BroadcastNotification(TNotificationWithCode.Create(9)); end;");
  const auto& received = h.Client().Notifications();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].Code, 4);
  EXPECT_EQ(received[0].Text, "Kelvra");
  EXPECT_EQ(received[1].Code, 301);
  EXPECT_EQ(received[1].Text, "");
  // a plain notification answers no typed interface
  EXPECT_EQ(received[2].Code, 0);
  int32_t code = 0;
  ASSERT_NE(received[2].Notification, nullptr);
  EXPECT_FALSE(classlib::Supports<rtl::IViewNotification>(received[2].Notification.Get()));
  EXPECT_EQ(dynamic_cast<rtl::TNotificationWithCode*>(received[2].Notification.Get())->GetCode(code), classlib::S_OK);
  EXPECT_EQ(code, 9);
}

// Host methods whose parameters have no script form, read off the interface declarations: window handles
// and object addresses (uintptr_t), and text buffers the callee writes into (char*).
TEST(LibraryBindings, HostMethodsLeftOut) {
  std::vector<std::string> leftOut = bindings::HostMethodsLeftOut();
  std::sort(leftOut.begin(), leftOut.end());
  const std::vector<std::string> expected = {
      "IClient.GetApplicationHandle",         "IClient.GetMainWindowHandle",
      "IClient.GetRealMainWindowHandle",      "ICommandLauncher.GetCommandState",
      "ICommandLauncher.LaunchCommand",       "IDMObject.DM_ObjectAdress",
      "IDMObject.DM_SCHObjectHandle",         "IExternalForm.GetHandle",
      "IExternalFormHolder.GetParentWindow",  "IExternalFormHolder.SetDialogHandle",
      "INavigationSystem.RegisterNavigationProvider", "INavigationSystem.UnregisterNavigationProtocol",
      "IProcessLauncher.GetCommandState",
      "IProcessLauncher.PostMessage",         "IProcessLauncher.SendMessage",
      "IServerModule.GetHandle"};
  EXPECT_EQ(leftOut, expected);
}

// ---- every table line ----

struct TLine {
  enum TKind { kRoutine, kConstant, kMethod, kProperty, kConstructor, kLeftOut, kAlias } Kind;
  std::string Class, Name, Target;
};

std::vector<TLine> TableLines() {
  std::vector<TLine> lines;
#define QB_CONSTANT(Name, ...) lines.push_back({TLine::kConstant, "", #Name, ""});
#define QB_ROUTINE(Name, ...) lines.push_back({TLine::kRoutine, "", #Name, ""});
#define QB_DEFAULTS(Name, ...) lines.push_back({TLine::kRoutine, "", #Name, ""});
#define QB_STATUS(Name, ...) lines.push_back({TLine::kRoutine, "", #Name, ""});
#define QB_ALIAS(Alias, Target) lines.push_back({TLine::kAlias, "", #Alias, #Target});
#define QB_LEFT_OUT(Name, Reason) lines.push_back({TLine::kLeftOut, "", #Name, ""});
#define QB_CONSTRUCTOR(Class, Name, ...) lines.push_back({TLine::kConstructor, #Class, #Name, ""});
#define QB_CLASS_FUNCTION(Class, Name, ...) lines.push_back({TLine::kMethod, #Class, #Name, ""});
#define QB_METHOD(Class, Name, ...) lines.push_back({TLine::kMethod, #Class, #Name, ""});
#define QB_PROPERTY(Class, Name, ...) lines.push_back({TLine::kProperty, #Class, #Name, ""});
#define QB_INDEXED(Class, Name, ...) lines.push_back({TLine::kProperty, #Class, #Name, ""});
#define QB_SLOT(Interface, Name, ...)
#include "bindings/classlib/classes.def"
#include "bindings/classlib/sysutils.def"
#include "bindings/rtl/host_modules.def"
#include "bindings/rtl/host_services.def"
#include "bindings/rtl/host_calls.def"
#include "bindings/rtl/file_search.def"
#include "bindings/rtl/files_and_time.def"
#include "bindings/rtl/workspace.def"
#include "bindings/rtl/bitmaps.def"
#include "bindings/rtl/files_and_system.def"
#include "bindings/rtl/number_format.def"
#include "bindings/rtl/string_utils.def"
#include "bindings/rtl/string_lists.def"
#include "bindings/rtl/folders.def"
#include "bindings/rtl/navigation.def"
#include "bindings/rtl/archives.def"
#include "bindings/rtl/vfs_stream.def"
#include "bindings/rtl/notifications.def"
  return lines;
}

#ifdef QUILL_DSRUN
// dsrun maps neither the zip nor the font library, nor what they pull in, when it starts: they are loaded at
// their first use; nor the C++ library and the XML parser, which are linked in. The loader lists what it maps
// and stops when asked to trace.
TEST(LibraryBindings, DsrunStartsWithoutTheZipAndFontLibraries) {
  const bindings_test::TRun run = bindings_test::RunScriptFile(
      QUILL_DSRUN, "unused.pas", std::vector<std::string>{"LD_TRACE_LOADED_OBJECTS=1"});
  ASSERT_NE(run.Output.find("libc.so"), std::string::npos) << run.Output;
  for (const char* library : {"libzip.so", "libfontconfig.so", "libcrypto.so", "libfreetype.so", "libstdc++.so",
                              "libpugixml.so", "libgcc_s.so"})
    EXPECT_EQ(run.Output.find(library), std::string::npos) << library << " in\n" << run.Output;
}
#endif

TEST(LibraryBindings, EveryTableLineIsRegistered) {
  for (const TLine& line : TableLines()) {
    const classlib::TClass* cls = line.Class.empty() ? nullptr : script::FindRegisteredClassByName(line.Class);
    switch (line.Kind) {
      case TLine::kConstant: EXPECT_NE(script::FindScriptConstant(line.Name), nullptr) << line.Name; break;
      case TLine::kRoutine: EXPECT_NE(script::FindScriptMethod(nullptr, line.Name), nullptr) << line.Name; break;
      case TLine::kLeftOut: EXPECT_EQ(script::FindScriptMethod(nullptr, line.Name), nullptr) << line.Name; break;
      case TLine::kAlias: {
        // an alias is its target under a second name
        script::TMethodInfo* alias = script::FindScriptMethod(nullptr, line.Name);
        script::TMethodInfo* target = script::FindScriptMethod(nullptr, line.Target);
        ASSERT_NE(alias, nullptr) << line.Name;
        ASSERT_NE(target, nullptr) << line.Target;
        EXPECT_EQ(alias->ParamCount, target->ParamCount) << line.Name;
        EXPECT_EQ(alias->Kind, target->Kind) << line.Name;
        const std::string argument = alias->ParamCount == 1 ? "(200)" : "('out')";
        EXPECT_EQ(TextOf(line.Name + argument), TextOf(line.Target + argument)) << line.Name;
        break;
      }
      case TLine::kConstructor:
      case TLine::kMethod: {
        ASSERT_NE(cls, nullptr) << line.Class;
        script::TMethodInfo* m = script::FindScriptMethod(cls, line.Name);
        ASSERT_NE(m, nullptr) << line.Class << "." << line.Name;
        EXPECT_EQ(m->Kind == script::rkConstructor, line.Kind == TLine::kConstructor) << line.Name;
        break;
      }
      case TLine::kProperty:
        ASSERT_NE(cls, nullptr) << line.Class;
        EXPECT_NE(script::FindScriptProperty(cls, line.Name), nullptr) << line.Class << "." << line.Name;
        break;
    }
  }
}

// The engine's "Continue execution?" box after a script error is the class library's box: in test mode it
// writes its line and ends the run instead of waiting for a click (the test mode ends the process: a child
// runs it).
TEST(LibraryBindings, InTestModeTheScriptErrorBoxEndsTheRun) {
  auto [output, exitCode] = childrun::RunInTestMode([] {
    script::TDCScripter s;  // no error handler of its own: the box asks whether to go on
    s.SetLanguage("DelphiScript");
    s.SetScriptText("var A; begin A := 0; A := 1 div A; end.");
    Variant r;
    s.CallFunction("", r);
  });
  EXPECT_EQ(output, "Running modal dialog TMessageForm Quillmark\n");
  EXPECT_EQ(exitCode, 1);
}

// A script's message box names its caption, or its kind when the caption is left out or empty; in test mode
// the box writes its line and ends the run.
TEST(LibraryBindings, MessageBoxesTakeACaption) {
  const struct {
    const char* Call;
    const char* Line;
  } cases[] = {
      {"ShowWarning('x', 'Check')", "ShowDialogWithCaption withCheck x\n"},
      {"ShowWarning('x', '')", "ShowDialogWithCaption withWarning x\n"},
      {"ShowWarning('x')", "ShowDialogWithCaption withWarning x\n"},
      {"ShowError('disk full', 'Saving')", "ShowDialogWithCaption withSaving disk full\n"},
      {"ShowError('disk full')", "ShowDialogWithCaption withError disk full\n"},
      {"ShowInfo('done', 'Build')", "ShowDialogWithCaption withBuild done\n"},
      {"ShowInfo('done')", "ShowDialogWithCaption withInformation done\n"},
  };
  for (const auto& c : cases) {
    auto [output, exitCode] = childrun::RunInTestMode([&] { RunMain(std::string("function Main; begin ") + c.Call + "; end;"); });
    EXPECT_EQ(output, c.Line) << c.Call;
    EXPECT_EQ(exitCode, 1) << c.Call;
  }
}

// Global names that a later registration claimed again, in start-up order (the engine, the bindings, the
// toolchain's script interface): the plain name is the first registration's, and each unit keeps its own,
// which a script reaches by the unit's name (Rt_Schematic.CoordUnitToString) or by using the unit
// (tests/data/scripts/bindings/units_*.pas).
TEST(LibraryBindings, NamesRegisteredTwice) {
  const std::vector<std::string> expected = {
      // the host client layer's (Rt_Util: no parameters, the user's country code) and the board units'
      // (RT_PCBProcs: a locale text by id and flag); the host layer registers first
      "GetLocaleData",
      // the schematic routines (Rt_Schematic) register after the board units (RT_PCBProcs): the plain names
      // are the board's unit constants (eMetric 0, eImperial 1), conversions and unit texts
      "eImperial", "eMetric", "CoordToMils", "MilsToCoord", "CoordToMMs", "MMsToCoord", "MetricString",
      "ImperialString", "StringToCoordUnit", "CoordUnitToString",
  };
  EXPECT_EQ(bindings::NamesRegisteredTwice(), expected);
}


// ---- a definition file's scripts ----

namespace fs = std::filesystem;

// The fixture toolchain's makefile macros walk the project's files and the headers of inc with the class
// library's routines, and ask the host project for its file through its interface.
TEST(LibraryBindings, AMakefileScriptUsesTheBindings) {
  const fs::path dir = fs::temp_directory_path() / ("quill_bindings_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(std::string(QUILL_TEST_DATA) + "/bindings/project", dir, fs::copy_options::recursive);
  host::TProjectFile file;
  file.Documents = {"src/main.c", "drivers/uart.c"};
  auto hostProject = classlib::MakeInterfaced<host::TProject>((dir / "listing.qprj").string(), file);
  auto project = toolchain::TProject::Create(static_cast<rtl::IProject*>(hostProject.Get()),
                                             std::string(QUILL_TEST_DATA) + "/bindings/product", "");
  ASSERT_NE(project->CurrentToolchain, nullptr);
  toolchain::TMakefileGenerator::Generate(*project, true);
  std::ifstream in(project->GetMakefilePath());
  std::map<std::string, std::string> macros;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) macros[line.substr(0, eq)] = line.substr(eq + 3);
  }
  EXPECT_EQ(macros["LISTING"], "MAIN.C-0 UART.C-1 h   |2 adc.h board.h");
  EXPECT_EQ(macros["PROJFILE"], "listing.qprj");
  project.reset();
  fs::remove_all(dir);
}

}  // namespace
