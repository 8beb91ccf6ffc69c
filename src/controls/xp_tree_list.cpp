/*
 * Shows a tree of nodes in a QTreeView while a TXPTreeListModel holds the nodes, the block
 * selection and the cell colours. TXPTreeItemModel presents the nodes to Qt, the delegate paints
 * cells and runs the editors, and the view offers mouse and key events to the data model before
 * QTreeView gets them. Qt's own selection is off; its current cell is passed on to the data model
 * in currentChanged, except while FSyncing is set. Qt's indexes carry raw node pointers, so a
 * structural change has to be announced through the row notices or a reset.
 */
#include "controls/xp_tree_list.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "controls/canvas.h"
#include "controls/classic_draw.h"
#include "controls/draw_utils.h"
#include "controls/event_guard.h"
#include "controls/item_edit_keys.h"
#include "controls/xp_control.h"
#include "controls/xp_dx_combo_box.h"
#include "controls/xp_dx_edit.h"

namespace controls {

// ---- item model ----

TXPTreeItemModel::TXPTreeItemModel(TXPTreeListModel& data, QObject* parent) : QAbstractItemModel(parent), FData(data) {
  // The data has one listener slot, and the first adapter keeps it. The destructor clears the slot
  // only when it holds this adapter, so another one's registration survives.
  if (!FData.NodesListener) FData.NodesListener = this;
}

TXPTreeItemModel::~TXPTreeItemModel() {
  if (FData.NodesListener == this) FData.NodesListener = nullptr;
}

void TXPTreeItemModel::NodeAdding(TTreeListNode* parent, int index) {
  // Must run before the node goes in, while rowCount still gives the old number, as Qt requires. A
  // node added at index 2 is announced as rows 2 to 2.
  beginInsertRows(IndexOf(parent, 0), index, index);
}

void TXPTreeItemModel::NodeDeleting(TTreeListNode* node) {
  // Runs while the node is still in place, because its index is found from its position among its
  // siblings.
  const QModelIndex at = IndexOf(node, 0);
  beginRemoveRows(at.parent(), at.row(), at.row());
}

// An invalid index gives null, which the callers here take as the root level of the tree.
TTreeListNode* TXPTreeItemModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TTreeListNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TXPTreeItemModel::index(int row, int column, const QModelIndex& parent) const {
  TTreeListNode* p = NodeOf(parent);
  TTreeListNode* n = p ? (row >= 0 && row < p->Count() ? p->Child(row) : nullptr) : FData.Node(row);
  // A missing node or a column out of range gives an invalid index. The node pointer stored here
  // is what NodeOf reads back.
  return n && column >= 0 && column < FData.ColumnCount() ? createIndex(row, column, n) : QModelIndex();
}

QModelIndex TXPTreeItemModel::IndexOf(const TTreeListNode* node, int column) const {
  if (!node) return {};
  int row = node->Parent() ? node->Index() : -1;
  // A top-level node has no parent to ask for its index, so its row is searched for, at a cost
  // that grows with the number of top-level nodes. If it is not found the row stays -1 and the
  // resulting index is invalid.
  if (!node->Parent())
    for (int i = 0; i < FData.Count(); ++i)
      if (FData.Node(i) == node) row = i;
  return createIndex(row, column, const_cast<TTreeListNode*>(node));
}

QModelIndex TXPTreeItemModel::parent(const QModelIndex& child) const {
  TTreeListNode* n = NodeOf(child);
  // The parent index is in column 0, the column that owns the children; rowCount reports none for
  // the others.
  return n && n->Parent() ? IndexOf(n->Parent(), 0) : QModelIndex();
}

int TXPTreeItemModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  TTreeListNode* p = NodeOf(parent);
  return p ? p->Count() : FData.Count();
}

int TXPTreeItemModel::columnCount(const QModelIndex&) const { return FData.ColumnCount(); }

QVariant TXPTreeItemModel::data(const QModelIndex& index, int role) const {
  TTreeListNode* n = NodeOf(index);
  if (!n || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return QString::fromStdString(n->Text(index.column()));
}

bool TXPTreeItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TTreeListNode* n = NodeOf(index);
  if (!n || role != Qt::EditRole) return false;
  n->SetText(index.column(), value.toString().toStdString());
  emit dataChanged(index, index);
  return true;
}

