// The program-file loaders on fixtures made by srec_cat, objcopy and arm-none-eabi-gcc
// (tests/data/hex/make.sh, tests/data/elf/make.sh); sizes and addresses as readelf shows them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "fpga/elf_file.h"
#include "fpga/hex_loader.h"
#include "fpga/program_loaders.h"
#include "fpga_test_support.h"

using namespace fpga;
using fpgatest::DataPath;
namespace fs = std::filesystem;

namespace {

// Narrows each 32-bit entry to one char, so only the low byte of an entry shows in the result. NUL
// entries stay in the string, which lets callers compare gaps as well as data.
std::string Text(const TDynamicLongWordArray& Image, size_t At, size_t Count) {
  std::string s;
  for (size_t i = 0; i < Count; ++i) s += static_cast<char>(Image.at(At + i));
  return s;
}

// The defaulted equality compares address and bytes together, so one EXPECT_EQ on a vector of
// chunks checks their number, order, place and content.
struct TChunk {
  int64_t Address;
  std::string Bytes;
  bool operator==(const TChunk&) const = default;
};

// Runs a chunk loader and copies what it delivers while the callback is still running, so nothing
// depends on the values pointer afterwards. Chunks that arrive before a failure are returned too;
// the loader's own verdict goes to Ok when the caller passes one.
std::vector<TChunk> ChunksOf(bool (*Loader)(const std::string&, const TChunkHandler&), const std::string& File,
                             bool* Ok = nullptr) {
  std::vector<TChunk> chunks;
  bool ok = Loader(File, [&](const uint32_t* values, int64_t count, int64_t address) {
    TChunk c{address, {}};
    for (int64_t i = 0; i < count; ++i) c.Bytes += static_cast<char>(values[i]);
    chunks.push_back(c);
  });
  if (Ok) *Ok = ok;
  return chunks;
}

// Type and Count are compared just for valid lines; in the refused cases their zeros are fillers.
struct TRecordCase {
  const char* Line;
  bool Valid;
  int Type;
  int Count;
};

// The checksum makes the byte sum of a record 0 modulo 256. For ":0100000041BE" the bytes 01 and
// 41 add up to 0x42, and 0x100 - 0x42 is 0xBE; the case ending in BF is off by one and must be
// refused. The second case shows that lower-case digits and a trailing carriage return are
// accepted.
TEST(HexRecord, DemandsEveryDigitAndTheChecksum) {
  const TRecordCase cases[] = {
      {":0100000041BE", true, 0, 1},
      {":0100000041be\r", true, 0, 1},
      {":00000001FF", true, 1, 0},
      {":00000009F7", true, 9, 0},         // an unknown type with a right checksum
      {":0100000041BF", false, 0, 0},      // checksum
      {":0100000041", false, 0, 0},        // no checksum
      {":80008000", false, 0, 0},          // count 128 without its bytes
      {":01000000", false, 0, 0},          // short
      {"0100000041BE", false, 0, 0},       // no colon
      {":0100000041BEXX", false, 0, 0},    // something after the checksum
      {":01000000G1BE", false, 0, 0},      // no digit
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    THexRecord r;
    EXPECT_EQ(r.Parse(c.Line), c.Valid) << c.Line;
    if (c.Valid) {
      EXPECT_EQ(r.RecordType, c.Type) << c.Line;
      EXPECT_EQ(static_cast<int>(r.ByteCount), c.Count) << c.Line;
    }
  }
}

class Loaders : public fpgatest::BoxesTest {
 protected:
  // Puts a small program file into the fixture's directory and returns its full path as a string,
  // the form in which the loaders take file names.
  std::string Write(const std::string& Name, const std::string& Content) {
    fpgatest::WriteText(Dir / Name, Content);
    return (Dir / Name).string();
  }
};

// Size is the end of the highest data, not the number of bytes loaded: eight bytes at 0x12340 give
// 0x12348. The eight zeros wanted at 0x2340 show that the data did not also land at its bare
// 16-bit offset, without the segment base.
TEST_F(Loaders, HexAppliesSegmentAndLinearAddresses) {
  struct TCase {
    const char* File;
    int64_t Size;
    std::vector<std::pair<size_t, std::string>> Data;
  };
  const TCase cases[] = {
      {"hex/objcopy_segment.hex", 0x12348, {{0x12340, "HIGHPART"}, {0x2340, std::string(8, '\0')}}},
      {"hex/srec_linear.hex", 0x20018, {{0x100, "LOWPART!"}, {0x20010, "HIGHPART"}}},
  };
  for (const auto& c : cases) {
    // The 0xEE fill tells entries the loader cleared from those it left alone: 0xFFFF must read 0
    // afterwards, while 0x10000 must still hold 0xEE.
    TDynamicLongWordArray image(0x30000, 0xEE);
    int64_t size = 0;
    // Starts at -1 so that the 0 expected below proves the loader sets the count itself.
    int32_t errors = -1;
    ASSERT_TRUE(LoadHexFile(DataPath(c.File), &image, size, false, errors)) << c.File;
    EXPECT_EQ(size, c.Size) << c.File;
    EXPECT_EQ(errors, 0);
    for (const auto& [at, bytes] : c.Data) EXPECT_EQ(Text(image, at, bytes.size()), bytes) << c.File;
    EXPECT_EQ(image[0xFFFF], 0u) << "the first 65536 entries are cleared";
    EXPECT_EQ(image[0x10000], 0xEEu);
  }
  EXPECT_TRUE(Boxes.empty());
}

// 600 bytes need at least three records, since one record holds at most 255. The repeating
// alphabet exposes a lost or shifted byte at a record border: entry 255 must be 'V', because 255 %
// 26 is 21.
TEST_F(Loaders, HexReadsRecordsOf255Bytes) {
  TDynamicLongWordArray image(0x20000);
  int64_t size = 0;
  int32_t errors = 0;
  ASSERT_TRUE(LoadProgramFile(DataPath("hex/srec_255.hex"), &image, size, false, errors));
  EXPECT_EQ(size, 0x10000 + 600);
  for (size_t i = 0; i < 600; ++i) ASSERT_EQ(image[0x10000 + i], static_cast<uint32_t>('A' + i % 26)) << i;
}

// With the size-only flag set the loader works out the extent without storing anything, so a null
// image is allowed. The same call with the flag off has nowhere to put the data and must fail.
TEST_F(Loaders, HexSizeOnlyPassNeedsNoImage) {
  int64_t size = 0;
  int32_t errors = 0;
  EXPECT_TRUE(LoadHexFile(DataPath("hex/srec_linear.hex"), nullptr, size, true, errors));
  EXPECT_EQ(size, 0x20018);
  EXPECT_FALSE(LoadHexFile(DataPath("hex/srec_linear.hex"), nullptr, size, false, errors));
}

TEST_F(Loaders, HexBadLinesAreCountedAndTheFirstNamed) {
  std::string file = Write("bad.hex", ":0100000041BE\n:0100010042\n\n:0100020043BA\nrubbish\n:00000001FF\n");
  TDynamicLongWordArray image(0x10000);
  int64_t size = 0;
  int32_t errors = 0;
  EXPECT_FALSE(LoadHexFile(file, &image, size, false, errors));
  EXPECT_EQ(errors, 3);
  EXPECT_EQ(size, 3);  // the good records still count
  EXPECT_EQ(Text(image, 0, 3), std::string("A\0C", 3));
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Hex File Error : Line 2",
                                             "Errors Found When Loading Hex File: bad.hex\r\r     Lines With Errors: 3"}));
}

