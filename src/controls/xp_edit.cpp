/*
 * Connects Qt widgets to the edit model and paints a one-line edit, with or without a button at
 * its right end. Key, mouse, focus and input-method events are turned into calls on FModel, which
 * holds the text and selection and asks for repaints through its callbacks. In return UpdateView
 * gives the model the geometry it scrolls and places the caret by, so it has to run after a change
 * to the text rectangle. The button is a child widget that leaves its painting and its clicks to
 * the edit, so derived edits can change both.
 */
#include "controls/xp_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>

#include "controls/alpha_image.h"
#include "controls/classic_draw.h"
#include "controls/draw_utils.h"
#include "controls/event_guard.h"
#include "controls/look.h"
#include "controls/skins.h"

namespace controls {

namespace {

constexpr TColor EditBorderColor = 12164479;  // 0xB99D7F

class TQtClipboard : public IEditClipboard {
 public:
  bool HasText() const override {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    // QClipboard::mimeData() can return null, so the pointer is tested before use.
    return m && m->hasText();
  }
  std::u16string GetText() const override { return QGuiApplication::clipboard()->text().toStdU16String(); }
  void SetText(const std::u16string& text) override {
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
  }
};

// One adapter serves every edit. Each model keeps only a pointer to it, which the function-local
// static keeps valid while edits exist.
TQtClipboard& SharedClipboard() {
  static TQtClipboard clipboard;
  return clipboard;
}

}  // namespace

// ---- TCustomXPEdit ----

TCustomXPEdit::TCustomXPEdit(QWidget* parent) : TXPCustomControl(parent), FMetrics(font()) {
  resize(121, 21);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setMouseTracking(true);
  setCursor(Qt::IBeamCursor);
  SetColor(rtl::clWindow);
  FModel.Clipboard = &SharedClipboard();
  // Measures with the cached FMetrics rather than building new metrics for each call. changeEvent
  // has to renew the cache on a font change, or the model's caret positions drift away from the
  // text that DrawEditText paints with font().
  FModel.MeasureWidth = [this](std::u16string_view s) {
    return FMetrics.horizontalAdvance(QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
  };
  FModel.OnRepaint = [this] { update(); };
  // OnChange is looked up at each call, so a handler assigned after construction still gets the
  // event.
  FModel.OnChange = [this] {
    if (OnChange) OnChange();
  };
  // Virtual calls made here stop at this class, so a derived FrameLookMode() has no effect yet.
  // That is why TXPDXEditOf calls SetBorderStyle and SetAutoSize again in its own constructor.
  UpdateView();
  if (FAutoSize) resize(width(), AutoHeight());
}

TCustomXPEdit::~TCustomXPEdit() = default;

std::string TCustomXPEdit::Text() const { return TextW().toStdString(); }

// The std::string side is UTF-8 and the model holds UTF-16, so indices into the one don't fit the
// other once the text goes beyond ASCII.
void TCustomXPEdit::SetText(const std::string& value) { FModel.SetText(QString::fromStdString(value).toStdU16String()); }

void TCustomXPEdit::SetReadOnly(bool value) {
  FModel.ReadOnly = value;
  update();
}

void TCustomXPEdit::SetAutoSize(bool value) {
  FAutoSize = value;
  // Turning the option off leaves the height as it is; turning it on, even when it is on already,
  // fits the height again.
  if (value) resize(width(), AutoHeight());
}

void TCustomXPEdit::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  // ClientRect reads the border style, so the field has to be set before the view is worked out
  // again.
  UpdateView();
  update();
}

void TCustomXPEdit::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  UpdateView();
  update();
}

int TCustomXPEdit::FrameLookMode() const { return GetLookMode(); }

int TCustomXPEdit::BorderWidth() const { return FrameLookMode() == 0 ? 0 : 1; }
int TCustomXPEdit::InnerMargin() const { return FrameLookMode() == 0 ? 1 : 2; }

TRect TCustomXPEdit::ClientRect() const {
  TRect r{0, 0, width(), height()};
  // The classic look has the sunken window edge outside the client area.
  if (FrameLookMode() == 0 && FBorderStyle == bsSingle && !FTransparent) r = r.Inflated(-2, -2);
  return r;
}

