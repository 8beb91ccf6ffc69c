#pragma once
// The grid's combo box: the form combo box (TXPCustomComboBox and its model) with the grid's differences
// (TComboBoxVariant::Grid()) and the grid editors' habits (classic sizes, "modified" against the given
// text). Its buttons are drawn the same classic way in every look, with a plain triangle and no glyph.
// TdxInplaceTreeListPickEditW and TdxInplaceTreeListDropDownEditW are the tree list's pick and drop-down
// column editors.

#include "controls/canvas.h"
#include "controls/xp_combo_box.h"
#include "controls/xp_dx_edit.h"

namespace controls {

// The grid combo's drop-down list: one pixel of frame in every look.
class TXPDXPopupListBox : public TXPPopupListBox {
  Q_OBJECT
 public:
  explicit TXPDXPopupListBox(TXPCustomComboBox* combo) : TXPPopupListBox(combo, false) {}
};

class TXPDXCustomComboBox : public TXPDXEditOf<TXPCustomComboBox> {
  Q_OBJECT
 public:
  explicit TXPDXCustomComboBox(QWidget* parent = nullptr);
  TXPDXPopupListBox* PopupList() const { return static_cast<TXPDXPopupListBox*>(TXPCustomComboBox::PopupList()); }
  bool Sorted() { return Combo().List().Sorted(); }
  void SetSorted(bool value) { Combo().List().SetSorted(value); }
  bool CaseSensitive() { return Combo().CaseSensitive(); }
  void SetCaseSensitive(bool value) { Combo().SetCaseSensitive(value); }

  void DrawButton(TCanvas& canvas, TXPEditButton* button) override;
  void DrawButtonGlyph(TCanvas&, TXPEditButton*, const TRect&) override {}
};

class TXPDXCombobox : public TXPDXCustomComboBox {
  Q_OBJECT
 public:
  using TXPDXCustomComboBox::TXPDXCustomComboBox;
};

class TdxInplaceTreeListPickEditW : public TXPDXCombobox {
  Q_OBJECT
 public:
  using TXPDXCombobox::TXPDXCombobox;
};

class TdxInplaceTreeListDropDownEditW : public TXPDXCombobox {
  Q_OBJECT
 public:
  using TXPDXCombobox::TXPDXCombobox;
};

// A grid combo button's face in rect: the leftmost column in the button face, a raised inner edge
// (pressed: a sunken outer one) around a filled middle, and a downward triangle in the button-text colour,
// one pixel right and down while pressed.
void DrawGridComboButton(TCanvas& canvas, const TRect& rect, bool pressed);

}  // namespace controls
