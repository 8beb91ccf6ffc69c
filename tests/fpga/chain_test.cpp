// The simulated chain and the host's channel over it. The chain is written from the same rules as the
// player that drives it, so these tests show the two agree with IEEE 1149.1 as the tests state it by hand;
// openocd's dummy adapter is the outside check of the SVF fixtures (tests/data/jtag/check_openocd.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "fpga_test_support.h"
#include "host/chain/chain_file.h"
#include "host/chain/sim_chain.h"
#include "fpga/tap_state.h"

using namespace rtl;
using classlib::IPtr;
using fpgatest::DataPath;

namespace {

// One row of the TAP diagram: a state and where one clock takes it for either TMS level.
struct TStateStep {
  const char* From;
  const char* Low;   // after TMS 0
  const char* High;  // after TMS 1
};

TEST(TapState, NextStateFollowsTheDiagram) {
  // Sixteen rows, one for each TAP state, give all 32 transitions. From DREXIT2, for example, TMS
  // 0 goes back to DRSHIFT and TMS 1 on to DRUPDATE.
  const TStateStep steps[] = {
      {"RESET", "IDLE", "RESET"},           {"IDLE", "IDLE", "DRSELECT"},
      {"DRSELECT", "DRCAPTURE", "IRSELECT"}, {"DRCAPTURE", "DRSHIFT", "DREXIT1"},
      {"DRSHIFT", "DRSHIFT", "DREXIT1"},     {"DREXIT1", "DRPAUSE", "DRUPDATE"},
      {"DRPAUSE", "DRPAUSE", "DREXIT2"},     {"DREXIT2", "DRSHIFT", "DRUPDATE"},
      {"DRUPDATE", "IDLE", "DRSELECT"},      {"IRSELECT", "IRCAPTURE", "RESET"},
      {"IRCAPTURE", "IRSHIFT", "IREXIT1"},   {"IRSHIFT", "IRSHIFT", "IREXIT1"},
      {"IREXIT1", "IRPAUSE", "IRUPDATE"},    {"IRPAUSE", "IRPAUSE", "IREXIT2"},
      {"IREXIT2", "IRSHIFT", "IRUPDATE"},    {"IRUPDATE", "IDLE", "DRSELECT"},
  };
  for (const auto& s : steps) {
    TTapState from = fpga::TapStateFromName(s.From);
    // Wrapping one side in std::string makes the check compare text; two plain char pointers would
    // be compared by address.
    EXPECT_EQ(fpga::cTapStateNames[fpga::NextTapState(from, false)], std::string(s.Low)) << s.From;
    EXPECT_EQ(fpga::cTapStateNames[fpga::NextTapState(from, true)], std::string(s.High)) << s.From;
  }
  // States are numbered 1 to 16, so 0, 17 and -1 lie just outside or below the range and must give
  // the undefined state for either TMS level.
  EXPECT_EQ(fpga::NextTapState(0, false), TapState_Undefined);
  EXPECT_EQ(fpga::NextTapState(0, true), TapState_Undefined);
  EXPECT_EQ(fpga::NextTapState(17, true), TapState_Undefined);
  EXPECT_EQ(fpga::NextTapState(-1, false), TapState_Undefined);
}

TEST(TapState, NamesAreFoundWithCaseIgnored) {
  // The numbers follow the row order of the table above, counted from 1: DRSHIFT is the fifth and
  // IRPAUSE the fourteenth. An unknown or empty name gives 0, which is not a state.
  EXPECT_EQ(fpga::TapStateFromName("irpause"), 14);
  EXPECT_EQ(fpga::TapStateFromName("DRSHIFT"), 5);
  EXPECT_EQ(fpga::TapStateFromName("SHIFTDR"), 0);
  EXPECT_EQ(fpga::TapStateFromName(""), 0);
}

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Specs = host::LoadChainFile(DataPath("jtag/three.chain"));
    Chain = std::make_unique<host::TSimChain>(Specs);
    Pins = host::MakeBitLevelChannel(*Chain);
    // The channel gets the same specs as the chain, so the instruction lengths it pads for agree
    // with the simulated registers.
    Channel = host::MakeJTagChannel(Pins.Get(), Specs);
    bool opened = false;
    // The tests start with an open channel. A fatal failure here keeps the test body from running.
    ASSERT_EQ(Channel->OpenChannel(opened), 0);
  }
  // The state as the channel reports it; Chain->Device(n).State() is the simulated device's own.
  TTapState State() {
    TTapState s;
    Channel->CurrentTapState(s);
    return s;
  }
  std::vector<host::TChainDeviceSpec> Specs;
  std::unique_ptr<host::TSimChain> Chain;
  IPtr<IBitLevelJTagChannel> Pins;
  IPtr<IJTagChannel> Channel;
};

