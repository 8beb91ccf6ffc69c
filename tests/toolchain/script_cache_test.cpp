// The compiled-script cache: when a toolchain's program is rebuilt, what a broken or foreign file leads to,
// the names of the files, and contexts running from the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "evaluation_support.h"
#include "host/stub/host.h"
#include "host/stub/workspace.h"
#include "platform/registry_ini_file.h"
#include "rtl/client.h"
#include "toolchain/generation_record.h"
#include "toolchain/option_visitors.h"
#include "toolchain/script_cache.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"

using namespace toolchain;
using toolchain_test::MessageRecorder;
using toolchain_test::TempDir;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

struct TLog {
  int Shown = 0;
  Strings Built;
};

class TRecordingProgress : public TScriptCacheProgress {
 public:
  explicit TRecordingProgress(TLog& log) : FLog(log) {}
  void Show() override { ++FLog.Shown; }
  void SetCaching(const std::string& caption) override { FLog.Built.push_back(caption); }
  void SetPosition(int32_t) override {}
  void Hide() override {}

 private:
  TLog& FLog;
};

const char* const kA = R"tcc(<?xml version="1.0"?>
<tool_chain><name>A</name><abbrev>X</abbrev><obj_suffix>.o</obj_suffix><include>c.tcc</include>
<tool_definitions><options><macro name="FROM_A" value="'from a'"/></options>
  <tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions>
<options><text id="OptA" state="a"><makefile_generator><selected>Gobal.AddToolCmdOption(Shared(OptA.State));</selected></makefile_generator></text></options>
</tool_chain>)tcc";

const char* const kB = R"tcc(<?xml version="1.0"?>
<tool_chain><name>B</name><abbrev>X</abbrev><obj_suffix>.o</obj_suffix>
<tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions>
<options><text id="OptB" state="b"/></options>
</tool_chain>)tcc";

// Included by A only; its macro's script carries the same name as A's.
const char* const kC = R"tcc(<?xml version="1.0"?>
<tool_chain><name>C</name><include_only/>
<global_scripts>function Shared(S: String): String;
begin
  Result := '-' + S;
end;
</global_scripts>
<tool_definitions><options><macro name="FROM_C" value="'from c'"/></options></tool_definitions>
</tool_chain>)tcc";

// CRC-32 (the reflected polynomial 0xEDB88320, as zip and PNG use it), bit by bit.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

class ScriptCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolchain::Finalize();
    toolchain::Initialize();
    SetScriptCacheEnabled(true);
    SetScriptCacheProgressFactory([this] { return std::make_unique<TRecordingProgress>(Log); });
    Dir.Write("product/etc/a.tcc", kA);
    Dir.Write("product/etc/b.tcc", kB);
    Dir.Write("product/etc/c.tcc", kC);
  }
  void TearDown() override {
    Project.reset();
    SetScriptCacheProgressFactory({});
    SetScriptCacheEnabled(true);
    toolchain::Finalize();
  }
  // A host project with option storage: opening it loads the settings through a script context.
  void Open() {
    Dir.Write("proj/p.qprj", "");
    Host = classlib::MakeInterfaced<host::TProject>(Dir.File("proj/p.qprj"), host::TProjectFile{});
    Project = TProject::Create(Host.Get(), Dir.File("product"), "");
  }
  TToolChain* Toolchain(const std::string& name) { return Project->FindToolchain(name); }
  Strings Update() {
    Log = {};
    UpdateCaches(Project.get());
    return Log.Built;
  }
  // Later than anything written so far, whatever the file system's time resolution.
  void Touch(const std::string& file) {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
  }
  // Replaces a file's content and gives it back its time, so that only the content tells.
  void Replace(const std::string& file, const std::string& content) {
    auto time = fs::last_write_time(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    fs::last_write_time(file, time);
  }

  TempDir Dir;
  TLog Log;
  classlib::IPtr<host::TProject> Host;
  std::unique_ptr<TProject> Project;
};

}  // namespace