TRect TCustomXPEdit::GetTextRect() const {
  int d = BorderWidth() + InnerMargin();
  // An edit of 121 x 21 in a non-classic look has d = 1 + 2 = 3, giving {3, 3, 118, 18}, and the
  // line below lifts the bottom to 16. In the classic look without a border d is 1, giving {1, 1,
  // 120, 20}.
  TRect r = ClientRect().Inflated(-d, -d);
  if (FrameLookMode() != 0) r.Bottom -= 2;
  return r;
}

int TCustomXPEdit::AutoHeight() const {
  // Undoes the insets of GetTextRect. With a font 16 high, a non-classic look gives 6 + 16 + 2 =
  // 24, whose text rectangle is 24 - 6 - 2 = 16 high. The classic look with a border gives 2 + 16
  // + 2 + 4 = 24, whose text rectangle is 18 high. A change to either method needs the matching
  // change in the other.
  int h = 2 * (BorderWidth() + InnerMargin()) + QFontMetrics(font()).height() + 2;
  if (FrameLookMode() == 0 && !FTransparent && FBorderStyle == bsSingle) h += 4;
  return h;
}

QSize TCustomXPEdit::sizeHint() const { return {121, AutoHeight()}; }

QSize TCustomXPEdit::minimumSizeHint() const {
  // The width less the text rectangle's width is what the margins take up; room for three average
  // characters is added to that.
  return {std::max(0, width() - GetTextRect().Width()) + 3 * QFontMetrics(font()).averageCharWidth(), AutoHeight()};
}

int TCustomXPEdit::GetPreferredWidth() const {
  QFontMetrics fm(font());
  QString t = TextW();
  int w = fm.horizontalAdvance(t) + 2 * (BorderWidth() + InnerMargin());
  // A negative right bearing means the last character reaches past its advance, so subtracting it
  // widens the result. back() needs a non-empty string, hence the test.
  if (!t.isEmpty()) w -= fm.rightBearing(t.back());
  w += 2 * BorderWidth();
  if (FBorderStyle == bsSingle) w += 2 * InnerMargin();
  return w;
}

void TCustomXPEdit::UpdateView() {
  TRect tr = GetTextRect();
  // An edit narrower than its margins has a negative text width, which is held at 0. CaretOrigin
  // makes CaretX() a widget coordinate, while the mouse handlers pass the model positions counted
  // from the text rectangle's left edge.
  FModel.UsableWidth = std::max(0, tr.Width());
  FModel.CaretOrigin = tr.Left;
  FModel.RecomputeView();
}

int TCustomXPEdit::GetThemeState() const {
  // The order decides when several states hold: a read-only edit reports etsReadOnly even with the
  // focus, and a focused one reports etsFocused even under the mouse.
  if (!isEnabled()) return etsDisabled;
  if (FModel.ReadOnly) return etsReadOnly;
  if (hasFocus()) return etsFocused;
  if (FMouseOver) return etsHot;
  return etsNormal;
}

TCustomXPEdit::TEditColors TCustomXPEdit::GetEditColors() const {
  // Colours follow the real look, not FrameLookMode(), so a grid editor keeps its classic frame
  // but still takes the colours of the current look.
  const int look = GetLookMode();
  const TXPColors& xp = XPColors();
  TEditColors c{};
  bool showSelection = hasFocus() || !FModel.HideSelection;
  if (isEnabled()) {
    c.Background = (FModel.ReadOnly && look != 0) ? xp.BtnHighlight : xp.Window;
    c.Text = FontColor();
    c.Border = EditBorderColor;
    GetThemedEditColors(true, FModel.ReadOnly, c.Background, c.Text);
    // A hidden selection gets the ordinary colours and so looks like plain text. These are taken
    // after GetThemedEditColors has been given Background and Text, so that they match the final
    // pair. The disabled branch shows a selection by swapping the two.
    c.SelBackground = showSelection ? xp.Highlight : c.Background;
    c.SelText = showSelection ? xp.HighlightText : c.Text;
  } else {
    c.Text = c.Border = xp.Shadow;
    c.Background = look != 0 ? xp.BtnHighlight : xp.Window;
    GetThemedEditColors(false, FModel.ReadOnly, c.Background, c.Text);
    c.SelBackground = showSelection ? c.Text : c.Background;
    c.SelText = showSelection ? c.Background : c.Text;
  }
  return c;
}

