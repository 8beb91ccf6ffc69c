/*
 * Builds a list view of a project's files with options and a modal dialog for choosing the files
 * to copy to. Menu entries and keys end in the same Button_ handlers, which find the focused row's
 * ref through FRefs, let FView record the action and then refresh the tree or the status line. The
 * changes are applied when the host calls the wrapper's ApplyChanges. FRefs holds plain pointers
 * to refs owned by FView, so the tree must be refilled when the set of shown refs changes. In the
 * dialog, FOrder is the record of what was chosen.
 */
#include "manager/forms/files_with_options_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "controls/event_guard.h"
#include "manager/quillmark.h"
#include "rtl/string_utils.h"
#include "toolchain/project.h"

namespace manager {

using controls::TTreeListNode;

namespace {

controls::TXPBitBtn* Button(QWidget* parent, const char* name, const char* caption, int result) {
  auto* b = new controls::TXPBitBtn(parent);
  b->setObjectName(name);
  b->SetCaption(caption);
  b->SetModalResult(result);
  b->setMinimumSize(80, 25);
  return b;
}

// The menu is the action's parent and also the context of the connection, so both end with the
// menu and run is not called afterwards.
QAction* MenuItem(QMenu* menu, const char* name, const char* caption, std::function<void()> run) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  QObject::connect(a, &QAction::triggered, menu, controls::Guarded([run = std::move(run)] { run(); }));
  return a;
}

controls::TXPTreeList* FileTree(QWidget* parent, const char* columnCaption) {
  auto* tree = new controls::TXPTreeList(parent);
  tree->setObjectName("Tree_Files");
  tree->SetColumns({columnCaption});
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setToolTip("Files with options");  // the band's caption
  return tree;
}

}  // namespace

// ---- the copy dialog ----

TQKFormCopyOptionsToFile::TQKFormCopyOptionsToFile(QWidget* owner, const std::string& sourceFile,
                                                   toolchain::TProject* project)
    : controls::TServerDialog(owner), Project(project), SourceFile(sourceFile) {
  setObjectName("QKFormCopyOptionsToFile");
  SetCaption("Copy Options to File");
  SetBorderStyle(controls::bsDialog);
  resize(360, 320);
  auto* layout = new QVBoxLayout(this);
  Tree_Files = FileTree(this, "Destination file name");
  // Several rows at once, and the order of choosing counts: the view's own selection does that here.
  Tree_Files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Tree_Files->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The rows chosen show as chosen, whatever the grid's own block holds.
  Tree_Files->Model().OnCustomDrawCell = [this](const TTreeListNode* node, int, auto& colors) {
    // Rows are matched by their text, the same key that FOrder holds, so the colours follow FOrder
    // and not the view's selection.
    const bool chosen = std::find(FOrder.begin(), FOrder.end(), node->Text(0)) != FOrder.end();
    colors.Background = chosen ? rtl::clHighlight : rtl::clWindow;
    colors.Text = chosen ? rtl::clHighlightText : rtl::clWindowText;
  };
  layout->addWidget(Tree_Files, 1);
  auto* buttons = new QHBoxLayout;
  Button_OK = Button(this, "Button_OK", "OK", classlib::mrOk);
  Button_OK->SetDefault(true);
  Button_OK->OnClick = [this] { Button_OKClick(); };
  Button_Cancel = Button(this, "Button_Cancel", "Cancel", classlib::mrCancel);
  Button_Cancel->SetCancel(true);
  buttons->addStretch();
  buttons->addWidget(Button_OK);
  buttons->addWidget(Button_Cancel);
  layout->addLayout(buttons);
  // Filled before the selection signal is connected, so building the rows cannot put names into
  // FOrder.
  FillTree();
  // The signal reports only what changed, which is what keeps the order: choosing B, then adding A
  // gives B, A; dropping B leaves A. The tree has one column, so a row gives one index; with a
  // second column its name would be pushed twice.
  connect(Tree_Files->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          controls::Guarded([this](const QItemSelection& selected, const QItemSelection& deselected) {
            for (const QModelIndex& i : deselected.indexes())
              if (TTreeListNode* n = Tree_Files->ItemModel().NodeOf(i)) {
                std::erase(FOrder, n->Text(0));
                Tree_Files->Model().SetSelected(n, false);
              }
            for (const QModelIndex& i : selected.indexes())
              if (TTreeListNode* n = Tree_Files->ItemModel().NodeOf(i)) {
                FOrder.push_back(n->Text(0));
                Tree_Files->Model().SetSelected(n, true);
              }
            // Cell colours depend on FOrder, so the whole viewport is repainted once it is up to
            // date.
            Tree_Files->viewport()->update();
          }));
  // Centred on the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TQKFormCopyOptionsToFile::FillTree() {
  if (!Tree_Files) throw classlib::Exception("Tree_Files unexpectedly nil");
  Tree_Files->Model().Clear();
  // Without a project the list stays empty.
  if (Project) {
    // Source file names may be quoted, so the quotes go before the path is made relative. The
    // result has the form of TFileOptionRef::FileName, with which the chosen names are later
    // compared.
    classlib::TStringList& files = Project->GetSourceFiles();
    for (int i = 0; i < files.Count(); ++i)
      Tree_Files->Model().AddNode(nullptr, {Project->MakeRelativeToProject(rtl::UnQuote(files[i]))});
  }
  Tree_Files->NodesChanged();
}

// Rebuilds Selected from FOrder on each call. The reference is to a member of the dialog, so names
// must be copied out before the dialog goes.
classlib::TStringList& TQKFormCopyOptionsToFile::GetSelectedFiles() {
  Selected.Clear();
  for (const std::string& name : FOrder) Selected.Add(name);
  return Selected;
}

// ---- the view ----

TQKFormFileWithOptions::TQKFormFileWithOptions(QWidget* owner, toolchain::TProject* project)
    : controls::TServerViewForm(owner), FView(project) {
  setObjectName("QKFormFileWithOptions");
  SetCaption("QKFormFileWithOptions");
  resize(360, 300);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Tree_Files = FileTree(this, "File Names");
  Tree_Files->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter sees key presses before the tree does, so the shortcuts work while the tree has the
  // focus.
  Tree_Files->installEventFilter(this);
  layout->addWidget(Tree_Files, 1);
  Text_Status = new QLabel(this);
  Text_Status->setObjectName("Text_Status");
  layout->addWidget(Text_Status, 0, Qt::AlignLeft);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  Button_Delete = MenuItem(PopupMenu1, "Button_Delete", "&Delete options", [this] { Button_DeleteClick(); });
  Button_Copy = MenuItem(PopupMenu1, "Button_Copy", "&Copy options", [this] { Button_CopyClick(); });
  Paste1 = MenuItem(PopupMenu1, "Paste1", "&Paste options", [this] { Button_PasteClick(); });
  Button_CopyToFile =
      MenuItem(PopupMenu1, "Button_CopyToFile", "Copy options to &file", [this] { Button_CopyToFileClick(); });
  // For a scrolling widget the position is relative to the viewport, so the viewport and not the
  // tree maps it to the screen.
  connect(Tree_Files, &QWidget::customContextMenuRequested, this, controls::Guarded([this](const QPoint& at) {
            PopupMenu1->popup(Tree_Files->viewport()->mapToGlobal(at));
          }));

  // Appends the names to chosen while the dialog still exists, and leaves chosen alone unless OK
  // was pressed.
  RunCopyDialog = [this](const std::string& sourceFile, std::vector<std::string>& chosen) {
    auto dialog = controls::TServerDialog::Create<TQKFormCopyOptionsToFile>(this, sourceFile, FView.Project);
    if (dialog->ShowModal() != classlib::mrOk) return false;
    classlib::TStringList& names = dialog->GetSelectedFiles();
    for (int i = 0; i < names.Count(); ++i) chosen.push_back(names[i]);
    return true;
  };

  Text_Status->clear();
  // The refs must be loaded before FillTree asks for the shown ones.
  FView.LoadFileList();
  FillTree();
}

// Rebuilds rows and FRefs together. Clearing the model makes the old node pointers useless as
// keys, so FRefs is emptied as well.
void TQKFormFileWithOptions::FillTree() {
  controls::TXPTreeListModel& model = Tree_Files->Model();
  model.Clear();
  FRefs.clear();
  for (TFileOptionRef* ref : FView.Shown()) FRefs[model.AddNode(nullptr, {ref->FileName})] = ref;
  Tree_Files->NodesChanged();
}

// Null when no row is current or the current index has no entry in FRefs; the delete and copy
// handlers then do nothing.
TFileOptionRef* TQKFormFileWithOptions::FocusedRef() const {
  auto found = FRefs.find(Tree_Files->ItemModel().NodeOf(Tree_Files->currentIndex()));
  return found == FRefs.end() ? nullptr : found->second;
}

