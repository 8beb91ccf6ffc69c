// The option page as a form, on a copy of the demo project and the sample product as the build assembled
// them; screenshots under <build>/screenshots.
#include "manager/forms/option_page_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <filesystem>

#include "../../rtl/helper/host_in_process.h"
#include "host/orlix/orlix_manager.h"
#include "host/stub/workspace.h"
#include "manager/quillmark.h"
#include "demo_project.h"
#include "test_support.h"
#include "toolchain/tool_chain.h"

using namespace manager;
namespace fs = std::filesystem;

namespace {

void Save(QWidget* w, const QString& name) {
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  QDir().mkpath(folder);
  w->grab().toImage().save(folder + "/" + name + ".png");
}

using manager_forms_test::TDemo;

// The project's page at the C compiler's group, shown.
std::unique_ptr<TQKFormEmbOptions> ShowCompilerPage(TDemo& demo) {
  auto form = std::make_unique<TQKFormEmbOptions>(nullptr, demo.Project->GetProjectFileName(), true);
  form->Populate(demo.Project.get(), nullptr);
  form->SelectPage("CC");
  form->resize(720, 480);
  form->show();
  return form;
}

controls::TInspectorRow* RowCaptioned(TQKFormEmbOptions& form, const std::string& caption) {
  for (controls::TInspectorRow* r : form.Page().Inspector.AllRows())
    if (r->Caption == caption) return r;
  return nullptr;
}

// The table of the row `row` popped up (null when the row shows none).
controls::TXPTreeList* PopUpTable(TQKFormEmbOptions& form, controls::TInspectorRow* row) {
  form.Inspector->ShowPopup(row);
  return static_cast<controls::TXPTreeList*>(row->PopupControl);
}

TEST(OptionPageForm, ProjectAndFileLevel) {
  TDemo demo;
  ASSERT_NE(demo.Project->CurrentToolchain, nullptr);
  for (bool isProject : {true, false}) {
    const std::string doc = isProject ? demo.Project->GetProjectFileName() : demo.Dir.File("demo/src/main.c");
    TQKFormEmbOptions form(nullptr, doc, isProject);
    form.Populate(demo.Project.get(), nullptr);
    form.SelectPage("CC");
    form.resize(720, 480);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.Choice_Toolchain->Text(), "GNU C for the host");
    EXPECT_EQ(form.choiceDevice->Text(), "UNKNOWN");
    for (const char* name :
         {"Panel1", "XPSplitter1", "Tree_Group", "Panel_Detail", "XPSplitter2", "Inspector", "Panel2", "Label2",
          "EasyRichEdit", "Panel3", "Label4", "Image1", "Label3", "labelDeviceToolChain", "labelDeviceVendor",
          "labelDeviceFamily", "Choice_Toolchain", "choiceDevice", "treeviewDeviceTree"})
      EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name;
    EXPECT_GT(form.Page().Inspector.AllRows().size(), 1u);
    Save(&form, isProject ? "option-page-project" : "option-page-file");
  }
}

TEST(OptionPageForm, DescriptionAndDeviceDropDown) {
  TDemo demo;
  auto catalogue = std::make_shared<host::TDeviceCatalogue>();
  catalogue->Load(QUILL_TEST_DATA "/devices/catalogue.ini");
  auto devices = host::MakeCatalogueDeviceManager(catalogue);
  TQKFormEmbOptions form(nullptr, demo.Project->GetProjectFileName(), true);
  form.Populate(demo.Project.get(), devices.Get());
  form.resize(720, 480);
  form.show();
  form.Page().ShowDescription(
      "<span class=\"PageSubTitleColor\">Include folders</span>\n<p>Folders the compiler searches for "
      "<b>#include</b> files:</p><ul><li>the project's own</li><li>the product's <i>include</i></li></ul>");
  QApplication::processEvents();
  EXPECT_TRUE(form.EasyRichEdit->toPlainText().contains("Include folders"));
  Save(&form, "option-page-description");
  form.OpenDeviceTree();
  QApplication::processEvents();
  ASSERT_TRUE(form.DeviceDropDown->isVisible());
  EXPECT_TRUE(form.DeviceDropDown->windowFlags() & Qt::WindowStaysOnTopHint);
  Save(form.DeviceDropDown, "option-page-device-drop-down");
  form.CloseDeviceTree();
}


TEST(OptionPageForm, TheManagerHandsOutThePage) {
  TDemo demo;
  hostinprocess::THostInProcess host;
  manager::InstallOptionPageForms();
  classlib::IPtr<IQuillmark> m = manager_forms_test::MakeManager(demo.Host.Get(), demo.Dir.File("product"));
  ASSERT_TRUE(m);
  std::string projectFile;
  ASSERT_EQ(demo.Host->DM_ProjectFullPath(projectFile), classlib::S_OK);
  std::string upper = projectFile;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct {
    std::string document;
    bool project;
  } cases[] = {{"", true}, {upper, true}, {demo.Dir.File("demo/src/main.c"), false}};
  for (const auto& c : cases) {
    classlib::IPtr<IEmbeddedOptionsPage> page;
    ASSERT_EQ(m->CreateOptionsPage(c.document, "nothing", page), classlib::S_OK) << c.document;
    ASSERT_TRUE(page);
    auto* wrapper = dynamic_cast<TEmbeddedOptionWrapper*>(page.Get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->Form()->Page().IsProject, c.project) << c.document;
    // An unknown page name leaves the first group focused.
    EXPECT_EQ(wrapper->Form()->Page().FocusedNode(), wrapper->Form()->Page().Tree.Node(0));
    std::string value;
    EXPECT_EQ(page->GetOptionValue("CC_Include", value), classlib::S_OK);
    EXPECT_EQ(value, ".");
  }
  manager::RemoveOptionPageForms();
  classlib::IPtr<IEmbeddedOptionsPage> none;
  EXPECT_EQ(m->CreateOptionsPage("", "CC", none), classlib::E_UNEXPECTED);
  EXPECT_FALSE(none);
}


