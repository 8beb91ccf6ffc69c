#pragma once
// A simulated JTAG chain: IEEE 1149.1 TAP controllers with BYPASS, IDCODE and generic data registers, driven
// pin by pin. Devices are numbered from TDI (index 0); the last device drives the chain's TDO. Bits of a
// register shift toward TDO, least significant bit first.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/device_interfaces.h"

namespace host {

struct TRegisterSpec {
  int32_t Length = 0;
  std::string Capture;       // MSB first, Length characters of "0"/"1"
  int32_t MismatchCount = 0;  // the first captures read the inverted value
};

// What device_models.h builds on a device besides its TAP (chain-file keys Family, BaseName, Config,
// SpiFlash, FlashRegion, Project).
struct TModelSpec {
  std::string Family, BaseName;
  bool Config = false;  // configuration logic
  uint32_t CfgIn = 0, CfgOut = 0, JStart = 0, JProgram = 0, UserCodeInstruction = 0;
  uint32_t Status = 0, UserCode = 0xFFFFFFFF;
  int32_t DoneBit = 5;
  bool SpiFlash = false;  // the SPI access core and its flash
  int32_t Pages = 0, PageSize = 0, PowerOfTwoPageSize = 0, PageShift = 0, PagesPerBlock = 0;
  uint8_t Density = 0;
  bool PowerOfTwo = false;
  std::vector<std::pair<uint32_t, uint32_t>> FlashRegions;  // start, size: a processor with a flash writer
  std::string Project;                                     // the device link's project file
};

// A device's behaviour beyond its fixed registers: it sees the TAP's instructions and clocks.
class TDeviceModel {
 public:
  virtual ~TDeviceModel() = default;
  // A register of fixed length the model fills at CAPTURE-DR (bits MSB first); False: not the model's.
  virtual bool CaptureRegister(uint32_t /*Instruction*/, std::string& /*Bits*/) { return false; }
  // A streaming data register: one stage between TDI and TDO whose next TDO bit the model answers.
  virtual bool OwnsData(uint32_t /*Instruction*/) const { return false; }
  virtual void CaptureData(uint32_t /*Instruction*/) {}
  virtual bool ShiftData(uint32_t /*Instruction*/, bool /*Tdi*/) { return false; }
  virtual void UpdateData(uint32_t /*Instruction*/) {}
  virtual void UpdateInstruction(uint32_t /*Instruction*/) {}
  // Bits ORed into the instruction register's capture.
  virtual uint32_t InstructionCapture() const { return 0; }
  // Every TCK, with the instruction in force.
  virtual void Tick(uint32_t /*Instruction*/) {}
};

struct TChainDeviceSpec {
  std::string Name;
  uint32_t IdCode = 0;
  int32_t IRLength = 0;
  uint32_t IdCodeInstruction = 1;
  std::map<uint32_t, TRegisterSpec> Registers;  // by opcode
  std::vector<std::pair<std::string, std::string>> Parameters;
  TModelSpec Model;
};

// One TAP with its registers; updates are logged.
class TChainDevice {
 public:
  explicit TChainDevice(const TChainDeviceSpec& Spec);
  const TChainDeviceSpec& Spec() const { return FSpec; }
  rtl::TTapState State() const { return FState; }
  uint32_t Instruction() const { return FInstruction; }
  // The bit the device drives on TDO before the next rising edge.
  bool Tdo() const;
  // One rising TCK edge: the action of the current state (capture, shift in Tdi), then the next state.
  void Clock(bool Tms, bool Tdi);
  bool Shifting() const { return (FState == rtl::SHIFT_DR || FState == rtl::SHIFT_IR) && !FRing.empty(); }
  // A rising edge in SHIFT-xR with TMS low: Tdi goes in, the bit that left is the answer.
  bool Shift(bool Tdi) {
    if (FModel) {
      FModel->Tick(FInstruction);
      if (FModelData) {
        bool out = FRing[0];
        FRing[0] = FModel->ShiftData(FInstruction, Tdi);
        return out;
      }
    }
    bool out = FRing[FHead];
    FRing[FHead] = Tdi;
    if (++FHead == FRing.size()) FHead = 0;
    return out;
  }
  // "IR <bits>" and "DR <opcode hex> <bits>" for every update, bits MSB first.
  const std::vector<std::string>& Updates() const { return FUpdates; }
  int32_t CaptureCount(uint32_t Opcode) const;
  // The device's model (shared by copies of the device); nil: a plain TAP.
  void SetModel(std::shared_ptr<TDeviceModel> Model) { FModel = std::move(Model); }

