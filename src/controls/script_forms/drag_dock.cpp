#include "controls/script_forms/drag_dock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "controls/script_forms/align.h"
#include "controls/script_forms/canvas_face.h"
#include "controls/script_forms/script_forms.h"
#include "controls/win_xp_page_control.h"

namespace controls {

namespace {

const char* const kFloatHost = "quill_float_host";
const char* const kDockSheet = "quill_dock_sheet";

TControlFace* FaceAt(QPoint global) {
  QWidget* w = QApplication::widgetAt(global);
  if (!w) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top->windowType() == Qt::Popup) continue;
      const QPoint local = top->mapFromGlobal(global);
      if (!top->rect().contains(local)) continue;
      QWidget* child = top->childAt(local);
      w = child ? child : top;
      break;
    }
  }
  // the innermost control there that takes the mouse; a disabled one is no target
  for (; w; w = w->parentWidget()) {
    if (TControlFace* face = TControlFace::OfWidget(w)) return w->isEnabled() ? face : nullptr;
    if (w->isWindow()) break;
  }
  return nullptr;
}

TRect ScreenRect(QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return Bounds(at.x(), at.y(), w->width(), w->height());
}

int Depth(QWidget* w) {
  int d = 0;
  for (; w; w = w->parentWidget()) ++d;
  return d;
}

// The site a control is docked in: its parent when that is a dock site (a sheet a dock made stands for its
// page control); none for a control merely placed on a form.
QWidget* HostOf(QWidget* client) {
  for (QWidget* p = client->parentWidget(); p; p = p->parentWidget()) {
    if (TControlFace* face = TControlFace::OfWidget(p); face && face->DockSite) return p;
    if (!p->property(kDockSheet).toBool()) return nullptr;
  }
  return nullptr;
}

// What scripts see of a control: its caption where it has one, else its name.
QString CaptionOf(TControlFace* face) {
  if (const classlib::TPublishedMember* m = face->ClassType()->FindMember("Caption"))
    if (m->Get) {
      const classlib::TPropValue v = m->Get(face);
      if (std::holds_alternative<std::string>(v) && !std::get<std::string>(v).empty())
        return QString::fromStdString(std::get<std::string>(v));
    }
  return QString::fromStdString(face->Name());
}

// The window or sheet the control leaves goes when nothing is left in it.
void LeaveEmpty(QWidget* oldParent) {
  if (!oldParent || !(oldParent->property(kFloatHost).toBool() || oldParent->property(kDockSheet).toBool())) return;
  for (QObject* o : oldParent->children())
    if (qobject_cast<QWidget*>(o)) return;
  oldParent->hide();
  oldParent->deleteLater();
}

class TDragSession : public QObject {
 public:
  explicit TDragSession(TControlFace* source)
      : FSource(source->Widget()), FDock(source->DragKind == dkDock), FDockObject(source) {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
    // the mouse comes to the drag wherever it is (a platform without grabbing hands it on anyway)
    FGrabbed = FSource && FSource->isVisible() && QGuiApplication::platformName() != "offscreen";
    if (FGrabbed) FSource->grabMouse();
  }
  ~TDragSession() override {
    qApp->removeEventFilter(this);
    if (FSource && FGrabbed) FSource->releaseMouse();
    QApplication::restoreOverrideCursor();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
        Move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
          Finish(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: return true;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        Cancel();
        return true;
      default: return false;
    }
  }

 private:
  TControlFace* Source() const { return FSource ? TControlFace::OfWidget(FSource) : nullptr; }
  TControlFace* Target() const { return FTarget ? TControlFace::OfWidget(FTarget) : nullptr; }
  // What the events receive as the source: the dragged control, or for a dock its dock object.
  classlib::TObject* SourceObject() {
    FDockObject.Control = Source();
    return FDock ? static_cast<classlib::TObject*>(&FDockObject) : Source();
  }

  // Asks a control (a site) whether it takes the source; a drag target without a handler does not, a site
  // does unless its handler says no.
  bool Over(TControlFace* face, QPoint global, TDragState state) {
    const face::TDragOverEvent& handler = FDock ? face->OnDockOver : face->OnDragOver;
    if (!handler) return FDock;
    const QPoint at = face->Widget()->mapFromGlobal(global);
    bool accept = true;
    handler(face, SourceObject(), at.x(), at.y(), state, accept);
    return accept;
  }

