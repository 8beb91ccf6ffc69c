/*
 * Joins the combo box model to Qt: the widget turns events into model calls, and the model answers
 * through callbacks set in the constructor for focus, event filter, tooltip and repainting. With
 * the list closed, keys run through keyPressEvent; with it open, ComboEvent catches them first and
 * FilterEvent watches the mouse across the application. The popup reports clicks back through
 * OnClick and CloseUp. The popup must exist before the model, which is built on it, and the list
 * must be closed before the model is destroyed.
 */
#include "controls/xp_combo_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

#include "controls/draw_utils.h"
#include "controls/event_guard.h"
#include "controls/look.h"
#include "controls/skins.h"

namespace controls {

namespace {

// Screen coordinates are the common ground here: the combo box, the popup and the filtered mouse
// positions are all given to the model in them.
TRect ScreenRectOf(const QWidget* w) {
  const QPoint origin = w->mapToGlobal(QPoint(0, 0));
  return Bounds(origin.x(), origin.y(), w->width(), w->height());
}

// The casts cut toward zero, so 10.7 becomes 10 and -0.5 becomes 0.
TPoint GlobalPoint(const QPointF& p) { return {static_cast<int>(p.x()), static_cast<int>(p.y())}; }

}  // namespace

// ---- TXPPopupListBox ----

TXPPopupListBox::TXPPopupListBox(TXPCustomComboBox* combo, bool tallerFrame)
    : TCustomXPListBox(combo), FCombo(combo), FTallerFrame(tallerFrame) {
  // The flags make the list a window of its own, so the parent's edges do not clip it. Refusing
  // focus here, showing without activation and Qt::NoFocus work together: if the list took the
  // focus, the combo box would get focusOutEvent and report FocusLost.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // A click on the list's bars must not move the focus away from the combo box: that would close the list.
  VerticalBar()->FocusOwner = combo;
  HorizontalBar()->FocusOwner = combo;
  hide();
}

int TXPPopupListBox::FrameWidth() const {
  // The extra pixel needs both a look mode other than 0 and the taller-frame choice; PaintFrame
  // fills it with a second ring.
  return SystemBorderWidth + (GetLookMode() != 0 && FTallerFrame ? 1 : 0);
}

void TXPPopupListBox::PaintFrame(TCanvas& canvas) {
  const TRect whole{0, 0, width(), height()};
  canvas.FrameRect(whole, BorderColor());
  // The inner ring is in the window colour, so a taller frame still shows a single dark line with
  // a light gap inside it.
  if (FrameWidth() > 1) canvas.FrameRect(whole.Inflated(-1, -1), XPColors().Window);
}

// Copies the combo box's font and colour at each opening, as they may have changed since the last
// one. The item height is recomputed last because it depends on the font just set.
void TXPPopupListBox::PrepareShow() {
  QFont f = FCombo->font();
  // The combo box's font may carry the hot-track underline; without this the items would all be
  // underlined.
  if (FCombo->HotTrack()) f.setUnderline(false);
  setFont(f);
  SetFontColor(FCombo->FontColor());
  Model().RecomputeItemHeight();
}

void TXPPopupListBox::ShowAt(const TRect& screenBounds) {
  // The geometry comes first so that the children are laid out for the new size before the window
  // appears.
  setGeometry(ToQRect(screenBounds));
  LayoutChildren();
  show();  // a tool window that stays on top: no raise needed
}

// A hidden list gives an empty rectangle, so its last position cannot count as part of the list.
TRect TXPPopupListBox::ScreenRect() const { return isVisible() ? ScreenRectOf(this) : TRect{}; }

void TXPPopupListBox::mousePressEvent(QMouseEvent* event) {
  // The list never takes the focus: the item under the pointer becomes current, nothing more.
  if (event->button() != Qt::LeftButton) return;
  SyncSize();
  Model().MouseDown(AreaPoint(event->position()), 0);
}

void TXPPopupListBox::mouseMoveEvent(QMouseEvent* event) {
  TCustomXPListBox::mouseMoveEvent(event);
  // While the button is held, the base class has already handled the move, and hot tracking must
  // not change the item a second time.
  if (Model().MouseIsDown()) return;
  // Hot tracking: the item under the pointer becomes current without a click and without scrolling.
  const int i = Model().ItemAtPos(AreaPoint(event->position()), false);
  // A position off the items leaves the current item as it is: -1, or an index equal to Count, is
  // refused.
  if (i >= 0 && i < Model().Count() && rect().contains(event->position().toPoint())) Model().SetItemIndexFromHotTrack(i);
}

void TXPPopupListBox::mouseReleaseEvent(QMouseEvent* event) {
  // The base class finishes its own release handling first, while the list is still open; then the
  // combo box closes it with the accepting argument.
  TCustomXPListBox::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) FCombo->Combo().CloseUp(true);
}

