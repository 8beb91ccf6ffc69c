/*
 * Simulates a JTAG chain clock by clock and offers the channel that a host drives it through. A
 * channel call becomes a series of TMS and TDI steps, which wait in a buffer until a flush turns
 * them into pin changes; each rising TCK edge then clocks every device of the chain. The channel
 * keeps its own idea of the TAP state, which agrees with the devices once the buffer is empty,
 * because both follow fpga::NextTapState. Calls that read TDO flush first. The channel has to be
 * opened, and the TAP reset once, before it can walk to a state.
 */
#include "host/chain/sim_chain.h"

#include <algorithm>
#include <deque>

#include "classlib/exception.h"
#include "classlib/interfaces.h"
#include "classlib/sysutils.h"
#include "fpga/tap_state.h"

namespace host {

using namespace rtl;
using classlib::E_FAIL;
using classlib::E_INVALIDARG;
using classlib::HRESULT;
using classlib::S_OK;

namespace {

// The most significant bit comes first and bits above Length are dropped: 5 in 4 bits is "0101",
// in 2 bits "01". The bound of 64 avoids a shift past the width of Value; longer texts get leading
// zeros.
std::string ToBits(uint64_t Value, int32_t Length) {
  std::string s(static_cast<size_t>(Length), '0');
  for (int32_t i = 0; i < Length && i < 64; ++i)
    if (Value >> i & 1) s[static_cast<size_t>(Length - 1 - i)] = '1';
  return s;
}

// The inverse of ToBits. Of a text longer than 32 characters the last 32 count.
uint32_t FromBits(const std::string& Bits) {
  uint32_t v = 0;
  for (char c : Bits) v = v << 1 | (c == '1');
  return v;
}

// An empty text passes, so callers that need at least one bit check that themselves.
bool IsBitString(const std::string& S) {
  return std::all_of(S.begin(), S.end(), [](char c) { return c == '0' || c == '1'; });
}

}  // namespace

// The first matching parameter wins. On failure Result is empty, and the message set here says
// which device and name were asked for.
HRESULT DeviceParameter(const TChainDeviceSpec& Spec, const std::string& Name, std::string& Result) {
  Result.clear();
  for (const auto& [name, value] : Spec.Parameters)
    if (classlib::SameText(name, Name)) return Result = value, S_OK;
  classlib::SetErrorInfoMessage("the device " + Spec.Name + " has no parameter " + Name);
  return E_INVALIDARG;
}

const char* TapStateEnumName(TTapState State) {
  // Indexed by the value of TTapState, so the names have to stay in the order of that enumeration.
  static const char* const names[] = {"TapState_Undefined", "TEST_LOGIC_RESET", "RUN_TEST_IDLE", "SELECT_DR",
                                      "CAPTURE_DR",         "SHIFT_DR",         "EXIT1_DR",      "PAUSE_DR",
                                      "EXIT2_DR",           "UPDATE_DR",        "SELECT_IR",     "CAPTURE_IR",
                                      "SHIFT_IR",           "EXIT1_IR",         "PAUSE_IR",      "EXIT2_IR",
                                      "UPDATE_IR"};
  return State >= 0 && State <= UPDATE_IR ? names[State] : names[0];
}

// ---------------------------------------------------------------- one TAP

TChainDevice::TChainDevice(const TChainDeviceSpec& Spec) : FSpec(Spec) { Enter(TEST_LOGIC_RESET); }

bool TChainDevice::Tdo() const {
  // Outside the shift states TDO reads as 0, whatever the register holds.
  if (FState != SHIFT_DR && FState != SHIFT_IR) return false;
  return !FRing.empty() && FRing[FHead];
}

// Counts captures of the chain file's Register entries; IDCODE, BYPASS and whatever a model
// answers are not counted.
int32_t TChainDevice::CaptureCount(uint32_t Opcode) const {
  auto it = FCaptures.find(Opcode);
  return it == FCaptures.end() ? 0 : it->second;
}

// The last character of the text is the least significant bit and goes to the head of the ring, so
// it is the first to leave on TDO: "10" gives 0, then 1.
void TChainDevice::Load(const std::string& Bits) {
  size_t n = Bits.size();
  FRing.assign(n, 0);
  FHead = 0;
  for (size_t i = 0; i < n; ++i) FRing[i] = Bits[n - 1 - i] == '1';
}

// Undoes Load from wherever the shifts have moved the head, so after a full scan it gives the bits
// shifted in, most significant first.
std::string TChainDevice::Bits() const {
  size_t n = FRing.size();
  std::string s(n, '0');
  for (size_t i = 0; i < n; ++i)
    if (FRing[(FHead + i) % n]) s[n - 1 - i] = '1';
  return s;
}

void TChainDevice::Capture() {
  // Cleared at each capture, so that a model gets UpdateData just for a scan it has claimed with
  // OwnsData.
  FModelData = false;
  if (FState == CAPTURE_IR) {
    // The two bits nearest TDO capture 01, as IEEE 1149.1 asks.
    Load(ToBits(1 | (FModel ? FModel->InstructionCapture() : 0), FSpec.IRLength));
    return;
  }
  // The model is asked before the spec, so its registers and streams take precedence over BYPASS,
  // the IDCODE and the Register entries.
  if (FModel) {
    std::string bits;
    if (FModel->CaptureRegister(FInstruction, bits)) {
      Load(bits);
      return;
    }
    if (FModel->OwnsData(FInstruction)) {
      FModel->CaptureData(FInstruction);
      FModelData = true;
      // The scan passes through a one-bit register while the model receives the data.
      Load("0");
      return;
    }
  }
  // An instruction of all ones is BYPASS: 6 bits give 3F. A length of 32 is handled apart because
  // shifting a 32-bit value by 32 is undefined.
  uint32_t bypass = FSpec.IRLength >= 32 ? 0xFFFFFFFFu : (1u << FSpec.IRLength) - 1;
  if (FInstruction == bypass) {
    Load("0");
  } else if (FInstruction == FSpec.IdCodeInstruction) {
    Load(ToBits(FSpec.IdCode, 32));
  } else if (auto it = FSpec.Registers.find(FInstruction); it != FSpec.Registers.end()) {
    // Counted before the comparison: with a mismatch count of 2, captures 1 and 2 read inverted
    // and the third reads the true value. The inversion works on a copy, so the spec keeps its
    // value.
    int32_t n = ++FCaptures[FInstruction];
    std::string value = it->second.Capture;
    if (n <= it->second.MismatchCount)
      for (char& c : value) c = c == '1' ? '0' : '1';
    Load(value);
  } else {
    Load("0");  // an instruction the device does not know selects BYPASS
  }
}

// Carries out what a state does on entry. Instructions and data take effect here at the update
// states, not while they are shifted.
void TChainDevice::Enter(TTapState State) {
  FState = State;
  if (State == TEST_LOGIC_RESET) {
    FInstruction = FSpec.IdCodeInstruction;
  } else if (State == UPDATE_IR) {
    // Read once for both uses: the number becomes the instruction in force, and the text goes to
    // the update list with its leading zeros.
    std::string bits = Bits();
    FInstruction = FromBits(bits);
    FUpdates.push_back("IR " + bits);
    if (FModel) FModel->UpdateInstruction(FInstruction);
  } else if (State == UPDATE_DR) {
    // UpdateData comes with the instruction that was in force at the capture, since no instruction
    // update can lie between the two.
    if (FModel && FModelData) FModel->UpdateData(FInstruction);
    char opcode[16];
    snprintf(opcode, sizeof opcode, "%X", FInstruction);
    FUpdates.push_back(std::string("DR ") + opcode + " " + Bits());
  }
}

// One TCK. The action belongs to the state being left: a shift state moves a bit, a capture state
// loads the register. Going from CAPTURE to SHIFT therefore moves no bit, and n bits take n clocks
// in the shift state, the last of them with TMS high.
void TChainDevice::Clock(bool Tms, bool Tdi) {
  if ((FState == SHIFT_DR || FState == SHIFT_IR) && !FRing.empty()) {
    // Also done when TMS is high: the last bit moves on the same clock that leaves for EXIT1.
    Shift(Tdi);
    if (!Tms) return;  // the shift goes on: no state to enter
  } else {
    // Models see clocks that shift nothing, with the instruction still in force before this
    // clock's state change.
    if (FModel) FModel->Tick(FInstruction);
    if (FState == CAPTURE_DR || FState == CAPTURE_IR) Capture();
  }
  Enter(fpga::NextTapState(FState, Tms));
}

// ---------------------------------------------------------------- the chain

TSimChain::TSimChain(const std::vector<TChainDeviceSpec>& Devices) : FSpecs(Devices) {
  // The order of the specs is the order from TDI, so the last device drives the chain's TDO.
  for (const auto& spec : Devices) FDevices.emplace_back(spec);
}

// All devices get the same TMS. Each one's TDI is the previous device's output from before this
// clock, so a bit moves one place per clock and does not run through the chain.
void TSimChain::Step(bool Tms, bool Tdi) {
  ++FClocks;
  bool in = Tdi;
  // Every device's output is taken before any of them shifts.
  for (auto& d : FDevices) {
    bool out = d.Tdo();
    d.Clock(Tms, in);
    in = out;
  }
}

// ---------------------------------------------------------------- pins

namespace {

// The setters only store levels; Write applies them and Read samples. TMS and TDI therefore have
// to be set before the Write that raises TCK.
class TBitLevelChannel final : public classlib::TInterfacedObject, public IBitLevelJTagChannel {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IBitLevelJTagChannel)
 public:
  explicit TBitLevelChannel(TSimChain& Chain) : FChain(Chain) {}
  HRESULT SetTCK(bool AValue) override { return FTck = AValue, S_OK; }
  HRESULT SetTDI(bool AValue) override { return FTdi = AValue, S_OK; }
  HRESULT SetTMS(bool AValue) override { return FTms = AValue, S_OK; }
  HRESULT GetTDO(bool& Result) override { return Result = FTdo, S_OK; }
  HRESULT Write() override {
    // Clocks on the rising edge alone: a second Write with TCK still high does nothing, and TCK
    // has to be written low before the next clock.
    if (FTck && !FDrivenTck) FChain.Clock(FTms, FTdi);
    FDrivenTck = FTck;
    return S_OK;
  }
  // GetTDO answers the level sampled here, not the present one, so Read has to come first.
  HRESULT Read() override { return FTdo = FChain.Tdo(), S_OK; }