QVariant TXPTreeItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < FHeaders.size()) return FHeaders[section];
  return {};
}

Qt::ItemFlags TXPTreeItemModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Qt drops its indexes, the current cell and the open branches at a reset, which is why Sort
// restores the expansion afterwards.
void TXPTreeItemModel::Reset() {
  beginResetModel();
  endResetModel();
}

// ---- delegate ----

TXPTreeListDelegate::TXPTreeListDelegate(TXPTreeList* list) : QStyledItemDelegate(list), FList(list) {}

void TXPTreeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  TXPTreeListModel& m = FList->Model();
  TTreeListNode* node = FList->ItemModel().NodeOf(index);
  // Qt counts logical columns; the data model's selection and colours use the position among the
  // visible ones. PositionOf and ColumnAt convert between the two throughout the view.
  int position = m.PositionOf(index.column());
  TXPTreeListModel::TCellColors c = m.CellColors(node, position);
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  opt.state &= ~QStyle::State_Selected;  // the block decides what shows selected
  opt.state &= ~QStyle::State_HasFocus;
  // clDefault means no colour of its own: the cell then keeps the background and text colour of
  // the option.
  if (c.Background != rtl::clDefault) painter->fillRect(opt.rect, ToQColor(c.Background));
  if (c.Text != rtl::clDefault) opt.palette.setColor(QPalette::Text, ToQColor(c.Text));
  if (c.Background != rtl::clDefault) opt.backgroundBrush = Qt::NoBrush;
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  // The block's colours stay when the focus goes: the focused cell shows the focus itself.
  auto focusFrame = [&] {
    if (FList->hasFocus() && index == FList->currentIndex()) DrawFocusRect(*painter, opt.rect);
  };
  if (!FList->WideStrings()) {
    // The base class fills the option from the index a second time. The colours and cleared flags
    // set above survive, because data answers nothing for colour roles.
    QStyledItemDelegate::paint(painter, opt, index);
    focusFrame();
    return;
  }
  // Wide-string cells draw their text themselves; the cell under an open editor only its background.
  opt.text.clear();
  // With the text emptied the style draws the rest of the cell, and the text follows separately.
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
  if (FList->indexWidget(index)) return;
  TWideCellViewData view;
  view.Font = opt.font;
  view.TextColor = c.Text != rtl::clDefault ? c.Text : PixelToColor(opt.palette.color(QPalette::Text).rgb());
  view.EndEllipsis = true;
  DrawWideCellText(*painter, opt.rect, index.data(Qt::DisplayRole).toString(), false, view);
  focusFrame();
}

QWidget* TXPTreeListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  // The data model is told of the edit before an editor exists; setModelData ends it after the
  // text has been handed back.
  FList->Model().BeginEdit();
  const TTreeListColumnSettings& settings = FList->ColumnSettings(index.column());
  if (!FList->WideStrings()) {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Qt's own editor is still created for a read-only column, so its text can be selected and
    // copied but not changed.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setReadOnly(settings.ReadOnly);
    return editor;
  }
  switch (settings.Kind) {
    case tckPick: {
      auto* editor = new TdxInplaceTreeListPickEditW(parent);
      editor->SetCaseSensitive(settings.CaseSensitive);
      // Sorted first: the items then go to their places as they come.
      editor->SetSorted(settings.Sorted);
      for (const std::string& item : settings.Items) editor->Items().Add(item);
      editor->SetReadOnly(settings.ReadOnly);
      return editor;
    }
    case tckDropDown: {
      auto* editor = new TdxInplaceTreeListDropDownEditW(parent);
      editor->SetReadOnly(settings.ReadOnly);
      return editor;
    }
    default: break;
  }
  // Text columns come here, and so does any kind the switch does not name.
  auto* editor = new TdxInplaceTreeListTextEditW(parent);
  editor->Model().SetCharCase(settings.CharCase);
  editor->Model().MaxLength = settings.MaxLength;
  editor->SetOEMConvert(settings.OEMConvert);
  editor->SetReadOnly(settings.ReadOnly);
  editor->Model().ClearUndo();
  return editor;
}

void TXPTreeListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Tells the library's own editors, which share this interface, from the ones Qt created;
  // setModelData makes the same distinction.
  if (auto* grid = dynamic_cast<IGridInplaceEditor*>(editor)) {
    grid->SetEditorText(index.data(Qt::EditRole).toString());
    // The whole text starts selected, so the first typed character replaces it.
    if (auto* edit = qobject_cast<TCustomXPEdit*>(editor)) edit->Model().SelectAll();
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TXPTreeListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* grid = dynamic_cast<IGridInplaceEditor*>(editor)) {
    // Written back exactly when the text differs from the one the editor was given.
    if (grid->EditorModified()) model->setData(index, grid->EditorText(), Qt::EditRole);
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
  // Runs for both kinds of editor, also when nothing was written, and after setData, so the text
  // is stored while the data model still counts the edit as open.
  FList->Model().EndEdit();
}

bool TXPTreeListDelegate::eventFilter(QObject* watched, QEvent* event) {
  return GuardEvent([&] { return FilterEvent(watched, event); });
}

bool TXPTreeListDelegate::FilterEvent(QObject* watched, QEvent* event) {
  auto* combo = qobject_cast<TXPDXCustomComboBox*>(watched);
  if (combo && combo->DroppedDown() && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // While the list is down these keys belong to the combo box. Returning false lets them through
    // to it; the base filter would take them as the end of the whole edit.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return false;
  }
  // An empty answer means the helper did not decide, and the base filter handles the event.
  if (const std::optional<bool> answer = PostEditOnReturn(*this, watched, event, FPassingReturn)) return *answer;
  return QStyledItemDelegate::eventFilter(watched, event);
}

// ---- the view ----

TXPTreeList::TXPTreeList(QWidget* parent, TXPTreeListModel* data)
    : QTreeView(parent), FData(data ? *data : FOwnData), FItems(FData), FDelegate(this) {
  setModel(&FItems);
  setItemDelegate(&FDelegate);
  setSelectionMode(QAbstractItemView::NoSelection);  // the block selection is ours
  setRootIsDecorated(false);
  setFrameShape(QFrame::NoFrame);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  setMouseTracking(false);
  // Single shot, because each tick of DragAutoScroll decides whether there is another and how
  // soon.
  FScrollTimer.setSingleShot(true);
  connect(&FScrollTimer, &QTimer::timeout, this, Guarded([this] { DragAutoScroll(); }));
  // Opening and closing a branch is recorded in the node itself, so the state outlives a reset of
  // the Qt model.
  connect(this, &QTreeView::expanded, this, Guarded([this](const QModelIndex& i) {
            if (TTreeListNode* n = FItems.NodeOf(i)) n->Expanded = true;
          }));
  connect(this, &QTreeView::collapsed, this, Guarded([this](const QModelIndex& i) {
            if (TTreeListNode* n = FItems.NodeOf(i)) n->Expanded = false;
          }));
  // Qt reports sectionClicked only for a clickable header, and sorting hangs on that signal.
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, Guarded([this](int section) {
            SortByColumn(section, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
          }));
}

bool TXPTreeList::event(QEvent* event) {
  return GuardEvent([&] {
    // Without a current cell the whole view shows the focus: it must be drawn again when the focus moves.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && !currentIndex().isValid())
      viewport()->update();
    // The base class draws first; the frame then goes over the plain box that QFrame has painted.
    const bool result = QTreeView::event(event);
    if (event->type() == QEvent::Paint && BorderWidth() > 0) {
      QImage frame = PaintToImage(width(), height(), font(), [this](TCanvas& canvas) {
        const TRect r{0, 0, width(), height()};
        switch (FLookAndFeel) {
          case lfStandard: DrawSunkenEdge(canvas, r); break;
          case lfFlat: canvas.FrameRect(r, rtl::clBtnShadow); break;
          case lfUltraFlat: canvas.FrameRect(r, FData.BorderColor); break;
        }
      });
      QPainter p(this);
      const int b = BorderWidth();
      // Only the ring of the border is let through: with a border of 2, a view of 100 by 50 keeps
      // its inner 96 by 46 untouched.
      p.setClipRegion(QRegion(rect()).subtracted(QRegion(rect().adjusted(b, b, -b, -b))));
      p.drawImage(0, 0, frame);
    }
    return result;
  });
}

