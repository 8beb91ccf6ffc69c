/*
 * Shows an ordered list of files or folders for editing in a modal dialog. User input goes one way
 * round: a button, selection, typing or drop handler changes the model, then Sync copies the
 * model's list, selection, entry text and button states back into the controls. Sync's own changes
 * could fire the same handlers, so a shared flag makes the selection and entry handlers ignore
 * them. The static Execute functions build the dialog, run it, and hand the edited text back only
 * when it was closed with OK.
 */
#include "toolchain/forms/manage_list_form.h"

#include <QEvent>
#include <QMouseEvent>
#include <utility>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "classlib/classlib.h"
#include "controls/canvas.h"
#include "controls/event_guard.h"
#include "rtl/colors.h"

namespace toolchain {

namespace {

// The 90 by 25 minimum is only a starting size: the arrow buttons lower it to 25 by 25 and the
// Delete Invalid buttons widen it to 140. The Qt parent owns the button, so nobody deletes it
// here.
controls::TXPBitBtn* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new controls::TXPBitBtn(parent);
  b->setObjectName(name);
  b->SetCaption(caption);
  b->setMinimumSize(90, 25);
  return b;
}

}  // namespace

// The image has no alpha channel, so transparency depends on pixel (0, 11) keeping the magenta
// fill. Both arrows stay clear of that corner: the up arrow ends at y = 9, and the down arrow
// reaches y = 10 only at x = 6. Drawing without antialiasing also keeps blended magenta off the
// edges.
QImage ArrowGlyph(bool up) {
  // The bottom-left pixel's colour is the glyph's see-through colour.
  QImage image(12, 12, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const QPolygonF arrow = up ? QPolygonF({QPointF(6, 2), QPointF(11, 9), QPointF(1, 9)})
                             : QPolygonF({QPointF(1, 3), QPointF(11, 3), QPointF(6, 10)});
  p.drawPolygon(arrow);
  return image;
}

// The model is filled from listText before any control exists, so the controls start empty and the
// Sync near the end gives them their first contents. The kind decides the captions and the type of
// the entry field; the rest is shared by both dialogs.
TManageListForm::TManageListForm(TOrderedListModel::TKind kind, TProject* project, const std::string& baseFolder,
                                 const std::string& listText)
    : controls::TServerDialog(nullptr), FModel(kind, project, baseFolder, listText) {
  const bool files = kind == TOrderedListModel::lkFiles;
  SetCaption(files ? "Files" : "Directories");
  resize(480, 340);
  auto* layout = new QVBoxLayout(this);
  pageMain = new controls::TWinXPPageControl(this);
  pageMain->setObjectName("pageMain");
  tabMain = pageMain->AddPage(files ? "Ordered File List" : "Ordered Path List");
  tabMain->setObjectName("tabMain");
  layout->addWidget(pageMain, 1);

  auto* tab = new QVBoxLayout(tabMain);
  auto* top = new QHBoxLayout;
  lboxPaths = new controls::TXPListBox(tabMain);
  lboxPaths->setObjectName("lboxPaths");
  // Owner drawing lets OnDrawItem below choose each item's text colour by its validity.
  lboxPaths->Model().SetStyle(controls::lbOwnerDrawFixed);
  // However small the dialog, a few entries show.
  lboxPaths->setMinimumSize(160, 4 * lboxPaths->Model().ItemHeight() + 4);
  top->addWidget(lboxPaths, 1);
  auto* arrows = new QVBoxLayout;
  btnUp = Button(tabMain, "btnUp", "");
  btnUp->SetGlyph(ArrowGlyph(true));
  btnUp->setMinimumSize(25, 25);
  btnDown = Button(tabMain, "btnDown", "");
  btnDown->SetGlyph(ArrowGlyph(false));
  btnDown->setMinimumSize(25, 25);
  arrows->addWidget(btnUp);
  arrows->addWidget(btnDown);
  arrows->addStretch();
  top->addLayout(arrows);
  tab->addLayout(top, 1);
  // TManageFileListForm casts editNew back to TXPFileNameEdit, so the files kind must keep
  // creating that type.
  if (files) {
    editNew = new controls::TXPFileNameEdit(tabMain);
  } else {
    auto* dirs = new controls::TXPDirectoryEdit(tabMain);
    dirs->InitialDir = FModel.BaseFolder;
    editNew = dirs;
  }
  editNew->setObjectName("editNew");
  tab->addWidget(editNew);
  auto* actions = new QHBoxLayout;
  btnReplace = Button(tabMain, "btnReplace", "&Replace");
  btnAdd = Button(tabMain, "btnAdd", "&Add");
  btnDelete = Button(tabMain, "btnDelete", "&Delete");
  btnDeleteInvalid = Button(tabMain, "btnDeleteInvalid", files ? "Delete Invalid &Files" : "Delete Invalid &Paths");
  btnDeleteInvalid->setMinimumWidth(140);
  for (auto* b : {btnReplace, btnAdd, btnDelete, btnDeleteInvalid}) actions->addWidget(b);
  actions->addStretch();
  tab->addLayout(actions);

  auto* closing = new QHBoxLayout;
  btnOK = Button(this, "btnOK", "&OK");
  // The modal result is what ShowModal returns and Execute compares with mrOk. Any other result
  // leaves the caller's text as it was.
  btnOK->SetModalResult(classlib::mrOk);
  btnOK->SetDefault(true);
  btnCancel = Button(this, "btnCancel", "Cancel");
  btnCancel->SetModalResult(classlib::mrCancel);
  btnCancel->SetCancel(true);
  closing->addStretch();
  closing->addWidget(btnOK);
  closing->addWidget(btnCancel);
  layout->addLayout(closing);

  btnAdd->OnClick = [this] { Act(&TOrderedListModel::Add); };
  btnReplace->OnClick = [this] { Act(&TOrderedListModel::Replace); };
  btnDelete->OnClick = [this] { Act(&TOrderedListModel::Delete); };
  btnDeleteInvalid->OnClick = [this] { Act(&TOrderedListModel::DeleteInvalid); };
  btnUp->OnClick = [this] { Act(&TOrderedListModel::Up); };
  btnDown->OnClick = [this] { Act(&TOrderedListModel::Down); };
  // Sync clears and refills the list box, which may change its selection. Without the guard such a
  // change would reach Select, which overwrites both the model's selection and its entry text.
  lboxPaths->OnSelectionChanged = [this] {
    if (FSyncing) return;
    FModel.Select(lboxPaths->ItemIndex());
    Sync();
  };
  editNew->OnChange = [this] {
    if (FSyncing) return;
    FModel.SetEntry(editNew->Text());
    Sync();
  };
  // The row index is used directly on the model's list, so both lists must agree in length and
  // order; a Sync has to follow each change of the model.
  lboxPaths->OnDrawItem = [this](controls::TCustomXPListBox*, controls::TCanvas& canvas, int index,
                                 const controls::TRect& rect, controls::TOwnerDrawState state) {
    const bool selected = state & controls::odSelected;
    canvas.FillRect(rect, selected ? rtl::clHighlight : rtl::clWindow);
    rtl::TColor text = selected ? rtl::clHighlightText : rtl::clWindowText;
    const std::string item = FModel.List[index];
    // Validity is looked up on disk at each paint, so a file deleted meanwhile turns grey at the
    // next repaint. Selected and disabled rows skip the lookup because the tests before it fail
    // first.
    if (!selected && !(state & controls::odDisabled) && !FModel.IsValid(item)) text = rtl::clGrayText;
    QPainter& p = canvas.Painter();
    p.setPen(controls::ToQColor(text));
    p.drawText(QRect(rect.Left + 1, rect.Top + 1, rect.Width() - 1, rect.Height() - 1),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(item));
  };
  // While the entry field has the focus, Return adds.
  editNew->installEventFilter(this);
  // An item dragged onto another swaps places with it.
  lboxPaths->installEventFilter(this);
  Sync();
  // Starting in the list rather than the entry field leaves OK as the default button.
  lboxPaths->setFocus();
}

// The member pointer lets the six buttons share one path, so no action can leave the controls
// showing the old state.
void TManageListForm::Act(void (TOrderedListModel::*action)()) {
  (FModel.*action)();
  Sync();
}

void TManageListForm::Sync() {
  FSyncing = true;
  controls::TXPListBoxStrings& items = lboxPaths->Items();
  items.Clear();
  for (int i = 0; i < FModel.List.Count(); ++i) items.Add(FModel.List[i]);
  lboxPaths->SetItemIndex(FModel.Selected);
  // While the user types, the model's entry already equals the field's text, so the field is not
  // rewritten under the cursor.
  if (editNew->Text() != FModel.Entry) editNew->SetText(FModel.Entry);
  btnReplace->setEnabled(FModel.ReplaceEnabled);
  btnAdd->setEnabled(FModel.AddEnabled);
  btnDelete->setEnabled(FModel.DeleteEnabled);
  btnDeleteInvalid->setEnabled(FModel.DeleteInvalidEnabled);
  lboxPaths->update();
  FSyncing = false;
}

// Mouse positions count from the list box's corner, but the lookup counts from its item area. With
// an area starting at (2, 2), a click at (10, 25) is looked up at (8, 23).
int TManageListForm::ItemAt(const QPointF& p) const {
  const controls::TRect area = lboxPaths->ItemArea();
  const controls::TPoint at{static_cast<int>(p.x()) - area.Left, static_cast<int>(p.y()) - area.Top};
  return lboxPaths->Model().ItemAtPos(at, false);
}

bool TManageListForm::eventFilter(QObject* watched, QEvent* event) {
  return controls::GuardEvent([&] { return FilterEvent(watched, event); });
}

// Mouse and focus events are only watched here: they still go on to the base class, so the
// controls keep their normal behaviour.
bool TManageListForm::FilterEvent(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  if (watched == lboxPaths && (press || event->type() == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      const int item = ItemAt(mouse->position());
      if (press) {
        FDragFrom = item;
      } else {
        // Taking the start item and resetting it to -1 in one step ends the drag even when the
        // drop is refused, so a later release cannot reuse it. Pressing item 0 and releasing over
        // item 3 swaps those two and selects 3.
        const int from = std::exchange(FDragFrom, -1);
        // A drop counts only over another item.
        if (from >= 0 && item >= 0 && item != from && FModel.DragSwap(from, item))
          // The list box ends its own drag first; then it shows the new order.
          QMetaObject::invokeMethod(this, [this] { Sync(); }, Qt::QueuedConnection);
      }
    }
  }
  // The default role moves between Add and OK, so only one of the two answers Return at a time.
  if (watched == editNew && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const bool in = event->type() == QEvent::FocusIn;
    btnAdd->SetDefault(in);
    btnOK->SetDefault(!in);
  }
  return controls::TServerDialog::eventFilter(watched, event);
}

TManageFileListForm::TManageFileListForm(const std::string& filter, TProject* project, const std::string& baseFolder,
                                         const std::string& listText)
    : TManageListForm(TOrderedListModel::lkFiles, project, baseFolder, listText) {
  setObjectName("ManageFileListForm");
  // The filter can be set only now, because the base constructor creates the entry field.
  static_cast<controls::TXPFileNameEdit*>(editNew)->Filter = filter;
}

// listText is both input and result. The text is read from the model while the form still exists,
// after the dialog has closed.
bool TManageFileListForm::Execute(const std::string& filter, TProject* project, const std::string& baseFolder,
                                  std::string& listText) {
  auto form = controls::TServerDialog::Create<TManageFileListForm>(filter, project, baseFolder, listText);
  if (form->ShowModal() != classlib::mrOk) return false;
  listText = form->Model().Text();
  return true;
}

TManagePathListForm::TManagePathListForm(TProject* project, const std::string& baseFolder, const std::string& listText)
    : TManageListForm(TOrderedListModel::lkPaths, project, baseFolder, listText) {
  setObjectName("ManagePathListForm");
}

bool TManagePathListForm::Execute(TProject* project, const std::string& baseFolder, std::string& listText) {
  auto form = controls::TServerDialog::Create<TManagePathListForm>(project, baseFolder, listText);
  if (form->ShowModal() != classlib::mrOk) return false;
  listText = form->Model().Text();
  return true;
}

}  // namespace toolchain
