#pragma once
// The warning that the PDF reader is too old for pages and named destinations, with its box
// "Don't show this again". What the box decides is kept by rtl (pdf_documents.h); this is the window.

#include <QDialog>

class QCheckBox;

namespace rtl {

class TAcrobatReaderWarning : public QDialog {
 public:
  // The warning's two lines.
  static const char* const cText;
  static const char* const cLatestText;

  explicit TAcrobatReaderWarning(QWidget* parent = nullptr);
  bool DontShowAgain() const;
  QCheckBox* DontShowAgainBox() const { return FDontShowAgain; }

 private:
  QCheckBox* FDontShowAgain;
};

// Where a widget application runs, the PDF routines show this form; elsewhere nothing is shown.
void InstallAcrobatReaderWarning();
void RemoveAcrobatReaderWarning();

}  // namespace rtl