// ---- TXPCustomComboBox ----

TXPCustomComboBox::TXPCustomComboBox(QWidget* parent, TComboBoxVariant variant)
    : TXPCustomComboBox(parent, variant, [&variant](TXPCustomComboBox* combo) {
        // Capturing the parameter by reference holds because the other constructor calls the
        // factory before it returns and does not keep it.
        return new TXPPopupListBox(combo, variant.XPLooksTallerFrame);
      }) {}

TXPCustomComboBox::TXPCustomComboBox(QWidget* parent, TComboBoxVariant variant, const TPopupFactory& makePopup)
    : TXPCustomButtonEdit(parent), FButton2(new TXPEditButton(this)) {
  // The factory runs while FCombo is still null, so neither it nor the popup's constructor may use
  // Combo().
  FPopup = makePopup(this);
  FCombo = std::make_unique<TXPComboBoxModel>(Model(), *FPopup, variant);
  TXPComboBoxModel& m = *FCombo;
  m.ComboScreenRect = [this] { return ScreenRectOf(this); };
  m.ItemWidth = [this](int i) { return GetItemWidth(i); };
  m.TakeFocus = [this] {
    if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
  };
  // The flag makes repeated requests harmless: the filter is installed once per opening and
  // removed once. It sits on the application object, so it sees events for other widgets too.
  m.SetHooks = [this](bool down) {
    if (down == FFilterInstalled) return;
    FFilterInstalled = down;
    if (down)
      qApp->installEventFilter(this);
    else
      qApp->removeEventFilter(this);
  };
  // Calls must alternate: a second "off" in a row would save the text already emptied and lose the
  // real tooltip.
  m.SwitchHints = [this](bool off) {
    if (off) {
      FSavedToolTip = toolTip();
      setToolTip(QString());
    } else {
      setToolTip(FSavedToolTip);
    }
  };
  // Calls the edit's method by name, because this class's override ignores hot-track changes while
  // the list is down.
  m.HotTrackOff = [this] { TCustomXPEdit::HotTrackChanged(false); };
  m.Repaint = [this] { update(); };
  FPopup->OnClick = [this] { FCombo->ListClicked(); };
  FButton2->hide();
  PlaceButtons();
}

TXPCustomComboBox::~TXPCustomComboBox() {
  FCombo->CloseUp(false);  // the filter goes before the combo box does
  // The popup is a child widget and outlives FCombo, which goes with the members; a click arriving
  // in between must not reach the deleted model.
  FPopup->OnClick = nullptr;
}

void TXPCustomComboBox::SetText(const std::string& value) {
  FCombo->SetText(QString::fromStdString(value).toStdU16String());
}

void TXPCustomComboBox::SetShowButton2(bool value) {
  if (value == FCombo->ShowButton2) return;
  // The flag is stored first because UpdateButtonVisibility reads it to decide whether the button
  // shows.
  FCombo->ShowButton2 = value;
  UpdateButtonVisibility();
  update();
}

// Measures in the combo box's font, which PrepareShow gives to the list as well. An index out of
// range or an empty item has width 0.
int TXPCustomComboBox::GetItemWidth(int index) const {
  if (index < 0 || index >= FCombo->Items().Count()) return 0;
  const std::string s = FCombo->Items().Get(index);
  return s.empty() ? 0 : QFontMetrics(font()).horizontalAdvance(QString::fromStdString(s));
}

int TXPCustomComboBox::GetPreferredWidth() const {
  // isVisibleTo(this) is true for a button that would show once the combo box does, so the width
  // is right before the first show.
  return TXPCustomButtonEdit::GetPreferredWidth() + (FButton2->isVisibleTo(this) ? FButton2->width() : 0);
}

// ---- buttons ----