  // The dock site whose area holds the point: among several, the innermost whose own rectangle holds it.
  TControlFace* SiteAt(QPoint global) {
    TControlFace* client = Source();
    TControlFace* best = nullptr;
    int bestDepth = -1;
    for (QWidget* w : QApplication::allWidgets()) {
      TControlFace* site = TControlFace::OfWidget(w);
      if (!site || !site->DockSite || !w->isVisible() || !client || w == client->Widget() ||
          client->Widget()->isAncestorOf(w))
        continue;
      script::Variant influence = RectToScript(ScreenRect(w).Inflated(10, 10));
      bool canDock = true;
      if (site->OnGetSiteInfo) site->OnGetSiteInfo(site, client, influence, PointToScript({global.x(), global.y()}), canDock);
      if (!canDock || !RectFromScript(influence).Contains({global.x(), global.y()})) continue;
      const int depth = ScreenRect(w).Contains({global.x(), global.y()}) ? Depth(w) : 0;
      if (depth > bestDepth) best = site, bestDepth = depth;
    }
    return best;
  }

  void Move(QPoint global) {
    if (!Source()) return End();
    FLast = global;
    TControlFace* target = FDock ? SiteAt(global) : FaceAt(global);
    TControlFace* old = Target();
    if (target != old) {
      QPointer<QWidget> next = target ? target->Widget() : nullptr;
      if (old) Over(old, global, dsDragLeave);
      // the handler that was left may have freed what comes next
      FTarget = next;
      target = Target();
      FAccepted = target && Over(target, global, dsDragEnter);
    } else if (target) {
      FAccepted = Over(target, global, dsDragMove);
    }
    // a dock may always be let go: it floats the control where no site takes it
    QApplication::changeOverrideCursor(FAccepted || FDock ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
  }

  void Cancel() {
    if (TControlFace* target = Target()) Over(target, FLast, dsDragLeave);
    Ended(nullptr, {});
    End();
  }

  void Finish(QPoint global) {
    TControlFace* target = Target();
    TControlFace* source = Source();
    if (!source) return End();
    if (target && !FAccepted) {
      Over(target, global, dsDragLeave);
      target = nullptr;
    }
    if (!FDock) {
      const QPoint at = target ? target->Widget()->mapFromGlobal(global) : QPoint();
      if (target && target->OnDragDrop) target->OnDragDrop(target, source, at.x(), at.y());
      Ended(target ? Target() : nullptr, at);
    } else if (const bool toSite = target; Undocked(source, target)) {
      // the site's handler may have freed the control or the new site
      source = Source();
      target = toSite ? Target() : nullptr;
      if (!source || (toSite && !target)) return End();
      const QPoint at = target ? target->Widget()->mapFromGlobal(global) : QPoint();
      if (target) {
        Dock(source, target, at);
        if (target->OnDockDrop) target->OnDockDrop(target, SourceObject(), at.x(), at.y());
        target = Target();
      } else {
        Float(source, global);
      }
      Ended(target, at);
    } else {
      Ended(nullptr, {});
    }
    End();
  }

  // The site the control leaves lets it go (always when it stays in the same site).
  bool Undocked(TControlFace* client, TControlFace* target) {
    QWidget* host = HostOf(client->Widget());
    if (!host || (target && host == target->Widget())) return true;
    TControlFace* site = TControlFace::OfWidget(host);
    bool allow = true;
    if (site->OnUnDock) site->OnUnDock(site, client, target, allow);
    return allow;
  }

  void Dock(TControlFace* client, TControlFace* site, QPoint at) {
    QWidget* w = client->Widget();
    QWidget* oldParent = w->parentWidget();
    if (auto* pages = qobject_cast<TWinXPPageControl*>(site->Widget())) {
      TWinXPTabSheet* sheet = pages->AddPage(CaptionOf(client).toStdString());
      sheet->setProperty(kDockSheet, true);
      w->setParent(sheet);
      client->SetAlign(alClient);
      w->show();
      pages->SetActivePage(sheet);
      Realign(sheet);
    } else {
      QWidget* s = site->Widget();
      w->setParent(s);
      w->move(std::clamp(at.x(), 0, std::max(0, s->width() - w->width())),
              std::clamp(at.y(), 0, std::max(0, s->height() - w->height())));
      w->show();
      Realign(s);
    }
    if (oldParent) Realign(oldParent);
    LeaveEmpty(oldParent);
  }

  void Float(TControlFace* client, QPoint global) {
    QWidget* w = client->Widget();
    QWidget* oldParent = w->parentWidget();
    if (oldParent && oldParent->property(kFloatHost).toBool()) {
      oldParent->move(global);
      return;
    }
    // a child window of the form, so that it goes with the form
    auto* host = new QWidget(w->window(), Qt::Tool);
    host->setProperty(kFloatHost, true);
    host->setWindowTitle(CaptionOf(client));
    const QSize size = w->size();
    w->setParent(host);
    w->move(0, 0);
    w->show();
    host->resize(size);
    host->move(global);
    host->show();
    if (oldParent) Realign(oldParent);
    LeaveEmpty(oldParent);
  }

  void Ended(TControlFace* target, QPoint at) {
    TControlFace* source = Source();
    if (!source) return;
    const face::TEndDragEvent& handler = FDock ? source->OnEndDock : source->OnEndDrag;
    if (handler) handler(source, target, at.x(), at.y());
  }

  void End();

  QPointer<QWidget> FSource, FTarget;
  bool FDock;
  bool FAccepted = false, FGrabbed = false;
  QPoint FLast;  // where the mouse was last seen
  TDragDockObject FDockObject;
};

TDragSession* GSession = nullptr;

void TDragSession::End() {
  if (GSession == this) GSession = nullptr;
  deleteLater();
  // nothing more of this drag reaches anyone
  qApp->removeEventFilter(this);
}

// Starts the automatic drag of a face's control.
class TDragWatcher : public QObject {
 public:
  TDragWatcher(TControlFace* face, QWidget* mouseWidget) : QObject(mouseWidget), FFace(face) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
      return false;
    auto* m = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonRelease) {
      if (m->button() == Qt::LeftButton) FPressed = false;
      return false;
    }
    if (FFace->DragMode != dmAutomatic || GSession) return false;
    const bool onMove = FFace->DragStartsOnMove();
    if (type == QEvent::MouseMove) {
      if (!onMove || !FPressed || !(m->buttons() & Qt::LeftButton)) return false;
      FPressed = false;
      // the control's own press ends before the drag takes the mouse
      QMouseEvent release(QEvent::MouseButtonRelease, m->position(), m->globalPosition(), Qt::LeftButton,
                          Qt::NoButton, m->modifiers());
      QApplication::sendEvent(watched, &release);
      BeginDrag(FFace);
      return true;
    }
    if (m->button() != Qt::LeftButton) return false;
    if (onMove) {
      FPressed = true;
      return false;
    }
    BeginDrag(FFace);
    return true;
  }

 private:
  TControlFace* FFace;
  bool FPressed = false;
};

}  // namespace

QL_DEFINE_CLASS(TDragDockObject, classlib::TObject, [](classlib::TClass& c) {
  c.Members = {{"Control", classlib::TMemberKind::mkProperty, "TControl",
                [](classlib::TObject* o) {
                  return classlib::TPropValue(static_cast<classlib::TObject*>(static_cast<TDragDockObject*>(o)->Control));
                },
                {}}};
})

void BeginDrag(TControlFace* face) {
  if (GSession || !face || !face->Widget()) return;
  QPointer<QWidget> widget = face->Widget();
  classlib::TObject* dragObject = nullptr;
  const face::TStartDragEvent& start = face->DragKind == dkDock ? face->OnStartDock : face->OnStartDrag;
  if (start) start(face, dragObject);
  if (!widget) return;
  GSession = new TDragSession(face);
}

bool Dragging() { return GSession != nullptr; }

void WatchDrags(TControlFace* face, QWidget* mouseWidget) {
  mouseWidget->installEventFilter(new TDragWatcher(face, mouseWidget));
}

}  // namespace controls