// The image ends at 0x10000, so the part at 0x20010 does not fit and its record is counted as a
// bad line. The part at 0x100 was stored before that and stays in the image although the load
// fails.
TEST_F(Loaders, HexDataBeyondTheImageOrFourGiBIsABadLine) {
  TDynamicLongWordArray image(0x10000);
  int64_t size = 0;
  int32_t errors = 0;
  EXPECT_FALSE(LoadHexFile(DataPath("hex/srec_linear.hex"), &image, size, false, errors));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(Text(image, 0x100, 8), "LOWPART!");
  EXPECT_EQ(Boxes.front(), "Hex File Error : Line 4");

  // The first record sets the upper address half to 0xFFFF. The second then starts at 0xFFFFFFF8
  // and its 16 bytes would end at 0x100000008, past the 32-bit range. Both checksums are right, so
  // the address alone causes the error, and the size-only pass finds it without an image.
  std::string high = Write("high.hex", ":02000004FFFFFC\n:10FFF80000000000000000000000000000000000F9\n");
  EXPECT_FALSE(LoadHexFile(high, nullptr, size, true, errors));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(size, 0);
  bool ok = true;
  EXPECT_TRUE(ChunksOf(LoadHexFileInChunks, high, &ok).empty());
  EXPECT_FALSE(ok);
}

