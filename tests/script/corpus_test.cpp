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
    Dir = fs::temp_directory_path() / ("quill_corpus_" + std::to_string(::getpid()) + "_" + GetParam());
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
    std::string script = GetParam() + ".pas";
    fs::copy_file(ScriptDir() / script, Dir / script);
    Check(Dsrun(script, Dir), "fresh");
    TRun save = Dsrun("--syntax --save saved.tsc " + script, Dir);
    if (save.Exit == 2) return;  // a script that does not compile has nothing to save
    ASSERT_EQ(save.Exit, 0) << save.Err;
    Check(Dsrun("--load saved.tsc", Dir), "loaded");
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

std::vector<std::string> Scripts(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pas") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Corpus, ::testing::ValuesIn(Scripts(fs::path(QUILL_TEST_DATA) / "scripts")),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });
INSTANTIATE_TEST_SUITE_P(Bench, BenchCorpus, ::testing::ValuesIn(Scripts(fs::path(QUILL_BENCH_SCRIPTS))),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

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

}  // namespace
