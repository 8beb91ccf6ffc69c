/*
 * Checks project files from text to disk and back. Text is parsed into a TProjectFile, changed
 * through its fields and Options, and turned into text or saved; the tests then compare exact
 * bytes, so order, line ends and escapes count as much as values. The later tests give
 * SaveProjectChanges the project as opened, as the module left it and as the window left it, with
 * a fourth state waiting on disk, and check what is merged and what collides. Refusals arrive as
 * EProjectFileError, whose text is compared too. Tests that write do so in a TempFolder of their
 * own, so they share no files.
 */
#include "host/stub/project_file.h"
#include "host/stub/workspace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "tests/support/child_run.h"

namespace fs = std::filesystem;
using namespace host;

namespace {

// A folder that lives as long as the object. Several tests count its entries to prove that a save
// left no temporary file, so nothing but the file under test may be put in it.
class TempFolder {
 public:
  // The process id keeps test processes running at the same time apart, and the counter keeps
  // folders within one process apart: a second object in process 712 gets a name ending in
  // "712-2".
  TempFolder() : FPath(fs::temp_directory_path() / ("qm-qprj-" + std::to_string(getpid()) + "-" + std::to_string(++Count))) {
    fs::create_directories(FPath);
  }
  // The owner's rights come back before the removal, because a test may have taken write
  // permission from the folder, and then its entries could not be deleted. Both calls take an
  // error code, so a failed clean-up is not thrown out of the destructor.
  ~TempFolder() {
    std::error_code error;
    fs::permissions(FPath, fs::perms::owner_all, error);
    fs::remove_all(FPath, error);
  }
  // Gives the path as a string, the form the project functions are called with here. It creates
  // nothing: a test that needs a file there writes it first.
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }
  const fs::path& Path() const { return FPath; }

 private:
  static inline int Count = 0;
  fs::path FPath;
};

// Reads in binary, so CR LF and a byte-order mark come back as they stand on disk. A file that
// cannot be opened gives an empty string and no error, which a comparison with a non-empty text
// then shows.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parses for the message alone; "p.qprj" is just the name that messages carry, and no such file is
// read. A text that parses gives "no error", so a case that expected a refusal fails with readable
// output. Exceptions of another type pass through and fail the test.
std::string ErrorOf(const std::string& text) {
  try {
    ParseProjectFile(text, "p.qprj");
  } catch (const EProjectFileError& e) {
    return e.Message();
  }
  return "no error";
}

}  // namespace

// The backslash has to be escaped along with the line breaks. Otherwise a plain backslash followed
// by n would be written unchanged and read back as a line break; doubled, it comes back as the two
// characters it was.
TEST(ProjectFile, Escaping) {
  struct Case {
    std::string Plain, Written;
  } cases[] = {
      {"plain", "plain"},
      {"a\\b", "a\\\\b"},
      {"two\nlines", "two\\nlines"},
      {"cr\rlf\n", "cr\\rlf\\n"},
      {"\\n", "\\\\n"},
      {"", ""},
  };
  // Each row is checked both ways, so the two functions are held to be inverses for text that the
  // program wrote itself. Text typed by hand may hold lone backslashes, which the checks after the
  // loop cover.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Written);
    EXPECT_EQ(EscapeProjectText(c.Plain), c.Written);
    EXPECT_EQ(UnescapeProjectText(c.Written), c.Plain);
  }
  // Any other character after a backslash stands for itself, and so does the backslash.
  EXPECT_EQ(UnescapeProjectText("C:\\x\\"), "C:\\x\\");
  // A tab has no escape in this format: backslash and t stay two characters. This is what lets a
  // hand-written Windows path such as ..\tools be read without doubling its backslashes.
  EXPECT_EQ(UnescapeProjectText("\\t"), "\\t");
}

// One text mixes what a reader must put up with: both kinds of line end, blank lines, a blank
// after a header, a bracket inside a section name, further equals signs in a value, a key without
// a name and a section without keys.
TEST(ProjectFile, ReadsTheSections) {
  TProjectFile p = ParseProjectFile(
      "[Project]\r\n"
      "ProductDir=..\\product\r\n"
      "Variables=A=1,B=2\r\n"
      "\r\n"
      "[Documents]\n"
      "2=src/b.c\n"
      "1=src/a.c\n"
      "[Opt]ions] \n"
      "Key=va=lue\n"
      "=empty name\n"
      "Multi=x\\ny\n"
      "[Empty]\n"
      "[Opt2]\n"
      "A=\n",
      "p.qprj");
  // The single backslash survives because backslash and p form no escape.
  EXPECT_EQ(p.ProductDir, "..\\product");
  EXPECT_EQ(p.Variables, "A=1,B=2");
  EXPECT_EQ(p.OutputPath, "");
  // Documents keep the order of their lines, not of their numbers: the line numbered 2 stands
  // first and so comes first. The numbers themselves are not kept, and a full save counts again
  // from 1.
  EXPECT_EQ(p.Documents, (std::vector<std::string>{"src/b.c", "src/a.c"}));
  const auto& sections = p.Options.Sections();
  // [Project] and [Documents] go to fields of their own and do not show among the option sections,
  // which leaves three of the five headers here.
  ASSERT_EQ(sections.size(), 3u);
  // The name runs to the last bracket of the line, so "[Opt]ions] " gives "Opt]ions", and the
  // blank behind that bracket is ignored. Other text behind it is an error, as the test of
  // malformed files shows.
  EXPECT_EQ(sections[0].Name, "Opt]ions");
  ASSERT_EQ(sections[0].Keys.size(), 3u);
  EXPECT_EQ(sections[0].Keys[0].Name, "Key");
  // The first equals sign ends the key and later ones belong to the value. That is why a key may
  // not hold one when a project is saved.
  EXPECT_EQ(sections[0].Keys[0].Value, "va=lue");
  EXPECT_EQ(sections[0].Keys[1].Name, "");
  EXPECT_EQ(sections[0].Keys[2].Value, "x\ny");
  EXPECT_EQ(sections[1].Name, "Empty");
  EXPECT_TRUE(sections[1].Keys.empty());
  EXPECT_EQ(*p.Options.Value("Opt2", "A"), "");
}

