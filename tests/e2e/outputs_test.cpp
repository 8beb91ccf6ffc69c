// qhost's output verbs over the board editor Kelvra.so: the layer-stack report of a board file and the
// printed pages of a project's boards (left under the build folder for a person to look at).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/locales.h"

namespace fs = std::filesystem;

namespace {

const std::string kQhostProgram = QUILL_BUILD_DIR "/host/qhost";
const std::string kBoards = QUILL_TEST_DATA "/boards";

struct TQhostRun {
  int ExitCode = -1;
  std::string Out, Err;
};

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Arguments are our own fixed texts and temporary folder names without blanks. Wrapper: a program with its
// options that runs qhost (prlimit), or none.
TQhostRun Qhost(const std::string& Arguments, const std::string& Environment = "", const std::string& Wrapper = "") {
  const fs::path err = fs::path(testing::TempDir()) / ("outputs-stderr-" + std::to_string(::getpid()));
  TQhostRun run;
  FILE* pipe = ::popen(((Environment.empty() ? "" : "env " + Environment + " ") + (Wrapper.empty() ? "" : Wrapper + " ") +
                        kQhostProgram + " " + Arguments + " 2>" + err.string()).c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Err = FileText(err);
  fs::remove(err);
  return run;
}

class QhostOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::path(testing::TempDir()) / ("qhost-outputs-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

TEST_F(QhostOutputs, WritesTheLayerStackReport) {
  const std::string out = (Dir / "out").string();
  TQhostRun run = Qhost("outputs " + kBoards + "/four.qbd --to " + out + " --set Record=Summary");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "Generating " + out + "/four.txt\nGenerated " + out + "/four.txt\n");
  EXPECT_EQ(FileText(out + "/four.txt"), "Layer stack of " + kBoards + "/four.qbd\n"
                                         "Layer 1 (Top): copper 1.4mil thick; dielectric Core, 10mil thick, constant 4.2\n"
                                         "Layer 2 (GND): copper 0.7mil thick; dielectric Prepreg, 20mil thick, constant 4.5\n"
                                         "Layer 3 (PWR): copper 0.7mil thick; dielectric Core, 10mil thick, constant 4.2\n"
                                         "Layer 4 (Bottom): copper 1.4mil thick; dielectric FR-4, 12.6mil thick, constant 4.8\n"
                                         "Drill pair: Top - Bottom\n");
}

TEST_F(QhostOutputs, RefusesWhatItCannotRun) {
  fs::create_directories(Dir);
  const std::string bad = (Dir / "bad.qbd").string();
  std::ofstream(bad) << "[Board]\nBoardText=x\n[Object 4]\nKind=Track\nColour=red\n";
  const std::string project = (Dir / "plain.qprj").string();
  std::ofstream(project) << "[Project]\n[Documents]\n1=main.c\n";
  struct {
    std::string Arguments, Err;
    int ExitCode;
  } cases[] = {
      {"outputs " + bad, "qhost: " + bad + ":5: unknown key \"Colour\"\n", 2},
      {"outputs " + (Dir / "none.qbd").string(), "qhost: " + (Dir / "none.qbd").string() + ": cannot be read\n", 2},
      {"outputs " + kBoards + "/four.qbd --to " + Dir.string() + " --set Colour=red",
       "qhost: the generator has no setting Colour\n", 2},
      // a project where a board belongs, and a project without boards: files these verbs cannot use
      {"outputs " + project,
       "qhost: " + project + ":1: not a board file: it begins with [Project], where a board's sections are [Board], "
       "[Layer N], [Pair N], [LayerPair N] and [Object N]\n", 2},
      {"print " + project + " --to " + (Dir / "pages").string(), "qhost: " + project + " holds no board\n", 2},
  };
  for (const auto& c : cases) {
    TQhostRun run = Qhost(c.Arguments);
    EXPECT_EQ(run.Err, c.Err) << c.Arguments;
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Arguments;
    EXPECT_EQ(run.Out, "") << c.Arguments;
  }
  for (const char* usage : {"outputs", "outputs a.qbd b.qbd", "outputs a.qbd --to", "outputs a.qbd --set X",
                            "outputs a.qbd --fast", "print"}) {
    TQhostRun run = Qhost(usage);
    EXPECT_EQ(run.ExitCode, 2) << usage;
    EXPECT_NE(run.Err.find("usage: qhost outputs"), std::string::npos) << usage;
  }
}

TEST_F(QhostOutputs, PrintsTheBoardsOfAProjectAsPages) {
  // Left in the build folder for a person to look at.
  const fs::path pages = fs::path(QUILL_BUILD_DIR) / "screenshots" / "print";
  fs::remove_all(pages);
  // Qt's offscreen platform wants a runtime folder of the user's own.
  fs::create_directories(Dir / "runtime");
  fs::permissions(Dir / "runtime", fs::perms::owner_all);
  TQhostRun run = Qhost("print " + kBoards + "/boards.qprj --to " + pages.string(), "XDG_RUNTIME_DIR=" + (Dir / "runtime").string());
  EXPECT_EQ(run.Err, "");
  ASSERT_EQ(run.ExitCode, 0);
  // Documents in the order of their names; the ten-layer report's twelve lines below its heading take two
  // pages, the first lines first.
  const std::string p = pages.string() + "/page_";
  EXPECT_EQ(run.Out, "Printing " + kBoards + "/four.qbd\nPrinted " + kBoards + "/four.qbd\n" +
                         "Printing " + kBoards + "/ten.qbd\nPrinted " + kBoards + "/ten.qbd\n" +
                         "Page 1: " + p + "1.png\nPage 2: " + p + "2.png\nPage 3: " + p + "3.png\n");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(FileText(p + std::to_string(i) + ".png").substr(1, 3), "PNG") << i;
  EXPECT_FALSE(fs::exists(p + "4.png"));
}

// qhost's verbs run in the person's locale (a script's texts and the system's messages in their language),
// yet a board file reads alike in every one: the report of the four-layer board is the C locale's, a script
// over it reads the same constants, and a constant written with the locale's point is refused by both verbs.
TEST_F(QhostOutputs, BoardsReadAlikeInEveryLocale) {
  fs::create_directories(Dir / "runtime");
  fs::permissions(Dir / "runtime", fs::perms::owner_all);
  const std::string script = (Dir / "constants.pas").string();
  std::ofstream(script) << "var G, C, L;\n"
                           "begin\n"
                           "  G := TOutputGenerator.Create;\n"
                           "  G.Initialize(0, nil, '', '" + kBoards + "/four.qbd');\n"
                           "  C := G.Board;\n"
                           "  L := C.FirstLayerInStack;\n"
                           "  while L <> nil do begin\n"
                           "    Writeln(L.Name + ' ' + FloatToStr(L.DielectricConstant));\n"
                           "    L := C.NextLayerInStack(L);\n"
                           "  end;\n"
                           "end.\n";
  testlocale::TOtherPointLocales locales;
  for (const auto& l : locales.All()) {
    SCOPED_TRACE(l.Name);
    const std::string env = "LC_ALL=" + l.Name + (l.Path.empty() ? "" : " LOCPATH=" + l.Path) +
                            " QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + (Dir / "runtime").string();
    const std::string out = (Dir / "out").string();
    TQhostRun report = Qhost("outputs " + kBoards + "/four.qbd --to " + out + " --set Record=Summary", env);
    EXPECT_EQ(report.Err, "");
    EXPECT_EQ(report.ExitCode, 0);
    EXPECT_EQ(FileText(out + "/four.txt"),
              "Layer stack of " + kBoards + "/four.qbd\n"
              "Layer 1 (Top): copper 1.4mil thick; dielectric Core, 10mil thick, constant 4.2\n"
              "Layer 2 (GND): copper 0.7mil thick; dielectric Prepreg, 20mil thick, constant 4.5\n"
              "Layer 3 (PWR): copper 0.7mil thick; dielectric Core, 10mil thick, constant 4.2\n"
              "Layer 4 (Bottom): copper 1.4mil thick; dielectric FR-4, 12.6mil thick, constant 4.8\n"
              "Drill pair: Top - Bottom\n");
    TQhostRun run = Qhost("script --board " + kBoards + "/four.qbd " + script, env);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "Top 4.2\nGND 4.5\nPWR 4.2\nBottom 4.8\n");

    const std::string point = l.Path.empty() ? "," : testlocale::cTwoBytePoint;
    const std::string local = (Dir / "local.qbd").string();
    std::ofstream(local) << "[Layer 1]\nV7_LayerID=1\nKind=Electrical\nConstant=4" << point << "2\n";
    const std::string refusal = "qhost: " + local + ":4: \"4" + point + "2\" is no number\n";
    TQhostRun outputs = Qhost("outputs " + local + " --to " + out, env);
    EXPECT_EQ(outputs.Err, refusal);
    EXPECT_EQ(outputs.ExitCode, 2);
    TQhostRun scripted = Qhost("script --board " + local + " " + script, env);
    EXPECT_EQ(scripted.Err, refusal);
    EXPECT_EQ(scripted.ExitCode, 2);
    EXPECT_EQ(scripted.Out, "");
  }
  if (!locales.Missing().empty()) GTEST_SKIP() << locales.Missing();
}

// Without XDG_RUNTIME_DIR Qt takes a folder of its own and says so: no fault of the command, so qhost leaves
// the notice out, for the verbs that draw (print) and run scripts alike.
TEST_F(QhostOutputs, QtsNoticeOfNoRuntimeFolderIsLeftOut) {
  fs::create_directories(Dir);
  const std::string script = (Dir / "hello.pas").string();
  std::ofstream(script) << "begin\n  Writeln('hello');\nend.\n";
  TQhostRun print = Qhost("print " + kBoards + "/boards.qprj --to " + (Dir / "pages").string(), "-u XDG_RUNTIME_DIR");
  EXPECT_EQ(print.Err, "");
  EXPECT_EQ(print.ExitCode, 0);
  TQhostRun run = Qhost("script " + script, "-u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "hello\n");
}

// A board deep in folders with long names is printed with its name in the heading; what the .qbd leaves out
// of a layer is printed as a new board has it. The page is left for a person to look at.
TEST_F(QhostOutputs, PrintsABoardFarDownInFolders) {
  const fs::path pages = fs::path(QUILL_BUILD_DIR) / "screenshots" / "print-long-path";
  fs::remove_all(pages);
  fs::path deep = Dir;
  for (const char* folder : {"customer-projects-for-the-year", "motor-controller-revision-b", "layout-and-fabrication"})
    deep /= folder;
  fs::create_directories(deep);
  fs::copy_file(kBoards + "/four.qbd", deep / "power-stage-four-layers.qbd");
  std::ofstream(Dir / "deep.qprj") << "[Project]\n[Documents]\n1=" << fs::relative(deep, Dir).string()
                                   << "/power-stage-four-layers.qbd\n";
  fs::create_directories(Dir / "runtime");
  fs::permissions(Dir / "runtime", fs::perms::owner_all);
  TQhostRun run = Qhost("print " + (Dir / "deep.qprj").string() + " --to " + pages.string(),
                        "XDG_RUNTIME_DIR=" + (Dir / "runtime").string());
  EXPECT_EQ(run.Err, "");
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(FileText(pages.string() + "/page_1.png").substr(1, 3), "PNG");
}

// A script reads the open board through the board server while a generator finds it through the
// editor's exports: one board. The editor's own empty board, opened when its server started, holds the
// first board handle 0xB0A2D, the file the next. The script makes an object with the server's factory and
// finds objects again by their handles.
TEST_F(QhostOutputs, AScriptAndAGeneratorSeeOneBoard) {
  fs::create_directories(Dir / "runtime");
  fs::permissions(Dir / "runtime", fs::perms::owner_all);
  const std::string env = "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + (Dir / "runtime").string();
  const std::string script = (Dir / "board.pas").string();
  std::ofstream(script) << "var G, P;\n"
                           "begin\n"
                           "  Writeln(PCBServer.GetObjectByHandle(7).GetState_ObjectId = eTrackObject);\n"
                           "  Writeln(PCBServer.GetObjectByHandle(10).GetState_ObjectId = ePadObject);\n"
                           "  G := TOutputGenerator.Create;\n"
                           "  G.Initialize(0, nil, '', '" + kBoards + "/four.qbd');\n"
                           "  Writeln(G.BoardHandle);\n"
                           "  P := PCBServer.PCBObjectFactory(eViaObject, eNoDimension, 0);\n"
                           "  Writeln(PCBServer.GetObjectByHandle(P.GetState_Handle).GetState_ObjectId = eViaObject);\n"
                           "  Writeln(PCBServer.GetObjectByHandle(10).GetState_Handle);\n"
                           "end.\n";
  TQhostRun run = Qhost("script --board " + kBoards + "/four.qbd " + script, env);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "True\nTrue\n723502\nTrue\n10\n");

  const std::string none = (Dir / "none.qbd").string();
  TQhostRun missing = Qhost("script --board " + none + " " + script, env);
  EXPECT_EQ(missing.Err, "qhost: " + none + ": no such board file\n");
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_EQ(missing.Out, "");
  TQhostRun usage = Qhost("script " + script + " --board", env);
  EXPECT_EQ(usage.ExitCode, 2);
  EXPECT_NE(usage.Err.find("usage: qhost [--yes | --no] script"), std::string::npos) << usage.Err;
}


// A report or a page that cannot be written: a file-size limit below its size (ulimit -f, whose signal would
// end qhost without a word, the file cut or emptied), or a folder in its place. The verb says which file and
// why and fails; what an earlier run wrote there stays as it was, and nothing is left beside it. Pages
// before the one that fails are written whole; none after it is touched.
TEST_F(QhostOutputs, AFileThatCannotBeWrittenIsSaidAndTheOldOneKept) {
  fs::create_directories(Dir / "runtime");
  fs::permissions(Dir / "runtime", fs::perms::owner_all);
  const std::string env = "XDG_RUNTIME_DIR=" + (Dir / "runtime").string();
  const fs::path out = Dir / "out";
  const std::string report = (out / "four.txt").string(), page = (out / "page_").string();
  const std::string printed = "Printing " + kBoards + "/four.qbd\nPrinted " + kBoards + "/four.qbd\n" +
                              "Printing " + kBoards + "/ten.qbd\nPrinted " + kBoards + "/ten.qbd\n";
  const struct {
    const char* Name;
    std::string Arguments;
    std::string File;       // the file that cannot be written
    long Limit;             // bytes qhost may write to one file; 0: a folder stands in the file's place
    const char* Why;
    std::string Out, Err;   // besides the words on the file (Err: a box's)
    std::vector<std::string> Pages;  // pages written anew
  } cases[] = {
      // the report takes some 400 bytes; what qhost says goes to a file too and takes less than 256
      {"a report over the limit", "outputs " + kBoards + "/four.qbd --to " + out.string(), report, 256,
       "File too large", "Generating " + report + "\n", "Error: ", {}},
      {"a report where a folder stands", "outputs " + kBoards + "/four.qbd --to " + out.string(), report, 0,
       "Is a directory", "Generating " + report + "\n", "Error: ", {}},
      // a page takes some 40 KiB
      {"a page over the limit", "print " + kBoards + "/boards.qprj --to " + out.string(), page + "1.png", 16384,
       "File too large", printed, "qhost: ", {}},
      {"the second page where a folder stands", "print " + kBoards + "/boards.qprj --to " + out.string(),
       page + "2.png", 0, "Is a directory", printed + "Page 1: " + page + "1.png\n", "qhost: ", {page + "1.png"}},
  };
  const std::string earlier = "what an earlier run wrote\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string limit;  // the words before qhost's
    if (c.Limit != 0)
      for (const std::string& word : testlimit::FileSizeLimit(c.Limit)) limit += (limit.empty() ? "" : " ") + word;
    if (c.Limit != 0 && limit.empty()) {
      std::cout << "skipped: " << c.Name << ": no prlimit\n";
      continue;
    }
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::string> old{report, page + "1.png", page + "2.png", page + "3.png"};
    for (const std::string& file : old) std::ofstream(file, std::ios::binary) << earlier;
    if (c.Limit == 0) {
      fs::remove(c.File);
      fs::create_directory(c.File);
      std::ofstream(fs::path(c.File) / "inside", std::ios::binary) << earlier;
    }
    const std::vector<std::string> before = testlimit::Entries(out);
    TQhostRun run = Qhost(c.Arguments, env, limit);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_EQ(run.Out, c.Out);
    const std::string said = c.Err + "Cannot write file \"" + c.File + "\". " + c.Why;
    EXPECT_EQ(run.Err.find(said), 0u) << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
    EXPECT_EQ(testlimit::Entries(out), before);
    for (const std::string& file : old) {
      if (file == c.File) continue;
      const bool anew = std::find(c.Pages.begin(), c.Pages.end(), file) != c.Pages.end();
      if (anew)
        EXPECT_EQ(FileText(file).substr(1, 3), "PNG") << file;
      else
        EXPECT_EQ(FileText(file), earlier) << file;
    }
    EXPECT_EQ(FileText(c.Limit == 0 ? fs::path(c.File) / "inside" : fs::path(c.File)), earlier);
  }
}

}  // namespace
