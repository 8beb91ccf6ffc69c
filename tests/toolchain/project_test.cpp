// The embedded project: loading and merging definitions through the shared cache, names and folders, make
// macros, the stored selection and settings, and the build listeners.
#include <gtest/gtest.h>

#include "../rtl/helper/flow_runner_stub.h"
#include "classlib/exception.h"
#include "host/stub/host.h"
#include "host/stub/workspace.h"
#include "rtl/folders.h"
#include "rtl/host_api.h"
#include "test_support.h"
#include "toolchain/build_listener.h"
#include "toolchain/option_storage_dummy.h"
#include "toolchain/project_dummy.h"
#include "toolchain/toolchain.h"

using namespace toolchain;
using classlib::IPtr;
using toolchain_test::MessageRecorder;
using toolchain_test::TempDir;

namespace {

// The trailing slash lets a test append the name of a product folder directly.
const std::string kProducts = std::string(QUILL_TEST_DATA) + "/toolchain/products/";
const std::string kSample = std::string(QUILL_TEST_DATA) + "/../../examples/product";

// Every test starts with an empty cache of definitions.
class ProjectTest : public ::testing::Test {
 protected:
  // Definitions stay in a cache shared by all projects, so without this reset the counts checked
  // through ToolchainCache() would depend on the tests run before.
  void SetUp() override {
    toolchain::Finalize();
    toolchain::Initialize();
  }
  void TearDown() override { toolchain::Finalize(); }

  // The caller has to keep the returned pointer for as long as the project lives, because the
  // project does not hold a count on its host.
  static IPtr<host::TProject> HostProject(const std::string& path, host::TProjectFile file = {}) {
    return classlib::MakeInterfaced<host::TProject>(path, file);
  }
  // Lists the ids directly below the root, in their merged order. Nested options are left out, so
  // tests look those up with FindOption.
  static std::vector<std::string> Ids(const TToolChain& tc) {
    std::vector<std::string> ids;
    for (TOption* o : tc.Options->VisitRoot->Children) ids.push_back(o->Id);
    return ids;
  }
};

std::string Section(host::TProject& p, const std::string& section, const std::string& key) {
  const std::string* v = p.Storage().Sections().Value(section, key);
  return v ? *v : "<none>";
}

}  // namespace

TEST_F(ProjectTest, SampleProductLoadsWithoutAMessage) {
  MessageRecorder boxes;
  auto host = HostProject("/w/demo/demo.qprj");
  auto project = TProject::Create(host.Get(), kSample, "");
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  ASSERT_NE(project->CurrentToolchain, nullptr);
  TToolChain& tc = *project->CurrentToolchain;
  EXPECT_EQ(tc.Name, "GNU C for the host");
  EXPECT_TRUE(tc.Merged);
  EXPECT_EQ(Ids(tc), (std::vector<std::string>{"BuildSettings", "Output", "Compiler", "Assembler", "Linker"}));
  std::vector<std::string> tools;
  for (TTool* t : tc.Tools->AllTools) tools.push_back(t->Id);
  EXPECT_EQ(tools, (std::vector<std::string>{"CC", "AS", "LK", "HEX"}));
  EXPECT_EQ(tc.Tools->AllMacros.Count(), 3);
  EXPECT_EQ(tc.FileFilters->Filters.Count(), 4);
  // StopAfterError is not among the top-level ids listed above, so finding it shows that the
  // lookup reaches nested options too.
  EXPECT_NE(tc.FindOption("StopAfterError"), nullptr);
  EXPECT_NE(tc.FindOption("CC_O2"), nullptr);
  EXPECT_EQ(tc.GetToolTip("tip_defines"), "Macros passed to the preprocessor: a name, or a name and a value.");
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // scripts begin with that text without scanning the rest.
  EXPECT_EQ(tc.GlobalScripts.rfind("\n// Helpers shared", 0), 0u) << tc.GlobalScripts;
  EXPECT_EQ(tc.GlobalScripts.find("CDATA"), std::string::npos);
  // The name is put together from the project name "demo", the toolchain's suffix "_gnu" and
  // ".mak". The same suffix marks the toolchain's sections in the option storage.
  EXPECT_EQ(project->GetMakefileName(), "demo_gnu.mak");
  EXPECT_EQ(project->EffBinDirs.ToVector(), (std::vector<std::string>{"$(PRODDIR)/bin"}));
  EXPECT_EQ(project->EffIncDirs.ToVector(), (std::vector<std::string>{"$(PRODDIR)/include"}));
  // The version went into the bare section: no toolchain was current when the store opened.
  EXPECT_EQ(Section(*host, "KYV", "TCCVersion"), "1.0");
}

