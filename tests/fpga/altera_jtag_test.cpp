// The Altera JTAG routines over the simulated chain: the reset sequences and their waits, the status bit's
// clock count, the passive-serial stream (bit 0 first, skipped bytes left out), a serial-vector file played
// into a MAX device. The chain's model follows the same standard as the routines, so these tests show that
// the two agree on the sequences; they prove nothing about real silicon.

#include <gtest/gtest.h>

#include "classlib/classlib.h"
#include "fpga/altera_fpga.h"
#include "host/chain/chain_file.h"
#include "host/chain/sim_chain.h"
#include "vendor_test_support.h"

namespace {

using namespace fpga;
using classlib::HRESULT;
using classlib::IPtr;
using classlib::MakeInterfaced;
using fpgatest::DataPath;
using rtl::IBitLevelJTagChannel;
using rtl::IJTagChannel;
using rtl::TTapState;
namespace fs = std::filesystem;

// The host's channel that also offers its pins; every rising TCK edge driven through the pins directly is
// recorded with its TDI level.
class TPinChannel : public classlib::TInterfacedObject, public IJTagChannel, public IBitLevelJTagChannel {
  // The macro lists both channel interfaces, so code holding this object as a plain JTAG channel
  // can query it for the pins. The bare simulated channel is passed in the tests where the pins
  // must be absent.
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IJTagChannel, rtl::IDeviceChannel, IBitLevelJTagChannel)
 public:
  // Both arguments must act on the same simulated chain, since scans go through C and direct
  // clocks through P. Scans that C performs reach the chain without passing through this object,
  // so they leave nothing in Edges.
  TPinChannel(IJTagChannel* AChannel, IBitLevelJTagChannel* APins) : C(AChannel), P(APins) {}
  IPtr<IJTagChannel> C;
  IPtr<IBitLevelJTagChannel> P;
  std::string Edges;  // "0"/"1": TDI at each rising edge driven here
  // Tck and Tdi are the levels last set; Driven is the TCK level at the last Write, which is what
  // makes an edge detectable.
  bool Tck = false, Tdi = false, Driven = false;
  HRESULT OpenChannel(bool& R) override { return C->OpenChannel(R); }
  HRESULT CloseChannel() override { return C->CloseChannel(); }
  HRESULT GetStringForDevicesOnChain(std::string& R) override { return C->GetStringForDevicesOnChain(R); }
  HRESULT GetDeviceCount(int32_t& R) override { return C->GetDeviceCount(R); }
  HRESULT GetDevice(int32_t I, IPtr<rtl::IJTagDevice>& R) override { return C->GetDevice(I, R); }
  HRESULT FlushJTAGBuffer() override { return C->FlushJTAGBuffer(); }
  HRESULT ShiftDR_String_In(const std::string& B, int32_t I) override { return C->ShiftDR_String_In(B, I); }
  HRESULT ShiftDR_String_InOut(const std::string& B, int32_t I, std::string& R) override {
    return C->ShiftDR_String_InOut(B, I, R);
  }
  HRESULT ShiftIR_String_In(const std::string& B, int32_t I) override { return C->ShiftIR_String_In(B, I); }
  HRESULT ShiftIR_Word_In(uint32_t W, int32_t I) override { return C->ShiftIR_Word_In(W, I); }
  HRESULT LoadDR_InOut(uint32_t D, int32_t N, int32_t I, uint32_t& R) override { return C->LoadDR_InOut(D, N, I, R); }
  HRESULT LoadIR_In(uint32_t W, int32_t I) override { return C->LoadIR_In(W, I); }
  HRESULT LoadIR_InOut(uint32_t W, int32_t I, uint32_t& R) override { return C->LoadIR_InOut(W, I, R); }
  HRESULT CurrentTapState(TTapState& R) override { return C->CurrentTapState(R); }
  HRESULT MoveFromStateToState(TTapState A, TTapState B) override { return C->MoveFromStateToState(A, B); }
  HRESULT ForceToState(TTapState S) override { return C->ForceToState(S); }
  HRESULT NextState(bool T) override { return C->NextState(T); }
  HRESULT ResetTAP() override { return C->ResetTAP(); }
  HRESULT Shift_Word_In(uint32_t D, int32_t N, int32_t F) override { return C->Shift_Word_In(D, N, F); }
  HRESULT Shift_Word_InOut(uint32_t D, int32_t N, int32_t F, uint32_t& R) override {
    return C->Shift_Word_InOut(D, N, F, R);
  }
  HRESULT Shift_String_In(const std::string& B, int32_t F) override { return C->Shift_String_In(B, F); }
  // The level is remembered before it is forwarded, because Write has no arguments and must know
  // what it is about to commit.
  HRESULT SetTCK(bool V) override { return Tck = V, P->SetTCK(V); }
  HRESULT SetTDI(bool V) override { return Tdi = V, P->SetTDI(V); }
  HRESULT SetTMS(bool V) override { return P->SetTMS(V); }
  HRESULT GetTDO(bool& R) override { return P->GetTDO(R); }
  // Levels count only when written. With TCK low at the previous Write and high now, the current
  // TDI is appended: SetTDI(true), SetTCK(true), Write adds "1". A further Write with TCK still
  // high adds nothing until a Write with TCK low has come between.
  HRESULT Write() override {
    if (Tck && !Driven) Edges += Tdi ? '1' : '0';
    Driven = Tck;
    return P->Write();
  }
  HRESULT Read() override { return P->Read(); }
};

