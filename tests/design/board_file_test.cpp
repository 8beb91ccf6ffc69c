/*
 * Checks how the text of a board file becomes a TBoard, through ParseBoardFile for text in memory
 * and LoadBoardFile for a file on disk. Accepted texts are judged by the layer lists, pairs and
 * objects of the board that comes back. Refused ones are judged by the whole error text that
 * ErrorOf returns, so a changed word or a shifted line number fails a case. Further tests cover
 * blanks and NUL bytes around numbers, and locales whose decimal point is not ".".
 */
#include "host/kelvra/board_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "error_of.h"
#include "tests/support/locales.h"

namespace kelvra {
namespace {

using design_test::ErrorOf;

// Two electrical layers listed bottom first (the stack follows the section numbers), two mechanical
// layers in one pair, a fill, a track and an embedded board with handles of the file's own.
const char* const cBoardText =
    "; a two-layer board\r\n"
    "[Board]\r\n"
    "BoardText=D:\\boards\\main.PcbDoc\r\n"
    "\n"
    "[Layer 7]\n"
    "V7_LayerID=32\n"
    "Kind=Electrical\n"
    "[Layer 2]\n"
    "Kind=Electrical\n"
    "V7_LayerID=0x1\n"
    "[Layer 9]\n"
    "V7_LayerID=0x01020003\n"
    "Kind=Mechanical\n"
    "[Layer 10]\n"
    "V7_LayerID=0x01020004\n"
    "Kind=Mechanical\n"
    "[Pair 1]\n"
    "Layer1=0x01020004\n"
    "Layer2=16908291\n"
    "[Object 40]\n"
    "Kind=Fill\n"
    "X1=-100\n"
    "Y1=200\n"
    "X2=300\n"
    "Y2=2147483647\n"
    "Rotation=22.5\n"
    "[Object 3]\n"
    "Kind=Track\n"
    "[Object 12]\n"
    "Kind=EmbeddedBoard\n";

// The text mixes "\r\n" and "\n" line ends, hexadecimal and decimal numbers, and sections out of
// numeric order, so one parse covers all of these.
TEST(BoardFile, ReadsLayersPairsAndObjects) {
  IPtr<TBoard> board = ParseBoardFile(cBoardText, "/b/main.qbd");
  std::string name;
  board->GetFileName(name);
  // BoardText= wins over the path given to ParseBoardFile, and the "\r" that ends its line is not
  // part of the name.
  EXPECT_EQ(name, "D:\\boards\\main.PcbDoc");

  ASSERT_EQ(board->ElectricalStack.size(), 2u);
  // [Layer 2] stands after [Layer 7] in the text but comes first here, because 2 is less than 7;
  // neither the order in the text nor the layer numbers 1 and 32 decide it.
  EXPECT_EQ(board->ElectricalStack[0].ID, 1u);
  EXPECT_EQ(board->ElectricalStack[1].ID, 32u);
  ASSERT_EQ(board->MechanicalLayers.size(), 2u);
  EXPECT_EQ(board->MechanicalLayers[0].ID, 0x01020003u);
  EXPECT_EQ(board->MechanicalLayers[1].ID, 0x01020004u);
  ASSERT_EQ(board->MechanicalPairs.size(), 1u);
  // A pair keeps Layer1 as its first member even when that is the higher layer. Layer2 is written
  // in decimal: 16908291 is 0x01020003.
  EXPECT_EQ(board->MechanicalPairs[0].first.ID, 0x01020004u);
  EXPECT_EQ(board->MechanicalPairs[0].second.ID, 0x01020003u);

  ASSERT_EQ(board->Objects().size(), 3u);
  rtl::TObjectId kind;
  board->ObjectByHandle(3)->GetState_ObjectId(kind);
  EXPECT_EQ(kind, rtl::eTrackObject);
  board->ObjectByHandle(12)->GetState_ObjectId(kind);
  EXPECT_EQ(kind, rtl::eEmbeddedBoardObject);
  // The getters below belong to the rectangle interface, so the test stops here if the fill does
  // not offer it.
  auto fill = classlib::Supports<design::IPCB_RectangularPrimitive>(board->ObjectByHandle(40));
  ASSERT_TRUE(fill);
  int32_t v;
  double rotation;
  fill->GetState_X1(v);
  EXPECT_EQ(v, -100);
  fill->GetState_Y1(v);
  EXPECT_EQ(v, 200);
  fill->GetState_X2(v);
  EXPECT_EQ(v, 300);
  fill->GetState_Y2(v);
  // The largest 32-bit value is still accepted; one more, 2147483648, is refused in the table of
  // bad input.
  EXPECT_EQ(v, 2147483647);
  fill->GetState_Rotation(rotation);
  EXPECT_EQ(rotation, 22.5);
  // Objects the editor makes later take handles after the file's highest.
  uintptr_t handle;
  board->AddObject(rtl::eViaObject)->GetState_Handle(handle);
  // The highest handle, 40, belongs to the first object section of the text. Counting on from the
  // last one, 12, would give 13.
  EXPECT_EQ(handle, 41u);
}

TEST(BoardFile, NameIsTheFilesPathUnlessGiven) {
  // With no BoardText= in the section, the second argument becomes the name. A lone [Board] header
  // is a complete file: neither layers nor objects are required.
  IPtr<TBoard> board = ParseBoardFile("[Board]\n", "/b/empty.qbd");
  std::string name;
  board->GetFileName(name);
  EXPECT_EQ(name, "/b/empty.qbd");
  EXPECT_TRUE(board->ElectricalStack.empty());
  EXPECT_TRUE(board->Objects().empty());
}

TEST(BoardFile, RefusesBadInputNamingFileAndLine) {
  // The second argument of ParseBoardFile only labels the messages here; no file f.qbd is opened.
  const std::string e = "EBoardFileError: f.qbd:";
  struct {
    const char* Text;
    std::string Error;
  } cases[] = {
      {"[Board]\nBoardText=a\nColour=red\n", e + "3: unknown key \"Colour\""},
      {"[Layer 1]\nV7_LayerID=1\nKind=Electrical\nThickness=3\n", e + "4: unknown key \"Thickness\""},
      {"[Object 5]\nKind=Track\nX1=3\n", e + "3: unknown key \"X1\""},
      {"[Object 5]\nKind=Fill\nWidth=3\n", e + "3: unknown key \"Width\""},
      {"[Pair 1]\nLayer1=1\nLayer2=2\nLayer3=3\n", e + "4: unknown key \"Layer3\""},
      {"[Board]\n[Stack]\n", e + "2: unknown section [Stack]"},
      // another kind of file (a project) where a board belongs
      {"; a project\n[Project]\nProductDir=x\n", e + "2: not a board file: it begins with [Project], where a "
                                                   "board's sections are [Board], [Layer N], [Pair N], [LayerPair N] "
                                                   "and [Object N]"},
      {"[Board]\n[Board]\n", e + "2: second [Board] section"},
      {"[Board]\nBoardText=a\nBoardText=b\n", e + "3: second \"BoardText\" in its section"},
      {"BoardText=a\n[Board]\n", e + "1: key before the first section"},
      {"[Board]\nFileName\n", e + "2: line without \"=\""},
      {"[Board\n", e + "1: section header without \"]\""},
      {"[Board] x\n", e + "1: text after the section header"},
      {"[Layer 0]\n", e + "1: [Layer 0] wants a number from 1 after \"Layer \""},
      {"[Layer 01]\n", e + "1: [Layer 01] wants a number from 1 after \"Layer \""},
      {"[Object]\n", e + "1: [Object] wants a number from 1 after \"Object \""},
      {"\n[Layer 1]\nKind=Electrical\n", e + "2: section wants \"V7_LayerID=\""},
      {"[Layer 1]\nV7_LayerID=1x\nKind=Electrical\n", e + "2: \"1x\" is no layer number"},
      {"[Layer 1]\nV7_LayerID=0\nKind=Electrical\n", e + "2: \"0\" is no layer number"},
      {"[Layer 1]\nV7_LayerID=1\nKind=Signal\n", e + "3: layer kind \"Signal\" is neither Electrical nor Mechanical"},
      {"[Layer 1]\nV7_LayerID=1\nKind=Electrical\n[Layer 2]\nV7_LayerID=0x1\nKind=Electrical\n",
       e + "5: layer 0x1 listed twice"},
      {"[Layer 1]\nV7_LayerID=1\nKind=Electrical\n[Pair 1]\nLayer1=1\nLayer2=1\n",
       e + "5: layer 1 is no mechanical layer of the board"},
      {"[Layer 1]\nV7_LayerID=9\nKind=Mechanical\n[Layer 2]\nV7_LayerID=8\nKind=Mechanical\n"
       "[Pair 1]\nLayer1=9\nLayer2=9\n",
       e + "9: layer 9 is paired twice"},
      {"[Object 5]\nX1=1\n", e + "1: section wants \"Kind=\""},
      {"[Object 5]\nKind=Teapot\n", e + "2: unknown object kind \"Teapot\""},
      {"[Object 5]\nKind=NoObject\n", e + "2: unknown object kind \"NoObject\""},
      {"[Object 5]\nKind=Text\nY2=2147483648\n", e + "3: \"2147483648\" is no 32-bit integer"},
      {"[Object 5]\nKind=Text\nRotation=ninety\n", e + "3: \"ninety\" is no number"},
      {"[Object 5]\nKind=Track\nFlags=65536\n", e + "3: \"65536\" is no 16-bit value"},
      {"[Object 5]\nKind=Via\nBoolValue1=256\n", e + "3: \"256\" is no byte"},
      {"[Object 5]\nKind=Pad\nName=ABCDEFGHIJKLMNOPQRSTU\n", e + "3: text of more than 20 bytes"},
      {"[Object 5]\nKind=Pad\nXSize[256]=1\n", e + "3: unknown key \"XSize[256]\""},
      {"[Object 5]\nKind=Pad\nXSize[01]=1\n", e + "3: unknown key \"XSize[01]\""},
      {"[Object 5]\nKind=Pad\nWidth[1]=1\n", e + "3: unknown key \"Width[1]\""},
      {"[Object 5]\nKind=Fill\nX=2\nX1=1\n", e + "4: X1 and X are one field"},
      {"[Object 5]\nKind=Poly\nSegment2=Line,0,0,0,0,0,0,0\n", e + "3: Segment2 follows no Segment1"},
      {"[Object 5]\nKind=Poly\nSegment0=Line,0,0,0,0,0,0,0\n", e + "3: unknown key \"Segment0\""},
      {"[Object 5]\nKind=Poly\nSegment1=Curve,0,0\n",
       e + "3: a segment is Line or Arc and seven numbers, separated by commas"},
      {"[Object 5]\nKind=Class\nMember2=x\n", e + "3: Member2 follows no Member1"},
      {"[Object 2147483648]\nKind=Track\n", e + "1: an object handle is at most 2147483647"},
      {"[LayerPair 1]\nLayerA=57\nLayerB=1\n", e + "2: layer 57 is no electrical layer of the board"},
      {"[Board]\nCurrentLayer=x\n", e + "2: \"x\" is no layer number"},
      // an indexed field is kept under its index; its bare name is a key nothing reads
      {"[Object 5]\nKind=Pad\nXSize[]=60\n", e + "3: unknown key \"XSize[]\""},
      // a number is its whole text: one "0x", no sign before it, a point and no comma, no hex real
      {"[Layer 1]\nV7_LayerID=0x0x3c\nKind=Electrical\n", e + "2: \"0x0x3c\" is no layer number"},
      {"[Object 0x0x5]\nKind=Track\n", e + "1: [Object 0x0x5] wants a number from 1 after \"Object \""},
      {"[Object 5]\nKind=Track\nWidth=0x0x3c\n", e + "3: \"0x0x3c\" is no 32-bit integer"},
      {"[Object 5]\nKind=Track\nWidth=0x-3c\n", e + "3: \"0x-3c\" is no 32-bit integer"},
      {"[Object 5]\nKind=Poly\nSegment1=Line,0x0x3c,0,0,0,0,0,0\n", e + "3: \"0x0x3c\" is no 32-bit integer"},
      {"[Object 5]\nKind=Text\nRotation=22,5\n", e + "3: \"22,5\" is no number"},
      {"[Object 5]\nKind=Text\nRotation=+90\n", e + "3: \"+90\" is no number"},
      {"[Object 5]\nKind=Text\nRotation=0x1p3\n", e + "3: \"0x1p3\" is no number"},
      {"[Object 5]\nKind=Poly\nSegment1=Arc,0,0,0,0,0,0,9,5\n",
       e + "3: a segment is Line or Arc and seven numbers, separated by commas"},
  };
  // The cases have no names, so the text itself is printed when one fails, and EXPECT lets the
  // remaining cases run.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { ParseBoardFile(c.Text, "f.qbd"); }), c.Error) << c.Text;
}

// A number of the file is written plainly: a blank of any kind before it (one the C library's number
// readers pass over) or a NUL after it (where they stop) is refused, so that no section has two names and
// no layer or object is lost to a second one of its number.
TEST(BoardFile, RefusesBlanksBeforeAndNulAfterNumbers) {
  const std::string e = "EBoardFileError: f.qbd:";
  const std::string layer1 = "[Layer 1]\nV7_LayerID=1\nKind=Electrical\n";
  for (const char* blank : {"\t", "\v", "\f", "\r"}) {
    // PrintToString escapes the character, so a failure shows "\v" and not an invisible blank.
    SCOPED_TRACE(testing::PrintToString(std::string(blank)));
    // The cases join this to string literals, which does not compile with a plain const char*.
    const std::string b = blank;
    const struct {
      std::string Text;
      std::string Error;
    } cases[] = {
        {layer1 + "[Layer " + b + "1]\nV7_LayerID=2\nKind=Electrical\n",
         e + "4: [Layer " + b + "1] wants a number from 1 after \"Layer \""},
        {layer1 + "[LayerPair " + b + "1]\nLayerA=1\nLayerB=1\n",
         e + "4: [LayerPair " + b + "1] wants a number from 1 after \"LayerPair \""},
        {"[Object 5]\nKind=Track\n[Object " + b + "5]\nKind=Via\n",
         e + "3: [Object " + b + "5] wants a number from 1 after \"Object \""},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { ParseBoardFile(c.Text, "f.qbd"); }), c.Error) << c.Text;
    // A value loses the blanks and tabs around it; any other blank stays and is no part of a number.
    if (b == "\t") continue;
    // For "\r" this differs from the line ends of cBoardText: there it stands before the "\n" and
    // is dropped, here it stands before the digit and makes the value bad.
    EXPECT_EQ(ErrorOf([&] { ParseBoardFile("[Layer 1]\nV7_LayerID=" + b + "1\nKind=Electrical\n", "f.qbd"); }),
              e + "2: \"" + b + "1\" is no layer number");
    EXPECT_EQ(ErrorOf([&] { ParseBoardFile("[Object 5]\nKind=Text\nRotation=" + b + "90\n", "f.qbd"); }),
              e + "3: \"" + b + "90\" is no number");
  }
  // Built by count, because a string made from the literal "\0" would be empty.
  const std::string nul(1, '\0');
  const struct {
    // A std::string and not a const char* as in the first table, since a C string would end at the
    // NUL and the parser would never see what follows it.
    std::string Text;
    std::string Error;
  } nulCases[] = {
      {"[Object 5]\nKind=Track\n[Object 5" + nul + "]\nKind=Via\n",
       e + "3: [Object 5" + nul + "] wants a number from 1 after \"Object \""},
      {layer1 + "[Layer 1" + nul + "x]\nV7_LayerID=2\nKind=Electrical\n",
       e + "4: [Layer 1" + nul + "x] wants a number from 1 after \"Layer \""},
      {"[Layer 1]\nV7_LayerID=1" + nul + "9\nKind=Electrical\n", e + "2: \"1" + nul + "9\" is no layer number"},
      {"[Object 5]\nKind=Text\nRotation=90" + nul + "\n", e + "3: \"90" + nul + "\" is no number"},
  };
  for (const auto& c : nulCases) EXPECT_EQ(ErrorOf([&] { ParseBoardFile(c.Text, "f.qbd"); }), c.Error) << c.Text;
}

// A segment's seven numbers go to their own fields, in order.
TEST(BoardFile, ASegmentsNumbersLandInTheirFields) {
  // The seven values all differ, so two swapped fields cannot pass. Blanks after the commas are
  // allowed, and an exponent is read: -7.25e1 is -72.5.
  IPtr<TBoard> board = ParseBoardFile("[Object 5]\nKind=Poly\nSegment1=Arc, -1, 2, 3, 4, 5, 6.5, -7.25e1\n", "f.qbd");
  const auto& segments = board->ObjectByHandle(5)->Segments;
  ASSERT_EQ(segments.size(), 1u);
  const design::TPolySegment s = segments[0];
  EXPECT_EQ(s.Kind, design::ePolySegmentArc);
  EXPECT_EQ(std::vector<int32_t>({s.vx, s.vy, s.cx, s.cy, s.Radius}), (std::vector<int32_t>{-1, 2, 3, 4, 5}));
  EXPECT_EQ(s.Angle1, 6.5);
  EXPECT_EQ(s.Angle2, -72.5);
}

// A board file reads alike in every locale: its reals have a ".", never the locale's point, and what the
// editor keeps of them reads back as they were.
TEST(BoardFile, ReadsRealsWithAPointInEveryLocale) {
  const std::string e = "EBoardFileError: f.qbd:";
  const char* const text =
      "[Layer 1]\nV7_LayerID=1\nKind=Electrical\nConstant=4.2\n"
      "[Object 5]\nKind=Fill\nRotation=22.5\n"
      "[Object 6]\nKind=Poly\nSegment1=Arc,0,0,0,0,0,0.5,-90.25\n";
  const std::string missing = testlocale::InEveryOtherPointLocale([&](const testlocale::TLocale& l) {
    IPtr<TBoard> board = ParseBoardFile(text, "f.qbd");
    // The field is kept as text, yet it must be a number of the file: the last check of this
    // callback refuses the same key when it is written with the locale's point.
    EXPECT_EQ(board->LayerFields[1]["Constant"], "4.2");
    double rotation = 0;
    classlib::Supports<design::IPCB_RectangularPrimitive>(board->ObjectByHandle(5))->GetState_Rotation(rotation);
    // 22.5, 0.5 and -90.25 have exact binary forms, so plain equality is right for these reals.
    EXPECT_EQ(rotation, 22.5);
    const design::TPolySegment s = board->ObjectByHandle(6)->Segments.at(0);
    EXPECT_EQ(s.Angle1, 0.5);
    EXPECT_EQ(s.Angle2, -90.25);
    // the locale's own point is no point of the file
    const std::string point = l.Name == "de_DE.UTF-8" ? "," : testlocale::cTwoBytePoint;
    // Under de_DE the value is "22,5". A reader that followed the process's locale would take it
    // for 22.5 and raise nothing.
    EXPECT_EQ(ErrorOf([&] { ParseBoardFile("[Object 5]\nKind=Text\nRotation=22" + point + "5\n", "f.qbd"); }),
              e + "3: \"22" + point + "5\" is no number");
    EXPECT_EQ(ErrorOf([&] {
                ParseBoardFile("[Layer 1]\nV7_LayerID=1\nKind=Electrical\nConstant=4" + point + "2\n", "f.qbd");
              }),
              e + "4: \"4" + point + "2\" is no number");
  });
  // The skip comes last, so whatever the callback has checked still counts; GoogleTest reports a
  // test with a recorded failure as failed even if it is skipped afterwards.
  if (!missing.empty()) GTEST_SKIP() << missing;
}

TEST(BoardFile, LoadReadsTheFileAndNamesAMissingOne) {
  // The process number keeps test runs that go on at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qbd_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "b.qbd").string();
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // LoadBoardFile opens the file.
  std::ofstream(path) << "[Layer 1]\nV7_LayerID=1\nKind=Electrical\n";
  IPtr<TBoard> board = LoadBoardFile(path);
  ASSERT_EQ(board->ElectricalStack.size(), 1u);
  std::string name;
  board->GetFileName(name);
  // This file has no [Board] section at all, and the name falls back to the path as it does for an
  // empty one.
  EXPECT_EQ(name, path);
  const std::string missing = (dir / "none.qbd").string();
  // No line has been read, so the message goes from the path straight to the reason, without a
  // line number.
  EXPECT_EQ(ErrorOf([&] { LoadBoardFile(missing); }), "EBoardFileError: " + missing + ": cannot be read");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvra
