#pragma once
// The tree list without a window: nodes with a text per column, the visible column order, the
// multi-selection of nodes, and the cell-block selection on top of it (a rectangle of columns by rows that
// the mouse or Shift with the arrow keys spans), the cell colours of the four drawing styles, the copy of the
// block as tab-separated text, the key filter and the edited-and-changed check. No Qt here.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classlib/object.h"
#include "controls/geometry.h"
#include "rtl/colors.h"

namespace controls {

enum TSelectionDrawStyle { sdsDefault, sdsCellsOnly, sdsRowColumn, sdsSpreadsheet };

// A node is an object of the class library, so that scripts receive it in the tree list's events.
class TTreeListNode : public classlib::TObject {
  QL_DECLARE_CLASS(TTreeListNode)
 public:
  TTreeListNode* Parent() const { return FParent; }
  int Index() const;  // among its siblings
  int Level() const;
  bool HasChildren() const { return !FChildren.empty(); }
  int Count() const { return static_cast<int>(FChildren.size()); }
  TTreeListNode* Child(int i) const { return FChildren.at(static_cast<size_t>(i)).get(); }
  std::string Text(int column) const;
  void SetText(int column, const std::string& text);
  int ValueCount() const { return static_cast<int>(FTexts.size()); }
  int Serial() const { return FSerial; }  // creation order within its model
  bool Expanded = false;

 private:
  friend class TXPTreeListModel;
  TTreeListNode* FParent = nullptr;
  std::vector<std::string> FTexts;
  std::vector<std::unique_ptr<TTreeListNode>> FChildren;
  int FSerial = 0;
};

// Whoever shows the nodes hears of each change before and after it (an added or a deleted node; anything
// else as the whole list anew), so that a view follows row by row and what it holds stays where it was: the
// current cell, an open editor, a pressed cell.
class ITreeListNodesListener {
 public:
  virtual ~ITreeListNodesListener() = default;
  virtual void NodeAdding(TTreeListNode* parent, int index) = 0;  // parent nil: top level
  virtual void NodeAdded() = 0;
  virtual void NodeDeleting(TTreeListNode* node) = 0;
  virtual void NodeDeleted() = 0;
  virtual void NodesResetting() = 0;
  virtual void NodesReset() = 0;
};

class TXPTreeListModel {
 public:
  ITreeListNodesListener* NodesListener = nullptr;

  // ---- nodes and columns ----
  TTreeListNode* AddNode(TTreeListNode* parent, std::vector<std::string> texts);  // parent nil: top level
  void DeleteNode(TTreeListNode* node);
  void Clear();
  // Orders the siblings of every level (stable).
  void SortNodes(const std::function<bool(const TTreeListNode*, const TTreeListNode*)>& less);
  int Count() const { return static_cast<int>(FRoots.size()); }
  TTreeListNode* Node(int i) const;  // top-level node i, or nil
  std::vector<TTreeListNode*> DisplayedNodes() const;  // the rows shown, expanded children included
  int DisplayedRow(const TTreeListNode* node) const;   // -1 when hidden

  void SetColumns(int count);
  int ColumnCount() const { return FColumnCount; }
  void SetColumnVisible(int column, bool visible);
  int VisibleColumnCount() const { return static_cast<int>(FVisible.size()); }
  int ColumnAt(int position) const;   // the column at a visible position, or -1
  int PositionOf(int column) const;   // the visible position of a column, or -1
  void RemoveColumn(int column);

  // ---- the grid's multi-selection and focus ----
  bool IsSelected(const TTreeListNode* node) const { return FSelected.count(node) != 0; }
  void SetSelected(const TTreeListNode* node, bool selected);
  void ClearSelection() { FSelected.clear(); }
  int SelectedCount() const { return static_cast<int>(FSelected.size()); }
  TTreeListNode* FocusedNode() const { return FFocused; }
  int FocusedColumn() const { return FFocusedColumn; }  // a visible position, -1 none
  // The focus moved (rules of the block: Shift extends it from the anchor).
  void SetFocusedNode(TTreeListNode* node, bool shift);
  void SetFocusedColumn(int position, bool shift);
  void SelectAll();