void TCustomXPEdit::Paint(TCanvas& canvas) {
  // The look is read afresh on each call and SetShowButton doesn't update the model, so the
  // geometry is handed over again before FirstVisible() or CaretX() is used below.
  UpdateView();
  const int look = FrameLookMode();
  TEditColors colors = GetEditColors();
  TRect client = ClientRect();
  if (FTransparent) {
    PaintParentBackgroundEx(this, canvas);
  } else if (look == 2) {
    PaintParentBackgroundEx(this, canvas);
    TClipGuard clip(canvas, GetButtonRect(), true);
    QStyleOptionFrame opt;
    opt.initFrom(this);
    opt.rect = ToQRect(client);
    opt.lineWidth = 1;
    QPainter& p = canvas.Painter();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
  } else {
    if (look == 0 && FBorderStyle == bsSingle) DrawSunkenEdge(canvas, {0, 0, width(), height()});
    const int bw = BorderWidth(), im = InnerMargin();
    // BorderWidth depends on the look alone, so without a border the ring is still there and is
    // painted in the background colour; the text does not move.
    TColor ring = FBorderStyle == bsNone ? colors.Background : colors.Border;
    for (int i = 0; i < bw; ++i) canvas.FrameRect(client.Inflated(-i, -i), ring);
    // The button sits inside the border, so the rings above are drawn whole and only the margins
    // and the strip below have to keep off it.
    TClipGuard clip(canvas, GetButtonRect(), true);
    for (int i = 0; i < im; ++i) canvas.FrameRect(client.Inflated(-bw - i, -bw - i), colors.Background);
    TRect tr = GetTextRect();
    // Fills the two rows that GetTextRect takes off the bottom in a non-classic look. In the
    // classic look the rectangle is empty.
    canvas.FillRect({tr.Left, tr.Bottom, tr.Right, tr.Bottom + (look != 0 ? 2 : 0)}, colors.Background);
  }
  DrawEditText(canvas, GetTextRect(), colors);
  if (hasFocus() && isEnabled() && ShowEditCaret()) {
    TRect tr = GetTextRect();
    int x = FModel.CaretX();
    canvas.FillRect({x, tr.Top, x + 1, tr.Bottom}, colors.Text);
  }
}

void TCustomXPEdit::DrawEditText(TCanvas& canvas, const TRect& rect, const TEditColors& colors) {
  TClipGuard clip(canvas, rect);
  // The masked text has as many UTF-16 units as the real one, so the model's indices fit both.
  const std::u16string text =
      FModel.PasswordChar ? std::u16string(FModel.Text().size(), FModel.PasswordChar) : FModel.Text();
  const int first = FModel.FirstVisible();
  // Only what shows is measured and drawn (the character cut at the right edge included): a long text
  // costs no more to paint than a short one.
  const int n = std::min(static_cast<int>(text.size()), first + FModel.VisibleCount() + 1);
  const int selStart = FModel.SelStart(), selEnd = selStart + FModel.SelLength();
  if (!FTransparent) canvas.FillRect(rect, colors.Background);
  QFontMetrics fm(font());
  // Each position is measured from the first visible character, not added up run by run, so
  // rounding does not build up. An index before the first visible one gives an empty string and
  // thus the left edge.
  auto xOf = [&](int index) {
    int from = std::min(first, index);
    return rect.Left + fm.horizontalAdvance(QString::fromStdU16String(text.substr(static_cast<size_t>(from),
                                                                                   static_cast<size_t>(index - from))));
  };
  int baseline = rect.Top + (rect.Height() - fm.height()) / 2 + fm.ascent();
  // Three runs: before, inside and after the selection.
  struct Run {
    int From, To;
    bool Selected;
  };
  // With first 2, n 10 and a selection from 4 to 6 the runs are 2-4, 4-6 and 6-10. A selection
  // scrolled off to the left gives 2-2, 2-2 and 2-10, and the empty runs are skipped. std::clamp
  // needs first <= n, so FirstVisible() must not exceed the text's length.
  const Run runs[] = {{first, std::clamp(selStart, first, n), false},
                      {std::clamp(selStart, first, n), std::clamp(selEnd, first, n), true},
                      {std::clamp(selEnd, first, n), n, false}};
  // A hidden selection has the plain background as its colour. On a transparent edit that would
  // show as a bar over the parent's background, so the fill is left out.
  const bool transparentSelection = FTransparent && FModel.HideSelection && !hasFocus();
  QPainter& p = canvas.Painter();
  p.setFont(font());
  for (const Run& run : runs) {
    if (run.To <= run.From) continue;
    int x0 = xOf(run.From), x1 = xOf(run.To);
    if (run.Selected && !transparentSelection) p.fillRect(QRect(x0, rect.Top, x1 - x0, rect.Height()), ToQColor(colors.SelBackground));
    p.setPen(ToQColor(run.Selected ? colors.SelText : colors.Text));
    p.drawText(QPoint(x0, baseline),
               QString::fromStdU16String(text.substr(static_cast<size_t>(run.From), static_cast<size_t>(run.To - run.From))));
  }
}

