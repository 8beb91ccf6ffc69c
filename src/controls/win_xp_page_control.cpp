/*
 * Draws a strip of tabs and a pane in one of three looks, and keeps one child sheet per tab with
 * just the active one shown. FModel holds the current, hot and scrolled tabs and their rectangles;
 * it asks for counts, widths and permission, and reports changes, through the functions set in the
 * constructor. A change to the tab list or a sheet goes to TabsChanged, which tells the model and
 * then places the sheets, unless an update is open, when EndTabUpdate does it. The page order
 * lives in FPages and the active page in FActivePage, so whatever reorders pages must hand the
 * model the active page's new index. Clicks and keys go to the model first, and its
 * UpdateActivePage call leads to ChangeActivePage, which swaps the sheets and moves the focus.
 */
#include "controls/win_xp_page_control.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOption>

#include "classlib/exception.h"
#include "controls/classic_draw.h"
#include "controls/draw_utils.h"
#include "controls/form.h"
#include "controls/look.h"
#include "controls/smooth_text.h"
#include "controls/xp_buttons.h"
#include "rtl/host_api.h"

namespace controls {

namespace {

// ---- the emulated skin, drawn in code ----

constexpr int kCell = 17;  // tab cells are 17 x 17: corners 5 wide, the middle from 5 to 12
const QRgb kTabBorder = qRgb(145, 155, 156), kTabFaceTop = qRgb(255, 255, 255), kTabFaceBottom = qRgb(236, 235, 230);
const QRgb kTabHot = qRgb(255, 200, 60), kTabHotEdge = qRgb(230, 151, 0);
const QRgb kTabDisabledBorder = qRgb(201, 199, 186), kTabDisabledFace = qRgb(245, 244, 234);
const QRgb kTabOutside = qRgb(236, 233, 216);
const QRgb kPaneFace = qRgb(252, 252, 254), kPaneShadow = qRgb(208, 206, 191);

// Pixels outside the image are skipped one by one, so a rectangle may run over the edge.
void FillPixels(QImage& img, int x, int y, int w, int h, QRgb c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (i >= 0 && j >= 0 && i < img.width() && j < img.height()) img.setPixel(i, j, c);
}

// Adding 0.5 before the cast rounds to nearest, as the channels are not negative. Halfway (t =
// 0.5) from red 255 to red 236 gives 255 - 9.5 + 0.5 = 246.
QRgb Mix(QRgb a, QRgb b, double t) {
  auto m = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
  return qRgb(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)));
}

// One tab kind: five cells (normal, hot, selected, disabled, focused); rounded where the kind is an end.
QImage TabSkin(bool roundLeft, bool roundRight) {
  // The cells are stacked downwards: state s takes rows s * 17 to s * 17 + 16, and DrawTabFace
  // finds its cell by the same sum. Each cell is painted face first, then border, accent and
  // corners, and the later steps rely on covering the earlier ones.
  QImage img(kCell, kCell * 5, QImage::Format_ARGB32_Premultiplied);
  for (int state = 0; state < 5; ++state) {
    const int y = state * kCell;
    const bool disabled = state == 3, accent = state == 1 || state == 2 || state == 4;
    const QRgb border = disabled ? kTabDisabledBorder : kTabBorder;
    for (int j = 0; j < kCell; ++j) {
      QRgb face = disabled ? kTabDisabledFace : Mix(kTabFaceTop, kTabFaceBottom, double(j) / (kCell - 1));
      // These cells take the pane's own colour in place of the gradient, so the tab and the pane
      // look like one surface.
      if (state == 2 || state == 4) face = kPaneFace;
      FillPixels(img, 0, y + j, kCell, 1, face);
    }
    FillPixels(img, 0, y, kCell, 1, border);
    FillPixels(img, 0, y, 1, kCell, border);
    FillPixels(img, kCell - 1, y, 1, kCell, border);
    // The accent covers the top three rows: one of the edge colour over the border line, then two
    // of the hot colour. Columns 0 and 16 keep the border.
    if (accent) {
      FillPixels(img, 1, y, kCell - 2, 1, kTabHotEdge);
      FillPixels(img, 1, y + 1, kCell - 2, 2, kTabHot);
    }
    // The shadow starts at row 3, just below the accent rows, in the column next to the right
    // border.
    if (!disabled && roundRight) FillPixels(img, kCell - 2, y + 3, 1, kCell - 3, kPaneShadow);
    // Three pixels at the corner take the outside colour and the one diagonal to it takes the
    // border colour. This comes after the accent, which would otherwise fill the cut corner again.
    if (roundLeft) {
      FillPixels(img, 0, y, 2, 1, kTabOutside);
      FillPixels(img, 0, y + 1, 1, 1, kTabOutside);
      FillPixels(img, 1, y + 1, 1, 1, border);
    }
    if (roundRight) {
      FillPixels(img, kCell - 2, y, 2, 1, kTabOutside);
      FillPixels(img, kCell - 1, y + 1, 1, 1, kTabOutside);
      FillPixels(img, kCell - 2, y + 1, 1, 1, border);
    }
  }
  return img;
}

