// The project option store over an option storage, and the module's own in-memory storage.
#include <gtest/gtest.h>

#include "classlib/exception.h"
#include "test_support.h"
#include "toolchain/load_save_options.h"
#include "toolchain/option_storage_dummy.h"
#include "toolchain/tool_chain.h"

using namespace toolchain;
using classlib::IPtr;
using toolchain_test::MessageRecorder;

namespace {

// Answers the store's questions from public fields, so a test can swap the storage or the current
// toolchain at any time. A Storage left null is a project without one. FileName sets the folder
// that relative names start from: /w/p/src/a.c becomes src/a.c.
class FakeLSProject : public classlib::TInterfacedObject, public ILSProject {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, ILSProject)
 public:
  IPtr<rtl::IOptionsStorage> Storage;
  std::string FileName = "/w/p/demo.qprj";
  TToolChain* Current = nullptr;
  classlib::TStringList Toolchains;

  IPtr<rtl::IOptionsStorage> GetOptionsStorage() override { return Storage; }
  std::string GetProjectFileName() override { return FileName; }
  TToolChain* GetToolchain() override { return Current; }
  // The list stays the project's own, so the pointer is good only while the project lives.
  classlib::TStringList* GetToolchains() override { return &Toolchains; }
  void SetToolchain(TToolChain* tc) override { Current = tc; }
};

// A storage whose section text can be given by hand, and whose calls can be made to fail.
class ScriptedStorage : public TOptionStorageDummy {
 public:
  ScriptedStorage() : TOptionStorageDummy(false, "") {}
  std::string CannedSection, CannedText;
  bool Fail = false;
  // Fail is looked at first, so it wins over a canned text. The section name is compared exactly
  // here, case included; a section that does not match gets the inherited answer.
  classlib::HRESULT GetSectionText(const std::string& ASection, std::string& Result) override {
    if (Fail) return classlib::E_FAIL;
    if (ASection == CannedSection) {
      Result = CannedText;
      return classlib::S_OK;
    }
    return TOptionStorageDummy::GetSectionText(ASection, Result);
  }
};

// Tests declare the fixture before the store, so the store is destroyed first, while the project
// and storage it was opened on still exist.
struct Fixture {
  IPtr<ScriptedStorage> Storage = classlib::MakeInterfaced<ScriptedStorage>();
  IPtr<FakeLSProject> Project = classlib::MakeInterfaced<FakeLSProject>();
  TToolChain Toolchain;
  Fixture() {
    Project->Storage = Storage;
    // The group has no effect until a test points Project->Current at this toolchain. From then on
    // KYV, for example, is written as KYVX.
    Toolchain.Group = "X";
  }
  std::string Get(const std::string& section, const std::string& key, const std::string& def = "<none>") {
    std::string v;
    classlib::OleCheck(Storage->GetExternalParameterValue(section, key, def, v));
    return v;
  }
  // Goes straight to the storage, past the store; called before the store is built, it makes what
  // the store finds at opening.
  void Put(const std::string& section, const std::string& key, const std::string& value) {
    classlib::OleCheck(Storage->AddExternalParameter(section, key, value));
  }
  bool Exists(const std::string& section) {
    bool b = false;
    classlib::OleCheck(Storage->SectionExists(section, b));
    return b;
  }
  // Runs through the scripted GetSectionText, so a canned section gives its canned text here too.
  std::string Text(const std::string& section) {
    std::string t;
    classlib::OleCheck(Storage->GetSectionText(section, t));
    return t;
  }
};

// A vector lets EXPECT_EQ compare a whole list, order included, and print it when it differs.
std::vector<std::string> V(const classlib::TStrings& s) { return s.ToVector(); }

}  // namespace

TEST(OptionStore, MissingVersionIsWrittenAtOpen) {
  Fixture f;
  MessageRecorder boxes;
  // Constructing the store is the step under test, so the recorder has to stand before it to catch
  // a box shown while opening.
  TLoadSaveOptions store(f.Project.Get());
  EXPECT_EQ(f.Get("KYV", "TCCVersion"), "1.0");
  EXPECT_TRUE(boxes.Boxes.empty());
}

