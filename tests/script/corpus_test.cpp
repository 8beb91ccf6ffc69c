// The script corpus: each script runs through dsrun twice, freshly compiled and saved then loaded, and
// must print what its .out file says (and, with an .exit file, exit with that code and message). dsrun runs in
// a folder of the test's own, where scripts may write their files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

TRun Dsrun(const std::string& args, const fs::path& dir) {
  fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  std::string cmd = "cd '" + dir.string() + "' && " + std::string(QUILL_DSRUN) + " " + args + " >" + out.string() + " 2>" + err.string() + " </dev/null";
  int status = std::system(cmd.c_str());
  TRun r;
  r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFile(out);
  r.Err = ReadFile(err);
  return r;
}

class Corpus : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("quill_corpus_" + std::to_string(::getpid()) + "_" + fs::path(GetParam()).filename().string());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  // where the script lies, and where its expected output lies
  virtual fs::path ScriptDir() const { return fs::path(QUILL_TEST_DATA) / "scripts"; }
  virtual fs::path ExpectDir() const { return fs::path(QUILL_TEST_DATA) / "scripts"; }
  void Check(const TRun& r, const std::string& how) {
    fs::path base = ExpectDir() / GetParam();
    EXPECT_EQ(r.Out, ReadFile(base.string() + ".out")) << how;
    fs::path exitFile = base.string() + ".exit";
    if (fs::exists(exitFile)) {
      std::string expected = ReadFile(exitFile);
      size_t nl = expected.find('\n');
      EXPECT_EQ(r.Exit, std::stoi(expected.substr(0, nl))) << how;
      EXPECT_EQ(r.Err, expected.substr(nl + 1)) << how;
    } else {
      EXPECT_EQ(r.Exit, 0) << how << ": " << r.Err;
    }
  }
  fs::path Dir;

  void RunFreshAndSavedThenLoaded() {
    // the script runs by its bare name from the test's folder, so that messages naming it can be expected
    std::string script = fs::path(GetParam()).filename().string() + ".pas";
    fs::copy_file(ScriptDir() / (GetParam() + ".pas"), Dir / script);
    Check(Dsrun(script, Dir), "fresh");
    TRun save = Dsrun("--syntax --save saved.tsc " + script, Dir);
    if (save.Exit == 2) return;  // a script that does not compile has nothing to save
    ASSERT_EQ(save.Exit, 0) << save.Err;
    // the script named beside the program is where its messages' lines are
    Check(Dsrun("--load saved.tsc " + script, Dir), "loaded");
  }
};

TEST_P(Corpus, FreshAndSavedThenLoaded) { RunFreshAndSavedThenLoaded(); }

// The programs the engine is timed with against Lua print the answers worked out for them in scripts/bench.
class BenchCorpus : public Corpus {
 protected:
  fs::path ScriptDir() const override { return fs::path(QUILL_BENCH_SCRIPTS); }
  fs::path ExpectDir() const override { return fs::path(QUILL_TEST_DATA) / "scripts" / "bench"; }
};

TEST_P(BenchCorpus, FreshAndSavedThenLoaded) { RunFreshAndSavedThenLoaded(); }

// The scripts of a folder, and those of its sub-folder when one is named (as "sub/name").
std::vector<std::string> Scripts(const fs::path& dir, const std::string& sub = "") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pas") names.push_back(e.path().stem().string());
  if (!sub.empty())
    for (const auto& e : fs::directory_iterator(dir / sub))
      if (e.path().extension() == ".pas") names.push_back(sub + "/" + e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& i) {
  std::string name = i.param;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// what scripts see of the libraries is in a folder of its own
INSTANTIATE_TEST_SUITE_P(Scripts, Corpus, ::testing::ValuesIn(Scripts(fs::path(QUILL_TEST_DATA) / "scripts", "bindings")),
                         TestName);
INSTANTIATE_TEST_SUITE_P(Bench, BenchCorpus, ::testing::ValuesIn(Scripts(fs::path(QUILL_BENCH_SCRIPTS))), TestName);

TEST(Dsrun, UsageAndMissingFiles) {
  fs::path dir = fs::temp_directory_path() / ("quill_dsrun_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  EXPECT_EQ(Dsrun("", dir).Exit, 64);
  TRun missing = Dsrun((dir / "nothere.pas").string(), dir);
  EXPECT_EQ(missing.Exit, 2);
  EXPECT_NE(missing.Err.find("nothere.pas"), std::string::npos) << missing.Err;
  std::ofstream(dir / "bad.tsc") << "DOzi3.10 garbage";
  TRun bad = Dsrun("--load " + (dir / "bad.tsc").string(), dir);
  EXPECT_EQ(bad.Exit, 2);
  EXPECT_EQ(bad.Err, (dir / "bad.tsc").string() + ": Invalid stream format\n");
  fs::remove_all(dir);
}

TEST(Dsrun, SyntaxCheckListsEveryErrorOneALine) {
  fs::path dir = fs::temp_directory_path() / ("quill_dsrun_syntax_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "bad.pas") << "procedure A;\n"
                                    "begin\n"
                                    "  X := ;\n"
                                    "end;\n"
                                    "procedure B;\n"
                                    "begin\n"
                                    "  Inc V;\n"
                                    "end;\n"
                                    "procedure C;\n"  // checking goes on here after B
                                    "begin\n"
                                    "end;\n"
                                    "begin\n"
                                    "  Writeln('not run');\n"
                                    "  goto 10;\n"
                                    "end.\n";
  TRun bad = Dsrun("--syntax bad.pas", dir);
  EXPECT_EQ(bad.Exit, 2);
  EXPECT_EQ(bad.Out, "");
  EXPECT_EQ(bad.Err,
            "bad.pas:3:9: Expression expected but ; found\n"
            "bad.pas:7:8: ( expected\n"
            "bad.pas:14:10: Label name expected\n");
  // the main block is checked after a last routine with an error
  std::ofstream(dir / "main.pas") << "procedure A;\nbegin\n  X := ;\nend;\n\nbegin\n  Y := ;\nend.\n";
  TRun main = Dsrun("--syntax main.pas", dir);
  EXPECT_EQ(main.Exit, 2);
  EXPECT_EQ(main.Err, "main.pas:3:9: Expression expected but ; found\nmain.pas:7:9: Expression expected but ; found\n");
  // a clean main block does not make the check pass
  std::ofstream(dir / "decl.pas") << "const K: Integer = 1;\nbegin\n  Writeln('not run');\nend.\n";
  TRun decl = Dsrun("--syntax --save decl.tsc decl.pas", dir);
  EXPECT_EQ(decl.Exit, 2);
  EXPECT_EQ(decl.Err, "decl.pas:1:9: Typed constants aren't supported\n");
  EXPECT_FALSE(fs::exists(dir / "decl.tsc"));
  std::ofstream(dir / "good.pas") << "begin\n  Writeln('not run');\nend.\n";
  TRun good = Dsrun("--syntax good.pas", dir);
  EXPECT_EQ(good.Exit, 0) << good.Err;
  EXPECT_EQ(good.Out, "");
  EXPECT_EQ(good.Err, "");
  fs::remove_all(dir);
}

}  // namespace
