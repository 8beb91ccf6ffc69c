/*
 * Reads the model keys of a chain file into a TModelSpec and simulates what those keys describe:
 * configuration logic, a DataFlash behind an SPI access core, and parallel flash regions.
 * TModelChain builds the models of each device and hands the TAP one of them, the bridge if there
 * is one, which passes on what is not its own to the configuration logic. The TAP then drives that
 * model with captures, shifted bits, updates and ticks. Driver and device objects hold just a
 * chain reference and an index, so two objects for one index share their state through the chain.
 */
#include "host/chain/device_models.h"

#include <charconv>
#include <sstream>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/interfaces.h"
#include "classlib/sysutils.h"
#include "fpga/xilinx_jtag.h"

namespace host {

using classlib::E_INVALIDARG;
using classlib::HRESULT;
using classlib::IPtr;
using classlib::S_OK;
using namespace rtl;

namespace {

// Writes the most significant bit first, the layout the TAP loads a register from: bit 0 lands in
// character 31, so 5 becomes 29 zeros and "101".
std::string Bits32(uint32_t V) {
  std::string s(32, '0');
  for (int i = 0; i < 32; ++i)
    if (V >> i & 1) s[static_cast<size_t>(31 - i)] = '1';
  return s;
}

// Runs of blanks count as one separator and give no empty fields. An empty value gives no fields,
// which the callers' count checks then reject.
std::vector<std::string> Fields(const std::string& Value) {
  std::istringstream in(Value);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// The whole text has to be digits: from_chars knows no "0x" prefix and stops at the x, so "0x10"
// raises, as do leading blanks and a value past FFFFFFFF.
uint32_t HexField(const std::string& Text) {
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v, 16);
  if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size())
    throw classlib::Exception("not a 32-bit hexadecimal value: " + Text);
  return v;
}

// Decimal, with both bounds inclusive. An overflowing number raises with the same message as one
// outside the bounds.
int32_t IntField(const std::string& Text, int32_t Min, int32_t Max) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size() || v < Min || v > Max)
    throw classlib::Exception("not a number from " + std::to_string(Min) + " to " + std::to_string(Max) + ": " + Text);
  return v;
}

}  // namespace