TEST(OptionStore, OtherVersionWarnsOnceAndLoads) {
  Fixture f;
  f.Put("KYV", "TCCVersion", "2.0");
  MessageRecorder boxes;
  TLoadSaveOptions store(f.Project.Get());
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Warning");
  EXPECT_EQ(boxes.Boxes[0].Text, "Loading project saved with different TCC version [2.0]. Current Version [1.0]");
  // Opening leaves the other version in place: the stored 2.0 is not replaced by 1.0.
  EXPECT_EQ(f.Get("KYV", "TCCVersion"), "2.0");
}

TEST(OptionStore, SectionsCarryTheGroupOfTheCurrentToolchain) {
  Fixture f;
  TLoadSaveOptions store(f.Project.Get());
  TBuildSettings s;
  // New settings start with the folder $(PRODDIR)/bin. Without the clearing, that one would be
  // BinDir1 and the test's folder BinDir2.
  s.BinDirs.Clear();
  // The quotes are part of the list entry here, and the stored value is expected without them.
  s.BinDirs.Add("\"/opt/my tools\"");
  store.WriteBuildOptions(s, "", "dev");
  classlib::TStringList ids, values;
  ids.Add("opt");
  values.Add("1");
  store.WriteOptions("", ids, values);
  EXPECT_EQ(f.Get("KYV", "DeviceName"), "dev");
  EXPECT_EQ(f.Get("Directories", "BinDir1"), "/opt/my tools");
  EXPECT_EQ(f.Get("DefaultOptions", "opt"), "1");

  // Set after the store was opened: the group is taken from the project's toolchain at the time of
  // the write, not kept from the opening.
  f.Project->Current = &f.Toolchain;
  store.WriteBuildOptions(s, "GNU", "dev2");
  // The project file's own name leads to the same section as the empty name above, DefaultOptions
  // plus the group.
  store.WriteOptions("/w/p/demo.qprj", ids, values);
  EXPECT_EQ(f.Get("KYVX", "DeviceName"), "dev2");
  EXPECT_EQ(f.Get("KYVX", "ToolchainName"), "GNU");
  EXPECT_EQ(f.Get("DirectoriesX", "BinDir1"), "/opt/my tools");
  EXPECT_EQ(f.Get("DefaultOptionsX", "opt"), "1");
  // The section without a group keeps its first value, so toolchains with different groups don't
  // overwrite each other.
  EXPECT_EQ(f.Get("KYV", "DeviceName"), "dev");
}

TEST(OptionStore, BuildSettingsAreWrittenInTheirOrder) {
  Fixture f;
  TLoadSaveOptions store(f.Project.Get());
  TBuildSettings s;
  s.KeepTmpFiles = true;
  s.MakeOptions = "-j4";
  s.UserMakefileName = "my.mak";
  s.OutputDir = "out";
  s.IncDirs.Add("inc2");
  store.WriteBuildOptions(s, "GNU", "dev");
  // Comparing the whole text pins the order as well as the values. TCCVersion comes last although
  // opening the store had already written it to this section.
  EXPECT_EQ(f.Text("KYV"),
            "KeepTmpFiles=True\nStopAfterError=True\nSilentMode=True\nAbsolutePathNames=False\n"
            "UseMakeOptions=False\nUserMakefile=False\nMakeOptions=-j4\nUserMakefileName=my.mak\nOutputDir=out\n"
            "ToolchainName=GNU\nDeviceName=dev\nTCCVersion=1.0");
  // Each kind of folder is numbered from 1 on its own, and the added inc2 follows the default
  // include folder as IncDir2.
  EXPECT_EQ(f.Text("Directories"),
            "BinDir1=$(PRODDIR)/bin\nIncDir1=$(PRODDIR)/include\nIncDir2=inc2\nLibDir1=$(PRODDIR)/lib");
}

