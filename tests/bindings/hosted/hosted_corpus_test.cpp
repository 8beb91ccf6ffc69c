// The scripts of tests/data/scripts/bindings/hosted: each runs with the stand-in schematic editor holding the
// schematic beside it (NAME.qsch) and, with a form file beside it, as a script form run modally, twice: freshly
// compiled, and saved then loaded. Both runs must print what NAME.out says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "classlib/interfaces.h"
#include "host/sch/sch_editor.h"
#include "host/sch/sch_file.h"
#include "host/stub/client.h"
#include "rtl/client.h"
#include "script/scripter.h"

namespace fs = std::filesystem;

namespace {

const fs::path kScripts = fs::path(QUILL_TEST_DATA) / "scripts" / "bindings" / "hosted";

std::string FileText(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the script writes to standard output while Run runs, and its error.
struct TOutput {
  std::string Out, Error;
};

// A box the script raises (an error in a form's handler) is its error; the form's windows close, so that its
// modal run ends.
template <class F>
TOutput Captured(const fs::path& Folder, F Run) {
  TOutput o;
  classlib::SetMessageBoxHook([&o](const std::string&, const std::string& text, classlib::TMsgDlgType, unsigned, int) {
    if (o.Error.empty()) o.Error = text;
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    });
    return static_cast<int>(classlib::mrOk);
  });
  const fs::path file = Folder / "stdout.txt";
  std::fflush(stdout);
  const int saved = ::dup(1);
  std::FILE* to = std::fopen(file.c_str(), "wb");
  ::dup2(::fileno(to), 1);
  try {
    Run();
  } catch (const std::exception& e) {
    o.Error = e.what();
  }
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::fclose(to);
  classlib::SetMessageBoxHook(nullptr);
  o.Out = FileText(file);
  return o;
}

class HostedCorpus : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/quill_hosted_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    FFolder = folder;
    // the script runs by its bare name from a folder of its own, its form file beside it
    for (const char* ext : {".pas", ".dfm"})
      if (fs::exists(kScripts / (GetParam() + ext))) fs::copy_file(kScripts / (GetParam() + ext), FFolder / (GetParam() + ext));
  }
  void TearDown() override { fs::remove_all(FFolder); }

  // One run in a host of its own, the schematic read afresh. Loaded: the program saved at that path.
  TOutput Run(const fs::path& Loaded = {}) {
    auto client = classlib::MakeInterfaced<host::TClient>();
    rtl::SetClient(client.Get());
    auto editor = schhost::AddSchematicEditor(*client);
    std::vector<schhost::TSchematic> sheets;
    const fs::path sheet = kScripts / (GetParam() + ".qsch");
    if (fs::exists(sheet)) {
      sheets.push_back(schhost::LoadSchematic(sheet.string()));
      editor->OpenDocument(sheets.back().Sheet);
    }
    TOutput o = Captured(FFolder, [&] {
      script::TDCScripter s;
      s.SetScriptFile((FFolder / (GetParam() + ".pas")).string());
      s.ModalRun = true;
      s.UseExceptions = true;
      if (!Loaded.empty()) s.LoadCompiledFromFile(Loaded.string());
      script::Variant result;
      s.CallFunction("", result);
    });
    rtl::SetClient(nullptr);
    return o;
  }

  fs::path FFolder;
};

TEST_P(HostedCorpus, FreshAndSavedThenLoaded) {
  const std::string expected = FileText(kScripts / (GetParam() + ".out"));
  TOutput fresh = Run();
  EXPECT_EQ(fresh.Error, "");
  EXPECT_EQ(fresh.Out, expected) << "fresh";

  const fs::path saved = FFolder / "saved.tsc";
  {
    script::TDCScripter s;
    s.SetScriptFile((FFolder / (GetParam() + ".pas")).string());
    ASSERT_NO_THROW(s.SaveCompiledToFile(saved.string()));
  }
  // what runs next can only be the saved program
  std::ofstream(FFolder / (GetParam() + ".pas"), std::ios::trunc) << "begin\n  Writeln('not the saved program');\nend.\n";
  TOutput loaded = Run(saved);
  EXPECT_EQ(loaded.Error, "");
  EXPECT_EQ(loaded.Out, expected) << "saved then loaded";
}

std::vector<std::string> Scripts() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kScripts))
    if (e.path().extension() == ".pas") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, HostedCorpus, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
