#pragma once
// Models behind the devices of a simulated chain, and the stand-in drivers that use them. They are written
// from what the routines expect, so a test passing on them shows that the two agree, not that silicon would.
//
// Configuration logic (chain-file key Config=CFG_IN CFG_OUT JSTART JPROGRAM USERCODE, hexadecimal codes):
//   - CFG_IN streams: the bits it receives since CAPTURE-DR become 32-bit words, the first bit the most
//     significant, and every word goes to the log ("CFG_IN 30008001"). After the sync word AA995566 the
//     words are read as packets: type 1 (bits 31-29 = 1) with the operation in bits 28-27 (2 write), the
//     register in bits 26-13 and the word count in bits 10-0; type 2 continues the last register with the
//     count in bits 26-0. Sync lasts until JPROGRAM.
//   - Command register (4): command 5 arms the start-up; 12 or more TCKs with JSTART in force then configure
//     the device. Command 8 or the instruction JPROGRAM resets it (unconfigured, start-up disarmed).
//   - CFG_OUT captures the status word (Config.Status=, hexadecimal); USERCODE captures Config.UserCode=.
//   - While configured the instruction register captures bit Config.DoneBit= (default 5) set besides 01.
//
// SPI access core and flash (SpiFlash=PAGES PAGESIZE P2PAGESIZE PAGESHIFT PAGESPERBLOCK DENSITY POWEROFTWO,
// decimal; present only after the core "<BaseName>_spi.cor" was programmed):
//   - Instruction 3 streams: bits go in until the marker BAADF00D (first bit first) has passed; from then on
//     whole bytes, most significant bit first, go to the flash, and the flash's answer comes back on TDO one
//     TCK behind TDI. A scan is one chip select: UPDATE-DR ends the command. The routines' decoding holds
//     only for a device alone on the chain: the pad bits of other devices' bypass registers shift the
//     answer against the scan.
//   - The flash follows the public DataFlash command set: D7 status (bit 7 ready, bits 5-2 the density
//     code, bit 0 set in power-of-two page mode); 03 with three address bytes reads on from there; 84 with
//     three address bytes fills buffer 1 from the byte address; 88 with three address bytes programs buffer
//     1 into the page without erasing it (bits only go from 1 to 0); 50 with three address bytes erases the
//     block of that page; anything else (the sector-protection sequences 3D2A7F..) is only logged. An
//     address is the page shifted left by PAGESHIFT bits plus the byte in the page.
//   - Read data comes 12 TCKs later than this bridge would give it: the routines decode a page from the
//     last page size × 2 hexadecimal digits of a scan that starts nine digits after the marker's end, which
//     lies 12 TCKs after the bridge's first data bit. The last bit of such a scan's last digit is then not
//     shifted at all: the decoding reads it as 1. A page completed with such a tail is programmed without
//     erase, so an old 0 there stays 0.
//
// Processor with a flash writer (FlashRegion=START SIZE, hexadecimal, one line per region; Project= the
// device link's project file, relative to the chain file): the driver offers IFlashWriter over a parallel
// flash (erased to FF); Open, WriteImage with its arguments and Close go to the log; an image outside every
// region answers code 1.
//
// Family= and BaseName= are what the drivers tell (the base name defaults to Name); parameters come from
// the Parameter.X= keys.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/chain/sim_chain.h"
#include "rtl/flash_writer_interfaces.h"

namespace host {

// Reads one model key of a chain file into Spec; False when the key is not a model key. A value that does
// not read raises classlib::Exception with what is wrong.
bool ReadModelKey(TModelSpec& Spec, const std::string& Key, const std::string& Value);

// Where a model writes its log lines.
using TModelLog = std::function<void(const std::string&)>;

class TConfigLogic : public TDeviceModel {
 public:
  TConfigLogic(const TModelSpec& Spec, TModelLog Log) : FSpec(Spec), FLog(std::move(Log)) {}
  bool Configured() const { return FConfigured; }
  void Reset();
  void Configure() { FConfigured = true; }
  const std::vector<uint32_t>& Words() const { return FWords; }

  bool CaptureRegister(uint32_t Instruction, std::string& Bits) override;
  bool OwnsData(uint32_t Instruction) const override { return Instruction == FSpec.CfgIn; }
  void CaptureData(uint32_t) override { FBits = 0; }
  bool ShiftData(uint32_t Instruction, bool Tdi) override;
  void UpdateInstruction(uint32_t Instruction) override;
  uint32_t InstructionCapture() const override { return FConfigured ? 1u << FSpec.DoneBit : 0; }
  void Tick(uint32_t Instruction) override;

