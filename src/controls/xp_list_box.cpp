/*
 * Connects a list box model to a Qt widget: events are turned into calls on FModel, and the model
 * answers through callbacks that repaint, adjust the scroll bars, run the timer or notify the
 * owner. The model works in coordinates relative to the item area inside the frame, so positions
 * pass through AreaPoint on the way in and rows are offset on the way out. ApplyScrollBars carries
 * the model's bar state to the bar widgets, and their OnChange handlers carry user scrolling back.
 * SyncSize must run before geometry is used, since the widget's size can be ahead of the model's.
 */
#include "controls/xp_list_box.h"

#include <QApplication>
#include <cmath>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

#include "controls/classic_draw.h"
#include "controls/draw_utils.h"
#include "controls/event_guard.h"
#include "controls/look.h"
#include "controls/skins.h"

namespace controls {

void TXPListBoxFiller::Paint(TCanvas& canvas) { canvas.FillRect({0, 0, width(), height()}, rtl::clBtnFace); }

TCustomXPListBox::TCustomXPListBox(QWidget* parent)
    : TXPCustomControl(parent),
      FVBar(new TCustomXPScrollBar(this)),
      FBottom(new TXPListBoxFiller(this)),
      FHBar(new TCustomXPScrollBar(FBottom)),
      FCorner(new TXPListBoxFiller(FBottom)) {
  // Qt then does not erase the widget before painting, so Paint has to cover every pixel: the
  // frame, the background and the rows.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  SetColor(rtl::clWindow);
  for (TCustomXPScrollBar* bar : {FVBar, FHBar}) {
    bar->SetEmbedded(true);
    bar->FocusOwner = this;
    bar->hide();
  }
  FVBar->SetKind(sbVertical);
  FVBar->SetSmallChange(1);
  FHBar->SetKind(sbHorizontal);
  FHBar->SetSmallChange(4);
  FHBar->SetLargeChange(40);
  FBottom->hide();
  // FApplying is set while ApplyScrollBars writes to the bars. Without the test, the model's own
  // updates would come back to it as if the user had scrolled.
  FVBar->OnChange = [this] {
    if (!FApplying) FModel.VerticalBarChanged(FVBar->Position());
  };
  FHBar->OnChange = [this] {
    if (!FApplying) FModel.HorizontalBarChanged(FHBar->Position());
  };

  // The font is read at each call, so after a font change the model only has to measure again.
  FModel.MeasureText = [this](const std::string& s) {
    return QFontMetrics(font()).horizontalAdvance(QString::fromStdString(s));
  };
  FModel.TextHeight = [this] { return QFontMetrics(font()).height(); };
  FModel.CheckBoxSize = [this] { return GetCheckBoxSize(); };
  FModel.OnRepaint = [this] { update(); };
  FModel.OnScrollBarsChanged = [this] { ApplyScrollBars(); };
  // The handler is looked up when the event happens, so the owner can set or replace it at any
  // time, or leave it empty.
  FModel.OnClick = [this] {
    if (OnClick) OnClick();
  };
  FModel.OnClickCheck = [this] {
    if (OnClickCheck) OnClickCheck();
  };
  FModel.OnSelectionChanged = [this] {
    if (OnSelectionChanged) OnSelectionChanged();
  };
  FModel.TimerChanged = [this] {
    if (FModel.TimerRunning())
      FAutoScroll.start(FModel.TimerInterval());
    else
      FAutoScroll.stop();
  };
  // The tick asks for the cursor's position itself, because a mouse held still outside the list
  // sends no move events while the list should go on scrolling.
  connect(&FAutoScroll, &QTimer::timeout, this,
          Guarded([this] { FModel.TimerTick(AreaPoint(QPointF(mapFromGlobal(QCursor::pos())))); }));
  resize(121, 97);
  // Qt holds back the resize event of a widget that is not yet shown, so the first layout is done
  // directly, once the callbacks are in place.
  LayoutChildren();
  FModel.RecomputeItemHeight();
}

// Qt deletes child widgets in the base class destructor, after FModel is already gone, so a
// handler left in a bar could reach a destroyed model.
TCustomXPListBox::~TCustomXPListBox() {
  // The bars' change handlers reach the model: quiet them before the members go.
  FVBar->OnChange = nullptr;
  FHBar->OnChange = nullptr;
  FModel.OnRepaint = nullptr;
  FModel.OnScrollBarsChanged = nullptr;
}

void TCustomXPListBox::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  LayoutChildren();
  update();
}

// The 2 matches the two one-pixel rings drawn by PaintFrame; changing one means changing the
// other.
int TCustomXPListBox::FrameWidth() const { return FBorderStyle == bsSingle ? 2 : 0; }

