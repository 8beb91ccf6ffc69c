// The HEX loader: any text loads or fails; nothing is stored outside the image and every chunk lies inside
// the 32-bit address space.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "classlib/classlib.h"
#include "fpga/hex_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  classlib::SetMessageBoxHook([](const std::string&, const std::string&, classlib::TMsgDlgType, unsigned, int d) {
    return d;
  });
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fpga::TDynamicLongWordArray image(65536 + 16);
  fpga::THexLoader buffer("fuzz.hex", &image);
  buffer.LoadIntoImageFromText(text, false);
  if (buffer.Size() > static_cast<int64_t>(image.size())) std::abort();
  fpga::THexLoader sizing("fuzz.hex", nullptr);
  sizing.LoadIntoImageFromText(text, true);
  if (sizing.Size() > (int64_t(1) << 32)) std::abort();
  fpga::THexLoader chunks("fuzz.hex", [](const uint32_t* values, int64_t count, int64_t address) {
    if (count <= 0 || address < 0 || address + count > (int64_t(1) << 32)) std::abort();
    for (int64_t i = 0; i < count; ++i)
      if (values[i] > 255) std::abort();
  });
  chunks.LoadInChunksFromText(text);
  return 0;
}
