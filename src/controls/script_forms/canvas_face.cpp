/*
 * Gives scripts a canvas with brush, pen and font objects, a bitmap class and rectangle and point
 * records, and forwards their drawing calls to the real canvas of the control being painted. A
 * TScope lends that canvas to the face for one handler; drawing and text measuring go through
 * Target, which raises an error when no canvas is lent. The tools are plain value holders that the
 * drawing methods read at each call, so a change affects only what is drawn afterwards.
 * RegisterCanvasFace makes all but the bitmap class known to the script engine.
 */
#include "controls/script_forms/canvas_face.h"

#include <QFontMetrics>
#include <QPainter>

#include "classlib/exception.h"
#include "script/binding.h"

namespace controls {

using classlib::TMemberKind;
using classlib::TObject;
using classlib::TPropValue;

namespace {

using TRectRecord = script::bind::TRecordBinding<TRect>;
using TPointRecord = script::bind::TRecordBinding<TPoint>;

// Publishes one integer field of a tool through a member pointer. The casts are unchecked, so the
// member may only be listed in classes whose objects are TCanvasTool.
classlib::TPublishedMember ToolMember(const char* name, int TCanvasTool::*field) {
  return {name, TMemberKind::mkProperty, "Integer",
          [field](TObject* o) { return TPropValue(int64_t{static_cast<TCanvasTool*>(o)->*field}); },
          [field](TObject* o, const TPropValue& v) {
            static_cast<TCanvasTool*>(o)->*field = static_cast<int>(std::get<int64_t>(v));
          }};
}

// One C++ type stands behind three script classes; the extra members decide which of its fields a
// script sees, such as Width for the pen and Size for the font.
classlib::TClass ToolClass(const char* name, std::vector<classlib::TPublishedMember> extra) {
  classlib::TClass c;
  c.Name = name;
  c.Parent = TObject::StaticClass();
  c.Members = {ToolMember("Color", &TCanvasTool::Color)};
  for (auto& m : extra) c.Members.push_back(std::move(m));
  return c;
}

// The getter hands out the address of the tool inside the face, so the pointer is valid only as
// long as the face lives. There is no setter: scripts change the tool's fields, not the tool.
classlib::TPublishedMember ToolOf(const char* name, TCanvasTool TCanvasFace::*tool) {
  return {name, TMemberKind::mkProperty, "TObject",
          [tool](TObject* o) { return TPropValue(static_cast<TObject*>(&(static_cast<TCanvasFace*>(o)->*tool))); }, {}};
}

QColor PenColor(const TCanvasTool& pen) { return ToQColor(pen.Color); }

}  // namespace

const classlib::TClass* TCanvasTool::BrushClass() {
  // Built once on first use and kept for the whole run, so the returned pointer stays valid and is
  // the same on every call.
  static const classlib::TClass c = ToolClass("TBrush", {});
  return &c;
}
const classlib::TClass* TCanvasTool::PenClass() {
  static const classlib::TClass c = ToolClass("TPen", {ToolMember("Width", &TCanvasTool::Width)});
  return &c;
}
const classlib::TClass* TCanvasTool::FontClass() {
  static const classlib::TClass c = ToolClass("TFont", {ToolMember("Size", &TCanvasTool::Size)});
  return &c;
}

const classlib::TClass* TCanvasFace::StaticClass() {
  static const classlib::TClass c = [] {
    classlib::TClass k;
    k.Name = "TCanvas";
    k.Parent = TObject::StaticClass();
    k.Members = {ToolOf("Brush", &TCanvasFace::Brush), ToolOf("Pen", &TCanvasFace::Pen),
                 ToolOf("Font", &TCanvasFace::Font)};
    return k;
  }();
  return &c;
}

const classlib::TClass* TBitmapFace::StaticClass() {
  static const classlib::TClass c = [] {
    classlib::TClass k;
    k.Name = "TBitmap";
    k.Parent = TObject::StaticClass();
    // Writing Data goes through Load, which raises before it reaches SetImage, so bad data leaves
    // the old picture in place.
    k.Members = {{"Data", TMemberKind::mkProperty, "String", [](TObject*) { return TPropValue(std::string()); },
                  [](TObject* o, const TPropValue& v) { static_cast<TBitmapFace*>(o)->Load(std::get<std::string>(v)); }},
                 {"Width", TMemberKind::mkProperty, "Integer",
                  [](TObject* o) { return TPropValue(int64_t{static_cast<TBitmapFace*>(o)->Image().width()}); }, {}},
                 {"Height", TMemberKind::mkProperty, "Integer",
                  [](TObject* o) { return TPropValue(int64_t{static_cast<TBitmapFace*>(o)->Image().height()}); }, {}}};
    return k;
  }();
  return &c;
}

void TBitmapFace::Load(const std::string& data) {
  if (data.size() < 4) throw classlib::EConvertError("Bitmap image is not valid");
  // The bytes 2C 01 00 00 (hex) give 44 + 1 * 256 = 300. Each char is made unsigned first because
  // a negative one would spread its sign bits, and the top byte is widened so that the shift by 24
  // cannot overflow an int.
  const uint32_t size = static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8 |
                        static_cast<uint8_t>(data[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
  // The count must match the remaining bytes exactly; both shorter and longer data are refused.
  if (size != data.size() - 4) throw classlib::EConvertError("Bitmap image is not valid");
  QImage image;
  // A count of 0 skips decoding and stores a null image, which clears the picture.
  if (size > 0 && !image.loadFromData(reinterpret_cast<const uchar*>(data.data() + 4), static_cast<int>(size)))
    throw classlib::EConvertError("Bitmap image is not valid");
  SetImage(image);
}

TCanvasFace::TCanvasFace()
    : Brush(TCanvasTool::BrushClass(), rtl::clWindow),
      Pen(TCanvasTool::PenClass(), rtl::clBlack),
      Font(TCanvasTool::FontClass(), rtl::clWindowText) {}

TCanvasFace::TScope::TScope(TCanvasFace& face, TCanvas& canvas) : FFace(face) {
  // The canvas and the face must both outlive the scope, which holds only references. Scopes on
  // one face must not be nested, because the end of the inner one clears the canvas instead of
  // restoring the outer one.
  face.FCanvas = &canvas;
  // The tools belong to the face and outlast the handler, so without this reset one handler's
  // colours and sizes would show up in the next.
  face.Brush.Color = rtl::clWindow;
  face.Pen.Color = rtl::clBlack;
  face.Pen.Width = 1;
  face.Font.Color = rtl::clWindowText;
  face.Font.Size = 0;
  face.FPen = {};
}

TCanvasFace::TScope::~TScope() { FFace.FCanvas = nullptr; }

TCanvas& TCanvasFace::Target() {
  if (!FCanvas) throw classlib::EInvalidOperation("Canvas does not allow drawing");
  return *FCanvas;
}

void TCanvasFace::FillRect(const TRect& rect) { Target().FillRect(rect, Brush.Color); }

void TCanvasFace::Rectangle(int x1, int y1, int x2, int y2) {
  TCanvas& c = Target();
  c.FillRect({x1, y1, x2, y2}, Brush.Color);
  // A thick border grows inwards: with Pen.Width 3, the corners 10, 10, 50, 50 give frames from 10
  // to 50, 11 to 49 and 12 to 48. A width below 1 counts as 1.
  for (int i = 0; i < std::max(1, Pen.Width); ++i) c.FrameRect({x1 + i, y1 + i, x2 - i, y2 - i}, Pen.Color);
}

void TCanvasFace::MoveTo(int x, int y) { FPen = {x, y}; }

void TCanvasFace::LineTo(int x, int y) {
  QPainter& p = Target().Painter();
  p.setPen(QPen(PenColor(Pen), std::max(1, Pen.Width)));
  // the end point is left out, as the window system draws lines
  const int dx = (x > FPen.X) - (x < FPen.X), dy = (y > FPen.Y) - (y < FPen.Y);
  // From (0, 0) to (10, 0) dx is 1 and dy is 0, so the line is drawn to x = 9. A line of no length
  // draws nothing.
  if (dx || dy) p.drawLine(FPen.X, FPen.Y, x - dx, y - dy);
  // The pen moves to the full end point, so a following LineTo starts on the pixel left out here.
  FPen = {x, y};
}

QFont TCanvasFace::TextFont() {
  QFont f = Target().Font();
  if (Font.Size > 0) f.setPointSize(Font.Size);
  return f;
}

void TCanvasFace::TextOut(int x, int y, const std::string& text) {
  const QFont f = TextFont();
  QPainter& p = Target().Painter();
  p.setFont(f);
  QFontMetrics fm(f);
  const QString s = QString::fromStdString(text);
  // The text's box is filled with the brush colour first, so new text covers what was there.
  p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQColor(Brush.Color));
  p.setPen(ToQColor(Font.Color));
  // Qt draws from the baseline while y is the top of the text, hence the added ascent.
  p.drawText(QPoint(x, y + fm.ascent()), s);
}

int TCanvasFace::TextWidth(const std::string& text) {
  return QFontMetrics(TextFont()).horizontalAdvance(QString::fromStdString(text));
}

// The text is ignored: the result is the height of one line, the same as the box TextOut fills.
int TCanvasFace::TextHeight(const std::string&) { return QFontMetrics(TextFont()).height(); }

namespace {

// A record value as a script holds it: a wrapper the script owns.
template <class Binding, class V>
script::Variant ToRecord(const V& value) {
  auto* record = new typename Binding::TWrapper;
  record->Value = value;
  classlib::IPtr<script::IDispatch> d = script::ObjectToDispatch(record);
  // No C++ code keeps the record after this function, so its wrapper is made the owner.
  if (script::TDCompWrapper* w = script::DispatchToWrapper(d.Get())) w->TakeOwnership();
  return script::Variant(d.Get());
}

}  // namespace

script::Variant RectToScript(const TRect& rect) { return ToRecord<TRectRecord>(rect); }

script::Variant PointToScript(const TPoint& point) { return ToRecord<TPointRecord>(point); }

TRect RectFromScript(const script::Variant& value) {
  // The argument may be a reference to a script variable, so it is resolved before its type is
  // tested.
  const script::Variant& v = value.Deref();
  if (!v.IsDispatch()) return {};
  // A dispatch that wraps some other object fails this cast and yields the empty rectangle, not an
  // error.
  auto* record = dynamic_cast<TRectRecord::TWrapper*>(script::DispatchToObject(v.RawDispatch()));
  return record ? record->Value : TRect{};
}

void RegisterCanvasFace() {
  TRectRecord("TRect")
      .Field("Left", &TRect::Left)
      .Field("Top", &TRect::Top)
      .Field("Right", &TRect::Right)
      .Field("Bottom", &TRect::Bottom);
  script::bind::RegisterRoutine("Rect", [](int32_t l, int32_t t, int32_t r, int32_t b) {
    return RectToScript({l, t, r, b});
  });
  TPointRecord("TPoint").Field("X", &TPoint::X).Field("Y", &TPoint::Y);
  script::bind::RegisterRoutine("Point", [](int32_t x, int32_t y) { return PointToScript({x, y}); });
  // The tools share one C++ type, so they are registered by their class records; the canvas has
  // its own type and uses a typed binding.
  script::RegisterScriptClasses({TCanvasTool::BrushClass(), TCanvasTool::PenClass(), TCanvasTool::FontClass()});
  // FillRect needs a lambda because a script passes its rectangle as a record, which has to be
  // unpacked into a TRect first.
  script::bind::TClassBinding<TCanvasFace>()
      .MethodFn("FillRect", [](TCanvasFace* c, script::Variant rect) { c->FillRect(RectFromScript(rect)); })
      .Method("Rectangle", &TCanvasFace::Rectangle)
      .Method("MoveTo", &TCanvasFace::MoveTo)
      .Method("LineTo", &TCanvasFace::LineTo)
      .Method("TextOut", &TCanvasFace::TextOut)
      .Method("TextWidth", &TCanvasFace::TextWidth)
      .Method("TextHeight", &TCanvasFace::TextHeight);
}

}  // namespace controls
