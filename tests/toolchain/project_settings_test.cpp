// The project's build settings taken from the option scripts, and option values read and stored with the
// settings applied.
#include <gtest/gtest.h>

#include "evaluation_support.h"
#include "host/stub/host.h"
#include "rtl/client.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"

using namespace toolchain;
using toolchain_test::MakeProduct;
using toolchain_test::MessageRecorder;
using Strings = std::vector<std::string>;

namespace {

// Product folder for the tests that work through a host project. The other tests in this fixture
// build their product from the option text above with MakeProduct.
const std::string kSample = std::string(QUILL_TEST_DATA) + "/../../examples/product";

// Settings options for a few settings only: no BinDir, no SilentMode.
const char* const kSomeSettings = R"tcc(
  <choices id="Flags" state="KeepTmpFiles"><choice id="KeepTmpFiles"/><choice id="AbsolutePathNames"/></choices>
  <text id="MakeOptions" state="-k"/>
  <text id="OutputDir" defaultState_script="'o' + 'ut'"/>
  <text id="IncDir" state="a;&quot;b c&quot;"/>
  <text id="Other" state="x"/>)tcc";

// Options for every Boolean and text setting whose default is not False or empty.
const char* const kReadSettings = R"tcc(
  <choices id="Flags" state="KeepTmpFiles,StopAfterError,SilentMode,SwPlatformDefault">
    <choice id="KeepTmpFiles"/><choice id="AbsolutePathNames"/><choice id="StopAfterError"/><choice id="SilentMode"/>
    <choice id="SwPlatformDefault"/></choices>
  <text id="MakeOptions" state="-k"/>
  <text id="OutputDir" defaultState_script="'o' + 'ut'"/>
  <text id="IncDir" state="a;&quot;b c&quot;"/>
  <text id="Other" state="x"/>)tcc";

class ProjectSettingsTest : public ::testing::Test {
 protected:
  // Finalize comes before Initialize so that definitions left by code run earlier in the same
  // process cannot reach this test.
  void SetUp() override {
    toolchain::Finalize();
    toolchain::Initialize();
  }
  void TearDown() override { toolchain::Finalize(); }

  std::string Stored(host::TProject& host, const std::string& section, const std::string& key) {
    const std::string* v = host.Storage().Sections().Value(section, key);
    return v ? *v : "<none>";
  }
};

}  // namespace