TEST(ProjectFile, MalformedFilesNameFileAndLine) {
  struct Case {
    const char* Text;
    const char* Error;
  } cases[] = {
      {"", "p.qprj: no [Project] section"},
      {"[Documents]\n1=a.c\n", "p.qprj: no [Project] section"},
      {"Key=1\n[Project]\n", "p.qprj:1: key before the first section"},
      {"[Project]\nProductDir\n", "p.qprj:2: line without \"=\""},
      {"[Project]\n[Opt\n", "p.qprj:2: section header without \"]\""},
      {"[Project] x\n", "p.qprj:1: text after the section header"},
      {"[Project]\nProductdir=x\n", "p.qprj:2: unknown key \"Productdir\" in [Project]"},
      {"[Project]\nOutputPath=a\nOutputPath=b\n", "p.qprj:3: second \"OutputPath\" in [Project]"},
      {"[Project]\n[Project]\n", "p.qprj:2: second [Project] section"},
      {"[Project]\n[Documents]\n\n[Documents]\n", "p.qprj:4: second [Documents] section"},
      {"[Project]\n[Documents]\nmain=a.c\n", "p.qprj:3: document key \"main\" is no number"},
      {"[Project]\n[Documents]\n01=a.c\n", "p.qprj:3: document key \"01\" is no number"},
      {"[Project]\n[Documents]\n1=\n", "p.qprj:3: document 1 has no file name"},
      {"[Project]\n[A]\nx=1\n[A]\n", "p.qprj:4: second [A] section"},
      {"[Project]\n[Flow]\nDevice=X\n[Flow]\n", "p.qprj:4: second [Flow] section"},
      {"[Project]\n[Flow]\ndevice=X\n", "p.qprj:3: unknown key \"device\" in [Flow]"},
      {"[Project]\n[Flow]\nScript=a\nScript=b\n", "p.qprj:4: second \"Script\" in [Flow]"},
      {"[Project]\n[Flow]\nSynthesizer=a\nSynthesizer=b\n", "p.qprj:4: second \"Synthesizer\" in [Flow]"},
      {"[Project]\n[Flow]\nCores=U1:A\nCores=U2:B\n", "p.qprj:4: second \"Cores\" in [Flow]"},
      {"[Project]\n[Flow]\nConfiguration=a\nConfiguration=b\n", "p.qprj:4: second \"Configuration\" in [Flow]"},
      {"[Project]\n[Flow]\nCores=U1\n", "p.qprj:3: core \"U1\" in Cores= is not designator:library-reference"},
      {"[Project]\n[Flow]\nCores=U1:A,\n", "p.qprj:3: core \"\" in Cores= is not designator:library-reference"},
      {"[Project]\n\n[Flow]\nCores=:A\n", "p.qprj:4: core \":A\" in Cores= is not designator:library-reference"},
      {"[Project]\n[Flow]\nCores=U1:\n", "p.qprj:3: core \"U1:\" in Cores= is not designator:library-reference"},
      {"[Project]\n[Flow]\nCores=U1:A:B\n", "p.qprj:3: core \"U1:A:B\" in Cores= is not designator:library-reference"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.Text), c.Error) << c.Text;
}

