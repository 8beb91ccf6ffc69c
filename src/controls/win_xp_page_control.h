#pragma once
// The page control: TWinXPCustomTabControl paints a row of owner-drawn tabs above or below a pane and
// handles keys and the mouse (the tab logic is TTabControlModel); TWinXPPageControl adds one
// TWinXPTabSheet per tab, only the active one shown. An up-down scrolls tabs that do not fit.

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/string_list.h"
#include "controls/bitmap_utils.h"
#include "controls/tab_control_model.h"
#include "controls/xp_control.h"

namespace controls {

class TXPUpDown;
class TWinXPCustomTabControl;
class TWinXPPageControl;
class TWinXPTabSheet;

// The base control's tab list: its changes recompute the tabs.
class TTabControlStrings : public classlib::TStringList {
 public:
  explicit TTabControlStrings(TWinXPCustomTabControl* control);

 private:
  TWinXPCustomTabControl* FControl;
};

// The page control's tab list: a view of its pages' captions. Inserting creates a sheet, deleting frees it.
class TPageControlStrings : public classlib::TStrings {
 public:
  explicit TPageControlStrings(TWinXPPageControl* control) : FControl(control) {}
  int Count() const override;
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  classlib::TObject* GetObject(int index) const override;
  void PutObject(int index, classlib::TObject* obj) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;

 private:
  TWinXPPageControl* FControl;
};

// The emulated look's skin: the pane and the four tab kinds (five cells each: normal, hot, selected,
// disabled, focused). Made on first use, kept for the life of the process.
class TThemePageControlData {
 public:
  static const TThemePageControlData& Instance();
  QImage PaneEdge, TabItemTop, TabItemTopLeft, TabItemTopRight, TabItemTopBoth;

 private:
  TThemePageControlData();
};

class TWinXPCustomTabControl : public TXPCustomControl {
  Q_OBJECT
 public:
  explicit TWinXPCustomTabControl(QWidget* parent = nullptr);
  ~TWinXPCustomTabControl() override;

  TTabControlModel& Model() { return FModel; }
  const TTabControlModel& Model() const { return FModel; }
  classlib::TStrings& Tabs() { return *FTabs; }
  TXPUpDown* UpDown() const { return FUpDown; }

  const TImageList* Images() const { return FImages; }
  void SetImages(const TImageList* images);  // not owned; nil removes
  bool PassFocusOnChange = false;
  TWinXPTabPosition TabPosition() const { return FModel.TabPosition; }
  void SetTabPosition(TWinXPTabPosition value);
  std::function<void(QObject*)> OnChange;
  std::function<void(QObject*, bool&)> OnChanging;

  int CurrentTab() const { return FModel.CurrentTab(); }
  void SetCurrentTab(int i) { FModel.SetCurrentTab(i); }
  virtual int GetTabIndex() const { return FModel.CurrentTab(); }
  // A control put on the tab control: only tab sheets (and its own up-down) belong there.
  virtual void InsertControl(QWidget* control);
  // Alt + a caption's accelerator character; true when it selected a tab.
  bool HandleAccelerator(QChar ch);
  void Loaded() override;
  // Tabs were added, removed, shown or hidden (hidden: the raw index of a tab that went).
  void TabsChanged(int hiddenIndex = -1);
  void RecalcLayout();
  void BeginTabUpdate() { FModel.BeginUpdate(); }
  void EndTabUpdate();  // the layout follows once the last update ends
  TRect TabRect(int i) const { return FModel.TabRect(i); }
  QString TabCaption(int i) const;

