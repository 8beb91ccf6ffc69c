/*
 * Docks child widgets to the sides of their parent and lets a splitter bar resize one of them by
 * dragging. The alignment lives as a dynamic property on each widget, so any QWidget can take
 * part. Realign reads it, hands out the parent's rectangle side by side, and on its first call
 * installs a filter that repeats this on each resize. The splitter records sizes on press, resizes
 * its neighbour on each move and calls Realign, which also moves the splitter itself.
 */
#include "controls/script_forms/align.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <set>
#include <vector>

#include "controls/canvas.h"
#include "controls/draw_utils.h"
#include "controls/xp_buttons.h"

namespace controls {

namespace {

// Set on a parent once its resize filter is installed, so that repeated Realign calls do not add a
// second one.
const char* const kWatched = "quill_aligns";
const char* const kAlign = "quill_align";

// Lines the parent up again after each resize of its own.
class TAlignWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) Realign(static_cast<QWidget*>(watched));
    // The event is only observed; the widget still handles its own resize.
    return false;
  }
};

// Hidden controls give up their space. isHidden is used rather than !isVisible so that controls
// can be lined up before their window is shown.
int AlignOf(QWidget* w) { return w->isHidden() ? alNone : WidgetAlign(w); }

}  // namespace

int WidgetAlign(const QWidget* widget) { return widget ? widget->property(kAlign).toInt() : alNone; }

void SetWidgetAlign(QWidget* widget, int align) {
  if (widget) widget->setProperty(kAlign, align);
}

void Realign(QWidget* parent) {
  // a control moved by the lining up must not start it again for the same parent
  static std::set<QWidget*> busy;
  if (!parent || busy.count(parent)) return;
  if (!parent->property(kWatched).toBool()) {
    parent->setProperty(kWatched, true);
    // The parent owns the filter, which therefore goes with it.
    parent->installEventFilter(new TAlignWatcher(parent));
  }
  busy.insert(parent);
  std::vector<QWidget*> children;
  for (QObject* o : parent->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) children.push_back(w);
  QRect r = parent->rect();
  // The order decides who gets the corners, as each control shrinks r for the next. In a 200 x 100
  // parent, a top control 20 high takes the full width, a left one 30 wide then gets 30 x 80 at
  // (0, 20), and the client gets 170 x 80 at (30, 20).
  for (int align : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<QWidget*> line;
    for (QWidget* w : children)
      if (AlignOf(w) == align) line.push_back(w);
    // those nearer the side they keep to go first; equals in the order they were made
    std::stable_sort(line.begin(), line.end(), [align](QWidget* a, QWidget* b) {
      switch (align) {
        case alTop: return a->y() < b->y();
        // Bottom and right controls compare their far edges, the greatest first, since they are
        // stacked inwards from there.
        case alBottom: return a->y() + a->height() > b->y() + b->height();
        case alLeft: return a->x() < b->x();
        case alRight: return a->x() + a->width() > b->x() + b->width();
        default: return false;
      }
    });
    for (QWidget* w : line) {
      switch (align) {
        case alTop:
          w->setGeometry(r.left(), r.top(), r.width(), w->height());
          r.setTop(r.top() + w->height());
          break;
        case alBottom:
          // QRect::bottom() is the last row inside, hence the + 1: with r 100 high, bottom() is 99
          // and a control 20 high goes to y = 80.
          w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
          r.setBottom(r.bottom() - w->height());
          break;
        case alLeft:
          w->setGeometry(r.left(), r.top(), w->width(), std::max(0, r.height()));
          r.setLeft(r.left() + w->width());
          break;
        case alRight:
          w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), std::max(0, r.height()));
          r.setRight(r.right() - w->width());
          break;
        // Client controls do not shrink r, so several of them all get the same remaining area.
        default: w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
      }
    }
  }
  busy.erase(parent);
  // a hidden window holds its children's resizes back: those with aligned controls of their own line up now
  for (QWidget* w : children)
    if (w->property(kWatched).toBool()) Realign(w);
}

// ---- the splitter ----

TAlignedSplitter::TAlignedSplitter(QWidget* parent) : QWidget(parent) {
  resize(3, 100);
  AlignChanged(alLeft);
}

