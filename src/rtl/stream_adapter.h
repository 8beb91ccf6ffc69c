#pragma once
// Stream services: a class-library stream over a peer's IStream, and in-place zlib compression of memory
// streams.

#include <cstdint>
#include <memory>

#include "classlib/com_stream.h"
#include "classlib/stream.h"
#include "classlib/value_stream.h"

namespace rtl {

// Holds one reference to the IStream. Seek maps the three origins (another raises "Unknown seek origin");
// when the IStream's seek fails the current position is returned instead. Read and Write return the counts
// the IStream reports; a failing SetSize raises "Error setting stream size".
class TIStreamAdapter : public classlib::TStream {
  QL_DECLARE_CLASS(TIStreamAdapter)
 public:
  explicit TIStreamAdapter(classlib::IStream* stream) : FStream(stream) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, classlib::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  classlib::IStream* Stream() const { return FStream.Get(); }

 private:
  classlib::IPtr<classlib::IStream> FStream;
};

std::unique_ptr<TIStreamAdapter> CreateStream(classlib::IStream* S);

// The largest output DecompressStream produces unless told otherwise.
constexpr int64_t cMaxDecompressedSize = int64_t{256} << 20;

// Replaces the whole content with its zlib form (best compression) and rewinds; False, content untouched,
// on failure.
bool CompressStream(classlib::TMemoryStream& AStream);
// Replaces the whole content, a zlib stream, with what it holds and rewinds; AEstimatedSize is the first
// guess of the output size. False, content untouched, for corrupt or truncated input or an output beyond
// AMaxSize.
bool DecompressStream(classlib::TMemoryStream& AStream, int64_t AEstimatedSize,
                      int64_t AMaxSize = cMaxDecompressedSize);

// A rectangle as component properties stream it: four tagged integers, Left, Top, Right, Bottom.
struct TStreamRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TStreamRect&, const TStreamRect&) = default;
};
// Raises EReadError "Stream read error" for a value that is no integer or a stream that ends early.
TStreamRect ReadRect(classlib::TValueReader& Reader);
void WriteRect(classlib::TValueWriter& Writer, const TStreamRect& Rect);

}  // namespace rtl
