#include "controls/inspector.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <limits>
#include <vector>

#include "controls/event_guard.h"
#include "controls/item_edit_keys.h"
#include "controls/xp_dx_combo_box.h"

namespace controls {

// ---- the text row's edit ----

TInspectorTextEdit::TInspectorTextEdit(QWidget* parent, int buttonCount) : TXPDXCustomButtonEdit(parent) {
  SetShowButton(buttonCount > 0);
  for (int i = 1; i < buttonCount; ++i) FExtra.push_back(new TXPEditButton(this));
  PlaceExtraButtons();
}

TXPEditButton* TInspectorTextEdit::ButtonAt(int index) const {
  if (index >= 0 && index < static_cast<int>(FExtra.size())) return FExtra[static_cast<size_t>(index)];
  return index == static_cast<int>(FExtra.size()) && ShowButton() ? Button() : nullptr;
}

TRect TInspectorTextEdit::GetTextRect() const {
  TRect r = TXPDXCustomButtonEdit::GetTextRect();
  for (TXPEditButton* b : FExtra) r.Right -= b->width();
  return r;
}

void TInspectorTextEdit::EditButtonClicked(TXPEditButton* button) {
  int index = -1;
  for (int i = 0; i < ButtonCount() && index < 0; ++i)
    if (ButtonAt(i) == button) index = i;
  if (index < 0 || !OnIndexedButtonClick) return;
  // The click may run a modal dialog, and the view may close and delete this edit meanwhile (the dialog
  // takes the focus): nothing of it is touched afterwards, not even the handler being run.
  const std::function<void(int)> click = OnIndexedButtonClick;
  click(index);
}

void TInspectorTextEdit::resizeEvent(QResizeEvent* event) {
  TXPDXCustomButtonEdit::resizeEvent(event);
  PlaceExtraButtons();
}

void TInspectorTextEdit::PlaceExtraButtons() {
  // Left of the last button, button 0 leftmost.
  const QRect last = Button()->geometry();
  int x = last.left();
  for (auto it = FExtra.rbegin(); it != FExtra.rend(); ++it) {
    x -= last.width();
    (*it)->setGeometry(x, last.top(), last.width(), last.height());
    (*it)->show();
  }
}

// ---- item model ----

TInspectorItemModel::TInspectorItemModel(TInspectorModel& rows, QObject* parent)
    : QAbstractItemModel(parent), FRows(rows) {}

TInspectorRow* TInspectorItemModel::RowOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TInspectorRow*>(index.internalPointer()) : nullptr;
}

QModelIndex TInspectorItemModel::index(int row, int column, const QModelIndex& parent) const {
  TInspectorRow* p = RowOf(parent);
  const int count = p ? p->Count() : FRows.Count();
  if (row < 0 || row >= count || column < 0 || column > 1) return {};
  return createIndex(row, column, p ? p->Child(row) : FRows.Row(row));
}

QModelIndex TInspectorItemModel::IndexOf(const TInspectorRow* row, int column) const {
  if (!row) return {};
  const TInspectorRow* p = row->Parent();
  const int count = p ? p->Count() : FRows.Count();
  for (int i = 0; i < count; ++i)
    if ((p ? p->Child(i) : FRows.Row(i)) == row) return createIndex(i, column, const_cast<TInspectorRow*>(row));
  return {};
}

QModelIndex TInspectorItemModel::parent(const QModelIndex& child) const {
  TInspectorRow* r = RowOf(child);
  return r && r->Parent() ? IndexOf(r->Parent(), 0) : QModelIndex();
}

int TInspectorItemModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  TInspectorRow* p = RowOf(parent);
  return p ? p->Count() : FRows.Count();
}

QVariant TInspectorItemModel::data(const QModelIndex& index, int role) const {
  TInspectorRow* r = RowOf(index);
  if (!r) return {};
  if (role == Qt::ToolTipRole) return r->ShowHint ? QString::fromStdString(r->Hint) : QVariant();
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (index.column() == 0) return QString::fromStdString(r->Caption);
  return r->Kind() == irkCheck ? QVariant() : QString::fromStdString(r->Text());
}