// The pane: 45 x 45, its corners 2 pixels, the middle from 2 to 43.
QImage PaneSkin() {
  QImage img(45, 45, QImage::Format_ARGB32_Premultiplied);
  img.fill(kPaneFace);
  FillPixels(img, 0, 0, 45, 1, kTabBorder);
  FillPixels(img, 0, 44, 45, 1, kTabBorder);
  FillPixels(img, 0, 0, 1, 45, kTabBorder);
  FillPixels(img, 44, 0, 1, 45, kTabBorder);
  // The shadow lines lie just inside the right and bottom border, so border and shadow together
  // fill the two-pixel margin on those sides.
  FillPixels(img, 43, 1, 1, 43, kPaneShadow);
  FillPixels(img, 1, 43, 43, 1, kPaneShadow);
  return img;
}

// The first control inside w that takes the focus by Tab, or nil.
QWidget* FirstTabStop(QWidget* w) {
  // The search goes through all levels of children, so a control inside a group box counts too.
  // Qt::StrongFocus contains the Qt::TabFocus bit and passes the test as well.
  for (QWidget* child : w->findChildren<QWidget*>())
    if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled()) return child;
  return nullptr;
}

}  // namespace

// ---- tab lists ----

TTabControlStrings::TTabControlStrings(TWinXPCustomTabControl* control) : FControl(control) {
  OnChange = [this](classlib::TStringList*) { FControl->TabsChanged(); };
}

// The list stores nothing itself: the count and each entry are read from the control's pages, so
// the two cannot disagree.
int TPageControlStrings::Count() const { return FControl->PageCount(); }

// An index without a page gives an empty string and not an exception.
std::string TPageControlStrings::Get(int index) const {
  TWinXPTabSheet* page = FControl->GetPage(index);
  return page ? page->Caption().toStdString() : std::string();
}

void TPageControlStrings::Put(int index, const std::string& s) {
  if (TWinXPTabSheet* page = FControl->GetPage(index)) page->SetCaption(QString::fromStdString(s));
}

classlib::TObject* TPageControlStrings::GetObject(int index) const {
  TWinXPTabSheet* page = FControl->GetPage(index);
  return page ? page->TabObject() : nullptr;
}

void TPageControlStrings::PutObject(int index, classlib::TObject* obj) {
  if (TWinXPTabSheet* page = FControl->GetPage(index)) page->SetTabObject(obj);
}

// The open update holds back the layout that InsertPage would cause through TabsChanged. The
// caption is set before the sheet has a page control, so SetCaption sends no notice of its own.
void TPageControlStrings::Insert(int index, const std::string& s) {
  FControl->Model().BeginUpdate();
  try {
    auto* page = new TWinXPTabSheet;
    page->SetCaption(QString::fromStdString(s));
    FControl->InsertPage(page, index);
  } catch (...) {
    // The update must be closed on failure too, or the model would stay in its updating state and
    // no later change would be laid out.
    FControl->EndTabUpdate();
    throw;
  }
  FControl->EndTabUpdate();
}

void TPageControlStrings::Delete(int index) {
  TWinXPTabSheet* page = FControl->GetPage(index);
  if (!page) return;
  FControl->Model().BeginUpdate();
  // The sheet's destructor calls RemovePage, which takes it out of FPages; erasing it here as well
  // would remove a second page.
  delete page;
  FControl->EndTabUpdate();
}

void TPageControlStrings::Clear() {
  // The loop ends because each deleted sheet removes itself from FPages. Working from the last
  // page keeps the other indexes unchanged.
  FControl->Model().BeginUpdate();
  while (FControl->PageCount() > 0) delete FControl->GetPage(FControl->PageCount() - 1);
  FControl->EndTabUpdate();
}

void TPageControlStrings::Exchange(int index1, int index2) {
  if (!FControl->GetPage(index1) || !FControl->GetPage(index2)) return;
  FControl->Model().BeginUpdate();
  std::swap(FControl->FPages[static_cast<size_t>(index1)], FControl->FPages[static_cast<size_t>(index2)]);
  // The active page is the same sheet as before but may have a new index. With page 0 active,
  // exchanging 0 and 2 makes the current tab 2.
  FControl->Model().SetCurrentSilently(FControl->GetActivePageIndex());
  FControl->EndTabUpdate();
}

// The new index is the place the page has afterwards. Moving 0 to 2 in A B C D first leaves B C D,
// then inserts at 2 and gives B C A D.
void TPageControlStrings::Move(int curIndex, int newIndex) {
  if (!FControl->GetPage(curIndex) || !FControl->GetPage(newIndex)) return;
  FControl->Model().BeginUpdate();
  auto& pages = FControl->FPages;
  TWinXPTabSheet* page = pages[static_cast<size_t>(curIndex)];
  pages.erase(pages.begin() + curIndex);
  pages.insert(pages.begin() + newIndex, page);
  FControl->Model().SetCurrentSilently(FControl->GetActivePageIndex());
  FControl->EndTabUpdate();
}

// ---- the skin ----

const TThemePageControlData& TThemePageControlData::Instance() {
  // A function's static is built once, on the first call, even if several threads arrive together.
  static const TThemePageControlData data;
  return data;
}