  // ---- the block ----
  int FirstColumn() const { return FFirstCol; }
  int LastColumn() const { return FLastCol; }
  int AnchorColumn() const { return FAnchorCol; }
  int FirstColumnRow() const { return FFirstColRow; }
  int LastColumnRow() const { return FLastColRow; }
  int AnchorRow() const { return FAnchorRow; }
  int SelectedColumnCount() const;
  int SelectedColumn(int i) const;  // column index at visible position first + i, or -1
  std::vector<TTreeListNode*> SortedSelectedRows() const;  // tree order
  std::string GetSelectedCellText(int i, int j) const;
  void SetSelectedCellText(int i, int j, const std::string& text);
  std::string GetCellText(int column, int nodeIndex) const;  // a top-level node
  void SetCellText(int column, int nodeIndex, const std::string& text);
  bool InSelectedColumns(int position) const;
  bool IsCellInTextRange(int position, int nodeIndex) const;
  bool RectangularSelection = true;

  // ---- the mouse ----
  enum TButton { mbLeft, mbRight };
  // A press on a cell; false when the press must not reach the grid's own handling at all.
  bool MouseDown(TTreeListNode* node, int position, TButton button, bool shift, bool ctrl, bool doubleClick);
  void UpdateDragSelection(TTreeListNode* node, int position);
  // The release of a drag: true when the drag changed the selection (the grid's own release is skipped).
  bool MouseUp(TTreeListNode* node, int position);
  bool Dragging() const { return FDragging; }
  // The drag ends without a release (the view lost the mouse): the selection stays as it is.
  void CancelDrag() { FDragging = false; }
  struct TAutoScroll {
    enum TAction { asStop, asLeft, asRight, asUp, asDown } Action = asStop;
    int Interval = 0;
  };
  static TAutoScroll DragAutoScroll(TPoint cursor, const TRect& screenRect);

  // ---- painting ----
  TSelectionDrawStyle SelectionDrawStyle = sdsRowColumn;
  bool ShowOddRowColor = false;
  rtl::TColor OddRowColor = 0xFAFAFA;
  rtl::TColor BorderColor = rtl::clWindowFrame;
  bool Copying = false;
  struct TCellColors {
    rtl::TColor Background = rtl::clDefault, Text = rtl::clDefault;  // clDefault: the grid's own colour
  };
  TCellColors CellColors(const TTreeListNode* node, int position) const;
  // The owner's last word on a cell's colours.
  std::function<void(const TTreeListNode* node, int position, TCellColors& colors)> OnCustomDrawCell;

  // ---- copying, keys, edits ----
  std::string CopySelectionAsText() const;
  bool KeyDownSwallowed(int key, unsigned shift, bool editing) const;
  bool CharSwallowed(char16_t ch, bool editing) const;
  void BeginEdit();
  // Raises OnEditedAndChanged when the focused cell's text differs from the one at the start.
  bool EndEdit();
  std::function<void(TTreeListNode*)> OnEditedAndChanged;
  // Events that forms may assign; the control itself never raises them.
  std::function<void(TTreeListNode*, int, bool&)> OnCanChangeCellContents;
  std::function<void(bool&)> OnCanDeleteSelection, OnCanOverwriteSelection;
  std::function<void(TTreeListNode*, int, std::string&)> OnReadCellData;
  std::function<void(TTreeListNode*, int, const std::string&)> OnWriteCellData;
  std::function<void(TTreeListNode*, const std::vector<std::string>&, int)> OnUpdateNodeFromColumnStrings;

 private:
  void CollectDisplayed(const std::vector<std::unique_ptr<TTreeListNode>>& nodes, std::vector<TTreeListNode*>& out) const;
  void ForgetNode(const TTreeListNode* node);
  void RemoveNode(TTreeListNode* node);
  void SpanColumns(int anchorColumn, int anchorRow, int column, int row);
  std::vector<std::unique_ptr<TTreeListNode>> FRoots;
  int FNextSerial = 0;
  int FColumnCount = 0;
  std::vector<int> FVisible;  // visible position -> column index
  std::set<const TTreeListNode*> FSelected;
  TTreeListNode* FFocused = nullptr;
  int FFocusedColumn = -1;
  int FFirstCol = -1, FLastCol = -1, FAnchorCol = -1;
  int FFirstColRow = -1, FLastColRow = -1, FAnchorRow = -1;
  bool FDragging = false, FDragChanged = false, FDragUpdate = false;
  TTreeListNode* FDragAnchorNode = nullptr;
  int FDragAnchorCol = -1;
  std::string FTextBeforeEdit;
};

}  // namespace controls
