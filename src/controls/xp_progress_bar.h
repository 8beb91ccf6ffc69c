/*
 * Declares a progress bar widget that leaves range, position and step to a TProgressBarModel and
 * adds orientation, smoothness and painting.
 */
#pragma once
// TXPProgressBar: the progress bar in the three looks.

#include "controls/progress_model.h"
#include "controls/xp_control.h"

namespace controls {

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TXPProgressBar : public TXPCustomControl {
  Q_OBJECT
 public:
  explicit TXPProgressBar(QWidget* parent = nullptr);

  int Min() const { return FModel.Min(); }
  int Max() const { return FModel.Max(); }
  int Position() const { return FModel.Position(); }
  void SetMin(int value);
  void SetMax(int value);
  void SetPosition(int value);
  int Step() const { return FModel.Step; }
  // Stored without a repaint, since the step has no part in what Paint draws.
  void SetStep(int value) { FModel.Step = value; }
  TProgressBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation value);  // swaps width and height
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool value);

  // These three depend on the current size and look, so a result must not be kept across a resize
  // or a look change.
  TProgressMetrics Metrics() const;
  TRect InnerRect() const;
  int ChunkCount() const;

 protected:
  void Paint(TCanvas& canvas) override;

 private:
  TProgressBarModel FModel;
  TProgressBarOrientation FOrientation = pbHorizontal;
  bool FSmooth = false;
};

}  // namespace controls