// Events of the viewport arrive here and not through event, so they need a guard of their own.
bool TXPTreeList::viewportEvent(QEvent* event) {
  return GuardEvent([&] { return QTreeView::viewportEvent(event); });
}

// Columns are logical. The reference may point into the vector, so it must not be kept across a
// SetColumnSettings call that makes the vector grow.
const TTreeListColumnSettings& TXPTreeList::ColumnSettings(int column) const {
  static const TTreeListColumnSettings defaults;
  return column >= 0 && column < static_cast<int>(FColumnSettings.size()) ? FColumnSettings[static_cast<size_t>(column)]
                                                                          : defaults;
}

void TXPTreeList::SetColumnSettings(int column, const TTreeListColumnSettings& settings) {
  if (column < 0) return;
  // Skipped columns get default settings: setting column 3 first makes four entries, with 0 to 2
  // at their defaults.
  if (column >= static_cast<int>(FColumnSettings.size())) FColumnSettings.resize(static_cast<size_t>(column) + 1);
  FColumnSettings[static_cast<size_t>(column)] = settings;
}

void TXPTreeList::SortByColumn(int column, bool shift) {
  if (column < 0 || column >= FData.ColumnCount()) return;
  ClickSortColumn(FSortColumns, column, shift);
  header()->setSortIndicatorShown(true);
  // The header can mark one column, so it shows the leading sort key, the front of the list; front
  // needs ClickSortColumn to have left at least one entry.
  header()->setSortIndicator(FSortColumns.front().Column,
                             FSortColumns.front().Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  Sort();
}

void TXPTreeList::Sort() {
  if (FSortColumns.empty()) return;
  // The order is fixed: the nodes move, the reset throws away indexes whose rows no longer match,
  // and only then can branches be opened again.
  SortTreeListNodes(FData, FSortColumns);
  FItems.Reset();
  RestoreExpansion();
}

void TXPTreeList::RestoreExpansion() {
  // Keeps currentChanged from touching the selection while branches are reopened. The expanded
  // signal still runs and writes the same value back to the node.
  FSyncing = true;
  for (TTreeListNode* n : FData.DisplayedNodes())
    if (n->Expanded) setExpanded(FItems.IndexOf(n, 0), true);
  FSyncing = false;
}

void TXPTreeList::SetColumns(const QStringList& headers) {
  // The column count and the headers are in place before the reset, after which Qt asks for both
  // anew.
  FData.SetColumns(static_cast<int>(headers.size()));
  FItems.SetHeaders(headers);
  FItems.Reset();
}

void TXPTreeList::NodesChanged() { FItems.Reset(); }

void TXPTreeList::SetSelectionDrawStyle(TSelectionDrawStyle value) {
  FData.SelectionDrawStyle = value;
  viewport()->update();
}

void TXPTreeList::SetRectangularSelection(bool value) {
  FData.RectangularSelection = value;
  viewport()->update();
}

void TXPTreeList::SetBorderColor(TColor value) {
  FData.BorderColor = value;
  // The border lies on the view itself, outside the viewport, so the view is what has to be
  // repainted.
  update();
}

void TXPTreeList::SetBorderStyle(TBorderStyle value) {
  FBorderStyle = value;
  UpdateFrame();
}

void TXPTreeList::SetLookAndFeel(TTreeListLookAndFeel value) {
  FLookAndFeel = value;
  UpdateFrame();
}

int TXPTreeList::BorderWidth() const {
  if (FBorderStyle == bsNone) return 0;
  return FLookAndFeel == lfStandard ? 2 : 1;
}

void TXPTreeList::UpdateFrame() {
  // the frame's room, kept by the view's own frame; its colours are painted over it (event)
  const int b = BorderWidth();
  if (b == 0) {
    setFrameShape(QFrame::NoFrame);
  } else {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // The line width sets how far Qt insets the viewport, so rows and header stay clear of the
    // border that event paints.
    setLineWidth(b);
  }
  update();
}

void TXPTreeList::SetDrawTransparent(bool value) {
  FDrawTransparent = value;
  // The viewport's own fill gives way to the parent's background, which paintEvent draws beneath
  // the rows.
  viewport()->setAutoFillBackground(!value);
  viewport()->update();
}

void TXPTreeList::SetShowGrid(bool value) {
  FShowGrid = value;
  viewport()->update();
}

void TXPTreeList::SetShowLines(bool value) {
  FShowLines = value;
  viewport()->update();
}

void TXPTreeList::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  if (FShowLines) {
    // dotted lines through the indentation: the node's elbow, and the ancestors' lines that go on
    const QColor color = ToQColor(TreeLineColor);
    const int ind = indentation();
    const TTreeListNode* node = FItems.NodeOf(index);
    std::vector<const TTreeListNode*> chain;  // the node and its ancestors, the node first
    for (const TTreeListNode* n = node; n; n = n->Parent()) chain.push_back(n);
    // One column of lines per level: a rect 40 wide with an indentation of 20 gives 2 columns, the
    // first for the parent and the second for the node itself. The max avoids a division by zero.
    const int columns = rect.width() / std::max(1, ind);
    // Tells whether a sibling follows, which decides if a vertical line goes on below this row.
    auto hasNext = [this](const TTreeListNode* n) {
      const int count = n->Parent() ? n->Parent()->Count() : FData.Count();
      const int at = n->Parent() ? n->Index() : [&] {
        for (int i = 0; i < FData.Count(); ++i)
          if (FData.Node(i) == n) return i;
        return -1;
      }();
      return at + 1 < count;
    };
    auto dotted = [&](int x0, int y0, int x1, int y1) {
      for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
          if (((x + y) & 1) == 0) painter->fillRect(x, y, 1, 1, color);
    };
    const int top = rect.top(), bottom = rect.bottom(), middle = (rect.top() + rect.bottom()) / 2;
    for (int c = 0; c < columns; ++c) {
      // column c of columns belongs to the node columns - 1 - c levels up
      const size_t up = static_cast<size_t>(columns - 1 - c);
      if (up >= chain.size()) continue;
      const TTreeListNode* n = chain[up];
      // The line runs through the middle of its column: with rect.left() 0, column 1 and an
      // indentation of 20, x is 30.
      const int x = rect.left() + c * ind + ind / 2;
      if (up == 0) {
        // The last child's line stops at the middle of the row and forms a corner; with a sibling
        // below it runs on to the bottom.
        dotted(x, top, x, hasNext(n) ? bottom : middle);
        dotted(x, middle, rect.left() + (c + 1) * ind - 1, middle);
      } else if (hasNext(n)) {
        // An ancestor's line passes straight through this row when a sibling of that ancestor is
        // still to come.
        dotted(x, top, x, bottom);
      }
    }
  }
  // The base class comes last, so its branch marks lie over the dotted lines.
  QTreeView::drawBranches(painter, rect, index);
}

