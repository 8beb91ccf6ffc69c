/*
 * Writes a text view of the running application's visible windows, widgets, view items, menu
 * entries and tabs to a file, one tab-separated line for each, so that a test can find and check
 * them from outside. A timer takes the view again and again and rewrites the file only when the
 * text has changed. A test that needs a settled view puts a rising number into FILE.ready and
 * waits until the dump ends with a "ready" line carrying that number. One TDump serves all calls,
 * which keeps the window numbers the same from one view to the next.
 */
#include "host/qhost/widget_dump.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "controls/inspector.h"
#include "controls/xp_buttons.h"
#include "controls/xp_edit.h"

namespace qhost {

namespace {

// Keeps a record on one line and its fields apart, whatever the text holds. The backslash is
// doubled so that a reader can tell a real tab, written \t, from a backslash followed by a t. A CR
// is dropped. The bytes of UTF-8 sequences are never equal to these ASCII characters and pass
// unchanged.
std::string Escaped(const QString& text) {
  std::string out;
  for (char c : text.toStdString()) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c != '\r')
      out += c;
  }
  return out;
}

// Gives four fields (x, y, width, height) with tabs between them only; the caller writes the tabs
// around them.
std::string Rect(const QRect& r) {
  return std::to_string(r.x()) + "\t" + std::to_string(r.y()) + "\t" + std::to_string(r.width()) + "\t" +
         std::to_string(r.height());
}

// The module's forms library carries its own copy of the controls, whose classes qobject_cast does not
// know as ours: they are recognised by their class names, and read through our copy of the same class.
template <class T>
T* As(QObject* object) {
  // inherits compares names along the whole chain of base classes, so derived classes match too.
  // The cast checks nothing more: it relies on both copies of the class having the same layout, so
  // they must be built from the same definition.
  return object && object->inherits(T::staticMetaObject.className()) ? static_cast<T*>(object) : nullptr;
}