TEST_F(ScriptCacheTest, EachToolchainIsBuiltOnceAndThenKept) {
  MessageRecorder boxes;
  Open();  // the project's own contexts bring the current toolchain's cache up to date
  EXPECT_EQ(Log.Built, (Strings{"A", "B"}));
  EXPECT_TRUE(fs::exists(CacheFileName(*Toolchain("A"))));
  EXPECT_TRUE(fs::exists(CacheDebugFileName(*Toolchain("B"))));
  EXPECT_EQ(Update(), Strings{});
  EXPECT_EQ(Log.Shown, 0);
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_F(ScriptCacheTest, ANewHostVersionRebuildsEveryCacheOnce) {
  Open();
  platform::TRegistryIniFile ini(ScriptCacheIniName());
  ini.WriteString("General", "CacheBuiltVersion", "0.9");
  EXPECT_EQ(Update(), (Strings{"A", "B"}));
  EXPECT_EQ(ScriptCacheRecordValue("General", "CacheBuiltVersion"), HostVersion());
  EXPECT_EQ(Update(), Strings{});
  // With a host, its client's version is the one recorded.
  host::THost app;
  rtl::SetClient(app.ClientPtr().Get());
  EXPECT_EQ(HostVersion(), "1.0.0");
  EXPECT_EQ(Update(), (Strings{"A", "B"}));
  EXPECT_EQ(ScriptCacheRecordValue("General", "CacheBuiltVersion"), "1.0.0");
  rtl::SetClient(nullptr);
}

TEST_F(ScriptCacheTest, TouchingAFileRebuildsOnlyTheToolchainsMadeFromIt) {
  Open();
  struct {
    const char* File;
    Strings Built;
  } cases[] = {{"b.tcc", {"B"}}, {"c.tcc", {"A"}}, {"a.tcc", {"A"}}};
  for (const auto& c : cases) {
    Touch(Dir.File(std::string("product/etc/") + c.File));
    EXPECT_EQ(Update(), c.Built) << c.File;
    EXPECT_EQ(Update(), Strings{}) << c.File;
  }
}

TEST_F(ScriptCacheTest, AnEmptyForeignOrMissingCacheFileIsRebuilt) {
  Open();
  const std::string file = CacheFileName(*Toolchain("A"));
  struct {
    const char* What;
    std::string Content;
  } cases[] = {
      {"empty", ""},
      // A program in the engine's container but without this engine's format: never run.
      {"foreign", "DOzi3.11 whatever follows"},
      {"older format", "Quillmark compiled scripts DOzi3.11-0000000000000000\nDOzi3.11"},
  };
  for (const auto& c : cases) {
    Replace(file, c.Content);
    EXPECT_EQ(Update(), Strings{"A"}) << c.What;
  }
  fs::remove(file);
  EXPECT_EQ(Update(), Strings{"A"}) << "missing";
}

// A definition whose scripts changed while its time was kept is not the one the cache was built from: put in
// place again with its old time, or another version of the product behind the same path (a link switched to
// it), whose files carry the same times. The next process (here: the definitions read anew) runs the scripts
// the definition holds now.
TEST_F(ScriptCacheTest, ADefinitionChangedWithItsTimeKeptIsRebuilt) {
  auto definition = [](int value) {
    return "<?xml version=\"1.0\"?>\n<tool_chain><name>V</name><abbrev>V</abbrev><obj_suffix>.o</obj_suffix>\n"
           "<tool_definitions><tool id=\"CC\"><suffix_src value=\".c\"/><suffix_dest value=\".o\"/></tool>"
           "</tool_definitions>\n<options><text id=\"Opt\" state=\"x\"><makefile_generator><selected>"
           "Gobal.AddToolCmdOption('-DVALUE=" + std::to_string(value) + "');</selected></makefile_generator></text>"
           "</options>\n</tool_chain>\n";
  };
  const auto time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  auto write = [&](const std::string& name, int value) {
    Dir.Write(name, definition(value));
    fs::last_write_time(Dir.File(name), time);
  };
  // What the option scripts give, as a new process of the host reads the product.
  auto value = [&](const std::string& product) {
    Project.reset();
    toolchain::Finalize();
    toolchain::Initialize();
    SetScriptCacheEnabled(true);
    Dir.Write("proj/p.qprj", "");
    Host = classlib::MakeInterfaced<host::TProject>(Dir.File("proj/p.qprj"), host::TProjectFile{});
    Project = TProject::Create(Host.Get(), product, "");
    TEmbOptionsScriptor s(nullptr, Project->FindToolchain("V"), Project.get(), true, "");
    EXPECT_TRUE(s.UsesCache());
    toolchain_test::EvaluateAll(s);
    return s.GlobalVar->GetToolCmdOption("");
  };
  const struct {
    const char* What;
    std::function<void()> Change;
  } cases[] = {
      {"rewritten with its old time", [&] { write("inplace/etc/v.tcc", 89); }},
      {"another version behind the link",
       [&] {
         fs::remove(Dir.File("linked"));
         fs::create_directory_symlink("v2", Dir.File("linked"));
       }},
  };
  write("inplace/etc/v.tcc", 5);
  write("v1/etc/v.tcc", 5);
  write("v2/etc/v.tcc", 89);
  fs::create_directory_symlink("v1", Dir.File("linked"));
  for (const auto& [product, c] : {std::pair{"inplace", cases[0]}, std::pair{"linked", cases[1]}}) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(value(Dir.File(product)), "-DVALUE=5");
    c.Change();
    EXPECT_EQ(value(Dir.File(product)), "-DVALUE=89");
  }
  Project.reset();
}