TThemePageControlData::TThemePageControlData()
    : PaneEdge(PaneSkin()),
      TabItemTop(TabSkin(false, false)),
      TabItemTopLeft(TabSkin(true, false)),
      TabItemTopRight(TabSkin(false, true)),
      TabItemTopBoth(TabSkin(true, true)) {}

// ---- the tab control ----

TWinXPCustomTabControl::TWinXPCustomTabControl(QWidget* parent) : TXPCustomControl(parent) {
  resize(289, 193);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking Qt sends move events only while a button is down, and the hot tab would not
  // follow the mouse.
  setMouseTracking(true);
  FUpDown = new TXPUpDown(this);
  FUpDown->hide();
  FUpDown->OnUpClick = [this] { FModel.ScrollBack(); };
  FUpDown->OnDownClick = [this] { FModel.ScrollForward(); };
  // FTabs is null until InitTabs has run, and the model may ask before that.
  FModel.Count = [this] { return FTabs ? FTabs->Count() : 0; };
  FModel.IsTabVisible = [this](int i) { return IsTabVisible(i); };
  // The width must be measured as DrawTab will paint it: without the accelerator marks, and with
  // the smooth text measure when smooth drawing is on.
  FModel.CaptionWidth = [this](int i) {
    QString caption = StripAccelerator(TabCaption(i));
    return SmoothDraw() ? SmoothTextExtent(font(), caption) : QFontMetrics(font()).horizontalAdvance(caption);
  };
  FModel.HasImage = [this](int i) {
    int image = TabImageIndex(i);
    // HasNoTabImage is true for an index that has a tab, in this class and in the page control.
    // The whole test therefore reads: the tab exists and its image index lies within FImages.
    return FImages && HasNoTabImage(i) && image >= 0 && image < FImages->Count();
  };
  FModel.CanChange = [this] { return CanChange(); };
  FModel.Change = [this] { Change(); };
  FModel.UpdateActivePage = [this](int i) { UpdateActivePage(i); };
  FModel.StripChanged = [this] { update(); };
  InitTabs();
}

TWinXPCustomTabControl::~TWinXPCustomTabControl() {
  // The page control's part, with its FPages, is already destroyed here, and its tab list would
  // read the count from there. A count of zero keeps the model off the list during the rest of the
  // teardown.
  FModel.Count = [] { return 0; };
}

void TWinXPCustomTabControl::InitTabs() {
  // In the base constructor this virtual call reaches only the base version. The page control's
  // constructor therefore calls InitTabs again, and the assignment frees the first list and puts
  // the page list in its place.
  FTabs = CreateTabList();
  FModel.Loading = Loading();
  RecalcLayout();
}

std::unique_ptr<classlib::TStrings> TWinXPCustomTabControl::CreateTabList() {
  return std::make_unique<TTabControlStrings>(this);
}

QString TWinXPCustomTabControl::TabCaption(int i) const {
  return i >= 0 && i < FTabs->Count() ? QString::fromStdString(FTabs->Get(i)) : QString();
}

// There is no early return for the same list, so setting it again after its contents have changed
// refreshes the layout.
void TWinXPCustomTabControl::SetImages(const TImageList* images) {
  FImages = images;
  RecalcLayout();
}

void TWinXPCustomTabControl::SetTabPosition(TWinXPTabPosition value) {
  if (value == FModel.TabPosition) return;
  FModel.TabPosition = value;
  RecalcLayout();
}

// Copies into the model what its layout depends on: text height, image size, control size and
// overlaps. It has to run before Layout, TabsChanged or Loaded, or the model would work with old
// values.
void TWinXPCustomTabControl::SetupMetrics() {
  QFontMetrics fm(font());
  FModel.TextHeight = fm.height();
  FModel.HasImages = FImages != nullptr;
  FModel.ImageWidth = FImages ? FImages->Width() : 0;
  FModel.ImageHeight = FImages ? FImages->Height() : 0;
  FModel.Width = width();
  FModel.Height = height();
  // The overlap goes with the pane that PaintPane draws in the same look: 2 is the Qt style, 1 the
  // skin images, anything else the classic edges.
  switch (GetLookMode()) {
    case 2:
      // The style's pane frame is 2 pixels wide: one of them lies under the strip.
      FModel.TopOverlap = FModel.BottomOverlap = 1;
      break;
    case 1:
      FModel.TopOverlap = 1;
      FModel.BottomOverlap = 3;
      break;
    default:
      FModel.TopOverlap = FModel.BottomOverlap = 2;
      break;
  }
}

void TWinXPCustomTabControl::RecalcLayout() {
  SetupMetrics();
  FModel.Layout();
  // The rectangles are read only after Layout, which computes them.
  const TRect& ud = FModel.UpDownRect();
  FUpDown->setGeometry(ToQRect(ud));
  FUpDown->setVisible(FModel.UpDownVisible());
  const QRect client = ToQRect(FModel.ClientRect());
  // Hidden sheets are sized too, so a page already fits when it is shown. Only direct children are
  // taken, which leaves the sheets of a page control nested inside a page alone.
  for (auto* sheet : findChildren<TWinXPTabSheet*>(Qt::FindDirectChildrenOnly)) sheet->setGeometry(client);
  update();
}

