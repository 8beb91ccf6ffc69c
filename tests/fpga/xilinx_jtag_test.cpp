// The Xilinx routines on the simulated chain with its configuration logic. The call logs below are worked
// out by hand from the routines' steps; the models come from the same description, so a pass shows that the
// routines and the models agree.

#include "fpga/xilinx_jtag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "fpga/serial_vector_processor.h"
#include "device_fakes.h"
#include "fpga_test_support.h"
#include "host/chain/chain_file.h"
#include "host/chain/device_models.h"

namespace {

using classlib::IPtr;
using namespace fpga;
using Log = std::vector<std::string>;

// One Spartan-3 class device with the usual instruction codes: CFG_IN 5, CFG_OUT 4, JSTART 0C, JPROGRAM 0B,
// USERCODE 8.
std::string FpgaChain(const std::string& Family) {
  // Family goes in unchecked, so an empty name leaves a bare "Family=" line, which
  // StartUpFollowsTheFamily relies on. Config.Status and Config.UserCode are the values that the
  // status and user code tests expect to read back.
  return "[Device]\nName=XC3S200\nIdCode=01414093\nIRLength=6\nIdCodeInstruction=09\nFamily=" + Family +
         "\nConfig=05 04 0C 0B 08\nConfig.Status=0003F5EC\nConfig.UserCode=CAFE0042\n";
}

// Words as the routines send them: the binary digits least significant first.
const std::string cW30012001 = "10000000000001001000000000001100";
// Read in groups of four, each reversed: D is 1101 and becomes 1011, 2 becomes 0100, F stays 1111,
// B becomes 1101. The leading zeros of the hexadecimal number end up at the right.
const std::string cW00A0BF2D = "10110100111111010000010100000000";
// Differs from the word above in one bit: B (1011) has become 3 (0011). XilinxFPGA_ResetDevice
// sends the one in its first pass and the other in its second, so mixing them up would swap the
// passes.
const std::string cW00A03F2D = "10110100111111000000010100000000";
const std::string cW30008001 = "10000000000000010000000000001100";
const std::string cW5 = "10100000000000000000000000000000";
const std::string cW7 = "11100000000000000000000000000000";
const std::string cW8 = "00010000000000000000000000000000";
const std::string cW2800E001 = "10000000000001110000000000010100";
const std::string cW2800E002 = "01000000000001110000000000010100";
const std::string cWAA995566 = "01100110101010101001100101010101";
const std::string cWE0000000 = "00000000000000000000000000000111";
const std::string cZeros = std::string(32, '0'), cOnes = std::string(32, '1');

// N must not be negative: the cast would turn it into a huge count.
Log Repeat(const std::string& Line, int N) { return Log(static_cast<size_t>(N), Line); }
// A is taken by value, so the shared constants on the left of a + stay unchanged. A bare braced
// list cannot be an operand of +, which is why the expected logs spell out Log{...}.
Log operator+(Log A, const Log& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// The start-up of a family that clocks in RUN-TEST/IDLE, and of one that clocks in SHIFT-DR.
const Log cIdleStartUp = Log{"MoveFromStateToState RUN_TEST_IDLE SHIFT_IR", "ShiftIR_Word_In 12 0", "NextState 1",
                             "NextState 0"} +
                         Repeat("NextState 0", 13);
// The idle form leaves EXIT1-IR with 1 and then 0, through UPDATE-IR into RUN-TEST/IDLE, and gives
// its 13 clocks there. This form goes on to SHIFT-DR, where a 0 stays in the state, and so needs a
// last move back to RUN-TEST/IDLE. The 12 is JSTART, 0C, in decimal.
const Log cShiftStartUp = Log{"MoveFromStateToState RUN_TEST_IDLE SHIFT_IR", "ShiftIR_Word_In 12 0",
                              "MoveFromStateToState EXIT1_IR SHIFT_DR"} +
                          Repeat("NextState 0", 13) + Log{"MoveFromStateToState SHIFT_DR RUN_TEST_IDLE"};

// How a bitstream's programming begins (start bits for index 0) and ends (the idle start-up).
const Log cProgramStart = {"OpenChannel", "FlushJTAGBuffer", "ForceToState RUN_TEST_IDLE", "LoadIR_In 5 0",
                           "MoveFromStateToState RUN_TEST_IDLE SHIFT_DR", "Shift_Word_In 0 32"};
// Built from cIdleStartUp, so it must stay below it: constants of one file are initialised from
// top to bottom. NextState 1 is what takes the TAP from SHIFT-DR to EXIT1-DR, where the following
// move starts.
const Log cProgramEnd = Log{"Shift_Word_In 0 32", "NextState 1", "MoveFromStateToState EXIT1_DR RUN_TEST_IDLE"} +
                        cIdleStartUp + Log{"CloseChannel"};

// Gives each test a fresh simulated chain with one Spartan3 device, the driver of that device and
// a log of the channel's calls. Waits are added up in Waited through the hook, and the inherited
// Boxes shows whether a routine put up a message.
class XilinxRoutines : public fpgatest::BoxesTest {
 protected:
  void SetUp() override {
    BoxesTest::SetUp();
    SetJTagWaitHook([this](uint32_t Microseconds) { Waited += Microseconds; });
    Use(FpgaChain("Spartan3"));
  }
  // The hook's lambda holds this fixture's address, so it has to go before the fixture does;
  // otherwise a later wait would write into a destroyed object.
  void TearDown() override {
    SetJTagWaitHook(nullptr);
    BoxesTest::TearDown();
  }
  // Replaces the chain in mid-test. The driver reference is dropped first, so that it does not
  // outlive the chain it came from. Logging is set on the channel, so it has to be switched on
  // again for the new one.
  void Use(const std::string& Text) {
    Driver = nullptr;
    Chain = std::make_unique<host::TModelChain>(host::ParseChainFile(Text, "test.chain"));
    Driver = Chain->Driver(0);
    host::SetChannelLogging(Chain->Channel(), true);
  }
  // Returns the calls since the last TakeLog. The log is copied before it is cleared because
  // ChannelLog points at the channel's own list.
  Log TakeLog() {
    Log log = *host::ChannelLog(Chain->Channel());
    host::ChannelLog(Chain->Channel())->clear();
    return log;
  }
  std::string File(const std::string& Name, const std::string& Bytes) {
    std::string path = (Dir / Name).string();
    fpgatest::WriteText(path, Bytes);
    return path;
  }
  // A bitstream: a header, the dummy word, the sync word, the command register written with 5 (start-up).
  std::string Bitstream() {
    // The first and last pieces contain zero bytes, so their lengths, 4 and 9, are given; without
    // them the strings would end at the first zero. The middle piece has none and adds 8 bytes,
    // which makes 21 in all.
    return File("top.bit", std::string("\x00\x09\x0F\xF0", 4) + "\xFF\xFF\xFF\xFF\xAA\x99\x55\x66" +
                               std::string("\x30\x00\x80\x01\x00\x00\x00\x05\x00", 9));
  }
  // The TAP in RUN-TEST/IDLE, where the routines that do not force a state expect it.
  void Idle() {
    // The three calls made here are logged too, and the closing TakeLog throws them away, so a
    // test's first expected log starts with the routine's own OpenChannel.
    bool opened = false;
    Chain->Channel()->OpenChannel(opened);
    Chain->Channel()->ForceToState(rtl::RUN_TEST_IDLE);
    Chain->Channel()->CloseChannel();
    TakeLog();
  }
  int32_t State() {
    int32_t state = 0;
    EXPECT_EQ(Driver->GetDriverDeviceState(state), classlib::S_OK);
    return state;
  }

  // Declared before Driver on purpose: members are destroyed in reverse order, so the driver
  // reference is released while the chain still exists.
  std::unique_ptr<host::TModelChain> Chain;
  IPtr<rtl::IOrlixDriver> Driver;
  // Microseconds summed over the whole test; Use does not set it back.
  uint64_t Waited = 0;
};

TEST(XilinxBits, WordsAndByteGroups) {
  EXPECT_EQ(XilinxWordBits(0x30008001), "10000000000000010000000000001100");
  EXPECT_EQ(XilinxWordBits(0), cZeros);
  const uint8_t bytes[] = {0x01, 0x80};
  // 00000001 10000000 most significant first, reversed.
  EXPECT_EQ(XilinxByteGroupBits(bytes, 2), "0000000110000000");
  // The two-byte result above reads the same in both directions. This one shows the reversal:
  // 00000001 becomes 10000000.
  EXPECT_EQ(XilinxByteGroupBits(bytes, 1), "10000000");
}

TEST_F(XilinxRoutines, StartBitsFollowTheChainIndex) {
  // A chain of 41 small devices: the driver of device N sits at index N.
  std::string text;
  // Index 40 has to exist, hence 41 devices; it lies well past the 32 bits of a word.
  for (int i = 0; i < 41; ++i) text += "[Device]\nName=D" + std::to_string(i) + "\nIdCode=00000001\nIRLength=2\n";
  Use(text);
  // The count is 32 minus the index: 32 for index 0 and 27 for index 5. At 32 nothing is left and
  // at 40 the difference would be negative; in both cases the channel must not be called at all.
  struct {
    int Index;
    Log Expected;
  } cases[] = {{0, {"Shift_Word_In 0 32"}}, {5, {"Shift_Word_In 0 27"}}, {32, {}}, {40, {}}};
  for (const auto& c : cases) {
    IPtr<rtl::IJTagChannel> channel = GetJTagChannelForDriver(Chain->Driver(c.Index).Get());
    ASSERT_TRUE(channel);
    bool opened = false;
    channel->OpenChannel(opened);
    // The routine only shifts and does not move the TAP, so the test puts it in SHIFT-DR first.
    // TakeLog then removes these preparations from the comparison.
    channel->ForceToState(rtl::SHIFT_DR);
    TakeLog();
    XilinxFPGA_WriteDeviceStartBits(Chain->Driver(c.Index).Get());
    EXPECT_EQ(TakeLog(), c.Expected) << c.Index;
    EXPECT_EQ(GetJTagIndexForDriver(Chain->Driver(c.Index).Get()), c.Index);
  }
}

// The bitstream handed to XilinxFPGA_ProgramDevice is a good one, so its 0 comes from the null
// driver and not from the file. The user code's empty value is all ones, unlike the zero of the
// status registers. None of the calls may show a message box.
TEST_F(XilinxRoutines, WithoutDriverEveryRoutineAnswersItsEmptyValue) {
  EXPECT_FALSE(GetJTagChannelForDriver(nullptr));
  EXPECT_EQ(GetJTagIndexForDriver(nullptr), 0);
  XilinxFPGA_WriteDeviceStartBits(nullptr);
  EXPECT_FALSE(XilinxFPGA_ResetDevice(nullptr, 5, 4, 12));
  EXPECT_FALSE(Virtex2_ResetDevice(nullptr, 5, 4, 12, 13));
  EXPECT_EQ(XilinxFPGA_GetDeviceStatusRegister(nullptr, 5, 4, 12), 0u);
  EXPECT_EQ(Virtex2_GetDeviceStatusRegister(nullptr, 5, 4, 12), 0u);
  EXPECT_EQ(XilinxFPGA_GetDeviceState(nullptr, 0x20), rtl::eDeviceState_Unknown);
  EXPECT_EQ(XilinxFPGA_ReadUserCode(nullptr, 8), 0xFFFFFFFFu);
  EXPECT_EQ(XilinxFPGA_ProgramDevice(nullptr, Bitstream(), 5, 4, 12), 0);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(XilinxRoutines, ProgramsABinaryBitstream) {
  std::string file = Bitstream();
  // 21 bytes in the file.
  EXPECT_EQ(XilinxFPGA_ProgramDevice(Driver.Get(), file, 5, 4, 12), 168);
  // Thirteen bytes after FF FF FF FF: groups of 8, 8 and 1 bytes.
  Log expected = cProgramStart +
                 Log{"Shift_String_In 01100110101010101001100101010101" + cOnes,
                     "Shift_String_In 1010000000000000000000000000000010000000000000010000000000001100",
                     "Shift_String_In 00000000"} +
                 cProgramEnd;
  // The right end of a string goes out first. In the first group the ones of the dummy word stand
  // to the right of the sync word, and the model below receives FFFFFFFF before AA995566.
  EXPECT_EQ(TakeLog(), expected);
  EXPECT_EQ(Waited, 40000u);
  // The configuration logic saw the start bits, the dummy and sync words and the start-up command.
  const std::vector<uint32_t> words = Chain->Config(0)->Words();
  // Must stop the test when it fails, because the next check reads up to begin() + 5. The first
  // word, 0, is the 32 start bits.
  ASSERT_GE(words.size(), 5u);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 5),
            (std::vector<uint32_t>{0, 0xFFFFFFFF, 0xAA995566, 0x30008001, 5}));
  EXPECT_EQ(State(), rtl::eDeviceState_Programmed);
  EXPECT_EQ(XilinxFPGA_GetDeviceState(Driver.Get(), 0x20), rtl::eDeviceState_Programmed);
  // The last argument is a bit mask for the captured value. With mask 0 no bit can be found set,
  // so even the programmed device counts as reset.
  EXPECT_EQ(XilinxFPGA_GetDeviceState(Driver.Get(), 0), rtl::eDeviceState_Reset);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(XilinxRoutines, ABitstreamWithoutTheDummyWordSendsNoDataButStartsUp) {
  // The run of FF bytes stops at three, one short of the dummy word, so no place is found where
  // the data begins. The result is still the file size, 6 * 8 = 48.
  std::string file = File("none.cor", std::string("\x00\xFF\xFF\xFF\x00\xFF", 6));
  EXPECT_EQ(XilinxFPGA_ProgramDevice(Driver.Get(), file, 5, 4, 12), 48);
  Log expected = cProgramStart + cProgramEnd;
  EXPECT_EQ(TakeLog(), expected);
  EXPECT_EQ(State(), rtl::eDeviceState_Reset);  // no sync word, no start-up command
}

TEST_F(XilinxRoutines, StartUpFollowsTheFamily) {
  struct {
    const char* Family;
    Log StartUp;
  } cases[] = {{"spartan3an", cIdleStartUp}, {"VIRTEX5", cIdleStartUp}, {"Spartan2", cShiftStartUp},
               {"", cShiftStartUp}};
  // A new chain for each family also means an unprogrammed device and an empty log, so one case
  // cannot pass on the strength of the one before.
  for (const auto& c : cases) {
    Use(FpgaChain(c.Family));
    EXPECT_EQ(XilinxFPGA_ProgramDevice(Driver.Get(), Bitstream(), 5, 4, 12), 168);
    Log log = TakeLog();
    // Keeps the iterators of the next check inside the log. Either start-up has 17 lines; that
    // check takes the 17 that stand just before the final CloseChannel.
    ASSERT_GT(log.size(), c.StartUp.size() + 1);
    EXPECT_EQ(Log(log.end() - static_cast<long>(c.StartUp.size()) - 1, log.end() - 1), c.StartUp) << c.Family;
    // Both ways give the start-up clocks under JSTART.
    EXPECT_EQ(State(), rtl::eDeviceState_Programmed) << c.Family;
  }
}

TEST_F(XilinxRoutines, TextBitstreams) {
  const std::string header = "Xilinx ASCII Bitstream\nCreated by hand\nDesign name: top\nArchitecture: spartan3\n"
                             "Part: 3s200\nDate: today\n";
  const std::string data = "11111111111111111111111111111111\n10101010100110010101010101100110\n"
                           "10000000000000011000000000001100xx\n";
  std::string good = File("top.rbt", header + "Bits:   96  \n" + data);
  // The bit count is found in spite of the mixed case and the blanks round the number, and it is
  // the result. Each data line is reversed before it is sent; of the third line only the first 32
  // characters count and the "xx" is dropped.
  EXPECT_EQ(XilinxFPGA_ProgramDevice(Driver.Get(), good, 5, 4, 12), 96);
  Log expected = cProgramStart +
                 Log{"Shift_String_In " + cOnes, "Shift_String_In " + cWAA995566,
                     "Shift_String_In 00110000000000011000000000000001"} +
                 cProgramEnd;
  EXPECT_EQ(TakeLog(), expected);

  struct {
    const char* Name;
    std::string Text;
  } nothing[] = {
      {"late.rbt", header + "Comment\nBits: 96\n" + data},  // "BITS:" on the eighth line
      {"short.rbt", "Bits: 96\n111\n"},                     // fewer than seven lines
      {"zero.rbt", header + "BITS: 0\n" + data},
      {"word.rbt", header + "BITS: many\n" + data},
  };
  // The file is judged before the channel is touched: a count that is misplaced, zero or not a
  // number gives 0 and an empty log, without even an OpenChannel. A missing file, checked below,
  // does the same.
  for (const auto& c : nothing) {
    EXPECT_EQ(XilinxFPGA_ProgramDevice(Driver.Get(), File(c.Name, c.Text), 5, 4, 12), 0) << c.Name;
    EXPECT_EQ(TakeLog(), Log{}) << c.Name;
  }
  EXPECT_EQ(XilinxFPGA_ProgramDevice(Driver.Get(), (Dir / "missing.bit").string(), 5, 4, 12), 0);
  EXPECT_EQ(TakeLog(), Log{});
}

TEST_F(XilinxRoutines, ResetDevice) {
  // Programmed first, so that the reset has a state to change. Programming also leaves the TAP in
  // RUN-TEST/IDLE, where the reset starts without forcing a state.
  XilinxFPGA_ProgramDevice(Driver.Get(), Bitstream(), 5, 4, 12);
  ASSERT_EQ(State(), rtl::eDeviceState_Programmed);
  TakeLog();
  EXPECT_TRUE(XilinxFPGA_ResetDevice(Driver.Get(), 5, 4, 12));
  // Two passes through CFG_IN on one open channel: the first ends in a start-up under JSTART, the
  // second does not. Each has its own start bits and a closing zero word.
  Log expected = Log{"OpenChannel",
                     "LoadIR_In 5 0",
                     "MoveFromStateToState RUN_TEST_IDLE SHIFT_DR",
                     "Shift_Word_In 0 32",
                     "Shift_String_In " + cW30012001,
                     "Shift_String_In " + cW00A0BF2D,
                     "Shift_String_In " + cW30008001,
                     "Shift_String_In " + cW5,
                     "Shift_String_In " + cW30008001,
                     "Shift_String_In " + cW7,
                     "Shift_Word_In 0 32",
                     "NextState 1",
                     "MoveFromStateToState EXIT1_DR RUN_TEST_IDLE"} +
                 cIdleStartUp +
                 Log{"LoadIR_In 5 0",
                     "MoveFromStateToState RUN_TEST_IDLE SHIFT_DR",
                     "Shift_Word_In 0 32",
                     "Shift_String_In " + cW30008001,
                     "Shift_String_In " + cW8,
                     "Shift_String_In " + cW30012001,
                     "Shift_String_In " + cW00A03F2D,
                     "Shift_Word_In 0 32",
                     "NextState 1",
                     "MoveFromStateToState EXIT1_DR RUN_TEST_IDLE",
                     "CloseChannel"};
  EXPECT_EQ(TakeLog(), expected);
  EXPECT_EQ(State(), rtl::eDeviceState_Reset);
}

TEST_F(XilinxRoutines, Virtex2ResetDevice) {
  XilinxFPGA_ProgramDevice(Driver.Get(), Bitstream(), 5, 4, 12);
  TakeLog();
  // Instruction 11 is this device's JPROGRAM.
  EXPECT_TRUE(Virtex2_ResetDevice(Driver.Get(), 5, 4, 12, 13));
  Log expected = Log{"OpenChannel",
                     "LoadIR_In 5 0",
                     "MoveFromStateToState RUN_TEST_IDLE SHIFT_DR",
                     "Shift_Word_In 0 32",
                     "Shift_Word_In 0 32",
                     "Shift_Word_In 0 32",
                     "Shift_String_In " + cWE0000000,
                     "NextState 1",
                     "MoveFromStateToState EXIT1_DR RUN_TEST_IDLE",
                     "LoadIR_In 11 0",
                     "LoadIR_In 13 0"} +
                 Repeat("NextState 0", 13) + Log{"ForceToState RUN_TEST_IDLE", "CloseChannel"};
  EXPECT_EQ(TakeLog(), expected);
  EXPECT_EQ(State(), rtl::eDeviceState_Reset);
}

TEST_F(XilinxRoutines, StatusRegisters) {
  // Common to both routines: leave the request, load CFG_OUT (4) and shift the answer out. Only
  // the words sent beforehand differ.
  const Log tail = {"NextState 1",
                    "MoveFromStateToState EXIT1_DR RUN_TEST_IDLE",
                    "LoadIR_In 4 0",
                    "MoveFromStateToState RUN_TEST_IDLE SHIFT_DR",
                    "Shift_Word_InOut 0 1",
                    "NextState 1",
                    "MoveFromStateToState EXIT1_DR RUN_TEST_IDLE",
                    "CloseChannel"};
  // Neither routine forces a state. The first ends in RUN-TEST/IDLE, so the second needs no
  // further Idle.
  Idle();
  EXPECT_EQ(XilinxFPGA_GetDeviceStatusRegister(Driver.Get(), 5, 4, 12), 0x0003F5ECu);
  EXPECT_EQ(TakeLog(), Log({"OpenChannel", "LoadIR_In 5 0", "MoveFromStateToState RUN_TEST_IDLE SHIFT_DR",
                            "Shift_String_In " + cW2800E001, "Shift_String_In " + cZeros}) +
                           tail);
  EXPECT_EQ(Virtex2_GetDeviceStatusRegister(Driver.Get(), 5, 4, 12), 0x0003F5ECu);
  EXPECT_EQ(TakeLog(), Log({"OpenChannel", "LoadIR_In 5 0", "MoveFromStateToState RUN_TEST_IDLE SHIFT_DR",
                            "Shift_String_In " + cOnes, "Shift_String_In " + cWAA995566,
                            "Shift_String_In " + cW2800E002, "Shift_String_In " + cZeros,
                            "Shift_String_In " + cZeros, "Shift_String_In " + cZeros}) +
                           tail);
}

TEST_F(XilinxRoutines, StateAndUserCode) {
  Idle();
  EXPECT_EQ(XilinxFPGA_GetDeviceState(Driver.Get(), 0x20), rtl::eDeviceState_Reset);
  // 4294967295 is an instruction of all ones, which the JTAG standard reserves for BYPASS. The
  // state comes from what the instruction register shifts out meanwhile.
  EXPECT_EQ(TakeLog(), Log({"OpenChannel", "LoadIR_InOut 4294967295 0", "CloseChannel"}));
  EXPECT_EQ(XilinxFPGA_ReadUserCode(Driver.Get(), 8), 0xCAFE0042u);
  EXPECT_EQ(TakeLog(),
            Log({"OpenChannel", "ForceToState RUN_TEST_IDLE", "LoadIR_In 8 0", "LoadDR_InOut 0 32 0", "CloseChannel"}));
}

// A device whose driver puts it on a chain index the chain does not have: every data call fails.
class TStrayDevice : public fpgatest::TNotImplementedDevice {
 public:
  explicit TStrayDevice(IPtr<rtl::IOrlixDevice> Inner) : FInner(std::move(Inner)) {}
  classlib::HRESULT JTagIndex(int32_t& R) override { return R = 7, classlib::S_OK; }
  // The real channel is passed on, so the calls made with the wrong index still reach the chain's
  // log.
  classlib::HRESULT JTagChannel(IPtr<rtl::IJTagChannel>& R) override { return FInner->JTagChannel(R); }

 private:
  IPtr<rtl::IOrlixDevice> FInner;
};

class TStrayDriver : public classlib::TInterfacedObject, public fpgatest::TNotImplementedDriverBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixDriver, rtl::IDeviceInformation)
 public:
  explicit TStrayDriver(IPtr<rtl::IOrlixDriver> Inner) : FInner(std::move(Inner)) {}
  classlib::HRESULT GetOrlixDevice(IPtr<rtl::IOrlixDevice>& R) override {
    IPtr<rtl::IOrlixDevice> inner;
    FInner->GetOrlixDevice(inner);
    // Wraps the real device anew on each call. The temporary lasts until the end of the statement,
    // by which time R has taken its pointer.
    R = classlib::MakeInterfaced<TStrayDevice>(inner).Get();
    return classlib::S_OK;
  }

 private:
  IPtr<rtl::IOrlixDriver> FInner;
};

TEST_F(XilinxRoutines, AFailingCallClosesTheChannelFirst) {
  auto stray = classlib::MakeInterfaced<TStrayDriver>(Driver);
  EXPECT_THROW(XilinxFPGA_ReadUserCode(stray.Get(), 8), classlib::Exception);
  // The 7 after the instruction is the stray index. Opening the channel and forcing a state do not
  // depend on it, so LoadIR_In is the first call to fail, and CloseChannel must be logged before
  // the exception reaches the caller.
  EXPECT_EQ(TakeLog(), Log({"OpenChannel", "ForceToState RUN_TEST_IDLE", "LoadIR_In 8 7", "CloseChannel"}));
  EXPECT_THROW(XilinxFPGA_ProgramDevice(stray.Get(), Bitstream(), 5, 4, 12), classlib::Exception);
  EXPECT_EQ(TakeLog(), Log({"OpenChannel", "FlushJTAGBuffer", "ForceToState RUN_TEST_IDLE", "LoadIR_In 5 7",
                            "CloseChannel"}));
}

}  // namespace