Qt::ItemFlags TInspectorItemModel::flags(const QModelIndex& index) const {
  TInspectorRow* r = RowOf(index);
  if (!r) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 1 && !r->IsCategory()) f |= Qt::ItemIsEditable;
  return f;
}

void TInspectorItemModel::Reset() {
  beginResetModel();
  endResetModel();
}

// ---- wrapped text ----

namespace {

// The room around a cell's text, as the style leaves it.
constexpr int cTextMargin = 3;

// The text in lines of the width: broken at blanks, a word wider than a line broken where the line is full
// (a command line's "-DNAME" or "/usr/include" would read as something else broken at its "-" or "/").
std::vector<QString> WrappedLines(const QString& text, const QFontMetrics& metrics, int width) {
  std::vector<QString> lines;
  QString line;
  auto fits = [&](const QString& s) { return metrics.horizontalAdvance(s) <= width; };
  for (const QString& word : text.split(QLatin1Char(' '))) {
    const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (fits(joined)) {
      line = joined;
      continue;
    }
    if (!line.isEmpty()) lines.push_back(line);
    line.clear();
    for (QChar c : word) {
      if (!line.isEmpty() && !fits(line + c)) {
        lines.push_back(line);
        line.clear();
      }
      line += c;
    }
  }
  if (!line.isEmpty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// ---- delegate ----

TInspectorDelegate::TInspectorDelegate(TInspector* inspector) : QStyledItemDelegate(inspector), FInspector(inspector) {}

void TInspectorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  TInspectorRow* r = FInspector->ItemModel().RowOf(index);
  QStyleOptionViewItem opt(option);
  initStyleOption(&opt, index);
  if (!r) return;
  const TInspectorRowStyle s = FInspector->RowStyle(*r);
  if (s.Bold) {
    // Measured in the font it is drawn in: a bold caption is cut where bold text fills the cell.
    opt.font.setBold(true);
    opt.fontMetrics = QFontMetrics(opt.font);
  }
  if (s.Silver) opt.palette.setColor(QPalette::Text, ToQColor(rtl::clSilver));
  if (r->Kind() == irkMemo) opt.displayAlignment = Qt::AlignLeft | Qt::AlignTop;
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  if (index.column() == 1 && r->WrapText) {
    // The cell as the style draws it without text, then every line of the text.
    const QString text = opt.text;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QRect area = opt.rect.adjusted(cTextMargin, cTextMargin, -cTextMargin, -cTextMargin);
    const QFontMetrics metrics(opt.font);
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
    int y = area.top() + metrics.ascent();
    for (const QString& line : WrappedLines(text, metrics, area.width())) {
      painter->drawText(area.left(), y, line);
      y += metrics.lineSpacing();
    }
    painter->restore();
    return;
  }
  if (index.column() != 1 || r->Kind() != irkCheck) {
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    return;
  }
  opt.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
  // A read-only check row's box is greyed.
  QStyleOptionButton box;
  box.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, opt.widget);
  box.rect.moveTo(opt.rect.left() + 2, opt.rect.top() + (opt.rect.height() - box.rect.height()) / 2);
  box.state = r->Checked() ? QStyle::State_On : QStyle::State_Off;
  if (r->CheckBoxEnabled() && FInspector->Model().Enabled) box.state |= QStyle::State_Enabled;
  box.palette = opt.palette;
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
}

QSize TInspectorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(FInspector->DefaultRowHeight());
  TInspectorRow* r = FInspector->ItemModel().RowOf(index);
  if (r && r->Kind() == irkMemo) size.setHeight(size.height() * std::max(1, r->HeightMultiple));
  // A wrapped text's lines at the value's width, once the view has given the values their room.
  const int width = FInspector->columnWidth(1) - 2 * cTextMargin;
  if (r && r->WrapText && width >= 4 * option.fontMetrics.averageCharWidth()) {
    // Measured in the font it is drawn in.
    QFont font = option.font;
    if (FInspector->RowStyle(*r).Bold) font.setBold(true);
    const QFontMetrics metrics(font);
    const int lines = static_cast<int>(WrappedLines(QString::fromStdString(r->Text()), metrics, width).size());
    size.setHeight(std::max(size.height(), lines * metrics.lineSpacing() + 2 * cTextMargin));
  }
  return size;
}

