/*
 * Turns a big-endian 32-bit ELF file into a list of sections with their own copies of the bytes,
 * then hands the code to the caller. Load maps the file and passes it to LoadFromBytes, which
 * checks each offset against the file size, picks the name table and sorts the sections by
 * address. After a successful load, CopyTextToImage stores the code in an image, or
 * DeliverSections passes code and constants to a handler. The two functions at the end wrap these
 * steps and add a closing error box.
 */
#include "fpga/elf_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "classlib/file_sysutils.h"
#include "classlib/exception.h"
#include "fpga/mapped_file.h"
#include "classlib/sysutils.h"
#include "rtl/message_dialogs.h"

namespace fpga {

namespace {

// The sizes the 32-bit ELF format gives its file header and a section header. The fixed offsets
// read in LoadFromBytes stay within them; the last header field, at 50, ends at byte 52.
constexpr size_t cHeaderSize = 52;
constexpr size_t cSectionHeaderSize = 40;
// One past the highest 32-bit address, so a section may end exactly there.
constexpr uint64_t cAddressLimit = uint64_t(1) << 32;
// A NOBITS section delivered as a chunk is made of zeros held in memory: keep that bounded.
constexpr uint64_t cMaxNoBitsChunk = uint64_t(64) << 20;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The bytes are widened to unsigned before shifting, because a byte of 0x80 or more shifted by 24
// does not fit a signed int. The bytes 12 34 56 78 (hex) give 0x12345678.
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The literal is in two pieces because E is a hex digit and would otherwise be read as part of the
// \x escape.
bool HasElfMagic(std::string_view Bytes) { return Bytes.size() >= 4 && Bytes.substr(0, 4) == "\x7F" "ELF"; }

}  // namespace

// sh_name is an offset into the name table. A name without a closing zero ends with the table;
// without a table, or with an offset outside it, the name is empty.
std::string TSection::Name() const {
  const TSection* table = FOwner ? FOwner->NameTable() : nullptr;
  if (!table || sh_name >= table->Bytes.size()) return {};
  const char* start = reinterpret_cast<const char*>(table->Bytes.data()) + sh_name;
  size_t room = table->Bytes.size() - sh_name;
  return std::string(start, strnlen(start, room));
}

// The type is tested by bits, not compared: types 1 (PROGBITS) and 8 (NOBITS) pass, and so does a
// type such as 3, while 2 and 4 do not. The ALLOC flag then keeps out sections that take no memory
// in the running program.
bool TSection::Loadable() const { return sh_size != 0 && (sh_type & 9) != 0 && (sh_flags & SHF_ALLOC) != 0; }

bool TElfFile::Invalid(const std::string& Reason) const {
  rtl::ShowError(FFileName + " is not an valid ELF file: " + Reason);
  return false;
}

// The mapping ends with this call. That is enough, since LoadFromBytes copies the section bytes
// and keeps no pointer into the file.
bool TElfFile::Load() {
  if (!classlib::FileExists(FFileName)) return false;
  try {
    TMappedFile file(FFileName);
    return LoadFromBytes(file.Bytes());
  } catch (const classlib::EFOpenError& e) {
    rtl::ShowError(e.Message());
    return false;
  }
}

bool TElfFile::LoadFromBytes(std::string_view Bytes) {
  // The name table points into FSections, so both are reset together. After a False the list can
  // hold the sections read before the error and is not to be used.
  FSections.clear();
  FNameTable = nullptr;
  if (!HasElfMagic(Bytes)) {
    rtl::ShowError(FFileName + " is not an ELF file");
    return false;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(Bytes.data());
  // Held in 64 bits so that the sums of 32-bit offsets and sizes below cannot wrap round and pass
  // the checks.
  const uint64_t size = Bytes.size();
  // Only 32-bit (class 1) big-endian (encoding 2) files are read: anything else would read as garbage.
  if (size < cHeaderSize) return Invalid("it ends inside its header");
  if (data[4] != 1) return Invalid("it is no 32-bit ELF file; only big-endian 32-bit files are read");
  if (data[5] == 1) return Invalid("it is little-endian; only big-endian 32-bit files are read");
  if (data[5] != 2) return Invalid("its byte order is unknown; only big-endian 32-bit files are read");
  uint32_t e_shoff = Be32(data + 32);
  uint16_t e_shentsize = Be16(data + 46), e_shnum = Be16(data + 48), e_shstrndx = Be16(data + 50);
  // Longer headers are accepted: e_shentsize is the step from one to the next, and the first 40
  // bytes of each are read.
  if (e_shnum && e_shentsize < cSectionHeaderSize)
    return Invalid("its section headers are " + std::to_string(e_shentsize) + " bytes long, not 40");
  for (uint32_t i = 0; i < e_shnum; ++i) {
    uint64_t at = uint64_t(e_shoff) + uint64_t(e_shentsize) * i;
    if (at + cSectionHeaderSize > size)
      return Invalid("the header of section " + std::to_string(i) + " lies beyond the end of the file");
    auto section = std::make_unique<TSection>(this);
    const uint8_t* h = data + at;
    section->sh_name = Be32(h);
    section->sh_type = Be32(h + 4);
    section->sh_flags = Be32(h + 8);
    section->sh_addr = Be32(h + 12);
    section->sh_offset = Be32(h + 16);
    section->sh_size = Be32(h + 20);
    section->sh_link = Be32(h + 24);
    section->sh_info = Be32(h + 28);
    section->sh_addralign = Be32(h + 32);
    section->sh_entsize = Be32(h + 36);
    // A NOBITS section has a size but no bytes in the file, so its offset and size are not held
    // against the file's length.
    if (section->sh_type != SHT_NOBITS) {
      if (uint64_t(section->sh_offset) + section->sh_size > size)
        return Invalid("the data of section " + std::to_string(i) + " lies beyond the end of the file");
      section->Bytes.assign(data + section->sh_offset, data + section->sh_offset + section->sh_size);
    }
    if (section->Loadable() && uint64_t(section->sh_addr) + section->sh_size > cAddressLimit)
      return Invalid("section " + std::to_string(i) + " ends beyond the 32-bit address space");
    FSections.push_back(std::move(section));
  }
  // The table the header names, when it is a string table; else the first string table.
  if (e_shstrndx < FSections.size() && FSections[e_shstrndx]->sh_type == SHT_STRTAB)
    FNameTable = FSections[e_shstrndx].get();
  for (size_t i = 0; !FNameTable && i < FSections.size(); ++i)
    if (FSections[i]->sh_type == SHT_STRTAB) FNameTable = FSections[i].get();
  for (size_t i = 0; i < FSections.size(); ++i)
    if (FSections[i]->Loadable() && FNameTable && FSections[i]->sh_name >= FNameTable->Bytes.size())
      return Invalid("the name of section " + std::to_string(i) + " lies outside the name table");
  // The sort comes last because e_shstrndx and the section numbers in the messages count in file
  // order. Moving the owning pointers does not move the sections, so FNameTable stays valid.
  // Sections at the same address keep their file order.
  std::stable_sort(FSections.begin(), FSections.end(),
                   [](const auto& a, const auto& b) { return a->sh_addr < b->sh_addr; });
  return true;
}

bool TElfFile::CopyTextToImage(TDynamicLongWordArray& Image, int64_t& Size) const {
  // Size becomes the highest end address, not the sum of the lengths: sections at 0x0 to 0x100 and
  // 0x400 to 0x480 give 0x480. Each image element holds one byte. On False, earlier sections are
  // already in the image.
  Size = 0;
  for (const auto& s : FSections) {
    if (!s->Loadable() || !classlib::SameText(s->Name(), ".text")) continue;
    uint64_t end = uint64_t(s->sh_addr) + s->sh_size;
    if (end > Image.size()) {
      char where[64];
      std::snprintf(where, sizeof where, " at 0x%X (%u bytes)", s->sh_addr, s->sh_size);
      rtl::ShowError(FFileName + ": section " + s->Name() + where + " lies beyond the image of " +
                     std::to_string(Image.size()) + " bytes");
      return false;
    }
    for (uint64_t j = 0; j < s->sh_size; ++j) Image[s->sh_addr + j] = s->ByteAt(j);
    Size = std::max<int64_t>(Size, static_cast<int64_t>(end));
  }
  return true;
}

void TElfFile::DeliverSections() const {
  if (!FHandler) return;
  std::vector<uint32_t> values;
  for (const auto& s : FSections) {
    if (!s->Loadable()) continue;
    std::string name = s->Name();
    // Both tests ask whether the name starts with the text, so ".text.init" passes. Case counts
    // here, unlike in CopyTextToImage.
    if (name.rfind(".text", 0) != 0 && name.rfind(".rodata", 0) != 0) continue;
    if (s->sh_type == SHT_NOBITS && s->sh_size > cMaxNoBitsChunk) continue;
    // The buffer is filled anew for each section, so the handler must copy what it wants to keep.
    // Zeros stand for the bytes a NOBITS section does not store.
    values.assign(s->sh_size, 0);
    for (size_t j = 0; j < s->Bytes.size() && j < values.size(); ++j) values[j] = s->Bytes[j];
    FHandler(values.data(), static_cast<int64_t>(values.size()), s->sh_addr);
  }
}

// ---------------------------------------------------------------- wrappers

namespace {
void ShowElfErrors(const std::string& FileName) {
  rtl::ShowError("Errors Found When Loading Elf File: " + classlib::ExtractFileName(FileName) + "\r\r");
}
}  // namespace

bool LoadElfFile(const std::string& FileName, TDynamicLongWordArray& Image, int64_t& Size, int32_t& ErrorCount) {
  Size = 0;
  ErrorCount = 0;
  TElfFile elf(FileName);
  // The image is touched only after the whole file has passed its checks.
  if (!elf.Load() || !elf.CopyTextToImage(Image, Size)) {
    // One error: the file, or a section of it, could not be taken (the box before says which).
    ErrorCount = 1;
    ShowElfErrors(FileName);
    return false;
  }
  return true;
}

bool LoadElfFileInChunks(const std::string& FileName, const TChunkHandler& Handler) {
  TElfFile elf(FileName, Handler);
  if (!elf.Load()) {
    ShowElfErrors(FileName);
    return false;
  }
  elf.DeliverSections();
  return true;
}

}  // namespace fpga
