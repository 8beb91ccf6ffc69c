#pragma once
// The grid's wide-string editors. TCustomXPDXEdit and TXPDXCustomButtonEdit are the owner-drawn edit and
// button edit with the classic sizes and frame in every look, no value snapshot, and "modified" meaning
// that the text differs from the one the editor was given (so an emptied cell is written back, an
// untouched one is not). TdxInplaceTreeListTextEditW is the text column's editor. DrawWideCellText draws a
// cell that is not being edited.

#include <QFont>
#include <QPainter>
#include <QString>
#include <utility>

#include "controls/xp_edit.h"

namespace controls {

// What the tree list's delegate needs of any of its wide-string editors.
class IGridInplaceEditor {
 public:
  virtual ~IGridInplaceEditor() = default;
  virtual void SetEditorText(const QString& text) = 0;
  virtual bool EditorModified() const = 0;
  virtual QString EditorText() const = 0;
};

// What the grid's editors add to an edit of the library.
template <class TBase>
class TXPDXEditOf : public TBase, public IGridInplaceEditor {
 public:
  template <class... TArgs>
  explicit TXPDXEditOf(QWidget* parent = nullptr, TArgs&&... args) : TBase(parent, std::forward<TArgs>(args)...) {
    this->resize(121, 21);
    this->SetBorderStyle(bsNone);
    this->SetAutoSize(true);
  }
  // The cell's text as the edit starts; what the edit shows then (after its character case) is the
  // text that "modified" compares with.
  void SetEditorText(const QString& text) override {
    this->SetTextW(text);
    this->Model().ClearUndo();
    FGivenText = this->TextW();
  }
  QString GivenText() const { return FGivenText; }
  // 0: the text shows; another character shows in place of each of its characters, and then the
  // clipboard gets nothing from the editor.
  char16_t PasswordChar() const { return this->Model().PasswordChar; }
  void SetPasswordChar(char16_t value) {
    this->Model().PasswordChar = value;
    this->update();
  }
  bool EditorModified() const override { return this->TextW() != FGivenText; }
  QString EditorText() const override { return this->TextW(); }
  // The grid's editors take no part in the dialogs' value snapshots.
  bool IsValueModified() const override { return false; }
  void SaveValue() override {}
  void Loaded() override {
    TBase::Loaded();
    this->Model().ClearUndo();
    FGivenText = this->TextW();
  }

 protected:
  int FrameLookMode() const override { return 0; }

 private:
  QString FGivenText;
};

class TCustomXPDXEdit : public TXPDXEditOf<TCustomXPEdit> {
  Q_OBJECT
 public:
  explicit TCustomXPDXEdit(QWidget* parent = nullptr) : TXPDXEditOf<TCustomXPEdit>(parent) {}
};

class TXPDXEdit : public TCustomXPDXEdit {
  Q_OBJECT
 public:
  using TCustomXPDXEdit::TCustomXPDXEdit;
};

using TXPDXEditButton = TXPEditButton;

class TXPDXCustomButtonEdit : public TXPDXEditOf<TXPCustomButtonEdit> {
  Q_OBJECT
 public:
  explicit TXPDXCustomButtonEdit(QWidget* parent = nullptr) : TXPDXEditOf<TXPCustomButtonEdit>(parent) {}
  // A push-button face in every look, then the glyph.
  void DrawButton(TCanvas& canvas, TXPEditButton* button) override;
  QImage GetButtonGlyph(TXPEditButton* button) const override;
  int PreferredWidth() const;
};

class TXPDXButtonEdit : public TXPDXCustomButtonEdit {
  Q_OBJECT
 public:
  using TXPDXCustomButtonEdit::TXPDXCustomButtonEdit;
};

// The text column's in-place editor while the tree list's wide-string support is on.
class TdxInplaceTreeListTextEditW : public TXPDXEdit {
  Q_OBJECT
 public:
  using TXPDXEdit::TXPDXEdit;
};

// The grid's view settings for drawing one cell's text.
struct TWideCellViewData {
  bool SkipDrawing = false;  // matches the caller's skip switch: both set, nothing is drawn
  bool InsetByTwo = false;   // the text rectangle is the cell less 2 on every side
  int LeftOffset = 1, TopOffset = 1, RightOffset = 1;
  int Alignment = 0;  // TTextAlignment
  int Layout = 1;     // TTextLayout
  bool WordWrap = false, EndEllipsis = false, MultiLine = false;
  QFont Font;
  rtl::TColor TextColor = rtl::clWindowText;
  rtl::TColor BrushColor = rtl::clNone;  // clNone: the cell is not filled
  // Measuring instead of drawing: the text height (and the line count when a line height is known) come back.
  bool Measure = false;
  int LineHeight = 0;
  int TextHeight = 0, LineCount = 0;
};

// The text rectangle of a cell under the view's settings.
QRect WideCellTextRect(const QRect& cell, const TWideCellViewData& view);
// Draws (or measures) a cell's text, exactly its characters; false when the skip switches are both set.
bool DrawWideCellText(QPainter& painter, const QRect& cell, const QString& text, bool skip, TWideCellViewData& view);

}  // namespace controls