TRect TCustomXPListBox::ItemArea() const {
  const int f = FrameWidth();
  // A 121 x 97 widget with a border gives {2, 2, 119, 95}. In a widget narrower than the frame the
  // right edge stops at the left one, so the width is zero and not negative.
  return {f, f, std::max(f, width() - f), std::max(f, height() - f)};
}

TPoint TCustomXPListBox::AreaPoint(const QPointF& p) const {
  TRect a = ItemArea();
  // Rounding goes down, not towards zero, so a point at -0.5 counts as pixel -1, outside the
  // widget. Points on the frame or beyond it give negative results or results past the area.
  return {static_cast<int>(std::floor(p.x())) - a.Left, static_cast<int>(std::floor(p.y())) - a.Top};
}

TSize TCustomXPListBox::GetCheckBoxSize() const {
  if (GetLookMode() == 2) {
    QStyleOptionButton opt;
    int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this);
    int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this);
    // A style that reports no indicator size gets the same 13 x 13 as the other looks. The model
    // asks for this size too, so its check column and the drawn box agree.
    if (w > 0 && h > 0) return {w, h};
  }
  return {13, 13};
}

void TCustomXPListBox::LayoutChildren() {
  const TRect a = ItemArea();
  FModel.ScrollBarSize = XPColors().ScrollBarSize;
  FModel.SetAreaSize(a.Width(), a.Height());
  // Called directly because the bars' places depend on the item area, which can move even when the
  // model reports no change in the bars.
  ApplyScrollBars();
}

// Catches a size change whose resize event has not arrived yet; when the sizes agree it costs only
// the comparison.
void TCustomXPListBox::SyncSize() {
  const TRect a = ItemArea();
  if (a.Width() != FModel.AreaWidth() || a.Height() != FModel.AreaHeight()) LayoutChildren();
}

void TCustomXPListBox::ApplyScrollBars() {
  const TListBarParams& v = FModel.VerticalBar();
  const TListBarParams& h = FModel.HorizontalBar();
  const TRect a = ItemArea();
  const int size = FModel.ScrollBarSize;
  FApplying = true;
  for (auto [bar, p] : {std::pair{FVBar, &v}, std::pair{FHBar, &h}}) {
    // Without a range from the model the bar keeps its earlier position and limits; the page size
    // is passed on in either case.
    if (p->HasRange) bar->SetParams(p->Position, p->Min, p->Max);
    bar->SetPageSize(p->PageSize);
    if (p->HasLargeChange) bar->SetLargeChange(p->LargeChange);
  }
  FApplying = false;
  // Each bar gives way to the other. With the area {2, 2, 119, 95}, a bar size of 17 and both bars
  // shown, the vertical bar is 76 high at x = 102, the bottom strip starts at y = 78, and the
  // horizontal bar is 100 wide with the corner square after it.
  const int stripHeight = h.Visible ? size : 0;
  FVBar->setGeometry(a.Right - size, a.Top, size, std::max(0, a.Height() - stripHeight));
  FVBar->setVisible(v.Visible);
  FBottom->setGeometry(a.Left, a.Bottom - size, a.Width(), size);
  FBottom->setVisible(h.Visible);
  const int corner = v.Visible ? size : 0;
  // These coordinates are relative to FBottom, the parent of the horizontal bar and the corner,
  // and not to the list box.
  FHBar->setGeometry(0, 0, std::max(0, a.Width() - corner), size);
  FHBar->setVisible(h.Visible);
  FCorner->setGeometry(a.Width() - corner, 0, corner, size);
  FCorner->setVisible(v.Visible);
}

// ---- painting ----

void TCustomXPListBox::Paint(TCanvas& canvas) {
  SyncSize();
  PaintFrame(canvas);
  const TRect area = ItemArea();
  const TRect visible = Bounds(area.Left, area.Top, FModel.VisibleWidth(), FModel.VisibleHeight());
  TClipGuard clip(canvas, visible);
  // Only the rows in view are drawn: the top one, the whole ones and the partly visible last one.
  const int count = FModel.Count();
  // With 10 items, top index 2 and 5 whole rows, last is 7: the five whole rows and a partial one.
  // An empty list gives -1 and the loop does not run.
  const int last = std::min(count, FModel.TopIndex() + FModel.VisibleCount() + 1) - 1;
  PaintBackground(canvas, last);
  for (int i = FModel.TopIndex(); i <= last; ++i) {
    TRect row = FModel.RowRect(i).Offset(area.Left, area.Top);
    // Owner drawing applies only to the fixed style without columns; other lists get the standard
    // rows.
    if (FModel.Style() == lbOwnerDrawFixed && FModel.Columns() == 0)
      DrawOwnerItem(canvas, i, row);
    else
      DrawItem(canvas, i, row);
  }
}