// Searches FRefs by value, since the map runs from node to ref. A ref that is not shown leaves the
// current row as it is.
void TQKFormFileWithOptions::Focus(TFileOptionRef* ref) {
  for (const auto& [node, r] : FRefs)
    if (r == ref) Tree_Files->setCurrentIndex(Tree_Files->ItemModel().IndexOf(node, 0));
}

void TQKFormFileWithOptions::ShowStatus() {
  Text_Status->setText(QString::fromStdString(FView.Status));
  // Draws the new text at once instead of waiting for the event loop.
  Text_Status->repaint();
}

void TQKFormFileWithOptions::Button_DeleteClick() {
  TFileOptionRef* ref = FocusedRef();
  if (!ref) return;
  FView.Delete(ref);
  // Needed for more than display: ApplyChanges later destroys deleted refs, and without the refill
  // FRefs would still point to them.
  FillTree();
  ShowStatus();
}

void TQKFormFileWithOptions::Button_CopyClick() {
  if (TFileOptionRef* ref = FocusedRef()) {
    FView.Copy(ref);
    ShowStatus();
  }
}

void TQKFormFileWithOptions::Button_PasteClick() {
  // The old text is kept to tell whether Paste reported anything; an unchanged status is not
  // redrawn.
  const std::string before = FView.Status;
  FView.Paste(FocusedRef());
  if (FView.Status != before) ShowStatus();
}

void TQKFormFileWithOptions::Button_CopyToFileClick() {
  TFileOptionRef* ref = FocusedRef();
  if (!ref) return;
  std::vector<std::string> chosen;
  // A cancelled or missing dialog counts as an empty choice. The steps below still run, so the
  // tree is refilled and gets the focus back either way.
  if (!RunCopyDialog || !RunCopyDialog(ref->FileName, chosen)) chosen.clear();
  FView.CopyToFiles(ref, chosen);
  // Destinations may be new refs that have no row yet.
  FillTree();
  Tree_Files->setFocus();
  ShowStatus();
}

// True means the key was taken, even if no row was focused and nothing happened; false leaves it
// to the tree. Shift and Alt are not looked at.
bool TQKFormFileWithOptions::Tree_FilesKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Qt reports a letter key as the character it gives in the keyboard layout.
  const int vk = controls::VirtualKeyFromQt(key);
  const bool ctrl = modifiers & Qt::ControlModifier;
  if (vk == controls::VirtualKeyFromQt(Qt::Key_Delete) && !ctrl) {
    Button_DeleteClick();
  } else if (ctrl && vk == 'C') {
    Button_CopyClick();
  } else if (ctrl && vk == 'V') {
    Button_PasteClick();
  } else if (ctrl && vk == 'F') {
    Button_CopyToFileClick();
  } else {
    return false;
  }
  return true;
}

bool TQKFormFileWithOptions::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Tree_Files && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning true stops the event here, so the tree does not also act on a shortcut, for
    // example with its own handling of Ctrl+C.
    if (controls::GuardEvent([&] { return Tree_FilesKeyDown(key->key(), key->modifiers()); })) return true;
  }
  return controls::TServerViewForm::eventFilter(watched, event);
}

// ---- the host's wrapper ----

// The view is not freed at once: the host may let go of it from inside one of its own commands.
TFilesWithOptionDlgWrapper::TFilesWithOptionDlgWrapper(QWidget* form)
    : rtl::TExternalFormOf<IFilesWithOptionsView>(form, false) {}

// qobject_cast gives null for a missing form or one of another class, and then nothing is applied.
HRESULT TFilesWithOptionDlgWrapper::ApplyChanges() {
  return classlib::SafeCall([&] {
    if (auto* view = qobject_cast<TQKFormFileWithOptions*>(Form())) view->View().ApplyChanges();
  });
}

// Registers the factory through which the host gets its view. The view keeps a plain pointer to
// the project, so the project must outlive it.
void InstallFilesWithOptionsView() {
  SetFilesWithOptionsViewFactory([](toolchain::TProject& project) -> classlib::IPtr<IFilesWithOptionsView> {
    // Widgets need a QApplication; in a process with only a QCoreApplication, or none, the caller
    // gets null instead of a view.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto wrapper = classlib::MakeInterfaced<TFilesWithOptionDlgWrapper>(new TQKFormFileWithOptions(nullptr, &project));
    return classlib::IPtr<IFilesWithOptionsView>(static_cast<IFilesWithOptionsView*>(wrapper.Get()));
  });
}

}  // namespace manager
