// The local IPC frame reader on any byte stream, fed in pieces of any size (the first byte picks them): the
// frames it cuts out encode back to exactly the bytes they came from, in order; what is left is an
// unfinished frame, or the stream was refused at a header that announced more data than a frame carries.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/local_ipc.h"

namespace {

uint32_t UInt32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t seed = data[0] * 2654435761u + 1;
  const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  platform::TIpcFrameReader reader;
  std::string decoded;  // the frames read, encoded again
  size_t fed = 0;
  while (fed < stream.size() || fed == 0) {
    seed = seed * 1103515245u + 12345u;
    const size_t piece = std::min<size_t>(stream.size() - fed, (seed >> 16) % 97);
    reader.Feed(stream.data() + fed, piece);
    fed += piece;
    while (auto frame = reader.Next()) {
      fuzz::Check(frame->Channel.size() <= 255 && frame->Data.size() <= platform::cMaxIpcData);
      decoded += platform::EncodeFrame(*frame);
      fuzz::Check(decoded.size() <= fed);
    }
    if (stream.empty()) break;
  }
  fuzz::Check(stream.compare(0, decoded.size(), decoded) == 0);
  const size_t rest = stream.size() - decoded.size();
  if (reader.Refused()) {
    // Refused at the header after the last frame, and only for its length.
    fuzz::Check(rest >= platform::cIpcHeaderSize && UInt32At(stream, decoded.size() + 6) > platform::cMaxIpcData);
    fuzz::Check(!reader.Partial() && !reader.Next());
  } else {
    fuzz::Check(reader.Partial() == (rest > 0));
    if (rest >= platform::cIpcHeaderSize)
      fuzz::Check(rest < platform::cIpcHeaderSize + static_cast<unsigned char>(stream[decoded.size() + 1]) +
                       UInt32At(stream, decoded.size() + 6));
  }
  return 0;
}
