/*
 * Checks the proxies for single board objects: which exports a transfer calls, in what order and
 * with which arguments, and how answers land in the fields. In the transfers logged here, two
 * bit-field calls come first and the object's own calls follow, so that first own call is number 3
 * and filled values start from 3000 or "c3". Clearing the log restarts this numbering. Other tests
 * cover binding the export table, defaults without an editor, corner geometry, text cutting, and
 * choosing a proxy class from an object id. Some pin limits, such as legacy layers 0 to 82 and at
 * most 200 dimension references.
 */
#include "design/pcb_objects.h"

#include <gtest/gtest.h>

#include "design/design.h"
#include "error_of.h"
#include "pcb_fake_editor.h"

namespace design_test {
namespace {

using namespace design;

using PcbObjects = WithFakeEditor;

// A missing or doubled name would shift those after it, so the cases take the ends of the numbered
// runs: mid layer k is 1 + k, plane k is 38 + k and mechanical layer k is 56 + k. For example,
// Mechanical16 is 72.
TEST_F(PcbObjects, LayerStringsRunWithoutGaps) {
  const std::pair<int, const char*> cases[] = {
      {0, "NoLayer"},         {1, "TopLayer"},      {2, "MidLayer1"},      {31, "MidLayer30"},
      {32, "BottomLayer"},    {33, "TopOverlay"},   {38, "BottomSolder"},  {39, "InternalPlane1"},
      {54, "InternalPlane16"}, {55, "DrillGuide"},  {56, "KeepOutLayer"},  {57, "Mechanical1"},
      {72, "Mechanical16"},   {73, "DrillDrawing"}, {74, "MultiLayer"},    {76, "BackGroundLayer"},
      {79, "GridColor1"},     {80, "GridColor10"},  {81, "PadHoleLayer"},  {82, "ViaHoleLayer"}};
  for (auto [n, name] : cases) EXPECT_STREQ(cLayerStrings[n], name) << n;
  for (int i = 0; i < cV6_LayerCount; ++i) EXPECT_LE(std::string(cLayerStrings[i]).size(), 20u);
}

TEST_F(PcbObjects, BindsEveryNameAndRebindsWhenTheEditorArrivesLater) {
  int bound = 0;
  for (void* p : PcbApi().Entries) bound += p != nullptr;
  // The table has 278 entries, index 0 to 277. Adding a name to the list of exports changes this
  // count and perhaps the last index below.
  EXPECT_EQ(bound, 278);
  EXPECT_STREQ(cPcbApiNames[0], "PcbApi_QueryFocusedPrimitive");
  EXPECT_STREQ(cPcbApiNames[277], "PcbApi_GetLayerPolygonShapesForOutputEx");

  UseFakeEditor(false);
  EXPECT_EQ(PcbApi().PcbApiModule, nullptr);
  EXPECT_EQ(CreatePcbObject(5), nullptr);
  // Loaded later: the next wrapper call binds all of it.
  rtl::SetExportResolver([](const std::string& Module, const std::string& Name) -> void* {
    auto it = TFakeEditor::Get().Exports.find(Name);
    return Module == "Kelvra.dll" && it != TFakeEditor::Get().Exports.end() ? it->second : nullptr;
  });
  // Setting the resolver binds nothing by itself here, unlike UseFakeEditor. The transfer's first
  // wrapper call has to notice the change and fill the whole table.
  TPcbTrack t(9);
  t.Transfer(1);
  EXPECT_NE(PcbApi().PcbApiModule, nullptr);
  bound = 0;
  for (void* p : PcbApi().Entries) bound += p != nullptr;
  EXPECT_EQ(bound, 278);
  // Both bit-field calls and the track call reached the fake, so the call that caused the binding
  // was itself carried out.
  EXPECT_EQ(Log().size(), 3u);
}

// An absent editor is looked for once, not on every call: again only after the resolver changed (or a
// module was loaded).
TEST_F(PcbObjects, AnAbsentEditorIsLookedForOnlyWhenSomethingChanged) {
  int lookups = 0;
  // The resolver refers to the local counter. That holds because TearDown removes the resolver
  // before it binds again.
  auto absent = [&lookups](const std::string&, const std::string&) -> void* {
    ++lookups;
    return nullptr;
  };
  rtl::SetExportResolver(absent);
  BindPcbApi();
  // A failed binding still asks once for each of the 278 names.
  EXPECT_EQ(lookups, 278);
  TPcbTrack t(9);
  t.Transfer(1);
  EXPECT_EQ(lookups, 278);
  t.Transfer(1);
  t.Transfer(0);
  EXPECT_EQ(lookups, 278);
  // Setting the same resolver again counts as a change. The transfer then makes three wrapper
  // calls, yet the names are looked up just one more time, giving 556 in all.
  rtl::SetExportResolver(absent);
  t.Transfer(1);
  EXPECT_EQ(lookups, 2 * 278);
}

TEST_F(PcbObjects, StartUpBindsTheEditorWhenItIsLoaded) {
  UseFakeEditor(false);
  design::Initialize();
  EXPECT_EQ(PcbApi().PcbApiModule, nullptr);
  design::Finalize();
  UseFakeEditor(true);
  rtl::SetExportResolver([](const std::string& Module, const std::string& Name) -> void* {
    auto it = TFakeEditor::Get().Exports.find(Name);
    return Module == "Kelvra.dll" && it != TFakeEditor::Get().Exports.end() ? it->second : nullptr;
  });
  // Initialize is expected to leave the table bound, so no wrapper call is needed before the
  // entries are compared.
  design::Initialize();
  EXPECT_NE(PcbApi().PcbApiModule, nullptr);
  // Comparing one entry with the address registered under its name shows that index and name
  // belong together.
  EXPECT_EQ(PcbApi().Entries[pi_PcbApi_QueryTrack], TFakeEditor::Get().Exports["PcbApi_QueryTrack"]);
  design::Finalize();
}

// Each wrapper has its own default answer, and it is not 0 throughout: a class or a manual from-to
// answers 1 here. Values passed by address stay as the caller set them, so a read without an
// editor looks like a success with old data.
TEST_F(PcbObjects, WithoutTheEditorEveryWrapperAnswersItsDefault) {
  UseFakeEditor(false);
  EXPECT_EQ(CreatePcbObject(5), nullptr);
  EXPECT_EQ(GetPcbObjectText(5), "");
  TPcbText text(5);
  text.BitField2 = 0x41;
  EXPECT_EQ(text.Transfer(1), 0);
  EXPECT_EQ(text.BitField2, 0x41);  // left as it was
  EXPECT_EQ(text.FontName.Get(), "Arial");
  EXPECT_EQ(text.FontValue, 200000);
  EXPECT_EQ(text.DisplayString, "");
  TPCBObjectClass cls(6);
  EXPECT_EQ(cls.Transfer(1), 1);  // the member list ends at once
  EXPECT_TRUE(cls.Members.empty());
  EXPECT_EQ(cls.Transfer(0), 1);
  TPcbManualFromTo ft(7);
  EXPECT_EQ(ft.Transfer(1), 1);
  EXPECT_EQ(ft.GetObjectId(), 0);
  TPcbVia via(8);
  EXPECT_EQ(via.GetSizeOnLayer(1), 0);
  EXPECT_TRUE(via.ImportFromUser());  // the default 0 reads as success
}

// The write gives each field its own value, which pins the argument order; the read then lets the
// fake fill every argument by position, which pins the way back.
TEST_F(PcbObjects, TrackWriteAndReadFollowTheArgumentList) {
  TPcbTrack t(41);
  t.BitField2 = 9;
  t.BitField3 = 6;
  t.Flags = 258;
  t.ObjectWord = 3;
  t.Layer = FromV6Layer(5);
  t.ObjectValue1 = 11;
  t.ObjectByte = 7;
  t.ObjectValue2 = 13;
  t.X = 101, t.Y = 102, t.X2 = 103, t.Y2 = 104, t.Width = 105;
  t.IntValue1 = 106, t.IntValue2 = 107, t.IntValue3 = 108;
  EXPECT_EQ(t.Transfer(0), 0);
  // The bit fields have calls of their own and go out before the track. The layer passes as a
  // layer value, which the fake prints as L5.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "PcbApi_GetObjectBitField2(0, 41, 9)",
                       "PcbApi_GetObjectBitField3(0, 41, 6)",
                       "PcbApi_QueryTrack(0, 41, 258, 3, L5, 11, 7, 13, 101, 102, 103, 104, 105, 106, 107, 108)"}));

  // Call numbers come from the size of the log, so without this the read would start at call 4 and
  // all the expected values would move.
  TFakeEditor::Get().Log.clear();
  TFakeEditor::Get().Fill = true;
  TPcbTrack r(42);
  r.Transfer(1);
  EXPECT_EQ(r.BitField2, 3);
  // BitField3 is a 16-bit value at position 3 of call 2, giving 100 x 2 + 3 = 203. The track is
  // call 3, so its Integers are 3000 plus their position.
  EXPECT_EQ(r.BitField3, 203);
  EXPECT_EQ(r.GetFlags(), 303);
  EXPECT_EQ(r.GetObjectWord(), 304);
  EXPECT_EQ(r.GetLayer(), 5);
  EXPECT_EQ(r.GetObjectValue1(), 3006);
  EXPECT_EQ(r.GetObjectByte(), 7);
  EXPECT_EQ(r.GetObjectValue2(), 3008);
  EXPECT_EQ(r.GetX(), 3009);
  EXPECT_EQ(r.GetY(), 3010);
  EXPECT_EQ(r.GetX2(), 3011);
  EXPECT_EQ(r.GetY2(), 3012);
  EXPECT_EQ(r.GetWidth(), 3013);
  EXPECT_EQ(r.GetIntValue1(), 3014);
  EXPECT_EQ(r.GetIntValue2(), 3015);
  EXPECT_EQ(r.GetIntValue3(), 3016);
  // Moving shifts the second end too: 3011 + 1 and 3012 - 1.
  r.MoveBy(1, -1);
  EXPECT_EQ(r.GetX2(), 3012);
  EXPECT_EQ(r.GetY2(), 3011);
  EXPECT_EQ(Log().size(), 3u);  // moving sends nothing
}

