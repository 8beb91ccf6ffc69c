// The ELF reader: any bytes load or are refused; loaded sections lie inside the file and the image.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "classlib/classlib.h"
#include "fpga/elf_file.h"

// Runs the input through one loader object: a refused load ends the run early, otherwise the
// sections are bounded by the input size, copied into a fixed image, then delivered through the
// constructor's callback, which checks each chunk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  classlib::SetMessageBoxHook([](const std::string&, const std::string&, classlib::TMsgDlgType, unsigned, int d) {
    return d;
  });
  fpga::TElfFile elf("fuzz.elf", [](const uint32_t* values, int64_t count, int64_t address) {
    // The end is exclusive: address 0xFFFFFFFF with count 1 passes, with count 2 aborts.
    if (count <= 0 || address < 0 || address + count > (int64_t(1) << 32)) std::abort();
    // Each 32-bit element carries one byte, hence the limit of 255.
    for (int64_t i = 0; i < count; ++i)
      if (values[i] > 255) std::abort();
  });
  if (!elf.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  for (const auto& s : elf.Sections()) {
    if (s->Bytes.size() > size) std::abort();
    // The result is dropped; the call only exercises the name lookup.
    s->Name();
  }
  fpga::TDynamicLongWordArray image(65536);
  int64_t loaded = 0;
  elf.CopyTextToImage(image, loaded);
  if (loaded > static_cast<int64_t>(image.size())) std::abort();
  elf.DeliverSections();
  return 0;
}