void TWinXPCustomTabControl::TabsChanged(int hiddenIndex) {
  SetupMetrics();
  FModel.TabsChanged(hiddenIndex);
  // Within an update the model still hears of each change, but sheets and geometry wait for
  // EndTabUpdate.
  if (!FModel.Updating()) {
    ApplyActivePage();
    RecalcLayout();
  }
}

void TWinXPCustomTabControl::EndTabUpdate() {
  FModel.EndUpdate();
  // Updates nest: an inner end leaves the model updating, and only the outermost one goes on to
  // the layout.
  if (FModel.Updating()) return;
  ApplyActivePage();
  RecalcLayout();
}

void TWinXPCustomTabControl::Loaded() {
  TXPCustomControl::Loaded();
  SetupMetrics();
  FModel.Loaded();
  RecalcLayout();
}

bool TWinXPCustomTabControl::CanChange() {
  // Without a handler the change is allowed; a handler refuses it by setting the flag to false.
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TWinXPCustomTabControl::Change() {
  // Tabs selected while the control is loading do not reach OnChange.
  if (Loading()) return;
  if (OnChange) OnChange(this);
}

void TWinXPCustomTabControl::InsertControl(QWidget* control) {
  if (!control) return;
  // The up-down is the one child accepted here. The page control's override picks out sheets
  // before it falls back to this method.
  if (control != FUpDown)
    throw classlib::EInvalidOperation(ControlClassName(control) + " can't be inserted into " + ControlClassName(this) + ".");
  control->setParent(this);
}

bool TWinXPCustomTabControl::HandleAccelerator(QChar ch) {
  for (int i = 0; i < FTabs->Count(); ++i) {
    if (!IsTabVisible(i) || !IsAccelerator(TabCaption(i), ch)) continue;
    // The first tab that carries it decides.
    if (!CanShowTab(i) || !isEnabled() || focusPolicy() == Qt::NoFocus || !CanChange()) return false;
    FModel.SetCurrentTab(i, false);
    // Setting the tab may not succeed: ChangeActivePage puts the old one back when the focus will
    // not leave its page. The model is therefore asked again before success is reported.
    return FModel.CurrentTab() == i;
  }
  return false;
}

// ---- painting ----

void TWinXPCustomTabControl::SmoothDrawChanged() { RecalcLayout(); }

void TWinXPCustomTabControl::Paint(TCanvas& canvas) {
  // The two rectangles overlap by the model's TopOverlap or BottomOverlap, so the pane is cut out
  // of the clip while the parent's background is painted.
  const TRect strip = FModel.StripRect(), page = FModel.PageRect();
  {
    // The parent shows behind the part of the strip that the pane does not cover.
    TClipGuard clipStrip(canvas, strip);
    TClipGuard clipPane(canvas, page, true);
    PaintParentBackgroundEx(this, canvas, &strip);
  }
  // The pane comes before the strip, as the tabs have to cover its edge where they overlap it.
  PaintPane(canvas, page);
  PaintStrip(canvas);
}

void TWinXPCustomTabControl::PaintPane(TCanvas& canvas, const TRect& rect) {
  switch (GetLookMode()) {
    case 2: {
      QPainter& p = canvas.Painter();
      QStyleOptionTabWidgetFrame opt;
      opt.initFrom(this);
      opt.rect = ToQRect(rect);
      opt.shape = FModel.TabPosition == tpTop ? QTabBar::RoundedNorth : QTabBar::RoundedSouth;
      opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
      // The style's primitive may draw just a frame, so the inside is filled first.
      p.fillRect(opt.rect, palette().window());
      style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
      break;
    }
    case 1: {
      const QImage& pane = TThemePageControlData::Instance().PaneEdge;
      DrawNineGrid(rect, {2, 2, 43, 43}, {0, 0, pane.width(), pane.height()}, canvas, pane, false);
      break;
    }
    default:
      // Two rings, the second one pixel further in, then the face from two pixels in.
      DrawEdgeRing(canvas, rect, ekRaisedOuter, true);
      DrawEdgeRing(canvas, rect.Inflated(-1, -1), ekRaisedInner, true);
      canvas.FillRect(rect.Inflated(-2, -2), rtl::clBtnFace);
      break;
  }
}

void TWinXPCustomTabControl::PaintStrip(TCanvas& canvas) {
  const int n = FTabs->Count(), current = FModel.CurrentTab();
  std::optional<QRegion> saved;
  // The up-down's area is taken out of the clip so that tabs running under it are not painted
  // there.
  if (FModel.UpDownVisible()) LimitClipRect(canvas, FModel.UpDownRect(), saved, true);
  auto draw = [&](int i) {
    // Tabs scrolled off to the left and tabs without width are skipped.
    if (i < FModel.FirstVisibleTab() || FModel.TabWidth(i) == 0) return;
    DrawTab(canvas, i, FModel.TabRect(i));
  };
  // The current tab is drawn last because it reaches over its neighbours and into the pane. With
  // five tabs and current 2 the order is 0, 1, 3, 4, 2. With current -1 this loop does nothing and
  // the next one starts at 0, so each tab is still drawn once.
  for (int i = 0; i < n && i < std::max(current, 0); ++i) draw(i);
  for (int i = current + 1; i < n; ++i) draw(i);
  if (current >= 0) draw(current);
  if (FModel.UpDownVisible()) RestoreClipRegion(canvas, saved);
}

void TWinXPCustomTabControl::DrawTab(TCanvas& canvas, int index, const TRect& tabRect) {
  const bool current = index == FModel.CurrentTab(), top = FModel.TabPosition == tpTop;
  TRect rect = tabRect;
  // Copied before the tab is stretched into the pane, so the focus rectangle stays within the tab
  // proper.
  TRect focus = rect;
  if (current) {
    // The current tab reaches one pixel into the pane.
    if (top)
      rect.Bottom += 1;
    else
      rect.Top -= 1;
    bool first, last;
    TabEnds(index, first, last);
    // A current tab at the right end, with another before it, is drawn 2 pixels narrower unless it
    // already reaches the control's edge. In a control 289 wide, a right side of 200 becomes 198,
    // while 288 stays as it is. The focus rectangle shrinks in both cases.
    if (last && !first) {
      focus.Right -= 2;
      if (rect.Right < width() - 2) rect.Right -= 2;
    }
  }
  DrawTabFace(canvas, index, rect);
  TRect text = tabRect;
  text.Left += current ? 8 : 6;
  // Taking 2 pixels off the bottom lifts the centred caption by one, so the current tab's text
  // stands a little higher.
  if (current) text.Bottom -= 2;
  const QString caption = TabCaption(index);
  DrawControlText(canvas, text, caption, ControlFont(), rtl::clBtnText, taLeftJustify, tlCenter,
                  SmoothDraw() ? tfSmooth : 0, elNone);
  if (FImages && FModel.HasImage(index)) {
    // The image follows the caption, so its place comes from the same width function that the
    // model uses.
    int captionWidth = FModel.CaptionWidth(index);
    FImages->Draw(canvas, text.Left + captionWidth + 2, text.Top + 2, TabImageIndex(index), CanShowTab(index));
  }
  if (current && hasFocus()) {
    // The gap is 2 pixels on the side facing the pane and 3 on the others, so the two tab
    // positions mirror each other.
    TRect f = top ? TRect{focus.Left + 3, focus.Top + 3, focus.Right - 3, focus.Bottom - 2}
                  : TRect{focus.Left + 3, focus.Top + 2, focus.Right - 3, focus.Bottom - 3};
    DrawFocusRect(canvas, f);
  }
}

void TWinXPCustomTabControl::TabEnds(int index, bool& first, bool& last) const {
  // Both start true and one visible tab on that side clears them. If tab 0 is hidden and 1 and 2
  // are visible, tab 1 counts as first; a single visible tab is both.
  first = last = true;
  for (int k = 0; k < index; ++k) first = first && !IsTabVisible(k);
  for (int k = index + 1; k < FTabs->Count(); ++k) last = last && !IsTabVisible(k);
}

void TWinXPCustomTabControl::DrawTabFace(TCanvas& canvas, int index, const TRect& rect) {
  if (rect.IsEmpty()) return;
  const bool top = FModel.TabPosition == tpTop;
  bool first, last;
  TabEnds(index, first, last);
  // The current tab keeps state 2 even under the mouse. The number also picks the cell in the skin
  // image.
  const int state = index == FModel.CurrentTab() ? 2 : index == FModel.HotTab() ? 1 : 0;
  const int look = GetLookMode();
  if (look == 0) {
    // A raised soft edge on the three closed sides, the corners away from the pane rounded by hand.
    TRect edge = top ? TRect{rect.Left, rect.Top, rect.Right, rect.Bottom + 2}
                     : TRect{rect.Left, rect.Top - 2, rect.Right, rect.Bottom};
    // The edge runs 2 pixels past the tab on the pane side and the clip cuts that part off, which
    // leaves the side open. For a top tab with Bottom 20 the edge ends at 22, so its two closing
    // lines fall on rows 20 and 21, outside the clip.
    TClipGuard clip(canvas, rect);
    DrawEdgeRing(canvas, edge, ekRaisedOuter, true);
    DrawEdgeRing(canvas, edge.Inflated(-1, -1), ekRaisedInner, true);
    canvas.FillRect(edge.Inflated(-2, -2), rtl::clBtnFace);
    // The start row is the one farthest from the pane and dy points towards it, so the same pixel
    // calls round the corners of top and bottom tabs. Right is exclusive, hence the - 1.
    const int y0 = top ? rect.Top : rect.Bottom - 1, dy = top ? 1 : -1;
    const int l = rect.Left, r = rect.Right - 1;
    canvas.SetPixel(l, y0, rtl::clBtnFace);
    canvas.SetPixel(l + 1, y0, rtl::clBtnFace);
    canvas.SetPixel(l, y0 + dy, rtl::clBtnFace);
    canvas.SetPixel(l + 1, y0 + dy, rtl::clBtnHighlight);
    canvas.SetPixel(r, y0, rtl::clBtnFace);
    canvas.SetPixel(r - 1, y0, rtl::clBtnFace);
    canvas.SetPixel(r, y0 + dy, rtl::clBtnFace);
    canvas.SetPixel(r - 1, y0 + dy, rtl::cl3DDkShadow);
    return;
  }
  // Looks 1 and 2 draw a top tab; below the pane it is mirrored upside down.
  QImage face = PaintToImage(rect.Width(), rect.Height(), font(), [&](TCanvas& c) {
    // The image has its own origin, so the tab is drawn from 0, 0 and put in place by AlphaBlit
    // afterwards.
    const TRect r{0, 0, rect.Width(), rect.Height()};
    if (look == 1) {
      const TThemePageControlData& skin = TThemePageControlData::Instance();
      const QImage& img = first && last ? skin.TabItemTopBoth
                          : first       ? skin.TabItemTopLeft
                          : last        ? skin.TabItemTopRight
                                        : skin.TabItemTop;
      // The source is the 17-pixel cell of this state: the current tab, state 2, takes rows 34 to
      // 51, the end not included.
      DrawNineGrid(r, {5, 5, 12, 12}, {0, state * kCell, kCell, (state + 1) * kCell}, c, img, false);
    } else {
      QStyleOptionTab opt;
      opt.initFrom(this);
      opt.rect = ToQRect(r);
      opt.shape = QTabBar::RoundedNorth;
      opt.position = first && last ? QStyleOptionTab::OnlyOneTab
                     : first       ? QStyleOptionTab::Beginning
                     : last        ? QStyleOptionTab::End
                                   : QStyleOptionTab::Middle;
      // initFrom takes the state of the whole control, so its hover and focus flags would light up
      // every tab. They are cleared, and the flags for this one tab are set below.
      opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
      if (state == 2) opt.state |= QStyle::State_Selected;
      if (state == 1) opt.state |= QStyle::State_MouseOver;
      QPainter& p = c.Painter();
      style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
    }
  });
  if (!top) face = face.mirrored(false, true);
  AlphaBlit(canvas, rect.Left, rect.Top, rect.Width(), rect.Height(), face, 0, 0);
}

// ---- keys and mouse ----

void TWinXPCustomTabControl::resizeEvent(QResizeEvent* event) {
  TXPCustomControl::resizeEvent(event);
  RecalcLayout();
}

void TWinXPCustomTabControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    TXPCustomControl::mousePressEvent(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  int tab = FModel.TabAt({p.x(), p.y()});
  if (tab < 0) return;
  FModel.MouseDown({p.x(), p.y()});
  // This comes after MouseDown because the page control sends the focus into FActivePage, which
  // the click may just have changed.
  if (focusPolicy() != Qt::NoFocus) FocusAfterTabClick();
}

void TWinXPCustomTabControl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // The repaint is tied to the result of SetHotTab, so moving about within one tab does not redraw
  // the control at each step.
  if (FModel.SetHotTab(FModel.TabAt({p.x(), p.y()}))) {
    update();
    FUpDown->update();
  }
  TXPCustomControl::mouseMoveEvent(event);
}

