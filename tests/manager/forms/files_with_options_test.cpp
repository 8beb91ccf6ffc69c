// The files-with-options view's logic over a copy of the demo project: what is recorded, and what reaches
// the option storage when the view is applied.
#include "manager/files_with_options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/stub/workspace.h"
#include "test_support.h"
#include "toolchain/load_save_options.h"
#include "toolchain/project.h"

using namespace manager;
namespace fs = std::filesystem;

namespace {

class FilesWithOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(QUILL_BUILD_DIR "/demo", Dir.File("demo"), fs::copy_options::recursive);
    fs::copy(QUILL_BUILD_DIR "/product", Dir.File("product"), fs::copy_options::recursive);
    Host = host::TProject::Load(Dir.File("demo/demo.qprj"));
    Project = toolchain::TProject::Create(Host.Get(), Dir.File("product"), "");
    ASSERT_NE(Project->CurrentToolchain, nullptr);
    // Three files with options of their own, listed as the store lists them.
    Store().WriteValue(Section("src/main.c"), "CC_Include", "a-inc");
    Store().WriteValue(Section("src/filter.c"), "CC_Include", "b-inc");
    Store().WriteValue(Section("drivers/uart.c"), "CC_Include", "c-inc");
    Store().WriteValue(Store().SectionName("Options"), "FileList", "src/main.c,src/filter.c,drivers/uart.c");
  }
  toolchain::TLoadSaveOptions& Store() { return *Project->OptionStore; }
  std::string Section(const std::string& relative) { return Store().GetOptionSection(Dir.File("demo/" + relative)); }
  // The file's CC_Include as stored, "<none>" without one.
  std::string Stored(const std::string& relative) { return Store().ReadValue(Section(relative), "CC_Include", "<none>"); }
  std::string List() { return Store().ReadValue(Store().SectionName("Options"), "FileList", ""); }
  static std::vector<std::string> Names(const std::vector<TFileOptionRef*>& refs) {
    std::vector<std::string> names;
    for (auto* r : refs) names.push_back(r->FileName);
    return names;
  }
  TFileOptionRef* Ref(TFilesWithOptions& v, const std::string& name) {
    for (auto& r : v.FileRefs)
      if (r->FileName == name) return r.get();
    return nullptr;
  }

  toolchain_test::TempDir Dir;
  classlib::IPtr<host::TProject> Host;
  std::unique_ptr<toolchain::TProject> Project;
};

TEST_F(FilesWithOptions, LoadsTheGroupsListAndShowsItSorted) {
  ASSERT_NE(Store().SectionName("Options"), "Options");  // the demo's toolchain has a group suffix
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  EXPECT_EQ(Names(view.Shown()), (std::vector<std::string>{"drivers/uart.c", "src/filter.c", "src/main.c"}));
}

TEST_F(FilesWithOptions, ACopyChainCopiesFromTheFirstSource) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  TFileOptionRef *a = Ref(view, "src/main.c"), *b = Ref(view, "src/filter.c"), *c = Ref(view, "drivers/uart.c");
  view.Copy(a);
  EXPECT_EQ(view.Status, "src/main.c options copied");
  view.Paste(b);
  EXPECT_EQ(view.Status, "src/main.c options copied into src/filter.c");
  view.Copy(b);
  view.Paste(c);
  EXPECT_EQ(c->Source, a);
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/filter.c"), "a-inc");
  EXPECT_EQ(Stored("drivers/uart.c"), "a-inc");
  EXPECT_EQ(Stored("src/main.c"), "a-inc");
}

TEST_F(FilesWithOptions, CopiesRunBeforeDeletesAndDeletesWaitForApply) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  TFileOptionRef *a = Ref(view, "src/main.c"), *b = Ref(view, "src/filter.c");
  view.Copy(a);
  view.Paste(b);
  view.Delete(a);
  EXPECT_EQ(view.Status, "src/main.c options deleted");
  EXPECT_EQ(Names(view.Shown()), (std::vector<std::string>{"drivers/uart.c", "src/filter.c"}));
  EXPECT_EQ(Stored("src/main.c"), "a-inc");  // only the line went
  EXPECT_EQ(List(), "src/main.c,src/filter.c,drivers/uart.c");
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/filter.c"), "a-inc");
  EXPECT_EQ(Stored("src/main.c"), "<none>");
  EXPECT_EQ(List(), "src/filter.c,drivers/uart.c");
}

TEST_F(FilesWithOptions, CopyToFilesAddsFilesNotListedYet) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  view.CopyToFiles(Ref(view, "drivers/uart.c"), {"SRC/MAIN.C", "drivers/timer.c"});
  EXPECT_EQ(view.FileRefs.size(), 4u);  // SRC/MAIN.C is src/main.c
  EXPECT_EQ(Names(view.Shown()),
            (std::vector<std::string>{"drivers/timer.c", "drivers/uart.c", "src/filter.c", "src/main.c"}));
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/main.c"), "c-inc");
  EXPECT_EQ(Stored("drivers/timer.c"), "c-inc");
  EXPECT_EQ(List(), "src/main.c,src/filter.c,drivers/uart.c,drivers/timer.c");
}

TEST_F(FilesWithOptions, NothingChangesWithoutASource) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  view.Paste(Ref(view, "src/filter.c"));  // no Copy before
  view.CopyToFiles(Ref(view, "src/main.c"), {});  // the copy dialog cancelled
  for (auto& r : view.FileRefs) EXPECT_EQ(r->Action, TFileOptionRef::NoAction) << r->FileName;
  EXPECT_EQ(view.Status, "");
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/filter.c"), "b-inc");
  EXPECT_EQ(Stored("src/main.c"), "a-inc");
}

// Copying B back into A after A → B: A keeps its own options.
TEST_F(FilesWithOptions, CopyingBackKeepsTheOriginal) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  TFileOptionRef *a = Ref(view, "src/main.c"), *b = Ref(view, "src/filter.c");
  view.Copy(a);
  view.Paste(b);
  view.Copy(b);
  view.Paste(a);
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/main.c"), "a-inc");
  EXPECT_EQ(Stored("src/filter.c"), "a-inc");
}

// Applying again repeats nothing, over options set in between.
TEST_F(FilesWithOptions, ASecondApplyChangesNothing) {
  TFilesWithOptions view(Project.get());
  view.LoadFileList();
  view.Copy(Ref(view, "src/main.c"));
  view.Paste(Ref(view, "src/filter.c"));
  view.Delete(Ref(view, "drivers/uart.c"));
  view.ApplyChanges();
  EXPECT_EQ(view.FileRefs.size(), 2u);
  Store().WriteValue(Section("src/filter.c"), "CC_Include", "set-since");
  Store().WriteValue(Section("drivers/uart.c"), "CC_Include", "again");
  view.ApplyChanges();
  EXPECT_EQ(Stored("src/filter.c"), "set-since");
  EXPECT_EQ(Stored("drivers/uart.c"), "again");
}

}  // namespace