// Fields are written as they are read, so a value that raises half way leaves Spec partly filled.
// A repeated key overwrites the earlier value, except FlashRegion, which adds a region each time.
bool ReadModelKey(TModelSpec& Spec, const std::string& Key, const std::string& Value) {
  if (Key == "Family") {
    Spec.Family = Value;
  } else if (Key == "BaseName") {
    Spec.BaseName = Value;
  } else if (Key == "Project") {
    Spec.Project = Value;
  } else if (Key == "Config") {
    auto f = Fields(Value);
    if (f.size() != 5) throw classlib::Exception("Config reads CFG_IN CFG_OUT JSTART JPROGRAM USERCODE: " + Value);
    Spec.Config = true;
    Spec.CfgIn = HexField(f[0]), Spec.CfgOut = HexField(f[1]), Spec.JStart = HexField(f[2]);
    Spec.JProgram = HexField(f[3]), Spec.UserCodeInstruction = HexField(f[4]);
  } else if (Key == "Config.Status") {
    Spec.Status = HexField(Value);
  } else if (Key == "Config.UserCode") {
    Spec.UserCode = HexField(Value);
  } else if (Key == "Config.DoneBit") {
    // Bits 0 and 1 are excluded because an instruction capture holds the fixed 01 there.
    Spec.DoneBit = IntField(Value, 2, 31);
  } else if (Key == "SpiFlash") {
    auto f = Fields(Value);
    if (f.size() != 7)
      throw classlib::Exception("SpiFlash reads PAGES PAGESIZE P2PAGESIZE PAGESHIFT PAGESPERBLOCK DENSITY POWEROFTWO: " +
                                Value);
    Spec.SpiFlash = true;
    Spec.Pages = IntField(f[0], 1, 1 << 16);
    Spec.PageSize = IntField(f[1], 1, 4096);
    Spec.PowerOfTwoPageSize = IntField(f[2], 1, 4096);
    Spec.PageShift = IntField(f[3], 1, 16);
    Spec.PagesPerBlock = IntField(f[4], 1, 1 << 16);
    // The bound is 60 in decimal; Status() later keeps bits 5 to 2 of the value.
    Spec.Density = static_cast<uint8_t>(IntField(f[5], 0, 0x3C));
    Spec.PowerOfTwo = IntField(f[6], 0, 1) == 1;
    // Either page size has to fit the byte part of an address: 264-byte pages need a PAGESHIFT of
    // 9, since 1 << 8 is just 256. All pages together have to fit the 24 bits of a three-byte
    // address. The second shift is done in 64 bits because 65536 pages shifted by 16 would
    // overflow 32.
    if ((1 << Spec.PageShift) < std::max(Spec.PageSize, Spec.PowerOfTwoPageSize) || (int64_t(Spec.Pages) << Spec.PageShift) > 0x1000000)
      throw classlib::Exception("SpiFlash's pages do not fit its addresses: " + Value);
  } else if (Key == "FlashRegion") {
    auto f = Fields(Value);
    if (f.size() != 2) throw classlib::Exception("FlashRegion reads START SIZE: " + Value);
    uint32_t size = HexField(f[1]);
    // TModelChain allocates every region in full, so the size is held to 16 MiB here, before any
    // memory is taken.
    if (size == 0 || size > (16u << 20)) throw classlib::Exception("FlashRegion's size is outside 1 to 1000000: " + Value);
    if (Spec.FlashRegions.size() == 16) throw classlib::Exception("more than 16 flash regions");
    Spec.FlashRegions.emplace_back(HexField(f[0]), size);
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- configuration logic

void TConfigLogic::Reset() {
  // Dropping the sync makes the next stream start with the sync word again, and a zero FRemaining
  // ends a packet that was cut short. The words received so far stay in FWords.
  FConfigured = FArmed = FSynced = false;
  FRemaining = 0;
}

// False sends the TAP on to its next choices: OwnsData, then BYPASS, the IDCODE and the register
// table. An opcode answered here therefore hides a Register entry with the same opcode.
bool TConfigLogic::CaptureRegister(uint32_t Instruction, std::string& Bits) {
  if (Instruction == FSpec.CfgOut) Bits = Bits32(FSpec.Status);
  else if (Instruction == FSpec.UserCodeInstruction) Bits = Bits32(FSpec.UserCode);
  else return false;
  return true;
}

bool TConfigLogic::ShiftData(uint32_t, bool Tdi) {
  // The first bit of 32 ends up as bit 31. CaptureData clears the bit count but not FWord, which
  // needs no clearing since 32 shifts push the old bits out. A scan's incomplete last word never
  // reaches Word.
  FWord = FWord << 1 | (Tdi ? 1u : 0u);
  if (++FBits == 32) {
    FBits = 0;
    Word(FWord);
  }
  return false;
}

// Takes one word of the stream. As an example, after AA995566 the word 30008001 reads as type 1,
// operation 2, register 4 and count 1; the next word, 00000005, is then its data and arms the
// start-up.
void TConfigLogic::Word(uint32_t W) {
  FWords.push_back(W);
  FLog("CFG_IN " + classlib::IntToHex(W, 8));
  // Words before the sync word are logged but not interpreted; the sync word itself is consumed
  // here too.
  if (!FSynced) {
    FSynced = W == 0xAA995566;
    return;
  }
  // Data words are counted off before any header is decoded, so data that happens to look like a
  // packet header is not taken for one.
  if (FRemaining > 0) {
    --FRemaining;
    if (FRegister == 4) {
      if (W == 5) FArmed = true, FStartClocks = 0;
      // Unlike Reset, this keeps the sync, so the packets that follow in the same stream are still
      // read.
      if (W == 8) FConfigured = FArmed = false;
    }
    return;
  }
  // Packets other than writes leave the state alone: 20000000 is type 1 with operation 0 and is
  // passed over.
  uint32_t type = W >> 29, op = W >> 27 & 3;
  if (type == 1 && op == 2) {
    FRegister = W >> 13 & 0x3FFF;
    FRemaining = W & 0x7FF;
  } else if (type == 2 && op == 2) {
    // FRegister stays as the last type 1 packet set it, which is how a type 1 header with count 0
    // followed by type 2 carries data beyond the 2047 words an 11-bit count allows.
    FRemaining = W & 0x7FFFFFF;
  }
}

// Loading JSTART again restarts the count, so clocks from two separate loads do not add up to the
// twelve.
void TConfigLogic::UpdateInstruction(uint32_t Instruction) {
  if (Instruction == FSpec.JProgram) Reset();
  if (Instruction == FSpec.JStart) FStartClocks = 0;
}

// The TAP calls this for clocks that shift nothing. The clock that leaves UPDATE-IR already
// counts, so a walk to RUN-TEST/IDLE after loading JSTART brings 1 and eleven more clocks there
// finish the start-up. Clocks before command 5 count for nothing.
void TConfigLogic::Tick(uint32_t Instruction) {
  if (Instruction != FSpec.JStart || !FArmed) return;
  if (++FStartClocks >= 12) {
    FConfigured = true;
    FArmed = false;
  }
}

// ---------------------------------------------------------------- DataFlash

TDataFlash::TDataFlash(const TModelSpec& Spec, TModelLog Log)
    : FSpec(Spec), FLog(std::move(Log)), FPageSize(Spec.PowerOfTwo ? Spec.PowerOfTwoPageSize : Spec.PageSize),
      FMemory(size_t(Spec.Pages) * size_t(FPageSize), 0xFF), FBuffer(size_t(FPageSize), 0xFF) {}

// With DENSITY 28 (hexadecimal 1C) and power-of-two pages the status is 80 | 1C | 01 = 9D.
uint8_t TDataFlash::Status() const { return uint8_t(0x80 | (FSpec.Density & 0x3C) | (FSpec.PowerOfTwo ? 1 : 0)); }

// Addresses have gaps where the page size is no power of two, while FMemory has none. With
// PAGESHIFT 9 and 264-byte pages, address 000405 is page 2, byte 5, and so offset 2 * 264 + 5 =
// 533. The modulo wraps addresses past the last page.
size_t TDataFlash::Offset(uint32_t Address) const {
  size_t page = Address >> FSpec.PageShift, byte = Address & ((1u << FSpec.PageShift) - 1);
  return (page * size_t(FPageSize) + byte) % FMemory.size();
}

// Has to be called once per byte and before Input of the same byte: it answers from the bytes
// already received, and for command 03 it moves the read position. While the command byte itself
// comes in there is no command yet, and the answer is 0.
uint8_t TDataFlash::Output() {
  switch (Command()) {
    case 0xD7: return Status();
    case 0x03:
      if (FBytes.size() < 4) return 0;
      {
        uint8_t b = FMemory[FReadAt];
        // The read runs on across page borders and from the end of the memory back to its start.
        FReadAt = (FReadAt + 1) % FMemory.size();
        return b;
      }
    default: return 0;
  }
}

void TDataFlash::Input(uint8_t Byte) {
  FBytes.push_back(Byte);
  // The fourth byte completes the address. Address() reads FBytes[1] to FBytes[3] unchecked, so
  // each use of it has to make sure of four bytes first.
  if (Command() == 0x03 && FBytes.size() == 4) FReadAt = Offset(Address());
  if (Command() == 0x84 && FBytes.size() > 4) {
    // The first data byte is the fifth of the command, hence the 5. Data past the end of the
    // buffer wraps to its start: from byte 262 of a 264-byte page, the third data byte goes to
    // position 0.
    size_t at = (Address() & ((1u << FSpec.PageShift) - 1)) + FBytes.size() - 5;
    FBuffer[at % FBuffer.size()] = Byte;
  }
}

// Ends a command. Programming and erasing happen here and not in Input, so they take effect when
// the scan reaches UPDATE-DR; a read or a buffer fill has done its work by now and is just logged.
void TDataFlash::Deselect() {
  if (FBytes.empty()) return;
  uint8_t command = Command();
  // A command cut off before its address ends falls through to the plain hexadecimal log line and
  // changes no memory.
  bool addressed = FBytes.size() >= 4;
  std::string address = addressed ? " " + classlib::IntToHex(Address(), 6) : std::string();
  if (command == 0xD7) {
    FLog("flash D7");
  } else if (command == 0x03 && addressed) {
    FLog("flash 03" + address);
  } else if (command == 0x84 && addressed) {
    FLog("flash 84" + address + " " + std::to_string(FBytes.size() - 4) + " bytes");
  } else if (command == 0x88 && addressed) {
    FLog("flash 88" + address);
    size_t page = (Address() >> FSpec.PageShift) % size_t(FSpec.Pages);
    // The AND lets bits go from 1 to 0 but not back: an old F0 programmed with 3C leaves 30. A
    // page needs command 50 first if it is to take arbitrary data. The buffer is exactly one page
    // long, so its size also gives the page's start.
    for (size_t i = 0; i < FBuffer.size(); ++i) FMemory[page * FBuffer.size() + i] &= FBuffer[i];
  } else if (command == 0x50 && addressed) {
    FLog("flash 50" + address);
    size_t page = (Address() >> FSpec.PageShift) % size_t(FSpec.Pages);
    // Rounds down to the first page of the block: with 8 pages per block, page 13 erases pages 8
    // to 15. The loop also stops at the last page, for a final block that is not full.
    size_t first = page - page % size_t(FSpec.PagesPerBlock);
    for (size_t p = first; p < first + size_t(FSpec.PagesPerBlock) && p < size_t(FSpec.Pages); ++p)
      std::fill_n(FMemory.begin() + static_cast<std::ptrdiff_t>(p * FBuffer.size()), FBuffer.size(), uint8_t(0xFF));
  } else {
    std::string text;
    for (uint8_t b : FBytes) text += classlib::IntToHex(b, 2);
    FLog("flash " + text);
  }
  // Without this a second Deselect would carry out and log the same command again.
  FBytes.clear();
}

// ---------------------------------------------------------------- the SPI access core

bool TSpiBridge::CaptureRegister(uint32_t Instruction, std::string& Bits) {
  // Refusing the core's own instruction makes the TAP ask OwnsData next, which claims the scan as
  // a stream. The configuration logic is not asked about this instruction while the core is
  // loaded.
  if (FLoaded && Instruction == cInstruction) return false;
  return FNext && FNext->CaptureRegister(Instruction, Bits);
}

bool TSpiBridge::OwnsData(uint32_t Instruction) const {
  if (FLoaded && Instruction == cInstruction) return true;
  return FNext && FNext->OwnsData(Instruction);
}

void TSpiBridge::CaptureData(uint32_t Instruction) {
  if (!(FLoaded && Instruction == cInstruction)) {
    if (FNext) FNext->CaptureData(Instruction);
    return;
  }
  // A new scan is a new chip select: the flash forgets any earlier bytes and the marker has to
  // pass again before data counts. The delay line starts with zeros, so nothing of an earlier read
  // leaks into this one.
  FFlash.Select();
  FFound = false;
  FMarker = 0;
  FBit = 0;
  FIn = 0;
  FDelay.assign(12, false);
  FDelayAt = 0;
}

bool TSpiBridge::ShiftData(uint32_t Instruction, bool Tdi) {
  if (!(FLoaded && Instruction == cInstruction)) return FNext ? FNext->ShiftData(Instruction, Tdi) : false;
  if (!FFound) {
    // FMarker is a sliding window over the last 32 bits, so any number of leading bits may come
    // before the marker. The bit after its last one is bit 7 of the first flash byte.
    FMarker = FMarker << 1 | (Tdi ? 1u : 0u);
    FFound = FMarker == 0xBAADF00Du;
    return false;
  }
  // The flash answers a byte before it sees the one coming in at the same time. Asking at bit 0
  // alone matters because Output moves the read position.
  if (FBit == 0) FOut = FFlash.Output();
  bool miso = FOut >> (7 - FBit) & 1;
  FIn = static_cast<uint8_t>(FIn << 1 | (Tdi ? 1 : 0));
  if (++FBit == 8) {
    FFlash.Input(FIn);
    FBit = 0;
    FIn = 0;
  }
  // Tested after Input, so the delay already applies from the last bit of the command byte on.
  // Other commands answer without it.
  if (FFlash.Command() != 0x03) return miso;
  // Read data, 12 TCKs late (see the header).
  bool late = FDelay[FDelayAt];
  // The slot held the bit stored 12 calls earlier, which has been taken just before. It now takes
  // the current bit, which comes out 12 calls later.
  FDelay[FDelayAt] = miso;
  FDelayAt = (FDelayAt + 1) % FDelay.size();
  return late;
}

void TSpiBridge::UpdateData(uint32_t Instruction) {
  // Deselecting here is what makes a program or erase command take effect.
  if (FLoaded && Instruction == cInstruction) FFlash.Deselect();
  else if (FNext) FNext->UpdateData(Instruction);
}

void TSpiBridge::UpdateInstruction(uint32_t Instruction) {
  // Without configuration logic behind the bridge no instruction drops the core; ResetDevice still
  // does.
  if (Instruction == FJProgram && FNext) FLoaded = false;
  if (FNext) FNext->UpdateInstruction(Instruction);
}

void TSpiBridge::Tick(uint32_t Instruction) {
  // The clocks have to pass through, or a device with a bridge would not finish its JSTART
  // start-up.
  if (FNext) FNext->Tick(Instruction);
}

// ---------------------------------------------------------------- drivers and devices

struct TModelChain::TDeviceState {
  // Shared with the bridge, which forwards to it, or given to the TAP directly when there is no
  // bridge.
  std::shared_ptr<TConfigLogic> Config;
  // The bridge keeps a plain reference to this flash, so it has to stay in place as long as the
  // bridge is used.
  std::unique_ptr<TDataFlash> Flash;
  std::shared_ptr<TSpiBridge> Bridge;
  std::vector<std::vector<uint8_t>> Regions;
  int32_t State = eDeviceState_Reset;  // without configuration logic
};

namespace {

class TModelDriver;

// What a device and its driver both tell.
#define MODEL_INFO_METHODS                                                                          \
  HRESULT GetDeviceIdCode(std::string& Result) override { return Text(classlib::IntToHex(Spec().IdCode, 8), Result); } \
  HRESULT GetDeviceName(std::string& Result) override { return Text(Spec().Name, Result); }           \
  HRESULT GetDeviceDescription(std::string& Result) override { return Text(Spec().Name, Result); }    \
  HRESULT GetFamilyName(std::string& Result) override { return Text(Spec().Model.Family, Result); }    \
  HRESULT GetBaseName(std::string& Result) override {                                                 \
    return Text(Spec().Model.BaseName.empty() ? Spec().Name : Spec().Model.BaseName, Result);          \
  }                                                                                                   \
  HRESULT GetPackageId(std::string& Result) override { return Text({}, Result); }                     \
  HRESULT GetPackageName(std::string& Result) override { return Text({}, Result); }                   \
  HRESULT GetSpeedGradeId(std::string& Result) override { return Text({}, Result); }                  \
  HRESULT GetSpeedGradeName(std::string& Result) override { return Text({}, Result); }                \
  HRESULT GetVendorName(std::string& Result) override { return Text("Xilinx", Result); }              \
  HRESULT GetDeviceDisplayName(std::string& Result) override { return Text(Spec().Name, Result); }    \
  HRESULT GetDownloadFileExtensions(std::string& Result) override { return Text("bit", Result); }

HRESULT Text(const std::string& Value, std::string& Result) {
  Result = Value;
  return S_OK;
}

// The common part of driver and device. It copies nothing from the chain, so changes to the models
// show at once in objects made earlier.
class TModelPart {
 public:
  TModelPart(TModelChain& Chain, int32_t Index) : FChain(Chain), FIndex(Index) {}
  // Does not check the index; TModelChain::Driver and Device refuse a bad one before a part is
  // made.
  const TChainDeviceSpec& Spec() const { return FChain.Specs()[static_cast<size_t>(FIndex)]; }

 protected:
  // Programmed follows the configuration logic alone. A device without it stays at Reset, even
  // with the access core loaded.
  int32_t State() {
    if (TConfigLogic* config = FChain.Config(FIndex))
      return config->Configured() ? eDeviceState_Programmed : eDeviceState_Reset;
    return FChain.Specs().empty() ? eDeviceState_Unknown : eDeviceState_Reset;
  }
  TModelChain& FChain;
  int32_t FIndex;
};

class TModelDevice final : public classlib::TInterfacedObject, public IOrlixDevice, public TModelPart {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IOrlixDevice, IDeviceInformation)
 public:
  using TModelPart::TModelPart;
  MODEL_INFO_METHODS
  HRESULT GetIdCode(uint32_t& Result) override { return Result = Spec().IdCode, S_OK; }
  // Returns the models to unconfigured and without core, but leaves flash contents, the TAP state
  // and the instruction in force as they are.
  HRESULT ResetDevice(bool& Result) override {
    if (TConfigLogic* config = FChain.Config(FIndex)) config->Reset();
    if (TSpiBridge* bridge = FChain.Bridge(FIndex)) bridge->Unload();
    FChain.Log().push_back(Spec().Name + ": reset");
    return Result = true, S_OK;
  }
  HRESULT GetDeviceState(int32_t& Result) override { return Result = State(), S_OK; }
  HRESULT ProgramDevice(const std::string& AFileName, int32_t& Result) override;
  HRESULT JTagIndex(int32_t& Result) override { return Result = FIndex, S_OK; }
  HRESULT OrlixDriver(IPtr<IOrlixDriver>& Result) override {
    // Makes a new driver on every call. Driver and device hold no references to each other, which
    // avoids a reference cycle, but pointers from two calls cannot be compared for identity.
    Result = FChain.Driver(FIndex);
    return S_OK;
  }
  HRESULT JTagChannel(IPtr<IJTagChannel>& Result) override { return Result = FChain.Channel(), S_OK; }
};

// Params brings its own parentheses, so a method without arguments passes ().
#define MODEL_REMOTE_UNUSED(Name, Params) \
  HRESULT Name Params override { return classlib::E_NOTIMPL; }

class TModelDriver final : public classlib::TInterfacedObject, public IOrlixDriver, public IFlashWriter, public TModelPart {
 public:
  using TModelPart::TModelPart;
  // Only a processor with flash regions offers the writer.
  HRESULT QueryInterface(const classlib::TGUID& IID, void** Obj) override {
    // The class implements the writer in any case, so whether a device offers it has to be decided
    // at the query. GetInterface goes through here too and gives the same answer.
    if (Spec().Model.FlashRegions.empty())
      return classlib::detail::QueryList<IOrlixDriver, IDeviceInformation>(this, IID, Obj);
    return classlib::detail::QueryList<IOrlixDriver, IDeviceInformation, IFlashWriter, IRemoteExecuteBaseDriver>(
        this, IID, Obj);
  }
  int32_t AddRef() override { return DoAddRef(); }
  int32_t Release() override { return DoRelease(); }
  bool GetInterface(const classlib::TGUID& IID, void** Obj) override { return QueryInterface(IID, Obj) == S_OK; }

  MODEL_INFO_METHODS
  HRESULT Supports(const std::string& AKind, bool& Result) override {
    return Result = classlib::SameText(AKind, "JTAG"), S_OK;
  }
  HRESULT GetOrlixDevice(IPtr<IOrlixDevice>& Result) override {
    Result = FChain.Device(FIndex);
    return S_OK;
  }
  HRESULT GetDriverDeviceState(int32_t& Result) override { return Result = State(), S_OK; }
  HRESULT GetDeviceParameter(const std::string& AName, std::string& Result) override {
    return host::DeviceParameter(Spec(), AName, Result);
  }

  QL_IRemoteExecuteBaseDriver_METHODS(MODEL_REMOTE_UNUSED)
  HRESULT Open(int32_t& Unused) override {
    // Open and Close keep no state; their order shows in the log alone.
    Unused = 0;
    FChain.Log().push_back(Spec().Name + ": Open");
    return S_OK;
  }
  HRESULT Close(int32_t& Unused) override {
    Unused = 0;
    FChain.Log().push_back(Spec().Name + ": Close");
    return S_OK;
  }
  HRESULT WriteImage(int32_t A, IDataChunkImage* Image, int32_t B, int32_t C, int32_t D, int32_t E,
                     int32_t& Code) override {
    // Becomes 0 after the whole image is copied, so an image that fails to deliver a value also
    // leaves 1.
    Code = 1;
    return classlib::SafeCall([&] {
      uint32_t address = 0, size = 0;
      classlib::OleCheck(Image->GetAddress(address));
      classlib::OleCheck(Image->GetSize(size));
      FChain.Log().push_back(Spec().Name + ": WriteImage " + std::to_string(A) + " " + classlib::IntToHex(address, 8) + " " +
                             std::to_string(size) + " " + std::to_string(B) + " " + std::to_string(C) + " " +
                             std::to_string(D) + " " + std::to_string(E));
      // The memory blocks were created in the order of FlashRegions, so one index serves both.
      auto& regions = *FChain.ParallelFlash(FIndex);
      const auto& specs = Spec().Model.FlashRegions;
      for (size_t r = 0; r < specs.size(); ++r) {
        // 64-bit sums keep a region at the top of the address space from wrapping: FFFF0000 plus
        // 20000 is 100010000.
        uint64_t start = specs[r].first, end = start + specs[r].second;
        // The image has to lie in one region as a whole; one that spans two adjacent regions is
        // refused. Where regions overlap, the first in the chain file takes it.
        if (address < start || uint64_t(address) + size > end) continue;
        for (uint32_t i = 0; i < size; ++i) {
          uint32_t value = 0;
          classlib::OleCheck(Image->GetValue(i, value));
          // Replaces the old byte, unlike the DataFlash, which needs an erase to get 1 bits back.
          regions[r][address - start + i] = static_cast<uint8_t>(value);
        }
        Code = 0;
        return;
      }
    });
  }
  MODEL_REMOTE_UNUSED(FlashOperation4, ())
  MODEL_REMOTE_UNUSED(FlashOperation5, ())
  MODEL_REMOTE_UNUSED(FlashOperation6, ())
  MODEL_REMOTE_UNUSED(FlashOperation7, ())
  MODEL_REMOTE_UNUSED(FlashOperation8, ())
  HRESULT GetRegionCount(int32_t& Count) override {
    return Count = static_cast<int32_t>(Spec().Model.FlashRegions.size()), S_OK;
  }
  MODEL_REMOTE_UNUSED(FlashOperation10, ())
  MODEL_REMOTE_UNUSED(FlashOperation11, ())
  MODEL_REMOTE_UNUSED(FlashOperation12, ())
  HRESULT GetRegion(int32_t Index, TFlashRegion& Region) override {
    const auto& regions = Spec().Model.FlashRegions;
    if (Index < 0 || Index >= static_cast<int32_t>(regions.size())) return E_INVALIDARG;
    Region = TFlashRegion{1, regions[size_t(Index)].first, regions[size_t(Index)].second, 0};
    return S_OK;
  }
  MODEL_REMOTE_UNUSED(FlashOperation14, ())
  MODEL_REMOTE_UNUSED(FlashOperation15, ())
  MODEL_REMOTE_UNUSED(FlashOperation16, ())

};

// The access core is recognised by its file name and takes effect at once, without a scan. Other
// files go through the programming routine, which works on the simulated chain.
HRESULT TModelDevice::ProgramDevice(const std::string& AFileName, int32_t& Result) {
  Result = 0;
  return classlib::SafeCall([&] {
    std::string base = Spec().Model.BaseName.empty() ? Spec().Name : Spec().Model.BaseName;
    FChain.Log().push_back(Spec().Name + ": program " + classlib::ExtractFileName(AFileName));
    TSpiBridge* bridge = FChain.Bridge(FIndex);
    if (bridge && classlib::SameText(classlib::ExtractFileName(AFileName), base + "_spi.cor")) {
      bridge->Load();
      // Goes straight to configured, without sync word, command 5 or start-up clocks.
      if (TConfigLogic* config = FChain.Config(FIndex)) config->Configure();
      std::string bytes;
      classlib::ReadFileIfRegular(AFileName, bytes);
      // The answer is in bits, so a core file of 1000 bytes gives 8000.
      Result = static_cast<int32_t>(static_cast<int64_t>(bytes.size()) * 8);
      return;
    }
    const TModelSpec& m = Spec().Model;
    if (!m.Config) throw classlib::Exception("the device " + Spec().Name + " has no configuration logic");
    // The temporary pointer holds the new driver until the call returns.
    Result = fpga::XilinxFPGA_ProgramDevice(FChain.Driver(FIndex).Get(), AFileName, m.CfgIn, m.CfgOut, m.JStart);
  });
}

class TModelDeviceLink final : public classlib::TInterfacedObject, public IDeviceLink {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IDeviceLink)
 public:
  TModelDeviceLink(IPtr<IOrlixDevice> Device, IPtr<IProject> Project)
      : FDevice(std::move(Device)), FProject(std::move(Project)) {}
  HRESULT GetOrlixDevice(IPtr<IOrlixDevice>& Result) override { return Result = FDevice, S_OK; }
  HRESULT GetProject(IPtr<IProject>& Result) override { return Result = FProject, S_OK; }
  HRESULT GetConfiguration(std::string& Result) override { return Text({}, Result); }
  HRESULT GetOrlixCore(IPtr<IOrlixCore>& Result) override { return Result = nullptr, S_OK; }

 private:
  IPtr<IOrlixDevice> FDevice;
  IPtr<IProject> FProject;
};

}  // namespace

