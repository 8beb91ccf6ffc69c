#pragma once
// TXPTreeList: the tree list on a QTreeView, with our own item model over TXPTreeListModel and a delegate
// that paints the cell-block selection in the four styles.

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include "controls/edit_model.h"
#include "controls/xp_control.h"
#include "controls/tree_list_model.h"
#include "controls/tree_list_sort.h"

namespace controls {

using rtl::TColor;

// The nodes for Qt's views. The first item model over a tree-list model follows its changes node by node.
class TXPTreeItemModel : public QAbstractItemModel, private ITreeListNodesListener {
  Q_OBJECT
 public:
  explicit TXPTreeItemModel(TXPTreeListModel& data, QObject* parent = nullptr);
  ~TXPTreeItemModel() override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  TTreeListNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TTreeListNode* node, int column) const;
  void SetHeaders(const QStringList& headers) { FHeaders = headers; }
  void Reset();

 private:
  void NodeAdding(TTreeListNode* parent, int index) override;
  void NodeAdded() override { endInsertRows(); }
  void NodeDeleting(TTreeListNode* node) override;
  void NodeDeleted() override { endRemoveRows(); }
  void NodesResetting() override { beginResetModel(); }
  void NodesReset() override { endResetModel(); }
  TXPTreeListModel& FData;
  QStringList FHeaders;
};

class TXPTreeList;

class TXPTreeListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TXPTreeListDelegate(TXPTreeList* list);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 protected:
  // While a combo editor's list is down, Enter and Escape are the list's: they close it, the edit goes on.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FilterEvent(QObject* watched, QEvent* event);
  TXPTreeList* FList;
  const QEvent* FPassingReturn = nullptr;
};

enum TTreeListColumnKind { tckText, tckPick, tckDropDown };
// The grid's looks: its frame is a sunken edge, a flat line in the shadow colour, or a line in BorderColor.
enum TTreeListLookAndFeel { lfStandard, lfFlat, lfUltraFlat };

// A column's settings that its editor takes.
struct TTreeListColumnSettings {
  // Text column
  TEditCharCase CharCase = ecNormal;
  int MaxLength = 0;
  bool OEMConvert = false;
  // Any column: the editor opens read-only: its text can be selected and copied, not changed, and a
  // combo's list does not drop down.
  bool ReadOnly = false;
  TTreeListColumnKind Kind = tckText;
  // Pick column: what its combo editor is handed (the items copied).
  std::vector<std::string> Items;
  bool Sorted = false;
  bool CaseSensitive = true;
};

class TXPTreeList : public QTreeView {
  Q_OBJECT
 public:
  // data: nodes that belong to somebody else (shown and edited here); else its own.
  explicit TXPTreeList(QWidget* parent = nullptr, TXPTreeListModel* data = nullptr);

  TXPTreeListModel& Model() { return FData; }
  TXPTreeItemModel& ItemModel() { return FItems; }
  void SetColumns(const QStringList& headers);
  // Nodes were added or removed in the model: the view follows.
  void NodesChanged();

  TSelectionDrawStyle SelectionDrawStyle() const { return FData.SelectionDrawStyle; }
  void SetSelectionDrawStyle(TSelectionDrawStyle value);
  bool RectangularSelection() const { return FData.RectangularSelection; }
  void SetRectangularSelection(bool value);
  TColor BorderColor() const { return FData.BorderColor; }
  void SetBorderColor(TColor value);
  void SetShowOddRowColor(bool value);
  void SetOddRowColor(TColor value);
  // The grid's own settings: a frame (bsSingle) in the look's manner, the parent's background behind the
  // rows, grid lines between the cells, the root's expand buttons, the tree's lines.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TTreeListLookAndFeel LookAndFeel() const { return FLookAndFeel; }
  void SetLookAndFeel(TTreeListLookAndFeel value);
  int BorderWidth() const;  // of the frame the look draws
  bool DrawTransparent() const { return FDrawTransparent; }
  void SetDrawTransparent(bool value);
  bool ShowGrid() const { return FShowGrid; }
  void SetShowGrid(bool value);
  bool ShowRoot() const { return rootIsDecorated(); }
  void SetShowRoot(bool value) { setRootIsDecorated(value); }
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool value);
  static constexpr TColor GridLineColor = rtl::clBtnFace, TreeLineColor = rtl::clGrayText;

  // Columns edited through the wide-string editors (on) or the view's plain line edit (off).
  bool WideStrings() const { return FWideStrings; }
  void SetWideStrings(bool value) { FWideStrings = value; }
  const TTreeListColumnSettings& ColumnSettings(int column) const;
  void SetColumnSettings(int column, const TTreeListColumnSettings& settings);

  // Sorting: a header click sorts by its column (again: the other way round), Shift+click adds a column.
  const std::vector<TSortColumn>& SortColumns() const { return FSortColumns; }
  void SortByColumn(int column, bool shift);
  void Sort();

  // An open cell editor's text into its cell, and the editor closed.
  void CommitEdit();

  // The grid's copy of the selected nodes: the block as tab-separated text on the clipboard.
  bool CopySelectionAsText();
  QImage RenderToImage();

 protected:
  // The view's and its viewport's events end here: nothing thrown by a handler leaves them.
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // A grid of cells (items selected one by one): Tab and Shift+Tab go from cell to cell along the rows.
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void UpdateFrame();
  // The drag ends without a release of its own (focus lost, hidden, Escape, a lost release): the capture
  // goes and the block stays as the drag left it.
  void EndDrag();
  void SyncSelectionToView();
  void DragAutoScroll();
  int VisualColumnAt(int x) const;
  void RestoreExpansion();
  TXPTreeListModel FOwnData;
  TXPTreeListModel& FData;
  TXPTreeItemModel FItems;
  bool FWideStrings = false;
  std::vector<TTreeListColumnSettings> FColumnSettings;
  std::vector<TSortColumn> FSortColumns;
  TXPTreeListDelegate FDelegate;
  QTimer FScrollTimer;
  bool FSyncing = false;
  bool FGrabbing = false;
  QPersistentModelIndex FPressedCurrent;  // the press was on the current cell
  TBorderStyle FBorderStyle = bsNone;
  TTreeListLookAndFeel FLookAndFeel = lfFlat;
  bool FDrawTransparent = false;
  bool FShowGrid = true;
  bool FShowLines = false;
};

}  // namespace controls
