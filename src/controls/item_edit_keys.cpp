#include "controls/item_edit_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace controls {

std::optional<bool> PostEditOnReturn(QAbstractItemDelegate& delegate, QObject* watched, QEvent* event,
                                     const QEvent*& passing) {
  if (event == passing) return false;  // the key on its way to the editor
  if (event->type() != QEvent::KeyPress) return std::nullopt;
  const int key = static_cast<QKeyEvent*>(event)->key();
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (key != Qt::Key_Return && key != Qt::Key_Enter)) return std::nullopt;
  // A text box takes Return as a line break; a line whose check refuses the text stays open: Qt's own rules.
  if (qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) return std::nullopt;
  if (auto* line = qobject_cast<QLineEdit*>(widget); line && !line->hasAcceptableInput()) return std::nullopt;
  QPointer<QWidget> editor(widget);
  passing = event;
  QCoreApplication::sendEvent(widget, event);
  passing = nullptr;
  // Taken: the key has been where it goes (the editor, and up from there), not again from here.
  event->accept();
  if (editor) {
    emit delegate.commitData(editor);
    emit delegate.closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
  }
  return true;
}

}  // namespace controls
