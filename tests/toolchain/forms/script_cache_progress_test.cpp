// The compiled-script cache's progress form: what it shows while caches rebuild, and where it stands in for
// the host's progress display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>
#include <unistd.h>

#include "controls/xp_progress_bar.h"
#include "host/stub/host.h"
#include "host/stub/workspace.h"
#include "platform/registry_ini_file.h"
#include "rtl/client.h"
#include "test_support.h"
#include "toolchain/forms/script_cache_progress_form.h"
#include "toolchain/project.h"
#include "toolchain/script_cache.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolchain_routines.h"

using namespace toolchain;
using toolchain_test::MessageRecorder;
using toolchain_test::TempDir;
namespace fs = std::filesystem;

namespace {

// Builds small toolchain definitions in a temporary product, lets opening or updating a project
// rebuild their compiled caches, and checks which display reports it: the Qt form or the host's
// own. The fixture holds the stub host, the folder and the project; opening the project triggers
// the first rebuild, and later ones need something made stale first. One test wraps the form's
// progress to record each visible change, others count show and hide events or read the calls the
// host received. The last test runs this same program again as a child process, because the kind
// of Qt application cannot be varied within one process.
std::string Definition(const std::string& name, const std::string& caption) {
  return "<?xml version=\"1.0\"?>\n<tool_chain><name>" + name + "</name>" +
         (caption.empty() ? "" : "<caption>" + caption + "</caption>") + "<abbrev>" + name +
         "</abbrev><obj_suffix>.o</obj_suffix>"
         "<tool_definitions><tool id=\"CC\"><suffix_src value=\".c\"/><suffix_dest value=\".o\"/></tool>"
         "</tool_definitions><options><text id=\"Opt" + name + "\" state=\"x\"/></options></tool_chain>";
}

// What the form shows after a step of a rebuild.
struct TSeen {
  bool Visible;
  std::string Caching;
  int Position;
  // Comparing all three fields serves both the dropping of repeated states and the comparison with
  // the expected sequence.
  bool operator==(const TSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TSeen& s) {
  return out << "{" << (s.Visible ? "shown" : "hidden") << " '" << s.Caching << "' " << s.Position << "}";
}

// Searches all living widgets, since the form is owned out of the test's reach. A null result
// therefore also shows that the form has been destroyed, not merely hidden.
TScriptCacheProgressForm* FindForm() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* form = qobject_cast<TScriptCacheProgressForm*>(w)) return form;
  return nullptr;
}

// The form's progress, looked at after each step; a step that changes nothing on screen adds nothing.
class TWatchedProgress : public TScriptCacheProgress {
 public:
  // Owns the wrapped progress but only refers to the list, which must outlive every progress made
  // with it.
  TWatchedProgress(std::unique_ptr<TScriptCacheProgress> inner, std::vector<TSeen>& seen)
      : FInner(std::move(inner)), FSeen(seen) {}
  void Show() override {
    FInner->Show();
    Look();
  }
  void SetCaching(const std::string& caption) override {
    FInner->SetCaching(caption);
    Look();
  }
  void SetPosition(int32_t percent) override {
    FInner->SetPosition(percent);
    Look();
  }
  void Hide() override {
    FInner->Hide();
    Look();
  }

 private:
  // Reads the widgets themselves, then checks that the model behind them agrees. It returns
  // nothing because the ASSERT macros need that, and a failed one leaves just this method, not the
  // test.
  void Look() {
    TScriptCacheProgressForm* form = FindForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), "Building Embedded Compiler Cache");
    EXPECT_EQ(form->Label_Caching->text().toStdString(), "Caching");
    EXPECT_EQ(form->Progress_Total->Min(), 0);
    EXPECT_EQ(form->Progress_Total->Max(), 100);
    // Geometry is checked only while the form is visible, since Qt may not have laid out a form
    // that is not shown.
    if (form->isVisible())  // every part of it on the form, none squeezed away by the layout
      for (QWidget* part : {static_cast<QWidget*>(form->Image), static_cast<QWidget*>(form->Label_Caching),
                            static_cast<QWidget*>(form->Text_Caching), static_cast<QWidget*>(form->Progress_Total)}) {
        EXPECT_FALSE(part->geometry().isEmpty()) << part->objectName().toStdString();
        EXPECT_TRUE(form->rect().contains(part->geometry())) << part->objectName().toStdString();
      }
    TSeen now{form->isVisible(), form->Text_Caching->text().toStdString(), form->Progress_Total->Position()};
    // The form shows its model as it stands.
    auto* model = dynamic_cast<const TScriptCacheProgressModel*>(FInner.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(TSeen({model->Visible(), model->Caching(), model->Position()}), now);
    // Setting position 0 on a bar already at 0 adds no entry, so the expected lists hold changes
    // and not calls.
    if (FSeen.empty() || !(FSeen.back() == now)) FSeen.push_back(now);
  }
  std::unique_ptr<TScriptCacheProgress> FInner;
  std::vector<TSeen>& FSeen;
};