TEST_F(ScriptCacheTest, AProgramThatFailsToLoadIsRebuiltOnce) {
  Open();
  // The header and its checksum are right and the time and stamp match the record (a damage the file's stamp
  // does not show): only loading finds the damage.
  const std::string file = CacheFileName(*Toolchain("A"));
  const std::string text = toolchain_test::ReadFile(file);
  const std::string format = text.substr(0, text.find('\n') - 8);
  Replace(file, format + Hex8(Crc32("DOzi3.11 broken")) + "\nDOzi3.11 broken");
  platform::TRegistryIniFile(ScriptCacheIniName())
      .WriteString("Output Stamps", Toolchain("A")->SourceFile, TFileStamp::OfPath(file).Text());
  Log = {};
  MessageRecorder boxes;
  TEmbOptionsScriptor s(nullptr, Toolchain("A"), Project.get(), true, "");
  EXPECT_TRUE(s.UsesCache());
  EXPECT_EQ(Log.Built, (Strings{"A", "B"}));  // a forced rebuild builds every cache
  EXPECT_TRUE(IsScriptCacheEnabled());
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_F(ScriptCacheTest, AFailureSwitchesTheCacheOffForTheRestOfTheProcess) {
  Dir.Write("product/etc/b.tcc", R"tcc(<?xml version="1.0"?>
<tool_chain><name>B</name><abbrev>X</abbrev><obj_suffix>.o</obj_suffix>
<tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions>
<options><text id="OptB" state="b"><makefile_generator><selected>Gobal.AddToolCmdOption(;</selected></makefile_generator></text></options>
</tool_chain>)tcc");
  MessageRecorder boxes;
  Open();
  // The warning says what failed: the script, with its place in its file (the engine's column is the one
  // after the token it stopped at, the ";" at column 89).
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Warning");
  EXPECT_EQ(boxes.Boxes[0].Text, "Embedded compiler optimization is disabled due to error: A script of the toolchain "
                                 "does not compile: Expression expected but ; found (" + Dir.File("product/etc/b.tcc") +
                                     ", line 4, column 90)\r\n"
                                     "XPath:/tool_chain/options/text[@id='OptB']/makefile_generator/selected");
  EXPECT_FALSE(IsScriptCacheEnabled());
  // From now on nothing is checked or built, and contexts compile their scripts themselves.
  Log = {};
  boxes.Boxes.clear();
  EXPECT_EQ(Update(), Strings{});
  TEmbOptionsScriptor s(nullptr, Toolchain("A"), Project.get(), true, "");
  EXPECT_FALSE(s.UsesCache());
  toolchain_test::EvaluateAll(s);
  EXPECT_EQ(s.GlobalVar->GetToolCmdOption(""), "-a");
  EXPECT_EQ(Log.Shown, 0);
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

// A program that compiles but cannot be saved (a folder stands where its file goes): the warning names the
// file and the reason, not a time that could not be read afterwards.
TEST_F(ScriptCacheTest, ACacheThatCannotBeSavedSaysWhy) {
  Open();
  const std::string file = CacheFileName(*Toolchain("B"));
  fs::remove(file);
  fs::create_directories(file + "/inside");
  MessageRecorder boxes;
  EXPECT_EQ(Update(), Strings{"B"});
  ASSERT_EQ(boxes.Boxes.size(), 2u);
  EXPECT_EQ(boxes.Boxes[0].Text, "Unable to save cache files");
  EXPECT_EQ(boxes.Boxes[1].Caption, "Warning");
  EXPECT_EQ(boxes.Boxes[1].Text, "Embedded compiler optimization is disabled due to error: Unable to save the script "
                                 "cache " + file + ": Cannot write file \"" + file + "\". Is a directory");
  EXPECT_FALSE(IsScriptCacheEnabled());
  fs::remove_all(file);
}

TEST_F(ScriptCacheTest, TheHeaderCarriesTheCrc32OfTheProgram) {
  Open();
  const std::string text = toolchain_test::ReadFile(CacheFileName(*Toolchain("A")));
  const size_t end = text.find('\n');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.substr(0, end), "Quillmark compiled scripts " + CompiledFormatVersion() + " " + Hex8(Crc32(text.substr(end + 1))));
}

TEST_F(ScriptCacheTest, AProgramThatDoesNotMatchItsChecksumIsRebuilt) {
  Open();
  const std::string file = CacheFileName(*Toolchain("A"));
  const std::string intact = toolchain_test::ReadFile(file);
  const size_t body = intact.find('\n') + 1;
  ASSERT_GT(intact.size(), body + 16);
  struct {
    const char* What;
    std::function<void(std::string&)> Damage;
  } cases[] = {
      {"one bit of the program", [&](std::string& t) { t[body + 9] ^= 0x01; }},
      {"four bytes of the program",
       [&](std::string& t) {
         for (size_t i : {body, body + 3, t.size() / 2, t.size() - 1}) t[i] ^= 0x5a;
       }},
      {"the last byte cut", [](std::string& t) { t.pop_back(); }},
      {"a byte added", [](std::string& t) { t += '\0'; }},
      {"a digit of the checksum", [&](std::string& t) { t[body - 2] = t[body - 2] == '0' ? '1' : '0'; }},
  };
  for (const auto& c : cases) {
    std::string damaged = intact;
    c.Damage(damaged);
    Replace(file, damaged);  // the recorded time is kept: only the content tells
    EXPECT_EQ(Update(), Strings{"A"}) << c.What;
    EXPECT_EQ(Update(), Strings{}) << c.What;
  }
  // Whatever was damaged, the context runs the rebuilt program and nothing is reported.
  Replace(file, intact.substr(0, body) + std::string(intact.size() - body, 'x'));
  Log = {};
  MessageRecorder boxes;
  TEmbOptionsScriptor s(nullptr, Toolchain("A"), Project.get(), true, "");
  EXPECT_TRUE(s.UsesCache());
  EXPECT_EQ(Log.Built, Strings{"A"});
  toolchain_test::EvaluateAll(s);
  EXPECT_EQ(s.GlobalVar->GetToolCmdOption(""), "-a");
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_F(ScriptCacheTest, TheCacheLivesWithTheUsersDisposableFiles) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(ScriptCacheFolder(), std::string(cache) + "/QuorinTarv/Morvane/CompilerCache");
  Open();
  EXPECT_TRUE(fs::exists(std::string(cache) + "/QuorinTarv/Morvane/CompilerCache"));
  EXPECT_FALSE(fs::exists(std::string(std::getenv("XDG_CONFIG_HOME")) + "/QuorinTarv/Morvane/CompilerCache"));
}

TEST_F(ScriptCacheTest, ScriptsOfTheSameNameFromTwoFilesEachKeepTheirRoutine) {
  Open();
  TToolChain& a = *Toolchain("A");
  TEmbOptionsScriptor s(nullptr, &a, Project.get(), true, "");
  ASSERT_TRUE(s.UsesCache());
  MessageRecorder boxes;
  Strings values;
  for (TMacroDef* m : a.Tools->AllMacros) {
    script::Variant v;
    m->Value->Evaluate(s, v);
    values.push_back(m->Name + "=" + VarText(v));
  }
  EXPECT_EQ(values, (Strings{"FROM_A=from a", "FROM_C=from c"}));
  EXPECT_EQ(a.Tools->AllMacros[0]->Value->Name, a.Tools->AllMacros[1]->Value->Name);
  toolchain_test::EvaluateAll(s);
  EXPECT_EQ(s.GlobalVar->GetToolCmdOption(""), "-a");
  EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text;
}

TEST_F(ScriptCacheTest, CacheFilesAreNamedByAbbreviationAndDefinitionPath) {
  const std::string tools = "<obj_suffix>.o</obj_suffix><tool_definitions><tool id=\"CC\"/></tool_definitions>";
  Dir.Write("product/etc/d.tcc", "<tool_chain><name>D</name><abbrev>../up/x y</abbrev>" + tools + "</tool_chain>");
  Dir.Write("product/etc/e.tcc", "<tool_chain><name>E</name>" + tools + "</tool_chain>");
  Dir.Write("product/etc/f.tcc", "<tool_chain><name>F</name><abbrev></abbrev>" + tools + "</tool_chain>");
  Open();
  const std::string folder = ScriptCacheFolder() + "/";
  std::set<std::string> names;
  for (const char* n : {"A", "B", "D", "E", "F"}) {
    std::string file = CacheFileName(*Toolchain(n));
    EXPECT_EQ(file.rfind(folder, 0), 0u) << file;
    EXPECT_EQ(file.find('/', folder.size()), std::string::npos) << file;
    names.insert(file);
  }
  EXPECT_EQ(names.size(), 5u);  // same abbreviation (A, B), empty ones (E, F): all apart
  EXPECT_EQ(CacheFileName(*Toolchain("D")).rfind(folder + "___up_x_y_", 0), 0u);
  EXPECT_EQ(CacheDebugFileName(*Toolchain("A")), CacheFileName(*Toolchain("A")).substr(0, CacheFileName(*Toolchain("A")).size() - 4) + "_Debug.txt");
}

TEST_F(ScriptCacheTest, WithoutAWindowTheHostsProgressDisplayShowsTheRebuild) {
  SetScriptCacheProgressFactory({});
  host::THost app;
  rtl::SetClient(app.ClientPtr().Get());
  Open();
  std::vector<std::pair<int32_t, std::string>> calls;
  for (const auto& c : app.Client().GUIManager().Calls()) calls.emplace_back(c.Code, c.Text);
  rtl::SetClient(nullptr);
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], (std::pair<int32_t, std::string>{-3, ""}));
  EXPECT_EQ(calls[1], (std::pair<int32_t, std::string>{-5, "Building Embedded Compiler Cache"}));
  EXPECT_EQ(calls[2], (std::pair<int32_t, std::string>{1, "Caching A"}));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::pair<int32_t, std::string>{-7, ""}), 100);
  EXPECT_EQ(calls[calls.size() - 2], (std::pair<int32_t, std::string>{-6, ""}));
  EXPECT_EQ(calls.back(), (std::pair<int32_t, std::string>{-4, ""}));
}

TEST(CachedRoutines, ALaterScriptOfATakenNameGetsANameOfItsOwn) {
  TCachedRoutines r;
  EXPECT_EQ(r.Add("s_0", "a"), "s_0");
  EXPECT_EQ(r.Add("S_0", "b"), "S_0_1");  // names of the language ignore case
  EXPECT_EQ(r.Add("s_0_1", "c"), "s_0_1_1");
  EXPECT_EQ(r.Add("s_0", "a"), "");  // the same script again: nothing new
  struct {
    const char* Name;
    const char* Text;
    const char* Routine;
  } finds[] = {{"s_0", "a", "s_0"}, {"S_0", "b", "S_0_1"}, {"s_0_1", "c", "s_0_1_1"}, {"other", "x", "other"}};
  for (const auto& f : finds) EXPECT_EQ(r.Find(f.Name, f.Text), f.Routine) << f.Name << " " << f.Text;
}
