#pragma once
// The keys of an open cell edit that the views' delegates handle themselves.

#include <QAbstractItemDelegate>
#include <optional>

namespace controls {

// Return or Enter in an open edit: the editor sees the key first (a spin box takes the number typed, the view
// keeps Return from the dialog's default button), then the text is posted and the edit closed, at once.
// Qt's delegates post both for later instead, behind the keys already waiting, so an Escape typed right after
// the Return (a quick hand, a busy machine) closed the edit first and what was typed was lost.
// A text box's Return is its own line break. Answers what the delegate's filter answers, or nothing where
// the event is left to Qt's own filter. `passing` is the delegate's own: the key it names comes through its
// filter once more on its way to the editor and goes on to it untouched; every other event meanwhile (a
// dialog the key opens) is filtered as ever.
std::optional<bool> PostEditOnReturn(QAbstractItemDelegate& delegate, QObject* watched, QEvent* event,
                                     const QEvent*& passing);

}  // namespace controls
