// qhost's design verbs: supplier-search against the stub server (the results, statistics and errors it
// prints, the first result linked into a schematic file), and script with a schematic open.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "tests/e2e/e2e_support.h"
#include "tests/script/address_space.h"
#include "tests/support/stub_server.h"

namespace fs = std::filesystem;

namespace {

struct TQhostRun {
  int ExitCode = -1;
  std::string Output;  // standard output and standard error together
};

struct Case {
  std::vector<std::string> Arguments;
  int Exit;
  std::string Output;
};

class DesignVerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(P_tmpdir) + "/quill-e2e-supplier-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    FRoot = tmpl;
    fs::copy_file(QUILL_TEST_DATA "/supplier/link.qsch", FRoot + "/link.qsch");
    FEnvironment = platform::CurrentEnvironment();
    for (const char* folder : {"config", "cache", "registry", "run"}) fs::create_directories(FRoot + "/" + folder);
    fs::permissions(FRoot + "/run", fs::perms::owner_all);
    platform::SetEnvironmentValue(FEnvironment, "HOME", FRoot);
    platform::SetEnvironmentValue(FEnvironment, "XDG_CONFIG_HOME", FRoot + "/config");
    platform::SetEnvironmentValue(FEnvironment, "XDG_CACHE_HOME", FRoot + "/cache");
    platform::SetEnvironmentValue(FEnvironment, "XDG_RUNTIME_DIR", FRoot + "/run");
    platform::SetEnvironmentValue(FEnvironment, "QUILLMARK_REGISTRY", FRoot + "/registry");
    platform::SetEnvironmentValue(FEnvironment, "QT_QPA_PLATFORM", "offscreen");  // script opens no window here
  }
  void TearDown() override { fs::remove_all(FRoot); }

  TQhostRun Qhost(const std::vector<std::string>& Arguments) {
    platform::TSpawnOptions o;
    o.Program = QUILL_BUILD_DIR "/host/qhost";
    o.Arguments = Arguments;
    o.Environment = FEnvironment;
    o.CaptureOutput = true;
    const e2e::TRun run = e2e::Collect(*platform::TProcess::Spawn(o), 120);
    return {run.ExitCode, run.Output};
  }

  static std::string Read(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  teststub::TStubServer FServer{QUILL_TEST_DATA "/supplier"};
  std::string FRoot;
  std::vector<std::string> FEnvironment;
};