QWidget* TInspectorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  QWidget* editor = MakeEditor(parent, option, index);
  FInspector->EditorOpened(editor);
  return editor;
}

QWidget* TInspectorDelegate::MakeEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  TInspectorRow* r = FInspector->ItemModel().RowOf(index);
  TInspectorModel& rows = FInspector->Model();
  if (!r || index.column() != 1 || r->Kind() == irkCheck || r->Kind() == irkPopup) return nullptr;
  if (!rows.BeginEdit(r)) return nullptr;
  switch (r->Kind()) {
    case irkMemo: {
      auto* memo = new QPlainTextEdit(parent);
      memo->setFrameShape(QFrame::NoFrame);
      memo->setLineWrapMode(r->HorizontalScrollBar ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      memo->setHorizontalScrollBarPolicy(r->HorizontalScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      memo->setVerticalScrollBarPolicy(r->VerticalScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      return memo;
    }
    case irkSpin: {
      auto* spin = new QSpinBox(parent);
      spin->setFrame(false);
      const bool limited = r->SpinMin != 0 || r->SpinMax != 0;
      spin->setRange(limited ? static_cast<int>(std::max<int64_t>(r->SpinMin, std::numeric_limits<int>::min()))
                             : std::numeric_limits<int>::min(),
                     limited ? static_cast<int>(std::min<int64_t>(r->SpinMax, std::numeric_limits<int>::max()))
                             : std::numeric_limits<int>::max());
      return spin;
    }
    case irkPick: {
      auto* combo = new TXPDXCombobox(parent);
      for (const std::string& item : r->Items) combo->Items().Add(item);
      // Choosing an item is the row's value change.
      combo->Combo().OnCloseUp = [combo, r, &rows] {
        const std::string text = combo->TextW().toStdString();
        if (rows.EditingRow() == r) rows.ChoosePickItem(r, text);
      };
      return combo;
    }
    default: {
      auto* edit = new TInspectorTextEdit(parent, r->ButtonCount);
      // The row is looked up again at the click: it may have gone since the edit opened.
      TInspector* inspector = FInspector;
      edit->OnIndexedButtonClick = [inspector, edit = QPointer<TInspectorTextEdit>(edit)](int i) {
        inspector->EditButtonClicked(edit, i);
      };
      return edit;
    }
  }
}

void TInspectorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  TInspectorRow* r = FInspector->ItemModel().RowOf(index);
  if (!r) return;
  const QString text = QString::fromStdString(r->Text());
  if (auto* grid = dynamic_cast<IGridInplaceEditor*>(editor)) {
    grid->SetEditorText(text);
    if (auto* edit = qobject_cast<TCustomXPEdit*>(editor)) edit->Model().SelectAll();
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
    memo->setPlainText(text);
  } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    spin->setValue(text.toInt());
    // A value the box cannot show stays the row's until somebody changes it.
    spin->setProperty("shownValue", spin->value());
    spin->setProperty("rowText", text);
    spin->selectAll();
  }
}

bool TInspectorDelegate::eventFilter(QObject* watched, QEvent* event) {
  return GuardEvent([&] {
    if (const std::optional<bool> answer = PostEditOnReturn(*this, watched, event, FPassingReturn)) return *answer;
    return QStyledItemDelegate::eventFilter(watched, event);
  });
}

void TInspectorDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  TInspectorRow* r = FInspector->ItemModel().RowOf(index);
  TInspectorModel& rows = FInspector->Model();
  if (!r || rows.EditingRow() != r) return;
  if (auto* grid = dynamic_cast<IGridInplaceEditor*>(editor))
    rows.EditText = grid->EditorText().toStdString();
  else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
    rows.EditText = memo->toPlainText().toStdString();
  else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    spin->interpretText();
    rows.EditText = spin->value() == spin->property("shownValue").toInt()
                        ? spin->property("rowText").toString().toStdString()
                        : std::to_string(spin->value());
  }
  // A pick row takes only its items.
  if (r->Kind() == irkPick && std::find(r->Items.begin(), r->Items.end(), rows.EditText) == r->Items.end()) {
    rows.CancelEdit();
    return;
  }
  rows.PostEdit();
}

