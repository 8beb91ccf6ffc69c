/*
 * Puts widgets over a TOptionPage, which holds the state, and sends what the user does back to it.
 * A handler calls into FPage and then refills the views from it, so the widgets never have to be
 * patched one by one. FSyncing is set while they are filled, to keep their change signals from
 * coming back as user actions. The group tree and the device tree show copies of the page's nodes,
 * and a map for each leads from the copy to its original. The host gets the form through a wrapper
 * or in a modal dialog, and both start at BuildPage.
 */
#include "manager/forms/option_page_form.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/draw_utils.h"
#include "controls/event_guard.h"
#include "manager/forms/files_with_options_form.h"
#include "manager/forms/options_dialog.h"
#include "manager/option_page_rows.h"
#include "manager/quillmark.h"
#include "rtl/host_modules.h"
#include "toolchain/tool_chain.h"

namespace manager {

using controls::TTreeListNode;

namespace {

controls::TXPExtPanel* Panel(QWidget* parent, const char* name) {
  auto* p = new controls::TXPExtPanel(parent);
  p->setObjectName(name);
  p->SetKind(controls::epkBackground);
  return p;
}

// The description: read-only rich text that shows the focus with the dotted ring of the other controls.
class TDescriptionEdit : public QTextEdit {
 public:
  using QTextEdit::QTextEdit;