void TCustomXPEdit::HotTrackChanged(bool entering) {
  if (!FTransparent || !FHotTrack) return;
  QFont f = font();
  f.setUnderline(entering);
  // setFont raises a FontChange, through which changeEvent renews FMetrics and the view.
  setFont(f);
}

void TCustomXPEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == 0 && !event->text().isEmpty()) {
    // the characters of a key whose key-down a handler took: they are still typed (Backspace, Ctrl+C too)
    for (QChar c : event->text()) FModel.KeyPress(c.unicode());
    event->accept();
    return;
  }
  const int vk = VirtualKeyFromQt(event->key());
  const TShiftState shift = ShiftFromQt(event->modifiers());
  // The model has first claim on a key as a key-down; only what it turns down is tried as a
  // shortcut or as typed text.
  if (vk && FModel.KeyDown(vk, shift)) {
    event->accept();
    return;
  }
  // The model takes these shortcuts as control characters, numbered by the letter's place in the
  // alphabet: C is 3, V is 22. The comparison is exact, so Ctrl+Shift+C does not match.
  if (shift == ssCtrl) {
    switch (event->key()) {
      case Qt::Key_C: FModel.KeyPress(3); event->accept(); return;
      case Qt::Key_V: FModel.KeyPress(22); event->accept(); return;
      case Qt::Key_X: FModel.KeyPress(24); event->accept(); return;
      case Qt::Key_Z: FModel.KeyPress(26); event->accept(); return;
      default: break;
    }
  }
  if (vk == vkBack) {
    FModel.KeyPress(8);
    event->accept();
    return;
  }
  QString text = event->text();
  bool used = false;
  for (QChar c : text) {
    // Control characters and anything typed with Ctrl or Alt are held back. Text goes in one
    // UTF-16 unit at a time, so a character outside the basic plane makes two KeyPress calls.
    if (c.unicode() >= 32 && !(shift & (ssCtrl | ssAlt))) {
      FModel.KeyPress(c.unicode());
      used = true;
    }
  }
  if (used)
    event->accept();
  else
    event->ignore();  // Tab, Enter and Escape belong to the form
}

void TCustomXPEdit::focusInEvent(QFocusEvent* event) {
  TXPCustomControl::focusInEvent(event);
  // Passes on whether the left button is down, so that the model can tell focus by a click from
  // focus by the keyboard.
  FModel.Enter(QApplication::mouseButtons() & Qt::LeftButton);
  update();
}

void TCustomXPEdit::focusOutEvent(QFocusEvent* event) {
  TXPCustomControl::focusOutEvent(event);
  // Ends a selection drag in progress, since the release may go to another widget.
  FModel.MouseUp();
  update();
}

void TCustomXPEdit::mousePressEvent(QMouseEvent* event) {
  // Focus comes first so that FModel.Enter runs before MouseDown handles the click.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton) {
    QPoint pt = event->position().toPoint();
    TRect tr = GetTextRect();
    if (tr.Contains({pt.x(), pt.y()})) FModel.MouseDown(pt.x() - tr.Left, event->modifiers() & Qt::ShiftModifier);
  }
}