// A file that cannot be opened fails with two boxes: the first gives the full path, the summary
// just the file name. Its count is 0 because no line was read, so the return value, not the error
// count, tells the caller about the failure.
TEST_F(Loaders, HexMissingFileIsReported) {
  int64_t size = 0;
  int32_t errors = 0;
  std::string file = (Dir / "none.hex").string();
  EXPECT_FALSE(LoadHexFile(file, nullptr, size, true, errors));
  EXPECT_EQ(Boxes, (std::vector<std::string>{"File " + file + " Not Found",
                                             "Errors Found When Loading Hex File: none.hex\r\r     Lines With Errors: 0"}));
}

TEST_F(Loaders, HexChunksFollowTheSegments) {
  // The two parts lie under different upper addresses and arrive as two chunks, each with its full
  // address and without the space between them.
  EXPECT_EQ(ChunksOf(LoadHexFileInChunks, DataPath("hex/srec_linear.hex")),
            (std::vector<TChunk>{{0x100, "LOWPART!"}, {0x20010, "HIGHPART"}}));
  EXPECT_EQ(ChunksOf(LoadHexFileInChunks, DataPath("hex/objcopy_segment.hex")),
            (std::vector<TChunk>{{0x12340, "HIGHPART"}}));
  // A gap inside a segment reads 0; a last address record delivers no empty chunk.
  std::string file = Write("gap.hex", ":0100000041BE\n:0100030044B8\n:020000040001F9\n");
  // The bytes at 0 and 3 share a segment and come as one chunk of four. The explicit length 4 is
  // needed because the expected string contains NULs, at which a plain literal would end.
  EXPECT_EQ(ChunksOf(LoadHexFileInChunks, file), (std::vector<TChunk>{{0, std::string("A\0\0D", 4)}}));
  // A data record of no bytes makes no chunk.
  std::string empty = Write("empty.hex", ":00000100FF\n:00000001FF\n");
  // Starts false, so the check below proves that a file without data still counts as loaded.
  bool delivered = false;
  EXPECT_TRUE(ChunksOf(LoadHexFileInChunks, empty, &delivered).empty());
  EXPECT_TRUE(delivered);
  // A bad line delivers nothing.
  std::string bad = Write("bad.hex", ":0100000041BE\n:0100030044B9\n");
  // The first record is good, but its byte must not reach the handler either: a caller gets the
  // data of a faulty file as a whole or not at all.
  bool ok = true;
  EXPECT_TRUE(ChunksOf(LoadHexFileInChunks, bad, &ok).empty());
  EXPECT_FALSE(ok);
}