 protected:
  // The base class paints the text first, so the ring lies on top of it. The paint event of a
  // scroll area is for its viewport, so the painter has to open on viewport() and not on the
  // widget itself.
  void paintEvent(QPaintEvent* event) override {
    QTextEdit::paintEvent(event);
    if (!hasFocus()) return;
    QPainter p(viewport());
    controls::DrawFocusRect(p, viewport()->rect().adjusted(1, 1, -1, -1));
  }
  // The ring runs round the whole viewport, so a change of focus asks for a full repaint;
  // otherwise an old ring could stay behind or a new one show only in part.
  void focusInEvent(QFocusEvent* event) override {
    QTextEdit::focusInEvent(event);
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QTextEdit::focusOutEvent(event);
    viewport()->update();
  }
};

QLabel* Label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// Builds the widgets, then hooks up the page's callbacks, then lays the tab order, as each step
// uses pointers set by the one before. The page has no project yet: Populate brings it, and
// SelectPage comes after that.
TQKFormEmbOptions::TQKFormEmbOptions(QWidget* owner, const std::string& documentName, bool isProject)
    : controls::TForm(owner), FPage(documentName, isProject), FImporter(QApplication::font()) {
  setObjectName("QKFormEmbOptions");
  resize(640, 460);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  Panel1 = Panel(this, "Panel1");
  auto* panel1Layout = new QHBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  XPSplitter1 = new QSplitter(Qt::Horizontal, Panel1);
  XPSplitter1->setObjectName("XPSplitter1");
  panel1Layout->addWidget(XPSplitter1);
  Tree_Group = new controls::TXPTreeList(XPSplitter1);
  Tree_Group->setObjectName("Tree_Group");
  Tree_Group->SetColumns({"Toolchain"});
  Tree_Group->setRootIsDecorated(true);
  Tree_Group->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // FilterEvent sees this tree's events before the tree does; the inspector and the device tree
  // are watched in the same way.
  Tree_Group->installEventFilter(this);
  Panel_Detail = Panel(XPSplitter1, "Panel_Detail");
  auto* detailLayout = new QVBoxLayout(Panel_Detail);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  XPSplitter2 = new QSplitter(Qt::Vertical, Panel_Detail);
  XPSplitter2->setObjectName("XPSplitter2");
  detailLayout->addWidget(XPSplitter2);
  // Option captions are phrases: the default divider cut most of them short.
  FPage.Inspector.DividerPos = 200;
  // The inspector is a view on FPage.Inspector, so it shares its rows and divider with the page.
  // For the same reason the destructor has to delete it while FPage still exists.
  Inspector = new controls::TInspector(XPSplitter2, &FPage.Inspector);
  Inspector->setObjectName("Inspector");
  Inspector->installEventFilter(this);
  // The starting point for InspectorMouseUp: with both values at 200, a plain click in the
  // inspector is not taken for a move of the divider.
  DividerPos = FPage.Inspector.DividerPos;
  Inspector->OnMouseUp = [this] { InspectorMouseUp(); };
  Panel2 = Panel(XPSplitter2, "Panel2");
  auto* panel2Layout = new QVBoxLayout(Panel2);
  panel2Layout->setContentsMargins(4, 2, 4, 4);
  Label2 = Label(Panel2, "Label2", "Description");
  EasyRichEdit = new TDescriptionEdit(Panel2);
  EasyRichEdit->setObjectName("EasyRichEdit");
  EasyRichEdit->setReadOnly(true);
  panel2Layout->addWidget(Label2);
  panel2Layout->addWidget(EasyRichEdit);
  // Sizes go to the panes by index, so both panes must be in their splitters by now: 180 to 460
  // for tree and details, 300 to 120 for inspector and description.
  XPSplitter1->setSizes({180, 460});
  XPSplitter2->setSizes({300, 120});
  outer->addWidget(Panel1, 1);

  Panel3 = Panel(this, "Panel3");
  auto* devicePanel = new QHBoxLayout(Panel3);
  devicePanel->setContentsMargins(6, 4, 6, 4);
  Label4 = Label(Panel3, "Label4", "V 2.01");
  Image1 = Label(Panel3, "Image1", "");
  Label3 = Label(Panel3, "Label3", "Device:");
  labelDeviceToolChain = Label(Panel3, "labelDeviceToolChain", "Morvane TOOLCHAIN");
  labelDeviceVendor = Label(Panel3, "labelDeviceVendor", "VENDOR");
  labelDeviceFamily = Label(Panel3, "labelDeviceFamily", "FAMILY");
  Choice_Toolchain = new controls::TXPComboBox(Panel3);
  Choice_Toolchain->setObjectName("Choice_Toolchain");
  // A list to choose from: a name that is no loaded toolchain cannot be typed.
  Choice_Toolchain->SetStyle(controls::csDropDownList);
  Choice_Toolchain->resize(180, Choice_Toolchain->height());
  choiceDevice = new controls::TXPButtonEdit(Panel3);
  choiceDevice->setObjectName("choiceDevice");
  choiceDevice->SetText("UNKNOWN");
  choiceDevice->SetReadOnly(true);
  choiceDevice->resize(160, choiceDevice->height());
  // This list, not the order of creation, sets the row from left to right; the stretch after it
  // pushes the toolchain choice to the right edge.
  for (QWidget* w : std::initializer_list<QWidget*>{Label4, Image1, Label3, choiceDevice, labelDeviceToolChain,
                                                    labelDeviceVendor, labelDeviceFamily})
    devicePanel->addWidget(w);
  devicePanel->addStretch(1);
  devicePanel->addWidget(Choice_Toolchain);
  Choice_Toolchain->setMinimumWidth(180);
  choiceDevice->setMinimumWidth(160);
  outer->addWidget(Panel3);

  // A popup: it takes the keys while it is down and goes at a click outside it, as a drop-down list does.
  DeviceDropDown = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  DeviceDropDown->setObjectName("DeviceDropDown");
  auto* dropLayout = new QVBoxLayout(DeviceDropDown);
  dropLayout->setContentsMargins(1, 1, 1, 1);
  treeviewDeviceTree = new controls::TXPTreeList(DeviceDropDown);
  treeviewDeviceTree->setObjectName("treeviewDeviceTree");
  treeviewDeviceTree->SetColumns({"Name"});
  treeviewDeviceTree->setRootIsDecorated(true);
  treeviewDeviceTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  treeviewDeviceTree->header()->hide();
  treeviewDeviceTree->installEventFilter(this);
  dropLayout->addWidget(treeviewDeviceTree);
  DeviceDropDown->resize(260, 220);
  DeviceDropDown->hide();

  // ---- events ----
  FPage.OnShowDescription = [this](const std::string& html) { FImporter.Import(html, *EasyRichEdit->document()); };
  FPage.Inspector.OnEditing = [this](controls::TInspectorRow& row) {
    // The list is read anew on each pass, so a ShowToolTip that changed it would leave no dangling
    // iterator here.
    for (size_t i = 0; i < FPage.RowObservers().size(); ++i) FPage.RowObservers()[i]->ShowToolTip(row);
  };
  // The page takes the edit first and the views are refilled afterwards, so whatever else
  // RowEdited changed shows at once.
  FPage.Inspector.OnEdited = [this](controls::TInspectorRow& row) {
    FPage.RowEdited(row);
    SyncFromPage();
  };
  // Silver wins over the mark for a modified row: a modified read-only row is silver and not bold.
  // A category is bold in either case, and turns silver only when the whole inspector is disabled.
  Inspector->OnRowStyle = [this](const controls::TInspectorRow& row) {
    controls::TInspectorRowStyle s;
    s.Silver = !FPage.Inspector.Enabled || (row.ReadOnly() && !row.IsCategory());
    s.Bold = row.IsCategory() || (!s.Silver && FPage.IsRowModified(row));
    return s;
  };
  // The views are keyed by observer address and show trees that belong to the observers, so they
  // must go before the observers do. A view left behind would show a freed tree, and a new
  // observer at the same address would be given it.
  FPage.OnObserversGoing = [this] { FTableViews.clear(); };
  // A frozen group, and everything below it, is drawn silver.
  Tree_Group->Model().OnCustomDrawCell = [this](const TTreeListNode* node, int,
                                                controls::TXPTreeListModel::TCellColors& colors) {
    // The page knows only its own nodes, so the drawn node is looked up first; one without an
    // entry keeps its normal colour.
    auto it = FViewToPage.find(node);
    if (it != FViewToPage.end() && FPage.IsNodeDisabled(it->second)) colors.Text = rtl::clSilver;
  };
  FPage.Inspector.OnPopup = [this](controls::TInspectorRow& row) {
    for (const auto& o : FPage.RowObservers())
      if (auto* table = dynamic_cast<TObserverTable*>(o.get()); table && table->Row == &row) {
        // The view is fetched first, but its nodes, TreeEnabled and PopupMinWidth are read only
        // after OpenPopup, so they are taken as they stand once the popup is open.
        controls::TXPTreeList* view = TableView(*table);
        table->OpenPopup();
        view->NodesChanged();
        view->setEnabled(table->TreeEnabled);
        view->setMinimumWidth(table->PopupMinWidth);
        // Typing goes into the first cell at once.
        view->setCurrentIndex(view->ItemModel().index(0, 0));
        // The row gets a plain pointer; FTableViews goes on owning the view.
        row.PopupControl = view;
      }
  };
  FPage.Inspector.OnPopupClosed = [this](controls::TInspectorRow& row) {
    for (const auto& o : FPage.RowObservers())
      if (auto* table = dynamic_cast<TObserverTable*>(o.get()); table && table->Row == &row) {
        // A cell still being edited counts: its text goes into the table first.
        if (auto view = FTableViews.find(table); view != FTableViews.end()) view->second->CommitEdit();
        table->ClosePopup();
        break;
      }
  };
  connect(Tree_Group->selectionModel(), &QItemSelectionModel::currentChanged, this,
          controls::Guarded([this](const QModelIndex&, const QModelIndex&) { TreeCurrentChanged(); }));
  Choice_Toolchain->OnChange = [this] {
    // SyncFromPage empties and refills this list, which must not count as the user choosing a
    // toolchain.
    if (FSyncing) return;
    FPage.ChooseToolchain(Choice_Toolchain->Text());
    SyncFromPage();
  };
  choiceDevice->OnButtonClick = [this] { OpenDeviceTree(); };
  Inspector->OnTab = [this] { Tree_Group->setFocus(Qt::TabFocusReason); };
  connect(treeviewDeviceTree, &QAbstractItemView::clicked, this,
          controls::Guarded([this](const QModelIndex&) { DeviceTreeClicked(); }));

  // ---- the keyboard: Tab follows the layout, and every stop shows the focus ----
  // The description can be read by keyboard too: a caret shows where the focus is.
  EasyRichEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The device's "..." is a stop of its own (Ctrl+Enter in the device edit clicks it as well).
  choiceDevice->Button()->setFocusPolicy(Qt::TabFocus);
  QWidget* const order[] = {Tree_Group, Inspector, EasyRichEdit, choiceDevice, choiceDevice->Button(), Choice_Toolchain};
  // Each call places one widget directly behind another, so the pairs have to be linked from front
  // to back for the chain to hold.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  Loaded();
}

TQKFormEmbOptions::~TQKFormEmbOptions() {
  // The views go before the rows and tree they show.
  FPage.OnShowDescription = nullptr;
  // Members are destroyed in reverse order, so FTableViews is gone before FPage. The callback is
  // cut here to keep the page from reaching a dead map while it frees its observers.
  FPage.OnObserversGoing = nullptr;
  FTableViews.clear();
  // Left to Qt, the inspector would be deleted with the other children in the base destructor,
  // when FPage and the rows it shows no longer exist.
  delete Inspector;
  Inspector = nullptr;
}

// The project must not be null. The picture folder is set first because FPage.Populate may already
// show a description, and its import goes through FImporter.
void TQKFormEmbOptions::Populate(toolchain::TProject* project, rtl::IDeviceManager* devices) {
  FImporter.PictureFolder = project->ProductDir;
  FPage.Populate(project, devices);
  SyncFromPage();
}

void TQKFormEmbOptions::SelectPage(const std::string& pageName) {
  FPage.SelectPage(pageName);
  SyncFromPage();
}

void TQKFormEmbOptions::ShowDevicePanel(bool show) { Panel3->setVisible(show); }

// A value still being typed lives only in the editor, so it is committed to its row before the
// page applies its values. Exceptions pass to the caller: the dialog then stays open, and the
// wrapper hands them to SafeCall.
void TQKFormEmbOptions::Apply() {
  Inspector->CommitEdit();
  FPage.Apply();
}

// Only loads the defaults into the page and shows them; Apply remains a call of its own.
void TQKFormEmbOptions::SetDefaults() {
  FPage.LoadDefaults();
  SyncFromPage();
}

// ---- the views follow the page ----

void TQKFormEmbOptions::SyncFromPage() {
  // From here to the reset below, TreeCurrentChanged and the toolchain handler return at once. The
  // flag is a plain bool and not a counter, so an inner sync would end the protection of an outer
  // one.
  FSyncing = true;
  SyncTree();
  Choice_Toolchain->Items().Clear();
  for (const std::string& name : FPage.ToolchainChoices) Choice_Toolchain->Items().Add(name);
  Choice_Toolchain->SetItemIndex(Choice_Toolchain->Items().IndexOf(FPage.ChoiceText()));
  SyncDevicePanel();
  Inspector->RowsChanged();
  FSyncing = false;
}

// Rebuilds the group tree from the page's tree. Each view node is a new object, so FViewToPage is
// filled along with it and must be cleared with the old nodes, whose addresses are its keys. A
// page root with two children gives three view nodes and three entries.
void TQKFormEmbOptions::SyncTree() {
  controls::TXPTreeListModel& view = Tree_Group->Model();
  view.Clear();
  FViewToPage.clear();
  controls::TTreeListNode* current = nullptr;
  std::function<void(TTreeListNode*, TTreeListNode*)> copy = [&](TTreeListNode* from, TTreeListNode* parent) {
    TTreeListNode* n = view.AddNode(parent, {from->Text(0)});
    n->Expanded = true;
    FViewToPage[n] = from;
    // Remembers the copy of the focused node, so that the selection survives the rebuild.
    if (from == FPage.FocusedNode()) current = n;
    for (int i = 0; i < from->Count(); ++i) copy(from->Child(i), n);
  };
  for (int i = 0; i < FPage.Tree.Count(); ++i) copy(FPage.Tree.Node(i), nullptr);
  Tree_Group->NodesChanged();
  Tree_Group->expandAll();
  // Comes last, since an index can be made only once the view knows the new nodes. With no focused
  // page node the tree is left without a choice made here.
  if (current) Tree_Group->setCurrentIndex(Tree_Group->ItemModel().IndexOf(current, 0));
}

void TQKFormEmbOptions::SyncDevicePanel() {
  choiceDevice->SetText(FPage.DeviceText);
  labelDeviceToolChain->setText(QString::fromStdString(FPage.LabelToolchain));
  labelDeviceVendor->setText(QString::fromStdString(FPage.LabelVendor));
  labelDeviceFamily->setText(QString::fromStdString(FPage.LabelFamily));
}

// Passes the user's move in the group tree on to the page, then shows the rows of the node the
// page ended on. An index without a mapped node changes nothing.
void TQKFormEmbOptions::TreeCurrentChanged() {
  if (FSyncing) return;
  auto it = FViewToPage.find(Tree_Group->ItemModel().NodeOf(Tree_Group->currentIndex()));
  if (it == FViewToPage.end()) return;
  FPage.FocusNode(it->second);
  // The page may have gone on to another node (a redirect).
  if (FPage.FocusedNode() != it->second) {
    FSyncing = true;
    // The map leads from view to page, so the way back is a search through its values. If the user
    // picks A and the page goes on to its child B, the entry holding B gives the view node to
    // select; FSyncing keeps that selection from calling FocusNode again.
    for (auto& [viewNode, pageNode] : FViewToPage)
      if (pageNode == FPage.FocusedNode()) Tree_Group->setCurrentIndex(Tree_Group->ItemModel().IndexOf(viewNode, 0));
    FSyncing = false;
  }
  Inspector->RowsChanged();
}

// The work is done inside GuardEvent because an exception must not travel out through Qt's event
// dispatch.
bool TQKFormEmbOptions::eventFilter(QObject* watched, QEvent* event) {
  return controls::GuardEvent([&] { return FilterEvent(watched, event); });
}

bool TQKFormEmbOptions::FilterEvent(QObject* watched, QEvent* event) {
  // The page is only told of the key; the event goes on, so the tree still moves its focus as
  // usual.
  if (watched == Tree_Group && event->type() == QEvent::KeyPress) FPage.TreeKeyDown();
  // In the device tree Return picks the focused node as a click does, and Escape closes the tree.
  if (watched == treeviewDeviceTree && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad arrives with KeypadModifier, so it has to be let in next to the
    // unmodified keys. Ctrl+Return and the like go on to the tree.
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      if (key->key() == Qt::Key_Escape) {
        CloseDeviceTree();
        // True ends the event here, so neither the tree nor its popup window handles the key a
        // second time.
        return true;
      }
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        DeviceTreeClicked();
        return true;
      }
    }
  }
  // The table popups are as wide as the values' column.
  if (watched == Inspector && event->type() == QEvent::Resize) AdjustPopupWidths();
  return controls::TForm::eventFilter(watched, event);
}