void TXPTreeList::SetShowOddRowColor(bool value) {
  FData.ShowOddRowColor = value;
  viewport()->update();
}

void TXPTreeList::SetOddRowColor(TColor value) {
  FData.OddRowColor = value;
  viewport()->update();
}

int TXPTreeList::VisualColumnAt(int x) const {
  int logical = header()->logicalIndexAt(x);
  return FData.PositionOf(logical);
}

void TXPTreeList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // Set while the view moves the current cell itself, as in a drag, where the block has been
  // updated already.
  if (FSyncing) return;
  bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  TTreeListNode* node = FItems.NodeOf(current);
  int position = current.isValid() ? FData.PositionOf(current.column()) : -1;
  // Row and column are reported separately and only when they changed; with no previous cell both
  // are.
  if (node != FItems.NodeOf(previous) || !previous.isValid()) FData.SetFocusedNode(node, shift);
  if (!previous.isValid() || current.column() != previous.column()) FData.SetFocusedColumn(position, shift);
  // A plain move reduces the selection to the new node. With Shift the node is added to it, and
  // during a drag without Shift the block is left to the drag.
  if (!shift && !FData.Dragging() && node) {
    FData.ClearSelection();
    FData.SetSelected(node, true);
  } else if (shift && node) {
    FData.SetSelected(node, true);
  }
  viewport()->update();
}