// The first match wins. Multi-line editors give only their first 60 characters, and a widget of no
// listed kind gives an empty field.
QString TextOf(QWidget* w) {
  if (auto* b = As<controls::TWinXPCustomButtonControl>(w)) return b->Caption();
  if (auto* e = As<controls::TCustomXPEdit>(w)) return QString::fromStdString(e->Text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text();
  if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText().left(60);
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText().left(60);
  return {};
}

// Walks the widget tree from each visible top-level window and collects the lines in FOut. The
// text starts afresh with each call, while the window numbers are kept.
class TDump {
 public:
  std::string Text() {
    FOut.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->windowType() == Qt::Desktop) continue;
      // A window keeps its number while hidden, and numbers are not given out again: with windows
      // 0 and 1 known, a new one gets 2 even if 0 is hidden, and 0 is 0 again when it returns.
      auto [it, added] = FWindowIndex.try_emplace(window, FNextIndex);
      if (added) ++FNextIndex;
      const int index = it->second;
      // m is modal, a active, p a popup, v exposed on the screen.
      std::string flags;
      if (window->isModal()) flags += "m";
      if (window->isActiveWindow()) flags += "a";
      if (window->windowType() == Qt::Popup) flags += "p";
      if (window->windowHandle() && window->windowHandle()->isExposed()) flags += "v";
      FOut += "window\t" + std::to_string(index) + "\t" + std::to_string(window->winId()) + "\t" +
              window->metaObject()->className() + "\t" + Escaped(window->objectName()) + "\t" +
              Rect(window->geometry()) + "\t" + std::to_string(window->minimumSize().width()) + "\t" +
              std::to_string(window->minimumSize().height()) + "\t" + flags + "\t" +
              Escaped(window->windowTitle()) + "\n";
      // A window that is a view itself (a list that pops up) shows its items as any view does; one that is a
      // label itself (a tool tip) its text.
      if (auto* view = qobject_cast<QAbstractItemView*>(window)) Items(view, index, view->rootIndex());
      if (qobject_cast<QLabel*>(window)) Widget(window, index);
      Widgets(window, index);
    }
    return FOut;
  }

 private:
  void Widget(QWidget* w, int window) {
    // Positions are mapped to screen coordinates, as they are for items and tabs, so all of them
    // can be compared with the window's geometry.
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    std::string flags;
    if (w == QApplication::focusWidget()) flags += "f";
    // f has the focus, t can be reached with Tab, d is disabled. Qt's strong and wheel focus
    // policies contain the Tab bit as well, so they count as t; click focus alone does not.
    if (w->focusPolicy() & Qt::TabFocus) flags += "t";
    if (!w->isEnabled()) flags += "d";
    const QSize hint = w->sizeHint();
    // Takes the larger value in each direction: a set minimum of 80x0 and a hint of 50x20 give
    // 80x20. A widget without a hint reports -1x-1, which leaves the set minimum.
    const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
    FOut += "widget\t" + std::to_string(window) + "\t" + w->metaObject()->className() + "\t" +
            Escaped(w->objectName()) + "\t" + Rect(r) + "\t" + std::to_string(hint.width()) + "\t" +
            std::to_string(hint.height()) + "\t" + std::to_string(least.width()) + "\t" +
            std::to_string(least.height()) + "\t" + flags + "\t" + Escaped(TextOf(w)) + "\n";
  }

  // Goes depth first, a widget's line before those of its children. A child that is a window of
  // its own is skipped here, because Text reaches it as a top-level window.
  void Widgets(QWidget* parent, int window) {
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || w->isWindow() || !w->isVisible()) continue;
      Widget(w, window);
      if (auto* view = qobject_cast<QAbstractItemView*>(w)) Items(view, window, view->rootIndex());
      if (auto* bar = qobject_cast<QTabBar*>(w)) Tabs(bar, window);
      Widgets(w, window);
    }
    // Menu entries are actions and not child widgets, so the loop above does not meet them; they
    // are written when the menu itself is the parent. The 0 fills the column field that view items
    // have.
    if (auto* menu = qobject_cast<QMenu*>(parent))
      for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
          FOut += "item\t" + std::to_string(window) + "\t" + Escaped(menu->objectName()) + "\t0\t" +
                  Rect(QRect(menu->mapToGlobal(menu->actionGeometry(a).topLeft()), menu->actionGeometry(a).size())) +
                  "\t" + (menu->activeAction() == a ? "c" : "") + (a->isEnabled() ? "" : "d") + "\t" +
                  Escaped(a->text()) + "\n";
  }

  // Lists the cells below parent, calling itself for the expanded rows of a tree. The first call
  // passes the view's root index, which need not be the model's root.
  void Items(QAbstractItemView* view, int window, const QModelIndex& parent) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    auto* tree = qobject_cast<QTreeView*>(view);
    auto* inspector = As<controls::TInspector>(view);
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(parent); ++row) {
      for (int column = 0; column < model->columnCount(parent); ++column) {
        const QModelIndex index = model->index(row, column, parent);
        const QRect r = view->visualRect(index);
        // Cells scrolled out of the viewport, or without a place in it, are left out; both
        // rectangles are in viewport coordinates.
        if (r.isEmpty() || !r.intersects(shown)) continue;
        std::string flags;
        if (index == view->currentIndex()) flags += "c";
        if (view->selectionModel() && view->selectionModel()->isSelected(index)) flags += "s";
        // Expansion belongs to a row's first column, so that index is asked and every cell written
        // for an expanded row carries the e.
        if (tree && tree->isExpanded(model->index(row, 0, parent))) flags += "e";
        QString text = index.data(Qt::DisplayRole).toString();
        // In the inspector's second column the text comes from the row object instead of the
        // model's display role, and k marks a check row that is checked.
        if (inspector && column == 1)
          if (controls::TInspectorRow* r2 = inspector->ItemModel().RowOf(index)) {
            text = QString::fromStdString(r2->Text());
            if (r2->Kind() == controls::irkCheck && r2->Checked()) flags += "k";
          }
        FOut += "item\t" + std::to_string(window) + "\t" + Escaped(view->objectName()) + "\t" +
                std::to_string(column) + "\t" +
                Rect(QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size())) + "\t" + flags + "\t" +
                Escaped(text) + "\n";
      }
      // Stands outside the column loop on purpose: a row scrolled out above the viewport writes no
      // cell of its own, but its children may still be in view.
      const QModelIndex first = model->index(row, 0, parent);
      if (tree && tree->isExpanded(first)) Items(view, window, first);
    }
  }

  void Tabs(QTabBar* bar, int window) {
    for (int i = 0; i < bar->count(); ++i)
      FOut += "tab\t" + std::to_string(window) + "\t" + Escaped(bar->objectName()) + "\t" +
              Rect(QRect(bar->mapToGlobal(bar->tabRect(i).topLeft()), bar->tabRect(i).size())) + "\t" +
              (bar->currentIndex() == i ? "c" : "") + "\t" + Escaped(bar->tabText(i)) + "\n";
  }

  // The pointers serve as keys only and are never followed, so an entry may outlast its window.
  std::map<const QWidget*, int> FWindowIndex;
  int FNextIndex = 0;
  std::string FOut;
};