TEST_F(ProjectTest, IncludesAreMergedInOrder) {
  auto project = TProject::Create(nullptr, kProducts + "includes", "");
  ASSERT_NE(project->CurrentToolchain, nullptr);
  TToolChain& tc = *project->CurrentToolchain;
  EXPECT_EQ(tc.Name, "Main");
  // Options from the includes stand before the main definition's "own". Tools, macros and file
  // filters go the other way round: there the main definition's entries come first.
  EXPECT_EQ(Ids(tc), (std::vector<std::string>{"opt_a", "opt_a2", "opt_c", "opt_b", "opt_b2", "own"}));
  std::vector<std::string> tools, macros, filters;
  for (TTool* t : tc.Tools->AllTools) tools.push_back(t->Id);
  for (TMacroDef* m : tc.Tools->AllMacros) macros.push_back(m->Name);
  for (TFileFilter* f : tc.FileFilters->Filters) filters.push_back(f->Caption);
  EXPECT_EQ(tools, (std::vector<std::string>{"CC", "TA", "TB"}));
  EXPECT_EQ(macros, (std::vector<std::string>{"M_MAIN", "M_A", "M_B"}));
  EXPECT_EQ(filters, (std::vector<std::string>{"Main", "A", "B"}));
  // Each include's scripts go in front of what is there.
  EXPECT_EQ(tc.GlobalScripts, "// b\n// c\n// a\n// main");
  EXPECT_EQ(tc.GetToolTip("TIP_A"), "a tip");
  EXPECT_EQ(tc.GetToolTip("tip_main"), "main tip");
  // The merged options must also be found by id, and not merely appear in the tree.
  for (const char* id : {"opt_a", "opt_c", "opt_b2", "own"}) EXPECT_NE(tc.FindOption(id), nullptr) << id;
  // The include outside the etc folder was loaded for the merge and is listed too.
  EXPECT_EQ(project->LoadedToolchains.ToVector(),
            (std::vector<std::string>{"Main", "Shared A", "Shared B", "Shared C"}));
}

TEST_F(ProjectTest, ASecondProjectReusesTheMergedDefinitions) {
  auto first = TProject::Create(nullptr, kProducts + "includes", "");
  // The count is taken after the first project has loaded its definitions and their includes, so
  // any growth would come from loading them again.
  int cached = ToolchainCache().Count();
  auto second = TProject::Create(nullptr, kProducts + "includes", "");
  EXPECT_EQ(ToolchainCache().Count(), cached);
  EXPECT_EQ(second->CurrentToolchain, first->CurrentToolchain);
  // Merging the shared definition a second time would add the includes' options again and give
  // more than six.
  EXPECT_EQ(second->CurrentToolchain->Options->VisitRoot->Children.Count(), 6);  // merged once
}

TEST_F(ProjectTest, SameNameTwiceListsTheFirstAndCachesBoth) {
  auto project = TProject::Create(nullptr, kProducts + "twins", "");
  // Both definitions have the same name, so the project lists one and "from one" wins. The cache
  // still holds two entries, which means it does not tell definitions apart by name alone.
  ASSERT_EQ(project->LoadedToolchains.Count(), 1);
  EXPECT_EQ(project->CurrentToolchain->Caption, "from one");
  EXPECT_EQ(ToolchainCache().Count(), 2);
}

TEST_F(ProjectTest, OnlyIncludeDefinitionsGiveNoCurrentToolchain) {
  host::TProjectFile file;
  // This value is planted in the section without a suffix to show that it is not picked up when no
  // toolchain becomes current.
  file.Options.Set("KYV", "OutputDir", "stored");
  auto host = HostProject("/w/p/demo.qprj", file);
  auto project = TProject::Create(host.Get(), kProducts + "onlyinc", "");
  EXPECT_EQ(project->CurrentToolchain, nullptr);
  // A definition meant for inclusion is still loaded and listed. It just cannot be chosen as the
  // current toolchain.
  EXPECT_EQ(project->LoadedToolchains.Count(), 1);
  EXPECT_EQ(project->Settings.OutputDir, "");  // no options were loaded
}

TEST_F(ProjectTest, StoredSelectionIsReadFromTheFirstToolchainsSection) {
  // Beta is found and chosen. Gamma does not exist, so the first toolchain, Alpha, is taken.
  // "beta" ends at Alpha as well, because the stored name is compared with its case.
  struct Case {
    const char* stored;
    const char* current;
  } cases[] = {{"Beta", "Beta"}, {"Gamma", "Alpha"}, {"beta", "Alpha"}};
  for (const auto& c : cases) {
    host::TProjectFile file;
    // The selection has to be read before the current toolchain is known, so it comes from the
    // section of the first one, suffix "_a", even when it names Beta.
    file.Options.Set("KYV_a", "ToolchainName", c.stored);
    file.Options.Set("KYV_a", "DeviceName", "dev1");
    auto host = HostProject("/w/p/demo.qprj", file);
    auto project = TProject::Create(host.Get(), kProducts + "pair", "");
    ASSERT_NE(project->CurrentToolchain, nullptr);
    EXPECT_EQ(project->CurrentToolchain->Name, c.current) << c.stored;
    // The device name is kept even when the stored toolchain name finds nothing.
    EXPECT_EQ(project->DeviceName, "dev1");
  }
}

