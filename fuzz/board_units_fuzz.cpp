// The length parsers, the area reader and the encoded wide text: any text reads without a crash; a length
// read is a coordinate of the board (or a finite real) in the unit the text named; encoded text either
// fails with a conversion error or gives a text that encodes back to the same codes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/exception.h"
#include "design/board_units.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (design::TUnit in : {design::eMetric, design::eImperial}) {
    int32_t C = 1;
    design::TUnit U = in;
    design::StringToCoordUnit(text, C, U);
    Check(U == design::eMetric || U == design::eImperial);
    double R = 1;
    U = in;
    design::StringToRealUnit(text, R, U);
    Check(std::isfinite(R));
    if (C != 0) Check(design::CoordUnitToString(C, U).size() <= 255 * 4);
    Check(std::isfinite(design::UnitStrToSqrCoords(text, in)));
  }
  try {
    const std::string wide = design::ConvertEncodedText2WideString(text);
    const std::string again = design::ConvertWideString2EncodedText(wide);
    if (wide.find('\0') == std::string::npos) Check(design::ConvertEncodedText2WideString(again) == wide);
  } catch (const classlib::EConvertError&) {
  }
  return 0;
}