// ---- the view ----

TInspector::TInspector(QWidget* parent, TInspectorModel* rows)
    : QTreeView(parent), FRows(rows ? *rows : FOwnRows), FItems(FRows), FDelegate(this) {
  setModel(&FItems);
  setItemDelegate(&FDelegate);
  setUniformRowHeights(false);
  // A row may be taller than the view (a long command line, wrapped): scrolled by whole rows, its end would
  // never come into sight. A step of the scroll bar (the wheel makes three) is a plain row's height.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalScrollBar()->setSingleStep(DefaultRowHeight());
  // A click on the current value opens its edit at once (mouseReleaseEvent), not after the double-click
  // time: an edit opening late would open under a dialog that a row's button runs meanwhile.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
  header()->hide();
  header()->setStretchLastSection(true);
  header()->setMinimumSectionSize(cMinColumnWidth);
  // The pointer over the divider shows that it can be moved.
  viewport()->setMouseTracking(true);
  setColumnWidth(0, FRows.DividerPos);
  connect(header(), &QHeaderView::sectionResized, this, Guarded([this](int section, int, int size) {
            if (section == 0) FRows.DividerPos = size;
            // The values' width changed: a wrapped text takes other lines.
            RelayOutWrappedRows();
          }));
  // Text changes repaint; new or deleted rows rebuild the view (after an open edit has ended).
  FRows.OnChanged = [this] {
    if (FRows.StructureSerial() == FSeenSerial) {
      viewport()->update();
      RelayOutWrappedRows();
    } else if (state() == QAbstractItemView::EditingState) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (FRows.StructureSerial() != FSeenSerial) RowsChanged();
          },
          Qt::QueuedConnection);
    } else {
      RowsChanged();
    }
  };
  connect(&FDelegate, &QAbstractItemDelegate::closeEditor, this, Guarded([this] { FRows.CancelEdit(); }));
  connect(this, &QTreeView::expanded, this, Guarded([this](const QModelIndex& i) {
            if (!FSyncing)
              if (TInspectorRow* r = FItems.RowOf(i)) r->Expanded = true;
          }));
  connect(this, &QTreeView::collapsed, this, Guarded([this](const QModelIndex& i) {
            if (!FSyncing)
              if (TInspectorRow* r = FItems.RowOf(i)) r->Expanded = false;
          }));
}

// Rows that outlive the view tell it nothing more.
TInspector::~TInspector() { FRows.OnChanged = nullptr; }

void TInspector::RowsChanged() {
  // The same rows: a repaint shows their texts. Resetting the view now would pull an open edit from under
  // whoever is posting it.
  if (FRows.StructureSerial() == FSeenSerial) {
    viewport()->update();
    setColumnWidth(0, FRows.DividerPos);
    return;
  }
  // Other rows: an open edit belonged to rows that may be gone; it ends without posting.
  if (FEditor) {
    FEditor = nullptr;
    FRows.CancelEdit();
  }
  FSeenSerial = FRows.StructureSerial();
  // Rows went: an open popup closes without telling a row that may be gone.
  FPopupRow = nullptr;
  if (FPopup) FPopup->hide();
  FItems.Reset();
  FSyncing = true;
  for (TInspectorRow* r : FRows.AllRows())
    if (r->Expanded) setExpanded(FItems.IndexOf(r, 0), true);
  FSyncing = false;
  setColumnWidth(0, FRows.DividerPos);
  // The font the rows are shown in is known by now.
  verticalScrollBar()->setSingleStep(DefaultRowHeight());
}

TInspectorRowStyle TInspector::RowStyle(const TInspectorRow& row) const {
  if (OnRowStyle) return OnRowStyle(row);
  TInspectorRowStyle s;
  s.Bold = row.IsCategory();
  s.Silver = !FRows.Enabled || (row.ReadOnly() && !row.IsCategory());
  return s;
}

