#pragma once
// TCustomXPScrollBar: the library's own scroll bar (behaviour in TXPScrollBarModel), painted in the three
// looks: classic frames and the system-coloured shaft pattern, our skins, or the style's scroll-bar parts
// at our rectangles. The list boxes embed it.

#include <QTimer>
#include <functional>

#include "controls/scroll_bar_model.h"
#include "controls/xp_control.h"

namespace controls {

class TCustomXPScrollBar : public TXPCustomControl {
  Q_OBJECT
 public:
  explicit TCustomXPScrollBar(QWidget* parent = nullptr);

  TXPScrollBarModel& Model() { return FModel; }
  const TXPScrollBarModel& Model() const { return FModel; }

  TScrollBarKind Kind() const { return FModel.Kind(); }
  void SetKind(TScrollBarKind kind) { FModel.SetKind(kind); }
  int Min() const { return FModel.Min(); }
  int Max() const { return FModel.Max(); }
  int Position() const { return FModel.Position(); }
  int PageSize() const { return FModel.PageSize(); }
  void SetParams(int position, int min, int max) { FModel.SetParams(position, min, max); }
  void SetPosition(int value) { FModel.SetPosition(value); }
  void SetPageSize(int value) { FModel.SetPageSize(value); }
  int SmallChange() const { return FModel.SmallChange; }
  void SetSmallChange(int value) { FModel.SmallChange = value; }
  int LargeChange() const { return FModel.LargeChange; }
  void SetLargeChange(int value) { FModel.LargeChange = static_cast<int16_t>(value); }

  // An embedded bar belongs to another control: no classic edge, no focus of its own; a click focuses
  // FocusOwner (the parent unless set).
  bool Embedded() const { return FEmbedded; }
  void SetEmbedded(bool value);
  QWidget* FocusOwner = nullptr;

  std::function<void()> OnChange;
  std::function<void(TScrollCode code, int& position)> OnScroll;

  // The client area: inside the classic look's static edge.
  TRect ClientArea() const;
  bool TimerActive() const { return FTimer.isActive(); }

 protected:
  virtual bool IgnoreThemes() const { return false; }
  virtual void DrawShaft(TCanvas& canvas, const TRect& rect, TScrollPartState state);
  virtual void DrawArrow(TCanvas& canvas, const TRect& rect, TScrollPartState state, bool isFirst, int glyphGroup);
  virtual void DrawThumb(TCanvas& canvas, const TRect& rect, TScrollPartState state);

  void Paint(TCanvas& canvas) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TPoint ClientPoint(const QPointF& p);
  void UpdateBounds();
  void PaintThemed(TCanvas& canvas, const TRect& client);
  TXPScrollBarModel FModel;
  QTimer FTimer;
  bool FEmbedded = false;
};

}  // namespace controls
