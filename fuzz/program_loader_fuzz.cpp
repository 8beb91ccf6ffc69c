// The compiled-program loader: any bytes are either refused with an exception or give a program that
// passed every check; loading never crashes, hangs or allocates without bound.
#include <cstdint>
#include <cstdlib>

#include "script/program_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  classlib::TMemoryStream stream;
  if (size) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  script::TCompiledProgram program;
  try {
    program.LoadFromStream(stream);
  } catch (const classlib::Exception&) {
    return 0;
  }
  // what loaded must save and load again to the same image
  classlib::TMemoryStream again;
  program.SaveToStream(again);
  again.SetPosition(0);
  script::TCompiledProgram second;
  second.LoadFromStream(again);
  if (second.ImageBytes != program.ImageBytes) std::abort();
  return 0;
}