void TCustomXPEdit::mouseMoveEvent(QMouseEvent* event) {
  QPoint pt = event->position().toPoint();
  setCursor(GetTextRect().Contains({pt.x(), pt.y()}) ? Qt::IBeamCursor : Qt::ArrowCursor);
  // Mouse tracking delivers moves with no button down, hence the test. During a drag the position
  // may be negative or past the text's width, as the mouse can leave the rectangle.
  if (FModel.MouseSelecting()) FModel.MouseMove(pt.x() - GetTextRect().Left);
}

void TCustomXPEdit::mouseReleaseEvent(QMouseEvent*) { FModel.MouseUp(); }

void TCustomXPEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QPoint pt = event->position().toPoint();
  TRect tr = GetTextRect();
  if (event->button() == Qt::LeftButton && tr.Contains({pt.x(), pt.y()})) FModel.DoubleClick(pt.x() - tr.Left);
}

void TCustomXPEdit::contextMenuEvent(QContextMenuEvent* event) {
  if (contextMenuPolicy() != Qt::DefaultContextMenu) return;
  // The enabled states are read once, before the menu opens. The menu is a local object that
  // exec() keeps alive until it closes.
  TXPEditModel::TMenuState s = FModel.MenuState();
  QMenu menu(this);
  auto add = [&](const char* caption, bool enabled, auto fn) {
    QAction* a = menu.addAction(QString::fromUtf8(caption));
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, this, Guarded(fn));
  };
  add("&Undo", s.Undo, [this] { FModel.Undo(); });
  menu.addSeparator();
  add("Cu&t", s.Cut, [this] { FModel.CutToClipboard(); });
  add("&Copy", s.Copy, [this] { FModel.CopyToClipboard(); });
  add("&Paste", s.Paste, [this] { FModel.PasteFromClipboard(); });
  add("&Delete", s.Delete, [this] { FModel.DeleteSelection(); });
  menu.addSeparator();
  add("Select &All", s.SelectAll, [this] { FModel.SelectAll(); });
  menu.exec(event->globalPos());
}

void TCustomXPEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text reaches the model; the composition still in progress is not shown in the
  // edit.
  if (!event->commitString().isEmpty()) FModel.InputMethodResult(event->commitString().toStdU16String());
  event->accept();
}

void TCustomXPEdit::resizeEvent(QResizeEvent* event) {
  TXPCustomControl::resizeEvent(event);
  // The model needs the new usable width before it can scroll the caret into view.
  UpdateView();
  FModel.ScrollToCaret();
}

void TCustomXPEdit::enterEvent(QEnterEvent* event) {
  TXPCustomControl::enterEvent(event);
  FMouseOver = true;
  HotTrackChanged(true);
  update();
}

void TCustomXPEdit::leaveEvent(QEvent* event) {
  TXPCustomControl::leaveEvent(event);
  FMouseOver = false;
  HotTrackChanged(false);
  update();
}

void TCustomXPEdit::changeEvent(QEvent* event) {
  TXPCustomControl::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The metrics are renewed before UpdateView because the model measures through them.
    FMetrics = QFontMetrics(font());
    UpdateView();
    // Without auto-size the height still grows when the new font needs more room, but a smaller
    // font does not shrink it.
    if (FAutoSize || height() < AutoHeight()) resize(width(), AutoHeight());
  }
  if (event->type() == QEvent::EnabledChange) update();
}

// ---- TXPEditButton ----

TXPEditButton::TXPEditButton(TXPCustomButtonEdit* edit) : QWidget(edit), FEdit(edit) {
  resize(19, edit->height());
  setCursor(Qt::ArrowCursor);
}

int TXPEditButton::DrawState() const {
  // The order matters: a pressed button under the mouse is 3, not 2. DrawButton also uses the
  // number to pick a row of the face image.
  if (!isEnabled()) return 4;
  if (FDown) return 3;
  if (FMouseOver) return 2;
  return 1;
}

QImage TXPEditButton::RenderToImage() {
  // The edit does the drawing, so an override of DrawButton in a derived edit decides the face.
  return PaintToImage(width(), height(), font(), [this](TCanvas& canvas) { FEdit->DrawButton(canvas, this); });
}

bool TXPEditButton::event(QEvent* event) {
  return GuardEvent([&] { return QWidget::event(event); });
}