int TInspector::DefaultRowHeight() const { return fontMetrics().height() + 6; }

void TInspector::RelayOutWrappedRows() {
  const std::vector<TInspectorRow*> rows = FRows.AllRows();
  if (std::any_of(rows.begin(), rows.end(), [](const TInspectorRow* r) { return r->WrapText; }))
    scheduleDelayedItemsLayout();
}

void TInspector::CommitEdit() {
  if (QWidget* editor = FEditor) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TInspector::EditorOpened(QWidget* editor) { FEditor = editor; }

void TInspector::EditButtonClicked(QWidget* editor, int button) {
  TInspectorRow* row = FRows.EditingRow();
  if (!editor || editor != FEditor || !row) return;
  // The typed text goes into the row and the edit closes before the button acts: the action may run a
  // modal dialog (which takes the focus and would close the edit under it) and may set the row's value.
  const int serial = FRows.StructureSerial();
  CommitEdit();
  if (FRows.StructureSerial() != serial) return;  // the row went with the posting
  FRows.ClickButton(row, button);
}

void TInspector::commitData(QWidget* editor) {
  // An edit already closed (or dropped with its rows) posts nothing, and Qt is not asked about it.
  if (!editor || editor != FEditor) return;
  QTreeView::commitData(editor);
}

bool TInspector::OpenEditor(TInspectorRow* row) {
  if (!row || row->IsCategory()) return false;
  const QModelIndex value = FItems.IndexOf(row, 1);
  if (row->Kind() == irkPopup) {
    setCurrentIndex(value);
    ShowPopup(row);
    return true;
  }
  if (row->Kind() == irkCheck) return false;
  if (currentIndex() != value) setCurrentIndex(value);  // opens the edit (the current cell's trigger)
  if (!FEditor) edit(value, QAbstractItemView::AllEditTriggers, nullptr);
  return FEditor != nullptr;
}

void TInspector::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  TInspectorRow* row = FItems.RowOf(currentIndex());
  if (FEditor) {
    // Return in an open edit ends the edit (the delegate posts its text): the dialog around stays open.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      return;
    }
  } else if (mods == Qt::NoModifier && row) {
    // Space toggles a check row, as a check box does; F2 and Enter open a row's edit (Return is left to the
    // dialog's default button).
    if (event->key() == Qt::Key_Space && row->Kind() == irkCheck) {
      if (FRows.ToggleCheck(row)) viewport()->update();
      event->accept();
      return;
    }
    if ((event->key() == Qt::Key_F2 || event->key() == Qt::Key_Enter) && OpenEditor(row)) {
      event->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(event);
}

void TInspector::ShowPopup(TInspectorRow* row) {
  if (!row || row->Kind() != irkPopup) return;
  // The owner may make the control now.
  if (FRows.OnPopup) FRows.OnPopup(*row);
  if (!row->PopupControl) return;
  auto* popup = static_cast<QWidget*>(row->PopupControl);
  const QRect cell = visualRect(FItems.IndexOf(row, 1));
  popup->setParent(this, Qt::Popup);
  popup->resize(std::max({row->PopupMinWidth, popup->width(), cell.width()}), popup->height());
  popup->move(viewport()->mapToGlobal(cell.bottomLeft()));
  FPopupRow = row;
  FPopup = popup;
  popup->installEventFilter(this);
  popup->show();
}

bool TInspector::event(QEvent* event) {
  return GuardEvent([&] { return QTreeView::event(event); });
}

bool TInspector::viewportEvent(QEvent* event) {
  return GuardEvent([&] { return QTreeView::viewportEvent(event); });
}

bool TInspector::eventFilter(QObject* watched, QEvent* event) {
  return GuardEvent([&] { return FilterEvent(watched, event); });
}

bool TInspector::FilterEvent(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && FPopupRow && watched == FPopup.data()) {
    TInspectorRow* row = FPopupRow;
    FPopupRow = nullptr;
    watched->removeEventFilter(this);
    if (FRows.OnPopupClosed) FRows.OnPopupClosed(*row);
    viewport()->update();
  }
  // A press outside the popup (it holds the mouse while it is up) closes it, as with a drop-down list: the
  // item view it is does not do so itself, and every click in the window would go to it.
  if (event->type() == QEvent::MouseButtonPress && watched == FPopup.data()) {
    auto* popup = static_cast<QWidget*>(watched);
    if (!popup->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      popup->hide();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && watched == FPopup.data() &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    static_cast<QWidget*>(watched)->hide();
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  return QTreeView::eventFilter(watched, event);
}

int TInspector::DividerX() const { return columnWidth(0) - horizontalOffset(); }

// A few pixels left of the divider and one right of it: a check box starts two pixels right of it.
bool TInspector::OnDivider(int x) const { return x >= DividerX() - cDividerGrip && x <= DividerX() + 1; }

int TInspector::LeastCaptionWidth() const {
  int deepest = 0;
  for (const TInspectorRow* r : FRows.DisplayedRows()) {
    int level = 0;
    for (const TInspectorRow* p = r->Parent(); p; p = p->Parent()) ++level;
    deepest = std::max(deepest, level);
  }
  const int indent = (deepest + (rootIsDecorated() ? 1 : 0)) * indentation();
  return indent + cLeastCaptionChars * fontMetrics().averageCharWidth();
}

void TInspector::SetDivider(int position) {
  // The captions keep room for a few characters however far the divider goes: a caption column dragged to
  // nothing would leave only a sliver to find the divider by.
  const int least = LeastCaptionWidth();
  const int most = std::max(least, viewport()->width() - cMinColumnWidth);
  setColumnWidth(0, std::clamp(position, least, most));  // the header tells the rows
}

void TInspector::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton && OnDivider(at.x())) {
    // The divider between captions and values follows the mouse from here to the release.
    FDividerGrab = at.x() - DividerX();
    FDividerDragging = true;
    event->accept();
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  FPressed = index;
  TInspectorRow* r = FItems.RowOf(index);
  if (r && index.column() == 1 && event->button() == Qt::LeftButton) {
    if (r->Kind() == irkCheck) {
      setCurrentIndex(index);
      if (FRows.ToggleCheck(r)) viewport()->update();
      return;
    }
    if (r->Kind() == irkPopup) {
      setCurrentIndex(index);
      ShowPopup(r);
      return;
    }
  }
  QTreeView::mousePressEvent(event);
}

void TInspector::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if (FDividerDragging) {
    if (event->buttons() & Qt::LeftButton) {
      SetDivider(x - FDividerGrab + horizontalOffset());
      event->accept();
      return;
    }
    FDividerDragging = false;  // the release went elsewhere
  }
  if (OnDivider(x))
    viewport()->setCursor(Qt::SplitHCursor);
  else
    viewport()->unsetCursor();
  QTreeView::mouseMoveEvent(event);
}

void TInspector::mouseReleaseEvent(QMouseEvent* event) {
  if (FDividerDragging) {
    FDividerDragging = false;
    event->accept();
  } else {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == FPressed;
    QTreeView::mouseReleaseEvent(event);
    // A click on the current value whose edit is closed opens it again.
    const TInspectorRow* r = FItems.RowOf(index);
    const bool hasEdit = r && (r->Kind() == irkText || r->Kind() == irkMemo || r->Kind() == irkPick);
    if (click && hasEdit && index.column() == 1 && index == currentIndex() && !FEditor)
      edit(index, QAbstractItemView::AllEditTriggers, event);
  }
  FPressed = QPersistentModelIndex();
  if (OnMouseUp) OnMouseUp();
}

void TInspector::ClosePopup() {
  if (FPopup && FPopup->isVisible()) FPopup->hide();
}

void TInspector::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Closing an edit that is no longer open (the delegate's late focus-out, a second close) is nothing.
  if (!editor || editor != FEditor) return;
  FEditor = nullptr;
  const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
  if (!tab || !OnTab) {
    QTreeView::closeEditor(editor, hint);
    return;
  }
  QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  OnTab();
}

QImage TInspector::RenderToImage() { return grab().toImage(); }

}  // namespace controls
