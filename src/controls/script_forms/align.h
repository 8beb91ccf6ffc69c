#pragma once
// The class library's alignment for script forms: the controls of a parent that have an alignment fill its
// client area in turn (the top ones, the bottom ones, the left, the right, then the client), and do so again
// whenever the parent or one of them changes size. And the splitter a form file places between aligned
// controls: a bar aligned like the control before it, whose drag with the mouse resizes that control.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "controls/geometry.h"
#include "controls/canvas.h"

namespace controls {

enum TAlign : int { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The alignment a control keeps to, carried on its widget (alNone until set): whoever owns the control sets
// it, the lining up below reads it.
int WidgetAlign(const QWidget* widget);
void SetWidgetAlign(QWidget* widget, int align);

// Lines up the aligned controls among the widget's children (and theirs); from now on the widget does so
// itself whenever it is resized.
void Realign(QWidget* parent);

// The splitter: resizes the visible control of its own alignment whose edge touches it, keeping that
// control at least MinSize and leaving at least MinSize to the rest of the parent. The control follows the
// mouse while the button is down; OnMoved runs when the button is released.
class TAlignedSplitter : public QWidget {
 public:
  explicit TAlignedSplitter(QWidget* parent = nullptr);
  bool DrawNotch = false, Transparent = true, UseDefaultColor = true, Beveled = false;
  TColor Color = rtl::clBtnFace;
  int MinSize = 30;
  std::function<void()> OnMoved;
  // The cursor and the default size follow the alignment.
  void AlignChanged(int align);
  QImage RenderToImage();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int Alignment() const;
  QWidget* FindControl() const;
  QPointer<QWidget> FControl;
  int FStart = 0, FStartSize = 0, FMaxSize = 0;
};

}  // namespace controls
