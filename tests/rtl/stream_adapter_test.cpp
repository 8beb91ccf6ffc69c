/*
 * Tests the rtl stream routines: the adapter that makes a classlib stream out of an IStream, the
 * in-place zlib packing of a memory stream, and a rectangle stored as tagged values. The adapter
 * runs over a string-backed stream whose fields the test reads and sets directly, so an effect can
 * be checked on both sides. The packing routines replace the content of the stream they are given,
 * and each test compares that content with what went in. The rectangle tests fix the exact bytes
 * first and then read them back.
 */
#include "rtl/stream_adapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/exception.h"

using namespace rtl;
using classlib::HRESULT;

namespace {

// An IStream over a string, whose seek and resize can be told to fail.
class TStringIStream : public classlib::TInterfacedObject, public classlib::IStream {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, classlib::IStream)
 public:
  std::string Data;
  // Shared by Read, Write and Seek. SetSize does not move it, so it may lie behind the end of
  // Data; Read then delivers 0 bytes.
  uint64_t Pos = 0;
  bool SeekFails = false;
  bool SetSizeFails = false;

  HRESULT Read(void* buffer, uint32_t count, uint32_t* done) override {
    // The smaller value is taken in 64 bits before narrowing: at position 6 of 11 bytes, a request
    // for 100 gives 5.
    uint32_t n = Pos >= Data.size() ? 0 : static_cast<uint32_t>(std::min<uint64_t>(count, Data.size() - Pos));
    std::memcpy(buffer, Data.data() + Pos, n);
    Pos += n;
    if (done) *done = n;
    return classlib::S_OK;
  }
  HRESULT Write(const void* buffer, uint32_t count, uint32_t* done) override {
    // Grows the string only when the write reaches past its end, so overwriting in the middle
    // keeps the length.
    if (Pos + count > Data.size()) Data.resize(Pos + count);
    std::memcpy(Data.data() + Pos, buffer, count);
    Pos += count;
    if (done) *done = count;
    return classlib::S_OK;
  }
  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    // A move of 0 still succeeds, so the current position can be asked for while seeks fail.
    if (SeekFails && move != 0) return classlib::E_FAIL;
    // An origin that is neither SET nor CUR counts from the end: -5 over 11 bytes gives 6.
    int64_t base = origin == classlib::STREAM_SEEK_SET ? 0
                   : origin == classlib::STREAM_SEEK_CUR ? static_cast<int64_t>(Pos)
                                                         : static_cast<int64_t>(Data.size());
    Pos = static_cast<uint64_t>(base + move);
    if (newPosition) *newPosition = Pos;
    return classlib::S_OK;
  }
  HRESULT SetSize(uint64_t newSize) override {
    if (SetSizeFails) return classlib::E_FAIL;
    Data.resize(newSize);
    return classlib::S_OK;
  }
};

}  // namespace

TEST(IStreamAdapter, PassesThroughAndReportsFailures) {
  auto peer = classlib::MakeInterfaced<TStringIStream>();
  peer->Data = "hello world";
  auto stream = CreateStream(peer.Get());
  EXPECT_EQ(peer->RefCount(), 2);  // the adapter holds one reference
  EXPECT_EQ(stream->Size(), 11);
  EXPECT_EQ(stream->Seek(6, classlib::soBeginning), 6);
  // A read past the end is no error; the text is just shorter than asked for.
  EXPECT_EQ(stream->ReadString(100), "world");
  EXPECT_EQ(stream->Seek(-5, classlib::soEnd), 6);
  EXPECT_EQ(stream->Seek(-1, classlib::soCurrent), 5);
  // Lands at position 5, where the seek above stopped, and so replaces the blank.
  stream->WriteString("_");
  EXPECT_EQ(peer->Data, "hello_world");
  stream->SetSize(5);
  EXPECT_EQ(peer->Data, "hello");

  // Must come before SeekFails is set, because this move is not 0.
  stream->SetPosition(2);
  peer->SeekFails = true;  // a failing seek answers the current position
  EXPECT_EQ(stream->Seek(3, classlib::soBeginning), 2);
  peer->SetSizeFails = true;
  try {
    stream->SetSize(1);
    ADD_FAILURE();
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message(), "Error setting stream size");
  }
  try {
    stream->Seek(0, static_cast<classlib::TSeekOrigin>(7));
    ADD_FAILURE();
  } catch (const classlib::Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown seek origin");
  }
  stream.reset();
  EXPECT_EQ(peer->RefCount(), 1);
}

namespace {
// Leaves the position behind the text, so the packing routines have to work on the whole content
// wherever the position stands.
void Fill(classlib::TMemoryStream& m, const std::string& s) {
  m.Clear();
  m.WriteString(s);
}
std::string Content(classlib::TMemoryStream& m) { return std::string(m.Bytes().begin(), m.Bytes().end()); }
}  // namespace