TEST_F(ProjectTest, SettingsLoadFromTheCurrentToolchainsSectionsAndSaveBack) {
  host::TProjectFile file;
  // Booleans are stored as the words "True" and "False", and folders as numbered keys that start
  // at 1, such as BinDir1.
  file.Options.Set("KYV_a", "StopAfterError", "False");
  file.Options.Set("KYV_a", "OutputDir", "build");
  file.Options.Set("Directories_a", "BinDir1", "/opt/bin");
  auto host = HostProject("/w/p/demo.qprj", file);
  auto project = TProject::Create(host.Get(), kProducts + "pair", "");
  EXPECT_FALSE(project->Settings.StopAfterError);
  EXPECT_EQ(project->Settings.OutputDir, "build");
  EXPECT_EQ(project->EffBinDirs.ToVector(), (std::vector<std::string>{"/opt/bin"}));

  // Changes to these fields stay in memory until SaveOptions writes them to the storage.
  project->DeviceName = "board";
  project->Settings.KeepTmpFiles = true;
  project->SaveOptions();
  EXPECT_EQ(Section(*host, "KYV_a", "KeepTmpFiles"), "True");
  // The storage held no toolchain name at the start, so this is the name of the current toolchain,
  // written by the save.
  EXPECT_EQ(Section(*host, "KYV_a", "ToolchainName"), "Alpha");
  EXPECT_EQ(Section(*host, "KYV_a", "DeviceName"), "board");
  // A folder that was loaded and not changed must survive the save.
  EXPECT_EQ(Section(*host, "Directories_a", "BinDir1"), "/opt/bin");
}

TEST_F(ProjectTest, NamesKeepTheirCase) {
  host::TProjectFile file;
  file.OutputPath = "Out";
  auto host = HostProject("/w/Proj/MyDemo.qprj", file);
  auto project = TProject::Create(host.Get(), kProducts + "pair", "");
  EXPECT_EQ(project->GetProjectFileName(), "/w/Proj/MyDemo.qprj");
  EXPECT_EQ(project->GetProjectDir(), "/w/Proj");
  EXPECT_EQ(project->GetProjectName(), "MyDemo");
  // Without an override the output name is the project's file name with its extension, whereas the
  // project name leaves the extension off.
  EXPECT_EQ(project->GetOutputName(), "MyDemo.qprj");
  EXPECT_EQ(project->GetMakefileName(), "MyDemo_a.mak");
  // The relative output path "Out" is joined to the project folder "/w/Proj", and the makefile
  // name follows with its case intact.
  EXPECT_EQ(project->GetMakefilePath(), "/w/Proj/Out/MyDemo_a.mak");
  project->ProjectNameOverride = "Other";
  project->OutputNameOverride = "Other.elf";
  EXPECT_EQ(project->GetProjectName(), "Other");
  EXPECT_EQ(project->GetOutputName(), "Other.elf");
}

TEST_F(ProjectTest, OutputFolder) {
  // The output folder is given relative to the project folder unless absolute names are asked for.
  // From "/w/p", "/w/q/out" becomes "../q/out", and the project folder itself becomes an empty
  // text. The makefile path then joins the folders without collapsing "..", giving
  // "/w/p/../q/out/demo_a.mak". A macro stays in the output folder but is expanded in the makefile
  // path.
  struct Case {
    const char* hostPath;
    bool absolute;
    const char* subfolder;
    const char* outDir;
    const char* makefile;
  } cases[] = {
      {"/w/p/out", false, "", "out", "/w/p/out/demo_a.mak"},
      {"/w/p/out", false, "sub", "out/sub", "/w/p/out/sub/demo_a.mak"},
      {"/w/p/out/", false, "", "out", "/w/p/out/demo_a.mak"},
      {"out", false, "", "out", "/w/p/out/demo_a.mak"},
      {"/w/q/out", false, "", "../q/out", "/w/p/../q/out/demo_a.mak"},
      {"/w/p", false, "", "", "/w/p/demo_a.mak"},
      {"", false, "", "", "/w/p/demo_a.mak"},
      {"", false, "sub", "sub", "/w/p/sub/demo_a.mak"},
      {"out", true, "", "/w/p/out", "/w/p/out/demo_a.mak"},
      {"/x/out", true, "sub", "/x/out/sub", "/x/out/sub/demo_a.mak"},
      {"$(PROJDIR)/obj", false, "", "$(PROJDIR)/obj", "/w/p/obj/demo_a.mak"},
  };
  for (const auto& c : cases) {
    host::TProjectFile file;
    file.OutputPath = c.hostPath;
    auto host = HostProject("/w/p/demo.qprj", file);
    auto project = TProject::Create(host.Get(), kProducts + "pair", "");
    // Both values are set after the project was created and still count, so the folder must be
    // worked out when it is asked for.
    project->Settings.AbsolutePathNames = c.absolute;
    project->OutputSubfolder = c.subfolder;
    EXPECT_EQ(project->GetOutputDir(), c.outDir) << c.hostPath << " " << c.subfolder;
    EXPECT_EQ(project->GetMakefilePath(), c.makefile) << c.hostPath << " " << c.subfolder;
  }
}

