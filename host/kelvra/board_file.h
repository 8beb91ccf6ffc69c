#pragma once
// The stand-in board editor's board file (.qbd): an INI-style text file, read as the project file is.
//
//   [Board]        FileName= (what the board answers for its file name; the file's own path when absent)
//   [Layer N]      V7_LayerID= (decimal or 0x hex), Kind=Electrical|Mechanical; electrical layers stack
//                  top to bottom in the order of N
//   [Pair N]       Layer1=, Layer2= (two mechanical layers listed above)
//   [Object H]     Kind= (Track, Text, Fill, EmbeddedBoard, ... as TObjectId without "e" and "Object");
//                  Text and Fill take X1=, Y1=, X2=, Y2= (integers) and Rotation=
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