TEST_F(DesignVerbsTest, LinksTheFirstResultIntoTheComponent) {
  TQhostRun run = Qhost({"supplier-search", "--url", FServer.BaseURL(), "--link", FRoot + "/link.qsch", "U1",
                         "10k", "0603"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output,
            "Result 1: S-100: Acme R10K-0603, Resistor 10k 1% 0603, stock 1200, 1=0.1, 100=0.025 (EUR)\n"
            "Result 2: S-101: Acme R10K-0805, Resistor 10k 1% 0805, stock 0, 10=0.05 (EUR)\n"
            "Statistics: 2 records, 2 results (Stub)\n"
            "Linked S-100 to U1 as link 1\n");
  ASSERT_EQ(FServer.Requests().size(), 1u);
  EXPECT_EQ(teststub::QueryValues(FServer.Requests()[0])["keywords"], "10k 0603");
  // The link's own attributes carry its number and are read-only; the library module's preferences show
  // the description and leave RoHS out; the data sheet becomes the first component link.
  EXPECT_EQ(Read(FRoot + "/link.qsch"),
            "[Component:U1]\nDisplayMode=0\n"
            "\n[Parameter:U1/Value]\nText=10k\n"
            "\n[Parameter:U1/Supplier 1]\nText=Stub\nHidden=True\nReadOnly=NameAndValue\n"
            "\n[Parameter:U1/Supplier Part Number 1]\nText=S-100\nHidden=True\nReadOnly=NameAndValue\n"
            "\n[Parameter:U1/Manufacturer 1]\nText=Acme\nHidden=True\nReadOnly=NameAndValue\n"
            "\n[Parameter:U1/Manufacturer Part Number 1]\nText=R10K-0603\nHidden=True\nReadOnly=NameAndValue\n"
            "\n[Parameter:U1/Description]\nText=Resistor 10k 1% 0603\n"
            "\n[Parameter:U1/Category]\nText=Resistors\nHidden=True\n"
            "\n[Parameter:U1/Supplier Stock 1]\nText=1200\nHidden=True\nReadOnly=NameAndValue\n"
            "\n[Parameter:U1/Supplier Pricing 1]\nText=1=0.1, 100=0.025 (EUR)\nHidden=True\nReadOnly=NameAndValue\n"
            "\n[Parameter:U1/Tolerance]\nText=1%\nHidden=True\n"
            "\n[Parameter:U1/ComponentLink1URL]\nText=https://example.com/r10k.pdf\nHidden=True\n"
            "\n[Parameter:U1/ComponentLink1Description]\nText=https://example.com/r10k.pdf\nHidden=True\n");
}

TEST_F(DesignVerbsTest, ErrorsAndRefusals) {
  FServer.SetMode(teststub::TMode::Redirect);
  TQhostRun redirected = Qhost({"supplier-search", "--url", FServer.BaseURL(), "--link", FRoot + "/link.qsch", "U1", "r"});
  EXPECT_EQ(redirected.ExitCode, 1);
  EXPECT_EQ(redirected.Output, "Error (Stub): " + FServer.BaseURL() +
                                   "/search?keywords=r&count=10&start=0&options=: redirects are refused\n");
  EXPECT_EQ(Read(FRoot + "/link.qsch"), Read(QUILL_TEST_DATA "/supplier/link.qsch")) << "the file is untouched";

  const size_t asked = FServer.Requests().size();
  const Case cases[] = {
      {{"supplier-search", "--url", "file:///etc/passwd", "r"}, 2, "qhost: file:///etc/passwd is not an http or https address\n"},
      {{"supplier-search", "--url", FServer.BaseURL(), "--link", FRoot + "/link.qsch", "U9", "r"}, 2,
       "qhost: " + FRoot + "/link.qsch has no component U9\n"},
      {{"supplier-search", "--url", FServer.BaseURL(), "--link", FRoot + "/none.qsch", "U1", "r"}, 2,
       "qhost: " + FRoot + "/none.qsch: cannot be read\n"},
  };
  for (const Case& c : cases) {
    TQhostRun run = Qhost(c.Arguments);
    EXPECT_EQ(run.ExitCode, c.Exit);
    EXPECT_EQ(run.Output, c.Output);
  }
  EXPECT_EQ(FServer.Requests().size(), asked) << "nothing is asked before the arguments are good";
}

// A server's answer reaches the terminal with its control characters escaped: it can neither colour nor
// clear the screen, nor retitle the window.
TEST_F(DesignVerbsTest, AServersControlCharactersAreShownEscaped) {
  fs::create_directories(FRoot + "/hostile");
  std::ofstream(FRoot + "/hostile/search.txt")
      << "Supplier Part Number=S-1|Manufacturer=Acme\x1b]0;owned\x07" "Parts|Manufacturer Part Number=R1|"
         "Description=red \x1b[31mtext\x1b[0m, \xc2\x9b" "2J and \xff|Stock=5\n";
  teststub::TStubServer hostile(FRoot + "/hostile");
  TQhostRun run = Qhost({"supplier-search", "--url", hostile.BaseURL(), "r1"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output,
            "Result 1: S-1: Acme\\x1B]0;owned\\x07Parts R1, red \\x1B[31mtext\\x1B[0m, \\u009B2J and \\xFF, stock 5\n"
            "Statistics: 1 records, 1 results (Stub)\n");
}

TEST_F(DesignVerbsTest, ScriptOverAnOpenSchematic) {
  const std::string sheet = FRoot + "/link.qsch";
  TQhostRun run = Qhost({"script", "--schematic", sheet, "--save", QUILL_TEST_DATA "/supplier/link.pas"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "25.4mil\nU1 True 10k\nSupplier Part Number 1 0\n");
  EXPECT_EQ(Read(sheet),
            "[Component:U1]\nDisplayMode=0\n"
            "\n[Parameter:U1/Value]\nText=10k\n"
            "\n[Parameter:U1/ComponentLink1URL]\nText=https://example.com/r10k.pdf\nHidden=True\n"
            "\n[Parameter:U1/ComponentLink1Description]\nText=https://example.com/r10k.pdf\nHidden=True\n");

  // A script that fails after changing the schematic leaves the file as it was.
  fs::copy_file(QUILL_TEST_DATA "/supplier/link.qsch", sheet, fs::copy_options::overwrite_existing);
  TQhostRun failed = Qhost({"script", "--schematic", sheet, "--save", QUILL_TEST_DATA "/supplier/fails.pas"});
  EXPECT_EQ(failed.ExitCode, 1) << failed.Output;
  EXPECT_EQ(Read(sheet), Read(QUILL_TEST_DATA "/supplier/link.qsch"));

  // A script's errors say where, as dsrun's do: a compile error and a run-time one.
  std::ofstream(FRoot + "/compile.pas") << "begin\n  x := ;\nend.\n";
  std::ofstream(FRoot + "/run.pas") << "begin\n  Writeln('before');\n  GetState_Text;\nend.\n";
  TQhostRun compile = Qhost({"script", FRoot + "/compile.pas"});
  EXPECT_EQ(compile.ExitCode, 1);
  EXPECT_EQ(compile.Output, FRoot + "/compile.pas:2:9: Expression expected but ; found\n");
  TQhostRun run2 = Qhost({"script", FRoot + "/run.pas"});
  EXPECT_EQ(run2.ExitCode, 1);
  EXPECT_EQ(run2.Output, "before\n" + FRoot + "/run.pas:3:17: Undeclared identifier: GetState_Text\n");

  // An error whose line lies in an include file names that file, as dsrun does: a compile error, the directive of
  // a nested include that names no file, a run-time error in a routine of the include.
  std::ofstream(FRoot + "/bad.pas") << "X := 1;\nX := X + ;\n";
  std::ofstream(FRoot + "/outer.pas") << "X := 1;\n{$I nothere}\n";
  std::ofstream(FRoot + "/lib.pas") << "function Half(N);\nbegin\n  Result := 10 div N;\nend;\n";
  std::ofstream(FRoot + "/included.pas") << "var X;\nbegin\n  {$I bad.pas}\nend.\n";
  std::ofstream(FRoot + "/nested.pas") << "var X;\nbegin\n{$I outer}\nend.\n";
  std::ofstream(FRoot + "/runtime.pas") << "var X;\n{$I lib}\nbegin\n  X := 0;\n  Writeln(Half(2));\n  Writeln(Half(X));\nend.\n";
  const Case includes[] = {
      {{"script", FRoot + "/included.pas"}, 1, FRoot + "/bad.pas:2:11: Expression expected but ; found\n"},
      {{"script", FRoot + "/nested.pas"}, 1, FRoot + "/outer.pas:2:1: File nothere not found\n"},
      {{"script", FRoot + "/runtime.pas"}, 1, "5\n" + FRoot + "/lib.pas:3:22: Division by zero\n"},
  };
  for (const Case& c : includes) {
    TQhostRun r = Qhost(c.Arguments);
    EXPECT_EQ(r.ExitCode, c.Exit) << c.Arguments.back();
    EXPECT_EQ(r.Output, c.Output);
  }

  const Case cases[] = {
      {{"script", "--save", QUILL_TEST_DATA "/supplier/link.pas"}, 2, "qhost: --save needs a --schematic\n"},
      {{"script", "--schematic", FRoot + "/none.qsch", QUILL_TEST_DATA "/supplier/link.pas"}, 2,
       "qhost: " + FRoot + "/none.qsch: no such schematic file\n"},
  };
  for (const Case& c : cases) {
    TQhostRun r = Qhost(c.Arguments);
    EXPECT_EQ(r.ExitCode, c.Exit);
    EXPECT_EQ(r.Output.substr(0, c.Output.size()), c.Output);
  }
}

// A script's file under a file-size limit (ulimit -f, set by prlimit on qhost): a string list saved past it
// leaves the old file as it was and nothing beside it; the script is told why and goes on, and the same
// error not caught ends the verb (exit 1) naming the file and why, never by SIGXFSZ (exit 153) without a word.
TEST_F(DesignVerbsTest, AScriptsSavePastTheFileSizeLimitKeepsTheOldFile) {
  const std::string out = FRoot + "/out.txt";
  std::ofstream(out) << "kept\n";
  std::ofstream(FRoot + "/w.pas") << "var L, I;\nbegin\n  L := TStringList.Create;\n"
                                     "  for I := 1 to 100 do L.Add(StringOfChar('x', 99));\n"
                                     "  try L.SaveToFile('" + out + "'); except Writeln(ExceptionMessage); end;\n"
                                     "  L.SaveToFile('" + out + "');\n"
                                     "  Writeln('after');\nend.\n";
  platform::TSpawnOptions o;
  o.Program = "prlimit";
  o.Arguments = {"--fsize=1000", "--", QUILL_BUILD_DIR "/host/qhost", "script", FRoot + "/w.pas"};
  o.Environment = FEnvironment;
  o.CaptureOutput = true;
  const e2e::TRun run = e2e::Collect(*platform::TProcess::Spawn(o), 120);
  const std::string why = "Cannot write file \"" + out + "\". File too large\n";
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  const std::string caught = "EWriteError\r\n" + why, where = FRoot + "/w.pas:6:";
  EXPECT_EQ(run.Output.substr(0, caught.size()), caught);
  EXPECT_EQ(run.Output.substr(caught.size(), where.size()), where);
  EXPECT_TRUE(run.Output.size() > why.size() && run.Output.substr(run.Output.size() - why.size()) == why)
      << run.Output;
  EXPECT_EQ(Read(out), "kept\n");
  std::vector<std::string> entries;
  for (const auto& e : fs::directory_iterator(FRoot)) entries.push_back(e.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"cache", "config", "link.qsch", "out.txt", "registry", "run", "w.pas"}));
}

// A script run by qhost that runs out of memory (the address space bounded by prlimit on qhost) is told so in
// the engine's one error, as dsrun's is: a try block catches it and goes on, and the same error not caught ends
// the verb (exit 1) naming the script's file and place.
TEST_F(DesignVerbsTest, AScriptThatRunsOutOfMemoryIsToldSo) {
  if (kAddressSanitized) GTEST_SKIP() << "the address space of a sanitized run cannot be limited";
  const std::string script = FRoot + "/grow.pas";
  std::ofstream(script) << "var S;\nbegin\n  S := 'x';\n  try\n    while True do S := S + S;\n  except\n"
                           "    Writeln(ExceptionMessage);\n  end;\n  S := 'x';\n  while True do S := S + S;\n"
                           "  Writeln('after');\nend.\n";
  platform::TSpawnOptions o;
  o.Program = "prlimit";
  o.Arguments = {"--as=614400000", "--", QUILL_BUILD_DIR "/host/qhost", "script", script};
  o.Environment = FEnvironment;
  o.CaptureOutput = true;
  const e2e::TRun run = e2e::Collect(*platform::TProcess::Spawn(o), 120);
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_EQ(run.Output, "EOutOfMemory: Out of memory\n" + script + ":10:28: EOutOfMemory: Out of memory\n");
}

}  // namespace
