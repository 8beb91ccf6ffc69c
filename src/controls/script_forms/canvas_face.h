#pragma once
// The canvas of a control as scripts draw on it in the control's paint and draw-item handlers (the
// control's Canvas): brush, pen and font colours, rectangles, lines and text. Outside such a handler there
// is nothing to draw on, and drawing says so. Rectangles reach scripts as TRect records (Rect(...) makes one).

#include <QFont>
#include <QImage>
#include <string>

#include "classlib/object.h"
#include "controls/canvas.h"
#include "script/variant.h"

namespace controls {

// A colour holder of the canvas: its brush, pen or font.
class TCanvasTool : public classlib::TObject {
 public:
  static const classlib::TClass* BrushClass();
  static const classlib::TClass* PenClass();
  static const classlib::TClass* FontClass();
  explicit TCanvasTool(const classlib::TClass* cls, TColor color) : Color(color), FClass(cls) {}
  const classlib::TClass* ClassType() const override { return FClass; }
  TColor Color;
  int Width = 1;  // the pen's
  int Size = 0;   // the font's points; 0 keeps the control's

 private:
  const classlib::TClass* FClass;
};

class TCanvasFace : public classlib::TObject {
 public:
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override { return StaticClass(); }
  TCanvasFace();

  // Draws on canvas while alive; the tools start afresh for each handler.
  class TScope {
   public:
    TScope(TCanvasFace& face, TCanvas& canvas);
    ~TScope();

   private:
    TCanvasFace& FFace;
  };

  TCanvasTool Brush, Pen, Font;
  void FillRect(const TRect& rect);
  void Rectangle(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void TextOut(int x, int y, const std::string& text);
  // Measured in the font TextOut draws with.
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  // The font text is drawn in: the control's, at the script's Font.Size when one is set.
  QFont TextFont();
  // What the handler draws on; outside a handler an error says there is nothing to draw on.
  TCanvas& Target();

 private:
  TCanvas* FCanvas = nullptr;
  TPoint FPen;
};

// A picture as scripts hold it (a panel's Bitmap), class TBitmap: a form file stores it as `Bitmap.Data`, the
// picture's byte count (4 bytes, low first) and its file bytes. Routines that touch a picture up read it and
// write it back whole.
class TBitmapFace : public classlib::TObject {
 public:
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override { return StaticClass(); }
  virtual QImage Image() const = 0;
  virtual void SetImage(const QImage& image) = 0;
  // Data as a form file holds it; EConvertError "Bitmap image is not valid" for anything else.
  void Load(const std::string& data);
};

// A TRect record as a script value, and back (an empty rectangle for anything else).
script::Variant RectToScript(const TRect& rect);
TRect RectFromScript(const script::Variant& value);
// A TPoint record as a script value.
script::Variant PointToScript(const TPoint& point);

// Registers the canvas, its tools, the TRect and TPoint records, Rect(...) and Point(...) with the engine.
void RegisterCanvasFace();

}  // namespace controls