 protected:
  virtual bool CanShowTab(int) const { return true; }
  virtual std::unique_ptr<classlib::TStrings> CreateTabList();
  virtual void DrawTab(TCanvas& canvas, int index, const TRect& rect);
  virtual bool IsTabVisible(int index) const { return index >= 0 && index < FTabs->Count(); }
  virtual bool HasNoTabImage(int index) const { return index >= 0 && index < FTabs->Count(); }
  virtual int TabImageIndex(int) const { return -1; }
  virtual void UpdateActivePage(int) {}
  virtual void ApplyActivePage() {}
  virtual void FocusAfterTabClick() { setFocus(); }
  bool CanChange();
  void Change();
  // The tab list is made after the constructor has run, so that the page control's own list is used.
  void InitTabs();
  void SetupMetrics();

  void Paint(TCanvas& canvas) override;
  void PaintPane(TCanvas& canvas, const TRect& rect);
  void PaintStrip(TCanvas& canvas);
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void SmoothDrawChanged() override;

 private:
  void DrawTabFace(TCanvas& canvas, int index, const TRect& rect);
  // No visible tab before it (first), none after it (last).
  void TabEnds(int index, bool& first, bool& last) const;
  TTabControlModel FModel;
  std::unique_ptr<classlib::TStrings> FTabs;
  TXPUpDown* FUpDown;
  const TImageList* FImages = nullptr;
};

class TWinXPPageControl : public TWinXPCustomTabControl {
  Q_OBJECT
 public:
  explicit TWinXPPageControl(QWidget* parent = nullptr);
  ~TWinXPPageControl() override;

  int PageCount() const { return static_cast<int>(FPages.size()); }
  TWinXPTabSheet* GetPage(int index) const;
  int GetActivePageIndex() const;
  TWinXPTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TWinXPTabSheet* page);
  int TabIndex() const { return GetTabIndex(); }
  void SetTabIndex(int value) { Model().SetVisibleTabIndex(value); }
  int GetTabIndex() const override { return Model().VisibleTabIndex(); }
  void InsertControl(QWidget* control) override;
  // A new sheet with this caption, added at the end.
  TWinXPTabSheet* AddPage(const std::string& caption);
  // A layout gives the control room for the largest of its pages' least sizes, and its tabs and frame.
  QSize minimumSizeHint() const override;

 protected:
  std::unique_ptr<classlib::TStrings> CreateTabList() override;
  bool CanShowTab(int index) const override;
  bool IsTabVisible(int index) const override;
  bool HasNoTabImage(int index) const override;
  int TabImageIndex(int index) const override;
  void UpdateActivePage(int index) override;
  void ApplyActivePage() override;
  void FocusAfterTabClick() override;

 private:
  friend class TWinXPTabSheet;
  friend class TPageControlStrings;
  void InsertPage(TWinXPTabSheet* page, int index = -1);
  void RemovePage(TWinXPTabSheet* page);
  void ChangeActivePage(TWinXPTabSheet* page);
  std::vector<TWinXPTabSheet*> FPages;
  TWinXPTabSheet* FActivePage = nullptr;
};

class TWinXPTabSheet : public TXPCustomControl {
  Q_OBJECT
 public:
  // A parent must be a page control (EInvalidOperation otherwise); the sheet then joins it.
  explicit TWinXPTabSheet(QWidget* parent = nullptr);
  ~TWinXPTabSheet() override;

  TWinXPPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TWinXPPageControl* control);
  // Puts the sheet on a parent: only a page control takes it.
  void SetParentControl(QWidget* parent);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  int PageIndex() const;
  void SetPageIndex(int value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  classlib::TObject* TabObject() const { return FTabObject; }
  void SetTabObject(classlib::TObject* object) { FTabObject = object; }
  std::function<void(QObject*)> OnShow, OnHide;

 protected:
  virtual void DoShow();
  virtual void DoHide();
  void Paint(TCanvas& canvas) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class TWinXPPageControl;
  TWinXPPageControl* FPageControl = nullptr;
  classlib::TObject* FTabObject = nullptr;
  QString FCaption;
  int FImageIndex = -1;
  bool FTabVisible = true;
  bool FTabShowing = false;
};

}  // namespace controls