TEST_F(ProjectTest, WithoutAHostProjectTheSettingGivesTheOutputFolder) {
  auto project = TProject::Create(nullptr, kProducts + "pair", "");
  // There is no host project to supply an output path here, so the project's own OutputDir setting
  // is used as it stands.
  project->Settings.OutputDir = "bin/out";
  EXPECT_EQ(project->GetOutputDir(), "bin/out");
}

TEST_F(ProjectTest, MacroExpansionOrder) {
  host::TProjectFile file;
  // The output path and the product folder below each contain a macro of their own, which makes
  // the order of replacement visible in the results.
  file.OutputPath = "$(PROJ)_out";
  auto host = HostProject("/w/p/demo.qprj", file);
  auto project = TProject::Create(host.Get(), kProducts + "pair", "");
  project->ProductDir = "/prod/$(OUTDIR)";
  // The installation folder is set for the whole process and gives $(SWPLATFORM) its value. It is
  // emptied at the end so that later tests do not see it.
  rtl::SetInstallationFolder("/inst/");
  // Macros are replaced one after another, and their names are matched with their case.
  // "$(OUTDIR)/x.o" first becomes "$(PROJ)_out/x.o" and then "demo_out/x.o", since PROJ has its
  // turn after OUTDIR. PRODDIR also comes after OUTDIR, so the $(OUTDIR) it brings in stays.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"$(PROJDIR)/obj", "/w/p/obj"},
      {"$(projdir)/obj", "$(projdir)/obj"},
      {"$(PROJ).hex", "demo.hex"},
      {"$(OUTDIR)/x.o", "demo_out/x.o"},                // the output folder's own macro comes later
      {"$(PRODDIR)/bin", "/prod/$(OUTDIR)/bin"},        // an earlier macro is not taken up again
      {"$(PROJDIR)$(PROJ)$(PROJDIR)", "/w/pdemo/w/p"},
      {"$(SWPLATFORM)/lib", "/inst/Library/Software Platform/lib"},
      {"no macros", "no macros"},
  };
  for (const auto& c : cases) EXPECT_EQ(project->ExpandMacros(c.in), c.out) << c.in;
  rtl::SetInstallationFolder("");
}

TEST_F(ProjectTest, EffectiveFoldersAddTheToolchainsOwn) {
  auto host = HostProject("/w/p/demo.qprj");
  auto project = TProject::Create(host.Get(), kProducts + "bins", "");
  ASSERT_NE(project->CurrentToolchain, nullptr);
  EXPECT_EQ(project->EffBinDirs.ToVector(), (std::vector<std::string>{"$(PRODDIR)/bin", "$(PRODDIR)/tools"}));
  EXPECT_EQ(project->EffLibDirs.ToVector(), (std::vector<std::string>{"$(PRODDIR)/lib"}));
  EXPECT_EQ(project->EffSwPlatformDirs.ToVector(), (std::vector<std::string>{"$(SWPLATFORM)"}));
  project->Settings.BinDirs.Clear();
  project->Settings.BinDirs.Add("/opt/x");
  project->Settings.SwPlatformDefault = false;
  // The effective lists are not recalculated when a setting changes. Until this call they would
  // still hold the folders from before.
  project->UpdateEffectiveDirs();
  // The folder from the settings goes in front. The two product folders are still there after the
  // settings were cleared, so they come from the toolchain.
  EXPECT_EQ(project->EffBinDirs.ToVector(),
            (std::vector<std::string>{"/opt/x", "$(PRODDIR)/bin", "$(PRODDIR)/tools"}));
  EXPECT_TRUE(project->EffSwPlatformDirs.Count() == 0);
}

