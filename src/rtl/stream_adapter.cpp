/*
 * Bridges a COM-style IStream to the class library's stream type, compresses and expands memory
 * streams through zlib, and streams rectangles. The adapter keeps no position of its own: reads,
 * writes and seeks go straight to the IStream. Compression and expansion build their result in a
 * separate buffer and swap it in only at the end, which is what leaves the content intact on
 * failure.
 */
#include "rtl/stream_adapter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "classlib/exception.h"

namespace rtl {

QL_DEFINE_CLASS(TIStreamAdapter, classlib::TStream)

namespace {
// The IStream moves at most 32 bits' worth per call: larger counts go in pieces until one comes up short.
template <class Call>
int64_t InPieces(int64_t count, Call call) {
  constexpr int64_t kPiece = 0x40000000;
  int64_t total = 0;
  while (total < count) {
    auto want = static_cast<uint32_t>(std::min(count - total, kPiece));
    uint32_t done = 0;
    // A failed call ends the transfer without raising. Only the earlier pieces count, so the
    // caller sees a short count.
    if (classlib::Failed(call(total, want, &done))) break;
    total += done;
    if (done < want) break;
  }
  return total;
}
}  // namespace

int64_t TIStreamAdapter::Read(void* buffer, int64_t count) {
  auto* p = static_cast<char*>(buffer);
  return InPieces(count, [&](int64_t at, uint32_t want, uint32_t* done) { return FStream->Read(p + at, want, done); });
}

int64_t TIStreamAdapter::Write(const void* buffer, int64_t count) {
  auto* p = static_cast<const char*>(buffer);
  return InPieces(count, [&](int64_t at, uint32_t want, uint32_t* done) { return FStream->Write(p + at, want, done); });
}

int64_t TIStreamAdapter::Seek(int64_t offset, classlib::TSeekOrigin origin) {
  uint32_t o;
  switch (origin) {
    case classlib::soBeginning: o = classlib::STREAM_SEEK_SET; break;
    case classlib::soCurrent: o = classlib::STREAM_SEEK_CUR; break;
    case classlib::soEnd: o = classlib::STREAM_SEEK_END; break;
    default: throw classlib::EStreamError("Unknown seek origin");
  }
  uint64_t pos = 0;
  if (classlib::Failed(FStream->Seek(offset, o, &pos))) {
    // The failed call may have written to pos, so it is cleared before a zero move asks for the
    // current position.
    pos = 0;
    FStream->Seek(0, classlib::STREAM_SEEK_CUR, &pos);
  }
  return static_cast<int64_t>(pos);
}

void TIStreamAdapter::SetSize(int64_t newSize) {
  // The sign is tested before the cast, which would turn -1 into a huge unsigned size.
  if (newSize < 0 || classlib::Failed(FStream->SetSize(static_cast<uint64_t>(newSize))))
    throw classlib::EStreamError("Error setting stream size");
}

std::unique_ptr<TIStreamAdapter> CreateStream(classlib::IStream* S) { return std::make_unique<TIStreamAdapter>(S); }

namespace {
void Replace(classlib::TMemoryStream& stream, const uint8_t* data, size_t size) {
  // Resizing may move or shrink the stream's memory, so data must not point into it; both callers
  // pass a buffer of their own.
  stream.SetSize(static_cast<int64_t>(size));
  if (size) std::memcpy(stream.Memory(), data, size);
  stream.SetPosition(0);
}
}  // namespace

bool CompressStream(classlib::TMemoryStream& AStream) {
  try {
    const auto& in = AStream.Bytes();
    // compressBound gives the worst-case size, so the output always has room; compress2 then
    // lowers outSize to the length really written.
    uLongf outSize = compressBound(static_cast<uLong>(in.size()));
    std::vector<uint8_t> out(outSize);
    if (compress2(out.data(), &outSize, in.data(), static_cast<uLong>(in.size()), Z_BEST_COMPRESSION) != Z_OK)
      return false;
    Replace(AStream, out.data(), outSize);
    return true;
  } catch (...) {
    return false;
  }
}

bool DecompressStream(classlib::TMemoryStream& AStream, int64_t AEstimatedSize, int64_t AMaxSize) {
  try {
    const auto& in = AStream.Bytes();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    // Releases zlib's state on each way out, including an exception from a failed resize.
    struct Guard {
      z_stream& Z;
      ~Guard() { inflateEnd(&Z); }
    } guard{z};
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), std::numeric_limits<uInt>::max()));
    size_t inLeft = in.size() - z.avail_in;
    std::vector<uint8_t> out;
    // One byte beyond the cap tells an output that is too large from one that fills the cap exactly.
    const int64_t limit = std::max<int64_t>(AMaxSize, 0) + 1;
    // Starts with at least 1024 bytes and doubles on demand, never past the limit: an estimate of
    // 0 and a cap of 5000 give 1024, 2048, 4096, then 5001.
    out.resize(static_cast<size_t>(std::min(std::max<int64_t>(AEstimatedSize, 1024), limit)));
    size_t produced = 0;
    for (;;) {
      // Must come before the growth step: at the limit the buffer cannot grow, and inflate without
      // output room would make no progress, so the loop would not end.
      if (static_cast<int64_t>(produced) > std::max<int64_t>(AMaxSize, 0)) return false;  // beyond the cap
      if (produced == out.size())
        out.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(out.size()) * 2, limit)));
      // zlib counts input in a uInt, so larger input is fed in portions. inflate has already moved
      // next_in forward through the contiguous data; only the count needs refilling.
      if (z.avail_in == 0 && inLeft > 0) {
        z.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, std::numeric_limits<uInt>::max()));
        inLeft -= z.avail_in;
      }
      size_t room = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
      z.next_out = out.data() + produced;
      z.avail_out = static_cast<uInt>(room);
      int r = inflate(&z, Z_NO_FLUSH);
      produced += room - z.avail_out;
      if (r == Z_STREAM_END) {
        if (static_cast<int64_t>(produced) > std::max<int64_t>(AMaxSize, 0)) return false;
        break;
      }
      // Z_BUF_ERROR only means that no progress was possible this time; the next round supplies
      // more room or input.
      if (r != Z_OK && r != Z_BUF_ERROR) return false;  // corrupt data
      // Room left over with all input used means nothing more can come. A full buffer proves
      // nothing, since zlib may still hold output. Empty input ends here too.
      if (z.avail_in == 0 && inLeft == 0 && z.avail_out != 0) return false;  // the input ended too soon
    }
    Replace(AStream, out.data(), produced);
    return true;
  } catch (...) {
    return false;
  }
}

TStreamRect ReadRect(classlib::TValueReader& Reader) {
  TStreamRect r;
  // The values are told apart by order alone, so this sequence must match WriteRect.
  r.Left = Reader.ReadInteger();
  r.Top = Reader.ReadInteger();
  r.Right = Reader.ReadInteger();
  r.Bottom = Reader.ReadInteger();
  return r;
}

void WriteRect(classlib::TValueWriter& Writer, const TStreamRect& Rect) {
  Writer.WriteInteger(Rect.Left);
  Writer.WriteInteger(Rect.Top);
  Writer.WriteInteger(Rect.Right);
  Writer.WriteInteger(Rect.Bottom);
}

}  // namespace rtl