// A page whose filling fails midway: the failure status, no page handed out, and the half-filled form gone.
TEST(OptionPageForm, AFailingFillHandsOutNothingAndKeepsNothing) {
  TDemo demo;
  hostinprocess::THostInProcess host;
  classlib::IPtr<IQuillmark> m = manager_forms_test::MakeManager(demo.Host.Get(), demo.Dir.File("product"));
  ASSERT_TRUE(m);
  QPointer<QWidget> made;
  manager::SetOptionPageFactory([&](toolchain::TProject& project, const std::string& document, bool isProject,
                                    const std::string&) -> classlib::IPtr<IEmbeddedOptionsPage> {
    auto form = std::make_unique<TQKFormEmbOptions>(nullptr, document, isProject);
    made = form.get();
    form->Populate(&project, nullptr);
    throw classlib::Exception("the device list could not be read");
  });
  classlib::IPtr<IEmbeddedOptionsPage> page;
  EXPECT_EQ(m->CreateOptionsPage("", "CC", page), classlib::E_UNEXPECTED);
  EXPECT_FALSE(page);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(made.isNull());
  manager::RemoveOptionPageForms();
}

// The sample product's tool tips are written as the help pages are: a heading, a list and a picture.
TEST(OptionPageForm, TheSampleProductsToolTipAsRichText) {
  TDemo demo;
  auto shown = ShowCompilerPage(demo);
  TQKFormEmbOptions& form = *shown;
  controls::TInspectorRow* row = RowCaptioned(form, "Optimisation");
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(form.Page().Inspector.BeginEdit(row));  // editing a row shows its tool tip
  form.Page().Inspector.CancelEdit();
  QTextDocument* doc = form.EasyRichEdit->document();
  EXPECT_TRUE(doc->toPlainText().startsWith("Optimisation")) << doc->toPlainText().toStdString();
  int listed = 0, pictures = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (b.textList()) ++listed;
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) ++pictures;
  }
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(pictures, 1);
  QApplication::processEvents();
  Save(&form, "option-page-sample-tool-tip");
}


TEST(OptionPageForm, ATablePopsUpItsRows) {
  TDemo demo;
  auto shown = ShowCompilerPage(demo);
  TQKFormEmbOptions& form = *shown;
  controls::TInspectorRow* row = RowCaptioned(form, "Defines");
  ASSERT_NE(row, nullptr);
  controls::TXPTreeList* tree = PopUpTable(form, row);
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(tree->isVisible());
  QAbstractItemModel& cells = tree->ItemModel();
  // The first cell is current at once (typing goes into it); it is the new row's, so a new row follows.
  EXPECT_EQ(tree->currentIndex(), cells.index(0, 0));
  QApplication::processEvents();
  ASSERT_EQ(tree->Model().Count(), 2);
  cells.setData(cells.index(0, 0), "DEBUG", Qt::EditRole);
  cells.setData(cells.index(0, 1), "1", Qt::EditRole);
  QApplication::processEvents();
  EXPECT_EQ(tree->Model().Count(), 2);  // the row after the one taken is the new one
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  tree->grab().toImage().save(folder + "/option-page-table-popup.png");
  tree->hide();
  EXPECT_EQ(form.Page().GetOptionValue("CC_Defines"), "DEBUG=1");
  EXPECT_EQ(row->Text(), "DEBUG=1");
}

// Moving to the table's new row while an emptied row stands above it drops that row and adds a new one: the
// row count stays, and the view hears of each row (else it paints rows that are gone), without starting
// anew (which would lose an open edit and a pressed cell), its current cell following its row up.
TEST(OptionPageForm, ATableRowDroppedAndOneAddedReachTheView) {
  TDemo demo;
  auto shown = ShowCompilerPage(demo);
  TQKFormEmbOptions& form = *shown;
  controls::TInspectorRow* row = RowCaptioned(form, "Defines");
  ASSERT_NE(row, nullptr);
  controls::TXPTreeList* tree = PopUpTable(form, row);
  ASSERT_NE(tree, nullptr);
  QAbstractItemModel& cells = tree->ItemModel();
  tree->setCurrentIndex(cells.index(0, 0));
  cells.setData(cells.index(0, 0), "DEBUG", Qt::EditRole);  // a second, new row follows
  QApplication::processEvents();
  ASSERT_EQ(tree->Model().Count(), 2);
  cells.setData(cells.index(0, 0), "", Qt::EditRole);  // emptied, but current: it stays
  QApplication::processEvents();
  ASSERT_EQ(tree->Model().Count(), 2);
  const controls::TTreeListNode* emptied = tree->Model().Node(0);
  QSignalSpy resets(&cells, &QAbstractItemModel::modelReset);
  QSignalSpy removed(&cells, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&cells, &QAbstractItemModel::rowsInserted);
  tree->setCurrentIndex(cells.index(1, 0));
  QApplication::processEvents();
  ASSERT_EQ(tree->Model().Count(), 2);
  EXPECT_NE(tree->Model().Node(0), emptied);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(tree->ItemModel().NodeOf(tree->currentIndex()), tree->Model().Node(0));
  EXPECT_FALSE(tree->grab().isNull());
  tree->hide();
}

}  // namespace
