#pragma once
// The output generators' dialog bases as windows, and the page drawing as a picture painted through a
// painter. A generator's factories make descendants of these.

#include <QPainter>
#include <QPicture>
#include <QPushButton>

#include "controls/server_dialog.h"
#include "design/output_generator.h"

namespace design_forms {

// The buttons every output dialog closes with: OK, No (the wizard's "finish without saving") and Cancel.
class TOutputDialogWindow : public controls::TServerDialog {
  Q_OBJECT
 public:
  explicit TOutputDialogWindow(QWidget* parent = nullptr);
  QPushButton* OkButton;
  QPushButton* NoButton;
  QPushButton* CancelButton;
};

class TOutputWizardForm : public TOutputDialogWindow, public design::TOutputWizard {
  Q_OBJECT
 public:
  TOutputWizardForm(design::TOutputSettings* Settings, int32_t StartX, int32_t StartY);
  int ShowModal() override;
  void SetCaption(const std::string& Caption) override;

 protected:
  // On activation the wizard moves to its start point.
  void showEvent(QShowEvent* event) override;
};

class TOutputPropertiesWindow : public TOutputDialogWindow, public design::TOutputPropertiesForm {
  Q_OBJECT
 public:
  explicit TOutputPropertiesWindow(design::TOutputSettings* Settings);
  int ShowModal() override { return TOutputDialogWindow::ShowModal(); }
  void SetCaption(const std::string& Caption) override;
};

class TOutputPreferencesWindow : public TOutputDialogWindow, public design::TOutputPreferencesForm {
  Q_OBJECT
 public:
  explicit TOutputPreferencesWindow(design::TOutputPreferences* Preferences);
  int ShowModal() override { return TOutputDialogWindow::ShowModal(); }
  void SetCaption(const std::string& Caption) override;
};

// A page's drawing: a picture, with a painter on it while the page is open.
class TPictureMetafile : public design::TPageMetafile {
 public:
  TPictureMetafile(int32_t Width, int32_t Height, bool Sized);
  ~TPictureMetafile() override;
  void Close() override;
  QPainter* Canvas() { return FPainter.get(); }
  const QPicture& Picture() const { return FPicture; }
  // The drawing on a white page of its size (or of its bounding rectangle when it has none).
  QImage ToImage() const;

 private:
  QPicture FPicture;
  std::unique_ptr<QPainter> FPainter;
  QSize FSize;
};

// Makes every new page draw into a picture.
void InstallPictureMetafiles();

}  // namespace design_forms
