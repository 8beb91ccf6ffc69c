#pragma once
// TCustomXPListBox and TXPListBox: the owner-painted list box (behaviour in TXPListBoxModel). Its 2-pixel
// frame is the widget's edge; the vertical bar, the bottom strip with the horizontal bar and the corner
// square are child widgets it places inside the frame.

#include <QTimer>
#include <functional>

#include "controls/list_box_model.h"
#include "controls/xp_control.h"
#include "controls/xp_scroll_bar.h"

namespace controls {

// Owner-draw state bits.
using TOwnerDrawState = unsigned;
constexpr TOwnerDrawState odSelected = 0x01, odDisabled = 0x04, odChecked = 0x08, odFocused = 0x10,
                          odHotLight = 0x200;

class TCustomXPListBox;
using TDrawItemEvent = std::function<void(TCustomXPListBox* control, TCanvas& canvas, int index, const TRect& rect,
                                          TOwnerDrawState state)>;

// The bottom strip and the corner square: plain controls painted in the face colour.
class TXPListBoxFiller : public TXPCustomControl {
  Q_OBJECT
 public:
  using TXPCustomControl::TXPCustomControl;

 protected:
  void Paint(TCanvas& canvas) override;
};

class TCustomXPListBox : public TXPCustomControl {
  Q_OBJECT
 public:
  explicit TCustomXPListBox(QWidget* parent = nullptr);
  ~TCustomXPListBox() override;

  TXPListBoxModel& Model() { return FModel; }
  const TXPListBoxModel& Model() const { return FModel; }
  TXPListBoxStrings& Items() { return FModel.Items(); }
  int ItemIndex() const { return FModel.ItemIndex(); }
  void SetItemIndex(int value) { FModel.SetItemIndex(value); }
  int TopIndex() const { return FModel.TopIndex(); }
  void SetTopIndex(int value) { FModel.SetTopIndex(value); }

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  virtual int FrameWidth() const;
  TRect ItemArea() const;  // client coordinates of the item area (inside the frame, bars included)

  // The current item's text; writing selects the item with that text.
  QString TextW() const { return QString::fromStdString(FModel.Text()); }
  void SetTextW(const QString& text) { FModel.SetText(text.toStdString()); }

  std::function<void()> OnClick, OnDblClick, OnClickCheck, OnSelectionChanged;
  TDrawItemEvent OnDrawItem;

  TCustomXPScrollBar* VerticalBar() const { return FVBar; }
  TCustomXPScrollBar* HorizontalBar() const { return FHBar; }
  QWidget* BottomStrip() const { return FBottom; }
  QWidget* CornerSquare() const { return FCorner; }
  bool AutoScrollTimerActive() const { return FAutoScroll.isActive(); }

 protected:
  virtual TColor BorderColor() const { return 12164479; }  // 0xB99D7F
  virtual void PaintFrame(TCanvas& canvas);
  virtual void PaintBackground(TCanvas& canvas, int lastDrawn);
  virtual void DrawCheckBox(TCanvas& canvas, int index, const TRect& rowRect);
  virtual void DrawItem(TCanvas& canvas, int index, const TRect& rowRect);
  virtual void DrawOwnerItem(TCanvas& canvas, int index, const TRect& rowRect);
  virtual TSize GetCheckBoxSize() const;
  // Places the bars, the strip and the corner for the current size; SyncSize does it when the size changed
  // while the widget was hidden (a hidden widget gets no resize event).
  void LayoutChildren();
  void SyncSize();

  void Paint(TCanvas& canvas) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

  TPoint AreaPoint(const QPointF& p) const;

 private:
  void ApplyScrollBars();
  TXPListBoxModel FModel;
  TBorderStyle FBorderStyle = bsSingle;
  TCustomXPScrollBar* FVBar;
  TXPListBoxFiller* FBottom;
  TCustomXPScrollBar* FHBar;
  TXPListBoxFiller* FCorner;
  QTimer FAutoScroll;
  bool FApplying = false;
};

class TXPListBox : public TCustomXPListBox {
  Q_OBJECT
 public:
  using TCustomXPListBox::TCustomXPListBox;
};

}  // namespace controls
