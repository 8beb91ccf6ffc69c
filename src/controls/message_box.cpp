/*
 * Builds a standard Qt message box from class-library terms and turns the pressed button back into
 * a modal result. One table ties each button flag to its Qt button and its result, and both
 * directions read it. ShowMessageBox makes the box, runs it modally and translates the click,
 * while MakeMessageBox alone returns an unshown box that the caller owns.
 */
#include "controls/message_box.h"

#include <QAbstractButton>
#include <QPushButton>

#include "controls/form_placement.h"

namespace controls {

namespace {

struct TButtonMap {
  unsigned Flag;
  QMessageBox::StandardButton Button;
  int Result;
};

// A button missing here can neither be asked for nor reported. Flags are tested as bits of a mask,
// results by equality.
const TButtonMap kButtons[] = {
    {classlib::mbYes, QMessageBox::Yes, classlib::mrYes},
    {classlib::mbNo, QMessageBox::No, classlib::mrNo},
    {classlib::mbOK, QMessageBox::Ok, classlib::mrOk},
    {classlib::mbCancel, QMessageBox::Cancel, classlib::mrCancel},
    {classlib::mbAbort, QMessageBox::Abort, classlib::mrAbort},
    {classlib::mbRetry, QMessageBox::Retry, classlib::mrRetry},
    {classlib::mbIgnore, QMessageBox::Ignore, classlib::mrIgnore},
};

// The class library's message dialog: it opens centred on the monitor of the active window, as the
// module's dialogs do, not on its own parent's (it has none).
class TMessageForm : public QMessageBox {
 protected:
  // Centring needs the final size, so the base class must handle the event first.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // it takes its size here
    CentreOnActiveMonitor(this);
  }
};

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& caption, const std::string& text,
                                            classlib::TMsgDlgType type, unsigned buttons, int defaultButton) {
  std::unique_ptr<QMessageBox> box = std::make_unique<TMessageForm>();
  box->setWindowTitle(QString::fromStdString(caption));
  box->setText(QString::fromStdString(text));
  switch (type) {
    case classlib::mtWarning:
      box->setIcon(QMessageBox::Warning);
      break;
    case classlib::mtError:
      box->setIcon(QMessageBox::Critical);
      break;
    case classlib::mtInformation:
      box->setIcon(QMessageBox::Information);
      break;
    case classlib::mtConfirmation:
      box->setIcon(QMessageBox::Question);
      break;
    default:
      box->setIcon(QMessageBox::NoIcon);
      break;
  }
  QMessageBox::StandardButtons shown;
  for (const TButtonMap& b : kButtons)
    if (buttons & b.Flag) shown |= b.Button;
  // A mask that matches no entry, such as 0, still gets an OK button.
  if (!shown) shown = QMessageBox::Ok;
  box->setStandardButtons(shown);
  // The default is named by its modal result, not by its flag, and is set only when that button is
  // shown.
  for (const TButtonMap& b : kButtons)
    if (b.Result == defaultButton && (shown & b.Button)) box->setDefaultButton(b.Button);
  // Cancel wins over No: with Yes, No and Cancel shown, Escape gives Cancel; with Yes and No it
  // gives No.
  if (shown & QMessageBox::Cancel)
    box->setEscapeButton(QMessageBox::Cancel);
  else if (shown & QMessageBox::No)
    box->setEscapeButton(QMessageBox::No);
  else if (box->defaultButton())
    box->setEscapeButton(static_cast<QAbstractButton*>(box->defaultButton()));
  return box;
}

int ModalResultOfButton(QMessageBox::StandardButton button) {
  for (const TButtonMap& b : kButtons)
    if (b.Button == button) return b.Result;
  return classlib::mrNone;
}

int ShowMessageBox(const std::string& caption, const std::string& text, classlib::TMsgDlgType type, unsigned buttons,
                   int defaultButton) {
  auto box = MakeMessageBox(caption, text, type, buttons, defaultButton);
  box->exec();
  // A click that maps to no standard button comes back as mrNone.
  return ModalResultOfButton(box->standardButton(box->clickedButton()));
}

}  // namespace controls
