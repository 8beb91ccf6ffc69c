/*
 * Keeps a tree of nodes with column texts, and on top of it a set of selected nodes, a focused
 * cell and a block given by two corners. Mouse and focus calls change the selection and the block,
 * and painting and copying read them back. Block columns are positions among the visible columns,
 * translated by ColumnAt when a text is needed, while block rows are indexes among siblings.
 * Parents own their children and everything else holds raw pointers, so a node has to be forgotten
 * before it is destroyed. Structural changes run between a pair of listener calls.
 */
#include "controls/tree_list_model.h"

#include <algorithm>

#include "controls/edit_model.h"
#include "rtl/message_dialogs.h"

namespace controls {

QL_DEFINE_CLASS(TTreeListNode, classlib::TObject)

int TTreeListNode::Index() const {
  if (!FParent) return -1;  // top-level nodes are indexed by the model
  for (int i = 0; i < FParent->Count(); ++i)
    if (FParent->Child(i) == this) return i;
  return -1;
}

int TTreeListNode::Level() const {
  int level = 0;
  for (const TTreeListNode* p = FParent; p; p = p->FParent) ++level;
  return level;
}

std::string TTreeListNode::Text(int column) const {
  return column >= 0 && column < static_cast<int>(FTexts.size()) ? FTexts[static_cast<size_t>(column)] : std::string();
}

// A negative column is ignored, and a column past the end grows the list with empty texts: with
// one text stored, writing column 3 makes four, of which 1 and 2 are empty.
void TTreeListNode::SetText(int column, const std::string& text) {
  if (column < 0) return;
  if (column >= static_cast<int>(FTexts.size())) FTexts.resize(static_cast<size_t>(column) + 1);
  FTexts[static_cast<size_t>(column)] = text;
}

namespace {
// Index among siblings at any level. Index() answers -1 for a top-level node, so those are looked
// up in the root list here; a null node gives -1 too.
int IndexOf(const std::vector<std::unique_ptr<TTreeListNode>>& roots, const TTreeListNode* node) {
  if (!node) return -1;
  if (node->Parent()) return node->Index();
  for (size_t i = 0; i < roots.size(); ++i)
    if (roots[i].get() == node) return static_cast<int>(i);
  return -1;
}
}  // namespace

// The node goes to the end of its sibling list, so the list's size before the insertion is the
// index announced to the listener. The raw pointer is taken before the move, which empties the
// unique_ptr.
TTreeListNode* TXPTreeListModel::AddNode(TTreeListNode* parent, std::vector<std::string> texts) {
  auto node = std::make_unique<TTreeListNode>();
  node->FParent = parent;
  node->FTexts = std::move(texts);
  node->FSerial = FNextSerial++;
  TTreeListNode* raw = node.get();
  auto& list = parent ? parent->FChildren : FRoots;
  if (NodesListener) NodesListener->NodeAdding(parent, static_cast<int>(list.size()));
  list.push_back(std::move(node));
  if (NodesListener) NodesListener->NodeAdded();
  return raw;
}

// Sorting reorders the owning pointers and not the nodes, so node pointers in the selection, focus
// and drag anchor stay valid. The comparison must be a strict weak ordering, as std::stable_sort
// demands; nodes it holds equal keep their order.
void TXPTreeListModel::SortNodes(const std::function<bool(const TTreeListNode*, const TTreeListNode*)>& less) {
  std::function<void(std::vector<std::unique_ptr<TTreeListNode>>&)> sortLevel =
      [&](std::vector<std::unique_ptr<TTreeListNode>>& nodes) {
        std::stable_sort(nodes.begin(), nodes.end(), [&](const auto& a, const auto& b) { return less(a.get(), b.get()); });
        for (auto& n : nodes) sortLevel(n->FChildren);
      };
  if (NodesListener) NodesListener->NodesResetting();
  sortLevel(FRoots);
  if (NodesListener) NodesListener->NodesReset();
}

// Drops the raw pointers to a node and its whole subtree from the selection, focus and drag
// anchor. It has to run while the nodes still exist, because it walks the children.
void TXPTreeListModel::ForgetNode(const TTreeListNode* node) {
  for (int i = 0; i < node->Count(); ++i) ForgetNode(node->Child(i));
  FSelected.erase(node);
  if (FFocused == node) FFocused = nullptr;
  if (FDragAnchorNode == node) {
    // Deleting the drag's anchor ends the drag.
    FDragAnchorNode = nullptr;
    FDragAnchorCol = -1;
    FDragging = false;
  }
}

// Erasing the owning pointer destroys the node with its subtree, hence ForgetNode first. The
// listener is not told here: DeleteNode and Clear each wrap this in their own pair of calls.
void TXPTreeListModel::RemoveNode(TTreeListNode* node) {
  ForgetNode(node);
  auto& list = node->FParent ? node->FParent->FChildren : FRoots;
  list.erase(std::remove_if(list.begin(), list.end(), [node](const auto& n) { return n.get() == node; }), list.end());
}

void TXPTreeListModel::DeleteNode(TTreeListNode* node) {
  if (!node) return;
  if (NodesListener) NodesListener->NodeDeleting(node);
  RemoveNode(node);
  if (NodesListener) NodesListener->NodeDeleted();
}

void TXPTreeListModel::Clear() {
  if (NodesListener) NodesListener->NodesResetting();
  while (!FRoots.empty()) RemoveNode(FRoots.back().get());
  if (NodesListener) NodesListener->NodesReset();
}

TTreeListNode* TXPTreeListModel::Node(int i) const {
  return i >= 0 && i < Count() ? FRoots[static_cast<size_t>(i)].get() : nullptr;
}

// Parents come before their children, and the descent stops at a collapsed node, so an expanded
// node below a collapsed one stays hidden as well.
void TXPTreeListModel::CollectDisplayed(const std::vector<std::unique_ptr<TTreeListNode>>& nodes,
                                        std::vector<TTreeListNode*>& out) const {
  for (const auto& n : nodes) {
    out.push_back(n.get());
    if (n->Expanded) CollectDisplayed(n->FChildren, out);
  }
}

std::vector<TTreeListNode*> TXPTreeListModel::DisplayedNodes() const {
  std::vector<TTreeListNode*> out;
  CollectDisplayed(FRoots, out);
  return out;
}

int TXPTreeListModel::DisplayedRow(const TTreeListNode* node) const {
  std::vector<TTreeListNode*> rows = DisplayedNodes();
  auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Makes every column visible again, in index order; earlier hiding is lost.
void TXPTreeListModel::SetColumns(int count) {
  FColumnCount = count;
  FVisible.clear();
  for (int i = 0; i < count; ++i) FVisible.push_back(i);
}

void TXPTreeListModel::SetColumnVisible(int column, bool visible) {
  auto it = std::find(FVisible.begin(), FVisible.end(), column);
  if (visible && it == FVisible.end() && column >= 0 && column < FColumnCount) {
    FVisible.push_back(column);
    // Sorting restores index order after the append. Of columns 0 to 3 with 1 hidden, FVisible is
    // 0, 2, 3 and column 2 has position 1; showing 1 again moves column 2 back to position 2.
    std::sort(FVisible.begin(), FVisible.end());
  } else if (!visible && it != FVisible.end()) {
    FVisible.erase(it);
  }
}

int TXPTreeListModel::ColumnAt(int position) const {
  return position >= 0 && position < VisibleColumnCount() ? FVisible[static_cast<size_t>(position)] : -1;
}

int TXPTreeListModel::PositionOf(int column) const {
  auto it = std::find(FVisible.begin(), FVisible.end(), column);
  return it == FVisible.end() ? -1 : static_cast<int>(it - FVisible.begin());
}

void TXPTreeListModel::RemoveColumn(int column) {
  SetColumnVisible(column, false);
  // The block holds visible positions, which shift once a column is gone, so its columns are reset
  // instead of pointing at other columns.
  FFirstCol = FLastCol = FAnchorCol = -1;
}

void TXPTreeListModel::SetSelected(const TTreeListNode* node, bool selected) {
  if (selected)
    FSelected.insert(node);
  else
    FSelected.erase(node);
}

void TXPTreeListModel::SetFocusedNode(TTreeListNode* node, bool shift) {
  FFocused = node;
  // During a drag the block's rows were just set by UpdateDragSelection; only the focus moves, or
  // the block would collapse to one row.
  if (FDragUpdate) return;
  if (!node) {
    FFirstColRow = FLastColRow = FAnchorRow = -1;
    return;
  }
  int index = IndexOf(FRoots, node);
  if (!shift) {
    // Without Shift the block's rows collapse to the focused row, which becomes the new anchor.
    FAnchorRow = FFirstColRow = FLastColRow = index;
  } else if (FFocusedColumn == FFirstCol) {
    FFirstColRow = index;
  } else {
    FLastColRow = index;
  }
}

// Keeps FFirstCol at or left of FLastCol, with each row tied to its own corner. Anchor column 3,
// row 5 and a new cell at column 1, row 2 give first corner (1, 2) and last corner (3, 5), so the
// rows may run either way.
void TXPTreeListModel::SpanColumns(int anchorColumn, int anchorRow, int column, int row) {
  // The corner at the anchor's column keeps the anchor's row; the other corner takes the new row.
  if (anchorColumn <= column) {
    FFirstCol = anchorColumn;
    FLastCol = column;
    FFirstColRow = anchorRow;
    FLastColRow = row;
  } else {
    FFirstCol = column;
    FLastCol = anchorColumn;
    FFirstColRow = row;
    FLastColRow = anchorRow;
  }
}

void TXPTreeListModel::SetFocusedColumn(int position, bool shift) {
  FFocusedColumn = position;
  if (shift && position >= 0) {
    SpanColumns(FAnchorCol, FAnchorRow, position, IndexOf(FRoots, FFocused));
  } else {
    FFirstCol = FLastCol = FAnchorCol = position;
  }
}

// Selects nodes at all levels, including children of collapsed nodes. With no visible column
// FLastCol becomes -1, and SelectedColumnCount then answers 0.
void TXPTreeListModel::SelectAll() {
  std::function<void(const std::vector<std::unique_ptr<TTreeListNode>>&)> walk = [&](const auto& nodes) {
    for (const auto& n : nodes) {
      FSelected.insert(n.get());
      walk(n->FChildren);
    }
  };
  walk(FRoots);
  FFirstCol = 0;
  FLastCol = VisibleColumnCount() - 1;
  FAnchorCol = 0;
}

int TXPTreeListModel::SelectedColumnCount() const {
  if (FFirstCol == -1 || FLastCol == -1) return 0;
  return FLastCol - FFirstCol + 1;
}

int TXPTreeListModel::SelectedColumn(int i) const {
  if (i < 0 || i >= SelectedColumnCount()) return -1;
  return ColumnAt(FFirstCol + i);
}

std::vector<TTreeListNode*> TXPTreeListModel::SortedSelectedRows() const {
  std::vector<TTreeListNode*> out;
  std::function<void(const std::vector<std::unique_ptr<TTreeListNode>>&)> walk = [&](const auto& nodes) {
    for (const auto& n : nodes) {
      if (IsSelected(n.get())) out.push_back(n.get());
      walk(n->FChildren);
    }
  };
  walk(FRoots);
  return out;
}

// Here i counts columns from the block's left edge and j counts selected nodes in tree order. Each
// call collects the selected rows anew by walking the whole tree.
std::string TXPTreeListModel::GetSelectedCellText(int i, int j) const {
  int column = SelectedColumn(i);
  std::vector<TTreeListNode*> rows = SortedSelectedRows();
  if (column < 0 || j < 0 || j >= static_cast<int>(rows.size())) return {};
  return rows[static_cast<size_t>(j)]->Text(column);
}

void TXPTreeListModel::SetSelectedCellText(int i, int j, const std::string& text) {
  int column = SelectedColumn(i);
  std::vector<TTreeListNode*> rows = SortedSelectedRows();
  if (column < 0 || j < 0 || j >= static_cast<int>(rows.size())) return;
  rows[static_cast<size_t>(j)]->SetText(column, text);
}

std::string TXPTreeListModel::GetCellText(int column, int nodeIndex) const {
  TTreeListNode* n = Node(nodeIndex);
  if (!n || column < 0 || column >= FColumnCount) return {};
  return n->Text(column);
}

void TXPTreeListModel::SetCellText(int column, int nodeIndex, const std::string& text) {
  TTreeListNode* n = Node(nodeIndex);
  if (!n || column < 0 || column >= FColumnCount) return;
  n->SetText(column, text);
}

bool TXPTreeListModel::InSelectedColumns(int position) const {
  return FFirstCol != -1 && position >= std::min(FFirstCol, FLastCol) && position <= std::max(FFirstCol, FLastCol);
}

// Treats the block like running text: pairs compare by row first, then by column. From row 1,
// column 2 to row 3, column 0, all of row 2 is inside, row 1 starts at column 2 and row 3 ends
// after column 0.
bool TXPTreeListModel::IsCellInTextRange(int position, int nodeIndex) const {
  std::pair<int, int> a{FFirstColRow, FFirstCol}, b{FLastColRow, FLastCol};  // (row, column)
  if (b < a) std::swap(a, b);
  std::pair<int, int> cell{nodeIndex, position};
  return a <= cell && cell <= b;
}

bool TXPTreeListModel::MouseDown(TTreeListNode* node, int position, TButton button, bool shift, bool ctrl,
                                 bool doubleClick) {
  if (button == mbRight) {
    // A right click inside the block leaves selection and focus alone.
    return !(node && IsSelected(node) && InSelectedColumns(position));
  }
  // Only a plain single press on a node starts a drag; presses with Shift or Ctrl and double
  // clicks pass through without setting an anchor.
  if (!shift && !ctrl && !doubleClick && node) {
    FDragging = true;
    FDragChanged = false;
    FDragAnchorNode = node;
    FDragAnchorCol = position;
  }
  return true;
}

void TXPTreeListModel::UpdateDragSelection(TTreeListNode* node, int position) {
  if (!node || !FDragAnchorNode || position < 0) return;
  int a = IndexOf(FRoots, FDragAnchorNode), c = IndexOf(FRoots, node);
  // Sibling indexes compare only under one parent, so on another level the range shrinks to the
  // node under the cursor.
  if (node->Parent() != FDragAnchorNode->Parent()) a = c;  // across levels: the node alone
  int lo = std::min(a, c), hi = std::max(a, c);
  // The rows between are the node's siblings between (below the top level too).
  FSelected.clear();
  for (int i = lo; i <= hi; ++i) SetSelected(node->Parent() ? node->Parent()->Child(i) : Node(i), true);
  SpanColumns(FDragAnchorCol, a, position, c);
  // A drag that covers a single cell counts as no change, so MouseUp answers false for a plain
  // click.
  FDragChanged = !(FFirstCol == FLastCol && lo == hi);
  FDragUpdate = true;
  SetFocusedNode(node, false);
  FDragUpdate = false;
}

bool TXPTreeListModel::MouseUp(TTreeListNode* node, int position) {
  if (!FDragging) return false;
  UpdateDragSelection(node, position);
  FDragging = false;
  return FDragChanged;
}

// The horizontal edges are tested first, so a cursor beyond a corner scrolls sideways. Right and
// Bottom lie outside the rectangle, hence the + 1: a cursor exactly on Right is at distance 1.
TXPTreeListModel::TAutoScroll TXPTreeListModel::DragAutoScroll(TPoint cursor, const TRect& r) {
  TAutoScroll s;
  int d = 0;
  if (cursor.X < r.Left) {
    s.Action = TAutoScroll::asLeft;
    d = r.Left - cursor.X;
  } else if (cursor.X >= r.Right) {
    s.Action = TAutoScroll::asRight;
    d = cursor.X - r.Right + 1;
  } else if (cursor.Y < r.Top) {
    s.Action = TAutoScroll::asUp;
    d = r.Top - cursor.Y;
  } else if (cursor.Y >= r.Bottom) {
    s.Action = TAutoScroll::asDown;
    d = cursor.Y - r.Bottom + 1;
  } else {
    return s;
  }
  // The interval shrinks with distance: 1 pixel outside gives 195, 20 pixels give 100, and from 40
  // pixels on it is 0, where the clamp keeps it from going negative.
  s.Interval = 200 - std::clamp(d * 5, 1, 200);
  return s;
}

TXPTreeListModel::TCellColors TXPTreeListModel::CellColors(const TTreeListNode* node, int position) const {
  TCellColors c;
  if (SelectionDrawStyle != sdsDefault) c.Background = rtl::clWindow;
  // A hidden node has row -1, and -1 % 2 is -1 in C++, so it never gets the odd-row colour.
  if (ShowOddRowColor && DisplayedRow(node) % 2 == 1) c.Background = OddRowColor;
  // While copying, neither the selection colours nor the owner's handler are applied.
  if (Copying) return c;
  const bool selected = IsSelected(node);
  const bool inColumns = InSelectedColumns(position);
  switch (SelectionDrawStyle) {
    case sdsCellsOnly:
      c.Text = rtl::clWindowText;
      if (selected && inColumns) {
        c.Text = rtl::clHighlightText;
        c.Background = rtl::clHighlight;
      }
      break;
    case sdsRowColumn: {
      c.Text = rtl::clWindowText;
      // A rectangular block marks the same columns in each selected row; otherwise the cell must
      // also lie in the text-like range. Selected cells outside it, and cells in the block's
      // columns of other rows, get the grey below.
      bool marked = selected && (RectangularSelection ? inColumns : IsCellInTextRange(position, IndexOf(FRoots, node)));
      if (marked) {
        c.Text = rtl::clHighlightText;
        c.Background = rtl::clHotLight;
      } else if (selected || inColumns) {
        c.Background = 0xE8E8E8;
      }
      break;
    }
    case sdsSpreadsheet:
      c.Text = rtl::clWindowText;
      break;
    default:
      break;
  }
  if (OnCustomDrawCell) OnCustomDrawCell(node, position, c);
  return c;
}

// A node with children contributes only its first column and a tab, whatever columns the block
// spans; a leaf gives the block's columns with tabs between them. Each row ends with a line feed,
// the last one included.
std::string TXPTreeListModel::CopySelectionAsText() const {
  std::vector<TTreeListNode*> rows = SortedSelectedRows();
  std::string text;
  for (size_t j = 0; j < rows.size(); ++j) {
    if (rows[j]->HasChildren()) {
      text += rows[j]->Text(0) + "\t";
    } else {
      for (int i = 0; i < SelectedColumnCount(); ++i) {
        if (i) text += "\t";
        int column = SelectedColumn(i);
        if (column >= 0) text += rows[j]->Text(column);
      }
    }
    text += "\n";
  }
  return text;
}

// While an editor is open nothing is swallowed, so the editor keeps its own delete and clipboard
// keys. Otherwise Delete is taken with any modifier, but Insert only with Shift or Ctrl.
bool TXPTreeListModel::KeyDownSwallowed(int key, unsigned shift, bool editing) const {
  if (editing) return false;
  const unsigned mods = shift & (ssShift | ssCtrl | ssAlt);
  if (key == vkDelete) return true;
  for (char letter : {'C', 'X', 'V'})
    if (rtl::IsControlKey(letter, static_cast<uint16_t>(key), shift)) return true;
  if (key == vkInsert && (mods & (ssShift | ssCtrl))) return true;
  return false;
}

bool TXPTreeListModel::CharSwallowed(char16_t ch, bool editing) const {
  // 3, 22 and 24 are the control characters that Ctrl+C, Ctrl+V and Ctrl+X produce.
  return !editing && (ch == 3 || ch == 22 || ch == 24);
}

void TXPTreeListModel::BeginEdit() {
  int column = ColumnAt(FFocusedColumn);
  FTextBeforeEdit = (FFocused && column >= 0) ? FFocused->Text(column) : std::string();
}

// Compares the focused cell's text with what BeginEdit stored, so the focus must stay on the same
// cell between the two calls. The stored text is cleared before the handler runs.
bool TXPTreeListModel::EndEdit() {
  int column = ColumnAt(FFocusedColumn);
  std::string after = (FFocused && column >= 0) ? FFocused->Text(column) : std::string();
  bool changed = after != FTextBeforeEdit;
  FTextBeforeEdit.clear();
  if (changed && OnEditedAndChanged) OnEditedAndChanged(FFocused);
  return changed;
}

}  // namespace controls