class AlteraJtag : public fpgatest::VendorFlowTest {
 protected:
  void SetUp() override {
    VendorFlowTest::SetUp();
    // The pins are made over the chain object itself, and both the channel and the wrapper use
    // those same pins, so the four must be built in this order.
    Chain = std::make_unique<host::TSimChain>(host::LoadChainFile(DataPath("fpga/altera.chain")));
    Pins = host::MakeBitLevelChannel(*Chain);
    Sim = host::MakeJTagChannel(Pins.Get(), Chain->Specs());
    Channel = MakeInterfaced<TPinChannel>(Sim.Get(), Pins.Get());
    // The routines' waits land in a list instead of taking time, which lets a test compare their
    // lengths and order.
    SetAlteraWaiter([this](int32_t ms) { Waits.push_back(ms); });
  }
  void TearDown() override {
    // The waiter captured this fixture, so it must be taken out before the fixture is destroyed.
    SetAlteraWaiter(nullptr);
    VendorFlowTest::TearDown();
  }
  // The channel's calls from now on, without the buffer flushes' own entries.
  void Log() {
    // Clearing comes first so that entries from preparation, or from an earlier part of the same
    // test, cannot satisfy a later check.
    host::ChannelLog(Sim.Get())->clear();
    host::SetChannelLogging(Sim.Get(), true);
  }
  // Returns a copy, so a caller can loop over it or take its last entry while the channel goes on
  // logging.
  std::vector<std::string> Logged() { return *host::ChannelLog(Sim.Get()); }
  // Compares whole entries, arguments included: "LoadIR_In 1023 1" does not count a load for index
  // 0.
  int Count(const std::string& Entry) {
    int n = 0;
    for (const auto& line : Logged()) n += line == Entry;
    return n;
  }
  // Declared before the pins and channels so that it is destroyed after them, as members die in
  // reverse order.
  std::unique_ptr<host::TSimChain> Chain;
  IPtr<IBitLevelJTagChannel> Pins;
  IPtr<IJTagChannel> Sim;
  IPtr<TPinChannel> Channel;
  std::vector<int32_t> Waits;
  IPtr<fpgatest::TTextDriver> Driver = MakeInterfaced<fpgatest::TTextDriver>();
};