TEST_F(ProjectTest, FindInBinDirs) {
  auto host = HostProject("/w/p/demo.qprj");
  auto project = TProject::Create(host.Get(), kProducts + "bins", "");
  // The macro is expanded to look for the file, but the answer keeps it, so the path does not
  // depend on where the product is installed.
  EXPECT_EQ(project->FindInBinDirs("tool"), "$(PRODDIR)/bin/tool");
  // A name ending in ".exe" also finds the file without that ending, and the answer gives the name
  // as it was found.
  EXPECT_EQ(project->FindInBinDirs("tool.exe"), "$(PRODDIR)/bin/tool");
  EXPECT_EQ(project->FindInBinDirs("helper"), "$(PRODDIR)/tools/helper");
  // A file in none of the folders gives an empty text and no exception.
  EXPECT_EQ(project->FindInBinDirs("missing"), "");
  // The search goes through the effective list, so replacing its contents is enough and the
  // settings can stay as they are.
  project->EffBinDirs.Clear();
  project->EffBinDirs.Add(kProducts + "bins/etc/../tools");
  // A folder without a macro comes back with ".." resolved: "bins/etc/../tools" turns into
  // "bins/tools".
  EXPECT_EQ(project->FindInBinDirs("helper"), kProducts + "bins/tools/helper");
}

TEST_F(ProjectTest, ObjectAndTargetNames) {
  host::TProjectFile file;
  file.OutputPath = "out";
  file.Documents = {"src/main.c", "src/a/x.c", "src/b/x.c", "lib/y.c", "lib/y.s", "lib/z.c", "lib/z.h", "lib/y.O"};
  auto host = HostProject("/w/p/demo.qprj", file);
  auto project = TProject::Create(host.Get(), kProducts + "pair", "");
  // Called for its effect, with the result ignored: the object names asked for below depend on
  // which of the project's sources share a name.
  project->GetSourceFiles();
  EXPECT_EQ(project->GetObjectFileName("/w/p/src/main.c"), "out/main.o");
  // Quotes around the source name are removed before the object name is formed.
  EXPECT_EQ(project->GetObjectFileName("\"/w/p/lib/z.c\""), "out/z.o");
  EXPECT_EQ(project->GetToolTargetFileName("/w/p/src/main.c", "CC"), "out/main.o");
  // A file that is already the object maps to itself and gets no second name.
  EXPECT_EQ(project->GetToolTargetFileName("/w/p/out/main.o", "CC"), "out/main.o");

  // Sources of one name get outputs of their own, and keep them whatever else is in the project. An object
  // linked as it is counts (its name ends in the object suffix, case ignored); a file no tool takes writes
  // nothing and shares no name: z.h beside z.c, and y.s where this toolchain has no assembler.
  EXPECT_EQ(project->GetObjectFileName("/w/p/lib/z.c"), "out/z.o");
  std::vector<std::string> shared;
  for (const char* s : {"/w/p/src/a/x.c", "/w/p/src/b/x.c", "/w/p/lib/y.c", "/w/p/lib/y.O"}) {
    std::string name = project->GetObjectFileName(s);
    // A shared name gets an underscore and eight more characters before the suffix, as in
    // "out/x_12345678.o". Stopping on a wrong length also guards the indexing and substr on the
    // next line.
    ASSERT_EQ(name.size(), std::string("out/x_12345678.o").size()) << name;
    // Index 4 is the first character after "out/", so the expected start is "out/x_" for the first
    // two sources and "out/y_" for the other two.
    EXPECT_EQ(name.substr(0, 6), std::string("out/") + std::string(1, name[4]) + "_");
    EXPECT_EQ(project->GetObjectFileName(s), name);
    shared.push_back(name);
  }
  EXPECT_NE(shared[0], shared[1]);
  EXPECT_NE(shared[2], shared[3]);
  // Both ways of asking must agree, or the makefile could build one file and link another.
  EXPECT_EQ(project->GetToolTargetFileName("/w/p/src/a/x.c", "CC"), shared[0]);
  // A third x.c joins the project and the source list is read again. The first file must keep the
  // name it had, so the added part cannot depend on how many files share the name.
  project->ExtraFiles.Add("/w/p/src/c/x.c");
  project->GetSourceFiles();
  EXPECT_EQ(project->GetObjectFileName("/w/p/src/a/x.c"), shared[0]);

  // FAIL records the failure and returns from the test without throwing, so the handler below sees
  // only the exception from the project.
  try {
    project->GetToolTargetFileName("/w/p/src/main.c", "LK");
    FAIL();
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to find [Tool:LK] to compile source");
  }
}