void TXPCustomComboBox::PlaceButtons() {
  // The look's scroll bar size is the default width; in look mode 2 a variant may take the style's
  // own measure instead, unless that is zero or negative.
  int w = XPColors().ScrollBarSize;
  if (GetLookMode() == 2 && FCombo && FCombo->Variant().ThemedButtonWidth) {
    const int themed = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (themed > 0) w = themed;
  }
  // Inside the border at the right end: the second button last, the drop button before it.
  const TRect client = ClientRect();
  const int bw = BorderWidth();
  // For a client area 120 by 22, a border of 1 and w = 16, right is 119 and h is 20. The second
  // button starts at 103 and the drop button at 87, or at 103 when it stands alone. A height too
  // small for the borders gives 0, not a negative number.
  const int right = client.Right - bw, top = client.Top + bw, h = std::max(0, client.Height() - 2 * bw);
  const bool second = FButton2->isVisibleTo(this);
  FButton2->setGeometry(right - w, top, w, h);
  Button()->setGeometry(right - w - (second ? w : 0), top, w, h);
}

TRect TXPCustomComboBox::GetTextRect() const {
  TRect r = TXPCustomButtonEdit::GetTextRect();
  if (FCombo && FCombo->ShowButton2 && FButton2->isVisibleTo(this)) r.Right -= FButton2->width();
  return r;
}

TRect TXPCustomComboBox::GetButtonRect() const {
  TRect r = TXPCustomButtonEdit::GetButtonRect();
  if (FButton2->isVisibleTo(this)) {
    TRect b2 = FromQRect(FButton2->geometry());
    // An empty rectangle must not enter the union below: one at 0, 0 would stretch the result to
    // the control's corner.
    if (r.IsEmpty()) return b2;
    r = {std::min(r.Left, b2.Left), std::min(r.Top, b2.Top), std::max(r.Right, b2.Right), std::max(r.Bottom, b2.Bottom)};
  }
  return r;
}

void TXPCustomComboBox::UpdateButtonVisibility() {
  if (FButton2 && FCombo) {
    const bool show = ButtonShouldShow(FButton2, FCombo->ShowButton2);
    // A change in the second button moves the drop button too, so the buttons are placed again
    // after both visibilities are settled. Otherwise only the base class has work to do.
    if (show != FButton2->isVisibleTo(this)) {
      FButton2->setVisible(show);
      TXPCustomButtonEdit::UpdateButtonVisibility();
      PlaceButtons();
      return;
    }
  }
  TXPCustomButtonEdit::UpdateButtonVisibility();
}

void TXPCustomComboBox::EditButtonClicked(TXPEditButton* button) {
  if (button == FButton2)
    FCombo->ClickButton2();
  else
    FCombo->ClickDropButton();
}

QImage TXPCustomComboBox::GetButtonGlyph(TXPEditButton* button) const {
  return SkinImage(button == FButton2 ? GetEllipsisGlyph() : GetComboGlyph());
}

void TXPCustomComboBox::DrawButton(TCanvas& canvas, TXPEditButton* button) {
  if (button == FButton2 || GetLookMode() != 2) {
    TXPCustomButtonEdit::DrawButton(canvas, button);
    return;
  }
  PaintParentBackgroundEx(button, canvas);
  // An idle transparent combo box shows just the parent's background here, with no button face or
  // arrow.
  if (Transparent() && !hasFocus() && !MouseOver() && !button->MouseOver()) return;
  QStyleOptionToolButton opt;
  opt.initFrom(button);
  opt.rect = QRect(0, 0, button->width(), button->height());
  const int state = button->DrawState();
  if (state == 3) opt.state |= QStyle::State_Sunken;
  if (state == 2) opt.state |= QStyle::State_MouseOver;
  QPainter& p = canvas.Painter();
  style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, button);
  // The arrow gets 4 pixels of room on each side: a 16 by 20 button leaves it 8 by 12.
  opt.rect = opt.rect.adjusted(4, 4, -4, -4);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, &p, button);
}

void TXPCustomComboBox::DrawButtonGlyph(TCanvas& canvas, TXPEditButton* button, const TRect& rect) {
  if (button != FButton2 && GetLookMode() == 2) return;  // the themed drop button carries its own arrow
  TXPCustomButtonEdit::DrawButtonGlyph(canvas, button, rect);
}

// ---- painting ----