// Counts the times the form is shown and hidden.
class TShowCounter : public QObject {
 public:
  // A filter on the application sees the events of every object in its thread, so the form can be
  // counted before it exists.
  TShowCounter() { qApp->installEventFilter(this); }
  ~TShowCounter() override { qApp->removeEventFilter(this); }
  int Shown = 0, Hidden = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Spontaneous events come from the window system; leaving them out counts just the program's
    // own showing and hiding.
    if (qobject_cast<TScriptCacheProgressForm*>(watched) && !event->spontaneous()) {
      if (event->type() == QEvent::Show) ++Shown;
      if (event->type() == QEvent::Hide) ++Hidden;
    }
    // False lets the event go on to its receiver, so counting does not alter what the form does.
    return false;
  }
};

using TCall = std::pair<int32_t, std::string>;

class ScriptCacheProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test left in the process-wide toolchain state before starting anew.
    toolchain::Finalize();
    toolchain::Initialize();
    SetScriptCacheEnabled(true);
    rtl::SetClient(Host.ClientPtr().Get());
    // Only the first definition has a caption. The other two show that the progress falls back to
    // the toolchain's name.
    Dir.Write("product/etc/a.tcc", Definition("A", "Alpha compiler"));
    Dir.Write("product/etc/b.tcc", Definition("B", ""));
    Dir.Write("product/etc/c.tcc", Definition("C", ""));
  }
  void TearDown() override {
    // The project goes first, while the client and toolchain state it was created with are still
    // in place.
    Project.reset();
    RemoveScriptCacheProgressForm();
    rtl::SetClient(nullptr);
    toolchain::Finalize();
  }
  // Opening the project brings the caches of its toolchains up to date.
  void Open() {
    Dir.Write("proj/p.qprj", "");
    HostProject = classlib::MakeInterfaced<host::TProject>(Dir.File("proj/p.qprj"), host::TProjectFile{});
    Project = TProject::Create(HostProject.Get(), Dir.File("product"), "");
  }
  // Moves the time on from the file's own stamp, not from now, so the stamp surely changes even
  // when the file was written a moment ago.
  void Touch(const std::string& relative) {
    const std::string file = Dir.File(relative);
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
  }
  // What the host's progress display was told, in order.
  std::vector<TCall> HostDisplay() {
    std::vector<TCall> calls;
    for (const auto& c : Host.Client().GUIManager().Calls()) calls.emplace_back(c.Code, c.Text);
    return calls;
  }

  MessageRecorder Boxes;
  host::THost Host;
  TempDir Dir;
  classlib::IPtr<host::TProject> HostProject;
  std::unique_ptr<TProject> Project;
};

// Looks for one call anywhere in the sequence, so calls before, between or after do not matter.
bool Has(const std::vector<TCall>& calls, const TCall& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

}  // namespace

// The name changes before the bar moves: "B" appears while the bar is still at 0, then it goes to
// 33. Two of three done is 66.7, shown as 67.
TEST_F(ScriptCacheProgressTest, TheFormFollowsEachRebuildAndCloses) {
  std::vector<TSeen> seen;
  SetScriptCacheProgressFactory([&] { return std::make_unique<TWatchedProgress>(MakeScriptCacheProgressForm(), seen); });
  struct {
    const char* Step;
    std::function<void()> Run;
    std::vector<TSeen> Seen;
  } steps[] = {
      // Three toolchains: the bar stands at 0, 1/3 and 2/3 while each builds, then at 100.
      {"opening builds every cache",
       [&] { Open(); },
       {{true, "", 0},
        {true, "Alpha compiler", 0},
        {true, "B", 0},
        {true, "B", 33},
        {true, "C", 33},
        {true, "C", 67},
        {true, "C", 100},
        {false, "C", 100}}},
      {"a touched definition rebuilds its own cache",
       [&] {
         // Just one cache is stale, so the bar runs straight from 0 to 100 and the other two
         // toolchains are not named.
         Touch("product/etc/b.tcc");
         UpdateCaches(Project.get());
       },
       {{true, "", 0}, {true, "B", 0}, {true, "B", 100}, {false, "B", 100}}},
      {"nothing stale shows nothing", [&] { UpdateCaches(Project.get()); }, {}},
  };
  for (const auto& step : steps) {
    seen.clear();
    step.Run();
    EXPECT_EQ(seen, step.Seen) << step.Step;
    EXPECT_EQ(FindForm(), nullptr) << step.Step;  // it goes with its rebuild
  }
  EXPECT_EQ(HostDisplay(), std::vector<TCall>{});
  // The message after the check is evaluated only on failure, when there is a first box to read.
  EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
}