// The values' column is what remains right of the divider: an inspector 460 wide with the divider
// at 200 gives 260. One narrower than its divider gives 0 and not a negative width. The result is
// also kept in the page.
void TQKFormEmbOptions::AdjustPopupWidths() {
  FPage.PopupWidth = std::max(0, Inspector->width() - FPage.Inspector.DividerPos);
  for (const auto& o : FPage.RowObservers()) o->SetPopupWidth(FPage.PopupWidth);
}

// Runs at a release of the mouse, but goes on only if the divider moved. From 200 to 240 in an
// inspector 460 wide, the popups shrink from 260 to 220, and an open one is closed because it
// still has the old width.
void TQKFormEmbOptions::InspectorMouseUp() {
  if (FPage.Inspector.DividerPos == DividerPos) return;
  DividerPos = FPage.Inspector.DividerPos;
  AdjustPopupWidths();
  Inspector->ClosePopup();
}

// ---- tables ----

controls::TXPTreeList* TQKFormEmbOptions::TableView(TObserverTable& table) {
  // The index operator adds an empty entry for a new table, so a null pointer here means the view
  // has yet to be made.
  auto& view = FTableViews[&table];
  if (view) return view.get();
  // The view works on the table's own tree and not on a copy. It has no parent, so the entry in
  // FTableViews is its owner.
  view = std::make_unique<controls::TXPTreeList>(nullptr, &table.Tree());
  controls::TXPTreeList* tree = view.get();
  tree->setObjectName("Tree_Table");
  QStringList headers;
  for (const auto& c : table.Columns()) headers << QString::fromStdString(c.Option->Caption);
  tree->ItemModel().SetHeaders(headers);
  tree->SetWideStrings(true);
  tree->setRootIsDecorated(false);
  tree->resize(360, 160);
  // View column k stands for table.Columns()[k]. A kind other than ckText becomes a pick list of
  // its items; a text column takes its read-only state from the option if that is a TOptionText,
  // and otherwise keeps the default settings.
  for (size_t k = 0; k < table.Columns().size(); ++k) {
    const auto& c = table.Columns()[k];
    controls::TTreeListColumnSettings settings;
    if (c.Kind != TObserverTable::ckText) {
      settings.Kind = controls::tckPick;
      settings.Items = c.Items;
    } else if (auto* text = dynamic_cast<toolchain::TOptionText*>(c.Option)) {
      settings.ReadOnly = text->ReadOnly;
    }
    tree->SetColumnSettings(static_cast<int>(k), settings);
  }
  // Cells edit as in any grid: a double click, a second click or typing starts an edit, and Tab and the
  // arrows go from cell to cell.
  tree->setSelectionBehavior(QAbstractItemView::SelectItems);
  tree->setTabKeyNavigation(true);
  tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // Keep one new row at the end and no emptied rows between. The view follows the rows one by one, so its
  // current cell, an open edit and a pressed cell stay where they are; the tidying waits until the event that
  // moved the focus or changed a cell is over (the view may be in the middle of removing or adding a row).
  auto tidy = [&table, tree] {
    // The view is the receiver, so Qt drops a waiting call when the view is destroyed. As the
    // views go before their observers, the table reference is still good whenever the call runs.
    // The current node is read at that time and not when the call is queued.
    QMetaObject::invokeMethod(
        tree, controls::Guarded([&table, tree] { table.RowsEdited(tree->ItemModel().NodeOf(tree->currentIndex())); }),
        Qt::QueuedConnection);
  };
  connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, tree, controls::Guarded([tidy] { tidy(); }));
  connect(&tree->ItemModel(), &QAbstractItemModel::dataChanged, tree, controls::Guarded([tidy] { tidy(); }));
  // With this policy the context menu is made of the widget's own actions, which is why adding the
  // action is enough.
  tree->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* remove = new QAction("&Delete Row", tree);
  connect(remove, &QAction::triggered, tree, controls::Guarded([&table, tree] {
            table.DeleteRow(tree->ItemModel().NodeOf(tree->currentIndex()));
          }));
  tree->addAction(remove);
  return tree;
}