void TCustomXPListBox::PaintFrame(TCanvas& canvas) {
  if (FBorderStyle != bsSingle) return;
  const int look = GetLookMode();
  const TRect whole{0, 0, width(), height()};
  if (look == 0) {
    DrawSunkenEdge(canvas, whole);
    return;
  }
  TColor outer = BorderColor(), inner = XPColors().Window;
  // Both colours are handed over for the themed look to replace; the values set above serve the
  // remaining look.
  if (look == 2) GetThemedEditColors(true, false, inner, outer);
  canvas.FrameRect(whole, outer);
  canvas.FrameRect(whole.Inflated(-1, -1), inner);
}

void TCustomXPListBox::PaintBackground(TCanvas& canvas, int /*lastDrawn*/) {
  const TRect area = ItemArea();
  // Everything rows leave uncovered, below and beside them, takes the background.
  canvas.FillRect(area, isEnabled() ? XPColors().Window : XPColors().BtnHighlight);
  // With no current item there is no row to carry the focus rectangle, so it goes where the first
  // row would be. Rows are painted afterwards, so this mainly serves an empty list.
  if (hasFocus() && FModel.ItemIndex() < 0 && FModel.TopIndex() == 0) {
    TRect first = Bounds(area.Left, area.Top, FModel.VisibleWidth(), FModel.ItemHeight());
    DrawFocusRect(canvas, first);
  }
}

void TCustomXPListBox::DrawItem(TCanvas& canvas, int index, const TRect& row) {
  const TXPColors& xp = XPColors();
  if (FModel.UseCheckBoxes()) DrawCheckBox(canvas, index, row);
  TRect r = row;
  // The selection colour starts after the check column, so the box keeps the plain background.
  r.Left += FModel.CheckColumnWidth();
  const bool selected = FModel.Selected(index);
  TColor back, text;
  if (isEnabled()) {
    back = selected ? xp.Highlight : xp.Window;
    text = selected ? xp.HighlightText : FontColor();
  } else {
    back = selected ? xp.Shadow : xp.BtnHighlight;
    text = selected ? xp.BtnHighlight : xp.Shadow;
  }
  canvas.FillRect(r, back);
  TRect textRect = r;
  textRect.Left += 2;
  if (FModel.Columns() > 0) textRect.Right -= 2;
  DrawControlText(canvas, textRect, QString::fromStdString(FModel.Items().Get(index)), ControlFont(), text,
                  taLeftJustify, tlCenter, tfNoPrefix, elNone);
  if (hasFocus() && index == FModel.ItemIndex()) {
    TRect focus = r;
    // A row can reach past the visible width; limiting the rectangle keeps its right side in view.
    focus.Right = std::min(focus.Right, ItemArea().Left + FModel.VisibleWidth());
    DrawFocusRect(canvas, focus);
  }
}

void TCustomXPListBox::DrawOwnerItem(TCanvas& canvas, int index, const TRect& row) {
  // Without a handler the row shows only the background.
  if (!OnDrawItem) return;
  TOwnerDrawState state = 0;
  if (FModel.Selected(index)) state |= odSelected;
  if (!isEnabled()) state |= odDisabled;
  if (FModel.State(index) == cbChecked) state |= odChecked;
  // This marks the current item whether or not the list has the keyboard focus, unlike the
  // rectangle in DrawItem.
  if (index == FModel.ItemIndex()) state |= odFocused;
  if (index == FModel.HotItem()) state |= odHotLight;
  OnDrawItem(this, canvas, index, row, state);
}