 private:
  TSimChain& FChain;
  bool FTck = false, FTdi = false, FTms = false, FTdo = false, FDrivenTck = false;
};

}  // namespace

IPtr<IBitLevelJTagChannel> MakeBitLevelChannel(TSimChain& Chain) {
  return IPtr<IBitLevelJTagChannel>(classlib::MakeInterfaced<TBitLevelChannel>(Chain).Get());
}

// ---------------------------------------------------------------- the host's channel

namespace {

// Holds a copy of the spec and so stays usable after the channel that made it is gone.
class TJTagDevice final : public classlib::TInterfacedObject, public IJTagDevice {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IJTagDevice)
 public:
  explicit TJTagDevice(const TChainDeviceSpec& Spec) : FSpec(Spec) {}
  HRESULT GetInstructionLength(int32_t& Result) override { return Result = FSpec.IRLength, S_OK; }
  HRESULT GetIdCode(uint32_t& Result) override { return Result = FSpec.IdCode, S_OK; }

 private:
  TChainDeviceSpec FSpec;
};

// The TMS levels of the shortest walk from one state to another.
std::vector<bool> TmsPath(TTapState From, TTapState To) {
  // A breadth-first search over the TAP states: how each state was first reached, by which
  // predecessor and TMS level.
  struct TStep {
    int Prev;
    bool Tms;
  };
  // One entry per TTapState value. Prev is -2 for a state not reached yet and -1 for the start.
  std::vector<TStep> seen(17, TStep{-2, false});
  std::deque<int> queue{From};
  seen[From] = {-1, false};
  while (!queue.empty()) {
    int s = queue.front();
    queue.pop_front();
    if (s == To) break;
    for (bool tms : {false, true}) {
      int n = fpga::NextTapState(s, tms);
      if (seen[n].Prev == -2) {
        seen[n] = {s, tms};
        queue.push_back(n);
      }
    }
  }
  std::vector<bool> path;
  // Follows the predecessors back from the target, hence the reversal below. RUN_TEST_IDLE to
  // SHIFT_DR gives 1, 0, 0; equal states give an empty path and so no clock at all.
  for (int s = To; s != From; s = seen[s].Prev) path.push_back(seen[s].Tms);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

class TSimJTagChannel final : public classlib::TInterfacedObject, public IJTagChannel {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IJTagChannel, IDeviceChannel)
 public:
  TSimJTagChannel(IBitLevelJTagChannel* BitLevel, const std::vector<TChainDeviceSpec>& Devices)
      : FPins(BitLevel), FDevices(Devices), FInBypass(Devices.size(), false) {}

  // Filled while Logging is on; tests get at it through ChannelLog.
  std::vector<std::string> Log;
  bool Logging = false;

  // Does not go through Call, which would refuse it because the channel is not open yet.
  HRESULT OpenChannel(bool& Result) override {
    Result = true;
    Note("OpenChannel");
    FOpen = true;
    return S_OK;
  }
  HRESULT CloseChannel() override {
    return Call("CloseChannel", [&] {
      // Buffered steps have to reach the pins before the channel closes, or they would be left
      // undone.
      Flush();
      FOpen = false;
    });
  }
  HRESULT GetStringForDevicesOnChain(std::string& Result) override {
    Result.clear();
    return Call("GetStringForDevicesOnChain", [&] {
      // Scans the chain: after a reset every device captures its IDCODE.
      Reset();
      Walk(SHIFT_DR);
      // One word per device in a single captured shift. TMS stays low for all of it, so leaving
      // SHIFT-DR takes the extra clock below.
      std::string out = Clock(std::string(32 * FDevices.size(), '0'), false, true);
      Clock(std::string(1, '0'), true, false);  // EXIT1
      Walk(RUN_TEST_IDLE);
      for (size_t i = 0; i < FDevices.size(); ++i) {
        // Device i's code leaves after those of the devices behind it.
        size_t first = 32 * (FDevices.size() - 1 - i);
        // A code leaves least significant bit first, so it is put together from its last bit back.
        // With two devices, device 1's bits are out[0] to out[31] and device 0's are out[32] to
        // out[63]; the result still lists device 0 first.
        uint32_t code = 0;
        for (int b = 31; b >= 0; --b) code = code << 1 | (out[first + static_cast<size_t>(b)] == '1');
        char text[9];
        snprintf(text, sizeof text, "%08X", code);
        Result += text;
      }
    });
  }
  HRESULT GetDeviceCount(int32_t& Result) override {
    return Result = static_cast<int32_t>(FDevices.size()), S_OK;
  }
  HRESULT GetDevice(int32_t AIndex, IPtr<IJTagDevice>& Result) override {
    Result = nullptr;
    return Call("GetDevice " + std::to_string(AIndex), [&] {
      CheckIndex(AIndex);
      Result = IPtr<IJTagDevice>(classlib::MakeInterfaced<TJTagDevice>(FDevices[AIndex]).Get());
    });
  }
  HRESULT FlushJTAGBuffer() override {
    return Call("FlushJTAGBuffer", [&] { Flush(); });
  }
  // Needs the TAP in SHIFT_DR and leaves it in EXIT1_DR; going on to UPDATE_DR is up to the
  // caller. The LoadDR and LoadIR calls do the whole trip instead.
  HRESULT ShiftDR_String_In(const std::string& ABits, int32_t ADeviceIndex) override {
    return Call("ShiftDR_String_In " + ABits + " " + std::to_string(ADeviceIndex),
                [&] { ShiftData(ABits, ADeviceIndex, false); });
  }
  HRESULT ShiftDR_String_InOut(const std::string& ABits, int32_t ADeviceIndex, std::string& Result) override {
    Result.clear();
    return Call("ShiftDR_String_InOut " + ABits + " " + std::to_string(ADeviceIndex),
                [&] { Result = ShiftData(ABits, ADeviceIndex, true); });
  }
  HRESULT ShiftIR_String_In(const std::string& ABits, int32_t ADeviceIndex) override {
    return Call("ShiftIR_String_In " + ABits + " " + std::to_string(ADeviceIndex),
                [&] { ShiftInstruction(ABits, ADeviceIndex, false); });
  }
  HRESULT ShiftIR_Word_In(uint32_t AInstruction, int32_t ADeviceIndex) override {
    return Call("ShiftIR_Word_In " + std::to_string(AInstruction) + " " + std::to_string(ADeviceIndex), [&] {
      // Checked here as well as in ShiftInstruction, because the device's instruction length is
      // looked up first.
      CheckIndex(ADeviceIndex);
      ShiftInstruction(ToBits(AInstruction, FDevices[ADeviceIndex].IRLength), ADeviceIndex, false);
    });
  }
  HRESULT LoadDR_InOut(uint32_t AData, int32_t ABitCount, int32_t ADeviceIndex, uint32_t& Result) override {
    Result = 0;
    return Call("LoadDR_InOut " + std::to_string(AData) + " " + std::to_string(ABitCount) + " " +
                    std::to_string(ADeviceIndex),
                [&] {
                  // Checked before the first step, so a refused count leaves the TAP where it was.
                  if (ABitCount < 1 || ABitCount > 32) throw classlib::Exception("bit count outside 1 to 32");
                  Walk(SHIFT_DR);
                  Result = FromBits(ShiftData(ToBits(AData, ABitCount), ADeviceIndex, true));
                  // The way from EXIT1_DR to idle passes UPDATE_DR, which is where the data takes
                  // effect.
                  Walk(RUN_TEST_IDLE);
                });
  }
  HRESULT LoadIR_In(uint32_t AInstruction, int32_t ADeviceIndex) override {
    return Call("LoadIR_In " + std::to_string(AInstruction) + " " + std::to_string(ADeviceIndex), [&] {
      CheckIndex(ADeviceIndex);
      Walk(SHIFT_IR);
      ShiftInstruction(ToBits(AInstruction, FDevices[ADeviceIndex].IRLength), ADeviceIndex, false);
      Walk(RUN_TEST_IDLE);
    });
  }
  HRESULT LoadIR_InOut(uint32_t AInstruction, int32_t ADeviceIndex, uint32_t& Result) override {
    Result = 0;
    return Call("LoadIR_InOut " + std::to_string(AInstruction) + " " + std::to_string(ADeviceIndex), [&] {
      CheckIndex(ADeviceIndex);
      Walk(SHIFT_IR);
      // Gives what the instruction register captured: for a configured device with 6 bits and done
      // bit 5 that is 100001, or 33.
      Result = FromBits(ShiftInstruction(ToBits(AInstruction, FDevices[ADeviceIndex].IRLength), ADeviceIndex, true));
      Walk(RUN_TEST_IDLE);
    });
  }
  // This is the state after the buffered steps, which the pins may not have reached yet.
  HRESULT CurrentTapState(TTapState& Result) override { return Result = FState, S_OK; }
  HRESULT MoveFromStateToState(TTapState AFrom, TTapState ATo) override {
    return Call(std::string("MoveFromStateToState ") + TapStateEnumName(AFrom) + " " + TapStateEnumName(ATo), [&] {
      if (AFrom != FState)
        throw classlib::Exception(std::string("the TAP is in ") + TapStateEnumName(FState) + ", not in " +
                                  TapStateEnumName(AFrom));
      Walk(ATo);
    });
  }
  HRESULT ForceToState(TTapState AState) override {
    return Call(std::string("ForceToState ") + TapStateEnumName(AState), [&] {
      // Going through the reset makes this work from an unknown state, at the cost of every
      // device's instruction, which returns to the reset one.
      Reset();
      Walk(AState);
    });
  }
  HRESULT NextState(bool ATMS) override {
    // The clock carries TDI low, so in a shift state it also shifts a 0 in.
    return Call(std::string("NextState ") + (ATMS ? "1" : "0"), [&] { Clock(std::string(1, '0'), ATMS, false); });
  }
  HRESULT ResetTAP() override {
    return Call("ResetTAP", [&] { Reset(); });
  }
  HRESULT Shift_Word_In(uint32_t AData, int32_t ABitCount, int32_t /*AFlags*/) override {
    return Call("Shift_Word_In " + std::to_string(AData) + " " + std::to_string(ABitCount), [&] {
      // The Shift calls work on the chain as one long register: they add no pad bits for other
      // devices and leave the TAP in SHIFT_DR, so further calls continue the same scan.
      RequireState(SHIFT_DR);
      if (ABitCount < 0 || ABitCount > 32) throw classlib::Exception("bit count outside 0 to 32");
      RawShift(ToBits(AData, ABitCount), false);
    });
  }
  // The count is of 32-bit words, each shifting AData; the answer is the last word read back.
  HRESULT Shift_Word_InOut(uint32_t AData, int32_t AWordCount, int32_t /*AFlags*/, uint32_t& Result) override {
    Result = 0;
    return Call("Shift_Word_InOut " + std::to_string(AData) + " " + std::to_string(AWordCount), [&] {
      RequireState(SHIFT_DR);
      if (AWordCount < 1 || AWordCount > 1024) throw classlib::Exception("word count outside 1 to 1024");
      // Each pass overwrites Result. If the chain's data registers are 32 bits in total, a count
      // of 2 answers AData itself, since the captured value left with the first word.
      for (int32_t i = 0; i < AWordCount; ++i) Result = FromBits(RawShift(ToBits(AData, 32), true));
    });
  }
  HRESULT Shift_String_In(const std::string& ABits, int32_t /*AFlags*/) override {
    return Call("Shift_String_In " + ABits, [&] {
      RequireState(SHIFT_DR);
      if (!IsBitString(ABits)) throw classlib::Exception("not a bit string");
      RawShift(ABits, false);
    });
  }

 private:
  // The TMS and TDI levels of one TCK.
  struct TPinStep {
    bool Tms, Tdi;
  };

  void Note(const std::string& Text) {
    if (Logging) Log.push_back(Text);
  }
  // The frame of the channel calls: it logs before checking that the channel is open, so refused
  // calls appear in the log too. An exception thrown by the body ends in SafeCall and comes back
  // as the HRESULT.
  template <class Body>
  HRESULT Call(const std::string& Text, Body&& body) {
    if (Logging) Log.push_back(Text);
    return classlib::SafeCall([&] {
      if (!FOpen) throw classlib::Exception("the channel is not open");
      body();
    });
  }
  void CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= static_cast<int32_t>(FDevices.size()))
      throw classlib::Exception("no device " + std::to_string(Index) + " on the chain");
  }
  void RequireState(TTapState State) const {
    if (FState != State)
      throw classlib::Exception(std::string("the TAP is in ") + TapStateEnumName(FState) + ", not in " +
                                TapStateEnumName(State));
  }

  void Flush() {
    for (const TPinStep& s : FBuffer) Pulse(s.Tms, s.Tdi, nullptr);
    FBuffer.clear();
  }
  static void Check(HRESULT hr) {
    // Only negative codes are failures; other success codes than S_OK pass.
    if (hr < 0) classlib::OleCheck(hr);
  }
  void Pulse(bool Tms, bool Tdi, bool* Tdo) {
    // The pins keep their levels: TMS, low through every shift, is set when it changes.
    if (Tms != FTms || !FTmsKnown) {
      Check(FPins->SetTMS(Tms));
      FTms = Tms;
      FTmsKnown = true;
    }
    Check(FPins->SetTDI(Tdi));
    // TDO is sampled before the rising edge, because that edge shifts the register and would bring
    // up the next bit.
    if (Tdo) {
      Check(FPins->Read());
      Check(FPins->GetTDO(*Tdo));
    }
    Check(FPins->SetTCK(true));
    Check(FPins->Write());
    // TCK has to go low again, or the next pulse would have no rising edge to clock on.
    Check(FPins->SetTCK(false));
    Check(FPins->Write());
  }
  // Clocks the bits of Stream in time order (its first character first); the last with LastTms. Returns
  // TDO of each clock in time order when captured.
  std::string Clock(const std::string& Stream, bool LastTms, bool Capture) {
    std::string out;
    if (Capture) {
      // Waiting steps have to go out first, or the captured clocks would start from the wrong TAP
      // state.
      Flush();
      out.resize(Stream.size());
    }
    const size_t base = FBuffer.size();
    if (!Capture) FBuffer.resize(base + Stream.size());
    for (size_t i = 0; i < Stream.size(); ++i) {
      bool tms = i + 1 == Stream.size() ? LastTms : false;
      bool tdi = Stream[i] == '1';
      if (Capture) {
        bool tdo = false;
        Pulse(tms, tdi, &tdo);
        out[i] = tdo ? '1' : '0';
      } else {
        FBuffer[base + i] = {tms, tdi};
      }
      // With TMS low a shift state leads to itself, so the lookup is skipped for the bulk of a
      // long shift.
      if (tms || (FState != SHIFT_DR && FState != SHIFT_IR)) FState = fpga::NextTapState(FState, tms);
    }
    // Keeps the buffer from growing without limit over long runs of shifts that read nothing back.
    if (FBuffer.size() >= 65536) Flush();
    return out;
  }
  void Reset() {
    for (int i = 0; i < 5; ++i) FBuffer.push_back({true, false});  // five TMS-high clocks lead from anywhere
    // Set without looking at the old state, which makes this the way out of TapState_Undefined.
    FState = TEST_LOGIC_RESET;
    // After a reset the devices hold the IDCODE instruction, so their data registers count as 32
    // bits long and not as one.
    std::fill(FInBypass.begin(), FInBypass.end(), false);
  }
  void Walk(TTapState To) {
    if (FState == TapState_Undefined) throw classlib::Exception("the TAP state is unknown before a reset");
    // The path is worked out once from the starting state, although Clock changes FState with
    // every step.
    for (bool tms : TmsPath(FState, To)) Clock(std::string(1, '0'), tms, false);
  }
  // A shift from SHIFT-xR that leaves the TAP in EXIT1; the text the device index gets is Bits, the others
  // get Pad per bit of their register. Returns the device's captured bits, laid out as Bits.
  std::string ShiftThrough(const std::string& Bits, int32_t Index, bool Capture, const std::vector<int32_t>& Lengths,
                           char Pad) {
    // Counts the pad bits on either side of the device. For instruction lengths 6, 8 and 5 and
    // index 1, 5 pad bits go first, then the 8 bits, then 6 pad bits.
    size_t after = 0, before = 0;
    for (size_t i = 0; i < Lengths.size(); ++i)
      if (static_cast<int32_t>(i) > Index) after += static_cast<size_t>(Lengths[i]);
      else if (static_cast<int32_t>(i) < Index) before += static_cast<size_t>(Lengths[i]);
    // Time order: the pad of the devices nearest TDO first, then the bits least significant first.
    if (!Capture) {
      // Straight into the buffer: a shift from SHIFT-xR stays there until its last clock.
      const size_t total = after + Bits.size() + before, base = FBuffer.size();
      FBuffer.resize(base + total);
      // The pointer stays valid because the buffer does not grow again until all steps are
      // written.
      TPinStep* step = FBuffer.data() + base;
      const bool pad = Pad == '1';
      for (size_t i = 0; i < after; ++i) *step++ = {false, pad};
      for (auto it = Bits.rbegin(); it != Bits.rend(); ++it) *step++ = {false, *it == '1'};
      for (size_t i = 0; i < before; ++i) *step++ = {false, pad};
      // Needs at least one step in the buffer, which the callers ensure by checking the length of
      // Bits.
      FBuffer.back().Tms = true;
      FState = fpga::NextTapState(FState, true);
      if (FBuffer.size() >= 65536) Flush();
      return {};
    }
    std::string stream(after, Pad);
    stream.append(Bits.rbegin(), Bits.rend());
    stream.append(before, Pad);
    std::string out = Clock(stream, true, Capture);
    if (!Capture) return {};
    std::string captured(Bits.size(), '0');
    // The device's bits come after those of the devices nearer TDO, least significant first. With
    // 1 pad bit and 4 bits, captured[0] is out[4] and captured[3] is out[1].
    for (size_t j = 0; j < Bits.size(); ++j) captured[j] = out[after + Bits.size() - 1 - j];
    return captured;
  }
  std::string ShiftData(const std::string& Bits, int32_t Index, bool Capture) {
    RequireState(SHIFT_DR);
    CheckIndex(Index);
    if (Bits.empty() || !IsBitString(Bits)) throw classlib::Exception("not a bit string");
    std::vector<int32_t> lengths;
    // A device in BYPASS adds one bit to the scan; one still at its reset instruction adds the 32
    // bits of its IDCODE.
    for (size_t i = 0; i < FDevices.size(); ++i) lengths.push_back(FInBypass[i] ? 1 : 32);
    // The length of the addressed device's register is taken to be the number of bits given.
    lengths[Index] = static_cast<int32_t>(Bits.size());
    return ShiftThrough(Bits, Index, Capture, lengths, '0');
  }
  std::string ShiftInstruction(const std::string& Bits, int32_t Index, bool Capture) {
    RequireState(SHIFT_IR);
    CheckIndex(Index);
    if (!IsBitString(Bits) || static_cast<int32_t>(Bits.size()) != FDevices[Index].IRLength)
      throw classlib::Exception("the instruction of device " + std::to_string(Index) + " has " +
                                std::to_string(FDevices[Index].IRLength) + " bits");
    std::vector<int32_t> lengths;
    for (const auto& d : FDevices) lengths.push_back(d.IRLength);
    // Padding with ones loads BYPASS into every other device, so an instruction for one device
    // takes the others out of the data path.
    std::string captured = ShiftThrough(Bits, Index, Capture, lengths, '1');
    for (size_t i = 0; i < FDevices.size(); ++i) FInBypass[i] = static_cast<int32_t>(i) != Index;
    // All ones is BYPASS for the addressed device too. These flags are set ahead of UPDATE_IR,
    // which the TAP has to pass before it can shift data, so ShiftData finds them right.
    FInBypass[Index] = Bits.find('0') == std::string::npos;
    return captured;
  }
  // The text is turned round because Clock works in time order, least significant bit first, and
  // what comes back is turned round again. Without capture the answer is empty.
  std::string RawShift(const std::string& Bits, bool Capture) {
    std::string stream(Bits.rbegin(), Bits.rend());
    std::string out = Clock(stream, false, Capture);
    return std::string(out.rbegin(), out.rend());
  }

  IPtr<IBitLevelJTagChannel> FPins;
  std::vector<TChainDeviceSpec> FDevices;
  std::vector<bool> FInBypass;
  // Steps not yet driven to the pins, in order. FState already counts them as done.
  std::vector<TPinStep> FBuffer;
  TTapState FState = TapState_Undefined;
  bool FOpen = false;
  bool FTms = false, FTmsKnown = false;
};

IPtr<IJTagChannel> MakeJTagChannel(IBitLevelJTagChannel* BitLevel, const std::vector<TChainDeviceSpec>& Devices) {
  return IPtr<IJTagChannel>(classlib::MakeInterfaced<TSimJTagChannel>(BitLevel, Devices).Get());
}

// Null for a channel of another kind. The log belongs to the channel, so the pointer is good for
// as long as the channel lives.
std::vector<std::string>* ChannelLog(IJTagChannel* Channel) {
  auto* sim = dynamic_cast<TSimJTagChannel*>(Channel);
  return sim ? &sim->Log : nullptr;
}

void SetChannelLogging(IJTagChannel* Channel, bool On) {
  if (auto* sim = dynamic_cast<TSimJTagChannel*>(Channel)) sim->Logging = On;
}

}  // namespace host