// ---- devices ----

void TQKFormEmbOptions::OpenDeviceTree() {
  controls::TXPTreeListModel& view = treeviewDeviceTree->Model();
  view.Clear();
  // The entries point into FPage.DeviceTree without owning anything, and their keys are view nodes
  // that were just cleared; both are made afresh at each opening.
  FDeviceNodes.clear();
  std::function<void(TDeviceTreeNode&, TTreeListNode*)> copy = [&](TDeviceTreeNode& from, TTreeListNode* parent) {
    TTreeListNode* n = view.AddNode(parent, {from.Text});
    FDeviceNodes[n] = &from;
    for (auto& c : from.Children) copy(*c, n);
  };
  // Without a device tree the window still opens, only empty.
  if (FPage.DeviceTree) copy(*FPage.DeviceTree, nullptr);
  treeviewDeviceTree->NodesChanged();
  treeviewDeviceTree->expandAll();
  // The device last picked is the focused node, else the root: the keys start from there.
  TTreeListNode* focused = view.Count() > 0 ? view.Node(0) : nullptr;
  // Runs through the whole map because it is ordered by address and has no lookup by device node.
  // The keys are const, hence the cast.
  for (const auto& [viewNode, deviceNode] : FDeviceNodes)
    if (deviceNode == FPage.FocusedDeviceNode) focused = const_cast<TTreeListNode*>(viewNode);
  if (focused) treeviewDeviceTree->setCurrentIndex(treeviewDeviceTree->ItemModel().IndexOf(focused, 0));
  // Below the device edit, right edges together.
  const QPoint below = choiceDevice->mapToGlobal(QPoint(choiceDevice->width(), choiceDevice->height()));
  // With the right edge of the edit at x = 900 and a window 260 wide, the window starts at 640.
  DeviceDropDown->move(below.x() - DeviceDropDown->width(), below.y());
  DeviceDropDown->show();
  treeviewDeviceTree->setFocus(Qt::PopupFocusReason);
}