TEST(Compression, RoundTrip) {
  for (const std::string& text : {std::string(), std::string("a"), std::string(100000, 'q'),
                                  std::string("The quick brown fox jumps over the lazy dog.\n") + std::string(3, '\0')}) {
    classlib::TMemoryStream m;
    Fill(m, text);
    ASSERT_TRUE(CompressStream(m));
    EXPECT_EQ(m.Position(), 0);
    ASSERT_GE(m.Size(), 2);
    // A zlib header announcing the best compression.
    EXPECT_EQ(m.Bytes()[0], 0x78);
    EXPECT_EQ(m.Bytes()[1], 0xDA);
    // 16 is a guess at the unpacked size; the 100000-byte text forces the output to grow beyond
    // it.
    ASSERT_TRUE(DecompressStream(m, 16));
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(Content(m), text);
  }
}

TEST(Compression, KnownStreamOfNothing) {
  // Header 78 DA, a final empty fixed block (03 00), Adler-32 of nothing (00 00 00 01).
  classlib::TMemoryStream m;
  // The length is given because the bytes contain zeros; without it the string would end after 03.
  Fill(m, std::string("\x78\xDA\x03\x00\x00\x00\x00\x01", 8));
  ASSERT_TRUE(DecompressStream(m, 0));
  EXPECT_EQ(m.Size(), 0);
}

TEST(Compression, CorruptInputIsRefusedAndLeftAlone) {
  classlib::TMemoryStream packed;
  Fill(packed, std::string(5000, 'z') + "tail");
  ASSERT_TRUE(CompressStream(packed));
  std::string good = Content(packed);

  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x55;
  std::string badChecksum = good;
  // The last byte belongs to the Adler-32 sum, so the data itself still unpacks and only the final
  // check can refuse it.
  badChecksum.back() ^= 1;
  for (const std::string& bad : {good.substr(0, good.size() - 6), flipped, badChecksum, std::string("abc"),
                                 std::string()}) {
    classlib::TMemoryStream m;
    Fill(m, bad);
    EXPECT_FALSE(DecompressStream(m, 100));
    EXPECT_EQ(Content(m), bad);  // nothing stored is lost
  }
}

TEST(Compression, OutputIsCapped) {
  classlib::TMemoryStream m;
  Fill(m, std::string(1 << 20, '\0'));
  ASSERT_TRUE(CompressStream(m));
  std::string packed = Content(m);
  // Deflate reaches about 1032 to 1 at best, so 1048576 zeros need a little over 1000 bytes.
  EXPECT_LT(packed.size(), 2000u);
  EXPECT_FALSE(DecompressStream(m, 1 << 20, (1 << 20) - 1));  // a byte too many
  EXPECT_EQ(Content(m), packed);
  EXPECT_TRUE(DecompressStream(m, 10, 1 << 20));  // exactly the cap, grown from a small guess
  EXPECT_EQ(m.Size(), 1 << 20);
}

namespace {

// Leaves the position at the end, which the rectangle test relies on when it appends "tail"
// afterwards.
std::vector<uint8_t> Bytes(classlib::TMemoryStream& s) {
  std::vector<uint8_t> b(static_cast<size_t>(s.Size()));
  s.SetPosition(0);
  if (!b.empty()) s.ReadBuffer(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

TEST(RectValues, FourTaggedIntegersInTheirSmallestForm) {
  classlib::TMemoryStream s;
  {
    // The scope destroys the writer before the bytes are compared.
    classlib::TValueWriter w(s);
    WriteRect(w, {1, -2, 300, 70000});
  }
  // int8 1, int8 -2, int16 300, int32 70000 (0x00011170)
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0x02, 0x01, 0x02, 0xFE, 0x03, 0x2C, 0x01, 0x04, 0x70, 0x11, 0x01, 0x00}));

  s.WriteString("tail");
  s.SetPosition(0);
  {
    classlib::TValueReader r(s);
    EXPECT_EQ(ReadRect(r), (TStreamRect{1, -2, 300, 70000}));
  }
  // The four values take 2 + 2 + 3 + 5 bytes. The position is checked once the reader is gone, and
  // the four bytes of "tail" must not count as read.
  EXPECT_EQ(s.Position(), 12);  // just behind the rectangle
}

TEST(RectValues, AnythingButFourIntegersIsAReadError) {
  const std::vector<std::vector<uint8_t>> bad = {
      {0x02, 0x01, 0x02, 0x02, 0x02, 0x03},                    // three values only
      {0x02, 0x01, 0x06, 0x01, 0x41, 0x02, 0x03, 0x02, 0x04},  // a text in the second place
      {0x02, 0x01, 0x02, 0x02, 0x02, 0x03, 0x04, 0x01, 0x00},  // a 32-bit value cut short
  };
  for (const auto& bytes : bad) {
    classlib::TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(0);
    classlib::TValueReader r(s);
    EXPECT_THROW(ReadRect(r), classlib::EReadError);
  }
}

}  // namespace
