/*
 * Drives an output generator through its dialogs and its page rendering without a board editor or
 * a user. The fixture gives each test a fresh generator, and the tests plug in factories that
 * build real windows or a small renderer. The dialog tests queue a button click before the window
 * runs, then check what the run returns. The page test feeds a hand-built input block, renders two
 * pages into pictures and checks their pixels. Some pictures are also saved as screenshots under
 * the build folder.
 */
#include "design/forms/output_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>

#include "rtl/host_api.h"

namespace {

using namespace design;
using namespace design_forms;
using classlib::IPtr;
using classlib::MakeInterfaced;
using classlib::S_OK;

void SaveScreenshot(const QImage& image, const QString& name) {
  const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
  QDir().mkpath(folder);
  image.save(folder + "/" + name + ".png");
}

class OutputDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // No board editor is loaded: the generator works with the board's defaults.
    rtl::SetExportResolver([](const std::string&, const std::string&) -> void* { return nullptr; });
    BindPcbApi();
    Gen = MakeInterfaced<TOutputGenerator>();
    Gen->Name = "Layer Stack Report";
  }
  // Gen goes first, while the test's resolver is still in place; then the resolver is cleared and
  // the API bound again, so the null resolver does not carry over.
  void TearDown() override {
    Gen = nullptr;
    rtl::SetExportResolver(nullptr);
    BindPcbApi();
  }
  IPtr<TOutputGenerator> Gen;
};

TEST_F(OutputDialogs, WizardClosedWithEachButton) {
  // Static, so the factory and click lambdas can use them without capturing; the loop below
  // changes gButton before each run.
  static QPushButton* TOutputDialogWindow::*gButton = nullptr;
  static QString gTitle;
  static QPoint gPlace;
  Gen->WizardFactory = [](TOutputSettings* S, int32_t X, int32_t Y) {
    auto w = controls::TServerDialog::Create<TOutputWizardForm>(S, X, Y);
    TOutputWizardForm* raw = w.get();
    // A zero timer fires only once events are processed, so the click comes after the factory has
    // returned the window. Without it the run would wait for a user.
    QTimer::singleShot(0, raw, [raw] {
      gTitle = raw->windowTitle();
      gPlace = raw->pos();
      if (gButton == &TOutputDialogWindow::OkButton) SaveScreenshot(raw->grab().toImage(), "output_wizard");
      (raw->*gButton)->click();
    });
    return w;
  };
  ASSERT_EQ(Gen->Initialize(nullptr, 0, nullptr, "", "/boards/demo.qbd"), S_OK);
  const std::pair<QPushButton* TOutputDialogWindow::*, int32_t> cases[] = {
      {&TOutputDialogWindow::OkButton, 0}, {&TOutputDialogWindow::NoButton, 2}, {&TOutputDialogWindow::CancelButton, 1}};
  for (auto [button, want] : cases) {
    gButton = button;
    int32_t r = -1;
    EXPECT_EQ(Gen->RunWizard(40, 30, r), S_OK);
    EXPECT_EQ(r, want);
    EXPECT_EQ(gTitle, "Layer Stack Report Output [demo.qbd]");
    EXPECT_EQ(gPlace, QPoint(40, 30));
  }
}

TEST_F(OutputDialogs, PropertiesFormAnswersTrueOnlyForOk) {
  static bool gOk = true;
  Gen->PropertiesFormFactory = [](TOutputSettings* S) {
    auto w = controls::TServerDialog::Create<TOutputPropertiesWindow>(S);
    TOutputPropertiesWindow* raw = w.get();
    QTimer::singleShot(0, raw, [raw] { (gOk ? raw->OkButton : raw->CancelButton)->click(); });
    return w;
  };
  Gen->Initialize(nullptr, 0, nullptr, "", "/boards/demo.qbd");
  for (bool ok : {true, false}) {
    gOk = ok;
    // Starts at 1, which is neither expected answer, so a run that leaves it untouched fails for
    // both buttons.
    WordBool b = 1;
    EXPECT_EQ(Gen->RunPropertiesForm(b), S_OK);
    EXPECT_EQ(b, ok ? -1 : 0);
    EXPECT_EQ(Gen->OutputPropertiesForm, nullptr);  // freed after the run
  }
}

struct TStackRenderer : TPageRenderer {
  using TPageRenderer::TPageRenderer;
  bool PreProcessJob() override {
    PageSetCount = 1;
    Layout.assign(1, TDocumentLayout{});
    // Two columns by one row give the two pages that the test counts.
    Layout[0].SetColumnsRows(2, 1);
    return true;
  }
  void RenderPage(TGeneratedPage* Page, int32_t Column, int32_t, int32_t, int32_t, int32_t Number,
                  int32_t Total) override {
    // The cast holds only because the test installs picture metafiles before generating pages.
    QPainter* p = static_cast<TPictureMetafile*>(Page->Metafile())->Canvas();
    p->setPen(Qt::black);
    p->drawRect(10, 10, 380, 260);
    p->fillRect(20, 40 + Column * 60, 360, 30, QColor(200, 120, 40));
    p->drawText(20, 30, QString("Page %1 of %2").arg(Number).arg(Total));
  }
};

TEST_F(OutputDialogs, PagesDrawIntoPictures) {
  InstallPictureMetafiles();
  Gen->PageRendererFactory = [](TOutputSettings* S, const std::string& D, const TPrintBlocks& B, TPageList* P) {
    return std::make_unique<TStackRenderer>(S, D, B, P);
  };
  Gen->Initialize(nullptr, 0, nullptr, "", "/boards/demo.qbd");
  // Sizes are stored low byte first: 0x90 + 1 * 256 = 400 and 0x2C + 1 * 256 = 300.
  std::array<uint8_t, 62> input{};
  input[8] = 0x90, input[9] = 0x01;  // width 400
  input[12] = 0x2C, input[13] = 0x01;  // height 300
  input[53] = 1;
  int32_t count = 0;
  ASSERT_EQ(Gen->GeneratePages(TPrintBlocks{input.data(), nullptr, nullptr, nullptr}, count), S_OK);
  ASSERT_EQ(count, 2);
  for (int i = 0; i < 2; ++i) {
    auto* m = static_cast<TPictureMetafile*>(Gen->RenderedPages[i]->Metafile());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Canvas(), nullptr);  // closed: the drawing is complete
    QImage image = m->ToImage();
    EXPECT_EQ(image.size(), QSize(400, 300));
    // The band of column i lies at 40 + 60 i.
    EXPECT_EQ(image.pixelColor(200, 55 + 60 * i), QColor(200, 120, 40));
    // The other page's band must be absent: for i = 0, row 115 lies in the second page's band (100
    // to 129) and stays white here.
    EXPECT_EQ(image.pixelColor(200, 55 + 60 * (1 - i)), QColor(Qt::white));
    SaveScreenshot(image, QString("output_page_%1").arg(i + 1));
  }
  SetPageMetafileFactory(nullptr);
}

}  // namespace
