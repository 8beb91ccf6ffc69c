/*
 * Erases and programs the SPI flash inside the device over JTAG. Construction reads the geometry
 * once, and EraseBlocks, EraseAll and ProgramFile turn back unless it is complete. A run then
 * checks that the access core answers, opens the flash channel, sends its commands through
 * SpiCommand and leaves the cleanup to TRunEnd. The core check opens and closes a connection
 * through the same member FChannel, so it has to come before the run opens its own. Erasing takes
 * block addresses in steps from the geometry, whereas ProgramFile takes a plain byte offset.
 */
#include "fpga/in_system_flash.h"

#include <algorithm>
#include <optional>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "fpga/process_flow.h"
#include "fpga/program_loaders.h"
#include "fpga/serial_vector_processor.h"
#include "fpga/xilinx_jtag.h"
#include "rtl/folders.h"
#include "rtl/message_dialogs.h"
#include "rtl/number_format.h"
#include "rtl/progress.h"

namespace fpga {

using classlib::IPtr;
using classlib::OleCheck;

namespace {

// OpenFlashChannel loads 2 once per connection, and SpiCommand loads 3 before each of its scans.
constexpr uint32_t cSpiInstruction = 3, cFlashInstruction = 2;

// The last six of the eight upper-case hexadecimal digits.
std::string Address6(int64_t Address) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(Address));
  // 0x1000200 gives "01000200" and so "000200": the top byte is lost without notice, so callers
  // have to keep addresses at or below 0xFFFFFF.
  return std::string(text + 2);
}

// -1 marks a character that is no hexadecimal digit; ReadFlashStatus turns it into status 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

double Seconds(int64_t Start) { return static_cast<double>(FlowTicks() - Start) / 1000.0; }
// Kilobits per second; no time measured gives 0.
double Rate(double Bits, double Seconds) { return Seconds > 0 ? Bits / Seconds / 1000.0 : 0.0; }

// Cleans up an erase or programming run on every way out.
struct TRunEnd {
  TInSystemFlashController* Controller;
  // Each flag is set only after its step has succeeded, so that the destructor undoes just what
  // was begun.
  bool Progress = false, Connected = false;
  TRunEnd(TInSystemFlashController* C) : Controller(C) { rtl::BeginHourGlass(); }
  ~TRunEnd() {
    if (Progress) rtl::EndProgress();
    if (Connected) Controller->CloseFlashChannel();
    rtl::EndHourGlass();
  }
};

}  // namespace

// The object is constructed even when the geometry cannot be read; FGeometryRead then stays false
// and CheckGeometry turns erase and programming calls away.
TInSystemFlashController::TInSystemFlashController(rtl::IOrlixDriver* Driver) : FDriver(Driver) {
  FGeometryRead = ReadGeometry();
}

std::string TInSystemFlashController::SpiCommand(const std::string& Command, const std::string& Data) {
  // One scan carries the marker, the command, the data and a closing "0" digit at four bits each:
  // "D7" with eight zero digits makes 8 + 2 + 8 + 1 = 19 digits, or 76 bits.
  std::string t = FMarker + Command + Data + "0";
  std::string bits = rtl::HexStringToBinaryString(t, static_cast<int>(t.size()) * 4);
  std::reverse(bits.begin(), bits.end());  // the last bit of the text goes first
  IPtr<rtl::IJTagChannel> channel = GetJTagChannelForDriver(FDriver.Get());
  if (!channel) return {};
  int32_t index = GetJTagIndexForDriver(FDriver.Get());
  OleCheck(channel->LoadIR_In(cSpiInstruction, index));
  OleCheck(channel->MoveFromStateToState(rtl::RUN_TEST_IDLE, rtl::SHIFT_DR));
  std::string captured;
  OleCheck(channel->ShiftDR_String_InOut(bits, index, captured));
  // The capture arrives in the order of transmission, so it is reversed as the request was. The
  // added "1" ends up last and the first 31 characters are dropped: a capture of 76 bits leaves 77
  // - 31 = 46.
  std::string response = "1" + captured;
  std::reverse(response.begin(), response.end());
  response = response.size() > 31 ? response.substr(31) : std::string();
  OleCheck(channel->NextState(true));
  OleCheck(channel->NextState(false));
  return rtl::BinaryStringToHexString(response);
}

bool TInSystemFlashController::OpenFlashChannel() {
  FChannel = GetJTagChannelForDriver(FDriver.Get());
  if (!FChannel) return false;
  FIndex = GetJTagIndexForDriver(FDriver.Get());
  bool opened = false;
  OleCheck(FChannel->OpenChannel(opened));
  OleCheck(FChannel->FlushJTAGBuffer());
  JTagWaitMilliseconds(40);
  OleCheck(FChannel->ForceToState(rtl::RUN_TEST_IDLE));
  OleCheck(FChannel->LoadIR_In(cFlashInstruction, FIndex));
  return true;
}