TEST_F(ProjectTest, OutputAndProjectRelativeNames) {
  host::TProjectFile file;
  file.OutputPath = "out";
  auto host = HostProject("/w/p/demo.qprj", file);
  auto project = TProject::Create(host.Get(), kProducts + "pair", "");
  // The source's folder is dropped and $(OUTDIR) takes its place, so only the file name survives.
  EXPECT_EQ(project->OutDirRelative("src/main.c"), "$(OUTDIR)/main.c");
  EXPECT_EQ(project->OutDirRelative("\"src/main.c\""), "\"$(OUTDIR)/main.c\"");
  // A blank in the name adds quotes around the whole result even though the input had none.
  EXPECT_EQ(project->OutDirRelative("src/my main.c"), "\"$(OUTDIR)/my main.c\"");
  // Backslashes separate folders just as slashes do.
  EXPECT_EQ(project->OutDirRelative("src\\sub\\main.c"), "$(OUTDIR)/main.c");
  EXPECT_EQ(project->OutDirRelative("main.c"), "$(OUTDIR)/main.c");
  // Nothing follows the last slash here, so the result is the output folder alone, still quoted.
  EXPECT_EQ(project->OutDirRelative("\"src/\""), "\"$(OUTDIR)/\"");
  EXPECT_EQ(project->ProjRelative(".hex"), "$(PROJ).hex");
  EXPECT_EQ(project->OutDirRelative(project->ProjRelative(".elf")), "$(OUTDIR)/$(PROJ).elf");

  auto bareHost = HostProject("/w/p/demo.qprj");  // the project does not count its host
  auto bare = TProject::Create(bareHost.Get(), kProducts + "pair", "");
  // With no output path the output folder is empty, and the bare file name is returned without a
  // $(OUTDIR) prefix.
  EXPECT_EQ(bare->OutDirRelative("src/main.c"), "main.c");
}

TEST_F(ProjectTest, SourceFilesAreTheDocumentsThenTheExtraFiles) {
  host::TProjectFile file;
  file.Documents = {"src/main.c", "src/util.c"};
  auto host = HostProject("/w/p/demo.qprj", file);
  // The third argument lists extra files separated by semicolons or blanks. A name containing a
  // blank needs quotes, as "/w/p/my file.c" has.
  auto project = TProject::Create(host.Get(), kProducts + "pair", "/w/p/extra.c;\"/w/p/my file.c\" /w/p/src/main.c");
  // Documents are made absolute with the project folder. Duplicates are kept: main.c appears once
  // as a document and once more as an extra file.
  EXPECT_EQ(project->GetSourceFiles().ToVector(),
            (std::vector<std::string>{"/w/p/src/main.c", "/w/p/src/util.c", "/w/p/extra.c", "/w/p/my file.c",
                                      "/w/p/src/main.c"}));
  project->IncludeProjectDocuments = false;
  EXPECT_EQ(project->GetSourceFiles().Count(), 3);
}

TEST_F(ProjectTest, AFailedDefinitionIsReportedAndSkipped) {
  host::THost hostApp;
  // This routes host calls to the local hostApp, so the line written to its output can be read
  // back. Both the resolver and the binding made through it are reset after the load, because
  // hostApp ends with this test.
  rtl::SetExportResolver(host::THost::Resolver());
  MessageRecorder boxes;
  auto project = TProject::Create(nullptr, kProducts + "broken", "");
  rtl::SetExportResolver({});
  rtl::ResetHostApiBinding();

  std::string bad = kProducts + "broken/etc/bad.tcc";
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Warning");
  EXPECT_EQ(boxes.Boxes[0].Text.rfind(bad + ": \nnew tag \"colour\" in tool_chain (" + bad + ", line 3)", 0), 0u)
      << boxes.Boxes[0].Text;
  // The failure is reported twice, in a message box with the details and as one line in the host's
  // output.
  EXPECT_EQ(hostApp.Workspace().OutputLines(), (std::vector<std::string>{"Unable to process ToolChain File [" + bad + "]"}));
  // One bad definition does not stop the others from loading, and it is not left in the cache
  // either.
  EXPECT_EQ(project->LoadedToolchains.ToVector(), (std::vector<std::string>{"Good"}));
  EXPECT_EQ(ToolchainCache().Count(), 1);
}

TEST_F(ProjectTest, ScriptVariablesAndTargetExtensions) {
  auto project = TProject::Create(nullptr, kProducts + "pair", "");
  // The name ends at the first equals sign, so "BOARD=rev2=b" gives the value "rev2=b".
  project->ScriptVariables.Add("BOARD=rev2=b");
  project->ScriptVariables.Add("Speed=fast");
  EXPECT_EQ(project->GetScriptVariable("board"), "rev2=b");
  // The whole name has to match: "Spe" does not find "Speed". An unknown name gives an empty text,
  // just as an empty value would.
  EXPECT_EQ(project->GetScriptVariable("Spe"), "");
  EXPECT_EQ(project->GetScriptVariable("missing"), "");
  EXPECT_TRUE(project->IsTargetExtensionEnabled(".hex"));
  project->EnableTargetExtension(".hex", false);
  // Disabling the same extension again in another case adds no second entry. Otherwise enabling it
  // once might leave one behind.
  project->EnableTargetExtension(".HEX", false);
  EXPECT_FALSE(project->IsTargetExtensionEnabled(".hex"));
  EXPECT_EQ(project->DisabledTargetExtensions.Count(), 1);
  project->EnableTargetExtension(".Hex", true);
  EXPECT_TRUE(project->IsTargetExtensionEnabled(".hex"));
}