// The initialisers depend on the order in which the members are declared: the simulated chain is
// built from FSpecs, the pins from the chain and the channel from the pins.
TModelChain::TModelChain(std::vector<TChainDeviceSpec> Specs, std::string ChainFolder)
    : FSpecs(std::move(Specs)), FFolder(std::move(ChainFolder)), FChain(std::make_unique<TSimChain>(FSpecs)),
      FPins(MakeBitLevelChannel(*FChain)), FChannel(MakeJTagChannel(FPins.Get(), FSpecs)) {
  for (size_t i = 0; i < FSpecs.size(); ++i) {
    const TModelSpec& m = FSpecs[i].Model;
    auto state = std::make_unique<TDeviceState>();
    std::string name = FSpecs[i].Name;
    // Captures this, so the chain object has to stay where it is. The name is copied because the
    // local ends with the loop pass.
    TModelLog log = [this, name](const std::string& Line) { FLog.push_back(name + ": " + Line); };
    if (m.Config) state->Config = std::make_shared<TConfigLogic>(m, log);
    if (m.SpiFlash) {
      state->Flash = std::make_unique<TDataFlash>(m, log);
      state->Bridge = std::make_shared<TSpiBridge>(*state->Flash, state->Config, m.JProgram);
    }
    for (const auto& region : m.FlashRegions) state->Regions.emplace_back(region.second, uint8_t(0xFF));
    // A TAP takes one model. The bridge goes first because it forwards to the configuration logic,
    // whereas the reverse would leave the core unreachable. With neither, the TAP answers from the
    // spec alone.
    if (state->Bridge) FChain->Device(int32_t(i)).SetModel(state->Bridge);
    else if (state->Config) FChain->Device(int32_t(i)).SetModel(state->Config);
    FStates.push_back(std::move(state));
  }
}