void TWinXPCustomTabControl::leaveEvent(QEvent* event) {
  // The index -1 stands for no hot tab.
  if (FModel.SetHotTab(-1)) update();
  TXPCustomControl::leaveEvent(event);
}

void TWinXPCustomTabControl::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
    // Qt reports Shift+Tab as Key_Backtab, so either that key or the Shift modifier means
    // backwards.
    bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    FModel.SelectNextTab(!back);
    event->accept();
    return;
  }
  // The arrows are handled before accelerators and accepted even when the tab stays the same, so
  // they do not pass on to the parent.
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
    FModel.ArrowKey(VirtualKeyFromQt(event->key()));
    event->accept();
    return;
  }
  if ((event->modifiers() & Qt::AltModifier) && !event->text().isEmpty() && HandleAccelerator(event->text()[0])) {
    event->accept();
    return;
  }
  TXPCustomControl::keyPressEvent(event);
}

// Gaining or losing the focus changes only the focus rectangle on the current tab, so a repaint is
// enough.
void TWinXPCustomTabControl::focusInEvent(QFocusEvent* event) {
  TXPCustomControl::focusInEvent(event);
  update();
}

void TWinXPCustomTabControl::focusOutEvent(QFocusEvent* event) {
  TXPCustomControl::focusOutEvent(event);
  update();
}

