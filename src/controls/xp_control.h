#pragma once
// TXPCustomControl: the base of every owner-drawn control. It paints through a TCanvas (an image of the
// control's size that paintEvent then shows), answers the value-snapshot protocol dialogs use to see whether
// a control changed, and carries the smooth-text switch and the font colour.

#include <QWidget>

#include "controls/canvas.h"
#include "controls/control_events.h"
#include "controls/edit_model.h"

namespace controls {

// Border styles of forms; controls use the first two.
enum TFormBorderStyle : int { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

class TXPCustomControl : public QWidget {
  Q_OBJECT
 public:
  // The value-snapshot message: WParam 1 asks whether the value changed since the last snapshot (result 1
  // or 0), WParam 2 takes a snapshot.
  static constexpr int ValueSnapshotMessage = 0x0401;
  static constexpr int SnapshotQuery = 1, SnapshotTake = 2;

  explicit TXPCustomControl(QWidget* parent = nullptr);

  bool SmoothDraw() const { return FSmoothDraw; }
  void SetSmoothDraw(bool value);
  virtual bool IsValueModified() const { return false; }
  virtual void SaveValue() {}
  int ValueSnapshot(int wparam);

  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor color);
  TFont ControlFont() const { return {font(), FFontColor}; }
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor color);

  // The class library's loading state: on for a control made inside a form that has not finished
  // loading, until the form's Loaded() reaches the control.
  bool Loading() const { return FLoading; }
  void SetLoading(bool value) { FLoading = value; }
  virtual void Loaded() { FLoading = false; }

  // The class library's usual events (mouse, keys, enter and exit, resize), run before the control's own
  // handling as described there.
  TControlEvents& Events() const { return *FEvents; }

  // The control as it paints itself, into an image of its size (used by paintEvent, tests and the gallery).
  QImage RenderToImage();

 protected:
  virtual void SmoothDrawChanged() { update(); }
  virtual void Paint(TCanvas& canvas) = 0;
  void paintEvent(QPaintEvent* event) override;
  // Every control's events end here: nothing thrown by a handler leaves it.
  bool event(QEvent* event) override;

 private:
  bool FSmoothDraw = false;
  TColor FFontColor = rtl::clWindowText;
  TColor FColor = rtl::clBtnFace;
  bool FLoading = false;
  TControlEvents* FEvents;
};

// The class name of an object's dynamic type, without namespaces, as the class library names classes.
std::string ControlClassName(const QObject* object);

// Sends the value-snapshot message to a control of the library; 0 for any other widget.
int SendValueSnapshot(QWidget* widget, int wparam);

// Key codes and shift states of Qt events in the form the key handlers take.
int VirtualKeyFromQt(int qtKey);
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers);

}  // namespace controls