 private:
  void Word(uint32_t W);
  TModelSpec FSpec;
  TModelLog FLog;
  std::vector<uint32_t> FWords;
  uint32_t FWord = 0;
  int FBits = 0;
  bool FSynced = false, FArmed = false, FConfigured = false;
  uint32_t FRegister = 0, FRemaining = 0;
  int FStartClocks = 0;
};

class TDataFlash {
 public:
  TDataFlash(const TModelSpec& Spec, TModelLog Log);
  int32_t PageSize() const { return FPageSize; }
  std::vector<uint8_t>& Memory() { return FMemory; }
  uint8_t Status() const;
  void Select() { FBytes.clear(); }
  uint8_t Output();  // the byte driven while the next byte comes in
  void Input(uint8_t Byte);
  void Deselect();
  uint8_t Command() const { return FBytes.empty() ? 0 : FBytes[0]; }

 private:
  size_t Offset(uint32_t Address) const;
  uint32_t Address() const { return uint32_t(FBytes[1]) << 16 | uint32_t(FBytes[2]) << 8 | FBytes[3]; }
  TModelSpec FSpec;
  TModelLog FLog;
  int32_t FPageSize;
  std::vector<uint8_t> FMemory, FBuffer, FBytes;
  size_t FReadAt = 0;
};

class TSpiBridge : public TDeviceModel {
 public:
  TSpiBridge(TDataFlash& Flash, std::shared_ptr<TDeviceModel> Next, uint32_t JProgram)
      : FFlash(Flash), FNext(std::move(Next)), FJProgram(JProgram) {}
  void Load() { FLoaded = true; }
  void Unload() { FLoaded = false; }
  bool Loaded() const { return FLoaded; }

  bool CaptureRegister(uint32_t Instruction, std::string& Bits) override;
  bool OwnsData(uint32_t Instruction) const override;
  void CaptureData(uint32_t Instruction) override;
  bool ShiftData(uint32_t Instruction, bool Tdi) override;
  void UpdateData(uint32_t Instruction) override;
  void UpdateInstruction(uint32_t Instruction) override;
  uint32_t InstructionCapture() const override { return FNext ? FNext->InstructionCapture() : 0; }
  void Tick(uint32_t Instruction) override;

 private:
  static constexpr uint32_t cInstruction = 3;
  TDataFlash& FFlash;
  std::shared_ptr<TDeviceModel> FNext;  // the configuration logic, for every other instruction
  uint32_t FJProgram;                   // reconfiguring drops the core
  bool FLoaded = false, FFound = false;
  uint32_t FMarker = 0;
  int FBit = 0;
  uint8_t FIn = 0, FOut = 0;
  std::vector<bool> FDelay;
  size_t FDelayAt = 0;
};

// A chain with its models, its channel and the stand-in drivers and devices of its devices. Drivers and
// devices refer to the chain, which must outlive them.
class TModelChain {
 public:
  // ChainFolder: where a device's Project= is relative to.
  TModelChain(std::vector<TChainDeviceSpec> Specs, std::string ChainFolder = {});
  ~TModelChain();
  TSimChain& Chain() { return *FChain; }
  rtl::IJTagChannel* Channel() { return FChannel.Get(); }
  const std::vector<TChainDeviceSpec>& Specs() const { return FSpecs; }
  int32_t Count() const { return static_cast<int32_t>(FSpecs.size()); }
  classlib::IPtr<rtl::IOrlixDriver> Driver(int32_t Index);
  classlib::IPtr<rtl::IOrlixDevice> Device(int32_t Index);
  // The link of a device to its project (nil project when the device names none).
  classlib::IPtr<rtl::IDeviceLink> DeviceLink(int32_t Index, rtl::IProject* Project);
  std::string ProjectFile(int32_t Index) const;

  TConfigLogic* Config(int32_t Index);
  TDataFlash* SpiFlash(int32_t Index);
  TSpiBridge* Bridge(int32_t Index);
  // The processor's parallel flash by region (erased to FF).
  std::vector<std::vector<uint8_t>>* ParallelFlash(int32_t Index);
  // The models' lines, each "<device name>: <what>".
  std::vector<std::string>& Log() { return FLog; }

  struct TDeviceState;

 private:
  std::vector<TChainDeviceSpec> FSpecs;
  std::string FFolder;
  std::unique_ptr<TSimChain> FChain;
  classlib::IPtr<rtl::IBitLevelJTagChannel> FPins;
  classlib::IPtr<rtl::IJTagChannel> FChannel;
  std::vector<std::unique_ptr<TDeviceState>> FStates;
  std::vector<std::string> FLog;
};

}  // namespace host
