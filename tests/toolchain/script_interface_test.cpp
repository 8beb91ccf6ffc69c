// What the scripts of a definition file reach: the script global object, tool options, the project, the
// dialogs, the host routines and the registered classes.
#include <gtest/gtest.h>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "evaluation_support.h"
#include "host/stub/workspace.h"
#include "script/comp_wrapper.h"
#include "script/registry.h"
#include "toolchain/option_visitors.h"
#include "toolchain/script_dialogs.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/script_interface.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"

using namespace toolchain;
using toolchain_test::Lines;
using toolchain_test::MakeProduct;
using toolchain_test::MessageRecorder;
using toolchain_test::State;
using Strings = std::vector<std::string>;

namespace {

// Runs script statements against a small project and checks what they change in the C++ objects
// behind them. Each test gets a new product and a project-level context; G points at that
// context's global object. Run executes statements and returns the lines they logged, so most
// results travel out of a script as text, while others are read from G, the project or the disk.
// Script errors show up as message boxes and not as exceptions, which is why many tests keep a
// recorder and expect it to be empty at the end.
class ScriptInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops whatever an earlier test left in the library before it is set up again.
    toolchain::Finalize();
    toolchain::Initialize();
    // The interface is the same with and without the cache; these cases compile their statements.
    SetScriptCacheEnabled(false);
    // A file variable must be declared: the file routines write it back.
    P = MakeProduct(R"tcc(<text id="V" state="start"/>)tcc", std::string(toolchain_test::kSeenScript) + "var F;\n",
                    {"src/a.c", "b.s"},
                    R"tcc(<tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool>
                          <tool id="AS"><suffix_src value=".s"/><suffix_dest value=".o"/></tool>)tcc");
    S = std::make_unique<TEmbOptionsScriptor>(nullptr, P->Toolchain(), P->Project.get(), true, "");
    // Borrowed from the context and valid only as long as S lives.
    G = S->GlobalVar.get();
  }
  void TearDown() override {
    // The context goes first because it was built on the product's toolchain and project.
    S.reset();
    P.reset();
    // The switch is process-wide, so it is turned on again for the tests that follow.
    SetScriptCacheEnabled(true);
    toolchain::Finalize();
  }
  // Runs statements and gives what they logged with AddLineToMakeFile.
  Strings Run(const std::string& code) {
    // The lines pile up in the context, so without this a second Run would return those of the
    // first as well.
    G->ExtraLines.Clear();
    S->Execute(code, "", "");
    return Lines(*S);
  }

  std::unique_ptr<toolchain_test::TProduct> P;
  std::unique_ptr<TEmbOptionsScriptor> S;
  TScriptGlobalVariable* G = nullptr;
};

}  // namespace

TEST_F(ScriptInterfaceTest, SplitJoinWrapsAndJoinsEachItem) {
  struct {
    const char* Call;
    const char* Result;
  } cases[] = {
      {"Gobal.SplitJoin('a;b', ';', ' ', '-I')", "-Ia -Ib"},
      {"Gobal.SplitJoin('a;b', ';', ',', '<', '>')", "<a>,<b>"},
      {"Gobal.SplitJoin('', ';', ' ', '-I')", ""},
      // The delimited-text rules: blanks separate too, quotes keep them, an empty item stays.
      {"Gobal.SplitJoin('a b;\"c d\";;e', ';', ' ', '-I')", "-Ia -Ib -Ic d -I -Ie"},
      {"Qel.SplitJoin('x', ';', '', 'p', 's')", "pxs"},
  };
  MessageRecorder boxes;
  for (const auto& c : cases) EXPECT_EQ(Run(std::string("Gobal.AddLineToMakeFile(") + c.Call + ");"), Strings{c.Result}) << c.Call;
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  // A zero character as delimiter joins the items with nothing between them, as the empty string
  // does in a script call.
  EXPECT_EQ(TScriptGlobalVariable::SplitJoin("a;b", ';', '\0', "", ""), "ab");
  // Three arguments are too few. The error is raised while the script runs and ends in a message
  // box, so Run itself returns normally.
  Run("Gobal.AddLineToMakeFile(Gobal.SplitJoin('a;b', ';', ' '));");
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_NE(boxes.Boxes[0].Text.find("Bad parameters count"), std::string::npos) << boxes.Boxes[0].Text;
}

