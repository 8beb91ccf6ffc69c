// The SVF reader: any bytes give statements that each begin with a kept command, and the reader ends.
#include <cstdint>
#include <cstdlib>

#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "fpga/serial_vector_processor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool skip : {false, true}) {
    classlib::TMemoryStream stream;
    if (size) stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    fpga::TSerialVectorProcessor player(true, skip);
    classlib::TStringList records;
    player.LoadFromStream(stream, records);
    for (int i = 0; i < records.Count(); ++i) {
      fpga::TSvfCommand command;
      std::string rest;
      if (!fpga::SplitSvfStatement(records[i], command, rest) || records[i].empty()) std::abort();
      if (records[i].find('\t') != std::string::npos || records[i].find(';') != std::string::npos) std::abort();
    }
  }
  return 0;
}