// The collector's array starts at the lowest chunk address, so a byte's index is its address minus
// BaseAddress(). Here the base is 0x100 and the array is 0x1FF18 entries long; entries between the
// chunks read 0.
TEST_F(Loaders, CollectorLaysChunksOutFromTheLowestAddress) {
  TLoadFileCallBackHelper helper(LoadProgramFileInChunks);
  ASSERT_TRUE(helper.Load(DataPath("hex/srec_linear.hex")));
  EXPECT_EQ(helper.BaseAddress(), 0x100);
  ASSERT_EQ(helper.GetData().size(), 0x20018u - 0x100u);
  EXPECT_EQ(Text(helper.GetData(), 0, 8), "LOWPART!");
  EXPECT_EQ(helper.GetData()[8], 0u);
  EXPECT_EQ(Text(helper.GetData(), 0x20010 - 0x100, 8), "HIGHPART");

  TLoadFileCallBackHelper direct(LoadProgramFileInChunks);
  const uint32_t later[] = {'b', 'c'}, earlier[] = {'x', 'y'};
  // The second chunk lies below the first and has to move the base down to 0x0E. Its bytes take
  // 0x0E and 0x0F, 0x10 is a gap, and 0x11 and 0x12 follow, giving "xy", a zero, "bc". The empty
  // chunk at address 0 must not pull the base down to 0.
  direct.AddChunk(later, 2, 0x11);
  direct.AddChunk(earlier, 2, 0x0E);
  direct.AddChunk(earlier, 0, 0x00);
  EXPECT_EQ(direct.BaseAddress(), 0x0E);
  EXPECT_EQ(Text(direct.GetData(), 0, 5), std::string("xy\0bc", 5));

  // The second data byte lands at 0x20000000, which is 512 MiB above the first. Two bytes would
  // need an array of that whole span, so the collector refuses by span and not by the amount of
  // data.
  std::string wide = Write("wide.hex", ":0100000041BE\n:020000042000DA\n:0100000042BD\n");
  TLoadFileCallBackHelper tooWide(LoadProgramFileInChunks);
  EXPECT_FALSE(tooWide.Load(wide));
  EXPECT_EQ(Boxes.back(), "The data of " + wide + " spans more than 256 MiB");
}

// The .text section takes 0x14 bytes from 0x1000, so buffer mode reports 0x1014 as the size. Chunk
// mode also delivers the section that follows at 0x1014: nine letters and their closing NUL, hence
// the length 10.
TEST_F(Loaders, ElfExecutableLoadsItsTextSection) {
  TDynamicLongWordArray image(0x10000);
  int64_t size = 0;
  int32_t errors = 0;
  ASSERT_TRUE(LoadProgramFile(DataPath("elf/prog_be.elf"), &image, size, false, errors));
  EXPECT_EQ(size, 0x1014);
  std::string text = fpgatest::ReadText(DataPath("elf/prog_be.text.bin"));
  ASSERT_EQ(text.size(), 0x14u);
  EXPECT_EQ(Text(image, 0x1000, 0x14), text);
  EXPECT_EQ(image[0x1014], 0u);  // .rodata is not copied in buffer mode

  auto chunks = ChunksOf(LoadProgramFileInChunks, DataPath("elf/prog_be.elf"));
  EXPECT_EQ(chunks, (std::vector<TChunk>{{0x1000, text}, {0x1014, std::string("quillmark\0", 10)}}));
  EXPECT_TRUE(Boxes.empty());
}

// The sections of an unlinked object have no addresses yet, so the three chunks share address 0
// and are told apart by order and length: 12, 8 and 10 bytes. Buffer mode reports the 12 bytes of
// the first one.
TEST_F(Loaders, ElfObjectDeliversTextStartupToo) {
  TDynamicLongWordArray image(0x10000);
  int64_t size = 0;
  int32_t errors = 0;
  ASSERT_TRUE(LoadElfFile(DataPath("elf/prog_be.o"), image, size, errors));
  EXPECT_EQ(size, 12);
  auto chunks = ChunksOf(LoadElfFileInChunks, DataPath("elf/prog_be.o"));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].Bytes.size(), 12u);
  EXPECT_EQ(chunks[1].Bytes.size(), 8u);
  EXPECT_EQ(chunks[2].Bytes, std::string("quillmark\0", 10));
  for (const auto& c : chunks) EXPECT_EQ(c.Address, 0);
}