TEST_F(ChainTest, ReadsThreeIdCodesFromTdiOn) {
  std::string codes;
  ASSERT_EQ(Channel->GetStringForDevicesOnChain(codes), 0);
  // Eight hexadecimal digits for each device, run together without a separator, beginning with
  // device 0.
  EXPECT_EQ(codes, "06E58093" "01414093" "05045093");
  int32_t count = 0;
  Channel->GetDeviceCount(count);
  EXPECT_EQ(count, 3);
  IPtr<IJTagDevice> device;
  ASSERT_EQ(Channel->GetDevice(1, device), 0);
  int32_t irLength = 0;
  device->GetInstructionLength(irLength);
  EXPECT_EQ(irLength, 6);
  // Index 3 is one past the last of three devices and must fail with a negative result.
  EXPECT_LT(Channel->GetDevice(3, device), 0);
}

TEST_F(ChainTest, ShiftsReachTheIndexedDeviceAlone) {
  ASSERT_EQ(Channel->ResetTAP(), 0);
  ASSERT_EQ(Channel->LoadIR_In(0x02, 1), 0);  // the others get BYPASS
  EXPECT_EQ(State(), RUN_TEST_IDLE);
  ASSERT_EQ(Channel->MoveFromStateToState(RUN_TEST_IDLE, SHIFT_DR), 0);
  std::string captured;
  // Eight bits go to device 1 alone; the channel must allow for the one-bit bypass registers of
  // its neighbours. The last bit is clocked with TMS high, which is why the state afterwards is
  // EXIT1_DR.
  ASSERT_EQ(Channel->ShiftDR_String_InOut("11001100", 1, captured), 0);
  EXPECT_EQ(captured, "10100101");  // the register's capture value A5
  EXPECT_EQ(State(), EXIT1_DR);
  // A register takes over what was shifted only in UPDATE-DR, and the clocks reach the chain only
  // on a flush. Without both steps the data update would be absent below.
  ASSERT_EQ(Channel->NextState(true), 0);  // UPDATE-DR
  ASSERT_EQ(Channel->FlushJTAGBuffer(), 0);
  // A data entry names the instruction in hexadecimal and then the bits. The neighbours hold FF,
  // BYPASS, whose single bit took a 0; device 1 holds 2 and all eight bits.
  EXPECT_EQ(Chain->Device(0).Updates(), (std::vector<std::string>{"IR 11111111", "DR FF 0"}));
  EXPECT_EQ(Chain->Device(1).Updates(), (std::vector<std::string>{"IR 000010", "DR 2 11001100"}));
  EXPECT_EQ(Chain->Device(2).Updates(), (std::vector<std::string>{"IR 11111111", "DR FF 0"}));
}

TEST_F(ChainTest, CapturesComeBackInTheOrderOfTheString) {
  ASSERT_EQ(Channel->ResetTAP(), 0);
  uint32_t ir = 0;
  // An instruction register captures ...01.
  ASSERT_EQ(Channel->LoadIR_InOut(0x02, 1, ir), 0);
  // Six captured bits 000001 read as 1; in reverse order they would read as 32. The data capture
  // A5 is the same both ways, so this check and the lopsided 0x80 below carry the proof of order.
  EXPECT_EQ(ir, 1u);
  uint32_t dr = 0;
  ASSERT_EQ(Channel->LoadDR_InOut(0x80, 8, 1, dr), 0);
  EXPECT_EQ(dr, 0xA5u);
  ASSERT_EQ(Channel->FlushJTAGBuffer(), 0);
  EXPECT_EQ(Chain->Device(1).Updates().back(), "DR 2 10000000");
}

TEST_F(ChainTest, MovesFailFromAWrongState) {
  ASSERT_EQ(Channel->ResetTAP(), 0);
  // After a reset the TAP is not in idle, so a move that claims to start there is refused and must
  // leave the state as it was.
  EXPECT_LT(Channel->MoveFromStateToState(RUN_TEST_IDLE, SHIFT_DR), 0);
  EXPECT_EQ(State(), TEST_LOGIC_RESET);
  std::string bits;
  EXPECT_LT(Channel->ShiftDR_String_In("1010", 0), 0);  // not in SHIFT-DR
  ASSERT_EQ(Channel->MoveFromStateToState(TEST_LOGIC_RESET, SHIFT_IR), 0);
  EXPECT_LT(Channel->ShiftIR_String_In("101", 0), 0);  // device 0 has eight instruction bits
  // Works from SHIFT_IR without being told the starting state, unlike MoveFromStateToState.
  ASSERT_EQ(Channel->ForceToState(PAUSE_DR), 0);
  EXPECT_EQ(State(), PAUSE_DR);
}