// Defined here because the header knows TDeviceState by name only, and deleting it needs the full
// type.
TModelChain::~TModelChain() = default;

IPtr<IOrlixDriver> TModelChain::Driver(int32_t Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  return IPtr<IOrlixDriver>(static_cast<IOrlixDriver*>(classlib::MakeInterfaced<TModelDriver>(*this, Index).Get()));
}

IPtr<IOrlixDevice> TModelChain::Device(int32_t Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  return IPtr<IOrlixDevice>(classlib::MakeInterfaced<TModelDevice>(*this, Index).Get());
}

// An index outside the chain gives a link with a nil device, not a nil link.
IPtr<IDeviceLink> TModelChain::DeviceLink(int32_t Index, IProject* Project) {
  return IPtr<IDeviceLink>(classlib::MakeInterfaced<TModelDeviceLink>(Device(Index), IPtr<IProject>(Project)).Get());
}

// With the folder "chains", "a.prj" becomes "chains/a.prj"; an absolute path, or any path when no
// folder is known, stays as written.
std::string TModelChain::ProjectFile(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return {};
  const std::string& file = FSpecs[size_t(Index)].Model.Project;
  if (file.empty() || file[0] == '/' || FFolder.empty()) return file;
  return FFolder + "/" + file;
}

// Null means either an index outside the chain or a device without this model, so callers test the
// pointer. SpiFlash and Bridge answer the same way.
TConfigLogic* TModelChain::Config(int32_t Index) {
  return Index >= 0 && Index < Count() ? FStates[size_t(Index)]->Config.get() : nullptr;
}
TDataFlash* TModelChain::SpiFlash(int32_t Index) {
  return Index >= 0 && Index < Count() ? FStates[size_t(Index)]->Flash.get() : nullptr;
}
TSpiBridge* TModelChain::Bridge(int32_t Index) {
  return Index >= 0 && Index < Count() ? FStates[size_t(Index)]->Bridge.get() : nullptr;
}
// For a valid index this is not null even without flash regions; the list is then empty.
std::vector<std::vector<uint8_t>>* TModelChain::ParallelFlash(int32_t Index) {
  return Index >= 0 && Index < Count() ? &FStates[size_t(Index)]->Regions : nullptr;
}

}  // namespace host