TEST_F(AlteraJtag, MAXResetSequenceAndWaits) {
  // Altera's manufacturer code (0x6E) makes every bit of the IDCODE count, the version too
  Driver->Texts = {{"GetDeviceIdCode", "170640DD"}};
  Log();
  EXPECT_TRUE(MAX_ResetDevice(Driver.Get(), "EPM7064AE", Channel.Get(), 0));
  std::vector<std::string> loads;
  // Keeps only entries that begin with the two names of interest, so opening, clocking and closing
  // do not have to be spelled out in the expected list.
  for (const auto& line : Logged())
    if (line.rfind("LoadIR_In", 0) == 0 || line.rfind("ForceToState", 0) == 0) loads.push_back(line);
  EXPECT_EQ(loads, (std::vector<std::string>{"ForceToState RUN_TEST_IDLE", "LoadIR_In 1023 0", "LoadIR_In 818 0",
                                             "LoadIR_In 10 0", "LoadIR_In 6 0", "LoadIR_In 1023 0"}));
  EXPECT_EQ(Waits, (std::vector<int32_t>{100, 100}));
  EXPECT_EQ(Logged().back(), "CloseChannel");
  // The log shows what was asked for; this shows what arrived. 1023 is ten ones, the BYPASS
  // instruction in a ten-bit register, and it must be the last thing device 0 latched.
  EXPECT_EQ(Chain->Device(0).Updates().back(), "IR 1111111111");
  // another part on the chain, another version of it, an index off the chain (code 0): nothing loaded
  for (int32_t index : {1, 7, 0}) {
    if (index == 0) Driver->Texts["GetDeviceIdCode"] = "070640DD";
    Log();
    Waits.clear();
    EXPECT_FALSE(MAX_ResetDevice(Driver.Get(), "EPM7064AE", Channel.Get(), index));
    EXPECT_EQ(Count("LoadIR_In 1023 " + std::to_string(index)), 0);
    // A refusal must still close the channel, or the next user would find it open.
    EXPECT_EQ(Logged().back(), "CloseChannel");
    EXPECT_TRUE(Waits.empty());
  }
  EXPECT_FALSE(MAX_ResetDevice(Driver.Get(), "EPM7064AE", nullptr, 0));
}

TEST_F(AlteraJtag, MAX2ResetSequenceAndWaits) {
  Log();
  EXPECT_TRUE(MAX2_ResetDevice(Driver.Get(), "EPM570", Channel.Get(), 1));
  std::vector<std::string> steps;
  for (const auto& line : Logged())
    if (line.rfind("LoadIR_In", 0) == 0 || line.rfind("ShiftDR_String_In", 0) == 0) steps.push_back(line);
  // Instruction 515 goes before each 15-bit shift and 754 after it. The strings are written with
  // the top bit first, so the three values are 0, 1 and 65 (bits 6 and 0). The order is part of
  // the check, as the vectors are compared whole.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "LoadIR_In 1023 1", "LoadIR_In 716 1", "LoadIR_In 515 1",
                       "ShiftDR_String_In 000000000000000 1", "LoadIR_In 754 1", "LoadIR_In 515 1",
                       "ShiftDR_String_In 000000000000001 1", "LoadIR_In 754 1", "LoadIR_In 515 1",
                       "ShiftDR_String_In 000000001000001 1", "LoadIR_In 754 1", "LoadIR_In 513 1",
                       "LoadIR_In 1023 1"}));
  EXPECT_EQ(Waits, (std::vector<int32_t>{500, 500}));
  EXPECT_EQ(Logged().back(), "CloseChannel");
}

TEST_F(AlteraJtag, StatusBitClocksToTheDevicesBit) {
  // EP2C35: (483 - 296) * 3 + (2 devices - index 1) = 562 clocks
  bool opened = false;
  Sim->OpenChannel(opened);
  ASSERT_EQ(Sim->ForceToState(rtl::RUN_TEST_IDLE), classlib::S_OK);  // a known state, as after a scan
  // Closed again so that the routine under test has to open the channel itself; logging starts
  // only afterwards.
  Sim->CloseChannel();
  Log();
  // The lower-case name must find the same entry as EP2C35. Reset is also the answer for the
  // unknown part below, so the result alone proves little: the count of 187 * 3 + 1 = 562 clocks
  // shows that the bit was sought.
  EXPECT_EQ(CycloneStratix_GetDeviceState("ep2c35", Channel.Get(), 1), rtl::eDeviceState_Reset);
  EXPECT_EQ(Count("NextState 0"), 562);
  EXPECT_EQ(Count("NextState 1"), 1);
  EXPECT_EQ(Logged().back(), "CloseChannel");
  // an unknown device: no clocks, the channel closed
  Log();
  EXPECT_EQ(CycloneStratix_GetDeviceState("EP4CE22", Channel.Get(), 1), rtl::eDeviceState_Reset);
  EXPECT_EQ(Count("NextState 0"), 0);
  EXPECT_EQ(Logged().back(), "CloseChannel");
  // without pins there is no bit
  EXPECT_FALSE(CycloneStratix_StatusBit("EP2C35", Sim.Get(), 1));
  Log();
  EXPECT_TRUE(CycloneStratix_ResetDevice("EP2C35", Channel.Get(), 1));
  EXPECT_EQ(Count("LoadIR_In 2 1"), 1);
}