// Just two cases change the value: "False" turns true into false and "True" turns false into true.
// Other spellings count as no answer, so "FALSE" over true stays true and "true" over false stays
// false, the same as a missing key.
TEST(OptionStore, BooleansChangeOnlyOnTheExactOppositeWord) {
  struct Case {
    const char* stored;  // nullptr: missing
    bool current;
    bool read;
  } cases[] = {
      {"true", false, false}, {"true", true, true},   {"False", true, false}, {"True", false, true},
      {"FALSE", true, true},  {"yes", false, false},  {nullptr, true, true},  {nullptr, false, false},
  };
  for (const auto& c : cases) {
    // A new fixture for each case keeps a word stored by one case from being found by a later case
    // that means the key to be missing.
    Fixture f;
    if (c.stored) f.Put("KYV", "KeepTmpFiles", c.stored);
    TLoadSaveOptions store(f.Project.Get());
    EXPECT_EQ(store.ReadBool("KeepTmpFiles", c.current), c.read) << (c.stored ? c.stored : "(missing)");
  }
}

TEST(OptionStore, ReadBuildOptionsKeepsWhatIsMissing) {
  Fixture f;
  f.Put("KYV", "StopAfterError", "False");
  f.Put("KYV", "OutputDir", "build/out");
  f.Put("DefaultOptions", "SwPlatformDir", "a;\"b c\"");
  f.Put("DefaultOptions", "SwPlatformDefault", "0");
  TLoadSaveOptions store(f.Project.Get());
  TBuildSettings s;
  s.MakeOptions = "kept";
  // Values are read over those already in s: StopAfterError turns false, while SilentMode and
  // MakeOptions, which have no stored key, stay as they were.
  store.ReadBuildOptions(s);
  EXPECT_FALSE(s.StopAfterError);
  EXPECT_TRUE(s.SilentMode);
  EXPECT_EQ(s.MakeOptions, "kept");
  EXPECT_EQ(s.OutputDir, "build/out");
  EXPECT_EQ(V(s.SwPlatformDirs), (std::vector<std::string>{"a", "b c"}));
  EXPECT_FALSE(s.SwPlatformDefault);
  EXPECT_EQ(V(s.BinDirs), (std::vector<std::string>{"$(PRODDIR)/bin"}));  // no "Directories" section

  // This flag is stored as a digit, unlike the True and False of the KYV section: "1" reads as
  // true, and even "true" reads as false.
  struct Flag {
    const char* stored;
    bool read;
  } flags[] = {{"1", true}, {"true", false}, {"0", false}};
  for (const auto& c : flags) {
    f.Put("DefaultOptions", "SwPlatformDefault", c.stored);
    // Starting from the opposite value makes a read that leaves the field alone fail. For "true"
    // the field starts true and has to become false.
    s.SwPlatformDefault = !c.read;
    store.ReadBuildOptions(s);
    EXPECT_EQ(s.SwPlatformDefault, c.read) << c.stored;
  }
}