void TXPCustomComboBox::DrawEditText(TCanvas& canvas, const TRect& rect, const TEditColors& colors) {
  if (!FCombo->IsListStyle() || !hasFocus() || FCombo->DroppedDown()) {
    TCustomXPEdit::DrawEditText(canvas, rect, colors);
    return;
  }
  // A list style with the focus shows its item selected, framed by a focus rectangle.
  const TRect band = rect.Inflated(0, 1);
  // A transparent control gets no highlight band, so its text keeps the normal colour; the
  // highlight text colour might not be readable on the parent's background.
  const bool plain = Transparent();
  if (!plain) canvas.FillRect(band, XPColors().Highlight);
  DrawControlText(canvas, rect, TextW(), ControlFont(), plain ? colors.Text : XPColors().HighlightText, taLeftJustify,
                  tlCenter, tfNoPrefix, elNone);
  DrawFocusRect(canvas, band.Inflated(1, 1));
}

void TXPCustomComboBox::HotTrackChanged(bool entering) {
  // The hot look stays as it was while the list is open, even when the pointer leaves the box for
  // the list.
  if (FCombo && FCombo->DroppedDown()) return;
  TCustomXPEdit::HotTrackChanged(entering);
}

// ---- input ----

bool TXPCustomComboBox::event(QEvent* event) {
  return GuardEvent([&] { return ComboEvent(event); });
}

// Runs ahead of QWidget::event, which would use Tab to move the focus and send other keys to
// keyPressEvent. With the list down, keys other than Tab end here, used or not; Tab closes the
// list and then takes the normal path.
bool TXPCustomComboBox::ComboEvent(QEvent* event) {
  if (FCombo && FCombo->DroppedDown()) {
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
          // The focus moves on, which closes the list: Tab stays the form's.
          FCombo->CloseUp(false);
          break;
        }
        KeyWhileDown(key);
        return true;
      }
      case QEvent::ShortcutOverride:
        event->accept();  // Enter and Escape belong to the list, not to the form's buttons
        return true;
      case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        FPopup->Model().MouseWheel(wheel->angleDelta().y(), wheel->modifiers() == Qt::ControlModifier,
                                   QApplication::wheelScrollLines(), {-1, -1});
        return true;
      }
      default: break;
    }
  }
  return TXPCustomButtonEdit::event(event);
}

// Offers the key to the list first and, if it is not used, passes its text to KeyPress. Typing "a"
// tries the code of A, then the text "a"; a comma has no code here and goes straight to the text.
// Backspace skips the list and travels as a character.
void TXPCustomComboBox::KeyWhileDown(QKeyEvent* event) {
  const int vk = VirtualKeyFromQt(event->key());
  const TShiftState shift = ShiftFromQt(event->modifiers());
  if (vk && vk != vkBack && FCombo->ListKeyDown(vk, shift)) return;
  const QString text = vk == vkBack ? QString(QChar(vkBack)) : event->text();
  if (!text.isEmpty() && !(shift & (ssCtrl | ssAlt)))
    FCombo->KeyPress(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

bool TXPCustomComboBox::eventFilter(QObject* watched, QEvent* event) {
  return GuardEvent([&] { return FilterEvent(watched, event); });
}

// Returning true swallows the event before its target widget sees it, so the model decides whether
// a click goes through. Press, release and double click take the same call; other mouse buttons
// and activation changes pass on.
bool TXPCustomComboBox::FilterEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) return FCombo->MouseHookButton(GlobalPoint(mouse->globalPosition()));
      break;
    }
    case QEvent::MouseMove:
      return FCombo->MouseHookMove(GlobalPoint(static_cast<QMouseEvent*>(event)->globalPosition()));
    case QEvent::ApplicationStateChange:
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
      FCombo->ApplicationActivationChanged();
      break;
    default: break;
  }
  return TXPCustomButtonEdit::eventFilter(watched, event);
}

