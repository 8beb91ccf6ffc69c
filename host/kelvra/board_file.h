#pragma once
// The stand-in board editor's board file (.qbd): an INI-style text file, read as the project file is.
//
//   [Board]        BoardText= (the board's file name as the editor answers it; the file's own path when
//                  absent), and the board's fields of the exported family (CurrentLayer=, GerberByte1=, ...)
//   [Layer N]      V7_LayerID= (decimal or 0x hex), Kind=Electrical|Mechanical; electrical layers stack
//                  top to bottom in the order of N; and the layer's fields (Name=, CopperThickness=,
//                  Material=, Constant=, Height=, NetName=, ...), for a layer with a legacy number
//   [Pair N]       Layer1=, Layer2= (two mechanical layers listed above)
//   [LayerPair N]  LayerA=, LayerB= (electrical layers of the stack), PairByte1=, PairByte2=; in order of N
//   [Object H]     Kind= (Track, Text, Fill, EmbeddedBoard, ... as TObjectId without "e" and "Object"),
//                  and the fields its kind exchanges, named as the family's arguments (X=, Y=, Width=,
//                  Layer=, Name=, ...); an indexed one as Name[N]= (XSize[1]=). Text and Fill also take
//                  X1=, Y1= for X, Y; a text X2=, Y2=. Polygons, split planes and board outlines take
//                  Segment1=, Segment2=, ... (Line|Arc,vx,vy,cx,cy,Radius,Angle1,Angle2; at most 5001),
//                  classes Member1=, Member2=, ...; H is the object's handle (at most 2147483647).
// Numbers are checked against their field's type; texts against their buffer. A number is its whole text:
// integers decimal or 0x hex, reals with "." whatever the locale, nothing before or after the digits.
//
// Blank lines and lines starting with ";" are skipped; a line ending in CR LF loses the CR. Anything else
// (an unknown section or key, a key given twice, a bad number) raises EBoardFileError "<file>:<line>: <what>".

#include <string>

#include "classlib/exception.h"
#include "host/kelvra/kelvra.h"

namespace kelvra {

using classlib::Exception;
QL_EXCEPTION_CLASS(EBoardFileError, Exception)

IPtr<TBoard> ParseBoardFile(const std::string& Text, const std::string& FileName);
IPtr<TBoard> LoadBoardFile(const std::string& FileName);

}  // namespace kelvra
