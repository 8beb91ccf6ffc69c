/*
 * Sets up the grid's combo box and paints its button. The constructor hands the base the grid
 * variant and a factory for TXPDXPopupListBox; PopupList() casts down unchecked and so relies on
 * that factory. DrawButton passes the button's size and pressed state on to DrawGridComboButton.
 */
#include "controls/xp_dx_combo_box.h"

#include "controls/classic_draw.h"

namespace controls {

TXPDXCustomComboBox::TXPDXCustomComboBox(QWidget* parent)
    : TXPDXEditOf<TXPCustomComboBox>(parent, TComboBoxVariant::Grid(), TPopupFactory([](TXPCustomComboBox* combo) {
                                       return static_cast<TXPPopupListBox*>(new TXPDXPopupListBox(combo));
                                     })) {}

void TXPDXCustomComboBox::DrawButton(TCanvas& canvas, TXPEditButton* button) {
  DrawGridComboButton(canvas, {0, 0, button->width(), button->height()}, button->DrawState() == 3);
}

void DrawGridComboButton(TCanvas& canvas, const TRect& rect, bool pressed) {
  if (rect.IsEmpty()) return;
  canvas.FillRect({rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, rtl::clBtnFace);
  TRect r{rect.Left + 1, rect.Top, rect.Right, rect.Bottom};
  if (r.IsEmpty()) return;
  canvas.FillRect(r, rtl::clBtnFace);
  DrawEdgeRing(canvas, r, pressed ? ekSunkenOuter : ekRaisedInner);
  r = r.Inflated(-1, -1);
  if (r.IsEmpty()) return;
  int c = r.Width() / 2;
  // An odd base lets the rows shrink by two down to a single pixel. A 17 x 17 button leaves r 14 x
  // 15, so c is 7 and the four rows are 7, 5, 3 and 1 wide.
  if (c % 2 == 0) ++c;
  int x = (r.Left + r.Right - c) / 2;
  int y = (r.Top + r.Bottom - c / 2) / 2;
  if (r.Height() % 2 != 0) --y;
  if (pressed) {
    ++x;
    ++y;
  }
  // Row by row, so that the triangle has exactly its corners (x, y), (x + c - 1, y), (x + c/2, y + c/2).
  for (int i = 0; i <= c / 2; ++i) canvas.FillRect({x + i, y + i, x + c - i, y + i + 1}, rtl::clBtnText);
}

}  // namespace controls