// After the bit fields come the text itself, its font data, the display string and the bar-code
// data, in that order. The display-string export takes its buffer first and has no direction
// argument.
TEST_F(PcbObjects, TextTransferAsksFourFunctionsAndTakesTheFontResult) {
  TPcbText t(50);
  t.Flags = 1, t.ObjectWord = 2, t.Layer = FromV6Layer(33), t.ObjectValue1 = 3, t.ObjectByte = 4;
  t.ObjectValue2 = 5, t.X = 6, t.Y = 7, t.Size = 8, t.IntValue6 = 9, t.Rotation = 10.5, t.BoolValue3 = 1;
  t.SetText("Hello");
  t.Width = 12, t.IntValue2 = 13, t.IntValue3 = 14;
  t.FontFlag = 1, t.FontByte1 = 15, t.FontByte2 = 16, t.FontByte3 = 17, t.FontValue = 18;
  t.BarCodeFlag = 1, t.BarCodeByte1 = 19, t.BarCodeByte2 = 20, t.BarCodeByte3 = 21;
  EXPECT_EQ(t.Transfer(0), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "PcbApi_GetObjectBitField2(0, 50, 0)",
                       "PcbApi_GetObjectBitField3(0, 50, 0)",
                       "PcbApi_QueryText(0, 50, 1, 2, L33, 3, 4, 5, 6, 7, 8, 9, 10.5, 1, 'Hello', 12, 13, 14)",
                       "PcbApi_QueryTrueTypeTextInfo(0, 50, 1, 'Arial', 15, 16, 17, 18)",
                       "PcbApi_GetDesignatorDisplayString('', 50)",
                       "PcbApi_QueryBarCodeTextInfo(0, 50, 1, 19, 20, 21)"}));
  EXPECT_EQ(t.GetWidth(), 12);
  t.SetWidth(99);  // the text's Width setter does nothing; IntValue5 writes the same field
  EXPECT_EQ(t.GetWidth(), 12);
  t.SetIntValue5(77);
  EXPECT_EQ(t.GetWidth(), 77);

  // The bar-code answer 1 replaces the result; the display string comes back in either direction.
  Replace("PcbApi_QueryBarCodeTextInfo", +[](uint8_t, int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*) -> int32_t {
    return 1;
  });
  Replace("PcbApi_GetDesignatorDisplayString", +[](TPcbString<255>* B, int32_t) -> int32_t {
    B->Set("R12");
    return 0;
  });
  // The transfer answers 1 although the text and font calls answered 0, so a caller sees the last
  // call's result here.
  EXPECT_EQ(t.Transfer(0), 1);
  EXPECT_EQ(t.DisplayString, "R12");
}