TEST_F(ChainTest, ClocksWaitInTheBufferUntilFlushed) {
  ASSERT_EQ(Channel->ResetTAP(), 0);
  ASSERT_EQ(Channel->NextState(false), 0);
  EXPECT_EQ(Chain->ClockCount(), 0);
  ASSERT_EQ(Channel->FlushJTAGBuffer(), 0);
  // Five clocks with TMS high for the reset and one with TMS low into idle make six, none of them
  // seen by the chain before the flush.
  EXPECT_EQ(Chain->ClockCount(), 6);
  EXPECT_EQ(Chain->Device(2).State(), RUN_TEST_IDLE);
}

TEST_F(ChainTest, CallsBeforeOpeningOrAfterClosingFail) {
  ASSERT_EQ(Channel->CloseChannel(), 0);
  EXPECT_LT(Channel->ResetTAP(), 0);
  // A second channel over the same pins, never opened: it must refuse calls just as the closed one
  // does.
  auto fresh = host::MakeJTagChannel(Pins.Get(), Specs);
  EXPECT_LT(fresh->NextState(true), 0);
}

TEST_F(ChainTest, LogsEveryCallWhileLoggingIsOn) {
  // Turned on after SetUp has opened the channel, so OpenChannel is not in the list. The clocks
  // within these calls leave no entries of their own.
  host::SetChannelLogging(Channel.Get(), true);
  Channel->ResetTAP();
  Channel->MoveFromStateToState(TEST_LOGIC_RESET, SHIFT_IR);
  Channel->ShiftIR_String_In("000010", 1);
  EXPECT_EQ(*host::ChannelLog(Channel.Get()),
            (std::vector<std::string>{"ResetTAP", "MoveFromStateToState TEST_LOGIC_RESET SHIFT_IR",
                                      "ShiftIR_String_In 000010 1"}));
}

// A faulty chain text and the complete message expected for it.
struct TBadChain {
  const char* Text;
  const char* Message;
};

TEST(ChainFile, RefusesWhatItDoesNotKnowWithFileAndLine) {
  // The number after the file name is the line at fault. A missing key is reported at its
  // section's opening line, and a text without any section has no line to name. In the register
  // case 1F needs five bits and cannot fit a length of 4.
  const TBadChain cases[] = {
      {"[Device]\nName=A\nIdCode=1\nIRLength=4\nColour=red\n", "c.chain:5: unknown key Colour"},
      {"[Devices]\n", "c.chain:1: unknown section [Devices]"},
      {"Name=A\n", "c.chain:1: a key outside a [Device] section"},
      {"[Device]\nName=A\nIdCode=1\n", "c.chain:1: the device has no IRLength"},
      {"[Device]\nName=A\nIdCode=12G\nIRLength=4\n", "c.chain:3: IdCode is not a 32-bit hexadecimal value: 12G"},
      {"[Device]\nName=A\nIdCode=1\nIRLength=33\n", "c.chain:4: IRLength is not a number from 1 to 32: 33"},
      {"[Device]\nName=A\nIdCode=1\nIRLength=4\nRegister.3=4 1F\n",
       "c.chain:5: a register reads LENGTH CAPTURE [MISMATCHES]: 4 1F"},
      {"; nothing\n", "c.chain: no [Device] section"},
  };
  for (const auto& c : cases) {
    try {
      host::ParseChainFile(c.Text, "c.chain");
      // Reached only if the parser accepted the text, which is itself a failure; the message shows
      // which text it was.
      ADD_FAILURE() << c.Text;
    } catch (const host::EChainFileError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(ChainFile, ReadsRegistersAndParameters) {
  auto specs = host::LoadChainFile(DataPath("jtag/three.chain"));
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(specs.size(), 3u);
  EXPECT_EQ(specs[1].Name, "XC3S200");
  EXPECT_EQ(specs[1].IdCodeInstruction, 9u);
  // A capture is held as a bit string with the top bit first, so 00111100 stands for 3C. Using
  // at() makes a missing register throw instead of adding an empty one.
  EXPECT_EQ(specs[1].Registers.at(3).Capture, "00111100");
  EXPECT_EQ(specs[1].Registers.at(3).MismatchCount, 40);
  ASSERT_EQ(specs[1].Parameters.size(), 1u);
  EXPECT_EQ(specs[1].Parameters[0].first, "ISF_BasePageAddr");
}

}  // namespace
