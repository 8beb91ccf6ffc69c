/*
 * Tests the Acrobat Reader warning in two ways: as a form built directly, with its texts, check
 * box and a saved screenshot, and as the installed service that shows it modally until the user
 * ticks the box. The second test keeps the stored choice in a temporary registry folder and
 * answers the form from a timer.
 */
#include "rtl/forms/acrobat_reader_warning.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ensure_application.h"
#include "platform/registry_store.h"
#include "rtl/pdf_documents.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

// Labels without text, as a label holding a picture has, are left out.
QStringList Texts(QWidget* form) {
  QStringList texts;
  for (auto* label : form->findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts << label->text();
  return texts;
}

}  // namespace

TEST(AcrobatReaderWarning, TheFormAndItsScreenshot) {
  EnsureApplication();
  TAcrobatReaderWarning form;
  EXPECT_EQ(form.windowTitle(), "Warning");
  EXPECT_TRUE(Texts(&form).contains(
      "Some features of the Quorin Valdren documentation system use functionality unavailable in your version of "
      "Acrobat Reader. We recommend version 6.0 or higher."));
  EXPECT_EQ(form.DontShowAgainBox()->text(), "&Don't show this again");
  // An assertion that stops the test, since the next line dereferences the button box.
  ASSERT_NE(form.findChild<QDialogButtonBox*>(), nullptr);
  EXPECT_NE(form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), nullptr);
  EXPECT_FALSE(form.DontShowAgain());
  form.DontShowAgainBox()->setChecked(true);
  EXPECT_TRUE(form.DontShowAgain());
  form.DontShowAgainBox()->setChecked(false);

  // The form is never shown, so it gets its layout size here before it is grabbed. The gallery
  // folder is made first because save does not create folders.
  form.adjustSize();
  QDir().mkpath(QUILL_BUILD_DIR "/gallery");
  EXPECT_TRUE(form.grab().save(QUILL_BUILD_DIR "/gallery/acrobat_reader_warning.png"));
}

TEST(AcrobatReaderWarning, InstalledItShowsUntilTicked) {
  EnsureApplication();
  fs::path registry = fs::temp_directory_path() / ("qm-acrowarn-" + std::to_string(getpid()));
  fs::create_directories(registry);
  // The store is redirected and its cache emptied before the warning is installed, so the choice
  // is read from and written to the temporary folder.
  setenv("QUILLMARK_REGISTRY", registry.c_str(), 1);
  platform::ClearRegistryCache();
  InstallAcrobatReaderWarning();

  // The user answers the modal form: ticks the box (or not) and presses OK.
  int shown = 0;
  auto answer = [&](bool tick) {
    // Queued before the call below blocks: the timer fires inside the modal form's own event loop,
    // where the form is the active modal widget.
    QTimer::singleShot(0, [&, tick] {
      auto* form = dynamic_cast<TAcrobatReaderWarning*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      ++shown;
      form->DontShowAgainBox()->setChecked(tick);
      form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ShowAcrobatReaderWarning();
  };
  answer(false);
  EXPECT_TRUE(AcrobatReaderWarningEnabled());
  answer(true);
  EXPECT_FALSE(AcrobatReaderWarningEnabled());
  EXPECT_EQ(shown, 2);
  ShowAcrobatReaderWarning();  // not shown again: nothing waits for a click

  RemoveAcrobatReaderWarning();
  unsetenv("QUILLMARK_REGISTRY");
  // Drops the cached values of the temporary store, so later tests do not see the ticked box.
  platform::ClearRegistryCache();
  fs::remove_all(registry);
}