QModelIndex TXPTreeList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  const bool cells = selectionBehavior() == SelectItems && FData.VisibleColumnCount() > 1;
  // Only stepping to the next or previous cell is handled here; single-column views, row selection
  // and the other moves keep Qt's rules.
  if (!cells || !current.isValid() || (cursorAction != MoveNext && cursorAction != MovePrevious))
    return QTreeView::moveCursor(cursorAction, modifiers);
  const bool next = cursorAction == MoveNext;
  const int position = FData.PositionOf(current.column()) + (next ? 1 : -1);
  // Steps by visible position, so hidden and moved columns are respected. With three visible
  // columns, next from position 2 gives 3, which is outside, and the row changes below.
  if (position >= 0 && position < FData.VisibleColumnCount()) return current.sibling(current.row(), FData.ColumnAt(position));
  // On to the first cell of the next row, or back to the last of the row before; nowhere past the ends.
  const std::vector<TTreeListNode*> rows = FData.DisplayedNodes();
  const auto at = std::find(rows.begin(), rows.end(), FItems.NodeOf(current));
  // Returning the current cell means no move, at either end of the tree or when the node is not
  // among the displayed ones.
  if (at == rows.end() || (next ? at + 1 == rows.end() : at == rows.begin())) return current;
  const int column = FData.ColumnAt(next ? 0 : FData.VisibleColumnCount() - 1);
  return FItems.IndexOf(next ? *(at + 1) : *(at - 1), column);
}

void TXPTreeList::CommitEdit() {
  if (state() != EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    // The text is written before the editor closes; NoHint keeps Qt from opening an editor in a
    // neighbouring cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TXPTreeList::mousePressEvent(QMouseEvent* event) {
  QModelIndex index = indexAt(event->position().toPoint());
  // Taken before the press is handled, because handling it may make this cell current, and then a
  // first click would look like a second one.
  FPressedCurrent = index.isValid() && index == currentIndex() ? QPersistentModelIndex(index) : QPersistentModelIndex();
  TTreeListNode* node = FItems.NodeOf(index);
  int position = index.isValid() ? FData.PositionOf(index.column()) : -1;
  auto button = event->button() == Qt::RightButton ? TXPTreeListModel::mbRight : TXPTreeListModel::mbLeft;
  // The data model sees the press first. When it answers false QTreeView does not get the event,
  // so the current cell stays where it is.
  if (!FData.MouseDown(node, position, button, event->modifiers() & Qt::ShiftModifier,
                       event->modifiers() & Qt::ControlModifier, false))
    return;
  QTreeView::mousePressEvent(event);
  // The capture goes to the viewport, where the view takes its mouse events: the view itself drops them.
  // None when the button is up already: the press's handling ran a window that took the release.
  if (FData.Dragging() && event->button() == Qt::LeftButton && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    viewport()->grabMouse();
    FGrabbing = true;
  }
}

// Cancels a drag from outside: Escape, loss of focus and hiding come here, since the button
// release may then never arrive. FGrabbing is cleared before the mouse is released, so a nested
// call does not release it twice.
void TXPTreeList::EndDrag() {
  FScrollTimer.stop();
  if (FGrabbing) {
    FGrabbing = false;
    viewport()->releaseMouse();
  }
  FData.CancelDrag();
}

void TXPTreeList::mouseMoveEvent(QMouseEvent* event) {
  if (!FData.Dragging()) {
    QTreeView::mouseMoveEvent(event);
    return;
  }
  QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid()) {
    // The block follows the cell under the pointer; over empty space the branch is skipped and the
    // block keeps its last extent.
    FData.UpdateDragSelection(FItems.NodeOf(index), FData.PositionOf(index.column()));
    // Without the flag, setCurrentIndex would lead to currentChanged, which would report a new
    // focused node and column in the middle of the drag.
    FSyncing = true;
    setCurrentIndex(index);
    FSyncing = false;
    viewport()->update();
  }
  DragAutoScroll();
}

