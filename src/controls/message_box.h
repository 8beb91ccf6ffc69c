#pragma once
// The class library's message boxes as Qt boxes, for a module that runs inside a widget application:
// the caption, the text, an icon by kind, the buttons asked for with the default one, and the button
// pressed as a modal result (Escape: Cancel or No when the box has them, else the default button).

#include <QMessageBox>
#include <memory>
#include <string>

#include "classlib/classlib.h"

namespace controls {

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& caption, const std::string& text,
                                            classlib::TMsgDlgType type, unsigned buttons, int defaultButton);
// The modal result of a box's button; mrNone for a button it did not come from.
int ModalResultOfButton(QMessageBox::StandardButton button);
// Shows the box modally; the result of the button pressed.
int ShowMessageBox(const std::string& caption, const std::string& text, classlib::TMsgDlgType type, unsigned buttons,
                   int defaultButton);

}  // namespace controls