TEST_F(ProjectTest, MakefileMarksOnlyGoBackWithTheDefaults) {
  auto project = TProject::Create(nullptr, kProducts + "pair", "");
  EXPECT_FALSE(project->MakefileDirty);
  // The argument is not the new value of the mark: even with false the makefile is marked dirty.
  project->MarkMakefileDirty(false);
  EXPECT_TRUE(project->MakefileDirty);
  project->FullRebuild = true;
  // SetDefaults is what takes both marks back here.
  project->SetDefaults();
  EXPECT_FALSE(project->MakefileDirty);
  EXPECT_FALSE(project->FullRebuild);
}

namespace {

// Writes each call it receives into a log shared with other listeners, prefixed with its own name,
// so one list shows both what was sent and in which order the listeners were reached.
class RecordingListener : public classlib::TInterfacedObject, public IBuildListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IBuildListener)
 public:
  RecordingListener(std::vector<std::string>* log, std::string name, bool handles)
      : FLog(log), FName(std::move(name)), FHandles(handles) {}
  classlib::HRESULT StageStarted(const std::string& s, const std::string& i, rtl::IProcessFlowRunner* session) override {
    return Note("started " + s + " " + i, session);
  }
  classlib::HRESULT StageEnded(const std::string& s, const std::string& i, rtl::IProcessFlowRunner* session) override {
    return Note("ended " + s + " " + i, session);
  }
  classlib::HRESULT StageStatus(bool f, const std::string& a, const std::string& b,
                                rtl::IProcessFlowRunner* session) override {
    return Note(std::string("status ") + (f ? "1 " : "0 ") + a + " " + b, session);
  }
  classlib::HRESULT StageProgress(bool f, const std::string& a, const std::string& b,
                                  rtl::IProcessFlowRunner* session) override {
    return Note(std::string("progress ") + (f ? "1 " : "0 ") + a + " " + b, session);
  }
  classlib::HRESULT StageMessage(const std::string& k, const std::string& a, const std::string& b,
                                 rtl::IProcessFlowRunner* session) override {
    return Note("message " + k + " " + a + " " + b, session);
  }
  // The answer is fixed when the listener is created. A True in handled tells the project that the
  // request has been dealt with.
  classlib::HRESULT HandleRequest(const std::string& r, bool& handled) override {
    FLog->push_back(FName + ": ask " + r);
    handled = FHandles;
    return classlib::S_OK;
  }

 private:
  // Marks whether a session came with the call. The pointer is tested for null and not kept.
  classlib::HRESULT Note(const std::string& what, classlib::IInterface* session) {
    FLog->push_back(FName + ": " + what + (session ? " (session)" : ""));
    return classlib::S_OK;
  }
  // Borrowed from the test, which must keep the vector alive for as long as calls can arrive.
  std::vector<std::string>* FLog;
  std::string FName;
  bool FHandles;
};

// A valid interface object that does not offer IBuildListener, used to see what the project does
// with such an entry.
class NotAListener : public classlib::TInterfacedObject, public IStageCreatedListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IStageCreatedListener)
 public:
  classlib::HRESULT StageCreated(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {
    return classlib::S_OK;
  }
};

}  // namespace