void TXPTreeList::mouseReleaseEvent(QMouseEvent* event) {
  // Every release ends the capture, whatever became of the drag meanwhile.
  FScrollTimer.stop();
  if (FGrabbing) {
    FGrabbing = false;
    viewport()->releaseMouse();
  }
  QModelIndex index = indexAt(event->position().toPoint());
  // A second click on the current cell edits it, as in any grid (the view's own rule for that needs a
  // selection of the view's, and the block here is the grid's).
  const bool second = event->button() == Qt::LeftButton && index.isValid() && FPressedCurrent == index &&
                      (editTriggers() & SelectedClicked) && state() != EditingState;
  // Cleared at each release, so a later release without a press on the same cell cannot start an
  // edit.
  FPressedCurrent = QPersistentModelIndex();
  if (!FData.Dragging()) {
    QTreeView::mouseReleaseEvent(event);
  } else {
    bool changed = FData.MouseUp(FItems.NodeOf(index), index.isValid() ? FData.PositionOf(index.column()) : -1);
    viewport()->update();
    // When MouseUp reports a change the release is used up; otherwise QTreeView gets it as usual.
    if (!changed) QTreeView::mouseReleaseEvent(event);
  }
  // The cell must still be current, because the handling of the release above may have moved on.
  if (second && index == currentIndex()) edit(index, AllEditTriggers, event);
}

void TXPTreeList::DragAutoScroll() {
  // The pointer is asked for its place, because the timer calls this too and has no mouse event to
  // read it from.
  QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
  TXPTreeListModel::TAutoScroll s = TXPTreeListModel::DragAutoScroll({cursor.x(), cursor.y()}, FromQRect(viewport()->rect()));
  switch (s.Action) {
    case TXPTreeListModel::TAutoScroll::asLeft: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case TXPTreeListModel::TAutoScroll::asRight: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case TXPTreeListModel::TAutoScroll::asUp: verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case TXPTreeListModel::TAutoScroll::asDown: verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    default:
      // Away from the edges the chain of ticks ends; the next mouse move can start it again.
      FScrollTimer.stop();
      return;
  }
  // Arms the next step. At least 1 millisecond, since an interval of 0 would fire on each pass of
  // the event loop.
  FScrollTimer.start(std::max(1, s.Interval));
}