// The order decides who gets a key: the form's keys, then the edit, then the model's KeyDown, then
// the base class, and last the text for KeyPress. Moving a step would let one of them take keys
// meant for a later one.
void TXPCustomComboBox::keyPressEvent(QKeyEvent* event) {
  const int vk = VirtualKeyFromQt(event->key());
  const TShiftState shift = ShiftFromQt(event->modifiers());
  if ((vk == vkReturn && shift == ssCtrl) || (vk == vkReturn && shift == 0) || vk == vkEscape || vk == vkTab) {
    TXPCustomButtonEdit::keyPressEvent(event);  // Ctrl+Enter clicks the second button; the rest is the form's
    return;
  }
  const bool altArrow = (vk == vkUp || vk == vkDown) && (shift & ssAlt);
  if (vk && vk != vkBack) {
    // Alt+Up and Alt+Down skip the edit unless the variant says otherwise, so that the model's
    // KeyDown gets them; plain arrows try the edit first.
    if (FCombo->Style() == csDropDown && !Model().ReadOnly &&
        (!altArrow || FCombo->Variant().EditKeysBeforeAltArrows) && Model().KeyDown(vk, shift)) {
      event->accept();
      return;
    }
    if (FCombo->KeyDown(vk, shift)) {
      event->accept();
      return;
    }
    // A character typed into the drop-down style goes to the type-ahead below, not straight into the edit.
    const bool typing = !event->text().isEmpty() && event->text()[0].isPrint() && !(shift & (ssCtrl | ssAlt));
    if (!typing && (FCombo->Style() == csDropDown || Model().ReadOnly)) {
      TXPCustomButtonEdit::keyPressEvent(event);
      return;
    }
  }
  // Of the Ctrl keys in this style, those without a virtual key code and Ctrl+Backspace get this
  // far; the rest have left above.
  if (shift == ssCtrl && FCombo->Style() == csDropDown) {
    TXPCustomButtonEdit::keyPressEvent(event);  // clipboard keys
    return;
  }
  const QString text = vk == vkBack ? QString(QChar(vkBack)) : event->text();
  if (!text.isEmpty() && !(shift & (ssCtrl | ssAlt)) &&
      FCombo->KeyPress(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())))) {
    event->accept();
    return;
  }
  // An ignored key event goes on to the parent widget, so the form can still use it.
  event->ignore();
}

void TXPCustomComboBox::mousePressEvent(QMouseEvent* event) {
  if (FCombo->IsListStyle() && event->button() == Qt::LeftButton) {
    // In a list style the press takes the focus and nothing more; the drop waits for
    // mouseReleaseEvent.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    return;
  }
  TXPCustomButtonEdit::mousePressEvent(event);
}

void TXPCustomComboBox::mouseReleaseEvent(QMouseEvent* event) {
  // A click (the button coming up over the box) drops a list style down; on the press, the release that
  // follows would already count as a click outside the list.
  if (FCombo->IsListStyle() && event->button() == Qt::LeftButton) {
    // Letting go outside the box cancels the click.
    if (rect().contains(event->position().toPoint())) FCombo->DropDownRequest();
    return;
  }
  if (event->button() == Qt::LeftButton) FCombo->ForgetClosedByClick();
  TXPCustomButtonEdit::mouseReleaseEvent(event);
}

void TXPCustomComboBox::mouseMoveEvent(QMouseEvent* event) {
  if (FCombo->IsListStyle()) {
    setCursor(Qt::ArrowCursor);  // nothing to select in a list style
    return;
  }
  TXPCustomButtonEdit::mouseMoveEvent(event);
}

void TXPCustomComboBox::contextMenuEvent(QContextMenuEvent* event) {
  if (FCombo->IsListStyle()) return;  // a list style has no edit menu
  TXPCustomButtonEdit::contextMenuEvent(event);
}

void TXPCustomComboBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // Other styles ignore the double click itself, but the release that follows it still reaches
  // mouseReleaseEvent.
  if (FCombo->Style() == csDropDown) TXPCustomButtonEdit::mouseDoubleClickEvent(event);
}

void TXPCustomComboBox::wheelEvent(QWheelEvent* event) {
  // Integer division keeps whole wheel notches of 120: 200 becomes 120, -200 becomes -120, and 60
  // becomes 0.
  if (FCombo->MouseWheel(event->angleDelta().y() / 120 * 120))
    event->accept();
  else
    TXPCustomButtonEdit::wheelEvent(event);
}

void TXPCustomComboBox::focusOutEvent(QFocusEvent* event) {
  TXPCustomButtonEdit::focusOutEvent(event);
  // Opening the list never causes this, since the list does not take the focus.
  FCombo->FocusLost();
}

void TXPCustomComboBox::resizeEvent(QResizeEvent* event) {
  TXPCustomButtonEdit::resizeEvent(event);
  // The buttons hang on the right edge, so each new size moves them.
  PlaceButtons();
}

void TXPCustomComboBox::changeEvent(QEvent* event) {
  TXPCustomButtonEdit::changeEvent(event);
  // The list is a separate window and would stay open over a disabled combo box.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) FCombo->CloseUp(false);
  if (event->type() == QEvent::FontChange) PlaceButtons();
}

}  // namespace controls