void TQKFormEmbOptions::CloseDeviceTree() { DeviceDropDown->hide(); }

// Serves both the mouse click and Return. Nothing happens when the current index has no device
// node behind it.
void TQKFormEmbOptions::DeviceTreeClicked() {
  auto it = FDeviceNodes.find(treeviewDeviceTree->ItemModel().NodeOf(treeviewDeviceTree->currentIndex()));
  if (it == FDeviceNodes.end()) return;
  TDeviceTreeNode* node = it->second;
  // The node is used again on the next line, so DeviceNodeClicked has to leave the device tree in
  // place.
  FPage.DeviceNodeClicked(node);
  // A node that only groups devices leaves the window open for a further choice; the form is
  // synced in both cases.
  if (node->IsDevice()) CloseDeviceTree();
  SyncFromPage();
}

// ---- the wrapper ----

TEmbeddedOptionWrapper::TEmbeddedOptionWrapper(TQKFormEmbOptions* form)
    : rtl::TExternalFormOf<IEmbeddedOptionsPage>(form, true), FForm(form) {}

HRESULT TEmbeddedOptionWrapper::ApplyOptions() {
  return classlib::SafeCall([&] { FForm->Apply(); });
}

HRESULT TEmbeddedOptionWrapper::SetDefaults() {
  return classlib::SafeCall([&] { FForm->SetDefaults(); });
}