TEST_F(ScriptInterfaceTest, ToolCommandLinesGetOneBlankBetweenTheirParts) {
  Run("Gobal.AddToolCmdOption('-O2'); Gobal.AddToolCmdOption('-g');");
  EXPECT_EQ(G->GetToolCmdOption(""), "-O2 -g");  // no option visited: the tool without id
  // An option added by a script goes to the current tool, whereas a dependency names its tool
  // itself.
  G->CurrentToolId = "CC";
  Run("Gobal.AddToolCmdOption('-Wall'); Gobal.AddToolDependency('dep.h', 'AS'); Gobal.AddToolDependency('DEP.H', 'AS');");
  EXPECT_EQ(G->GetToolCmdOption("CC"), "-Wall");
  EXPECT_EQ(G->GetToolCmdOption("LK"), "");
  // The second name differs only in case and is not added; the first spelling stays.
  EXPECT_EQ(S->GetAdditionalDependencyForTool("AS")->ToVector(), Strings{"dep.h"});
  // The bars make the empty answer for the unknown tool "XX" visible: "-Wall", nothing, then the
  // closing bar.
  EXPECT_EQ(Run("Gobal.AddLineToMakeFile(Gobal.GetToolCmdOption('CC') + '|' + Gobal.GetToolCmdOption('XX') + '|');"),
            Strings{"-Wall||"});
}

namespace {

// A host stack with a fixed text for the compiler and another for the linker, so that each can be
// recognized in the command line it ends up in.
class TStack : public classlib::TInterfacedObject, public rtl::IEmbeddedStack {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IEmbeddedStack)
 public:
  // The comma expression first fills the result and then returns the success code.
  classlib::HRESULT GetExtraCompilerOptions(std::string& r) override { return r = "-DHOST", classlib::S_OK; }
  classlib::HRESULT GetExtraLinkerOptions(std::string& r) override { return r = "-lhost", classlib::S_OK; }
};

class TStackProject : public host::TProject {
 public:
  using host::TProject::TProject;
  // Makes a new stack on each call; the caller's interface pointer keeps it alive.
  classlib::HRESULT DM_GetEmbeddedStack(classlib::IPtr<rtl::IEmbeddedStack>& r) override {
    r = classlib::MakeInterfaced<TStack>();
    return classlib::S_OK;
  }
};

}  // namespace

TEST_F(ScriptInterfaceTest, TheHostsExtraOptionsGoInFrontForCompilerAndLinkerOnly) {
  auto host = classlib::MakeInterfaced<TStackProject>(P->Dir.File("proj/p.qprj"), host::TProjectFile{});
  P->Project->HostProject = host.Get();
  G->GetToolOption("CC")->AddCmdOption("-O2");
  G->GetToolOption("AS")->AddCmdOption("-g");
  EXPECT_EQ(G->GetToolCmdOption("CC"), "-DHOST -O2");
  // The linker has no options of its own here, so the blank that follows the host's text ends the
  // line.
  EXPECT_EQ(G->GetToolCmdOption("LK"), "-lhost ");
  EXPECT_EQ(G->GetToolCmdOption("AS"), "-g");
  // Tool options are found with case ignored; the host's text goes only to "CC" and "LK" exactly.
  EXPECT_EQ(G->GetToolCmdOption("cc"), "-O2");
  // The product's own host project is put back before the local one goes out of scope.
  P->Project->HostProject = P->Host.Get();
}