TEST_F(Loaders, ElfRefusesOtherKindsAndCorruptHeaders) {
  const std::string be = fpgatest::ReadText(DataPath("elf/prog_be.elf"));
  // Offsets of the big-endian header (readelf: section headers at 0x12a8, 40 bytes each, .text is 1).
  auto put32 = [](std::string s, size_t at, uint32_t v) {
    // Writes the highest byte first, matching the file's byte order: 0x2000 becomes 00 00 20 00.
    // The string comes in by value, so the shared good file stays as it was for the next case.
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
    return s;
  };
  auto put16 = [](std::string s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v);
    return s;
  };
  // Section header 0 is the reserved empty entry, so .text's header starts one entry further, at
  // 0x12D0. The cases add 4, 16 and 20 to reach its type, file offset and size.
  const size_t text = 0x12a8 + 40;
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Reason;  // after the box's own text
  };
  std::string sixtyFour = be;
  // Byte 4 of an ELF file is its class, where 2 means 64-bit.
  sixtyFour[4] = 2;
  const char* const bigEndianOnly = "only big-endian 32-bit files are read";
  // Each case damages one thing, so the reason in the box can be matched exactly. Cutting the file
  // after nine headers and 20 bytes leaves header 9 half there. The 4 GiB case also sets the
  // section type to 8, a section without bytes in the file, so that the file-end check does not
  // answer first; 0x1000 + 0xFFFFF001 is then 0x100000001.
  const TCase invalid[] = {
      {"little endian", fpgatest::ReadText(DataPath("elf/prog_le.elf")), "it is little-endian; "},
      {"64-bit class", sixtyFour, "it is no 32-bit ELF file; "},
      {"header cut short", be.substr(0, 40), "it ends inside its header"},
      {"section headers beyond the file", put32(be, 32, 0x2000),
       "the header of section 0 lies beyond the end of the file"},
      {"section headers cut short", be.substr(0, 0x12a8 + 40 * 9 + 20),
       "the header of section 9 lies beyond the end of the file"},
      {"section header entries too small", put16(be, 46, 8), "its section headers are 8 bytes long, not 40"},
      {"section data beyond the file", put32(be, text + 16, 0x10000),
       "the data of section 1 lies beyond the end of the file"},
      {"section size past 4 GiB", put32(put32(be, text + 4, 8), text + 20, 0xFFFFF001),
       "section 1 ends beyond the 32-bit address space"},
      {"section name beyond the name table", put32(be, text, 0x5000),
       "the name of section 1 lies outside the name table"},
  };
  for (const auto& c : invalid) {
    Boxes.clear();
    TElfFile elf("x.elf");
    EXPECT_FALSE(elf.LoadFromBytes(c.Bytes)) << c.Name;
    std::string reason = c.Reason;
    // A trailing blank in Reason marks the cases whose message goes on with the shared sentence
    // about supported files.
    if (reason.back() == ' ') reason += bigEndianOnly;  // the two kinds the loader does not read
    EXPECT_EQ(Boxes, std::vector<std::string>{"x.elf is not an valid ELF file: " + reason}) << c.Name;
  }
  Boxes.clear();
  TElfFile notElf("x.elf");
  EXPECT_FALSE(notElf.LoadFromBytes("hello"));
  EXPECT_FALSE(notElf.LoadFromBytes(""));
  EXPECT_EQ(Boxes, (std::vector<std::string>{"x.elf is not an ELF file", "x.elf is not an ELF file"}));

  // A failed load counts one error, as the boxes show one: the reason, then the summary.
  Boxes.clear();
  TDynamicLongWordArray image(0x10000);
  int64_t size = 0;
  int32_t errors = 0;
  EXPECT_FALSE(LoadElfFile(DataPath("elf/prog_le.elf"), image, size, errors));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(Boxes, (std::vector<std::string>{
                       DataPath("elf/prog_le.elf") + " is not an valid ELF file: it is little-endian; " + bigEndianOnly,
                       "Errors Found When Loading Elf File: prog_le.elf\r\r"}));
  Boxes.clear();
  errors = 0;
  // The image has entries 0 to 0xFFF, so .text at 0x1000 starts just past its end.
  TDynamicLongWordArray small(0x1000);
  EXPECT_FALSE(LoadElfFile(DataPath("elf/prog_be.elf"), small, size, errors));  // .text lies beyond it
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(Boxes, (std::vector<std::string>{
                       DataPath("elf/prog_be.elf") + ": section .text at 0x1000 (20 bytes) lies beyond the image of "
                                                     "4096 bytes",
                       "Errors Found When Loading Elf File: prog_be.elf\r\r"}));
  // a good load counts none
  EXPECT_TRUE(LoadElfFile(DataPath("elf/prog_be.elf"), image, size, errors));
  // The failed load before left errors at 1, so 0 here shows that the loader resets the count.
  EXPECT_EQ(errors, 0);
}

