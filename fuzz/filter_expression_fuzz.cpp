// The stored form of filter expressions: every text comes back from the form this module writes, and any
// stored value, in either form, decodes without a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "design/recent_expressions.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Check(design::DecodeExpressionReversibly(design::EncodeExpressionReversibly(text)) == text);
  design::DecodeExpression(text);
  design::DecodeExpressionReversibly(text);
  uint8_t flags = 0;
  bool clear = false;
  design::StringToHighlightParams(text, flags, clear);
  Check(flags <= 7);
  return 0;
}