void TXPTreeList::keyPressEvent(QKeyEvent* event) {
  // Comes before the other tests, so Escape ends the drag before the data model or QTreeView can
  // use the key.
  if (event->key() == Qt::Key_Escape && (FData.Dragging() || FGrabbing)) {
    EndDrag();
    viewport()->update();
    event->accept();
    return;
  }
  bool editing = state() == QAbstractItemView::EditingState;
  int vk = VirtualKeyFromQt(event->key());
  TShiftState shift = ShiftFromQt(event->modifiers());
  // The data model may swallow a key by its code or, below, by its first character. Such a key is
  // accepted, so it does not go on to the parent.
  if (FData.KeyDownSwallowed(vk, shift, editing)) {
    event->accept();
    return;
  }
  if (!event->text().isEmpty() && FData.CharSwallowed(event->text()[0].unicode(), editing)) {
    event->accept();
    return;
  }
  // The data model selects everything itself, because Qt's command does nothing in NoSelection
  // mode.
  if (event->matches(QKeySequence::SelectAll)) {
    FData.SelectAll();
    viewport()->update();
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TXPTreeList::focusOutEvent(QFocusEvent* event) {
  EndDrag();
  QTreeView::focusOutEvent(event);
}

void TXPTreeList::hideEvent(QHideEvent* event) {
  EndDrag();
  QTreeView::hideEvent(event);
}

bool TXPTreeList::CopySelectionAsText() {
  std::string text = FData.CopySelectionAsText();
  // An empty selection leaves the clipboard as it was.
  if (text.empty()) return false;
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  // Success is read back from the clipboard, not assumed from the call.
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  return m && m->hasText();
}

void TXPTreeList::paintEvent(QPaintEvent* event) {
  if (FDrawTransparent) {
    // the parent's background behind the rows, where the rows leave it
    QImage under = PaintToImage(width(), height(), font(), [this](TCanvas& canvas) { PaintParentBackgroundEx(this, canvas); });
    // This painter has to end with the block, before the base class opens its own on the viewport:
    // Qt allows one active painter per device.
    QPainter p(viewport());
    // The image covers the whole view, so it is shifted by the viewport's place in it: a viewport
    // at (2, 24) draws it at (-2, -24).
    p.drawImage(-viewport()->x(), -viewport()->y(), under);
  }
  QTreeView::paintEvent(event);
  if (FShowGrid) {
    // the grid: a line under every row and right of every column, in the grid line colour
    QPainter p(viewport());
    p.setPen(ToQColor(GridLineColor));
    int bottom = 0;
    for (TTreeListNode* n : FData.DisplayedNodes()) {
      QRect row = visualRect(FItems.IndexOf(n, 0));
      if (!row.isValid()) continue;
      p.drawLine(0, row.bottom(), viewport()->width() - 1, row.bottom());
      // The column lines end at the lowest row found here, not at the bottom of the viewport.
      bottom = std::max(bottom, row.bottom());
    }
    for (int i = 0; i < header()->count(); ++i) {
      if (header()->isSectionHidden(i)) continue;
      // The line takes the last pixel of the section: position 0 and size 80 give x 79.
      const int x = header()->sectionViewportPosition(i) + header()->sectionSize(i) - 1;
      p.drawLine(x, 0, x, bottom);
    }
  }
  if (hasFocus() && !currentIndex().isValid()) {
    QPainter p(viewport());
    DrawFocusRect(p, viewport()->rect().adjusted(1, 1, -1, -1));
  }
  // The outlined block belongs to the spreadsheet style alone. The test also makes sure there is a
  // first and a last selected cell to measure.
  if (FData.SelectionDrawStyle != sdsSpreadsheet || FData.SelectedCount() == 0 || FData.SelectedColumnCount() == 0) return;
  std::vector<TTreeListNode*> rows = FData.SortedSelectedRows();
  QRect first = visualRect(FItems.IndexOf(rows.front(), FData.SelectedColumn(0)));
  QRect last = visualRect(FItems.IndexOf(rows.back(), FData.SelectedColumn(FData.SelectedColumnCount() - 1)));
  QRect area = viewport()->rect();
  // An edge whose cell is not displayed lies 3 pixels outside the data area.
  int left = first.isValid() ? first.left() : area.left() - 3, top = first.isValid() ? first.top() : area.top() - 3;
  // Right and bottom are one past the last pixel. QRect's own right() is the last pixel itself, so
  // in an area 300 wide the sum is 299 + 4 = 303, three beyond the edge.
  int right = last.isValid() ? last.right() + 1 : area.right() + 4, bottom = last.isValid() ? last.bottom() + 1 : area.bottom() + 4;
  QRect block(QPoint(left, top), QPoint(right - 1, bottom - 1));
  // A block scrolled wholly out of sight needs no painting.
  if (!block.intersects(area)) return;
  QPainter p(viewport());
  p.setClipRect(area);
  QColor bar = ToQColor(rtl::cl3DDkShadow);
  p.fillRect(QRect(block.left(), block.top(), block.width(), 2), bar);
  p.fillRect(QRect(block.left(), block.bottom() - 1, block.width(), 2), bar);
  p.fillRect(QRect(block.left(), block.top(), 2, block.height()), bar);
  p.fillRect(QRect(block.right() - 1, block.top(), 2, block.height()), bar);
  // The inside tinted: the cells ANDed with the mix of highlight and the control colour.
  p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  // Drawn 2 pixels in, so the tint does not touch the bars around the block.
  p.fillRect(block.adjusted(2, 2, -2, -2), ToQColor(rtl::MixColors(rtl::clHighlight, rtl::clWindow)));
}

QImage TXPTreeList::RenderToImage() {
  // At least one pixel each way, because an image without area is null and cannot be painted on.
  QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  render(&image);
  return image;
}

}  // namespace controls