// Buffers hold bytes, so a limit of 20 can fall inside a UTF-8 character. Cutting there would
// leave an invalid half.
TEST_F(PcbObjects, TextBuffersAreCutWholeCharacters) {
  TPcbString<20> s;
  s.Set("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(s.Get(), "abcdefghijklmnopqrst");
  s.Set("aaaaaaaaaaaaaaaaaaa\xC3\xA9");  // 19 + a two-byte character: the character goes whole
  EXPECT_EQ(s.Get(), "aaaaaaaaaaaaaaaaaaa");
  // Byte 20 still holds the t from the first Set, because the shorter text did not overwrite it.
  // Reading 20 bytes therefore gives nineteen a's and a t.
  s.Len = 200;  // an answer whose length byte lies beyond the buffer: the 20 characters it holds
  EXPECT_EQ(s.Get(), "aaaaaaaaaaaaaaaaaaat");
  TPcbText t(1);
  t.SetText(std::string(300, 'x'));
  // A text object keeps 254 bytes, one less than its export's buffer could hold.
  EXPECT_EQ(t.GetText().size(), 254u);
  TPcbPad p(1);
  p.SetName(std::string(30, 'n'));
  EXPECT_EQ(p.GetName(), std::string(20, 'n'));
}

TEST_F(PcbObjects, PadReadTakesEveryLayerAndTheMidPercentOfLayer31) {
  // Fill would give the same byte, 3, on each layer and hide which layer a percentage came from. L
  // + 100 tells them apart, and at most 182 it fits a byte. The log line keeps the later call
  // numbers in step.
  Replace("PcbApi_QueryPadCRPercentageOnLayer", +[](int32_t, uint8_t L, uint8_t* P) -> int32_t {
    *P = static_cast<uint8_t>(L + 100);
    LogCall("pct");
    return 0;
  });
  TFakeEditor::Get().Fill = true;
  TPcbPad p(60);
  EXPECT_EQ(p.Transfer(1), 0);
  // Four calls come first: two bit fields, the pad and the stack mode. Then layers 0 to 82 take
  // four each, for shape, size, corner radius and percentage, so layer L starts at index 4 + 4 L
  // and layer 82 at 332.
  ASSERT_EQ(Log().size(), 4u + 83 * 4);
  EXPECT_EQ(Log()[3], "PcbApi_QueryPadStackMode(1, 60, 3)");
  EXPECT_EQ(Log()[4], "PcbApi_QueryPadOrViaShapeOnLayer(60, 0, 3)");
  EXPECT_EQ(Log()[5], "PcbApi_QueryPadOrViaSizeOnLayer(60, 0, 6003, 6004)");
  EXPECT_EQ(Log()[6], "PcbApi_QueryPadCornerRadiusOnLayer(60, 0, 7003)");
  EXPECT_EQ(Log()[332], "PcbApi_QueryPadOrViaShapeOnLayer(60, 82, 3)");
  EXPECT_EQ(p.GetX(), 3009);
  EXPECT_EQ(p.GetY(), 3010);
  // The seven values sit at positions 11 to 17 of call 3 and the three bytes at 18 to 20, so the
  // accessors count from 1.
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(p.GetPadValue(i), 3010 + i);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(p.GetPadByte(i), 17 + i);
  EXPECT_EQ(p.GetName(), "c3p21");
  EXPECT_EQ(p.PadByte4, 22);
  EXPECT_EQ(p.PadByte5, 23);
  EXPECT_DOUBLE_EQ(p.GetRotation(), 3.24);
  EXPECT_EQ(p.PadText1.Get(), "c3p25");
  EXPECT_EQ(p.PadText2.Get(), "c3p26");
  EXPECT_EQ(p.PadValue8, 3027);
  EXPECT_EQ(p.PadText3.Get(), "c3p28");
  EXPECT_EQ(p.PadByte6, 29);
  EXPECT_EQ(p.PadByte7, 30);
  EXPECT_EQ(p.PadValue9, 3031);
  EXPECT_DOUBLE_EQ(p.PadReal, 3.32);
  EXPECT_EQ(p.PadValue10, 3033);
  EXPECT_EQ(p.PadValue11, 3034);
  EXPECT_EQ(p.PadValue12, 3035);
  EXPECT_TRUE(p.GetPadViaFlag1());
  EXPECT_EQ(p.StackMode, 3);
  // Layer 1's size is call 4 + 4 + 2 = 10, giving 10003 and 10004. Layer 82's is call 4 + 4 x 82 +
  // 2 = 334.
  EXPECT_EQ(p.GetXSizeOnLayer(1), 10003);
  EXPECT_EQ(p.GetYSizeOnLayer(1), 10004);
  EXPECT_EQ(p.GetCornerRadiusOnLayer(1), 11003);
  EXPECT_EQ(p.GetXSizeOnLayer(82), 334003);
  EXPECT_EQ(p.GetWidthOnLayer(82), 334003);
  EXPECT_EQ(p.CornerPercentTop, 101);
  // The mid value comes from layer 31, the last mid layer, while top and bottom come from layers 1
  // and 32. A pad whose mid layers differ keeps just that one in this field.
  EXPECT_EQ(p.CornerPercentMid, 131);
  EXPECT_EQ(p.CornerPercentBottom, 132);
  // The per-layer arrays end at 82; a higher number answers 0 instead of reading past them.
  EXPECT_EQ(p.GetXSizeOnLayer(83), 0);  // outside the legacy layers
  EXPECT_EQ(p.GetShapeOnLayer(200), 0);
  EXPECT_EQ(p.GetCornerRadiusOnLayer(83), 0);
}

// In external-stack mode a write sends shape, size and percentage for each of the 83 layers.
// Otherwise it sends corner percentages alone, and those just where a layer has the rounded shape.
TEST_F(PcbObjects, PadWriteBranchesByStackModeAndPassesDirectionTwoOn) {
  TPcbPad p(61);
  p.StackMode = ePadMode_ExternalStack;
  p.ShapeOnLayer[82] = 4;
  p.XSizeOnLayer[82] = 8200;
  p.YSizeOnLayer[82] = 8201;
  p.CornerPercentOnLayer[82] = 50;
  EXPECT_EQ(p.Transfer(2), 0);
  ASSERT_EQ(Log().size(), 4u + 83 * 3);
  EXPECT_EQ(Log()[0], "PcbApi_GetObjectBitField2(2, 61, 0)");
  EXPECT_EQ(Log()[3], "PcbApi_QueryPadStackMode(2, 61, 2)");
  EXPECT_EQ(Log()[4], "PcbApi_SetPadShapeOnLayer(61, 0, 0)");
  // With three calls a layer, layer 82 starts at index 4 + 3 x 82 = 250.
  EXPECT_EQ(Log()[250], "PcbApi_SetPadShapeOnLayer(61, 82, 4)");
  EXPECT_EQ(Log()[251], "PcbApi_SetPadSizeOnLayer(61, 82, 8200, 8201)");
  EXPECT_EQ(Log()[252], "PcbApi_SetCRPctOnLayer(61, 82, 50)");

  TFakeEditor::Get().Log.clear();
  TPcbPad q(62);
  // Each of the two rounded layers triggers the same three calls, for layers 1, 32 and 2 in that
  // order, whatever its own number. That makes six calls with the second three repeating the
  // first.
  q.ShapeOnLayer[5] = eRoundedRectangular;
  q.ShapeOnLayer[40] = eRoundedRectangular;
  q.CornerPercentTop = 11, q.CornerPercentMid = 22, q.CornerPercentBottom = 33;
  q.Transfer(0);
  // The first four entries are the bit fields, the pad and the stack mode, which the
  // external-stack part has already checked.
  EXPECT_EQ(std::vector<std::string>(Log().begin() + 4, Log().end()),
            (std::vector<std::string>{"PcbApi_SetCRPctOnLayer(62, 1, 11)", "PcbApi_SetCRPctOnLayer(62, 32, 33)",
                                      "PcbApi_SetCRPctOnLayer(62, 2, 22)", "PcbApi_SetCRPctOnLayer(62, 1, 11)",
                                      "PcbApi_SetCRPctOnLayer(62, 32, 33)", "PcbApi_SetCRPctOnLayer(62, 2, 22)"}));

  // A failing pad query ends the transfer with its answer.
  TFakeEditor::Get().Log.clear();
  Replace("PcbApi_GetObjectBitField2", +[](uint8_t, int32_t, uint8_t*) -> int32_t { return 0; });
  using QueryPadFn = pcbapi_types::PcbApi_QueryPad_Fn;
  // Replace accepts a function of any type and casts it, so a wrong parameter list would still
  // compile. Assigning to a pointer of the export's own type makes the compiler check this long
  // one.
  static QueryPadFn* failing = [](uint8_t, int32_t, PW, PW, PL, PI, PB, PI, PI, PI, PI, PI, PI, PI, PI, PI, PI, PB,
                                  PB, PB, PS20, PB, PB, PD, PS20, PS20, PI, PS20, PB, PB, PI, PD, PI, PI, PI, PB,
                                  PB) -> int32_t { return 5; };
  Replace("PcbApi_QueryPad", failing);
  EXPECT_EQ(q.Transfer(1), 5);
  EXPECT_EQ(Log().size(), 1u);  // only the second bit field was logged; no stack mode, no layers
}

// X1 to Y2 span the rectangle, E is the margin it grows by on each side, and the rest are the
// expected corners: bottom left, bottom right, top left, top right.
struct TCornerCase {
  int32_t X1, Y1, X2, Y2;
  double Rotation;
  int32_t E;
  int32_t BLX, BLY, BRX, BRY, TLX, TLY, TRX, TRY;
};

TEST_F(PcbObjects, CornersOfTheSpannedRectangle) {
  // The third case turns by 90 degrees about the centre (50, 25). The bottom left corner lies at
  // (-50, -25) from it, which becomes (25, -50) and so (75, -25). Corners keep their names when
  // turned, so the bottom left one can end up on the right.
  const TCornerCase cases[] = {
      {0, 0, 100, 50, 0, 0, 0, 0, 100, 0, 0, 50, 100, 50},
      {0, 0, 100, 50, 0, 10, -10, -10, 110, -10, -10, 60, 110, 60},
      {0, 0, 100, 50, 90, 0, 75, -25, 75, 75, 25, -25, 25, 75},
      // Zero height: the ends of the line, halves to even (-0.5 -> 0, 4.5 -> 4).
      {0, 10, 5, 10, 0, 0, 0, 10, 4, 10, 0, 10, 4, 10},
      // The centre halves each coordinate toward zero: -3 div 2 + -3 div 2 = -2.
      {-3, -3, -3, 7, 0, 0, -2, -3, -2, -3, -2, 7, -2, 7},
  };
  for (const TCornerCase& c : cases) {
    TPcbFill f(1);
    f.X = c.X1, f.Y = c.Y1, f.X2 = c.X2, f.Y2 = c.Y2, f.Rotation = c.Rotation;
    SCOPED_TRACE(testing::Message() << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2 << " r" << c.Rotation);
    EXPECT_EQ(f.GetBottomLeftX(c.E), c.BLX);
    EXPECT_EQ(f.GetBottomLeftY(c.E), c.BLY);
    EXPECT_EQ(f.GetBottomRightX(c.E), c.BRX);
    EXPECT_EQ(f.GetBottomRightY(c.E), c.BRY);
    EXPECT_EQ(f.GetTopLeftX(c.E), c.TLX);
    EXPECT_EQ(f.GetTopLeftY(c.E), c.TLY);
    EXPECT_EQ(f.GetTopRightX(c.E), c.TRX);
    EXPECT_EQ(f.GetTopRightY(c.E), c.TRY);
  }
  // On a layer: the base answers 0 unless it is the object's own layer (and for layers past 82).
  TPcbFill f(1);
  f.Layer = FromV6Layer(1);
  f.X2 = 100, f.Y2 = 50;
  // The arguments are layer, corner, X or Y, and margin. Corners count 0 bottom left, 1 bottom
  // right, 2 top left, 3 top right.
  EXPECT_EQ(f.GetCornerOnLayer(1, 3, true, 0), 100);
  EXPECT_EQ(f.GetCornerOnLayer(32, 3, true, 0), 0);
  EXPECT_EQ(f.GetXOnLayer(120), 0);
}

// Sizes are full width and height; the pad's centre is fixed at (1000, 2000) in the test.
struct TPadCase {
  int32_t XSize, YSize;
  double Rotation;
  int32_t BLX, BLY, BRX, BRY, TLX, TLY, TRX, TRY;
  int32_t AX, AY, BX, BY;  // the long axis' two ends
};

TEST_F(PcbObjects, PadCornersAndLongAxisOnALayer) {
  // The axis runs along the longer side and is shortened by the shorter one, so each end lies
  // (long - short) / 2 from the centre. For 400 x 200 that is 100, and turned by 90 degrees the
  // ends are at Y 1900 and 2100. Equal sides leave no length, so both ends fall on the centre.
  const TPadCase cases[] = {
      // Height 0: a right angle with the sign of W.
      {400, 0, 0, 800, 2000, 1200, 2000, 800, 2000, 1200, 2000, 800, 2000, 1200, 2000},
      {0, 0, 0, 1000, 2000, 1000, 2000, 1000, 2000, 1000, 2000, 1000, 2000, 1000, 2000},
      {400, 200, 90, 1100, 1800, 1100, 2200, 900, 1800, 900, 2200, 1000, 1900, 1000, 2100},
      {100, 400, 0, 950, 1800, 1050, 1800, 950, 2200, 1050, 2200, 1000, 2150, 1000, 1850},
      {300, 300, 30, -1, -1, -1, -1, -1, -1, -1, -1, 1000, 2000, 1000, 2000},
  };
  for (const TPadCase& c : cases) {
    TPcbPad p(1);
    p.X = 1000, p.Y = 2000, p.Rotation = c.Rotation;
    p.XSizeOnLayer[1] = c.XSize, p.YSizeOnLayer[1] = c.YSize;
    SCOPED_TRACE(testing::Message() << c.XSize << "x" << c.YSize << " r" << c.Rotation);
    // A BLX of -1 marks a case without expected corners. A case whose bottom left X really is -1
    // would be skipped too.
    if (c.BLX != -1) {
      const int32_t want[8] = {c.BLX, c.BLY, c.BRX, c.BRY, c.TLX, c.TLY, c.TRX, c.TRY};
      // k / 2 is the corner and an even k asks for X, so the order matches the fields of the case.
      for (int k = 0; k < 8; ++k) EXPECT_EQ(p.GetCornerOnLayer(1, k / 2, k % 2 == 0, 0), want[k]) << k;
    }
    EXPECT_EQ(p.GetXOnLayer(1), c.AX);
    EXPECT_EQ(p.GetYOnLayer(1), c.AY);
    EXPECT_EQ(p.GetX2OnLayer(1), c.BX);
    EXPECT_EQ(p.GetY2OnLayer(1), c.BY);
  }
  // Sizes near the Integer range do not overflow when grown.
  TPcbPad big(1);
  big.XSizeOnLayer[1] = 2000000000, big.YSizeOnLayer[1] = 2000000000;
  // Half the size plus the margin is 1000000000 + 100000000, which fits. The full grown width of
  // 2200000000 would exceed a 32-bit Integer, so it must not be formed in one.
  EXPECT_EQ(big.GetCornerOnLayer(1, 3, true, 100000000), 1100000000);
}

TEST_F(PcbObjects, ClassMembersReplaceTheListAndEndAtTheFirstOtherAnswer) {
  Replace("PcbApi_GetMemberFromClassAt", +[](int32_t H, int32_t I, TPcbString<255>* M) -> int32_t {
    LogCall("member(" + std::to_string(H) + ", " + std::to_string(I) + ")");
    // Index 2 ends the list with 1 and anything beyond would answer 7. A transfer result of 1
    // shows that the reading stopped at the first nonzero answer.
    if (I >= 2) return I == 2 ? 1 : 7;
    M->Set("M" + std::to_string(I));
    return 0;
  });
  TPCBObjectClass c(70);
  EXPECT_EQ(c.Transfer(1), 1);
  // The repeat shows that a read starts from an empty list; appending would leave four members.
  EXPECT_EQ(c.Transfer(1), 1);
  EXPECT_EQ(c.Members, (std::vector<std::string>{"M0", "M1"}));
  // A read makes six calls: bit fields, class, and members 0, 1 and 2. Index 5 is thus the first
  // read's final question.
  EXPECT_EQ(Log()[2], "PcbApi_QueryClass(1, 70, 0, 0, 0, '')");
  EXPECT_EQ(Log()[5], "member(70, 2)");

  TFakeEditor::Get().Log.clear();
  // An overlong member stays whole in the list and is cut to the buffer's 255 bytes when it is
  // sent.
  c.Members.push_back(std::string(300, 'z'));
  c.Transfer(2);
  // The members are removed before any is added, because the editor's list is rebuilt rather than
  // compared; adding first would lose the new members again.
  EXPECT_EQ(Log(), (std::vector<std::string>{"PcbApi_GetObjectBitField2(2, 70, 0)",
                                             "PcbApi_GetObjectBitField3(2, 70, 0)",
                                             "PcbApi_QueryClass(2, 70, 0, 0, 0, '')",
                                             "PcbApi_RemoveAllMembersFromClass(70)",
                                             "PcbApi_AddMemberToClass(70, 'M0')",
                                             "PcbApi_AddMemberToClass(70, 'M1')",
                                             "PcbApi_AddMemberToClass(70, '" + std::string(255, 'z') + "')"}));

  // An editor answering something other than 0 or 1 ends the list too.
  Replace("PcbApi_GetMemberFromClassAt", +[](int32_t, int32_t I, TPcbString<255>* M) -> int32_t {
    if (I >= 1) return 2;
    M->Set("only");
    return 0;
  });
  c.Transfer(1);
  EXPECT_EQ(c.Members, (std::vector<std::string>{"only"}));
}

TEST_F(PcbObjects, DimensionReferencesStayWithinTheRecord) {
  TPcbDimension d(80);
  EXPECT_EQ(d.DimensionKind, 8);
  d.Flags = 1, d.ObjectWord = 2, d.ObjectByte = 3, d.X = 4, d.Y = 5;
  for (int i = 0; i < 7; ++i) d.DimValue[i] = 11 + i;
  d.Layer = FromV6Layer(57);
  d.DimByte = 6;
  d.ReferenceCount = 2;
  const int32_t refs[2][4] = {{21, 22, 23, 24}, {25, 26, 27, 28}};
  // The record keeps each reference as four Integers in a row, so the rows can be copied in as one
  // block.
  std::memcpy(d.References, refs, sizeof refs);
  d.ExtValue1 = 31, d.ExtValue2 = 32, d.ExtValue3 = 33, d.ExtByte1 = 34, d.ExtValue4 = 35;
  d.ExtText1.Set("a"), d.ExtByte2 = 36, d.ExtValue5 = 37, d.ExtText2.Set("b"), d.ExtText3.Set("c");
  d.ExtReal = 1.5, d.ExtValue6 = 38, d.ExtValue7 = 39, d.ExtValue8 = 40, d.ExtByte3 = 41, d.ExtValue9 = 42;
  d.ExtValue10 = 43, d.ExtValue11 = 44;
  EXPECT_EQ(d.Transfer(0), 0);
  // The layer goes between the second and third DimValue. The references follow the dimension
  // call, count first, and the extended data comes last.
  EXPECT_EQ(std::vector<std::string>(Log().begin() + 2, Log().end()),
            (std::vector<std::string>{
                "PcbApi_QueryDimension(0, 80, 1, 2, 3, 4, 5, 11, 12, L57, 13, 14, 15, 16, 17, 6)",
                "PcbApi_References_Count(0, 80, 2)",
                "PcbApi_References_At(0, 80, 0, 21, 22, 23, 24)",
                "PcbApi_References_At(0, 80, 1, 25, 26, 27, 28)",
                "PcbApi_QueryExtDimension(0, 80, 8, 31, 32, 33, 34, 35, 'a', 36, 37, 'b', 'c', 1.5, 38, 39, 40, 41, "
                "42, 43, 44)"}));

  // Each pair holds the editor's count and the number of references read. The count is limited to
  // 0 to 200, the room in the record, so 500 becomes 200 and -4 becomes 0.
  const std::pair<int32_t, size_t> counts[] = {{500, 200}, {-4, 0}, {200, 200}};
  for (auto [answer, calls] : counts) {
    // The lambda has no capture, so the answer has to be static.
    static int32_t gAnswer;
    gAnswer = answer;
    Replace("PcbApi_References_Count", +[](uint8_t, int32_t, int32_t* C) -> int32_t {
      *C = gAnswer;
      return 0;
    });
    TFakeEditor::Get().Log.clear();
    d.Transfer(1);
    EXPECT_EQ(d.ReferenceCount, static_cast<int32_t>(calls)) << answer;
    // The four other calls are the two bit fields, the dimension and the extended data; the
    // replaced count logs nothing.
    EXPECT_EQ(Log().size(), 4 + calls) << answer;
  }
}

// Unlike the track and the text, a component passes its layer as a plain legacy number, so the log
// shows 32 and not L32. Channel offset and kind are sent before the component itself.
TEST_F(PcbObjects, ComponentConvertsItsLayerAndNamesItselfByItsText) {
  TPcbComponent c(90);
  c.Layer = FromV6Layer(32);
  c.Flags = 1, c.ObjectWord = 2, c.ObjectByte = 3, c.NameTextHandle = 77, c.ComponentValue1 = 4;
  c.ComponentText.Set("U"), c.ComponentByte1 = 5, c.ComponentByte2 = 6, c.X = 7, c.Y = 8, c.ComponentValue2 = 9;
  c.Rotation = 90, c.ComponentByte3 = 10, c.ChannelOffset = 11, c.ComponentKind = 12, c.ComponentValue3 = 13;
  c.ComponentByte4 = 14, c.ComponentByte5 = 15, c.ComponentValue4 = 16;
  for (int i = 0; i < 8; ++i) c.SourceLink[i].Set("s" + std::to_string(i + 1));
  c.Default3DModel.Set("m");
  c.Transfer(0);
  EXPECT_EQ(std::vector<std::string>(Log().begin() + 2, Log().end()),
            (std::vector<std::string>{
                "PcbApi_QueryComponentChannelOffset(0, 90, 11)", "PcbApi_QueryComponentKind(0, 90, 12)",
                "PcbApi_QueryComponent(0, 90, 1, 2, 32, 3, 77, 4, 'U', 5, 6, 7, 8, 9, 90, 10)",
                "PcbApi_QueryComponentEx(0, 90, 13, 14, 15, 16)",
                "PcbApi_QueryComponentSourceLinks(0, 90, 's1', 's2', 's3', 's4', 's5', 's6', 's7', 's8')",
                "PcbApi_QueryDefaultPCB3DModel(0, 90, 'm')"}));

  TFakeEditor::Get().Log.clear();
  TFakeEditor::Get().Fill = true;
  // GetName reads the text object named by NameTextHandle each time. That read makes its own
  // bit-field calls first, so the text is call 3 and the string is at position 15.
  EXPECT_EQ(c.GetName(), "c3p15");  // the text object 77's text, read fresh
  EXPECT_EQ(Log()[2].rfind("PcbApi_QueryText(1, 77,", 0), 0u);
  TFakeEditor::Get().Log.clear();
  c.Transfer(1);
  EXPECT_EQ(c.GetLayer(), 5);  // the legacy byte at position 5 of the component call
  // The component is call 5, after the bit fields, channel offset and kind, and its rotation sits
  // at position 15.
  EXPECT_DOUBLE_EQ(c.GetRotation(), 5.15);
}

TEST_F(PcbObjects, ALayerWithoutLegacyNumberRaisesTheAssertion) {
  TPcbVia v(1);
  v.Layer = MechanicalLayer(17);
  EXPECT_EQ(ErrorOf([&] { v.Transfer(0); }).rfind("EAssertionFailed: TV7_Layer.Implicit(Mechanical Layer 17)", 0), 0u);
  // GetLayer converts to the legacy number as well, so reading the layer of such an object raises
  // the same error without any transfer.
  EXPECT_EQ(ErrorOf([&] { v.GetLayer(); }).rfind("EAssertionFailed", 0), 0u);
  EXPECT_EQ(Log().size(), 2u);  // ended before the via's own call
}

// The id comes from the editor, and an id without a proxy class answers null, so a caller must
// test the result.
TEST_F(PcbObjects, CreatePcbObjectMakesTheKindOfTheId) {
  static uint8_t gId;
  Replace("PcbApi_GetObjectIdFromObjectHandle", +[](int32_t) -> uint8_t { return gId; });
  for (uint8_t id : {0, 23, 24, 25, 27, 40}) {
    gId = id;
    EXPECT_EQ(CreatePcbObject(3), nullptr) << int(id);
  }
  gId = 7;
  EXPECT_NE(dynamic_cast<TPcbFromTo*>(CreatePcbObject(3).get()), nullptr);
  gId = 17;
  auto ft = CreatePcbObject(3);
  ASSERT_NE(dynamic_cast<TPcbManualFromTo*>(ft.get()), nullptr);
  // A manual from-to is made for id 17 but reports 0, so the id used to create an object cannot be
  // had back from it. The board outline does report its 26.
  EXPECT_EQ(ft->GetObjectId(), 0);
  gId = 26;
  auto outline = CreatePcbObject(3);
  ASSERT_NE(dynamic_cast<TPcbBoardOutline*>(outline.get()), nullptr);
  EXPECT_EQ(outline->GetObjectId(), 26);
  TFakeEditor::Get().Log.clear();
  // Handle 0 means no object: the text is empty and no recorded export is called.
  EXPECT_EQ(GetPcbObjectText(0), "");
  EXPECT_TRUE(Log().empty());
  gId = 25;
  EXPECT_EQ(GetPcbObjectText(3), "");  // a kind without proxy
  gId = 5;
  TFakeEditor::Get().Fill = true;
  // Id 5 makes a text object, which is then read from the editor. The replaced id export logs
  // nothing, so the text call is still number 3.
  EXPECT_EQ(GetPcbObjectText(3), "c3p15");
}

}  // namespace
}  // namespace design_test