// Shared by the timer and by WidgetDumpText, so that both use the same window numbers.
TDump& Dump() {
  static TDump dump;
  return dump;
}

}  // namespace

std::string WidgetDumpText() { return Dump().Text(); }

namespace {

// The number a test last asked about in FILE.ready; -1 when it asked nothing.
long ReadyRequest(const std::string& path) {
  long request = -1;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    // A file that is missing, empty or does not start with a number gives -1, which is never above
    // the last answered number and so starts nothing.
    if (std::fscanf(f, "%ld", &request) != 1) request = -1;
    std::fclose(f);
  }
  return request;
}

}  // namespace

// Does nothing when the variable is unset or empty. The application object must exist already,
// since it becomes the timer's parent. The state is held by the timer's callback and lives as long
// as that connection.
void StartWidgetDumpFromEnvironment() {
  const char* file = std::getenv("QHOST_WIDGET_DUMP");
  if (!file || !*file) return;
  struct TState {
    std::string Path, Last;
    long Answered = -1, Seen = -1;  // the request answered; the one whose first still view is in Still
    std::string Still;
    bool Busy = false;
  };
  auto state = std::make_shared<TState>();
  state->Path = file;
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [state]() {
    TState& s = *state;
    if (s.Busy) return;  // the sync below runs the event loop, and this timer with it
    const long request = ReadyRequest(s.Path + ".ready");
    std::string text;
    // Only a number higher than the last one answered opens a request, so a test has to count
    // upwards.
    if (request > s.Answered) {
      // Ready: every event the X server had for us when the test asked has been taken (Qt's queue emptied, a
      // round trip to the server, emptied again), and two such views a tick apart agree, so what follows
      // from them (a layout, a paint, a popup opening) has happened too.
      s.Busy = true;
      QGuiApplication::sync();
      s.Busy = false;
      text = WidgetDumpText();
      // Request 1 is first seen on one tick, which stores its view; if the next tick gives the
      // same text, it is answered. A different text becomes the new view to compare with, and the
      // wait goes on.
      if (request == s.Seen && text == s.Still)
        s.Answered = request;
      else
        s.Seen = request, s.Still = text;
    } else {
      text = WidgetDumpText();
    }
    // Added after the comparison above, so that Still holds plain views. The line stays in later
    // dumps with the last answered number, also while a newer request is waiting.
    if (s.Answered >= 0) text += "ready\t" + std::to_string(s.Answered) + "\n";
    if (text == s.Last) return;
    // The text goes to a second file that is then renamed over the first, so a reader does not
    // meet a half-written dump. Last changes only when every step worked; otherwise the next tick
    // tries again.
    const std::string temporary = s.Path + ".tmp";
    if (FILE* f = std::fopen(temporary.c_str(), "wb")) {
      const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      if (std::fclose(f) == 0 && written && std::rename(temporary.c_str(), s.Path.c_str()) == 0) s.Last = std::move(text);
    }
  });
  timer->start(50);
}

}  // namespace qhost
