#pragma once
// The in-system SPI flash of a Xilinx device, reached through an SPI access core loaded into the device:
// every SPI command is one data scan under instruction 3, opened by the marker "BAADF00D". The geometry
// comes from the driver's "ISF_" device parameters.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "classlib/object.h"
#include "rtl/device_interfaces.h"

namespace fpga {

class TInSystemFlashController : public classlib::TObject {
 public:
  // Reads the geometry, which may download the SPI access core.
  explicit TInSystemFlashController(rtl::IOrlixDriver* Driver);

  bool EraseAll();
  // Count blocks from the block address First, a block address step apart.
  bool EraseBlocks(int32_t FirstBlockAddress, int32_t Count);
  bool ProgramFile(const std::string& FileName, int32_t StartAddress);

  // Command and Data are hexadecimal texts; the answer is the decoded response (empty without a channel).
  std::string SpiCommand(const std::string& Command, const std::string& Data);
  bool OpenFlashChannel();
  void CloseFlashChannel();
  uint8_t ReadFlashStatus();
  bool FlashIsReady();
  bool DefaultPageMode();
  std::string SpiCoreFileName();
  bool DownloadSpiCore();
  bool PrepareSpiCore();
  bool ReadGeometry();
  // The page's content as hexadecimal text, page size × 2 digits.
  std::string ReadPage(int32_t PageAddress);
  void WritePage(int32_t PageAddress, const std::string& Data);
  bool LoadFlashImage(const std::string& FileName);
  const std::vector<uint8_t>& Image() const { return FImage; }
  static void PostFlashMessage(const std::string& Text);

  int32_t PageSize() const { return FPageSize; }
  int32_t BlockSize() const { return FBlockSize; }
  int32_t BlocksPerSector() const { return FBlocksPerSector; }
  // A geometry every operation can work with: nothing is zero or negative.
  bool GeometryComplete() const;
  int64_t FlashBytes() const;

 private:
  // False (with the box) when the geometry cannot serve an operation.
  bool CheckGeometry();

  classlib::IPtr<rtl::IOrlixDriver> FDriver;
  std::string FMarker = "BAADF00D";
  int32_t FSectors = 0, FBlocks = 0, FSectorsPerBitstream = 0, FPagesPerSector = 0, FPagesPerBlock = 0;
  int32_t FBlockStep = 0, FPageStep = 0, FPageSize = 0, FBlocksPerSector = 0, FBlockSize = 0;
  uint8_t FDensity = 0;
  bool FGeometryRead = false, FUnsupportedShown = false;
  std::vector<uint8_t> FImage;
  classlib::IPtr<rtl::IJTagChannel> FChannel;  // while a connection is open
  int32_t FIndex = 0;
};

}  // namespace fpga