void TInSystemFlashController::CloseFlashChannel() {
  if (!FChannel) return;
  // The member gives the channel up before CloseChannel can raise, so a failed close is not tried
  // a second time.
  IPtr<rtl::IJTagChannel> channel = std::move(FChannel);
  OleCheck(channel->CloseChannel());
}

uint8_t TInSystemFlashController::ReadFlashStatus() {
  std::string response = SpiCommand("D7", "00000000");
  // Status 0 stands for a missing or unreadable answer; it lacks bit 0x80, so FlashIsReady takes
  // it as not ready.
  if (response.size() < 5) return 0;
  int high = HexValue(response[3]), low = HexValue(response[4]);
  return high < 0 || low < 0 ? 0 : static_cast<uint8_t>(high << 4 | low);
}

namespace {
// The status over a short connection of its own; nullopt without a channel.
std::optional<uint8_t> StatusOnce(TInSystemFlashController& C) {
  if (!C.OpenFlashChannel()) return std::nullopt;
  uint8_t status = 0;
  try {
    status = C.ReadFlashStatus();
  } catch (...) {
    C.CloseFlashChannel();
    throw;
  }
  C.CloseFlashChannel();
  return status;
}
}  // namespace

bool TInSystemFlashController::FlashIsReady() {
  std::optional<uint8_t> status = StatusOnce(*this);
  // Bit 0x80 must be set and the bits under 0x3C must equal the density from the driver. With
  // FDensity 0x1C, a status of 0x9C passes, 0x1C fails the first test and 0xAC the second.
  return status && (*status & 0x80) != 0 && (*status & 0x3C) == FDensity;
}

bool TInSystemFlashController::DefaultPageMode() {
  std::optional<uint8_t> status = StatusOnce(*this);
  return status && (*status & 0x01) == 0;
}

std::string TInSystemFlashController::SpiCoreFileName() {
  std::string base;
  OleCheck(FDriver->GetBaseName(base));
  std::string folder = rtl::SpecialFolder_QuorinSystem();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + base + "_spi.cor";
}

bool TInSystemFlashController::DownloadSpiCore() {
  std::string core = SpiCoreFileName();
  if (!classlib::FileExists(core)) return false;
  PostFlashMessage("Downloading SPI Access Core...");
  IPtr<rtl::IOrlixDevice> device;
  OleCheck(FDriver->GetOrlixDevice(device));
  // The result of the download is not looked at; what counts is whether the flash then answers
  // through the core with the expected density.
  DownloadViaJTAG(device.Get(), core, true, false);
  return FlashIsReady();
}

bool TInSystemFlashController::PrepareSpiCore() {
  bool downloaded = false;
  // A core that already answers is kept, so the device is reset and loaded only when the status
  // test fails.
  if (!FlashIsReady()) {
    downloaded = DownloadSpiCore();
    if (!downloaded) rtl::ShowError("Failed to download SPI Access Core");
  }
  if (FlashIsReady()) return true;
  rtl::ShowError("Failed to verify status of downloaded SPI Access Core");
  return downloaded;
}

bool TInSystemFlashController::ReadGeometry() {
  try {
    if (!FDriver) throw classlib::Exception("no driver");
    auto text = [&](const char* Name) {
      std::string value;
      OleCheck(FDriver->GetDeviceParameter(Name, value));
      return value;
    };
    auto number = [&](const char* Name) { return classlib::StrToInt(classlib::Trim(text(Name))); };
    FSectors = number("ISF_Sectors");
    FBlocks = number("ISF_Blocks");
    FSectorsPerBitstream = number("ISF_SectorsPerBitstream");
    FPagesPerSector = number("ISF_PagesPerSectors");
    FPagesPerBlock = number("ISF_PagesPerBlocks");
    FBlockStep = number("ISF_BaseBlockAddr");
    FPageStep = number("ISF_BasePageAddr");
    int32_t density = 0;
    if (!classlib::TryStrToInt(classlib::Trim(text("ISF_MaskMemSize")), density) || density < 0 || density > 255)
      throw classlib::Exception("Failed to convert string to byte");
    // FlashIsReady compares against FDensity, so it has to be set before the first status is asked
    // for below.
    FDensity = static_cast<uint8_t>(density);
    if (FPagesPerBlock == 0) throw classlib::Exception("no pages per block");
    // 256 pages per sector and 8 per block give 32 blocks per sector. Fewer pages in a sector than
    // in a block give 0, which GeometryComplete rejects.
    FBlocksPerSector = FPagesPerSector / FPagesPerBlock;
    // The page size depends on a status bit, so the core has to answer first. This way out shows
    // no "Unsupported Device" box and leaves that to CheckGeometry at the first operation.
    if (!FlashIsReady() && !DownloadSpiCore()) return false;
    FPageSize = number(DefaultPageMode() ? "ISF_PageSize" : "ISF_PageSizeP2Mode");
    FBlockSize = FPageSize * FPagesPerBlock;
    if (!GeometryComplete()) throw classlib::Exception("incomplete geometry");
    return true;
  } catch (...) {
    FUnsupportedShown = true;
    rtl::ShowError("Unsupported Device");
    return false;
  }
}