TEST_F(ProjectSettingsTest, DefaultsComeFromTheOptionsTheToolchainHas) {
  auto p = MakeProduct(kSomeSettings);
  TProject& project = *p->Project;
  // These two values are planted before the load to tell "left alone" from "reset". Neither
  // setting has an option in kSomeSettings, yet the Boolean survives the load and the folder list
  // does not.
  project.Settings.SilentMode = false;
  project.Settings.BinDirs.Add("kept?");
  MessageRecorder boxes;
  project.LoadDefaultDirs();
  const TBuildSettings& s = project.Settings;
  EXPECT_TRUE(s.KeepTmpFiles);        // its choice is in the parent's default
  EXPECT_FALSE(s.AbsolutePathNames);  // its choice is not
  EXPECT_FALSE(s.SilentMode);         // no such option: unchanged
  EXPECT_TRUE(s.StopAfterError);
  EXPECT_EQ(s.MakeOptions, "-k");
  // The default is the result of running defaultState_script, 'o' + 'ut', and not the script's
  // text.
  EXPECT_EQ(s.OutputDir, "out");
  // After XML decoding the state is a;"b c". It is split at the semicolon and the quotes are
  // removed, which leaves two folders.
  EXPECT_EQ(s.IncDirs.ToVector(), (Strings{"a", "b c"}));
  EXPECT_TRUE(s.BinDirs.ToVector().empty());  // no such option: emptied
  // LoadDefaultDirs also brings the effective folders up to date, with no separate call.
  EXPECT_EQ(project.EffIncDirs.ToVector(), (Strings{"a", "b c"}));
  // The streamed text is evaluated only when the check fails, so Boxes[0] is not touched while the
  // list is empty.
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_F(ProjectSettingsTest, ReadingAddsOnlyTheSettingsThatDifferFromTheirDefaults) {
  auto p = MakeProduct(kReadSettings);
  TProject& project = *p->Project;
  // The two lists run in parallel: the value at an index belongs to the id at the same index. Code
  // that adds to one must add to the other.
  classlib::TStringList ids, values;
  ids.Add("Other");
  values.Add("y");
  ids.Add("MakeOptions");
  values.Add("-stored");
  project.OptionStore->WriteOptions(project.GetProjectFileName(), ids, values);
  project.LoadOptions();
  // ReadFileOptions compares the settings with defaults that need this context. The last part of
  // the test frees it and gets a different list from the same call.
  project.EnsureScriptContext();
  // A setting equal to its default adds nothing, so the stored "-stored" stands although the
  // setting itself says "-k".
  project.Settings.MakeOptions = "-k";  // the default
  project.ReadFileOptions(project.GetProjectFileName(), ids, values);
  EXPECT_EQ(ids.ToVector(), (Strings{"Other", "MakeOptions"}));
  EXPECT_EQ(values.ToVector(), (Strings{"y", "-stored"}));
  // Settings away from their defaults replace what was stored, at the end.
  project.Settings.MakeOptions = "-j2";
  // The choice is missing from the Flags state, so its default is False and True counts as a
  // difference. It is read out as "1", the option form, and not as "True".
  project.Settings.AbsolutePathNames = true;
  project.Settings.IncDirs.Clear();
  project.Settings.IncDirs.Add("only");
  project.ReadFileOptions(project.GetProjectFileName(), ids, values);
  EXPECT_EQ(ids.ToVector(), (Strings{"Other", "MakeOptions", "AbsolutePathNames", "IncDir"}));
  EXPECT_EQ(values.ToVector(), (Strings{"y", "-j2", "1", "only"}));
  // Without a script context every default is False or empty.
  project.FreeScriptContext();
  // With an empty default "-k" now differs and is listed, while AbsolutePathNames, back at False,
  // drops out.
  project.Settings.MakeOptions = "-k";
  project.Settings.AbsolutePathNames = false;
  project.ReadFileOptions(project.GetProjectFileName(), ids, values);
  // MakeOptions now follows KeepTmpFiles although it was stored right after Other: its stored
  // entry is removed and the new one is appended in the order of the settings.
  EXPECT_EQ(ids.ToVector(), (Strings{"Other", "KeepTmpFiles", "MakeOptions", "StopAfterError", "SilentMode",
                                     "OutputDir", "IncDir", "SwPlatformDefault"}));
}

TEST_F(ProjectSettingsTest, StoringTheProjectsValuesChangesTheBuildSettings) {
  host::THost app;
  // The client receives the notification checked at the end of the test. It belongs to the local
  // app, so the registration is taken back before app is destroyed.
  rtl::SetClient(app.ClientPtr().Get());
  // The project does not count its host, so the host is declared first and is destroyed after the
  // project.
  auto host = classlib::MakeInterfaced<host::TProject>("/w/demo/demo.qprj", host::TProjectFile{});
  auto project = TProject::Create(host.Get(), kSample, "");
  ASSERT_TRUE(project->Settings.StopAfterError);
  classlib::TStringList ids, values;
  ids.Add("StopAfterError");
  values.Add("0");
  ids.Add("IncDir");
  values.Add("inc;\"my inc\"");
  project->StoreFileOptions(project->GetProjectFileName(), ids, values);
  EXPECT_FALSE(project->Settings.StopAfterError);
  EXPECT_EQ(project->Settings.IncDirs.ToVector(), (Strings{"inc", "my inc"}));
  // One value is stored in two forms: "False" among the build settings and "0" among the option
  // values.
  EXPECT_EQ(Stored(*host, "KYV_gnu", "StopAfterError"), "False");
  EXPECT_EQ(Stored(*host, "Directories_gnu", "IncDir2"), "my inc");
  EXPECT_EQ(Stored(*host, "DefaultOptions_gnu", "StopAfterError"), "0");
  EXPECT_TRUE(project->MakefileDirty);
  EXPECT_TRUE(project->FullRebuild);
  // Zero means that each update opened on the storage while storing was closed again.
  EXPECT_EQ(host->Storage().UpdateCount(), 0);
  // Two options were stored in one call, yet the client hears one notification. The assertion also
  // guards the index used next.
  ASSERT_EQ(app.Client().Notifications().size(), 1u);
  EXPECT_EQ(app.Client().Notifications()[0].Code, 301);
  EXPECT_EQ(app.Client().Notifications()[0].Text, "/w/demo/demo.qprj");
  rtl::SetClient(nullptr);
}

// A folder list typed into a window as a person writes it: stored, each folder is one key of the folders'
// section, the build uses the same folders (no warning that the value is unused), and the list's value read
// back gives those folders again.
TEST_F(ProjectSettingsTest, AStoredFolderListIsTheFoldersTheBuildTakes) {
  // The rows cover the splitting rules. A blank inside a folder does not split it, an empty item
  // as in a;;b is dropped, a quoted semicolon belongs to the folder, and blanks around an item are
  // trimmed.
  const struct {
    const char* Id;
    const char* Typed;
    Strings Keys;  // of [Directories_gnu], numbered from 1
  } cases[] = {
      {"IncDir", "$(PRODDIR)/include;extra inc", {"$(PRODDIR)/include", "extra inc"}},
      {"LibDir", "my libs;lib", {"my libs", "lib"}},
      {"BinDir", "a;;b", {"a", "b"}},
      {"IncDir", "\"x;y\";  z ;", {"x;y", "z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    auto host = classlib::MakeInterfaced<host::TProject>("/w/demo/demo.qprj", host::TProjectFile{});
    auto project = TProject::Create(host.Get(), kSample, "");
    classlib::TStringList ids, values;
    ids.Add(c.Id);
    values.Add(c.Typed);
    project->StoreFileOptions(project->GetProjectFileName(), ids, values);
    Strings keys;
    // Keys are read from number 1 up to the first gap, so a list numbered with a hole would come
    // out short and fail the comparison.
    for (int n = 1; Stored(*host, "Directories_gnu", c.Id + std::to_string(n)) != "<none>"; ++n)
      keys.push_back(Stored(*host, "Directories_gnu", c.Id + std::to_string(n)));
    EXPECT_EQ(keys, c.Keys);
    std::string where, used;
    EXPECT_FALSE(project->BuildSettingUnused(c.Id, c.Typed, where, used)) << where << " " << used;
    project->EnsureScriptContext();
    project->ReadFileOptions(project->GetProjectFileName(), ids, values);
    const int at = ids.IndexOf(c.Id);
    ASSERT_GE(at, 0);
    // The folders are compared after splitting and not as text, since the value read back may be
    // quoted differently from what was typed.
    EXPECT_EQ(FolderListItems(values[at]), c.Keys) << values[at];
  }
}

TEST_F(ProjectSettingsTest, StoringASourceFilesValuesLeavesTheBuildSettings) {
  auto host = classlib::MakeInterfaced<host::TProject>("/w/demo/demo.qprj", host::TProjectFile{});
  auto project = TProject::Create(host.Get(), kSample, "");
  classlib::TStringList ids, values;
  ids.Add("StopAfterError");
  values.Add("0");
  ids.Add("CC_Optimize");
  values.Add("CC_Os");
  // The file name decides where the values go. A source file's name sends them to that file's own
  // section, named by its path relative to the project folder, and leaves the project's settings
  // as they were.
  project->StoreFileOptions("/w/demo/src/main.c", ids, values);
  EXPECT_TRUE(project->Settings.StopAfterError);
  EXPECT_EQ(Stored(*host, "src/main.c_Options_gnu", "CC_Optimize"), "CC_Os");
  EXPECT_EQ(Stored(*host, "KYV_gnu", "StopAfterError"), "<none>");
  EXPECT_TRUE(project->MakefileDirty);
  EXPECT_TRUE(project->FullRebuild);
}

TEST_F(ProjectSettingsTest, ApplyingValuesTakesOnlyTheSettingsIds) {
  auto p = MakeProduct(kSomeSettings);
  TProject& project = *p->Project;
  classlib::TStringList ids, values;
  // The rows mix an id in another case, a Boolean text other than "1", a setting without an option
  // in kSomeSettings, a folder list with a blank, and an id that is no build setting.
  for (const auto& [id, value] : std::vector<std::pair<std::string, std::string>>{
           {"keeptmpfiles", "0"}, {"SilentMode", "yes"}, {"UserMakefile", "1"}, {"LibDir", "x; y"}, {"Other", "z"}}) {
    ids.Add(id);
    values.Add(value);
  }
  project.ApplyBuildOptions(ids, values);
  EXPECT_FALSE(project.Settings.KeepTmpFiles);
  EXPECT_FALSE(project.Settings.SilentMode);  // only "1" is True
  EXPECT_TRUE(project.Settings.UserMakefile);
  EXPECT_EQ(project.Settings.LibDirs.ToVector(), (Strings{"x", "y"}));
  EXPECT_EQ(project.Settings.MakeOptions, "-k");  // from the defaults
}

TEST_F(ProjectSettingsTest, TheProjectKeepsOneScriptContextUntilItIsFreed) {
  auto p = MakeProduct(kSomeSettings);
  TProject& project = *p->Project;
  EXPECT_EQ(project.ScriptContext, nullptr);
  project.EnsureScriptContext();
  // The raw pointer is kept to show that a second EnsureScriptContext returns the same object. It
  // must not be used after FreeScriptContext.
  TEmbOptionsScriptor* context = project.ScriptContext;
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->IsGlobal);
  EXPECT_EQ(context->Toolchain, project.CurrentToolchain);
  EXPECT_EQ(context->Project, &project);
  project.EnsureScriptContext();
  EXPECT_EQ(project.ScriptContext, context);
  project.FreeScriptContext();
  EXPECT_EQ(project.ScriptContext, nullptr);
  project.EnsureScriptContext();  // freed with the project
}