void TWinXPCustomTabControl::changeEvent(QEvent* event) {
  TXPCustomControl::changeEvent(event);
  // A new font changes caption widths and text height, which needs a layout; enabling or disabling
  // needs only a repaint.
  if (event->type() == QEvent::FontChange) RecalcLayout();
  if (event->type() == QEvent::EnabledChange) update();
}

// ---- the page control ----

TWinXPPageControl::TWinXPPageControl(QWidget* parent) : TWinXPCustomTabControl(parent) { InitTabs(); }

TWinXPPageControl::~TWinXPPageControl() {
  // The sheets are Qt children and are deleted later, in the QWidget destructor. Clearing their
  // pointer stops their own destructors from calling RemovePage on a page control that no longer
  // exists.
  for (TWinXPTabSheet* page : FPages) page->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

std::unique_ptr<classlib::TStrings> TWinXPPageControl::CreateTabList() {
  return std::make_unique<TPageControlStrings>(this);
}

TWinXPTabSheet* TWinXPPageControl::GetPage(int index) const {
  return index >= 0 && index < PageCount() ? FPages[static_cast<size_t>(index)] : nullptr;
}

// The index is searched for on each call and not stored, so it is right after any reordering; -1
// means that no page is active.
int TWinXPPageControl::GetActivePageIndex() const {
  for (int i = 0; i < PageCount(); ++i)
    if (FPages[static_cast<size_t>(i)] == FActivePage) return i;
  return -1;
}

TWinXPTabSheet* TWinXPPageControl::AddPage(const std::string& caption) {
  Tabs().Add(caption);
  return GetPage(PageCount() - 1);
}

QSize TWinXPPageControl::minimumSizeHint() const {
  QSize pages(0, 0);
  for (TWinXPTabSheet* page : FPages) pages = pages.expandedTo(page->minimumSizeHint().expandedTo(page->minimumSize()));
  const TRect client = Model().ClientRect();
  // Tabs and frame take whatever the client rectangle leaves of the control. If the control is 289
  // x 193 and the client area 281 x 165, that is 8 x 28, and a largest page of 100 x 50 gives 108
  // x 78.
  return pages + QSize(std::max(0, width() - client.Width()), std::max(0, height() - client.Height()));
}

void TWinXPPageControl::InsertControl(QWidget* control) {
  if (auto* sheet = qobject_cast<TWinXPTabSheet*>(control)) {
    sheet->SetPageControl(this);
    return;
  }
  TWinXPCustomTabControl::InsertControl(control);
}

bool TWinXPPageControl::CanShowTab(int index) const {
  TWinXPTabSheet* page = GetPage(index);
  return page && page->isEnabled();
}

// FTabVisible is what the sheet was asked for; FTabShowing is what counts here, and it is set only
// while the sheet belongs to a page control.
bool TWinXPPageControl::IsTabVisible(int index) const {
  TWinXPTabSheet* page = GetPage(index);
  return page && page->FTabShowing;
}

bool TWinXPPageControl::HasNoTabImage(int index) const { return GetPage(index) != nullptr; }

int TWinXPPageControl::TabImageIndex(int index) const {
  TWinXPTabSheet* page = GetPage(index);
  return page ? page->ImageIndex() : -1;
}

// An index without a page, such as -1, passes null, which hides the active page and leaves none.
void TWinXPPageControl::UpdateActivePage(int index) { ChangeActivePage(GetPage(index)); }

void TWinXPPageControl::ApplyActivePage() {
  if (FActivePage) {
    FActivePage->raise();
    FActivePage->setGeometry(ToQRect(Model().ClientRect()));
  }
}

void TWinXPPageControl::FocusAfterTabClick() {
  if (!PassFocusOnChange || !FActivePage) {
    setFocus(Qt::MouseFocusReason);
    return;
  }
  QWidget* first = FirstTabStop(FActivePage);
  (first ? first : FActivePage)->setFocus(Qt::MouseFocusReason);
}

void TWinXPPageControl::SetActivePage(TWinXPTabSheet* page) {
  if (page && page->FPageControl != this) return;
  if (!page && Loading()) return;
  ChangeActivePage(page);
  // ChangeActivePage may refuse because the focus stays in the old page; the model then keeps the
  // old tab. On success the page is already active when the model is told, so a callback to
  // UpdateActivePage for it returns at once.
  if (FActivePage != page) return;
  Model().SetCurrentTab(page ? GetActivePageIndex() : -1, false);
}

void TWinXPPageControl::ChangeActivePage(TWinXPTabSheet* page) {
  if (page == FActivePage) return;
  TWinXPTabSheet* old = FActivePage;
  QWidget* focused = QApplication::focusWidget();
  const bool focusInOld = old && focused && old->isAncestorOf(focused);
  if (focusInOld) {
    // Moving the focus to the old sheet first makes the focused control handle its loss of focus
    // while its page is still shown. A control that takes the focus back there stops the page
    // change.
    old->setFocus();
    if (QApplication::focusWidget() != old) {
      // The focus would not leave the old page: its tab stays selected.
      Model().SetCurrentSilently(GetActivePageIndex());
      update();
      return;
    }
  }
  // Holds when the step above parked the focus on the old sheet, or when the sheet had it before.
  const bool oldWasActive = old && QApplication::focusWidget() == old;
  if (page) {
    // The new page is placed, shown and given the focus before the old one is hidden. Hiding a
    // widget that has the focus would make Qt pass it on to the next one in its focus chain.
    page->setGeometry(ToQRect(Model().ClientRect()));
    page->raise();
    page->show();
    if (oldWasActive) {
      if (page->isEnabled())
        page->setFocus();
      else
        setFocus();
    }
  }
  if (old) old->hide();
  FActivePage = page;
  // The sheet holds the focus only for a moment: it goes on to the page's first tab stop, or stays
  // if there is none. FActivePage is already set, so handlers that run now see the new page.
  if (page && QApplication::focusWidget() == page) {
    if (QWidget* first = FirstTabStop(page)) first->setFocus();
  }
}

void TWinXPPageControl::InsertPage(TWinXPTabSheet* page, int index) {
  // The default -1 and any other index out of range append the page.
  if (index < 0 || index > PageCount()) index = PageCount();
  FPages.insert(FPages.begin() + index, page);
  page->FPageControl = this;
  if (page->parentWidget() != this) page->setParent(this);
  page->setGeometry(ToQRect(Model().ClientRect()));
  page->hide();
  page->FTabShowing = page->FTabVisible;
  // A page inserted before the active one shifts it: with page 1 active, inserting at 0 makes the
  // current index 2.
  Model().SetCurrentSilently(GetActivePageIndex());
  TabsChanged();
}

void TWinXPPageControl::RemovePage(TWinXPTabSheet* page) {
  auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it == FPages.end()) return;
  const int index = static_cast<int>(it - FPages.begin());
  const bool wasActive = page == FActivePage;
  // The page leaves the list before the model is told, so that the model's count and indexes match
  // the new state.
  FPages.erase(it);
  page->FPageControl = nullptr;
  page->FTabShowing = false;
  if (wasActive) {
    // Cleared before the model looks for another page, so ChangeActivePage does not touch the
    // sheet that is leaving, which may be in its destructor.
    FActivePage = nullptr;
    page->hide();
    // After the erase this index belongs to the next page. Removing the active B from A B C passes
    // 1, where C now stands.
    Model().SetCurrentSilently(index);
    TabsChanged(index);
  } else {
    Model().SetCurrentSilently(GetActivePageIndex());
    TabsChanged();
  }
}