TEST_F(ScriptInterfaceTest, TargetExtensionsGetTheirDot) {
  TProject& project = *P->Project;
  // Set replaces the whole list and Add appends to it; both put a missing dot in front.
  Run("Gobal.SetPrjTargetExt('hex');");
  EXPECT_EQ(project.TargetExtensions.ToVector(), Strings{".hex"});
  Run("Gobal.AddPrjTargetExt('.bin'); Gobal.AddPrjTargetExt('map');");
  EXPECT_EQ(project.TargetExtensions.ToVector(), (Strings{".hex", ".bin", ".map"}));
  // Disabling an extension does not take it off the list, so list and enabled state are checked
  // separately.
  Run("Gobal.SetPrjTargetExt('.elf'); Gobal.EnablePrjTargetExt('.elf', False);");
  EXPECT_EQ(project.TargetExtensions.ToVector(), Strings{".elf"});
  EXPECT_FALSE(project.IsTargetExtensionEnabled(".elf"));
}

TEST_F(ScriptInterfaceTest, FilesToMakeAreListedOnceAndNeverWhenTheyAreSources) {
  // The project's own source is passed in upper case below, to show that sources are recognized
  // whatever their case. "y.s" is accepted because the project holds "b.s" but no "y.s".
  std::string source = P->ProjectDir() + "/src/a.c";
  Run("Gobal.AddFileToMake('" + classlib::UpperCase(source) + "'); Gobal.AddFileToMake('lib/x.c');"
      " Gobal.AddFileToMake('LIB/X.C'); Gobal.AddFileToMake('y.s');");
  EXPECT_EQ(G->AdditionalFilesForMake.ToVector(), (Strings{"lib/x.c", "y.s"}));
  Run("Gobal.AddToMakeFile('DEF'); Gobal.AddGeneratedFile('  gen.bin '); Gobal.AddBuildTarget('sub.elf');");
  EXPECT_EQ(G->ExtraDefs.ToVector(), Strings{"DEF"});
  // The blanks round the name were trimmed when it was added.
  EXPECT_EQ(G->AdditionalGeneratedFiles.ToVector(), Strings{"gen.bin"});
  // A reset forgets what the pass collected but keeps the build targets.
  S->Reset();
  EXPECT_TRUE(G->AdditionalFilesForMake.ToVector().empty());
  EXPECT_TRUE(G->ExtraDefs.ToVector().empty());
  EXPECT_EQ(G->ExtraBuildTargets.ToVector(), Strings{"sub.elf"});
}