int TAlignedSplitter::Alignment() const { return WidgetAlign(this); }

// Changes only the cursor. The alignment that dragging uses is the widget's property, which the
// owner sets with SetWidgetAlign.
void TAlignedSplitter::AlignChanged(int align) {
  setCursor(align == alTop || align == alBottom ? Qt::SplitVCursor : Qt::SplitHCursor);
}

QWidget* TAlignedSplitter::FindControl() const {
  QWidget* parent = parentWidget();
  const int align = Alignment();
  // Relies on the enum order: alTop to alRight are the four sides, and alNone and alClient have no
  // neighbour to resize.
  if (!parent || align < alTop || align > alRight) return nullptr;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == this || w->isWindow() || AlignOf(w) != align) continue;
    const QRect g = w->geometry();
    // Edges must meet exactly: a left control at x = 0 and 50 wide has right() = 49 and matches a
    // splitter at x = 50.
    const bool touches = (align == alLeft && g.right() + 1 == x()) || (align == alRight && g.left() == x() + width()) ||
                         (align == alTop && g.bottom() + 1 == y()) || (align == alBottom && g.top() == y() + height());
    if (touches) return w;
  }
  return nullptr;
}

void TAlignedSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FControl = FindControl();
  if (!FControl) return;
  const int align = Alignment();
  const bool across = align == alLeft || align == alRight;
  // Global coordinates, because the splitter moves under the mouse during the drag and local ones
  // would shift with it.
  FStart = across ? event->globalPosition().toPoint().x() : event->globalPosition().toPoint().y();
  FStartSize = across ? FControl->width() : FControl->height();
  // what the parent has left once every other control of this direction has its size
  QWidget* parent = parentWidget();
  FMaxSize = (across ? parent->width() : parent->height()) - MinSize;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    const int a = AlignOf(w);
    if (across && (a == alLeft || a == alRight)) FMaxSize -= w->width();
    if (!across && (a == alTop || a == alBottom)) FMaxSize -= w->height();
  }
  // The loop also subtracted the dragged control, so its size is added back. With a parent 300
  // wide, MinSize 30, this control 100, the splitter 3 and a right control 50, the limit is 270 -
  // 153 + 100 = 217, which leaves 30 free.
  FMaxSize += FStartSize;
}

void TAlignedSplitter::mouseMoveEvent(QMouseEvent* event) {
  // FControl is a QPointer, so a control destroyed during the drag reads as null here and the drag
  // stops.
  if (!FControl || !(event->buttons() & Qt::LeftButton)) return;
  const int align = Alignment();
  const bool across = align == alLeft || align == alRight;
  const int now = across ? event->globalPosition().toPoint().x() : event->globalPosition().toPoint().y();
  // Right and bottom controls grow when the mouse moves towards the left or the top, so the
  // difference is reversed.
  const int delta = align == alLeft || align == alTop ? now - FStart : FStart - now;
  // MinSize is applied last and wins when the parent is too small for both limits.
  const int size = std::max(MinSize, std::min(FStartSize + delta, FMaxSize));
  if (across)
    FControl->resize(size, FControl->height());
  else
    FControl->resize(FControl->width(), size);
  Realign(parentWidget());
}

void TAlignedSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FControl) return;
  // Cleared before the callback, so the drag is already over when OnMoved runs. A press that found
  // no neighbour never gets this far.
  FControl = nullptr;
  if (OnMoved) OnMoved();
}

QImage TAlignedSplitter::RenderToImage() {
  return PaintToImage(width(), height(), font(), [this](TCanvas& canvas) {
    // The parent's background must be painted first, as the bar is drawn over it.
    if (Transparent) PaintParentBackgroundEx(this, canvas);
    PaintSplitterBar(canvas, {0, 0, width(), height()}, Transparent, UseDefaultColor, Color, Beveled, DrawNotch);
  });
}

void TAlignedSplitter::paintEvent(QPaintEvent*) {
  QImage image = RenderToImage();
  QPainter p(this);
  p.drawImage(0, 0, image);
}

}  // namespace controls