 private:
  void Capture();
  void Load(const std::string& Bits);
  std::string Bits() const;  // the shift register, MSB first
  void Enter(rtl::TTapState State);

  TChainDeviceSpec FSpec;
  rtl::TTapState FState = rtl::TEST_LOGIC_RESET;
  uint32_t FInstruction = 0;
  // The shift register as a ring: logical bit i (0 nearest TDO) at FRing[(FHead + i) % size].
  std::vector<uint8_t> FRing;
  size_t FHead = 0;
  std::map<uint32_t, int32_t> FCaptures;
  std::vector<std::string> FUpdates;
  std::shared_ptr<TDeviceModel> FModel;
  bool FModelData = false;  // the data register in force is the model's stream
};

class TSimChain {
 public:
  explicit TSimChain(const std::vector<TChainDeviceSpec>& Devices);
  int32_t Count() const { return static_cast<int32_t>(FDevices.size()); }
  TChainDevice& Device(int32_t Index) { return FDevices.at(static_cast<size_t>(Index)); }
  const std::vector<TChainDeviceSpec>& Specs() const { return FSpecs; }
  bool Tdo() const { return FDevices.empty() ? false : FDevices.back().Tdo(); }
  void Clock(bool Tms, bool Tdi) {
    // All devices share TMS and so their state: a shift goes through the chain in one pass.
    if (!Tms && !FDevices.empty() && FDevices.front().Shifting()) {
      ++FClocks;
      for (auto& d : FDevices) Tdi = d.Shift(Tdi);
      return;
    }
    Step(Tms, Tdi);
  }
  int64_t ClockCount() const { return FClocks; }

 private:
  void Step(bool Tms, bool Tdi);

  std::vector<TChainDeviceSpec> FSpecs;
  std::vector<TChainDevice> FDevices;
  int64_t FClocks = 0;
};

// The chain at pin level: levels set, then Write drives them (a rising TCK clocks the chain); Read samples
// TDO for GetTDO.
rtl::IPtr<rtl::IBitLevelJTagChannel> MakeBitLevelChannel(TSimChain& Chain);

// The host's channel over a bit-level channel. It knows the chain's instruction lengths and IDCODEs from
// their descriptions; data shifts pad the other devices with their current register (BYPASS, or IDCODE
// after a reset). Clocks are buffered until a capture needs TDO, FlushJTAGBuffer or CloseChannel. Every
// call goes to the log while logging is on; a call from a state it does not allow fails.
class TSimJTagChannel;
rtl::IPtr<rtl::IJTagChannel> MakeJTagChannel(rtl::IBitLevelJTagChannel* BitLevel,
                                             const std::vector<TChainDeviceSpec>& Devices);
// The log of a channel made by MakeJTagChannel (nil for others).
std::vector<std::string>* ChannelLog(rtl::IJTagChannel* Channel);
void SetChannelLogging(rtl::IJTagChannel* Channel, bool On);

// A driver's GetDeviceParameter over the device's Parameter.X keys: the value by its name, case ignored;
// E_INVALIDARG with the error information for a name the device does not have.
classlib::HRESULT DeviceParameter(const TChainDeviceSpec& Spec, const std::string& Name, std::string& Result);

// The TTapState names ("RUN_TEST_IDLE", ...).
const char* TapStateEnumName(rtl::TTapState State);

}  // namespace host