bool TInSystemFlashController::GeometryComplete() const {
  // FBlockSize needs no test of its own, being the product of two tested values.
  return FSectors > 0 && FPagesPerSector > 0 && FPagesPerBlock > 0 && FBlockStep > 0 && FPageStep > 0 &&
         FPageSize > 0 && FBlocksPerSector > 0;
}

int64_t TInSystemFlashController::FlashBytes() const {
  // The first factor is widened so that the whole product is worked out in 64 bits.
  return int64_t(FSectors) * FPagesPerSector * FPageSize;
}

bool TInSystemFlashController::CheckGeometry() {
  // A geometry that did not read would divide by a zero page size and address nothing sensible.
  if (FGeometryRead && GeometryComplete()) return true;
  // The flag is shared with ReadGeometry, so one controller shows this box once, however many
  // operations are refused.
  if (!FUnsupportedShown) rtl::ShowError("Unsupported Device");
  FUnsupportedShown = true;
  return false;
}

bool TInSystemFlashController::EraseBlocks(int32_t FirstBlockAddress, int32_t Count) {
  if (!CheckGeometry()) return false;
  // Six address digits wrap past the flash's end and would erase its start: refuse before sending.
  int64_t firstBlock = FirstBlockAddress / FBlockStep;
  // With a block step of 4096, address 8192 and Count 3, the first block is 2 and the last address
  // 16384. A Count of 0 is taken as 1 here so that the last address does not fall below the first.
  int64_t lastAddress = int64_t(FirstBlockAddress) + int64_t(std::max(Count, 1) - 1) * FBlockStep;
  if (FirstBlockAddress < 0 || Count < 0 || (firstBlock + Count) * FBlockSize > FlashBytes() ||
      lastAddress > 0xFFFFFF) {
    rtl::ShowError(classlib::Format("Blocks %d to %d lie beyond the In System Flash",
                                    {int64_t(firstBlock), int64_t(firstBlock + Count - 1)}));
    return false;
  }
  if (!PrepareSpiCore()) return false;
  TRunEnd end(this);
  rtl::BeginProgress("Erasing In System Flash Via JTag...", Count);
  end.Progress = true;
  int64_t start = FlowTicks();
  if (!OpenFlashChannel()) return false;
  end.Connected = true;
  // Both commands go out before the first block erase, each followed by its own wait. The waits
  // are fixed times; the status is not polled here or in the loop.
  SpiCommand("3D2A7FCF", "");
  JTagWaitMilliseconds(100);
  SpiCommand("3D2A7FFC", "");
  JTagWaitMilliseconds(100);
  for (int32_t i = 0; i < Count; ++i) {
    SpiCommand("50" + Address6(int64_t(FirstBlockAddress) + int64_t(i) * FBlockStep) + "00", "");
    JTagWaitMilliseconds(100);
    rtl::StepProgress();
  }
  double seconds = Seconds(start);
  PostFlashMessage(classlib::Format("Erase Completed in %f Seconds at %f K Bits/Sec",
                                    {seconds, Rate(double(FBlockSize) * Count * 8, seconds)}));
  return true;
}

bool TInSystemFlashController::EraseAll() {
  if (!CheckGeometry()) return false;
  // The count comes from the factors FlashBytes uses, with the division rounded down, so it cannot
  // exceed the size that EraseBlocks tests against.
  return EraseBlocks(0, FBlocksPerSector * FSectors);
}

std::string TInSystemFlashController::ReadPage(int32_t PageAddress) {
  // The zero digits keep the scan going while the page comes out, two digits for each byte. Nine
  // leading digits of the reply are skipped, and if more than a page remains, its end is taken.
  std::string response = SpiCommand("03" + Address6(PageAddress) + "00", std::string(size_t(FPageSize) * 2, '0'));
  std::string content = response.size() > 9 ? response.substr(9) : std::string();
  size_t digits = size_t(FPageSize) * 2;
  return content.size() > digits ? content.substr(content.size() - digits) : content;
}