// Three writes give two files, since names are compared without case and the first spelling names
// the file. A relative name is placed under the project folder and an absolute one is kept.
TEST_F(ScriptInterfaceTest, WrittenFilesGoToTheProjectFolderOneFilePerName) {
  Run("Gobal.WriteToFile('gen/list.txt', 'one'); Gobal.WriteToFile('GEN/LIST.TXT', 'two');"
      " Gobal.WriteToFile('" + P->Dir.File("abs.txt") + "', 'three');");
  auto files = G->FilesToWrite();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].first, P->ProjectDir() + "/gen/list.txt");
  EXPECT_EQ(files[0].second->ToVector(), (Strings{"one", "two"}));
  // The script calls only collect lines per file; this step stores them and creates the missing
  // "gen" folder.
  S->WriteFiles();
  EXPECT_EQ(toolchain_test::ReadFile(P->ProjectDir() + "/gen/list.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(toolchain_test::ReadFile(P->Dir.File("abs.txt")), "three\r\n");
}

TEST_F(ScriptInterfaceTest, TheProjectAsScriptsSeeIt) {
  TProject& project = *P->Project;
  // Stored as name and value in one string. The name is looked up without case, so "board" finds
  // it below.
  project.ScriptVariables.Add("Board=rev2");
  // Emptied first, so that the expected lists hold just the folders added here.
  project.EffIncDirs.Clear();
  project.EffIncDirs.Add("inc");
  project.EffIncDirs.Add("my inc");
  project.EffLibDirs.Clear();
  project.EffLibDirs.Add("lib");
  const std::string dir = P->ProjectDir() + "/";
  struct {
    const char* Expression;
    std::string Value;
  } cases[] = {
      {"Gobal.ProjectName", "p"},
      {"Gobal.ProjectDir", dir},
      {"Gobal.ProdDir", P->ProductDir() + "/"},
      {"Gobal.IncDir", "$(PROJDIR);inc;\"my inc\""},
      {"Gobal.LibDir", "lib"},
      {"Gobal.GetExtOption('board')", "rev2"},
      {"Gobal.GetExtOption('none')", ""},
      {"Gobal.ProjContainsSuffix('.S')", "True"},
      {"Gobal.ProjContainsSuffix('.h')", "False"},
      {"Gobal.OutDir", ""},
      {"cVarCurToolId", "Qel_CurToolId"},
  };
  MessageRecorder boxes;
  for (const auto& c : cases) {
    script::Variant v;
    // Evaluates a single expression and hands back its value, so nothing has to pass through the
    // logged lines as with Run.
    S->Evaluate(c.Expression, "", v, "");
    EXPECT_EQ(VarText(v), c.Value) << c.Expression;
  }
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  // Files come back with full paths and in the order the project lists them.
  EXPECT_EQ(G->ProjectFiles()->ToVector(), (Strings{dir + "src/a.c", dir + "b.s"}));
  // A file-level context asks its own document.
  TEmbOptionsScriptor file(nullptr, P->Toolchain(), P->Project.get(), false, "x.S");
  EXPECT_TRUE(file.GlobalVar->ProjContainsSuffix(".s"));
  EXPECT_FALSE(file.GlobalVar->ProjContainsSuffix(".c"));
  // The document's full name does not pass for its suffix.
  EXPECT_FALSE(file.GlobalVar->ProjContainsSuffix("x.S"));
}

// An option page's context gives the folder lists its variables hold, not yet stored, as the build will take
// them (the toolchain's own folders after them); every other context, the build's among them, gives the
// project's.
TEST_F(ScriptInterfaceTest, AnOptionPagesContextGivesTheFoldersItsVariablesHold) {
  auto p = MakeProduct(R"tcc(<text id="IncDir" state="inc"/><text id="LibDir" state="lib"/>)tcc",
                       toolchain_test::kSeenScript, {}, {},
                       "<abbrev>T</abbrev><inc_dir>include</inc_dir><lib_dir>lib</lib_dir>");
  struct {
    bool Page;
    // The expected lists for the same two writes below. The build row still shows the stored "inc"
    // and "lib". In the page row the empty item of "inc;;new inc" is gone and the blank brings
    // quotes, while the emptied library list leaves just the toolchain's folder.
    std::string IncDir, LibDir;
  } cases[] = {
      {false, "$(PROJDIR);inc;$(PRODDIR)/include", "lib;$(PRODDIR)/lib"},
      {true, "$(PROJDIR);inc;\"new inc\";$(PRODDIR)/include", "$(PRODDIR)/lib"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Page ? "page" : "build");
    TEmbOptionsScriptor context(nullptr, p->Toolchain(), p->Project.get(), true, "");
    context.SettingsFromVariables = c.Page;
    toolchain_test::EvaluateAll(context);
    // Written after the evaluation, so the variables now differ from what the project has stored.
    context.SetVarState("IncDir", "inc;;new inc");
    context.SetVarState("LibDir", "");
    EXPECT_EQ(context.GlobalVar->IncDir(), c.IncDir);
    EXPECT_EQ(context.GlobalVar->LibDir(), c.LibDir);
  }
}

TEST_F(ScriptInterfaceTest, SuffixChangesStayInTheirContext) {
  // Belongs to the toolchain's definition, which all contexts of this test share; the script must
  // leave it as it is.
  TTool* cc = P->Toolchain()->Tools->FindTool("CC");
  Run("Gobal.SetToolSuffixSrc('.cpp', 'CC'); Gobal.SetToolSuffixDest('.obj', 'CC'); Gobal.SetToolSuffixSrc('.x', 'NONE');"
      " Gobal.SetObjSuffix('.obj');");
  // The context answers with its own suffix where a script has set one, so callers must ask it and
  // not read the tool's fields.
  EXPECT_EQ(G->ToolSuffixSrc(*cc), ".cpp");
  EXPECT_EQ(G->ToolSuffixDest(*cc), ".obj");
  EXPECT_EQ(G->ObjSuffix, ".obj");
  // The shared definition and every other context keep the toolchain's suffixes.
  EXPECT_EQ(cc->SuffixSrc, ".c");
  EXPECT_EQ(cc->SuffixDest, ".o");
  // Opened after the changes, to show that they do not reach a context made later either.
  TEmbOptionsScriptor other(nullptr, P->Toolchain(), P->Project.get(), true, "");
  EXPECT_EQ(other.GlobalVar->ToolSuffixSrc(*cc), ".c");
  EXPECT_EQ(other.GlobalVar->ObjSuffix, ".o");
  // The project asks its own context.
  EXPECT_EQ(P->Project->ToolSuffixSrc(*cc), ".c");
  P->Project->EnsureScriptContext();
  // Changed through the project's own context, which the project consults for target names as long
  // as that context exists.
  P->Project->ScriptContext->GlobalVar->SetToolSuffixDest(".rel", "CC");
  // Just the file name with the new suffix: the source's folder "src" is not carried over.
  EXPECT_EQ(P->Project->GetToolTargetFileName(P->ProjectDir() + "/src/a.c", "CC"), "a.rel");
  // Freeing the context discards its changes, and the project falls back to the suffix of the
  // definition.
  P->Project->FreeScriptContext();
  EXPECT_EQ(P->Project->ToolSuffixDest(*cc), ".o");
}

namespace {

// Answers dialogs without a window. Each method notes its arguments in Seen, then writes Answer to
// its last parameter only if Accept is set, so a cancelled dialog leaves the caller's text alone.
class TFakeDialogs : public TScriptDialogs {
 public:
  bool Accept = true;
  std::string Answer;
  Strings Seen;
  bool OpenFile(const std::string& dir, const std::string& filter, std::string& name) override {
    Seen = {"open", dir, filter};
    if (Accept) name = Answer;
    return Accept;
  }
  bool SelectDirectory(const std::string& caption, const std::string& root, std::string& folder) override {
    // Noted before the answer is written, because folder carries the current text in and the
    // chosen one out.
    Seen = {caption, root, folder};
    if (Accept) folder = Answer;
    return Accept;
  }
  bool EditFileList(const std::string& filter, TProject*, const std::string& base, std::string& list) override {
    Seen = {"files", filter, base, list};
    if (Accept) list = Answer;
    return Accept;
  }
  bool EditPathList(TProject*, const std::string& base, std::string& list) override {
    Seen = {"paths", base, list};
    if (Accept) list = Answer;
    return Accept;
  }
};

}  // namespace

TEST_F(ScriptInterfaceTest, DialogsChangeTheOptionOnlyWhenAccepted) {
  MessageRecorder boxes;
  S->SetVarState("V", "start");
  // Without a window every dialog is cancelled.
  for (const char* dialog : {"FileOpenDialog", "FileListDialog", "PathListDialog", "DirectoryDialog"})
    Run(std::string("Gobal.") + dialog + "(V);");
  EXPECT_EQ(State(*S, "V"), "start");
  TFakeDialogs fake;
  // The library is given the address of a local object, so it has to be unset before this test
  // ends.
  SetScriptDialogs(&fake);
  const std::string dir = P->ProjectDir() + "/";
  // The rows build on each other: the state one row leaves is the text the next dialog is opened
  // with. A chosen directory is stored relative to the project folder with a closing slash, so
  // "out/bin" becomes "out/bin/" and the project folder itself becomes an empty text.
  struct {
    const char* Call;
    bool Accept;
    std::string Answer;
    std::string State;
    Strings Seen;
  } cases[] = {
      {"FileOpenDialog", true, "/x/y.ld", "/x/y.ld", {"open", dir, ""}},
      {"FileListDialog", true, "a.c;b.c", "a.c;b.c", {"files", "", dir, "/x/y.ld"}},
      {"PathListDialog", false, "ignored", "a.c;b.c", {"paths", dir, "a.c;b.c"}},
      {"DirectoryDialog", true, P->ProjectDir(), "", {"Select Directory", dir, "a.c;b.c"}},
      {"DirectoryDialog", true, P->ProjectDir() + "/out/bin", "out/bin/", {"Select Directory", dir, ""}},
  };
  for (const auto& c : cases) {
    fake.Accept = c.Accept;
    fake.Answer = c.Answer;
    Run(std::string("Gobal.") + c.Call + "(V);");
    EXPECT_EQ(State(*S, "V"), c.State) << c.Call;
    EXPECT_EQ(fake.Seen, c.Seen) << c.Call;
  }
  // No variable: nothing happens.
  fake.Seen.clear();
  // The record was cleared just before, so an empty one proves that no dialog was opened.
  Run("Gobal.FileOpenDialog(nil); Gobal.PathListDialog(nil);");
  EXPECT_TRUE(fake.Seen.empty());
  SetScriptDialogs(nullptr);
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_F(ScriptInterfaceTest, TheHostRoutines) {
  P->Dir.Write("find/a.c", "x");
  P->Dir.Write("find/B.h", "");
  P->Dir.Write("find/sub/c.c", "");
  P->Dir.Write("find/.hidden.c", "");
  setenv("QUILL_OPTIONS_TEST", "value", 1);
  const std::string find = P->Dir.File("find");
  // Both lists live on this stack frame. The script gets references to them and FindFiles fills
  // them in place, so they are read directly afterwards.
  classlib::TStringList flat, deep;
  script::Variant v;
  script::VarFromObject(&flat, v);
  S->SetVariable("Flat", v);
  script::VarFromObject(&deep, v);
  S->SetVariable("Deep", v);
  MessageRecorder boxes;
  // The two searches run before any file is created, so "copy.c" and "out.txt" are missing from
  // their results. The last argument of CopyFile forbids overwriting, so the second copy returns
  // False and logs "kept".
  Strings lines = Run(
      "FindFiles('" + find + "', '*.c;*.h', 0, False, Flat);"
      "FindFiles('" + find + "/', '', 2, True, Deep);"
      "Gobal.AddLineToMakeFile(GetEnvironmentVariable('QUILL_OPTIONS_TEST'));"
      "if CopyFile('" + find + "/a.c', '" + find + "/copy.c', True) then Gobal.AddLineToMakeFile('copied');"
      "if not CopyFile('" + find + "/a.c', '" + find + "/copy.c', True) then Gobal.AddLineToMakeFile('kept');"
      "if Obj2Int(Gobal) <> 0 then Gobal.AddLineToMakeFile('handle');"
      "VFS_Assign(F, '" + find + "/out.txt'); Rewrite(F); Writeln(F, 'through the file system'); CloseFile(F);");
  EXPECT_EQ(lines, (Strings{"value", "copied", "kept", "handle"}));
  // Sorted, hidden files only when asked for (attribute 2), every file with "*.*" or no mask.
  EXPECT_EQ(flat.ToVector(), (Strings{find + "/B.h", find + "/a.c"}));
  // The order is by character code, which puts the dot before capitals and capitals before small
  // letters.
  EXPECT_EQ(deep.ToVector(), (Strings{find + "/.hidden.c", find + "/B.h", find + "/a.c", find + "/sub/c.c"}));
  EXPECT_EQ(toolchain_test::ReadFile(find + "/copy.c"), "x");
  // Writeln ends the line with a bare LF, unlike the CR LF of files written through WriteToFile.
  EXPECT_EQ(toolchain_test::ReadFile(find + "/out.txt"), "through the file system\n");
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  unsetenv("QUILL_OPTIONS_TEST");
}

TEST_F(ScriptInterfaceTest, HostInterfaceMethodsAreCallable) {
  auto messages = classlib::MakeInterfaced<host::TMessagesManager>();
  script::Variant m;
  // The cast picks the interface the script is to call; the variant takes an interface pointer,
  // not the object's class.
  script::VarFromInterface(static_cast<rtl::IMessagesManager*>(messages.Get()), m);
  S->SetVariable("Messages", m);
  MessageRecorder boxes;
  Run("Messages.AddMessage('[Info]', 'text', 'src', 'doc', '', '', 3, False);");
  ASSERT_EQ(messages->Rows().size(), 1u);
  EXPECT_EQ(messages->Rows()[0].Text, "text");
  // The seventh argument arrives as the image index, which shows that the arguments keep their
  // places on the way from the script to the host method.
  EXPECT_EQ(messages->Rows()[0].ImageIndex, 3);
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_F(ScriptInterfaceTest, TheToolchainClassesAreRegistered) {
  for (const char* name : {"TBasicGenerateNFreezeVisitor", "TEmbOptionsScriptor", "TLoadDefaultOptionsVisitor",
                           "TOptionLGVisitor", "TOptionVariable", "TOptionVisitor", "TScriptEvalVisitor",
                           "TScriptGlobalVariable", "TToolIdInfo", "TToolOption"})
    EXPECT_NE(script::FindRegisteredClassByName(name), nullptr) << name;
  MessageRecorder boxes;
  EXPECT_EQ(Run("T := TToolOption.Create; T.AddCmdOption('a'); T.AddCmdOption('b'); T.AddDep('x'); T.AddDep('X');"
                "Gobal.AddLineToMakeFile(T.CmdOption);"
                "V.Flag := 'f'; Gobal.AddLineToMakeFile(V.VarName + V.Flag);"
                "I := TToolIdInfo.Create('CC', 3); Gobal.AddLineToMakeFile(I.ToolId);"
                "if I.Depth = 3 then Gobal.AddLineToMakeFile('depth');"),
            (Strings{"a b", "Vf", "CC", "depth"}));
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
  script::Variant t;
  S->Evaluate("T", "", t, "");
  auto* option = dynamic_cast<TToolOption*>(script::VarToObject(t));
  // The cast gives null if the variable holds anything else, so the test must stop here before the
  // pointer is used.
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->ExtraDep.ToVector(), Strings{"x"});
  delete option;
  script::Variant i;  // what a script creates is the script's to free
  S->Evaluate("I", "", i, "");
  delete dynamic_cast<TToolIdInfo*>(script::VarToObject(i));
}

TEST_F(ScriptInterfaceTest, AVariableTellsWhetherItsStateChangedAndKeepsAFlag) {
  MessageRecorder boxes;
  S->SetVarState("V", "one");
  // Changed compares the state with OldState: equal at first, different once the script writes
  // "two". Setting Generate to False also makes Selected read False.
  EXPECT_EQ(Run("V.OldState := V.State; if not V.Changed then Gobal.AddLineToMakeFile('same');"
                "V.State := 'two'; if V.Changed then Gobal.AddLineToMakeFile('changed');"
                "V.Flag := 'seen'; V.Generate := False; if not V.Selected then Gobal.AddLineToMakeFile('off');"),
            (Strings{"same", "changed", "off"}));
  TOptionVariable* v = S->FindVariable("V");
  // The flag outlives the script that set it and stays until the context clears the flags.
  EXPECT_EQ(VarText(v->GetFlag()), "seen");
  EXPECT_EQ(S->ModifiedVars.Count(), 1);  // listed once however often it was written
  S->ClearVarsFlag();
  EXPECT_TRUE(v->GetFlag().IsEmpty());
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}