// ---- the sheet ----

TWinXPTabSheet::TWinXPTabSheet(QWidget* parent) : TXPCustomControl(parent) {
  // Neither Tab nor a click can focus a sheet, but setFocus called from code still works, and
  // ChangeActivePage depends on that.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  // Qt keeps a child hidden explicitly when its parent is shown, so a sheet waits until its page
  // is made active.
  hide();
  // Made on a page control, as a form would read it there, the sheet joins it.
  if (parent) SetParentControl(parent);
}

TWinXPTabSheet::~TWinXPTabSheet() {
  if (FPageControl) FPageControl->RemovePage(this);
}

void TWinXPTabSheet::SetPageControl(TWinXPPageControl* control) {
  if (control == FPageControl) return;
  // The sheet leaves its old control before it joins the new one, so it is never in two page
  // lists. Passing null only removes it.
  if (FPageControl) FPageControl->RemovePage(this);
  if (control) control->InsertPage(this);
}

void TWinXPTabSheet::SetParentControl(QWidget* parent) {
  auto* control = qobject_cast<TWinXPPageControl*>(parent);
  // A null parent fails the cast too and throws as well.
  if (!control)
    throw classlib::EInvalidOperation(ControlClassName(this) + " can be inserted only in TWinXPPageControl.");
  SetPageControl(control);
}