TEST_F(ProjectTest, BuildListenersHearEveryStageInOrder) {
  auto project = TProject::Create(nullptr, kProducts + "pair", "");
  std::vector<std::string> log;
  auto first = classlib::MakeInterfaced<RecordingListener>(&log, "A", true);
  auto second = classlib::MakeInterfaced<RecordingListener>(&log, "B", true);
  // The cast chooses which of the object's interfaces is handed over.
  project->AddListener(static_cast<IBuildListener*>(first.Get()));
  project->AddListener(static_cast<IBuildListener*>(second.Get()));
  project->StageStarted("CC", "main.o");
  auto session = classlib::MakeInterfaced<hostinprocess::TFlowRunnerStub>();
  // From here on the session goes along with each stage call. The first StageStarted came before
  // it, so its log lines lack the "(session)" mark.
  project->Session = session;
  project->StageEnded("CC", "main.o");
  // With both texts empty the separators remain, which is why the expected line has three blanks
  // between "0" and "(session)".
  project->StageStatus(false, "", "");
  project->StageProgress(true, "LK", "/w/p/out/demo.elf");
  project->StageMessage("Info", "x", "y");
  // Asking stops at the first listener that handles the request. A does, so B is not asked and the
  // log ends with A's line.
  EXPECT_TRUE(project->AskListeners("stop?"));
  std::vector<std::string> expected = {
      "A: started CC main.o", "B: started CC main.o",
      "A: ended CC main.o (session)", "B: ended CC main.o (session)",
      "A: status 0   (session)", "B: status 0   (session)",
      "A: progress 1 LK /w/p/out/demo.elf (session)", "B: progress 1 LK /w/p/out/demo.elf (session)",
      "A: message Info x y (session)", "B: message Info x y (session)",
      "A: ask stop?"};
  EXPECT_EQ(log, expected);
  project->Session = nullptr;

  auto stranger = classlib::MakeInterfaced<NotAListener>();
  // Adding it succeeds. The missing interface is noticed when the next stage is announced, and
  // that call throws.
  project->AddListener(static_cast<IStageCreatedListener*>(stranger.Get()));
  EXPECT_THROW(project->StageStarted("CC", "x"), classlib::EOleSysError);
}

TEST_F(ProjectTest, StandAloneProjectKeepsItsValuesInMemory) {
  // The folder is needed just while the project is created, since ProductDir is worked out then.
  // Clearing it right afterwards does not change the stored path.
  rtl::SetInstallationFolder("/inst/");
  auto project = TProjectDummy::Create();
  rtl::SetInstallationFolder("");
  EXPECT_EQ(project->ProductDir, "/inst/System/Morvane");
  EXPECT_EQ(project->CurrentToolchain, nullptr);
  project->Folder = "/w/solo";
  project->Name = "blink";
  project->ExtraFiles.SetDelimitedText("/w/solo/blink.c");
  // This loads the product's definitions, which is why the makefile name below already carries the
  // toolchain's suffix "_a".
  project->SetProductDir(kProducts + "pair");
  EXPECT_EQ(project->GetProjectFileName(), "/w/solo/blink.PrjEmb");
  EXPECT_EQ(project->GetProjectDir(), "/w/solo");
  EXPECT_EQ(project->GetMakefileName(), "blink_a.mak");
  EXPECT_EQ(project->GetSourceFiles().ToVector(), (std::vector<std::string>{"/w/solo/blink.c"}));
  auto storage = project->GetOptionsStorage();
  ASSERT_TRUE(storage);
  // The same storage must come back on repeated calls, or values saved through one would be
  // missing from the next.
  EXPECT_EQ(storage, project->GetOptionsStorage());
  std::string version;
  classlib::OleCheck(storage->GetExternalParameterValue("KYV", "TCCVersion", "", version));
  // The version sits in the section without a suffix, while the toolchain name saved later goes to
  // "KYV_a".
  EXPECT_EQ(version, "1.0");
  project->SaveOptions();
  std::string name;
  classlib::OleCheck(storage->GetExternalParameterValue("KYV_a", "ToolchainName", "", name));
  EXPECT_EQ(name, "Alpha");
}

TEST_F(ProjectTest, StorageOverrideWinsOverTheHostProjects) {
  auto host = HostProject("/w/p/demo.qprj");
  auto project = TProject::Create(host.Get(), kProducts + "pair", "");
  auto mine = NewMemoryOptionStorage();
  // The override is set after the project was created with a host, and it takes effect for the
  // next save. The host's storage must then stay without the toolchain name.
  project->SetOptionsStorage(mine.Get());
  project->SaveOptions();
  std::string name;
  classlib::OleCheck(mine->GetExternalParameterValue("KYV_a", "ToolchainName", "", name));
  EXPECT_EQ(name, "Alpha");
  EXPECT_EQ(Section(*host, "KYV_a", "ToolchainName"), "<none>");
}

TEST(ToolchainNotification, CarriesItsCodeAndText) {
  auto n = classlib::MakeInterfaced<TToolchainNotification>(cToolchainNotificationCode, "/w/p/demo.qprj");
  int32_t code = 0;
  std::string text;
  EXPECT_EQ(n->GetCode(code), classlib::S_OK);
  EXPECT_EQ(code, 301);
  EXPECT_EQ(n->GetText(text), classlib::S_OK);
  EXPECT_EQ(text, "/w/p/demo.qprj");
  // Receivers ask for the interface at run time, so the object has to offer IViewNotification
  // through that query as well as by its C++ type.
  auto asView = classlib::Supports<rtl::IViewNotification>(static_cast<rtl::IViewNotification*>(n.Get()));
  EXPECT_TRUE(asView);
}