void TXPEditButton::paintEvent(QPaintEvent*) {
  QImage image = RenderToImage();
  if (hasFocus()) {
    TCanvas canvas(image);
    DrawFocusRect(canvas, {2, 2, width() - 2, height() - 2});
  }
  QPainter p(this);
  p.drawImage(0, 0, image);
}

void TXPEditButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // With another modifier the key goes to QWidget, which ignores it, and Qt then offers it to the
  // parent edit. That is how Ctrl+Enter on a focused button still reaches the edit's own handler.
  if (event->modifiers() == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    event->accept();
    FEdit->EditButtonClicked(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TXPEditButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The focus goes to the edit, not the button, so typing can go on after a click.
  if (!FEdit->hasFocus()) FEdit->setFocus(Qt::MouseFocusReason);
  FDown = true;
  update();
}

void TXPEditButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!FDown) return;
  // The pressed state is cleared before the click is reported, so the button does not stay down
  // while a handler runs. A release outside the button cancels the click.
  FDown = false;
  update();
  if (rect().contains(event->position().toPoint())) FEdit->EditButtonClicked(this);
}

void TXPEditButton::enterEvent(QEnterEvent*) {
  FMouseOver = true;
  update();
  // ButtonShouldShow counts the mouse over the button as well as over the edit, so both report
  // their changes.
  FEdit->UpdateButtonVisibility();
}

void TXPEditButton::leaveEvent(QEvent*) {
  FMouseOver = false;
  update();
  FEdit->UpdateButtonVisibility();
}

// ---- TXPCustomButtonEdit ----

TXPCustomButtonEdit::TXPCustomButtonEdit(QWidget* parent) : TCustomXPEdit(parent), FButton(new TXPEditButton(this)) {
  resize(145, height());
  // Qt holds back the resize event of a hidden widget, so the button gets its first place here.
  PlaceButton();
}

std::string TXPCustomButtonEdit::GetComboGlyph() { return GetLookMode() == 0 ? "STDCOMBO" : "XPCOMBO"; }

void TXPCustomButtonEdit::SetShowButton(bool value) {
  if (value == FShowButton) return;
  FShowButton = value;
  UpdateButtonVisibility();
  update();
}

void TXPCustomButtonEdit::SetTransparent(bool value) {
  TCustomXPEdit::SetTransparent(value);
  UpdateButtonVisibility();
}

void TXPCustomButtonEdit::PlaceButton() {
  // Inside the border, at the right edge of the client area.
  TRect client = ClientRect();
  int bw = BorderWidth();
  // An edit of 145 x 24 with a border of 1 puts the button at x 125, y 1, with size 19 x 22,
  // leaving column 144 to the border.
  FButton->setGeometry(client.Right - bw - 19, client.Top + bw, 19, std::max(0, client.Height() - 2 * bw));
  UpdateButtonVisibility();
}

TRect TXPCustomButtonEdit::GetTextRect() const {
  TRect r = TCustomXPEdit::GetTextRect();
  // Leaves one pixel between text and button: at width 145 with a border of 1 and a margin of 2,
  // the right edge goes from 142 to 124 and the button starts at 125. The test is on FShowButton,
  // not on visibility, so the text stays put when a transparent edit's button comes and goes.
  if (FShowButton) r.Right -= FButton->width() + 1 - InnerMargin();
  return r;
}

TRect TXPCustomButtonEdit::GetButtonRect() const {
  if (!FShowButton || !FButton->isVisibleTo(this)) return {};
  return FromQRect(FButton->geometry());
}

bool TXPCustomButtonEdit::ButtonShouldShow(TXPEditButton* button, bool showButton) const {
  // A transparent edit shows its button only while it has the focus or the mouse is over the edit
  // or the button.
  return showButton && (!Transparent() || hasFocus() || MouseOver() || (button && button->MouseOver()));
}

void TXPCustomButtonEdit::UpdateButtonVisibility() { FButton->setVisible(ButtonShouldShow(FButton, FShowButton)); }

void TXPCustomButtonEdit::ClickButton() {
  if (FShowButton) ButtonClicked();
}

void TXPCustomButtonEdit::ButtonClicked() {
  // A handler replaces the virtual ButtonClick; the two don't both run.
  if (OnButtonClick)
    OnButtonClick();
  else
    ButtonClick();
}