void TWinXPTabSheet::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  if (FPageControl) FPageControl->TabsChanged();
}

int TWinXPTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  // The search finds the sheet because InsertPage and RemovePage change FPageControl and the list
  // together.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TWinXPTabSheet::SetPageIndex(int value) {
  if (!FPageControl) return;
  // The value is brought into range: with three pages, 9 becomes 2. The sheet itself is in the
  // list, so there is at least one page and the upper limit is not below 0.
  value = std::clamp(value, 0, FPageControl->PageCount() - 1);
  FPageControl->Tabs().Move(PageIndex(), value);
  // Moving a sheet also makes it the active page.
  FPageControl->SetActivePage(this);
}

void TWinXPTabSheet::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  FImageIndex = value;
  if (FPageControl) FPageControl->TabsChanged();
}

void TWinXPTabSheet::SetTabVisible(bool value) {
  if (value == FTabVisible) return;
  FTabVisible = value;
  // Without a page control only the wish is stored; InsertPage copies it to FTabShowing when the
  // sheet joins one.
  if (!FPageControl) return;
  const int index = PageIndex();
  FTabShowing = value;
  TTabControlModel& model = FPageControl->Model();
  model.SetCurrentSilently(FPageControl->GetActivePageIndex());
  // Only a tab that disappears passes its index; one that comes back is reported as an ordinary
  // change with -1.
  FPageControl->TabsChanged(value ? -1 : index);
}

void TWinXPTabSheet::DoShow() {
  if (OnShow) OnShow(this);
}

void TWinXPTabSheet::DoHide() {
  if (OnHide) OnHide(this);
}

void TWinXPTabSheet::showEvent(QShowEvent* event) {
  TXPCustomControl::showEvent(event);
  // Qt does not support exceptions leaving an event handler, so those of the class library raised
  // by OnShow are reported here.
  try {
    DoShow();
  } catch (const classlib::Exception& e) {
    rtl::ClientAPI_HandleException(e);
  }
}

void TWinXPTabSheet::hideEvent(QHideEvent* event) {
  TXPCustomControl::hideEvent(event);
  // Guarded like showEvent. RemovePage hides an active sheet, so OnHide can also run while the
  // sheet is being destroyed.
  try {
    DoHide();
  } catch (const classlib::Exception& e) {
    rtl::ClientAPI_HandleException(e);
  }
}

void TWinXPTabSheet::Paint(TCanvas& canvas) {
  // No background of its own: the pane (or the themed background) shows through.
  PaintParentBackgroundEx(this, canvas);
}

}  // namespace controls