TEST_F(AlteraJtag, PassiveSerialStream) {
  fpgatest::WriteText(Dir / "design.rbf", std::string("\x01\xA5", 2));
  Driver->Texts = {{"GetFamilyName", "Cyclone"}, {"GetDeviceName", "EP1C3T100C8"}};
  // 0x01 sent from bit 0 gives 10000000, which proves the bit order. 0xA5 reads the same in both
  // directions and could not show it.
  const std::string data = "10000000" "10100101";  // each byte from bit 0
  const std::string preamble(175, '1'), tail(128, '1');
  for (int32_t index : {0, 1}) {
    Channel->Edges.clear();
    Waits.clear();
    // The result is in bits: two bytes give 16, whatever the index.
    EXPECT_EQ(CycloneStratix_Program(Driver.Get(), (Dir / "design.rbf").string(), Channel.Get(), index), 16);
    // A substring search: at least 175 ones must come directly before the data and 128 after it,
    // and further edges around them are allowed.
    EXPECT_NE(Channel->Edges.find(preamble + data + tail), std::string::npos) << index;
    EXPECT_EQ(Waits, (std::vector<int32_t>{40, 1000}));
  }
  // the family's first byte left out, still counted
  auto family = MakeInterfaced<fpgatest::TKeyFamily>();
  // The value 1 takes out the whole first byte, so eight edges disappear from the stream while the
  // result stays 16. The family is registered under the upper-case form of the name the driver
  // gives.
  family->Integers = {{"ND_ProgramBitsToIgnore", 1}};
  Families["CYCLONE"] = family;
  Channel->Edges.clear();
  EXPECT_EQ(CycloneStratix_Program(Driver.Get(), (Dir / "design.rbf").string(), Channel.Get(), 0), 16);
  EXPECT_NE(Channel->Edges.find(preamble + "10100101" + tail), std::string::npos);
  // The search above would still succeed if the full stream had been sent as well, so its absence
  // is checked separately.
  EXPECT_EQ(Channel->Edges.find(preamble + data), std::string::npos);
  // no file, no pins: nothing sent
  EXPECT_EQ(CycloneStratix_Program(Driver.Get(), (Dir / "none.rbf").string(), Channel.Get(), 0), 0);
  EXPECT_EQ(CycloneStratix_Program(Driver.Get(), (Dir / "design.rbf").string(), Sim.Get(), 0), 0);
}

TEST_F(AlteraJtag, MAXProgramThroughThePlayer) {
  // Without options copy_file throws if the target exists, so the test needs a directory that
  // holds no max.svf yet.
  fs::copy_file(DataPath("fpga/max_program.svf"), Dir / "max.svf");
  Driver->Texts = {{"GetDeviceName", "EPM7064AETC44"}};
  EXPECT_EQ(MAX_Program(Driver.Get(), (Dir / "max.svf").string(), Channel.Get(), 0), 10 + 16);
  const auto& updates = Chain->Device(0).Updates();
  // Looks for the all-ones instruction anywhere among the updates, since other scans of the file
  // may follow it.
  EXPECT_NE(std::find(updates.begin(), updates.end(), "IR 1111111111"), updates.end());
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(MAX_Program(Driver.Get(), (Dir / "max.svf").string(), Channel.Get(), -1), 0);
  // Fatal on purpose: with no message recorded, Boxes[0] below would read past the end.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "JTAG Device Index Out of Range");
  EXPECT_EQ(MAX2_Program(Driver.Get(), (Dir / "missing.svf").string(), Channel.Get(), 0), 0);
  EXPECT_EQ(MAX_Program(Driver.Get(), (Dir / "max.svf").string(), nullptr, 0), 0);
}

}  // namespace