// Builds a project in code, saves it, checks the exact text and loads it again. The text check is
// needed beside the reload: a writer and a reader that were wrong in the same way would still
// agree with each other.
TEST(ProjectFile, RoundTrip) {
  TempFolder folder;
  TProjectFile p;
  p.ProductDir = "../product";
  p.Variables = "A=1,B=x y";
  p.OutputPath = "C:\\Out";
  p.Documents = {"src/main.c", "src/dir with blank/util.c"};
  p.Options.Set("KYV", "ToolchainName", "GNU");
  p.Options.Set("KYV", "Notes", "line 1\r\nline 2\\end");
  // A section without keys is still content: its header is written and it is found again after
  // loading.
  p.Options.FindOrAdd("Empty");
  p.Options.Set("src/main.c", "CC.Opt", "-O2 -DX=\"1\"");
  // A key with neither name nor value becomes a line holding just "=", which the reader takes back
  // as the same empty key.
  p.Options.Set("src/main.c", "", "");
  std::string file = folder / "p.qprj";
  SaveProjectFile(p, file);
  // Option sections follow [Documents] in the order in which they were first added, and their keys
  // in the order they were set. The one backslash of the output path is doubled on disk, and the
  // line break inside Notes becomes \r\n in letters, so that the value stays on one line.
  EXPECT_EQ(ReadAll(file),
            "[Project]\n"
            "ProductDir=../product\n"
            "Variables=A=1,B=x y\n"
            "OutputPath=C:\\\\Out\n"
            "[Documents]\n"
            "1=src/main.c\n"
            "2=src/dir with blank/util.c\n"
            "[KYV]\n"
            "ToolchainName=GNU\n"
            "Notes=line 1\\r\\nline 2\\\\end\n"
            "[Empty]\n"
            "[src/main.c]\n"
            "CC.Opt=-O2 -DX=\"1\"\n"
            "=\n");
  TProjectFile back = LoadProjectFile(file);
  EXPECT_EQ(back.ProductDir, p.ProductDir);
  EXPECT_EQ(back.Variables, p.Variables);
  EXPECT_EQ(back.OutputPath, p.OutputPath);
  EXPECT_EQ(back.Documents, p.Documents);
  ASSERT_EQ(back.Options.Sections().size(), 3u);
  EXPECT_EQ(*back.Options.Value("KYV", "Notes"), "line 1\r\nline 2\\end");
  EXPECT_TRUE(back.Options.Find("Empty"));
  EXPECT_EQ(*back.Options.Value("src/main.c", ""), "");
  // Only the file itself is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

// A programmable-logic project's [Flow] is no option storage: it is read into its fields and written back
// after the documents.
TEST(ProjectFile, FlowSection) {
  // [Flow] stands before [Project] here, which the reader accepts; the save further down puts it
  // in its usual place. The script path has a lone backslash, which is read as it stands and
  // written doubled, with the same value after the next load.
  TProjectFile p = ParseProjectFile("[Flow]\nScript=flow\\x.pas\nBasePath=out/top\n[Project]\n[Opt]\nA=1\n", "p.qprj");
  EXPECT_TRUE(p.Flow.Present);
  EXPECT_EQ(p.Flow.Device, "");
  EXPECT_EQ(p.Flow.BasePath, "out/top");
  EXPECT_EQ(p.Flow.Script, "flow\\x.pas");
  ASSERT_EQ(p.Options.Sections().size(), 1u);
  // Present tells a project with a [Flow] section from one without; empty fields could not, since
  // a section may stand there with no keys at all.
  EXPECT_FALSE(ParseProjectFile("[Project]\n", "p.qprj").Flow.Present);

  TempFolder folder;
  std::string file = folder / "p.qprj";
  p.Flow.Device = "XC3S400";
  SaveProjectFile(p, file);
  // Keys the file did not have stay out; the device, now set, goes in.
  EXPECT_EQ(ReadAll(file),
            "[Project]\n"
            "[Flow]\nDevice=XC3S400\nBasePath=out/top\nScript=flow\\\\x.pas\n"
            "[Opt]\nA=1\n");
  TProjectFile back = LoadProjectFile(file);
  EXPECT_EQ(back.Flow.Device, "XC3S400");
  EXPECT_EQ(back.Flow.Script, "flow\\x.pas");
  // what the stand-in synthesizer answers, written only when set
  back.Flow.Synthesizer = "XST Synthesizer";
  back.Flow.Extension = "ngc";
  SaveProjectFile(back, file);
  EXPECT_EQ(LoadProjectFile(file).Flow.Synthesizer, "XST Synthesizer");
  EXPECT_EQ(LoadProjectFile(file).Flow.Extension, "ngc");

  // the workbench's cores and the hard device's configuration, written only when set
  TProjectFile cores = ParseProjectFile("[Project]\n[Flow]\nCores=U1:COREMP7,U12:NIOS2\nConfiguration=Board A\n", "p.qprj");
  // The list is split at commas and each item at its colon, so two cores come out in the order
  // written. An empty Cores= is no core at all, while an empty item after a comma is refused.
  EXPECT_EQ(cores.Flow.Cores, (std::vector<host::TFlowCore>{{"U1", "COREMP7"}, {"U12", "NIOS2"}}));
  EXPECT_EQ(cores.Flow.Configuration, "Board A");
  EXPECT_EQ(ParseProjectFile("[Project]\n[Flow]\nCores=\n", "p.qprj").Flow.Cores.size(), 0u);
  SaveProjectFile(cores, file);
  EXPECT_EQ(ReadAll(file), "[Project]\n[Flow]\nCores=U1:COREMP7,U12:NIOS2\nConfiguration=Board A\n");
  // A comma separates cores, so "U2:A,B" would be read back as core U2:A followed by a broken item
  // "B". The writer refuses it rather than produce a file that the reader rejects.
  cores.Flow.Cores.push_back({"U2", "A,B"});
  EXPECT_THROW(ProjectFileText(cores, "p.qprj"), EProjectFileError);

  // An option section may not take the reserved name.
  TProjectFile clash;
  // Options set in code under the name Flow would be read back as the project's own [Flow] fields,
  // so making the text fails instead of writing them.
  clash.Options.Set("Flow", "A", "1");
  EXPECT_THROW(ProjectFileText(clash, "p.qprj"), EProjectFileError);
}

// A save writes back what the file held and what changed, and adds no empty key the file did not have; a
// project made in code writes the keys of [Project] and [Documents] whatever they hold.
TEST(ProjectFile, ASaveAddsNoKeyTheFileDidNotHave) {
  struct TCase {
    const char* File;
    const char* Saved;  // after one option was stored
  } cases[] = {
      {"[Project]\n[Flow]\nBasePath=work/top\nScript=x.pas\n",
       "[Project]\n[Flow]\nBasePath=work/top\nScript=x.pas\n[Map]\nEffort=High\n"},
      {"[Project]\nProductDir=\nVariables=\n[Documents]\n[Flow]\nDevice=\nCores=\nConfiguration=\n",
       "[Project]\nProductDir=\nVariables=\n[Documents]\n[Flow]\nDevice=\nCores=\nConfiguration=\n"
       "[Map]\nEffort=High\n"},
      {"[Project]\nOutputPath=out\n[Documents]\n1=a.c\n", "[Project]\nOutputPath=out\n[Documents]\n1=a.c\n[Map]\nEffort=High\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TProjectFile p = ParseProjectFile(c.File, "p.qprj");
    // Before any change the text must come out as it went in. Without this check, a difference
    // after the option is stored could not be blamed on that change.
    EXPECT_EQ(ProjectFileText(p, "p.qprj"), c.File);
    p.Options.Set("Map", "Effort", "High");
    EXPECT_EQ(ProjectFileText(p, "p.qprj"), c.Saved);
  }
  // through the host's project, as qhost saves it
  TempFolder folder;
  const std::string file = folder / "top.qprj";
  std::ofstream(file) << "[Project]\n[Flow]\nBasePath=work/top\nScript=x.pas\n";
  // Follows the same rule through TProject: Load reads the file, the storage takes the new option,
  // and Save writes the project's state with it. The file's text is checked and not the object,
  // because the option has to travel from the storage into the saved project.
  IPtr<TProject> project = TProject::Load(file);
  project->Storage().ModifyExternalParameter("Map", "Effort", "High");
  project->Save();
  EXPECT_EQ(ReadAll(file), "[Project]\n[Flow]\nBasePath=work/top\nScript=x.pas\n[Map]\nEffort=High\n");

  // A project that was never parsed has no record of given keys, so its empty keys and the
  // [Documents] header are written. [Flow] stays out, since it is not present.
  EXPECT_EQ(ProjectFileText(TProjectFile{}, "p.qprj"), "[Project]\nProductDir=\nVariables=\nOutputPath=\n[Documents]\n");
}

// The writer checks names and documents before the old file is touched. Each rule guards reading
// back: a key with an equals sign would be split too early, a key that begins with a bracket would
// be taken for a header, and a line break in a section name would cut the header in two.
TEST(ProjectFile, WhatTheFormatCannotHoldIsRefusedAndNothingIsLost) {
  TempFolder folder;
  std::string file = folder / "p.qprj";
  std::ofstream(file) << "[Project]\nProductDir=old\n";
  struct Case {
    const char* What;
    std::function<void(TProjectFile&)> Change;
    const char* Error;
  } cases[] = {
      {"equals in a key", [](TProjectFile& p) { p.Options.Set("S", "a=b", "1"); }, "key \"a=b\" in [S] holds \"=\""},
      {"bracket key", [](TProjectFile& p) { p.Options.Set("S", "[x]", "1"); }, "key \"[x]\" in [S] begins with \"[\""},
      {"reserved section", [](TProjectFile& p) { p.Options.Set("Documents", "1", "x"); },
       "option section [Documents] has a reserved name"},
      {"line break in a section", [](TProjectFile& p) { p.Options.Set("a\nb", "k", "v"); },
       "option section name with a line break"},
      {"empty document", [](TProjectFile& p) { p.Documents = {"a.c", ""}; }, "document 2 has no file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TProjectFile p;
    p.ProductDir = "new";
    c.Change(p);
    try {
      SaveProjectFile(p, file);
      ADD_FAILURE() << "saved";
    } catch (const EProjectFileError& e) {
      EXPECT_EQ(e.Message(), "cannot save " + file + ": " + c.Error);
    }
    // The old content is checked after each refusal, so one case that damaged the file would also
    // show in the cases behind it.
    EXPECT_EQ(ReadAll(file), "[Project]\nProductDir=old\n");
  }
}

TEST(ProjectFile, AFailedWriteLeavesTheFileAsItWas) {
  // The superuser may write in a folder whatever its mode, so the save would succeed and the test
  // would fail for no reason.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempFolder folder;
  std::string file = folder / "p.qprj";
  std::ofstream(file) << "[Project]\nProductDir=old\n";
  // The folder loses its write permission while the file keeps its own. Writing straight into the
  // file would still work, so the expected exception shows that a save first needs a new file in
  // the same folder.
  fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  TProjectFile p;
  p.ProductDir = "new";
  EXPECT_THROW(SaveProjectFile(p, file), EProjectFileError);
  fs::permissions(folder.Path(), fs::perms::owner_all);
  EXPECT_EQ(ReadAll(file), "[Project]\nProductDir=old\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(ProjectFile, AFailedRenameLeavesNoTemporaryFile) {
  TempFolder folder;
  std::string target = folder / "p.qprj";
  // The folder has an entry, so it can be neither replaced by a file nor removed as empty. The new
  // text can be written beside it, and the save fails at the last step, when a temporary file
  // already exists and has to be cleared away.
  fs::create_directories(fs::path(target) / "inside");  // a folder cannot be replaced by the file
  try {
    SaveProjectFile(TProjectFile{}, target);
    ADD_FAILURE() << "saved";
  } catch (const EProjectFileError& e) {
    // Just the start of the message is compared, because the reason behind it comes from the
    // system. Searching backwards from position 0 can match at the very start alone, which makes
    // this a test for a prefix.
    EXPECT_EQ(e.Message().rfind("cannot save " + target + ": ", 0), 0u) << e.Message();
  }
  EXPECT_TRUE(fs::is_directory(fs::path(target) / "inside"));
  // The iterator does not go into subfolders, so the target folder is the one entry counted and
  // "inside" does not add to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

// A new file put in the place of the old one would bring its own mode, so the save has to carry
// the old mode over. Group read without any right for others is a mode that a newly created file
// would not get under the common defaults.
TEST(ProjectFile, SavingKeepsTheFileMode) {
  TempFolder folder;
  std::string file = folder / "p.qprj";
  std::ofstream(file) << "[Project]\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveProjectFile(TProjectFile{}, file);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ProjectFile, MissingFile) {
  try {
    LoadProjectFile("/nonexistent/x.qprj");
    ADD_FAILURE();
  } catch (const EProjectFileError& e) {
    EXPECT_EQ(e.Message(), "cannot open /nonexistent/x.qprj: No such file or directory");
  }
}

// Paths are folded as text against the folder of the project file. "../product" is joined to
// /work/demo, the two dots take away demo, and /work/product is left. Backslashes separate as
// slashes do, an absolute path ignores the project's folder, and an empty path stays empty instead
// of becoming that folder. Dots inside a name, as in src..x, are no step upwards.
TEST(ProjectFile, ResolvingPaths) {
  struct Case {
    const char* Path;
    const char* Expect;
  } cases[] = {
      {"../product", "/work/product"},
      {"../product/", "/work/product"},
      {"./src/./a.c", "/work/demo/src/a.c"},
      {"..\\product\\bin", "/work/product/bin"},
      {"/opt/tools/../product", "/opt/product"},
      {"", ""},
      {"src/a.c", "/work/demo/src/a.c"},
      {"src..x/.a.c", "/work/demo/src..x/.a.c"},
      {"src/../a.c", "/work/demo/a.c"},
      {"src//a.c", "/work/demo/src/a.c"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveProjectPath("/work/demo/demo.qprj", c.Path), c.Expect) << c.Path;
  // The project's own name is folded too; a project in the root folder.
  EXPECT_EQ(ResolveProjectPath("/work/x/../demo/demo.qprj", "a.c"), "/work/demo/a.c");
  EXPECT_EQ(ResolveProjectPath("/work//demo/demo.qprj", "a.c"), "/work/demo/a.c");
  // In the root folder the part before the file name is empty, and the result must still have
  // exactly one leading slash.
  EXPECT_EQ(ResolveProjectPath("/demo.qprj", "a.c"), "/a.c");
}

// A document's kind comes from its name's extension, letter case ignored.
TEST(ProjectFile, DocumentKindsFollowTheExtension) {
  struct Case {
    const char* Path;
    const char* Kind;
  } cases[] = {
      {"/w/p/src/main.c", "C"},       {"/w/p/src/MAIN.C", "C"},     {"/w/p/a.b/x.h", "H"},
      {"/w/p/boot.S", "ASM"},         {"/w/p/p.qprj", "EMBEDDEDPROJECT"},
      {"/w/p.c/readme", "UNKNOWN"},   // the folder's dot is not the file's
      {"/w/p/.c", "UNKNOWN"},         // a name that only begins with its dot has no extension
      {"/w/p/x.c.txt", "TEXT"},       {"main.c", "C"},  {"/w/p/", "UNKNOWN"},  {"/w/p/..", "UNKNOWN"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::TWorkspace::DocumentKindOfPath(c.Path), c.Kind) << c.Path;
}

// A window's save puts only what it changed over the file as it is on disk then. The project was read from
// kOpened; the module took it on and wrote what it writes untouched (Since: a version key, a default);
// meanwhile the disk got another writer's change; the window then changed Now.
TEST(ProjectFile, SavingChangesKeepsWhatTheDiskGotMeanwhile) {
  const std::string kOpened =
      "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n"
      "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\nCC_Include=inc\n[src/a.c_Options_gnu]\nCC_Defines=A\n";
  struct Case {
    const char* Name;
    // Text appended to kOpened without a header falls into its last section. So the added
    // CC_Debug=1 belongs to [src/a.c_Options_gnu], the section that the window removes in that
    // case, and the save must not drop a key which the window never saw.
    std::string Disk;                              // the file when OK is pressed
    std::function<void(TProjectFile&)> Window;     // what the window changed
    std::string Expected;                          // the file afterwards
    const char* Error;                             // the start of what the save says, else nullptr
  } cases[] = {
      {"nothing changed: nothing written, however the disk stands", kOpened + "[Extra]\nA=1\n",
       [](TProjectFile&) {}, kOpened + "[Extra]\nA=1\n", nullptr},
      {"a document added on disk survives a change of the window",
       "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n2=src/extra.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\nCC_Include=inc\n[src/a.c_Options_gnu]\nCC_Defines=A\n",
       [](TProjectFile& p) { p.Options.Set("DefaultOptions_gnu", "CC_Optimize", "CC_O0"); },
       "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n2=src/extra.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O0\nCC_Include=inc\n[src/a.c_Options_gnu]\nCC_Defines=A\n",
       nullptr},
      {"another window's keys survive, new keys join their section",
       kOpened + "[KYV_gnu]\nKeepTmpFiles=True\n",
       [](TProjectFile& p) {
         p.Options.Set("DefaultOptions_gnu", "CC_Include", "inc;more");
         p.Options.Set("KYV_gnu", "SilentMode", "False");
       },
       "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\nCC_Include=inc;more\n[src/a.c_Options_gnu]\nCC_Defines=A\n"
       "[KYV_gnu]\nKeepTmpFiles=True\nSilentMode=False\n",
       nullptr},
      {"the same change on both sides is none to collide", kOpened + "[Options_gnu]\nFileList=src/a.c\n",
       [](TProjectFile& p) { p.Options.Set("Options_gnu", "FileList", "src/a.c"); },
       kOpened + "[Options_gnu]\nFileList=src/a.c\n", nullptr},
      {"a key the window removes goes, the rest of the disk stays", kOpened + "[Extra]\nA=1\n",
       [](TProjectFile& p) { p.Options.Delete("DefaultOptions_gnu", "CC_Include"); },
       "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\n[src/a.c_Options_gnu]\nCC_Defines=A\n[Extra]\nA=1\n",
       nullptr},
      {"a section the window removes goes", kOpened,
       [](TProjectFile& p) { p.Options.Erase("src/a.c_Options_gnu"); },
       "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\nCC_Include=inc\n",
       nullptr},
      {"a key both changed, differently, collides",
       "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O3\nCC_Include=inc\n[src/a.c_Options_gnu]\nCC_Defines=A\n",
       [](TProjectFile& p) { p.Options.Set("DefaultOptions_gnu", "CC_Optimize", "CC_O0"); }, "",
       "it changed on disk meanwhile ([DefaultOptions_gnu] CC_Optimize)"},
      {"a key the window removes and the disk changed collides",
       "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\nCC_Include=other\n[src/a.c_Options_gnu]\nCC_Defines=A\n",
       [](TProjectFile& p) { p.Options.Delete("DefaultOptions_gnu", "CC_Include"); }, "",
       "it changed on disk meanwhile ([DefaultOptions_gnu] CC_Include)"},
      {"a section the window removes and the disk added to collides", kOpened + "CC_Debug=1\n",
       [](TProjectFile& p) { p.Options.Erase("src/a.c_Options_gnu"); }, "",
       "it changed on disk meanwhile ([src/a.c_Options_gnu])"},
      {"documents both changed collide",
       "[Project]\nProductDir=../product\n[Documents]\n1=src/main.c\n2=src/b.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\nCC_Include=inc\n[src/a.c_Options_gnu]\nCC_Defines=A\n",
       [](TProjectFile& p) { p.Documents.push_back("src/c.c"); }, "", "it changed on disk meanwhile ([Documents])"},
      {"an output path the window sets joins [Project]", kOpened,
       [](TProjectFile& p) { p.OutputPath = "build"; },
       "[Project]\nProductDir=../product\nOutputPath=build\n[Documents]\n1=src/main.c\n"
       "[DefaultOptions_gnu]\nCC_Optimize=CC_O2\nCC_Include=inc\n[src/a.c_Options_gnu]\nCC_Defines=A\n",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    const std::string file = folder / "p.qprj";
    const TProjectFile opened = ParseProjectFile(kOpened, file);
    TProjectFile since = opened;
    // These two keys stand for what the module adds by itself. They are in both since and now, so
    // they are no change of the window and must not reach the file. When a case sets SilentMode to
    // False, that key differs from the True here and is written, though the opened file never had
    // it.
    since.Options.Set("KYV", "TCCVersion", "1.0");
    since.Options.Set("KYV_gnu", "SilentMode", "True");
    TProjectFile now = since;
    c.Window(now);
    // The project was parsed from kOpened in memory and not from disk, so this write plays the
    // other writer who came in between.
    std::ofstream(file, std::ios::binary) << c.Disk;
    if (c.Error) {
      try {
        SaveProjectChanges(since, now, opened, file);
        ADD_FAILURE() << "saved";
      } catch (const EProjectFileError& e) {
        EXPECT_EQ(e.Message().rfind("cannot save " + file + ": " + c.Error, 0), 0u) << e.Message();
      }
      // After a collision the disk must hold the other writer's text in full: one colliding key
      // stops the whole save, and no part of the window's change is merged.
      EXPECT_EQ(ReadAll(file), c.Disk);
      continue;
    }
    // The result is true when the window changed something, and the first case is the one without
    // a change, so that case has to stay first in the table. True does not mean that the text
    // differs: where both sides made the same change, the file reads as before.
    EXPECT_EQ(SaveProjectChanges(since, now, opened, file), &c != &cases[0]);
    EXPECT_EQ(ReadAll(file), c.Expected);
  }
}

// A save changes the lines of the keys the window changed and nothing else: blank lines, the order, a key
// given twice, an escape written another way, a byte-order mark and CR LF line ends stay as the person wrote
// them; a new key joins the end of its section (before the blank line that ends it), a new section the end
// of the file, in the file's own line ends.
TEST(ProjectFile, SavingChangesKeepsEveryLineItDidNotChange) {
  // Holds the traps for a save that rewrites too much: blank lines between sections, CC_Optimize
  // given twice, and a\qb.ld, whose lone backslash would come out doubled if its line were written
  // again.
  const std::string kOpened =
      "[Project]\nProductDir=../product\n\n[Documents]\n1=src/main.c\n\n[DefaultOptions_gnu]\nCC_Include=inc\n"
      "CC_Optimize=CC_O0\nCC_Optimize=CC_O2\nLK_Script=a\\qb.ld\n\n[Options_gnu]\nFileList=\n";
  struct Case {
    const char* Name;
    std::string Disk;                           // the file as opened, and when OK is pressed
    std::function<void(TProjectFile&)> Window;  // what the window changed
    std::string Expected;
  } cases[] = {
      {"one key changed: its line alone", kOpened,
       [](TProjectFile& p) { p.Options.Set("DefaultOptions_gnu", "CC_Include", "inc;more"); },
       "[Project]\nProductDir=../product\n\n[Documents]\n1=src/main.c\n\n[DefaultOptions_gnu]\nCC_Include=inc;more\n"
       "CC_Optimize=CC_O0\nCC_Optimize=CC_O2\nLK_Script=a\\qb.ld\n\n[Options_gnu]\nFileList=\n"},
      {"a key given twice: the later line, which stands", kOpened,
       [](TProjectFile& p) { p.Options.Set("DefaultOptions_gnu", "CC_Optimize", "CC_Os"); },
       "[Project]\nProductDir=../product\n\n[Documents]\n1=src/main.c\n\n[DefaultOptions_gnu]\nCC_Include=inc\n"
       "CC_Optimize=CC_O0\nCC_Optimize=CC_Os\nLK_Script=a\\qb.ld\n\n[Options_gnu]\nFileList=\n"},
      {"a new key after the section's last, the blank line after it", kOpened,
       [](TProjectFile& p) { p.Options.Set("DefaultOptions_gnu", "CC_Debug", "CC_Debug_On"); },
       "[Project]\nProductDir=../product\n\n[Documents]\n1=src/main.c\n\n[DefaultOptions_gnu]\nCC_Include=inc\n"
       "CC_Optimize=CC_O0\nCC_Optimize=CC_O2\nLK_Script=a\\qb.ld\nCC_Debug=CC_Debug_On\n\n[Options_gnu]\nFileList=\n"},
      {"a key removed: its line goes, the blank lines stay", kOpened,
       [](TProjectFile& p) { p.Options.Delete("DefaultOptions_gnu", "CC_Include"); },
       "[Project]\nProductDir=../product\n\n[Documents]\n1=src/main.c\n\n[DefaultOptions_gnu]\n"
       "CC_Optimize=CC_O0\nCC_Optimize=CC_O2\nLK_Script=a\\qb.ld\n\n[Options_gnu]\nFileList=\n"},
      {"a new section at the end, in the order the window wrote its keys", kOpened,
       [](TProjectFile& p) {
         p.Options.Set("KYV_gnu", "KeepTmpFiles", "True");
         p.Options.Set("KYV_gnu", "SilentMode", "False");
       },
       kOpened + "[KYV_gnu]\nKeepTmpFiles=True\nSilentMode=False\n"},
      {"the last line without its line end gets one before a new section",
       "[Project]\r\n[DefaultOptions_gnu]\r\nCC_Include=inc",
       [](TProjectFile& p) { p.Options.Set("KYV_gnu", "KeepTmpFiles", "True"); },
       "[Project]\r\n[DefaultOptions_gnu]\r\nCC_Include=inc\r\n[KYV_gnu]\r\nKeepTmpFiles=True\r\n"},
      {"a new key in the last section, whose last line has no line end: that line ended first",
       "[Project]\nProductDir=x\n[DefaultOptions_gnu]\nCC_Include=.",
       [](TProjectFile& p) { p.Options.Set("DefaultOptions_gnu", "BuildFlags", "StopAfterError"); },
       "[Project]\nProductDir=x\n[DefaultOptions_gnu]\nCC_Include=.\nBuildFlags=StopAfterError\n"},
      {"that last line changed and a key added after it, in CR LF",
       "[Project]\r\n[DefaultOptions_gnu]\r\nCC_Include=inc",
       [](TProjectFile& p) {
         // Two edits meet at the end of the file. The changed line has no line end of its own and
         // needs one before the new key, or the two would run together as one line.
         p.Options.Set("DefaultOptions_gnu", "CC_Include", "inc;more");
         p.Options.Set("DefaultOptions_gnu", "CC_Debug", "CC_Debug_On");
       },
       "[Project]\r\n[DefaultOptions_gnu]\r\nCC_Include=inc;more\r\nCC_Debug=CC_Debug_On\r\n"},
      {"the last line changed, nothing added: it stays without a line end",
       "[Project]\n[DefaultOptions_gnu]\nCC_Include=inc",
       [](TProjectFile& p) { p.Options.Set("DefaultOptions_gnu", "CC_Include", "src"); },
       "[Project]\n[DefaultOptions_gnu]\nCC_Include=src"},
      {"documents after a [Documents] header that ends the file without a line end",
       "[Project]\nProductDir=x\n[Documents]",
       [](TProjectFile& p) { p.Documents = {"src/main.c"}; },
       "[Project]\nProductDir=x\n[Documents]\n1=src/main.c\n"},
      {"CR LF and a byte-order mark kept, new lines in CR LF",
       "\xEF\xBB\xBF[Project]\r\nProductDir=x\r\n\r\n[DefaultOptions_gnu]\r\nCC_Include=inc\r\n\r\n",
       [](TProjectFile& p) {
         // The value set here holds one backslash and is written with two. Changed lines go
         // through the escaping, while untouched lines keep their old spelling.
         p.Options.Set("DefaultOptions_gnu", "CC_Include", "a\\b");
         p.Options.Set("DefaultOptions_gnu", "CC_Debug", "CC_Debug_On");
       },
       "\xEF\xBB\xBF[Project]\r\nProductDir=x\r\n\r\n[DefaultOptions_gnu]\r\nCC_Include=a\\\\b\r\nCC_Debug=CC_Debug_On\r\n"
       "\r\n"},
      {"an output path joins [Project] after its last key, before its blank line", kOpened,
       [](TProjectFile& p) { p.OutputPath = "build"; },
       "[Project]\nProductDir=../product\nOutputPath=build\n\n[Documents]\n1=src/main.c\n\n[DefaultOptions_gnu]\n"
       "CC_Include=inc\nCC_Optimize=CC_O0\nCC_Optimize=CC_O2\nLK_Script=a\\qb.ld\n\n[Options_gnu]\nFileList=\n"},
      {"documents written from 1 where the old ones stood", kOpened,
       [](TProjectFile& p) { p.Documents = {"src/main.c", "src/b.c"}; },
       "[Project]\nProductDir=../product\n\n[Documents]\n1=src/main.c\n2=src/b.c\n\n[DefaultOptions_gnu]\nCC_Include=inc\n"
       "CC_Optimize=CC_O0\nCC_Optimize=CC_O2\nLK_Script=a\\qb.ld\n\n[Options_gnu]\nFileList=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    const std::string file = folder / "p.qprj";
    std::ofstream(file, std::ios::binary) << c.Disk;
    // The text parsed is also the text on disk, and no module adds keys in between, so the same
    // object serves as the opened and the untouched state. No collision is possible, and what is
    // tested is the placing of lines alone.
    const TProjectFile opened = ParseProjectFile(c.Disk, file);
    TProjectFile now = opened;
    c.Window(now);
    EXPECT_TRUE(SaveProjectChanges(opened, now, opened, file));
    EXPECT_EQ(ReadAll(file), c.Expected);
  }
}

// A folder list is read from its key numbered 1 to the first number missing, and [Directories_gnu] gives all
// three lists once it is there: a window's change of one list goes to the file as the section of the window,
// every key of it, so that the build reads what the window shows. Since is what the module wrote of the
// project untouched (the lists as it read them); the window then changed Now.
TEST(ProjectFile, AFolderListIsSavedWhole) {
  const std::string kHead = "[Project]\nProductDir=../product\n[DefaultOptions_gnu]\nCC_Include=.\n";
  // The lists shown when the file has no section of its own. They enter the file as soon as the
  // window changes one of them, unlike the module's other defaults.
  const std::string kDefaults = "BinDir1=$(PRODDIR)/bin\nIncDir1=$(PRODDIR)/include\nLibDir1=$(PRODDIR)/lib\n";
  struct Case {
    const char* Name;
    std::string Disk;     // as opened, and when OK is pressed (Meanwhile: when it differs)
    // May hold less than the file does. With IncDir1 and IncDir3 on disk, reading stops at the
    // missing number 2, so just the first is here. When the window then adds IncDir2, an IncDir3
    // left in the file would close up behind it and come back as a third folder, so it has to go.
    std::string Since;    // [Directories_gnu] as the module wrote it untouched
    std::string Now;      // and as the window wrote it
    // Empty means that nobody else wrote, and the disk is as opened. In the one case that fills
    // it, LibDir1 has the same value on both sides and does not collide; LibDir2, which the window
    // does not have, does.
    std::string Meanwhile;
    std::string Expected;  // the file afterwards
    const char* Error;
  } cases[] = {
      {"an include folder added after the default, the file without the section", kHead, kDefaults,
       "BinDir1=$(PRODDIR)/bin\nIncDir1=$(PRODDIR)/include\nIncDir2=/x/extra/include\nLibDir1=$(PRODDIR)/lib\n", "",
       kHead + "[Directories_gnu]\nBinDir1=$(PRODDIR)/bin\nIncDir1=$(PRODDIR)/include\nIncDir2=/x/extra/include\n"
               "LibDir1=$(PRODDIR)/lib\n",
       nullptr},
      {"a library folder added to a section a person wrote with that list alone",
       kHead + "[Directories_gnu]\nLibDir1=lib\n\n[KYV_gnu]\nKeepTmpFiles=True\n", "LibDir1=lib\n",
       "LibDir1=lib\nLibDir2=my libs\n", "",
       kHead + "[Directories_gnu]\nLibDir1=lib\nLibDir2=my libs\n\n[KYV_gnu]\nKeepTmpFiles=True\n", nullptr},
      {"the first of two folders removed: the second takes number 1, number 2 goes",
       kHead + "[Directories_gnu]\nIncDir1=a\nIncDir2=b\n", "IncDir1=a\nIncDir2=b\n", "IncDir1=b\n", "",
       kHead + "[Directories_gnu]\nIncDir1=b\n", nullptr},
      {"a number beyond the first gap, which nothing read, goes",
       kHead + "[Directories_gnu]\nIncDir1=a\nIncDir3=c\n", "IncDir1=a\n", "IncDir1=a\nIncDir2=b\n", "",
       kHead + "[Directories_gnu]\nIncDir1=a\nIncDir2=b\n", nullptr},
      {"a folder another hand added meanwhile collides", kHead, kDefaults,
       "BinDir1=$(PRODDIR)/bin\nIncDir1=$(PRODDIR)/include\nIncDir2=/x/extra/include\nLibDir1=$(PRODDIR)/lib\n",
       kHead + "[Directories_gnu]\nLibDir1=$(PRODDIR)/lib\nLibDir2=other\n", "",
       "it changed on disk meanwhile ([Directories_gnu] LibDir2)"},
  };
  // The section's keys given as lines of KEY=VALUE.
  auto withSection = [](TProjectFile file, const std::string& keys) {
    // The project is taken by value, so the opened one stays as it was. The section is erased
    // first: setting the keys over the old ones would leave a folder that the new list no longer
    // has, and a removal could not be tested.
    file.Options.Erase("Directories_gnu");
    for (const TIniLine& line : ReadIniLines(keys, "keys")) file.Options.Set("Directories_gnu", line.Name, line.Value);
    return file;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    const std::string file = folder / "p.qprj";
    const TProjectFile opened = ParseProjectFile(c.Disk, file);
    // Both are built from the opened project and differ in this one section, so nothing else can
    // count as a change of the window.
    const TProjectFile since = withSection(opened, c.Since), now = withSection(opened, c.Now);
    const std::string disk = c.Meanwhile.empty() ? c.Disk : c.Meanwhile;
    std::ofstream(file, std::ios::binary) << disk;
    if (c.Error) {
      try {
        SaveProjectChanges(since, now, opened, file);
        ADD_FAILURE() << "saved";
      } catch (const EProjectFileError& e) {
        EXPECT_EQ(e.Message().rfind("cannot save " + file + ": " + c.Error, 0), 0u) << e.Message();
      }
      EXPECT_EQ(ReadAll(file), disk);
      continue;
    }
    EXPECT_TRUE(SaveProjectChanges(since, now, opened, file));
    EXPECT_EQ(ReadAll(file), c.Expected);
  }
}

// The project file went (its folder moved) while the window was open: the save says so and writes nothing.
TEST(ProjectFile, SavingChangesToAFileThatWentSaysSo) {
  TempFolder folder;
  const std::string file = folder / "p.qprj";
  TProjectFile opened = ParseProjectFile("[Project]\n", file);
  TProjectFile now = opened;
  now.Options.Set("KYV", "A", "1");
  try {
    SaveProjectChanges(opened, now, opened, file);
    ADD_FAILURE() << "saved";
  } catch (const EProjectFileError& e) {
    EXPECT_EQ(e.Message(), "cannot save " + file + ": No such file or directory");
  }
  EXPECT_FALSE(fs::exists(file));
}

// Something else put in the file's place while the window was open (a folder, a FIFO, which a read would wait
// on for ever), or a file-size limit (ulimit -f) below the file: the save says it cannot save the file, naming
// it once, and why; nothing is written over what stands there. The limit is the process's: a child of its
// own takes it.
TEST(ProjectFile, SavingChangesThatCannotBeSavedSaysWhyNamingTheFileOnce) {
  TempFolder folder;
  const std::string file = folder / "p.qprj";
  const struct {
    const char* What;
    std::function<void()> Break;
    // The limit is in bytes. The 10 bytes of the [Project] line fit below 16, while the saved
    // text, with its new section and 100 characters of padding, comes to 125 and does not.
    rlim_t Limit;  // 0: none
    const char* Error;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(file); }, 0, "it is now a folder, not a regular file"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, 0, "it is now a FIFO, not a regular file"},
      {"a file-size limit", [&] { std::ofstream(file) << "[Project]\n"; }, 16, "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Clears what the case before left, be it a folder, a FIFO or a file. On the first round
    // nothing is there, and that is no error.
    fs::remove_all(file);
    c.Break();
    const TProjectFile opened = ParseProjectFile("[Project]\n", file);
    TProjectFile now = opened;
    now.Options.Set("KYV", "Padding", std::string(100, 'x'));
    const auto [output, code] = childrun::RunInChild([&] {
      if (c.Limit) {
        // Both the soft and the hard limit are lowered, and a process without privileges cannot
        // raise the hard one again. Going over the limit ends a process by SIGXFSZ by default; the
        // case expects a message, so that signal must not take its default course.
        const rlimit low{c.Limit, c.Limit};
        ::setrlimit(RLIMIT_FSIZE, &low);
      }
      try {
        SaveProjectChanges(opened, now, opened, file);
        std::printf("saved\n");
      } catch (const EProjectFileError& e) {
        std::printf("%s\n", e.Message().c_str());
      }
      // The child ends through _exit, which does not flush the buffers of stdio, so without this
      // call the message could be lost.
      std::fflush(stdout);
      ::_exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "cannot save " + file + ": " + c.Error + "\n");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1) << "a file was left";
  // Relies on the file-size case being the last: it leaves a regular file, whose old text must
  // have outlived the failed write. With another case at the end, a folder or a FIFO would stand
  // here.
  EXPECT_EQ(ReadAll(file), "[Project]\n");
}

// A byte-order mark that an editor put in front is no part of the first line.
TEST(ProjectFile, AByteOrderMarkIsSkipped) {
  // Were the mark kept, the first line would not begin with a bracket, and [Project] would not be
  // seen as a header.
  TProjectFile p = ParseProjectFile("\xEF\xBB\xBF[Project]\r\nProductDir=x\r\n", "p.qprj");
  EXPECT_EQ(p.ProductDir, "x");
  // Only at the very start: elsewhere the three bytes are text.
  EXPECT_EQ(*ParseProjectFile("[Project]\n[S]\n\xEF\xBB\xBFK=v\n", "p.qprj").Options.Value("S", "\xEF\xBB\xBFK"), "v");
}

// The storage tells the module the line of each key the file had (none for a key set since), so that a
// warning about a value names its place; a document's line below another section is said where it stands.
TEST(ProjectFile, OptionKeysKeepTheirLinesAndStrayDocumentLinesAreSaid) {
  const std::string text = "[Project]\n[Documents]\n1=a.c\n[DefaultOptions_gnu]\nCC_X=1\n\nCC_Y=2\n"
                           "[KYV_gnu]\nToolchainName=T\n2=b.s\n";
  auto storage = classlib::MakeInterfaced<TOptionStorage>("p.qprj", ParseProjectFile(text, "p.qprj").Options);
  // Line numbers are offered through a separate interface, so a caller has to ask the storage for
  // it and check that it got one.
  classlib::IPtr<rtl::IOptionsStorageLines> lines = classlib::Supports<rtl::IOptionsStorageLines>(storage.Get());
  ASSERT_TRUE(lines);
  ASSERT_EQ(storage->AddExternalParameter("DefaultOptions_gnu", "CC_Z", "3"), classlib::S_OK);
  const struct {
    const char* Section;
    const char* Key;
    int32_t Line;
  } keys[] = {{"DefaultOptions_gnu", "CC_X", 5}, {"DefaultOptions_gnu", "CC_Y", 7}, {"KYV_gnu", "ToolchainName", 9},
              {"DefaultOptions_gnu", "CC_Z", 0}, {"DefaultOptions_gnu", "CC_W", 0}, {"Other", "CC_X", 0}};
  for (const auto& k : keys) {
    // Starts at a value that no answer uses, so that a 0 must have been set by the call. A missing
    // key or section also answers S_OK with 0, and so cannot be told from a key that was added
    // after loading.
    int32_t line = -1;
    EXPECT_EQ(lines->GetParameterLine(k.Section, k.Key, line), classlib::S_OK);
    EXPECT_EQ(line, k.Line) << k.Section << " " << k.Key;
  }
  // A key that is a plain number, in a section of options, is what gives the stray document away.
  // It is a warning and no error: the line is still a valid option, and the file loads.
  EXPECT_EQ(ProjectFileWarnings(text, "p.qprj"),
            std::vector<std::string>{"p.qprj:10: warning: 2=b.s in [KYV_gnu] looks like a document: documents are "
                                     "listed under [Documents]; here it is ignored"});
}

// A key given twice in one section: the later one stands wherever the key is read (its value, its line, its
// change and its removal, as the section read whole gives it last) and is said where it stands; a document
// listed twice, however its path is written, is one document of the project, said where it stands again.
TEST(ProjectFile, AKeyOrADocumentGivenTwiceIsSaidAndTheLaterKeyStands) {
  const std::string text = "[Project]\n[Documents]\n1=a.c\n2=b.c\n3=./a.c\n[DefaultOptions_gnu]\nCC_X=1\nCC_Y=2\n"
                           "CC_X=3\nCC_Z =4\nCC_Z =5\n[KYV_gnu]\nCC_X=6\n";
  // The blank before the equals sign is part of the key, so "CC_Z " is another name than "CC_Z".
  // The warning puts such a name in quotes, since the blank would not be seen otherwise.
  EXPECT_EQ(ProjectFileWarnings(text, "/w/p.qprj"),
            (std::vector<std::string>{
                "/w/p.qprj:5: warning: document ./a.c is listed twice in [Documents] (first at line 3); it is built once",
                "/w/p.qprj:9: warning: CC_X is given twice in [DefaultOptions_gnu] (first at line 7); the value of this "
                "later line is the one used",
                "/w/p.qprj:11: warning: \"CC_Z \" is given twice in [DefaultOptions_gnu] (first at line 10); the value "
                "of this later line is the one used"}));
  const TProjectFile file = ParseProjectFile(text, "/w/p.qprj");
  auto storage = classlib::MakeInterfaced<TOptionStorage>("/w/p.qprj", file.Options);
  std::string value;
  ASSERT_EQ(storage->GetExternalParameterValue("DefaultOptions_gnu", "CC_X", "", value), classlib::S_OK);
  EXPECT_EQ(value, "3");
  int32_t line = 0;
  ASSERT_EQ(storage->GetParameterLine("DefaultOptions_gnu", "CC_X", line), classlib::S_OK);
  EXPECT_EQ(line, 9);
  // The change goes to the later of the two lines. Had it gone to the first, the value read would
  // still be 3. The section's text therefore keeps CC_X=1 and shows 7 in the later place.
  ASSERT_EQ(storage->ModifyExternalParameter("DefaultOptions_gnu", "CC_X", "7"), classlib::S_OK);
  ASSERT_EQ(storage->GetSectionText("DefaultOptions_gnu", value), classlib::S_OK);
  EXPECT_EQ(value, "CC_X=1\nCC_Y=2\nCC_X=7\nCC_Z =4\nCC_Z =5\n");
  // Removal has to take both lines. If the later one alone went, the earlier would come to light
  // and the key would read as 1 again, instead of giving the caller's default.
  ASSERT_EQ(storage->DeleteExternalParameter("DefaultOptions_gnu", "CC_X"), classlib::S_OK);
  ASSERT_EQ(storage->GetExternalParameterValue("DefaultOptions_gnu", "CC_X", "none", value), classlib::S_OK);
  EXPECT_EQ(value, "none");

  auto project = classlib::MakeInterfaced<TProject>("/w/p.qprj", file);
  int32_t documents = 0;
  ASSERT_EQ(project->DM_LogicalDocumentCount(documents), classlib::S_OK);
  // Three lines give two documents: ./a.c and a.c resolve to the same path beside the project
  // file, so the second mention adds nothing.
  EXPECT_EQ(documents, 2);
}
