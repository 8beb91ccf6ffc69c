#include "bindings/forms/forms_bindings.h"

#include <string>

#include "bindings/forms/acrobat_reader_warning.h"
#include "bindings/table.h"
#include "classlib/component.h"
#include "classlib/exception.h"
#include "controls/bitmap_utils.h"
#include "controls/script_forms/canvas_face.h"
#include "rtl/file_utils.h"
#include "script/handle_table.h"

namespace bindings {

namespace {

using controls::TBitmapFace;
using controls::TCanvasFace;

int32_t HandleOf(classlib::TObject* Object) { return script::Handles().HandleOf(script::THandleKind::hkObject, Object); }

// The object a handle stands for, of the kind the routine takes; an error naming the routine for any other.
template <class T>
T& ByHandle(int32_t Handle, const char* Routine, const char* Kind) {
  auto* object = dynamic_cast<T*>(script::Handles().LookupObject(Handle));
  if (!object) throw classlib::Exception(std::string(Routine) + ": " + std::to_string(Handle) + " is no " + Kind + " handle");
  return *object;
}
TBitmapFace& BitmapByHandle(int32_t Handle, const char* Routine) { return ByHandle<TBitmapFace>(Handle, Routine, "bitmap"); }
controls::TCanvas& CanvasByHandle(int32_t Handle, const char* Routine) {
  return ByHandle<TCanvasFace>(Handle, Routine, "device context").Target();
}

// A picture touched up: read, changed and given back whole, so that its control shows the change.
template <class F>
void Touch(TBitmapFace& Bitmap, F Change) {
  QImage image = Bitmap.Image();
  Change(image);
  Bitmap.SetImage(image);
}

// A pixel's colour as the canvas holds it; -1 outside the canvas.
int32_t PixelOf(controls::TCanvas& Canvas, int32_t X, int32_t Y) {
  const QImage& image = Canvas.Image();
  if (X < 0 || Y < 0 || X >= image.width() || Y >= image.height()) return -1;
  return controls::PixelToColor(Canvas.Pixel(X, Y));
}

uint8_t Channel(int32_t Value) {
  if (Value < 0 || Value > 255) throw classlib::ERangeError("BlurBitmap: a colour channel is 0 to 255, not " + std::to_string(Value));
  return static_cast<uint8_t>(Value);
}

// The canvas's font as the script set it, in the canvas's face.
controls::TFont FontOf(TCanvasFace& Face) { return {Face.TextFont(), Face.Font.Color}; }

int Alignment(int32_t Value) {
  if (Value < controls::taLeftJustify || Value > controls::taCenter)
    throw classlib::Exception("DrawString: " + std::to_string(Value) + " is no taLeftJustify, taRightJustify or taCenter");
  return Value;
}

}  // namespace

void RegisterFormBindings() {
  QB_UNIT(Rt_Util)
#include "bindings/forms/bitmaps.def"
#include "bindings/forms/paths.def"
#include "bindings/forms/reader_warning.def"
}

}  // namespace bindings