void TXPCustomButtonEdit::DrawButton(TCanvas& canvas, TXPEditButton* button) {
  const int state = button->DrawState();
  const TRect r{0, 0, button->width(), button->height()};
  switch (GetLookMode()) {
    case 0:
      DrawClassicButton(canvas, r, state == 3, state == 2);
      break;
    case 1: {
      static const QImage face = SkinImage("XPCOMBOBUTTON");
      // The image holds one 15 x 16 face per state, stacked downwards, so the pressed state 3
      // starts at row 32.
      DrawNineGrid(r, {3, 3, 12, 13}, Bounds(0, 16 * (state - 1), 15, 16), canvas, face, false);
      break;
    }
    default: {
      PaintParentBackgroundEx(button, canvas);
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.rect = ToQRect(r);
      if (state == 3) opt.state |= QStyle::State_Sunken;
      if (state == 2) opt.state |= QStyle::State_MouseOver;
      QPainter& p = canvas.Painter();
      style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, button);
      break;
    }
  }
  DrawButtonGlyph(canvas, button, r);
}

void TXPCustomButtonEdit::DrawButtonGlyph(TCanvas& canvas, TXPEditButton* button, const TRect& rect) {
  QImage glyph = GetButtonGlyph(button);
  if (glyph.isNull()) return;
  // The image holds two glyphs side by side, enabled then disabled. One of 32 x 16 gives gw 16,
  // and a disabled button copies from x 16. The bottom-left pixel sets the transparent colour.
  int gw = glyph.width() / 2, gh = glyph.height();
  int x = (rect.Left + rect.Right - gw) / 2, y = (rect.Top + rect.Bottom - gh) / 2;
  if (button->DrawState() == 3 && FrameLookMode() == 0) ++x, ++y;
  TColor key = PixelToColor(glyph.pixel(0, gh - 1));
  TransparentBlit(canvas, x, y, gw, gh, glyph, button->isEnabled() ? 0 : gw, 0, key);
}

void TXPCustomButtonEdit::Paint(TCanvas& canvas) {
  if (!Transparent() && FShowButton && FrameLookMode() != 2) {
    // The inner margin just left of the button, from the top border to the bottom border.
    TRect client = ClientRect();
    int bw = BorderWidth(), im = InnerMargin();
    int right = FButton->geometry().left();
    // The text rectangle stops one pixel short of the button and the margin rings run beneath it,
    // so the base class would leave that gap unpainted.
    canvas.FillRect({right - im, client.Top + bw, right, client.Bottom - bw},
                    isEnabled() ? XPColors().Window : XPColors().BtnHighlight);
  }
  TCustomXPEdit::Paint(canvas);
}

void TXPCustomButtonEdit::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      ShiftFromQt(event->modifiers()) == ssCtrl) {
    // Does nothing while the button is switched off, yet the key is still taken.
    ClickButton();
    event->accept();  // kept from the form, so its default button does not act
    return;
  }
  TCustomXPEdit::keyPressEvent(event);
}

void TXPCustomButtonEdit::resizeEvent(QResizeEvent* event) {
  TCustomXPEdit::resizeEvent(event);
  PlaceButton();
}

void TXPCustomButtonEdit::enterEvent(QEnterEvent* event) {
  TCustomXPEdit::enterEvent(event);
  // Runs after the base class has updated the mouse state, which ButtonShouldShow reads.
  UpdateButtonVisibility();
}

void TXPCustomButtonEdit::leaveEvent(QEvent* event) {
  TCustomXPEdit::leaveEvent(event);
  UpdateButtonVisibility();
}

void TXPCustomButtonEdit::focusInEvent(QFocusEvent* event) {
  TCustomXPEdit::focusInEvent(event);
  UpdateButtonVisibility();
}

void TXPCustomButtonEdit::focusOutEvent(QFocusEvent* event) {
  TCustomXPEdit::focusOutEvent(event);
  UpdateButtonVisibility();
}

void TXPCustomButtonEdit::changeEvent(QEvent* event) {
  TCustomXPEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) FButton->update();
  // The base class may have changed the height to suit the new font, so the button is fitted after
  // it.
  if (event->type() == QEvent::FontChange) PlaceButton();
}

}  // namespace controls