void TInSystemFlashController::WritePage(int32_t PageAddress, const std::string& Data) {
  std::string data = Data;
  size_t digits = size_t(FPageSize) * 2;
  // Short data replaces only the start of the page, and the rest is filled with what the flash
  // holds now. With 264-byte pages and 8 digits of data, the last 520 of the 528 digits read are
  // appended.
  if (data.size() < digits) {
    std::string page = ReadPage(PageAddress);
    size_t missing = digits - data.size();
    data += page.size() >= missing ? page.substr(page.size() - missing) : page;
  }
  // The first scan carries the data without a page address, the second the address without data,
  // so the order cannot be changed.
  SpiCommand("84000000", data);
  SpiCommand("88" + Address6(PageAddress), "");
  JTagWaitMilliseconds(6);
}

bool TInSystemFlashController::LoadFlashImage(const std::string& FileName) {
  // Cleared first so that a failed load does not leave the previous image behind in Image().
  FImage.clear();
  if (classlib::SameText(classlib::ExtractFileExt(FileName), ".hex") || IsElfFile(FileName)) {
    int64_t fileSize = FileSizeOf(FileName);
    // The loader delivers one byte per array element, so the array is sized in bytes of the file,
    // with 65536 as the least. The size it reports is cut to the array before it serves as a
    // bound.
    TDynamicLongWordArray values(static_cast<size_t>(std::max<int64_t>(fileSize, 65536)), 0);
    int64_t size = 0;
    int32_t errors = 0;
    if (!LoadProgramFile(FileName, &values, size, false, errors)) return false;
    size = std::min<int64_t>(size, static_cast<int64_t>(values.size()));
    FImage.reserve(static_cast<size_t>(size));
    for (int64_t i = 0; i < size; ++i) FImage.push_back(static_cast<uint8_t>(values[static_cast<size_t>(i)]));
    return true;
  }
  std::string text;
  if (!classlib::ReadFileIfRegular(FileName, text)) return false;
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (classlib::SameText(classlib::ExtractFileExt(FileName), ".bit")) {
    static const uint8_t run[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The image of a .bit file begins at the first four 0xFF bytes in a row: with that run at
    // offset 100, the first 100 bytes are dropped. Without such a run the load fails.
    auto at = std::search(bytes.begin(), bytes.end(), run, run + 4);
    if (at == bytes.end()) return false;
    FImage.assign(at, bytes.end());
    return true;
  }
  FImage = std::move(bytes);
  return !FImage.empty();
}

bool TInSystemFlashController::ProgramFile(const std::string& FileName, int32_t StartAddress) {
  if (!CheckGeometry()) return false;
  TRunEnd end(this);
  if (!PrepareSpiCore()) return false;
  if (!LoadFlashImage(FileName)) return false;
  // Six address digits wrap past the flash's end and would overwrite its start: refuse before sending.
  if (StartAddress < 0 || int64_t(StartAddress) + int64_t(FImage.size()) > FlashBytes()) {
    rtl::ShowError(classlib::Format("%s: %d bytes from address %d do not fit the In System Flash of %d bytes",
                                    {FileName, int64_t(FImage.size()), int64_t(StartAddress), FlashBytes()}));
    return false;
  }
  if (!OpenFlashChannel()) return false;
  end.Connected = true;
  const std::string caption = "Programing In System Flash via JTAG";
  rtl::BeginProgress(caption, static_cast<int32_t>(FImage.size()));
  end.Progress = true;
  PostFlashMessage(caption);
  int64_t start = FlowTicks();
  // With 264-byte pages, start address 300 gives page 1 and offset 36.
  int32_t page = StartAddress / FPageSize, offset = StartAddress % FPageSize, written = 0;
  std::string pending;
  int32_t count = 0;
  if (offset > 0) {
    // The bytes ahead of the start lie in the same page, so they are read back and sent again:
    // offset 36 puts 72 digits into pending, and 228 image bytes then complete the page.
    pending = ReadPage(page * FPageStep).substr(0, size_t(offset) * 2);
    count = offset;
  }
  static const char digits[] = "0123456789ABCDEF";
  for (uint8_t b : FImage) {
    pending += digits[b >> 4];
    pending += digits[b & 15];
    ++count;
    rtl::StepProgress();
    if (count == FPageSize) {
      // Page numbers become flash addresses through the page step: with a step of 512, page 1 goes
      // to 512 and the next to 1024.
      WritePage((page + written) * FPageStep, pending);
      ++written;
      pending.clear();
      count = 0;
    }
  }
  // A last page that is not full goes out short, and WritePage fills its end from the flash.
  if (count > 0) WritePage((page + written) * FPageStep, pending);
  double seconds = Seconds(start);
  PostFlashMessage(classlib::Format("Programing In System Flash via JTAG completed in %f Seconds at %f K Bits/Sec",
                                    {seconds, Rate(double(FImage.size()) * 8, seconds)}));
  return true;
}

void TInSystemFlashController::PostFlashMessage(const std::string& Text) { ShowFlowInfo(Text); }

}  // namespace fpga