HRESULT TEmbeddedOptionWrapper::ShowDevicePanel(bool Show) {
  return classlib::SafeCall([&] { FForm->ShowDevicePanel(Show); });
}

// There is no HRESULT to report through, so the catch-all keeps an exception from crossing into
// the host.
void TEmbeddedOptionWrapper::AddDeviceListener(classlib::IInterface* Listener) {
  try {
    FForm->Page().DeviceListeners.push_back(classlib::IPtr<classlib::IInterface>(Listener));
  } catch (...) {
  }
}

HRESULT TEmbeddedOptionWrapper::GetOptionValue(const std::string& Id, std::string& Value) {
  // Emptied first, so a failed read leaves an empty string and not the caller's old text.
  Value.clear();
  return classlib::SafeCall([&] { Value = FForm->Page().GetOptionValue(Id); });
}

// Changes the page and its views, not more: ApplyOptions is a separate call. If SetOptionText
// throws, the sync is skipped.
HRESULT TEmbeddedOptionWrapper::SetOptionValue(const std::string& Id, const std::string& Value) {
  return classlib::SafeCall([&] {
    FForm->Page().SetOptionText(Id, Value);
    FForm->SyncFromPage();
  });
}

}  // namespace manager

namespace manager {

namespace {

// The page of a document, filled from the project with the host's device manager, pageName selected.
std::unique_ptr<TQKFormEmbOptions> BuildPage(toolchain::TProject& project, const std::string& document,
                                             bool isProject, const std::string& pageName) {
  auto form = std::make_unique<TQKFormEmbOptions>(nullptr, document, isProject);
  classlib::IPtr<rtl::IDeviceManager> devices;
  rtl::GetDeviceManager(devices);
  // Populate goes before SelectPage, which looks for its name in the filled page.
  form->Populate(&project, devices.Get());
  form->SelectPage(pageName);
  return form;
}

// The cast gives null both when there is no application object and when it is one without widgets.
// Qt aborts if a QWidget is created in either case, so the factory and the runner ask here first.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

void InstallOptionPageForms() {
  SetOptionPageFactory([](toolchain::TProject& project, const std::string& document, bool isProject,
                          const std::string& pageName) -> classlib::IPtr<IEmbeddedOptionsPage> {
    if (!HaveWidgets()) return nullptr;
    auto form = BuildPage(project, document, isProject, pageName);
    // With release() the unique_ptr gives the form up to the wrapper, and nothing here deletes it
    // any more.
    auto wrapper = classlib::MakeInterfaced<TEmbeddedOptionWrapper>(form.release());
    return classlib::IPtr<IEmbeddedOptionsPage>(static_cast<IEmbeddedOptionsPage*>(wrapper.Get()));
  });
  SetOptionsDialogRunner([](toolchain::TProject& project, const std::string& document, bool isProject,
                            const std::string& pageName) {
    if (!HaveWidgets()) return false;
    auto page = BuildPage(project, document, isProject, pageName);
    auto dialog = controls::TServerDialog::Create<TQKOptionsDialog>(nullptr, page.get());
    dialog->ShowModal();
    // The dialog has made the page a child of its panel. Locals are destroyed in reverse order, so
    // without this line the dialog would go first and delete the page, and the unique_ptr would
    // then delete it again.
    page.reset();  // the page goes first, then its dialog
    // True says that the dialog was shown, not that it was closed with OK.
    return true;
  });
  InstallFilesWithOptionsView();
}

// Empty functions take the place of the installed ones, so no later call can end up in this
// module's lambdas.
void RemoveOptionPageForms() {
  SetOptionPageFactory({});
  SetOptionsDialogRunner({});
  SetFilesWithOptionsViewFactory({});
}

}  // namespace manager