// BinDir3 is missing, so BinDir4 is not reached, and an empty IncDir1 ends its list at once. The
// default folders of s are gone too, even for LibDirs with no key stored: the lists are replaced,
// not added to. That differs from ReadBuildOptions, which keeps the defaults when the whole
// section is missing.
TEST(OptionStore, DirectoryKeysStopAtTheFirstGap) {
  Fixture f;
  f.Put("Directories", "BinDir1", "b1");
  f.Put("Directories", "BinDir2", "b2");
  f.Put("Directories", "BinDir4", "b4");
  f.Put("Directories", "IncDir1", "");
  TLoadSaveOptions store(f.Project.Get());
  TBuildSettings s;
  store.ReadDirectories(s.BinDirs, s.IncDirs, s.LibDirs);
  EXPECT_EQ(V(s.BinDirs), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_TRUE(s.IncDirs.Count() == 0);
  EXPECT_TRUE(s.LibDirs.Count() == 0);
}

// A folder list's text as a person types it into a window or the file, its folders, and the text written
// back for them, which gives the same folders again.
TEST(OptionStore, AFolderListIsReadAndWrittenByOneRule) {
  // Semicolons part the folders, blanks and tabs around a folder are dropped, and so are empty
  // entries. Quotes keep a semicolon or an outer blank in a folder, and a doubled quote inside
  // them stands for one. Writing adds quotes only where reading needs them: "x;y" keeps its
  // quotes, while "my libs" loses them because an inner blank is harmless.
  const struct {
    const char* Text;
    std::vector<std::string> Folders;
    const char* Written;
  } cases[] = {
      {"$(PRODDIR)/include;extra inc", {"$(PRODDIR)/include", "extra inc"}, "$(PRODDIR)/include;extra inc"},
      {"my libs;lib", {"my libs", "lib"}, "my libs;lib"},
      {"a;;b", {"a", "b"}, "a;b"},
      {" a ;\tb\t; ", {"a", "b"}, "a;b"},
      {";", {}, ""},
      {"\"\";x", {"x"}, "x"},
      {"\"x;y\";z", {"x;y", "z"}, "\"x;y\";z"},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {"\" lead\";tab\tin;\"end\t\"", {" lead", "tab\tin", "end\t"}, "\" lead\";tab\tin;\"end\t\""},
      {"lib;\"my libs\"", {"lib", "my libs"}, "lib;my libs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FolderListItems(c.Text), c.Folders);
    EXPECT_EQ(FolderListText(c.Folders), c.Written);
    EXPECT_EQ(FolderListItems(c.Written), c.Folders);
    classlib::TStringList list;
    // The old entry has to disappear, which shows that SetFolderList replaces the list and does
    // not append to it.
    list.Add("old");
    SetFolderList(list, c.Text);
    EXPECT_EQ(V(list), c.Folders);
    EXPECT_EQ(FolderListText(list), c.Written);
  }
}

TEST(OptionStore, ToolchainSelectionDefaultsToTheCurrentValues) {
  Fixture f;
  f.Put("KYV", "ToolchainName", "GNU");
  TLoadSaveOptions store(f.Project.Get());
  std::string name = "first", device = "dev";
  // Both arguments go in as defaults and come out as results: the stored GNU replaces "first", and
  // the missing device name leaves "dev".
  store.ReadToolchainSelection(name, device);
  EXPECT_EQ(name, "GNU");
  EXPECT_EQ(device, "dev");
}

TEST(OptionStore, FileValuesGoOnTopOfTheProjects) {
  Fixture f;
  f.Put("DefaultOptions", "A", "2");
  f.Put("DefaultOptions", "B", "3");
  f.Put("src/a.c_Options", "a", "1");
  TLoadSaveOptions store(f.Project.Get());
  classlib::TStringList ids, values;
  store.ReadOptions("/w/p/src/a.c", ids, values);
  // Ids are matched with case ignored. The file's a=1 takes out the project's A=2 and stands at
  // the end with its own spelling, so A=2, B=3 become B=3, a=1.
  EXPECT_EQ(V(ids), (std::vector<std::string>{"B", "a"}));
  EXPECT_EQ(V(values), (std::vector<std::string>{"3", "1"}));
  // The lists still hold the file's result; getting just A and B back shows that each read starts
  // them afresh.
  store.ReadOptions("/W/P/DEMO.QPRJ", ids, values);  // the project file, case ignored
  EXPECT_EQ(V(ids), (std::vector<std::string>{"A", "B"}));
}

TEST(OptionStore, LineWithoutEqualsIsAnIdWithAnEmptyValue) {
  Fixture f;
  f.Storage->CannedSection = "DefaultOptions";
  // The empty line gives no id, and a line is parted at its first "=" only, so C gets the value
  // x=y.
  f.Storage->CannedText = "A=1\nFlagOnly\n\nC=x=y";
  TLoadSaveOptions store(f.Project.Get());
  classlib::TStringList ids, values;
  store.ReadSection("DefaultOptions", ids, values);
  EXPECT_EQ(V(ids), (std::vector<std::string>{"A", "FlagOnly", "C"}));
  EXPECT_EQ(V(values), (std::vector<std::string>{"1", "", "x=y"}));
}

// A key a storage gives twice (a person wrote it twice) is read once: the later value, where the later line
// stands, as the storage answers for the key alone; the earlier one, line break and all, is not read.
TEST(OptionStore, AKeyGivenTwiceIsReadOnceByItsLaterLine) {
  Fixture f;
  f.Storage->CannedSection = "DefaultOptions";
  // The first A and the first B drop out, leaving A=include, C=2, B=3 in that order. In the text,
  // C:\new holds a backslash and an n, which would read as an escaped line break if that line were
  // used.
  f.Storage->CannedText = "A=C:\\new\nB=1\nA=include\nC=2\nB=3";
  TLoadSaveOptions store(f.Project.Get());
  classlib::TStringList ids, values;
  store.ReadSection("DefaultOptions", ids, values);
  EXPECT_EQ(V(ids), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(V(values), (std::vector<std::string>{"include", "2", "3"}));
}

// A section text carries line breaks and backslashes of its keys and values escaped: a value with a line
// break in it is one value, never a further key, and goes back to the storage as it came.
TEST(OptionStore, ALineBreakInAValueStaysInIt) {
  Fixture f;
  f.Storage->CannedSection = "DefaultOptions";
  // In this literal "\\n" is a backslash and an n inside a value, while "\n" ends a line. A
  // doubled backslash reads as one, and a backslash before another letter, as in a\b, stays as it
  // is.
  f.Storage->CannedText = "CC_Include=inc\\nCC_Optimize=CC_O0\nDir=c:\\\\new\\r\nLone=a\\b";
  TLoadSaveOptions store(f.Project.Get());
  classlib::TStringList ids, values;
  store.ReadSection("DefaultOptions", ids, values);
  EXPECT_EQ(V(ids), (std::vector<std::string>{"CC_Include", "Dir", "Lone"}));
  EXPECT_EQ(V(values), (std::vector<std::string>{"inc\nCC_Optimize=CC_O0", "c:\\new\r", "a\\b"}));
  // The storage's own text of such a value, read back the same way.
  f.Put("S", "CC_Include", "inc\nCC_Optimize=CC_O0");
  f.Put("S", "Dir", "c:\\new");
  // The values were put in unescaped; the storage escapes them when it makes the text, so two keys
  // remain two lines.
  EXPECT_EQ(f.Text("S"), "CC_Include=inc\\nCC_Optimize=CC_O0\nDir=c:\\\\new");
  store.ReadSection("S", ids, values);
  EXPECT_EQ(V(ids), (std::vector<std::string>{"CC_Include", "Dir"}));
  EXPECT_EQ(V(values), (std::vector<std::string>{"inc\nCC_Optimize=CC_O0", "c:\\new"}));
}

TEST(OptionStore, WritingFileOptionsKeepsTheFileList) {
  Fixture f;
  f.Project->Current = &f.Toolchain;
  TLoadSaveOptions store(f.Project.Get());
  classlib::TStringList ids, values, none;
  ids.Add("opt");
  values.Add("1");
  store.WriteOptions("/w/p/src/a.c", ids, values);
  store.WriteOptions("/w/p/Lib/B.c", ids, values);
  // Writing the same file again neither lists it twice nor moves it: src/a.c stays ahead of
  // Lib/B.c.
  store.WriteOptions("/w/p/src/a.c", ids, values);
  EXPECT_EQ(f.Get("src/a.c_OptionsX", "opt"), "1");
  EXPECT_EQ(f.Get("OptionsX", "FileList"), "src/a.c,Lib/B.c");
  EXPECT_TRUE(store.FileHasOptions("/w/p/Lib/B.c"));
  // The toolchain was current before the store was opened, so the version is found in the section
  // with the group.
  EXPECT_EQ(f.Get("KYVX", "TCCVersion"), "1.0");

  store.WriteOptions("/w/p/src/a.c", none, none);  // no values left: the file leaves the list
  EXPECT_FALSE(store.FileHasOptions("/w/p/src/a.c"));
  EXPECT_EQ(f.Get("OptionsX", "FileList"), "Lib/B.c");
}

TEST(OptionStore, CopyAndDeleteUseTheGroupedFileList) {
  Fixture f;
  f.Project->Current = &f.Toolchain;
  TLoadSaveOptions store(f.Project.Get());
  classlib::TStringList ids, values;
  ids.Add("opt");
  values.Add("7");
  store.WriteOptions("/w/p/a.c", ids, values);
  // The copy takes the options along and enters the target in the file list, after the source.
  store.CopyFileOptions("/w/p/a.c", "/w/p/sub/b.c");
  EXPECT_EQ(f.Get("sub/b.c_OptionsX", "opt"), "7");
  EXPECT_EQ(f.Get("OptionsX", "FileList"), "a.c,sub/b.c");
  // The list without a group must not come into being while a toolchain with a group is current.
  EXPECT_EQ(f.Get("Options", "FileList"), "<none>");

  store.DeleteFileOptions("/w/p/A.C");  // the list and the storage compare with case ignored
  EXPECT_EQ(f.Get("OptionsX", "FileList"), "sub/b.c");
  EXPECT_FALSE(store.FileHasOptions("/w/p/a.c"));
}

TEST(OptionStore, RebaseMovesSectionsWithTheProjectFile) {
  Fixture f;
  f.Put("Options", "FileList", "src/a.c");
  f.Put("src/a.c_Options", "opt", "1");
  TLoadSaveOptions store(f.Project.Get());  // the rebase at open changes nothing here
  EXPECT_EQ(f.Get("Options", "FileList"), "src/a.c");

  // The entry src/a.c means /w/p/src/a.c. Seen from /w that is p/src/a.c, so both the list entry
  // and the section name have to change together, and the old section goes away.
  store.RebaseFileOptions("/w/p/demo.qprj", "/w/demo.qprj");
  EXPECT_EQ(f.Get("Options", "FileList"), "p/src/a.c");
  EXPECT_EQ(f.Get("p/src/a.c_Options", "opt"), "1");
  EXPECT_FALSE(f.Exists("src/a.c_Options"));

  // Once the project file is at its new place, rebasing there again (as every opening does) changes nothing.
  std::string before = f.Text("Options");
  store.RebaseFileOptions("/w/demo.qprj", "/w/demo.qprj");
  store.RebaseFileOptions("/w/demo.qprj", "");
  EXPECT_EQ(f.Text("Options"), before);
  EXPECT_EQ(f.Get("p/src/a.c_Options", "opt"), "1");
}

// An absolute entry under the project's folder turns relative at opening, and its section is
// renamed with it so the option is still found. The entry lib/b.c, already relative, stays the
// same.
TEST(OptionStore, OpeningReexpressesAbsoluteEntries) {
  Fixture f;
  f.Put("Options", "FileList", "/w/p/src/a.c,lib/b.c");
  f.Put("/w/p/src/a.c_Options", "opt", "1");
  TLoadSaveOptions store(f.Project.Get());
  EXPECT_EQ(f.Get("Options", "FileList"), "src/a.c,lib/b.c");
  EXPECT_EQ(f.Get("src/a.c_Options", "opt"), "1");
}

TEST(OptionStore, FailingStorageCallsRaise) {
  Fixture f;
  TLoadSaveOptions store(f.Project.Get());
  // Switched on after the opening, so the exception can come only from ReadSection and not from
  // the constructor.
  f.Storage->Fail = true;
  classlib::TStringList ids, values;
  EXPECT_THROW(store.ReadSection("DefaultOptions", ids, values), classlib::EOleSysError);
}

TEST(OptionStore, WithoutAStorageNothingHappens) {
  // Storage is left null here. Writes are dropped without an exception, and reads give back the
  // caller's default.
  auto project = classlib::MakeInterfaced<FakeLSProject>();
  TLoadSaveOptions store(project.Get());
  classlib::TStringList ids, values;
  ids.Add("x");
  values.Add("1");
  EXPECT_NO_THROW(store.WriteOptions("/w/p/a.c", ids, values));
  EXPECT_FALSE(store.FileHasOptions("/w/p/a.c"));
  EXPECT_EQ(store.ReadString("OutputDir", "def"), "def");
}

TEST(OptionStore, ProjectFileTestAndRelativeNames) {
  Fixture f;
  TLoadSaveOptions store(f.Project.Get());
  EXPECT_TRUE(store.IsProjectFile(""));
  EXPECT_TRUE(store.IsProjectFile("/W/p/Demo.qprj"));
  EXPECT_FALSE(store.IsProjectFile("/w/p/demo.c"));
  // A file outside the project's folder is reached through "..", and the case of its name is kept.
  // The section name below has no group, as no toolchain is current.
  EXPECT_EQ(store.RelativeName("/w/Src/Main.c"), "../Src/Main.c");
  EXPECT_EQ(store.GetOptionSection("/w/p/Src/Main.c"), "Src/Main.c_Options");
}

TEST(MemoryStorage, ModifyMovesAChangedKeyToTheEndAndReadingUnquotes) {
  auto s = NewMemoryOptionStorage();
  std::string v;
  classlib::OleCheck(s->AddExternalParameter("S", "a", "1"));
  classlib::OleCheck(s->AddExternalParameter("S", "b", "\"quoted\""));
  // Section and key are found with case ignored. The value is the same as before, so the line
  // keeps its place and its spelling b.
  classlib::OleCheck(s->ModifyExternalParameter("s", "B", "\"quoted\""));
  classlib::OleCheck(s->GetSectionText("S", v));
  EXPECT_EQ(v, "a=1\nb=\"quoted\"");
  // A changed value puts the key at the end: a=1 leaves the first line and a=2 follows b.
  classlib::OleCheck(s->ModifyExternalParameter("S", "a", "2"));
  classlib::OleCheck(s->GetSectionText("S", v));
  EXPECT_EQ(v, "b=\"quoted\"\na=2");
  // The quotes stay in the section text and come off only when the value is asked for by its key.
  classlib::OleCheck(s->GetExternalParameterValue("S", "b", "", v));
  EXPECT_EQ(v, "quoted");
  classlib::OleCheck(s->GetExternalParameterValue("S", "missing", "def", v));
  EXPECT_EQ(v, "def");
  classlib::OleCheck(s->DeleteExternalParameter("S", "a"));
  classlib::OleCheck(s->GetSectionText("S", v));
  EXPECT_EQ(v, "b=\"quoted\"");
  classlib::OleCheck(s->GetFileName(v));
  EXPECT_EQ(v, "c:\\some_nonexistennt_data.ini");
}

TEST(FileStorage, ValuesSurviveAReopen) {
  // Declared first, so the folder outlives both storages that use the file in it.
  toolchain_test::TempDir dir;
  std::string path = dir.File("opts.ini");
  {
    // The inner block ends this storage's life before the file is opened again, so the value read
    // below has to come from the file and not from memory.
    auto s = classlib::MakeInterfaced<TOptionStorageDummy>(true, path);
    // Brackets in the section name and a line break and backslash in the value would upset a plain
    // line-based file if written as they are.
    classlib::OleCheck(s->AddExternalParameter("Sec [1]", "k", "two\nlines \\ and more"));
  }
  auto again = classlib::MakeInterfaced<TOptionStorageDummy>(true, path);
  std::string v;
  classlib::OleCheck(again->GetExternalParameterValue("sec [1]", "K", "", v));
  EXPECT_EQ(v, "two\nlines \\ and more");
}
