/*
 * Shows a modal warning and hands the state of its box back to the PDF routines. Installing
 * registers a callback with them; a call to it builds a form, runs it and returns whether the box
 * is ticked. Removing puts an empty callback in its place.
 */
#include "rtl/forms/acrobat_reader_warning.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "rtl/pdf_documents.h"

namespace rtl {

const char* const TAcrobatReaderWarning::cText =
    "Some features of the Quorin Valdren documentation system use functionality unavailable in your version of "
    "Acrobat Reader. We recommend version 6.0 or higher.";
const char* const TAcrobatReaderWarning::cLatestText =
    "The latest version of Acrobat Reader can be downloaded free of charge from the Adobe web site (www.adobe.com).";

TAcrobatReaderWarning::TAcrobatReaderWarning(QWidget* parent) : QDialog(parent) {
  setObjectName("AcrobatReaderWarning");
  setWindowTitle("Warning");
  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  picture->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(cText, this);
  text->setWordWrap(true);
  auto* latest = new QLabel(cLatestText, this);
  latest->setWordWrap(true);
  FDontShowAgain = new QCheckBox("&Don't show this again", this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(text);
  texts->addWidget(latest);
  texts->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addLayout(texts, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FDontShowAgain);
  bottom->addStretch();
  bottom->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  // Only the width is fixed: the wrapped texts then decide the height through the layout.
  setFixedWidth(440);
}

bool TAcrobatReaderWarning::DontShowAgain() const { return FDontShowAgain->isChecked(); }

void InstallAcrobatReaderWarning() {
  // The cast gives null when no application object exists or when it is not a widget application,
  // so nothing is registered then. Call this after the QApplication has been constructed.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  SetAcrobatReaderWarningForm([] {
    TAcrobatReaderWarning form(QApplication::activeWindow());
    // The result of exec is ignored: a ticked box counts even when the window is closed with
    // Escape instead of OK.
    form.exec();
    return form.DontShowAgain();
  });
}

void RemoveAcrobatReaderWarning() { SetAcrobatReaderWarningForm({}); }

}  // namespace rtl