TEST_F(ScriptCacheProgressTest, InstalledTheFormStandsInForTheHostsDisplayUntilRemoved) {
  TShowCounter form;
  InstallScriptCacheProgressForm();
  Open();
  // One show and one hide cover all three toolchains: the form stays up for the whole rebuild.
  EXPECT_EQ(form.Shown, 1);
  EXPECT_EQ(form.Hidden, 1);
  EXPECT_EQ(HostDisplay(), std::vector<TCall>{});

  RemoveScriptCacheProgressForm();
  Touch("product/etc/c.tcc");
  UpdateCaches(Project.get());
  // Still 1 from the opening: after removal the rebuild reaches the host, which gets the label and
  // the name joined in one text.
  EXPECT_EQ(form.Shown, 1);
  EXPECT_TRUE(Has(HostDisplay(), {-5, "Building Embedded Compiler Cache"}));
  EXPECT_TRUE(Has(HostDisplay(), {1, "Caching C"}));
  EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
}

TEST_F(ScriptCacheProgressTest, OffTheApplicationsThreadTheHostsDisplayShowsTheRebuild) {
  TShowCounter form;
  InstallScriptCacheProgressForm();
  Open();
  // Drops earlier calls, so those found below can only come from the rebuild on the thread.
  Host.Client().GUIManager().ClearCalls();
  // No definition is touched: the changed version in the cache's ini file is what makes the caches
  // stale.
  platform::TRegistryIniFile(ScriptCacheIniName()).WriteString("General", "CacheBuiltVersion", "0.9");
  // Starts as true so that the check below passes only if the thread really got no form.
  bool madeForm = true;
  std::thread([&] {
    madeForm = MakeScriptCacheProgressForm() != nullptr;
    UpdateCaches(Project.get());
  }).join();
  EXPECT_FALSE(madeForm);
  EXPECT_EQ(form.Shown, 1);  // while opening only
  EXPECT_TRUE(Has(HostDisplay(), {-5, "Building Embedded Compiler Cache"}));
  EXPECT_TRUE(Has(HostDisplay(), {1, "Caching Alpha compiler"}));
  EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
}

// Run as a child of the next test, with a plain Qt application or none.
TEST_F(ScriptCacheProgressTest, ChildWithoutAWidgetApplication) {
  // In an ordinary run the variable is not set and the test skips itself.
  if (!std::getenv("QUILL_APPLICATION")) GTEST_SKIP() << "runs only as the child of WithoutAWidgetApplication";
  InstallScriptCacheProgressForm();
  EXPECT_EQ(MakeScriptCacheProgressForm(), nullptr);
  Open();
  std::vector<TCall> calls = HostDisplay();
  // Stops here when there are too few calls, since the lines below index the first three and take
  // the last.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], TCall(-3, ""));
  EXPECT_EQ(calls[1], TCall(-5, "Building Embedded Compiler Cache"));
  EXPECT_EQ(calls[2], TCall(1, "Caching Alpha compiler"));
  EXPECT_EQ(calls.back(), TCall(-4, ""));
  EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
}

TEST(ScriptCacheProgressApplications, WithoutAWidgetApplicationTheHostsDisplayShowsTheRebuild) {
  char self[4096] = {};
  // readlink writes no terminating zero; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  for (const char* kind : {"core", "none"}) {
    // The path is quoted for the shell in case it holds spaces, and error output is merged so that
    // a failure shows all the child printed.
    std::string command = std::string("QUILL_APPLICATION=") + kind + " QT_QPA_PLATFORM=offscreen '" + self +
                          "' --gtest_filter=ScriptCacheProgressTest.ChildWithoutAWidgetApplication 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << kind << "\n" << output;
    // Exit status 0 is not enough, since a skipped test gives it too; the count of one passed test
    // proves that the child's checks ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << kind << "\n" << output;
  }
}