// Names are offsets into the name table, so they can be read once Load has found that table; it
// lists its own name, .shstrtab, as well. The order of Sections() is by address, not the order of
// the headers in the file.
TEST_F(Loaders, SectionsAreNamedByTheHeadersNameTable) {
  TElfFile elf(DataPath("elf/prog_be.elf"));
  ASSERT_TRUE(elf.Load());
  ASSERT_NE(elf.NameTable(), nullptr);
  std::vector<std::string> names;
  for (const auto& s : elf.Sections()) names.push_back(s->Name());
  EXPECT_NE(std::find(names.begin(), names.end(), ".text"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), ".shstrtab"), names.end());
  EXPECT_EQ(elf.Sections().front()->sh_addr, 0u);
  EXPECT_EQ(elf.Sections().back()->sh_addr, 0x2020u);  // sorted by address
}

// The upper-case extension shows that case does not matter. The ELF file named .bin is recognised
// by its first bytes, and raw.dat, which matches neither way, is taken as plain bytes from address
// 0.
TEST_F(Loaders, DispatchGoesByExtensionThenMagic) {
  fs::copy_file(DataPath("hex/srec_linear.hex"), Dir / "image.HEX");
  fs::copy_file(DataPath("elf/prog_be.elf"), Dir / "prog.bin");
  std::string raw = Write("raw.dat", "RAW");
  TDynamicLongWordArray image(0x30000);
  int64_t size = 0;
  int32_t errors = 0;
  ASSERT_TRUE(LoadProgramFile((Dir / "image.HEX").string(), &image, size, false, errors));
  EXPECT_EQ(size, 0x20018);
  EXPECT_TRUE(IsElfFile((Dir / "prog.bin").string()));
  ASSERT_TRUE(LoadProgramFile((Dir / "prog.bin").string(), &image, size, false, errors));
  EXPECT_EQ(size, 0x1014);
  EXPECT_FALSE(IsElfFile(raw));
  ASSERT_TRUE(LoadProgramFile(raw, &image, size, false, errors));
  EXPECT_EQ(size, 3);
  EXPECT_EQ(Text(image, 0, 3), "RAW");
  EXPECT_EQ(ChunksOf(LoadProgramFileInChunks, raw), (std::vector<TChunk>{{0, "RAW"}}));
  EXPECT_EQ(FileSizeOf(raw), 3);
  EXPECT_EQ(FileSizeOf((Dir / "none").string()), -1);
}

TEST_F(Loaders, BinaryFailsWhenItCannotBeRead) {
  TDynamicLongWordArray image(16);
  int64_t size = 0;
  int32_t errors = 0;
  // Unlike the hex loader, the binary loader shows no box when the file does not exist; the caller
  // just gets false.
  EXPECT_FALSE(LoadBinFile((Dir / "none.bin").string(), image, size, errors));
  EXPECT_TRUE(Boxes.empty());
  // A pipe is there but gives no file to read (and must not hang the load).
  ASSERT_EQ(mkfifo((Dir / "pipe.bin").c_str(), 0600), 0);
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // so here. The loader therefore has to refuse it before a blocking open.
  EXPECT_FALSE(LoadBinFile((Dir / "pipe.bin").string(), image, size, errors));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Errors Found When Loading Bin File: pipe.bin\r\r    Number of Errors: 1"});
  // One byte more than the 16 entries of the image: the load must fail instead of cutting the file
  // short.
  std::string big = Write("big.bin", std::string(17, 'x'));
  EXPECT_FALSE(LoadBinFile(big, image, size, errors));  // more bytes than the image
}

}  // namespace