void TCustomXPListBox::DrawCheckBox(TCanvas& canvas, int index, const TRect& row) {
  const int look = GetLookMode();
  const TRect cell{row.Left, row.Top, row.Left + FModel.CheckColumnWidth(), row.Bottom};
  canvas.FillRect(cell, isEnabled() ? XPColors().Window : XPColors().BtnHighlight);
  const TCheckBoxState mark = FModel.State(index);
  const bool disabled = !isEnabled(), pressed = index == FModel.PressedItem(), hot = index == FModel.HotItem();
  const TSize size = GetCheckBoxSize();
  // Centres the box in the row: with a row from 20 to 36 and a box 13 high, the top is (56 - 13) /
  // 2 = 21.
  const int top = (cell.Top + cell.Bottom - size.cy) / 2;
  if (look == 2) {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = QRect(cell.Left + 1, top, size.cx, size.cy);
    // initFrom copies the focus and hover state of the whole list, which would light up every box;
    // hover is added back just for the hot row.
    opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    opt.state |= mark == cbChecked ? QStyle::State_On : mark == cbGrayed ? QStyle::State_NoChange : QStyle::State_Off;
    if (pressed) opt.state |= QStyle::State_Sunken;
    if (hot) opt.state |= QStyle::State_MouseOver;
    QPainter& p = canvas.Painter();
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
  } else if (look == 1) {
    // Disabled wins over pressed, and pressed over hot. The skin stacks 13-pixel images, four
    // states for each mark: a hot checked box is 1 + 4 = 5, so its image starts at 65.
    const int state = disabled ? 3 : pressed ? 2 : hot ? 1 : 0;
    const int index13 = state + (mark == cbChecked ? 4 : mark == cbGrayed ? 8 : 0);
    DrawNineGrid(Bounds(cell.Left, (cell.Top + cell.Bottom - 13) / 2, 13, 13), {0, 0, 13, 13},
                 Bounds(0, 13 * index13, 13, 13), canvas, PremultipliedSkin("XPCHECKBOX"), true);
  } else {
    const TPoint glyph = GetCheckGlyphSize();
    TRect box = Bounds(cell.Left + 1, (cell.Top + cell.Bottom - glyph.Y) / 2, glyph.X, glyph.Y);
    DrawClassicCheckBox(canvas, box, mark != cbUnchecked, mark == cbGrayed, disabled || mark == cbGrayed, pressed);
  }
}

// ---- input ----

void TCustomXPListBox::keyPressEvent(QKeyEvent* event) {
  SyncSize();
  const int vk = VirtualKeyFromQt(event->key());
  const TShiftState shift = ShiftFromQt(event->modifiers());
  // The model sees the key first as a command; only a key it does not take goes on as typed text.
  if (vk && FModel.KeyDown(vk, shift)) {
    event->accept();
    return;
  }
  // Backspace is passed as its own character, so the model gets it whatever text the platform
  // attaches to the key.
  const QString text = vk == vkBack ? QString(QChar(vkBack)) : event->text();
  const std::u16string chars(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
  // Combinations with Ctrl or Alt are not typed text and go on to the base class.
  if (!chars.empty() && !(shift & (ssCtrl | ssAlt)) && FModel.KeyPress(chars)) {
    event->accept();
    return;
  }
  TXPCustomControl::keyPressEvent(event);
}

void TCustomXPListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  SyncSize();
  setFocus(Qt::MouseFocusReason);
  FModel.MouseDown(AreaPoint(event->position()), ShiftFromQt(event->modifiers()));
}

void TCustomXPListBox::mouseMoveEvent(QMouseEvent* event) {
  SyncSize();
  // This tests the whole widget, frame included, while the point passed with it is relative to the
  // item area and can be negative even when inClient is true.
  const bool inClient = rect().contains(event->position().toPoint());
  FModel.MouseMove(AreaPoint(event->position()), inClient);
}

void TCustomXPListBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FModel.MouseUp(AreaPoint(event->position()), rect().contains(event->position().toPoint()));
}

void TCustomXPListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends the double-click event in place of the second press, so the press is replayed for the
  // model before the owner is told.
  mousePressEvent(event);
  if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick();
}

void TCustomXPListBox::wheelEvent(QWheelEvent* event) {
  SyncSize();
  // Ctrl must be the only modifier held; Ctrl with Shift does not count.
  const bool ctrlOnly = event->modifiers() == Qt::ControlModifier;
  FModel.MouseWheel(event->angleDelta().y(), ctrlOnly, QApplication::wheelScrollLines(), AreaPoint(event->position()));
  // Accepted even when the list cannot scroll further, so a scrolling parent does not move
  // instead.
  event->accept();
}

void TCustomXPListBox::leaveEvent(QEvent* event) {
  TXPCustomControl::leaveEvent(event);
  FModel.MouseLeave();
}

void TCustomXPListBox::focusInEvent(QFocusEvent* event) {
  TXPCustomControl::focusInEvent(event);
  // The focus rectangle is part of the painting, so gaining focus, like losing it, needs a
  // repaint.
  update();
}

void TCustomXPListBox::focusOutEvent(QFocusEvent* event) {
  TXPCustomControl::focusOutEvent(event);
  update();
}

void TCustomXPListBox::resizeEvent(QResizeEvent* event) {
  TXPCustomControl::resizeEvent(event);
  LayoutChildren();
}

void TCustomXPListBox::changeEvent(QEvent* event) {
  TXPCustomControl::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    FVBar->setEnabled(isEnabled());
    FHBar->setEnabled(isEnabled());
    update();
  } else if (event->type() == QEvent::FontChange) {
    // Row height and widest text are measured with the font, so both are worked out again before
    // the repaint.
    FModel.RecomputeItemHeight();
    FModel.UpdateWidestText();
    update();
  }
}

}  // namespace controls
