// Renders every control of the library in each of the three looks into PNG files, so that a person can
// look at them: <build>/gallery/look-0.png, look-1.png, look-2.png, one sheet per look.
// Usage: controls_gallery [output folder]

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <vector>

#include "controls/draw_utils.h"
#include "controls/form.h"
#include "controls/look.h"
#include "controls/skins.h"
#include "controls/smooth_text.h"
#include "controls/theme_form.h"
#include "controls/win_xp_page_control.h"
#include "controls/xp_button_edits.h"
#include "controls/xp_buttons.h"
#include "controls/xp_combo_box.h"
#include "controls/xp_dx_combo_box.h"
#include "controls/xp_dx_edit.h"
#include "controls/xp_edit.h"
#include "controls/xp_ext_panel.h"
#include "controls/xp_list_box.h"
#include "controls/xp_progress_bar.h"
#include "controls/xp_scroll_bar.h"
#include "controls/xp_tree_list.h"

using namespace controls;

namespace {

// A button edit whose picture is picked by name at run time. The name is looked up whenever the
// picture is asked for, so Glyph may be changed after construction.
class TGalleryButtonEdit : public TXPCustomButtonEdit {
 public:
  using TXPCustomButtonEdit::TXPCustomButtonEdit;
  std::string Glyph = GetEllipsisGlyph();
  QImage GetButtonGlyph(TXPEditButton*) const override { return SkinImage(Glyph); }
};

struct TSample {
  QString Label;
  QImage Image;
};

// RenderToImage gives the edit without its button, so the button is painted over it at its own
// position. The edit itself has not been shown, and isVisible() would be false for the button;
// isVisibleTo asks whether it would appear once the edit did.
QImage WithButton(TXPCustomButtonEdit& e) {
  QImage image = e.RenderToImage();
  QPainter p(&image);
  if (e.Button()->isVisibleTo(&e)) p.drawImage(e.Button()->pos(), e.Button()->RenderToImage());
  return image;
}

// Page controls, extended panels and the tree list's wide-string editor.
void PageAndPanelSamples(QWidget* host, const std::function<void(const char*, QImage)>& add) {
  // Kept between the calls for the three looks and filled on the first one. The page controls are
  // given its address, so it has to outlive them.
  static TImageList images(16, 16);
  if (images.Count() == 0) {
    for (QColor c : {QColor(200, 40, 40), QColor(40, 140, 40), QColor(40, 70, 200)}) {
      QImage cell(16, 16, QImage::Format_RGB32);
      // Magenta is the same colour as clFuchsia, the mask colour given to AddMasked, so the area
      // around the disc becomes transparent.
      cell.fill(Qt::magenta);
      QPainter p(&cell);
      p.setBrush(c);
      p.setPen(Qt::black);
      p.drawEllipse(2, 2, 11, 11);
      // The painter has to be finished before the image it draws on is handed over.
      p.end();
      images.AddMasked(cell, rtl::clFuchsia);
    }
  }
  auto pages = [&](TWinXPTabPosition position, int count, int width) {
    auto* pc = new TWinXPPageControl(host);
    pc->resize(width, 110);
    pc->SetTabPosition(position);
    pc->SetImages(&images);
    const char* captions[] = {"&General", "&Options", "&Disabled", "&Fourth", "F&ifth", "Si&xth", "Se&venth"};
    for (int i = 0; i < count; ++i) {
      // The remainder keeps the index inside the seven captions if more pages are asked for.
      TWinXPTabSheet* sheet = pc->AddPage(captions[i % 7]);
      // The image list holds three pictures, so pages from the fourth on get -1, no image.
      sheet->SetImageIndex(i < 3 ? i : -1);
      auto* check = new TXPCheckBox(sheet);
      check->SetCaption(QString("Check box on page %1").arg(i + 1));
      check->move(8, 8);
      check->resize(180, 17);
      // The third page is disabled to give the disabled samples something to show; with fewer than
      // three pages there is none.
      if (i == 2) sheet->setEnabled(false);
    }
    pc->show();
    return pc;
  };
  TWinXPPageControl* top = pages(tpTop, 3, 300);
  // The focus rectangle needs an active window.
  host->show();
  host->activateWindow();
  QApplication::setActiveWindow(host);
  top->setFocus();
  // The hot tab is set in the model, since no mouse moves over the control during a run.
  top->Model().SetHotTab(1);
  add("page control, focused", top->grab().toImage());
  top->SetActivePage(top->GetPage(2));
  top->Model().SetHotTab(0);
  add("page control, disabled page", top->grab().toImage());
  top->hide();
  TWinXPPageControl* below = pages(tpBottom, 3, 300);
  below->SetActivePage(below->GetPage(1));
  add("page control, tabs below", below->grab().toImage());
  below->hide();
  TWinXPPageControl* many = pages(tpTop, 7, 300);
  // Seven captioned tabs do not fit into 300 pixels; a page near the end is made active so that
  // the row is not at its start.
  many->SetActivePage(many->GetPage(5));
  add("page control, up-down", many->grab().toImage());
  many->hide();

  // Indexed by the enum value in the loop below, so the names must stay in the order of
  // TXPExtPanelKind, with epkBackground as 0 and no gaps.
  const char* kinds[] = {"epkBackground", "epkBitmap",  "epkGradient",           "epkSimple",
                         "epkMSMoney",    "epkWavy",    "epkGradientWithBitmap", "epkVerticalWavy"};
  QImage bitmap(24, 24, QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  {
    // The block ends the painter before the bitmap is copied into the panels.
    QPainter p(&bitmap);
    p.setBrush(QColor(0, 120, 200));
    p.drawEllipse(2, 2, 19, 19);
  }
  for (int k = epkBackground; k <= epkVerticalWavy; ++k) {
    auto* panel = new TXPExtPanel(host);
    panel->resize(220, 50);
    panel->SetKind(static_cast<TXPExtPanelKind>(k));
    panel->SetCaption("Captioned panel");
    // The settings up to the borders are the same for the eight kinds, so that differences between
    // the pictures come from the kind; the two exceptions follow below.
    panel->SetBitmap(bitmap);
    panel->SetBitmapTransparent(true);
    panel->SetAlignment(taRightJustify);
    panel->SetLayout(tlBottom);
    panel->SetTransparent(false);
    panel->SetShowBorder(true);
    panel->SetShowLeft(false);
    panel->SetShowRight(false);
    if (k == epkGradient) panel->SetGradientStyle(gsLeftToRight);
    if (k == epkWavy || k == epkVerticalWavy || k == epkMSMoney) panel->SetColor(rtl::RGBColor(150, 180, 220));
    add(kinds[k], panel->grab().toImage());
  }

  auto* grid = new TXPTreeList(host);
  grid->SetColumns({"Name", "Value"});
  grid->SetWideStrings(true);
  // Rows go in unsorted, and NodesChanged tells the list about nodes that were added behind its
  // back in the model.
  grid->Model().AddNode(nullptr, {"item10", "ten"});
  grid->Model().AddNode(nullptr, {"item2", "two"});
  grid->Model().AddNode(nullptr, {"item1", "one"});
  grid->NodesChanged();
  grid->resize(260, 100);
  grid->show();
  grid->SortByColumn(0, false);
  // Taken after sorting, because the row number counts in the sorted order.
  QModelIndex index = grid->ItemModel().index(1, 1);
  grid->setCurrentIndex(index);
  grid->edit(index);
  // The editor exists while the cell is being edited. If another kind of editor is open the cast
  // gives null and the picture is taken without the new text.
  if (auto* editor = qobject_cast<TCustomXPDXEdit*>(grid->indexWidget(index))) editor->SetTextW("edited");
  add("tree list, editing a cell", grid->grab().toImage());
  grid->hide();

  auto* pickGrid = new TXPTreeList(host);
  pickGrid->SetColumns({"Name", "Kind"});
  pickGrid->SetWideStrings(true);
  TTreeListColumnSettings pick;
  pick.Kind = tckPick;
  pick.Items = {"Alpha", "Beta", "Gamma", "Delta"};
  // The pick kind makes the list open a combo box as editor in column 1, which the cast below
  // relies on.
  pickGrid->SetColumnSettings(1, pick);
  pickGrid->Model().AddNode(nullptr, {"first", "Beta"});
  pickGrid->Model().AddNode(nullptr, {"second", "Gamma"});
  pickGrid->NodesChanged();
  pickGrid->resize(260, 110);
  pickGrid->show();
  QModelIndex pickIndex = pickGrid->ItemModel().index(0, 1);
  pickGrid->setCurrentIndex(pickIndex);
  pickGrid->edit(pickIndex);
  if (auto* gridCombo = qobject_cast<TXPDXCombobox*>(pickGrid->indexWidget(pickIndex))) {
    gridCombo->Combo().DropDownRequest();
    QImage gridImage = pickGrid->grab().toImage();
    QImage listImage = gridCombo->PopupList()->grab().toImage();
    // The dropped list is a window of its own and its position is in screen coordinates; taking
    // off the grid's origin gives its place relative to the grid's picture.
    const QPoint at = gridCombo->PopupList()->pos() - pickGrid->mapToGlobal(QPoint(0, 0));
    // Large enough for both pictures: a list 180 wide that starts at x = 100 needs 280, more than
    // the 260 of the grid.
    QImage both(std::max(gridImage.width(), at.x() + listImage.width()),
                std::max(gridImage.height(), at.y() + listImage.height()), QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::transparent);
    {
      QPainter p(&both);
      p.drawImage(0, 0, gridImage);
      p.drawImage(at, listImage);
    }
    // Closed after both pictures have been taken, since the list is gone from the screen
    // afterwards.
    gridCombo->Combo().CloseUp(false);
    add("tree list, grid combo dropped down", both);
  }
  pickGrid->hide();
}

// A control with its child widgets (embedded bars, buttons), as the screen shows it.
QImage WithChildren(QWidget* w) { return w->grab().toImage(); }

// Takes pictures of scroll bars, list boxes, combo boxes and browse edits in various states.
// States that normally come from the mouse are set by calling the model with coordinates inside
// the control.
template <typename Add>
void ScrollListComboSamples(QWidget* host, Add add) {
  // ---- scroll bars ----
  auto bar = [&](TScrollBarKind kind, int w, int h) {
    auto* b = new TCustomXPScrollBar(host);
    b->SetKind(kind);
    b->resize(w, h);
    b->SetPageSize(20);
    b->SetPosition(30);
    return b;
  };
  add("scroll bar", bar(sbHorizontal, 160, 17)->RenderToImage());
  add("scroll bar, vertical", bar(sbVertical, 17, 90)->RenderToImage());
  auto* hot = bar(sbHorizontal, 160, 17);
  // In a bar 160 wide x = 150 is 10 pixels from the right end, which is on the arrow; y = 8 is the
  // middle of the height of 17.
  hot->Model().MouseEnterLeave({150, 8});
  add("scroll bar, hot arrow", hot->RenderToImage());
  auto* thumb = bar(sbHorizontal, 160, 17);
  // The thumb's place follows from page size and position, so it is asked for and pressed in its
  // middle.
  TRect t = thumb->Model().PartRect(spThumb);
  thumb->Model().MouseDown({(t.Left + t.Right) / 2, 8});
  add("scroll bar, pressed thumb", thumb->RenderToImage());
  auto* arrow = bar(sbHorizontal, 160, 17);
  arrow->Model().MouseDown({5, 8});
  arrow->Model().MouseMove({-1, -1});  // keep it pressed, stop the repeat
  add("scroll bar, pressed arrow", arrow->RenderToImage());
  auto* off = bar(sbHorizontal, 160, 17);
  off->setEnabled(false);
  add("scroll bar, disabled", off->RenderToImage());

  // ---- list boxes ----
  const char* names[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota"};
  auto list = [&](int count) {
    auto* l = new TXPListBox(host);
    // The count must not exceed the nine names, as the index is not checked.
    for (int i = 0; i < count; ++i) l->Items().Add(names[i]);
    l->resize(140, 97);
    return l;
  };
  add("list box", WithChildren(list(3)));
  auto* checks = list(3);
  checks->Model().SetUseCheckBoxes(true);
  checks->Model().AllowGrayed = true;
  // Row 0 is left alone, so the three rows show the unchecked, checked and grayed state.
  checks->Model().SetState(1, cbChecked);
  checks->Model().SetState(2, cbGrayed);
  add("list box, check boxes", WithChildren(checks));
  auto* multi = list(9);
  multi->Model().SetMultiSelect(true);
  for (int i : {1, 2, 4}) multi->Model().SetSelected(i, true);
  add("list box, multi-select, bar", WithChildren(multi));
  auto* focused = list(5);
  focused->Model().SetItemIndex(2);
  // A hidden widget does not take the focus at once, so the list is shown first. This also relies
  // on the host being the active window.
  focused->show();
  focused->setFocus();
  add("list box, focused", WithChildren(focused));
  auto* columns = list(9);
  columns->resize(200, 60);
  columns->Model().SetColumns(2);
  add("list box, columns", WithChildren(columns));
  auto* disabledList = list(3);
  disabledList->setEnabled(false);
  add("list box, disabled", WithChildren(disabledList));

  // ---- combo boxes ----
  auto combo = [&](TXPComboBoxStyle style) {
    auto* c = new TXPComboBox(host);
    c->SetStyle(style);
    for (int i = 0; i < 5; ++i) c->Items().Add(names[i]);
    // Changes the width and keeps the height the combo has chosen for itself.
    c->resize(140, c->height());
    c->SetItemIndex(1);
    return c;
  };
  add("combo, drop-down", WithChildren(combo(csDropDown)));
  add("combo, drop-down list", WithChildren(combo(csDropDownList)));
  auto* focusedCombo = combo(csDropDownList);
  focusedCombo->show();
  focusedCombo->setFocus();
  add("combo, list style focused", WithChildren(focusedCombo));
  auto* second = combo(csDropDown);
  second->SetShowButton2(true);
  add("combo, second button", WithChildren(second));
  auto* disabledCombo = combo(csDropDown);
  disabledCombo->setEnabled(false);
  add("combo, disabled", WithChildren(disabledCombo));
  auto* dropped = combo(csDropDown);
  dropped->show();
  dropped->Combo().DropDownRequest();
  QImage face = WithChildren(dropped);
  QImage listImage = WithChildren(dropped->PopupList());
  // The list goes below the face, so the heights add up while the wider of the two sets the width.
  QImage both(std::max(face.width(), listImage.width()), face.height() + listImage.height(),
              QImage::Format_ARGB32_Premultiplied);
  both.fill(Qt::transparent);
  {
    QPainter p(&both);
    p.drawImage(0, 0, face);
    // The horizontal offset is the real one on the screen; the vertical one is fixed to the face's
    // height, wherever the list opened.
    p.drawImage(dropped->PopupList()->x() - dropped->mapToGlobal(QPoint(0, 0)).x(), face.height(), listImage);
  }
  dropped->Combo().CloseUp(false);
  add("combo, dropped down", both);

  // ---- browse edits ----
  auto* plainEdit = new TXPButtonEdit(host);
  plainEdit->SetText("button edit");
  add("button edit", WithChildren(plainEdit));
  auto* dirEdit = new TXPDirectoryEdit(host);
  dirEdit->SetText("/usr/include;/usr/local/include");
  add("directory edit", WithChildren(dirEdit));
  auto* fileEdit = new TXPFileNameEdit(host);
  fileEdit->SetText("/home/user/main.c");
  add("file-name edit", WithChildren(fileEdit));
}

// Builds the controls as children of the host and collects their pictures in the order of the
// sheet. A picture is a snapshot, so one control can be changed and added again, as the edit is
// below.
std::vector<TSample> Samples(QWidget* host) {
  std::vector<TSample> out;
  auto add = [&](const char* label, QImage image) { out.push_back({label, std::move(image)}); };

  auto* edit = new TCustomXPEdit(host);
  edit->resize(150, edit->height());
  edit->SetText("Owner-drawn edit");
  add("edit", edit->RenderToImage());
  edit->Model().SelectAll();
  // The edit has no focus, so hiding of the selection is switched off to make it show.
  edit->Model().HideSelection = false;
  add("edit, selected", edit->RenderToImage());
  edit->SetReadOnly(true);
  add("edit, read-only", edit->RenderToImage());
  edit->setEnabled(false);
  add("edit, disabled", edit->RenderToImage());

  for (const char* glyph : {"XPELLIPSIS", "XPDIR", "XPFILENAME"}) {
    auto* be = new TGalleryButtonEdit(host);
    be->Glyph = glyph;
    be->SetText(glyph);
    add(glyph, WithButton(*be));
  }
  auto* combo = new TGalleryButtonEdit(host);
  combo->Glyph = TXPCustomButtonEdit::GetComboGlyph();
  combo->SetText("combo glyph");
  add("combo glyph", WithButton(*combo));

  for (TBitBtnKind kind : {bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll}) {
    auto* b = new TXPBitBtn(host);
    b->SetKind(kind);
    add(BitBtnKindInfo(kind).Caption, b->RenderToImage());
  }
  auto* plain = new TXPBitBtn(host);
  plain->SetCaption("&Plain");
  add("push button", plain->RenderToImage());
  plain->setEnabled(false);
  add("push button, disabled", plain->RenderToImage());
  auto* office = new TXPBitBtn(host);
  office->SetCaption("Office style");
  office->SetStyle(xpbsOffice);
  office->resize(100, 25);
  add("office style", office->RenderToImage());
  auto* smooth = new TXPBitBtn(host);
  smooth->SetCaption("Smooth text");
  smooth->SetSmoothDraw(true);
  smooth->resize(100, 25);
  add("smooth caption", smooth->RenderToImage());

  for (TCheckBoxState s : {cbUnchecked, cbChecked, cbGrayed}) {
    auto* c = new TXPCheckBox(host);
    c->SetAllowGrayed(true);
    c->SetState(s);
    c->SetCaption(s == cbUnchecked ? "Unchecked" : s == cbChecked ? "Checked" : "Grayed");
    add("check box", c->RenderToImage());
  }
  auto* disabledCheck = new TXPCheckBox(host);
  disabledCheck->SetChecked(true);
  disabledCheck->SetCaption("Disabled");
  disabledCheck->setEnabled(false);
  add("check box, disabled", disabledCheck->RenderToImage());

  auto* h = new TXPUpDown(host);
  add("up-down", h->RenderToImage());
  auto* v = new TXPUpDown(host);
  v->SetKind(udkVertical);
  add("up-down, vertical", v->RenderToImage());
  auto* flat = new TXPUpDown(host);
  flat->SetFlat(true);
  add("up-down, flat", flat->RenderToImage());

  QImage bar(150, 7, QImage::Format_ARGB32_Premultiplied);
  bar.fill(Qt::white);
  {
    // The canvas is gone at the end of the block, before the image is passed on.
    TCanvas c(bar);
    PaintSplitterBar(c, {0, 0, 150, 7}, false, true, rtl::clBtnFace, true, true);
  }
  add("splitter", bar);

  auto* progress = new TXPProgressBar(host);
  progress->SetPosition(45);
  add("progress 45%", progress->RenderToImage());
  progress->SetSmooth(true);
  add("progress, smooth", progress->RenderToImage());

  auto* tree = new TXPTreeList(host);
  tree->SetColumns({"Name", "Value", "Unit"});
  TXPTreeListModel& m = tree->Model();
  const char* rows[][3] = {{"Clock", "48", "MHz"}, {"Stack", "2048", "bytes"}, {"Heap", "4096", "bytes"}, {"Baud", "115200", ""}};
  for (auto& r : rows) m.AddNode(nullptr, {r[0], r[1], r[2]});
  tree->NodesChanged();
  tree->resize(260, 120);
  tree->show();
  // The mouse press and release go to the model directly, on two different nodes, because there
  // are no real mouse events here.
  m.MouseDown(m.Node(1), 0, TXPTreeListModel::mbLeft, false, false, false);
  m.MouseUp(m.Node(2), 1);
  add("tree list", tree->RenderToImage());
  tree->SetSelectionDrawStyle(sdsSpreadsheet);
  add("tree list, spreadsheet", tree->RenderToImage());
  tree->hide();

  QImage text(160, 40, QImage::Format_ARGB32_Premultiplied);
  text.fill(Qt::white);
  {
    TCanvas c(text);
    TFont f{QFont("Sans"), rtl::clBlack};
    // A size in pixels keeps the word wrapping independent of the screen's resolution.
    f.Font.setPixelSize(13);
    DrawControlText(c, {2, 2, 158, 38}, "Smooth &text, word wrapped on purpose", f, rtl::clDefault, taLeftJustify,
                    tlTop, tfSmooth | tfWordWrap, elNone);
  }
  add("smooth text", text);

  // The themed frame belongs to look 1, so the other two sheets have two rows fewer. The caption
  // bar is rendered from the frame without showing the dialog.
  if (GetLookMode() == 1) {
    auto* dialog = new TForm(host);
    dialog->SetCaption("Themed dialog frame");
    dialog->SetBorderStyle(bsSizeable);
    dialog->SetBorderIcons(biSystemMenu | biMinimize | biMaximize);
    dialog->resize(260, 60);
    TThemeForm* frame = ApplyDialogTheme(dialog);
    add("themed caption, active", frame->RenderCaptionBar(true));
    add("themed caption, inactive", frame->RenderCaptionBar(false));
  }
  PageAndPanelSamples(host, add);
  ScrollListComboSamples(host, add);
  return out;
}

// Measures first and draws second. Both loops must use the same row height, the picture's height
// but at least 16, plus 6: a picture 21 high takes 27 pixels, one 7 high takes 22. Without samples
// just the title strip of 30 remains.
QImage Sheet(const std::vector<TSample>& samples, int look) {
  const int labelWidth = 170, pad = 6;
  int height = 30, width = 0;
  for (const TSample& s : samples) {
    height += std::max(s.Image.height(), 16) + pad;
    width = std::max(width, s.Image.width());
  }
  // The label column already includes the left margin: with a widest picture of 300 the sheet is
  // 170 + 300 + 12 = 482 wide.
  QImage sheet(labelWidth + width + 2 * pad, height, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(236, 233, 216));
  QPainter p(&sheet);
  p.drawText(pad, 18, QString("Look mode %1").arg(look));
  int y = 30;
  for (const TSample& s : samples) {
    p.drawText(QRect(pad, y, labelWidth - pad, std::max(s.Image.height(), 16)), Qt::AlignVCenter, s.Label);
    p.drawImage(labelWidth, y, s.Image);
    y += std::max(s.Image.height(), 16) + pad;
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads this variable when the application object is built, so it is set before that. A value
  // given by the user stays in force.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The macro has to be a string literal, as it is joined to the folder name by the compiler.
  QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(QUILL_BUILD_DIR "/gallery");
  QDir().mkpath(folder);
  for (int look = 0; look <= 2; ++look) {
    TLookEnvironment env;
    // Mode 2 is the one with active themes, mode 1 the one with the XP style, and mode 0 has
    // neither. Both switches are set on each pass, so nothing carries over, and before the
    // controls are built.
    env.ThemesActive = look == 2;
    SetUseXPStyle(look == 1);
    SetLookEnvironment(env);
    // A new host for each look; its destructor deletes the controls made for that pass.
    QWidget host;
    host.resize(400, 300);
    host.show();  // shown and active, so that the focused samples get the focus
    host.activateWindow();
    // Lets the show and activation requests take effect before the samples ask for the focus.
    QApplication::processEvents();
    QImage sheet = Sheet(Samples(&host), look);
    QString file = folder + QString("/look-%1.png").arg(look);
    // The first file that cannot be written ends the run with 1; sheets already saved stay. A
    // folder that could not be created shows up here too.
    if (!sheet.save(file)) {
      std::fprintf(stderr, "controls_gallery: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
    std::printf("%s\n", file.toLocal8Bit().constData());
  }
  return 0;
}
