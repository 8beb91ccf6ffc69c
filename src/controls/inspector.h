#pragma once
// TInspector: the property inspector on a QTreeView over TInspectorModel, two columns (caption, value).
// Editing goes through the model (refused on categories and read-only rows) with the grid's editors: a
// text row edits in a button edit with its row's buttons, a memo row in a multi-line edit as tall as the
// row, a pick row in the grid combo box holding the row's items; a click on a check row's value toggles
// it; a popup row shows its control below the row. Category rows are bold; the owner decides what else
// is bold or silver through OnRowStyle.

#include <QAbstractItemModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>

#include "controls/inspector_model.h"
#include "controls/xp_dx_edit.h"

namespace controls {

// A text row's edit: the button edit with as many buttons as the row has, button 0 leftmost.
class TInspectorTextEdit : public TXPDXCustomButtonEdit {
  Q_OBJECT
 public:
  TInspectorTextEdit(QWidget* parent, int buttonCount);
  int ButtonCount() const { return static_cast<int>(FExtra.size()) + (ShowButton() ? 1 : 0); }
  TXPEditButton* ButtonAt(int index) const;
  std::function<void(int index)> OnIndexedButtonClick;
  TRect GetTextRect() const override;
  void EditButtonClicked(TXPEditButton* button) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceExtraButtons();
  std::vector<TXPEditButton*> FExtra;  // the buttons before the last one
};

class TInspectorItemModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TInspectorItemModel(TInspectorModel& rows, QObject* parent = nullptr);
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  TInspectorRow* RowOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TInspectorRow* row, int column) const;
  void Reset();

 private:
  TInspectorModel& FRows;
};

class TInspector;

class TInspectorDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TInspectorDelegate(TInspector* inspector);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 protected:
  // An editor's Tab, Return and Escape commit or close the edit from here.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  TInspector* FInspector;
  const QEvent* FPassingReturn = nullptr;
};

struct TInspectorRowStyle {
  bool Bold = false;
  bool Silver = false;
};

class TInspector : public QTreeView {
  Q_OBJECT
 public:
  // rows: the rows to show when they belong to somebody else (an option page's logic); else its own.
  explicit TInspector(QWidget* parent = nullptr, TInspectorModel* rows = nullptr);
  ~TInspector() override;
  TInspectorModel& Model() { return FRows; }
  TInspectorItemModel& ItemModel() { return FItems; }
  // The rows changed in the model: the view follows (expansion as the rows say).
  void RowsChanged();
  std::function<TInspectorRowStyle(const TInspectorRow& row)> OnRowStyle;
  // Tab in an open edit: its text goes into the row and, when this is set, this runs instead of the edit
  // moving on to the next row (the option page puts the focus on its group tree).
  std::function<void()> OnTab;
  TInspectorRowStyle RowStyle(const TInspectorRow& row) const;
  // An open in-place edit: its text into the row (the model's OnEdited), and the edit closed.
  void CommitEdit();
  QWidget* OpenEdit() const { return FEditor; }
  // Opens the row's in-place edit (a popup row: its popup); false for rows without one.
  bool OpenEditor(TInspectorRow* row);
  // The delegate's editor opened; a button of a text row's edit was clicked.
  void EditorOpened(QWidget* editor);
  void EditButtonClicked(QWidget* editor, int button);
  // Opens a popup row's control below the row (nothing for other rows); closes the open one.
  void ShowPopup(TInspectorRow* row);
  void ClosePopup();
  // The divider between captions and values: the mouse moves it (the model's DividerPos follows).
  int DividerX() const;  // in the viewport
  // Between the least caption width (the deepest row's indentation and a few characters) and the values'
  // least width; a view too narrow for both keeps the captions'.
  void SetDivider(int position);
  int LeastCaptionWidth() const;
  // After every mouse button release over the rows.
  std::function<void()> OnMouseUp;
  int DefaultRowHeight() const;
  QImage RenderToImage();

 protected:
  // The view's and its viewport's events end here: nothing thrown by a handler leaves them.
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void commitData(QWidget* editor) override;
  // The open popup going away closes it for its row; Escape in it closes it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FilterEvent(QObject* watched, QEvent* event);
  // Rows whose text wraps get their heights again (their text or the values' width changed).
  void RelayOutWrappedRows();
  TInspectorRow* FPopupRow = nullptr;
  QPointer<QWidget> FPopup;
  QPointer<QWidget> FEditor;  // the open in-place edit
  static constexpr int cDividerGrip = 3, cMinColumnWidth = 16, cLeastCaptionChars = 6;
  bool OnDivider(int x) const;
  bool FDividerDragging = false;
  int FDividerGrab = 0;  // the press's distance from the divider
  QPersistentModelIndex FPressed;  // the cell of the last press
  TInspectorModel FOwnRows;
  TInspectorModel& FRows;
  TInspectorItemModel FItems;
  TInspectorDelegate FDelegate;
  bool FSyncing = false;
  int FSeenSerial = -1;
};

}  // namespace controls
