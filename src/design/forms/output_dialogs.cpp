/*
 * Gives the output dialogs their windows and records page drawings as QPicture data. The dialog
 * classes join a button window to a settings or preferences form, so a caption goes to both bases.
 * Each button closes the dialog with its own result code. A page records through its painter until
 * Close ends it, and ToImage then replays the recording.
 */
#include "design/forms/output_dialogs.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "controls/event_guard.h"

namespace design_forms {

TOutputDialogWindow::TOutputDialogWindow(QWidget* parent) : TServerDialog(parent) {
  // Created without a parent; addLayout below hands it to the window's layout.
  auto* buttons = new QHBoxLayout;
  OkButton = new QPushButton("OK", this);
  NoButton = new QPushButton("No", this);
  CancelButton = new QPushButton("Cancel", this);
  buttons->addStretch();
  for (QPushButton* b : {OkButton, NoButton, CancelButton}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addLayout(buttons);
  connect(OkButton, &QPushButton::clicked, this, controls::Guarded([this] { SetModalResult(design::mrOk); }));
  connect(NoButton, &QPushButton::clicked, this, controls::Guarded([this] { SetModalResult(design::mrNo); }));
  connect(CancelButton, &QPushButton::clicked, this, controls::Guarded([this] { SetModalResult(design::mrCancel); }));
  resize(360, 160);
}

TOutputWizardForm::TOutputWizardForm(design::TOutputSettings* Settings, int32_t StartX, int32_t StartY)
    : design::TOutputWizard(Settings, StartX, StartY) {}

int TOutputWizardForm::ShowModal() { return TOutputDialogWindow::ShowModal(); }

void TOutputWizardForm::SetCaption(const std::string& Caption) {
  design::TOutputWizard::SetCaption(Caption);
  setWindowTitle(QString::fromStdString(Caption));
}

void TOutputWizardForm::showEvent(QShowEvent* event) {
  // The base handler runs first, so the start point wins over any position set there; this repeats
  // on every show.
  TOutputDialogWindow::showEvent(event);
  move(StartX, StartY);
}

TOutputPropertiesWindow::TOutputPropertiesWindow(design::TOutputSettings* Settings)
    : design::TOutputPropertiesForm(Settings) {
  // The button is hidden, not removed, so the pointer from the shared base stays valid.
  NoButton->hide();
}

void TOutputPropertiesWindow::SetCaption(const std::string& Caption) {
  design::TOutputPropertiesForm::SetCaption(Caption);
  setWindowTitle(QString::fromStdString(Caption));
}

TOutputPreferencesWindow::TOutputPreferencesWindow(design::TOutputPreferences* Preferences)
    : design::TOutputPreferencesForm(Preferences) {
  NoButton->hide();
}

void TOutputPreferencesWindow::SetCaption(const std::string& Caption) {
  design::TOutputPreferencesForm::SetCaption(Caption);
  setWindowTitle(QString::fromStdString(Caption));
}

TPictureMetafile::TPictureMetafile(int32_t Width, int32_t Height, bool Sized)
    : FPainter(std::make_unique<QPainter>()), FSize(Sized ? QSize(Width, Height) : QSize()) {
  if (Sized) FPicture.setBoundingRect(QRect(0, 0, Width, Height));
  FPainter->begin(&FPicture);
}

// The painter must end while the picture it records into still exists.
TPictureMetafile::~TPictureMetafile() { Close(); }

void TPictureMetafile::Close() {
  // A null painter marks a closed page, so a second Close, such as the destructor's, does nothing.
  if (!FPainter) return;
  FPainter->end();
  FPainter.reset();
  // A sized page keeps its full page rectangle whatever was drawn; an unsized one keeps the extent
  // of its drawing.
  if (FSize.isValid()) FPicture.setBoundingRect(QRect(QPoint(0, 0), FSize));
}

QImage TPictureMetafile::ToImage() const {
  QRect r = FSize.isValid() ? QRect(QPoint(0, 0), FSize) : FPicture.boundingRect();
  // An unsized page with nothing drawn has an empty rectangle; at least one pixel keeps the image
  // valid for the painter.
  QImage image(r.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // Brings the rectangle's corner to the image origin: a drawing that starts at (-20, 5) is
  // shifted by (20, -5).
  p.translate(-r.topLeft());
  p.drawPicture(0, 0, FPicture);
  return image;
}

void InstallPictureMetafiles() {
  design::SetPageMetafileFactory([](int32_t W, int32_t H, bool Sized) -> std::unique_ptr<design::TPageMetafile> {
    return std::make_unique<TPictureMetafile>(W, H, Sized);
  });
}

}  // namespace design_forms
