/*
 * Replaces a form's system frame with one painted from part images. The theme-data object draws
 * the parts, four child widgets along the form's edges show them, and TThemeForm joins the two,
 * computing a fresh layout from the form's current state for placing, painting and hit-testing. An
 * event filter on the form re-places the widgets after a resize or state change and repaints them
 * when activation or title changes. Presses on caption buttons go through the shared tracker, and
 * a completed click becomes a command on the form; other presses can start a system move or
 * resize.
 */
#include "controls/theme_form.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QStyle>
#include <QWindow>

#include "controls/draw_utils.h"
#include "controls/event_guard.h"
#include "controls/form.h"
#include "controls/look.h"

namespace controls {

// ---- theme data ----

TFormThemeData_WinXP::TFormThemeData_WinXP() {
  FBottom.LoadFromResource("FRAMEBOTTOM");
  FCaption.LoadFromResource("FRAMECAPTION");
  FLeft.LoadFromResource("FRAMELEFT");
  FRight.LoadFromResource("FRAMERIGHT");
  FCaptionButton.LoadFromResource("CAPTIONBUTTON");
  FCloseButton.LoadFromResource("CLOSEBUTTON");
  FCloseGlyph.LoadFromResource("CLOSEBUTTONGLYPH");
  FHelpGlyph.LoadFromResource("HELPBUTTONGLYPH");
  FMaxGlyph.LoadFromResource("MAXBUTTONGLYPH");
  FMinGlyph.LoadFromResource("MINBUTTONGLYPH");
  FRestoreGlyph.LoadFromResource("RESTOREBUTTONGLYPH");
  FCaptionFont = QFont("Trebuchet MS");
  FCaptionFont.setPixelSize(13);
  FCaptionFont.setBold(true);
  // The caption height, and through it the button size, derives from this measured height, so the
  // font must have its final size and weight before this line.
  FCaptionTextHeight = QFontMetrics(FCaptionFont).height();
  // The style can be asked only while an application object exists; without one, 19 stands in. The
  // value is read once, so a later style change does not reach it.
  FSystemCaptionHeight = qApp ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 19;
}

TFormThemeData_WinXP& TFormThemeData_WinXP::Instance() {
  static TFormThemeData_WinXP data;
  return data;
}

void TFormThemeData_WinXP::DrawStrip(TCanvas& canvas, const TAlphaImage& image, const TRect& rect, bool active,
                                     const TRect& inner) {
  // A strip image stacks two cells of equal height, the active look above the inactive one. An
  // image 20 high gives cells of 10, and the inactive look is read from row 10 on.
  int cellH = image.Height() / 2;
  TRect source = Bounds(0, active ? 0 : cellH, image.Width(), cellH);
  DrawNineGrid(rect, inner, source, canvas, image.Bits(), false);
}

void TFormThemeData_WinXP::DrawFrameBottom(TCanvas& canvas, const TRect& rect, bool active) {
  DrawStrip(canvas, FBottom, rect, active, {4, 1, 45, 4});
}

void TFormThemeData_WinXP::DrawFrameCaption(TCanvas& canvas, const TRect& rect, bool active) {
  DrawStrip(canvas, FCaption, rect, active, {27, 9, 31, 13});
}

void TFormThemeData_WinXP::DrawFrameLeft(TCanvas& canvas, const TRect& rect, bool active) {
  DrawStrip(canvas, FLeft, rect, active, {1, 0, 4, 31});
}

void TFormThemeData_WinXP::DrawFrameRight(TCanvas& canvas, const TRect& rect, bool active) {
  DrawStrip(canvas, FRight, rect, active, {1, 0, 4, 31});
}

void TFormThemeData_WinXP::DrawCaptionText(TCanvas& canvas, const TRect& rect, const QString& text) {
  TFont font{FCaptionFont, rtl::clWhite};
  // The dark copy, one pixel right and down, is the shadow and has to be drawn first so that the
  // white text lies over it.
  DrawTextGDI(canvas, rect.Offset(1, 1), text, font, rtl::RGBColor(10, 24, 131), taLeftJustify, tlTop, tfNoPrefix, elEnd);
  DrawTextGDI(canvas, rect, text, font, rtl::clWhite, taLeftJustify, tlTop, tfNoPrefix, elEnd);
}

void TFormThemeData_WinXP::DrawThemeButton(TCanvas& canvas, const TAlphaImage& background, const TAlphaImage& glyph,
                                           const TRect& rect, int state, bool active) {
  // Button and glyph images are columns of square cells, each as high as the image is wide: four
  // states for an active window, then four for an inactive one. State 2 in an inactive window is
  // cell 6, which starts at row 126 in an image 21 wide. The state must stay within 0 to 3, or an
  // active button would take a cell of the inactive set.
  int cell = (active ? 0 : 4) + state;
  int bw = background.Width(), gw = glyph.Width();
  DrawNineGrid(rect, {4, 4, 17, 17}, Bounds(0, cell * bw, bw, bw), canvas, background.Bits(), true);
  // The glyph is stretched into the button's rectangle less 4 pixels on each side, so it follows
  // the button size whatever the size of its own cell.
  TRect g = rect.Inflated(-4, -4);
  AlphaStretchBlit(canvas, g.Left, g.Top, g.Width(), g.Height(), glyph.Bits(), 0, cell * gw, gw, gw);
}

void TFormThemeData_WinXP::DrawCloseButton(TCanvas& canvas, const TRect& rect, int state, bool active) {
  DrawThemeButton(canvas, FCloseButton, FCloseGlyph, rect, state, active);
}
void TFormThemeData_WinXP::DrawHelpButton(TCanvas& canvas, const TRect& rect, int state, bool active) {
  DrawThemeButton(canvas, FCaptionButton, FHelpGlyph, rect, state, active);
}
void TFormThemeData_WinXP::DrawMaxButton(TCanvas& canvas, const TRect& rect, int state, bool active) {
  DrawThemeButton(canvas, FCaptionButton, FMaxGlyph, rect, state, active);
}
void TFormThemeData_WinXP::DrawMinButton(TCanvas& canvas, const TRect& rect, int state, bool active) {
  DrawThemeButton(canvas, FCaptionButton, FMinGlyph, rect, state, active);
}
void TFormThemeData_WinXP::DrawRestoreButton(TCanvas& canvas, const TRect& rect, int state, bool active) {
  DrawThemeButton(canvas, FCaptionButton, FRestoreGlyph, rect, state, active);
}

void TFormThemeData_WinXP::DrawIcon(TCanvas& canvas, const TRect& rect, const QIcon& icon) {
  if (icon.isNull()) return;
  // An icon may deliver a pixmap of another size than the one asked for, so the image is scaled to
  // fill the rectangle exactly before it is blitted.
  QImage img = icon.pixmap(rect.Width(), rect.Height()).toImage().scaled(rect.Width(), rect.Height());
  AlphaBlit(canvas, rect.Left, rect.Top, rect.Width(), rect.Height(), img, 0, 0);
}

QRegion TFormThemeData_WinXP::CreateFrameRegion(int width, int height) {
  QRegion region;
  for (const TRect& r : FrameRegionRects(width, height)) region += ToQRect(r);
  return region;
}

// ---- the frame's widgets ----

class TThemeFrameWidget : public QWidget {
 public:
  enum TPart { fpCaption, fpLeft, fpRight, fpBottom };
  TThemeFrameWidget(TThemeForm* frame, TPart part, QWidget* parent) : QWidget(parent), FFrame(frame), FPart(part) {
    // Only the caption has buttons to highlight, so only it needs move events while no mouse
    // button is down.
    setMouseTracking(part == fpCaption);
    // Without this, mouse events the widget leaves unhandled would travel on to the form as if its
    // client area had been clicked.
    setAttribute(Qt::WA_NoMousePropagation);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    bool active = FFrame->Form()->isActiveWindow();
    QImage image;
    if (FPart == fpCaption) {
      image = FFrame->RenderCaptionBar(active);
    } else {
      QWidget* form = FFrame->Form();
      // PaintStrips draws in form coordinates, so a side or bottom widget paints all strips into
      // an image of the form's size and cuts out its own geometry, which is in form coordinates
      // too.
      QImage all(form->width(), form->height(), QImage::Format_ARGB32_Premultiplied);
      all.fill(Qt::transparent);
      TCanvas canvas(all);
      FFrame->PaintStrips(canvas, active);
      canvas.End();
      image = all.copy(geometry());
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
  }

  TPoint FormPoint(QMouseEvent* e) const {
    // The layout's rectangles are relative to the form, so every point is mapped there before it
    // is tested.
    QPoint p = mapTo(FFrame->Form(), e->position().toPoint());
    return {p.x(), p.y()};
  }

  int DefaultHit(TPoint p) const {
    QWidget* form = FFrame->Form();
    int f = FFrame->Layout().FrameWidth();
    // Only a sizeable form has resize edges; with other border styles each point counts as caption
    // here. A corner needs the point within the frame width of both edges: with f = 4 and a form
    // 200 wide, (197, 2) is the top right corner, while (197, 20) is the right edge.
    bool sizeable = qobject_cast<TForm*>(form)->BorderStyle() == bsSizeable;
    if (!sizeable) return htCaption;
    bool left = p.X < f, right = p.X >= form->width() - f, top = p.Y < f, bottom = p.Y >= form->height() - f;
    if (top) return left ? htTopLeft : right ? htTopRight : htTop;
    if (bottom) return left ? htBottomLeft : right ? htBottomRight : htBottom;
    if (left) return htLeft;
    if (right) return htRight;
    return htCaption;
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    if (FPart != fpCaption) return;
    int button = FFrame->Layout().HitButton(FormPoint(e));
    // While a button is held, moves change only its pressed look; the hot button follows the
    // cursor again after the release. Both calls answer true only on a change, which spares
    // needless repaints.
    bool repaint = FFrame->Buttons().Captured() ? FFrame->Buttons().CapturedMove(button) : FFrame->Buttons().SetHot(button);
    if (repaint) update();
  }

  void leaveEvent(QEvent*) override {
    if (FPart == fpCaption && FFrame->Buttons().SetHot(0)) update();
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    TPoint p = FormPoint(e);
    TThemeFrameLayout layout = FFrame->Layout();
    bool repaint = false;
    // A button press captures the button and stops here, so it cannot start a window move as well.
    // Press also clears an old pressed mark when no button is hit, and it reports that through
    // repaint.
    if (FPart == fpCaption && FFrame->Buttons().Press(layout.HitButton(p), repaint)) {
      update();
      return;
    }
    if (repaint) update();
    int hit = layout.HitTest(p, DefaultHit(p));
    QWindow* window = FFrame->Form()->windowHandle();
    // The native window exists only once the form has been created on the platform; before that
    // there is nothing to move or resize.
    if (!window) return;
    switch (hit) {
      case htCaption: window->startSystemMove(); break;
      case htTop: window->startSystemResize(Qt::TopEdge); break;
      case htTopLeft: window->startSystemResize(Qt::TopEdge | Qt::LeftEdge); break;
      case htTopRight: window->startSystemResize(Qt::TopEdge | Qt::RightEdge); break;
      case htLeft: window->startSystemResize(Qt::LeftEdge); break;
      case htRight: window->startSystemResize(Qt::RightEdge); break;
      case htBottom: window->startSystemResize(Qt::BottomEdge); break;
      case htBottomLeft: window->startSystemResize(Qt::BottomEdge | Qt::LeftEdge); break;
      case htBottomRight: window->startSystemResize(Qt::BottomEdge | Qt::RightEdge); break;
      // A press on the icon arrives here as htSysMenu and does nothing.
      default: break;
    }
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (FPart != fpCaption || e->button() != Qt::LeftButton || !FFrame->Buttons().Captured()) return;
    // Release answers 0 when the click was cancelled by moving off the button. The repaint is
    // requested before the command runs, because the command may close the form.
    int button = FFrame->Buttons().Release();
    update();
    if (button) FFrame->ExecuteCommand(FFrame->Layout().CommandOf(button));
  }

 private:
  TThemeForm* FFrame;
  TPart FPart;
};

// ---- TThemeForm ----

TThemeForm::TThemeForm(TForm* form, TFormThemeData* data)
    : QObject(form), FForm(form), FWatched(form), FData(data) {
  const int c = data->Metric(tmCaptionHeight), f = data->Metric(tmFrameWidth);
  // The current size is taken as the client size and must be read before the resize below adds the
  // frame to it.
  const int clientW = form->width(), clientH = form->height();
  // Qt hides a visible window when its flags change, so the frame belongs on the form before it is
  // shown.
  form->setWindowFlag(Qt::FramelessWindowHint, true);
  // The form's height as the system frame had it (client, system caption, a frame at top and bottom) turns
  // into the themed one: caption bar, client, bottom strip.
  int height = ThemedFormHeight(clientH + data->SystemCaptionHeight() + 2 * f, c, data->SystemCaptionHeight(), f);
  // With a client height of 300, c = 30 and f = 4 the result is 334, whatever the system caption
  // height, since that is added and taken off again. The margins on the next line then leave a
  // layout exactly the old client area.
  form->resize(clientW + 2 * f, height);
  form->setContentsMargins(f, c, f, f);
  // A form laid out keeps its layout's minimum (the margins above included): a minimum set here would stand
  // in its place, and the form could shrink until its controls lie on one another. One placed by hand at
  // least keeps its caption bar.
  if (!form->layout()) form->setMinimumHeight(c + f);
  QPalette pal = form->palette();
  pal.setColor(QPalette::Window, ToQColor(data->FormColor()));
  form->setPalette(pal);
  form->setAutoFillBackground(true);
  // The frame widgets are children of the form, which deletes them; this object keeps plain
  // pointers and never frees them.
  FCaptionBar = new TThemeFrameWidget(this, TThemeFrameWidget::fpCaption, form);
  FLeft = new TThemeFrameWidget(this, TThemeFrameWidget::fpLeft, form);
  FRight = new TThemeFrameWidget(this, TThemeFrameWidget::fpRight, form);
  FBottom = new TThemeFrameWidget(this, TThemeFrameWidget::fpBottom, form);
  FCaptionBar->setObjectName("ThemeCaptionBar");
  FLeft->setObjectName("ThemeFrameLeft");
  FRight->setObjectName("ThemeFrameRight");
  FBottom->setObjectName("ThemeFrameBottom");
  form->installEventFilter(this);
  // The filter has only just been installed and has seen no resize yet, so the first placement is
  // made directly.
  Place();
}

// Returns a snapshot by value. It does not follow later changes to the form, so callers ask for a
// new one each time instead of storing it.
TThemeFrameLayout TThemeForm::Layout() const {
  TFrameForm f;
  f.Width = FForm->width();
  f.Height = FForm->height();
  f.BorderStyle = FForm->BorderStyle();
  f.BorderIcons = FForm->BorderIcons();
  f.Maximized = FForm->isMaximized();
  return TThemeFrameLayout(f, FData->Metric(tmCaptionTextHeight));
}

void TThemeForm::Place() {
  TThemeFrameLayout l = Layout();
  FCaptionBar->setGeometry(0, 0, FForm->width(), l.CaptionHeight());
  FLeft->setGeometry(ToQRect(l.LeftStrip()));
  FRight->setGeometry(ToQRect(l.RightStrip()));
  FBottom->setGeometry(ToQRect(l.BottomStrip()));
  // Raising keeps the frame above the form's other children, which could otherwise cover it where
  // they reach into the margins.
  for (QWidget* w : {static_cast<QWidget*>(FCaptionBar), static_cast<QWidget*>(FLeft), static_cast<QWidget*>(FRight),
                     static_cast<QWidget*>(FBottom)})
    w->raise();
  // The mask with the cut top corners depends on the form's size and has to be rebuilt with every
  // placement.
  FForm->setMask(FData->CreateFrameRegion(FForm->width(), FForm->height()));
}

QImage TThemeForm::RenderCaptionBar(bool active) {
  TThemeFrameLayout l = Layout();
  // A size of at least 1 by 1 keeps the image valid, because nothing can be painted on a null
  // image. The bar starts at the form's origin, so layout rectangles serve unchanged as image
  // coordinates.
  QImage image(std::max(1, FForm->width()), std::max(1, l.CaptionHeight()), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  TCanvas canvas(image);
  FData->DrawFrameCaption(canvas, {0, 0, FForm->width(), l.CaptionHeight()}, active);
  if (l.ShowsIcon()) {
    QIcon icon = FForm->windowIcon();
    if (icon.isNull()) icon = QApplication::windowIcon();
    FData->DrawIcon(canvas, l.IconRect(), icon);
  }
  // A disabled button shows state 3 whatever the tracker says, so hovering over it or pressing it
  // changes nothing on screen.
  auto state = [this](int button, bool enabled) { return enabled ? FButtons.StateOf(button) : 3; };
  if (l.ShowsClose()) FData->DrawCloseButton(canvas, l.CloseRect(), state(cbiClose, true), active);
  // Maximize and restore use the same rectangle; the form's maximized state lets at most one of
  // them show.
  if (l.ShowsMaximize()) FData->DrawMaxButton(canvas, l.MaxRestoreRect(), state(cbiMaxRestore, l.MaximizeEnabled()), active);
  if (l.ShowsRestore())
    FData->DrawRestoreButton(canvas, l.MaxRestoreRect(), state(cbiMaxRestore, l.MaximizeEnabled()), active);
  if (l.ShowsMinimize()) FData->DrawMinButton(canvas, l.MinimizeRect(), state(cbiMinimize, l.MinimizeEnabled()), active);
  if (l.ShowsHelp()) FData->DrawHelpButton(canvas, l.HelpRect(), state(cbiHelp, true), active);
  FData->DrawCaptionText(canvas, l.CaptionTextRect(), FForm->windowTitle());
  canvas.End();
  return image;
}

// Draws in form coordinates, so the canvas must cover the whole form.
void TThemeForm::PaintStrips(TCanvas& canvas, bool active) {
  TThemeFrameLayout l = Layout();
  FData->DrawFrameLeft(canvas, l.LeftStrip(), active);
  FData->DrawFrameBottom(canvas, l.BottomStrip(), active);
  FData->DrawFrameRight(canvas, l.RightStrip(), active);
}

void TThemeForm::ExecuteCommand(TSysCommand command) {
  switch (command) {
    case scContextHelp: {
      // sendEvent delivers at once and does not take ownership, so the event can live on the
      // stack.
      QEvent help(QEvent::WhatsThis);  // the form's caption-bar help
      QApplication::sendEvent(FForm, &help);
      break;
    }
    case scMinimize: FForm->showMinimized(); break;
    case scMaximize: FForm->showMaximized(); break;
    case scRestore: FForm->showNormal(); break;
    case scClose: FForm->close(); break;
    // A click on a disabled button arrives as scNone and ends here without effect.
    default: break;
  }
}

bool TThemeForm::eventFilter(QObject* watched, QEvent* event) {
  return GuardEvent([&] { return FilterEvent(watched, event); });
}

bool TThemeForm::FilterEvent(QObject* watched, QEvent* event) {
  // Compared as objects: while the form is being destroyed it is no longer a TForm, and the guarded pointer
  // would cast it to one.
  if (watched == FWatched) {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        Place();
        break;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      case QEvent::WindowTitleChange:
        // The active and inactive looks are different image cells, so a change of activation needs
        // all four widgets painted anew.
        FCaptionBar->update();
        FLeft->update();
        FRight->update();
        FBottom->update();
        break;
      default:
        break;
    }
  }
  // The filter only watches: the base answers false, and the form still handles the event itself.
  return QObject::eventFilter(watched, event);
}

TThemeForm* ApplyDialogTheme(TForm* dialog) {
  if (!dialog || GetLookMode() != 1) return nullptr;
  // The form becomes the parent and deletes the frame, so the caller must not. Call this once per
  // dialog, because each call attaches a new frame and enlarges the form.
  return new TThemeForm(dialog, &TFormThemeData_WinXP::Instance());
}

}  // namespace controls
