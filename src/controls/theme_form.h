#pragma once
// The themed dialog frame of the emulated XP look: the form becomes a frameless window and the frame
// (caption bar with icon, caption text and buttons, left, right and bottom strips, rounded top corners) is
// drawn from part images by a theme-data object. ApplyDialogTheme attaches it in look mode 1 only.

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "controls/alpha_image.h"
#include "controls/canvas.h"
#include "controls/theme_frame_layout.h"

namespace controls {

class TForm;

class TFormThemeData {
 public:
  virtual ~TFormThemeData() = default;
  virtual void DrawFrameBottom(TCanvas& canvas, const TRect& rect, bool active) = 0;
  virtual void DrawFrameCaption(TCanvas& canvas, const TRect& rect, bool active) = 0;
  virtual void DrawCaptionText(TCanvas& canvas, const TRect& rect, const QString& text) = 0;
  virtual void DrawCloseButton(TCanvas& canvas, const TRect& rect, int state, bool active) = 0;
  virtual void DrawHelpButton(TCanvas& canvas, const TRect& rect, int state, bool active) = 0;
  virtual void DrawFrameLeft(TCanvas& canvas, const TRect& rect, bool active) = 0;
  virtual void DrawMaxButton(TCanvas& canvas, const TRect& rect, int state, bool active) = 0;
  virtual void DrawMinButton(TCanvas& canvas, const TRect& rect, int state, bool active) = 0;
  virtual void DrawRestoreButton(TCanvas& canvas, const TRect& rect, int state, bool active) = 0;
  virtual void DrawFrameRight(TCanvas& canvas, const TRect& rect, bool active) = 0;
  virtual void DrawIcon(TCanvas& canvas, const TRect& rect, const QIcon& icon) = 0;
  virtual QRegion CreateFrameRegion(int width, int height) = 0;
  virtual TColor FormColor() = 0;
  virtual int SystemCaptionHeight() = 0;
  virtual int Metric(TThemeMetric metric) = 0;
};

class TFormThemeData_WinXP : public TFormThemeData {
 public:
  TFormThemeData_WinXP();
  // The shared object, made on first use and kept until the module unloads.
  static TFormThemeData_WinXP& Instance();

  void DrawFrameBottom(TCanvas& canvas, const TRect& rect, bool active) override;
  void DrawFrameCaption(TCanvas& canvas, const TRect& rect, bool active) override;
  void DrawCaptionText(TCanvas& canvas, const TRect& rect, const QString& text) override;
  void DrawCloseButton(TCanvas& canvas, const TRect& rect, int state, bool active) override;
  void DrawHelpButton(TCanvas& canvas, const TRect& rect, int state, bool active) override;
  void DrawFrameLeft(TCanvas& canvas, const TRect& rect, bool active) override;
  void DrawMaxButton(TCanvas& canvas, const TRect& rect, int state, bool active) override;
  void DrawMinButton(TCanvas& canvas, const TRect& rect, int state, bool active) override;
  void DrawRestoreButton(TCanvas& canvas, const TRect& rect, int state, bool active) override;
  void DrawFrameRight(TCanvas& canvas, const TRect& rect, bool active) override;
  void DrawIcon(TCanvas& canvas, const TRect& rect, const QIcon& icon) override;
  QRegion CreateFrameRegion(int width, int height) override;
  TColor FormColor() override { return rtl::RGBColor(236, 233, 216); }
  int SystemCaptionHeight() override { return FSystemCaptionHeight; }
  int Metric(TThemeMetric metric) override { return ThemeMetric(metric, FCaptionTextHeight); }
  const QFont& CaptionFont() const { return FCaptionFont; }

 private:
  void DrawStrip(TCanvas& canvas, const TAlphaImage& image, const TRect& rect, bool active, const TRect& inner);
  void DrawThemeButton(TCanvas& canvas, const TAlphaImage& background, const TAlphaImage& glyph, const TRect& rect,
                       int state, bool active);
  QFont FCaptionFont;
  int FCaptionTextHeight = 0, FSystemCaptionHeight = 0;
  TAlphaImage FBottom, FCaption, FLeft, FRight, FCaptionButton, FCloseButton, FCloseGlyph, FHelpGlyph, FMaxGlyph,
      FMinGlyph, FRestoreGlyph;
};

class TThemeFrameWidget;

// The frame attached to a form; owned by the form, it stays for the form's life.
class TThemeForm : public QObject {
  Q_OBJECT
 public:
  TThemeForm(TForm* form, TFormThemeData* data);
  TThemeFrameLayout Layout() const;
  TCaptionButtonTracker& Buttons() { return FButtons; }
  TFormThemeData* Data() const { return FData; }
  TForm* Form() const { return FForm; }
  // The caption bar as it paints now (also what the frame widget shows).
  QImage RenderCaptionBar(bool active);
  void PaintStrips(TCanvas& canvas, bool active);
  void ExecuteCommand(TSysCommand command);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FilterEvent(QObject* watched, QEvent* event);
  void Place();
  QPointer<TForm> FForm;
  QObject* FWatched;  // the form as the object whose events are filtered (compared, never used)
  TFormThemeData* FData;
  TCaptionButtonTracker FButtons;
  TThemeFrameWidget* FCaptionBar;
  TThemeFrameWidget* FLeft;
  TThemeFrameWidget* FRight;
  TThemeFrameWidget* FBottom;
};

// Attaches the themed frame when the look is the emulated XP look; answers the frame or nullptr.
TThemeForm* ApplyDialogTheme(TForm* dialog);

}  // namespace controls
