#pragma once
// Big-endian 32-bit ELF files: the section headers and the bytes of the sections.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/object.h"
#include "fpga/program_loaders.h"

namespace fpga {

class TElfFile;

inline constexpr uint32_t SHT_STRTAB = 3;
inline constexpr uint32_t SHT_NOBITS = 8;
inline constexpr uint32_t SHF_ALLOC = 2;

class TSection : public classlib::TObject {
 public:
  explicit TSection(TElfFile* Owner) : FOwner(Owner) {}

  uint32_t sh_name = 0, sh_type = 0, sh_flags = 0, sh_addr = 0, sh_offset = 0, sh_size = 0, sh_link = 0,
           sh_info = 0, sh_addralign = 0, sh_entsize = 0;
  // The section's bytes; empty for a NOBITS section, whose bytes all read 0.
  std::vector<uint8_t> Bytes;

  std::string Name() const;
  bool Loadable() const;
  uint8_t ByteAt(uint64_t Index) const { return Index < Bytes.size() ? Bytes[Index] : 0; }

 private:
  TElfFile* FOwner;
};

class TElfFile : public classlib::TObject {
 public:
  explicit TElfFile(const std::string& FileName, TChunkHandler Handler = {})
      : FFileName(FileName), FHandler(std::move(Handler)) {}

  // Reads the file; False with an error box for a file that is no big-endian 32-bit ELF file or whose
  // headers or sections lie outside it (a missing file fails without a box).
  bool Load();
  bool LoadFromBytes(std::string_view Bytes);
  // Stores every loadable ".text" section; False (with a box naming it) when one lies beyond the image.
  bool CopyTextToImage(TDynamicLongWordArray& Image, int64_t& Size) const;
  // Hands every loadable section named ".text..." or ".rodata..." to the chunk handler, in address order.
  void DeliverSections() const;

  const std::vector<std::unique_ptr<TSection>>& Sections() const { return FSections; }
  const TSection* NameTable() const { return FNameTable; }

 private:
  // The " is not an valid ELF file" box, with the reason after it; False.
  bool Invalid(const std::string& Reason) const;

  std::string FFileName;
  TChunkHandler FHandler;
  std::vector<std::unique_ptr<TSection>> FSections;
  const TSection* FNameTable = nullptr;
};

}  // namespace fpga
