// The serial-vector player: its reader, the ".SVFOUT" copy, plays on the simulated chain and the walks
// between stable states. Expected bit strings and call logs are worked out by hand from the SVF fixtures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "fpga/serial_vector_processor.h"
#include "fpga_test_support.h"
#include "host/chain/chain_file.h"
#include "host/chain/sim_chain.h"

using namespace rtl;
using classlib::IPtr;
using fpga::TSerialVectorProcessor;
using fpgatest::DataPath;
namespace fs = std::filesystem;

namespace {

// Copies the list into a vector, which the test macros can compare and print whole.
std::vector<std::string> Lines(const classlib::TStrings& List) {
  std::vector<std::string> v;
  for (int i = 0; i < List.Count(); ++i) v.push_back(List[i]);
  return v;
}

// Text is a std::string because one case holds a zero byte, at which a C string would end. Ok also
// fixes the expected error count, so a case that fails must hold exactly one bad statement.
struct TReaderCase {
  const char* Name;
  std::string Text;
  bool Skip;
  std::vector<std::string> Records;
  bool Ok;
};

TEST(SvfReader, SplitsJoinsAndDropsStatements) {
  // A line end between tokens turns into a blank, while one inside parentheses disappears. A
  // semicolon inside a comment ends nothing: the RUNTEST 5 after the slashes goes with its line.
  // With the flag set, the silicon ID comment drops the statements up to the next comment, so SDR
  // 8 TDI (02) is the first one kept.
  const TReaderCase cases[] = {
      {"comment", "! header\nSIR 8 TDI (01);", false, {"SIR 8 TDI (01)"}, true},
      {"slashes", "SDR 8 TDI (01); // note; RUNTEST 5 TCK;\nRUNTEST 10 TCK;", false,
       {"SDR 8 TDI (01)", "RUNTEST 10 TCK"}, true},
      {"line break between tokens", "SIR 8\nTDI (01);", false, {"SIR 8 TDI (01)"}, true},
      {"line break inside a value", "SDR 16 TDI (AB\r\nCD);", false, {"SDR 16 TDI (ABCD)"}, true},
      {"tabs", "SDR\t8\tTDI\t(0\t1);", false, {"SDR 8 TDI (01)"}, true},
      {"bytes 0 to 3 end statements",
       std::string("SIR 8 TDI (01)") + '\0' + "SDR 8 TDI (02)\x01SIR 8 TDI (03)\x02SDR 8 TDI (04)\x03", false,
       {"SIR 8 TDI (01)", "SDR 8 TDI (02)", "SIR 8 TDI (03)", "SDR 8 TDI (04)"}, true},
      {"double semicolon and blanks", "SIR 8 TDI (01);;  ; \n;SDR 8 TDI (02);", false,
       {"SIR 8 TDI (01)", "SDR 8 TDI (02)"}, true},
      {"dropped commands", "FREQUENCY 1E6 HZ; HIR 0; HDR 0; TIR 0; TDR 0; PIOMAP (IN A); PIO (H); TRST OFF;", false,
       {"TRST OFF"}, true},
      {"letter case kept", "enddr drpause; state idle;", false, {"enddr drpause", "state idle"}, true},
      {"unknown statement", "SIR 8 TDI (01); BOGUS 1; SDR 8 TDI (02);", false, {"SIR 8 TDI (01)", "SDR 8 TDI (02)"},
       false},
      {"silicon id skipped",
       "! CHECKING SILICON ID\nSIR 8 TDI (01);\nSDR 32 TDI (0) TDO (1);\n! done\nSDR 8 TDI (02);", true,
       {"SDR 8 TDI (02)"}, true},
      {"silicon id kept without the flag",
       "! checking silicon id  \nSIR 8 TDI (01);\n! done\nSDR 8 TDI (02);", false,
       {"SIR 8 TDI (01)", "SDR 8 TDI (02)"}, true},
  };
  for (const auto& c : cases) {
    classlib::TMemoryStream stream;
    stream.WriteBuffer(c.Text.data(), static_cast<int64_t>(c.Text.size()));
    // Writing leaves the position at the end of the stream, so without this the reader would find
    // nothing to load.
    stream.SetPosition(0);
    TSerialVectorProcessor player(true, c.Skip);
    classlib::TStringList records;
    EXPECT_EQ(player.LoadFromStream(stream, records), c.Ok) << c.Name;
    EXPECT_EQ(Lines(records), c.Records) << c.Name;
    // A dropped command or a skipped silicon ID check does not count as an error; an unknown
    // statement does.
    EXPECT_EQ(player.ErrorCount(), c.Ok ? 0 : 1) << c.Name;
  }
}

// Hostile and broken shifts are refused at load, naming the line where the statement begins and the reason,
// before anything is made for their length; the rest of the file still loads.
TEST(SvfReader, RefusesShiftsItCannotPlayAsWritten) {
  // Records holds what still loads beside the refused statement, and Problem is the whole message,
  // line number included.
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Problem;
    std::vector<std::string> Records;
  };
  const TCase cases[] = {
      {"a length of 2^31 - 1 on one digit", "SIR 8 TDI (C0);\nSDR 2147483647 TDI (0);",
       "line 2: the length 2147483647 is beyond the longest shift, 268435456 bits", {"SIR 8 TDI (C0)"}},
      {"one bit beyond the longest shift", "SDR 268435457 TDI (0);",
       "line 1: the length 268435457 is beyond the longest shift, 268435456 bits", {}},
      {"a length beyond 64 bits", "SDR 99999999999999999999 TDI (0);",
       "line 1: the length 99999999999999999999 is beyond the longest shift, 268435456 bits", {}},
      {"a length beyond the digits TDI gives", "SDR 64 TDI (1234);",
       "line 1: the length 64 is beyond the 16 bits TDI gives", {}},
      {"a second statement on the line", "SIR 8 TDI (01); SDR 32 TDI (0);",
       "line 1: the length 32 is beyond the 4 bits TDI gives", {"SIR 8 TDI (01)"}},
      {"TDO shorter than the length", "SDR 16 TDI (1234) TDO (12);",
       "line 1: the length 16 is beyond the 8 bits TDO gives", {}},
      {"a short mask wrapped over CR LF", "\r\nSDR 16 TDI (1234)\r\n  TDO (1234)\r\n  MASK (F);",
       "line 2: the length 16 is beyond the 4 bits MASK gives", {}},
      {"a one beyond the length", "SDR 4 TDI (1F);", "line 1: TDI sets a bit beyond the length 4", {}},
      {"a one beyond an odd length", "SDR 6 TDI (40);", "line 1: TDI sets a bit beyond the length 6", {}},
      {"no TDI of the length in force", "SDR 8 TDI (A5);\nSDR 16 TDO (BEEF);",
       "line 2: no TDI of 16 bits is given or in force", {"SDR 8 TDI (A5)"}},
      {"a negative length", "SDR -8 TDI (FF);", "line 1: the length -8 is not a number of bits", {}},
      {"a negative length beyond 64 bits", "SDR -99999999999999999999 TDI (FF);",
       "line 1: the length -99999999999999999999 is not a number of bits", {}},
      {"a length that is no number", "SIR eight TDI (FF);", "line 1: the length eight is not a number of bits", {}},
      {"a value that is no number", "SDR 8 TDI (XY);", "line 1: TDI (XY) is not a hexadecimal value", {}},
      {"a keyword without a value", "SDR 8 TDI;", "line 1: TDI has no value", {}},
      {"lines counted at CR alone", "SIR 8 TDI (01);\r\rSDR 8 TDI (1FF);",
       "line 3: TDI sets a bit beyond the length 8", {"SIR 8 TDI (01)"}},
      {"an unknown statement after comments", "! a\n// b\n\nBOGUS 1;", "line 4: BOGUS is no SVF statement", {}},
      {"a control character in an unknown word", "X\x1B[2J;", "line 1: X\\x1B[2J is no SVF statement", {}},
  };
  for (const auto& c : cases) {
    classlib::TMemoryStream stream;
    stream.WriteBuffer(c.Text.data(), static_cast<int64_t>(c.Text.size()));
    stream.SetPosition(0);
    TSerialVectorProcessor player(true, false);
    classlib::TStringList records;
    EXPECT_FALSE(player.LoadFromStream(stream, records)) << c.Name;
    EXPECT_EQ(player.ErrorCount(), 1) << c.Name;
    EXPECT_EQ(player.Problem(), c.Problem) << c.Name;
    EXPECT_EQ(Lines(records), c.Records) << c.Name;
  }
  // At the limit, and with the held data of the length, a shift loads.
  for (const char* text : {"SDR 8 TDI (0A5);", "SDR 8 TDI (A5); SDR 8 TDO (5A);", "SDR 0;", "SDR 7 TDI (7F);"}) {
    // 0A5 gives 12 bits for a length of 8 but passes, since the surplus digit is zero. The second
    // SDR of the next text names no TDI and takes the A5 still in force. A length of 0 needs no
    // data, and 7F fills bits 0 to 6 exactly.
    classlib::TMemoryStream stream;
    stream.WriteBuffer(text, static_cast<int64_t>(std::strlen(text)));
    stream.SetPosition(0);
    TSerialVectorProcessor player(true, false);
    classlib::TStringList records;
    EXPECT_TRUE(player.LoadFromStream(stream, records)) << text << ": " << player.Problem();
  }
}

// A value may be wrapped over lines and spaced inside its parentheses: it is one value all the same.
TEST(SvfReader, BlanksAndLineEndsInsideAValueAreDropped) {
  struct TCase {
    std::string Text;
    std::vector<std::string> Records;
  };
  // Outside the parentheses blanks are kept one for one: CR LF gives one blank and the indent
  // four, hence the five before TDO. The blank between a closing parenthesis and the semicolon
  // goes.
  const TCase cases[] = {
      {"SDR 32 TDI (ABCD\n    EF01);", {"SDR 32 TDI (ABCDEF01)"}},
      {"SDR 16 TDI (12 34);", {"SDR 16 TDI (1234)"}},
      {"SDR 32 TDI (ABCD\r\n\t    EF01)\r\n    TDO (AB CD\r\n  EF 01) MASK (FFFF\r\n FFFF);",
       {"SDR 32 TDI (ABCDEF01)     TDO (ABCDEF01) MASK (FFFFFFFF)"}},
      {"SDR 8 TDI ( A5 ) ;", {"SDR 8 TDI (A5)"}},
  };
  for (const auto& c : cases) {
    classlib::TMemoryStream stream;
    stream.WriteBuffer(c.Text.data(), static_cast<int64_t>(c.Text.size()));
    stream.SetPosition(0);
    TSerialVectorProcessor player(true, false);
    classlib::TStringList records;
    EXPECT_TRUE(player.LoadFromStream(stream, records)) << c.Text << ": " << player.Problem();
    EXPECT_EQ(Lines(records), c.Records) << c.Text;
  }
}

// The base gives each test its folder Dir and collects the messages shown in Boxes.
class SvfFiles : public fpgatest::BoxesTest {};

TEST_F(SvfFiles, WritesTheKeptStatementsBesideTheFile) {
  // The .SVFOUT copy is written beside the file that is loaded, so the fixture is first copied to
  // keep the output out of the data folder.
  fs::copy_file(DataPath("jtag/program.svf"), Dir / "program.svf");
  classlib::TStringList records;
  ASSERT_TRUE(fpga::LoadSerialVectorFile((Dir / "program.svf").string(), records, true));
  std::string expected = fpgatest::ReadText(DataPath("jtag/program.SVFOUT.expected"));
  std::string written = fpgatest::ReadText(Dir / "program.SVFOUT");
  // The lock-aware save ends its lines with CR LF.
  std::string crlf;
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(written, crlf);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(SvfFiles, ReportsMissingFilesAndBadStatements) {
  classlib::TStringList records;
  EXPECT_FALSE(fpga::LoadSerialVectorFile((Dir / "none.svf").string(), records, true));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "File " + (Dir / "none.svf").string() + " Not Found");
  // Nothing was read, so the count is 0 although the load fails; the failure itself is told by the
  // box before.
  EXPECT_EQ(Boxes[1], "Errors Found When Loading Serial Vector File: none.svf\r\r     Lines With Errors: 0");

  Boxes.clear();
  // Two statements are unknown here. The first alone gets a message of its own, while the closing
  // box counts both.
  fpgatest::WriteText(Dir / "bad.svf", "SIR 8 TDI (01);\nWAIT 1;\nJUMP;\n");
  EXPECT_FALSE(fpga::LoadSerialVectorFileSkippingSiliconId((Dir / "bad.svf").string(), records, true));
  // the first bad statement named with its file and line, then the count
  EXPECT_EQ(Boxes, (std::vector<std::string>{
                       (Dir / "bad.svf").string() + ": line 2: WAIT is no SVF statement",
                       "Errors Found When Loading Serial Vector File: bad.svf\r\r     Lines With Errors: 2"}));
  // A failed load still writes the statements that were kept.
  EXPECT_EQ(fpgatest::ReadText(Dir / "bad.SVFOUT"), "SIR 8 TDI (01)\r\n");

  // A name that is there but no file to read is refused, not waited on.
  Boxes.clear();
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(mkfifo((Dir / "pipe.svf").c_str(), 0600), 0);
  EXPECT_FALSE(fpga::LoadSerialVectorFile((Dir / "pipe.svf").string(), records, true));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Cannot read \"" + (Dir / "pipe.svf").string() + "\": not a regular file");
}

// A player on a simulated chain with its waits recorded.
class SvfPlay : public fpgatest::BoxesTest {
 protected:
  // Builds the layers from the bottom: the simulated chain, the bit-level pins on it, then the
  // JTAG channel the player uses. Calling it again gives fresh devices and a fresh log, so
  // registers that read wrong for a number of captures start counting anew. Waits is not cleared.
  void Use(const std::string& chainFile) {
    Chain = std::make_unique<host::TSimChain>(host::LoadChainFile(DataPath("jtag/" + chainFile)));
    Pins = host::MakeBitLevelChannel(*Chain);
    Channel = host::MakeJTagChannel(Pins.Get(), Chain->Specs());
    host::SetChannelLogging(Channel.Get(), true);
  }
  // Makes a new player for each call, so no data or run count is carried over from an earlier
  // play, while the channel's log and Waits go on growing. The player is kept in Player for tests
  // that look at its Problem, RunCount or SdrTDI afterwards.
  int32_t Play(const std::vector<std::string>& records, int32_t device = 0, uint8_t mode = 2, bool stop = true) {
    classlib::TStringList list;
    for (const auto& r : records) list.Add(r);
    Player = std::make_unique<TSerialVectorProcessor>(stop, false);
    Player->SetChannel(Channel.Get());
    Player->SetDeviceIndex(device);
    Player->SetPlayMode(mode);
    // Records the microseconds asked for instead of sleeping.
    Player->SetWaitHook([this](uint32_t us) { Waits.push_back(us); });
    return Player->Play(list);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind from position 0 matches just at the start of the line, and the comparison adds 1 or 0
    // to the count.
    for (const auto& line : *host::ChannelLog(Channel.Get())) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  // The members are destroyed in reverse order, so the player goes before the channel, the channel
  // before the pins and the pins before the chain they work on.
  std::unique_ptr<host::TSimChain> Chain;
  IPtr<IBitLevelJTagChannel> Pins;
  IPtr<IJTagChannel> Channel;
  std::unique_ptr<TSerialVectorProcessor> Player;
  std::vector<uint32_t> Waits;
};

TEST_F(SvfPlay, PlaysAFileIntoTheDevice) {
  Use("dut.chain");
  fs::copy_file(DataPath("jtag/program.svf"), Dir / "program.svf");
  classlib::TStringList records;
  ASSERT_TRUE(fpga::LoadSerialVectorFile((Dir / "program.svf").string(), records, true));
  // The result is the number of bits shifted: one instruction of 8 and two data shifts of 16, so
  // 40.
  EXPECT_EQ(fpga::PlaySerialVectorRecords(records, Channel.Get(), 0, 2, true), 8 + 16 + 16);
  // The bits are written with the highest first, so 0001001000110100 is hexadecimal 1234 and the
  // last update is ABCD. The C0 before them is the instruction in force.
  EXPECT_EQ(Chain->Device(0).Updates(),
            (std::vector<std::string>{"IR 11000000", "DR C0 0001001000110100", "DR C0 1010101111001101"}));
  auto& log = *host::ChannelLog(Channel.Get());
  // The play opens the channel itself and closes it when done; no test code does either here.
  EXPECT_EQ(log.front(), "OpenChannel");
  EXPECT_EQ(log.back(), "CloseChannel");
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(SvfPlay, ComparesOnlyTheMaskedBits) {
  Use("dut.chain");
  // Register C2 captures 35: the low four bits match A5, the high four do not.
  EXPECT_EQ(Play({"SIR 8 TDI (C2)", "SDR 8 TDI (A5) TDO (A5) MASK (0F)"}), 16);
  EXPECT_EQ(Player->SdrTDI(), "10100101");
  EXPECT_EQ(Count("ShiftDR_String_InOut"), 1);
  EXPECT_EQ(Chain->Device(0).Updates().back(), "DR C2 10100101");
}

TEST_F(SvfPlay, ComparesEveryBitWithoutAMaskOfTheLength) {
  Use("dut.chain");
  // Without a mask all eight bits count, and 35 against A5 differs in the high four. The shift is
  // tried once and then 32 times more, which gives the 33 below, and the play returns 0.
  EXPECT_EQ(Play({"SIR 8 TDI (C2)", "SDR 8 TDI (A5) TDO (A5)"}), 0);
  EXPECT_EQ(Count("ShiftDR_String_InOut"), 33);
  Waits.clear();
  // The captured 35 equals this TDO, so a mismatch is not what fails the play. FFF has ones in
  // bits 8 to 11, beyond the 8 bits of the shift.
  EXPECT_EQ(Play({"SIR 8 TDI (C2)", "SDR 8 TDI (A5) TDO (35) MASK (FFF)"}), 0);  // a mask that does not fit
}

TEST_F(SvfPlay, RetriesEnlargeTheDelayInModeTwo) {
  Use("dut.chain");
  // Register C1 reads wrong for its first forty captures.
  EXPECT_EQ(Play({"SIR 8 TDI (C1)", "SDR 8 TDI (00) TDO (5A)", "RUNTEST 1000 TCK"}), 0);
  EXPECT_EQ(Count("ShiftDR_String_InOut"), 33);
  // Asserted before the indexing below; there is one wait for each retry and none for the first
  // try.
  ASSERT_EQ(Waits.size(), 32u);
  EXPECT_EQ(Waits[0], 1250u);
  EXPECT_EQ(Waits[1], 1562u);
  EXPECT_EQ(Waits[2], 1952u);
  EXPECT_EQ(Player->RunCount() > 1000, true);
  // A long delay stops growing at the largest count instead of wrapping round.
  Use("dut.chain");
  // Needed because Use leaves the earlier waits in place, and the comparison below takes the whole
  // vector.
  Waits.clear();
  // A quarter more than 2000000000 is 2500000000, above the largest signed 32-bit value, so
  // already the first retry waits the capped 2147483647.
  EXPECT_EQ(Play({"SIR 8 TDI (C1)", "SDR 8 TDI (00) TDO (5A)", "RUNTEST 2000000000 TCK"}), 0);
  EXPECT_EQ(Waits, std::vector<uint32_t>(32, 2147483647u));
}

TEST_F(SvfPlay, RetriesKeepTheDelayInModeOne) {
  Use("dut.chain");
  // The last argument selects mode 1, where 1000 clocks come to 100 microseconds and each of the
  // 32 retries waits the same.
  EXPECT_EQ(Play({"SIR 8 TDI (C1)", "SDR 8 TDI (00) TDO (5A)", "RUNTEST 1000 TCK"}, 0, 1), 0);
  EXPECT_EQ(Waits, std::vector<uint32_t>(32, 100));
}

TEST_F(SvfPlay, ARetryThatMatchesEndsTheShift) {
  Use("three.chain");
  // Register 04 of device 1 reads wrong twice; the play goes on to the run test.
  EXPECT_EQ(Play({"SIR 6 TDI (04)", "SDR 8 TDI (11) TDO (3C)", "RUNTEST 800 TCK"}, 1), 14);
  EXPECT_EQ(Count("ShiftDR_String_InOut"), 3);
  // The two retries wait 1000 and 1250, grown from 800. The run test itself then waits the 800 of
  // its record, not the enlarged count.
  EXPECT_EQ(Waits, (std::vector<uint32_t>{1000, 1250, 800}));
}

TEST_F(SvfPlay, BrokenShiftsFailTheRecord) {
  Use("dut.chain");
  struct TCase {
    const char* Name;
    std::vector<std::string> Records;
  };
  // These records go straight to Play and skip the reader, so the player has to find the fault
  // itself. The device's instruction register has 8 bits, which is why SIR 6 is refused.
  const TCase cases[] = {
      {"a one beyond the length", {"SDR 4 TDI (1F)"}},
      {"no data of the length in force", {"SDR 8 TDI (A5)", "SDR 16 TDO (BEEF)"}},
      {"an instruction of another length", {"SIR 6 TDI (01)"}},
      {"a value that is no number", {"SDR 8 TDI (XY)"}},
  };
  for (const auto& c : cases) {
    Use("dut.chain");
    EXPECT_EQ(Play(c.Records), 0) << c.Name;
    // None of the cases gets as far as shifting an instruction, the wrong-length SIR included.
    EXPECT_EQ(Count("ShiftIR"), 0) << c.Name;
  }
  // Without stop-on-error the play goes on and counts what was shifted.
  Use("dut.chain");
  // The refused SIR adds nothing, and the SDR after it adds its 8 bits.
  EXPECT_EQ(Play({"SIR 6 TDI (01)", "SDR 8 TDI (A5)"}, 0, 2, false), 8);
}

// Records that come to a play without the reader's checks: the play stops at the first broken one, before
// anything is made for its length, and says which record failed and why.
TEST_F(SvfPlay, SaysWhichRecordFailedAndWhy) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Records;
    const char* Problem;
  };
  // Play returns 0 for a failed record and also when no record shifts anything, so Problem is what
  // tells the two apart. Records are numbered from 1.
  const TCase cases[] = {
      {"a length of 2^31 - 1", {"SIR 8 TDI (C0)", "SDR 2147483647 TDI (0)"},
       "record 2 (SDR): the length 2147483647 is beyond the longest shift, 268435456 bits"},
      {"a length beyond the data", {"SDR 64 TDI (1234)"}, "record 1 (SDR): the length 64 is beyond the 16 bits TDI gives"},
      {"no TDI of the length", {"SDR 8 TDI (A5)", "SDR 16 TDO (BEEF)"},
       "record 2 (SDR): no TDI of 16 bits is given or in force"},
      {"an instruction of another length", {"SIR 6 TDI (01)"},
       "record 1 (SIR): the device's instruction register is 8 bits long"},
      {"a check that keeps failing", {"SIR 8 TDI (C2)", "SDR 8 TDI (A5) TDO (A5)"},
       "record 2 (SDR): TDO does not match after 33 shifts of its 8 bits (a try and 32 retries)"},
      {"nothing shifted", {"STATE IDLE"}, "no record shifts a bit"},
  };
  for (const auto& c : cases) {
    Use("dut.chain");
    EXPECT_EQ(Play(c.Records), 0) << c.Name;
    EXPECT_EQ(Player->Problem(), c.Problem) << c.Name;
  }
  Use("dut.chain");
  // The result is 8 + 0 + 8. A length of 0 is accepted and leaves no problem behind, unlike a play
  // that shifts nothing at all.
  EXPECT_EQ(Play({"SIR 8 TDI (C2)", "SDR 0 TDI (0)", "SDR 8 TDI (A5)"}), 16);  // no bits shift nothing
  EXPECT_EQ(Player->Problem(), "");
}

// A wrapped value is shifted whole, and a wrapped TDO with its mask is compared right at the first shift.
TEST_F(SvfPlay, WrappedValuesShiftAndCompareWhole) {
  // C3 captures the 32 bits ABCDEF01 and C4 the 16 bits 1234, the very values the vectors expect,
  // so a value cut short by its wrapping would fail the comparison.
  fpgatest::WriteText(Dir / "wide.chain", "[Device]\nName=WIDE\nIdCode=10000001\nIRLength=8\n"
                                          "Register.C3=32 ABCDEF01\nRegister.C4=16 1234\n");
  // The same steps as in Use, which cannot serve here because it looks for the chain file among
  // the fixtures and not in Dir.
  Chain = std::make_unique<host::TSimChain>(host::LoadChainFile((Dir / "wide.chain").string()));
  Pins = host::MakeBitLevelChannel(*Chain);
  Channel = host::MakeJTagChannel(Pins.Get(), Chain->Specs());
  host::SetChannelLogging(Channel.Get(), true);
  const std::string text =
      "SIR 8 TDI (C3);\r\nSDR 32 TDI (ABCD\r\n\t    EF01)\r\n    TDO (AB CD\r\n  EF 01) MASK (FFFF\r\n FFFF);\r\n"
      "SIR 8 TDI (C4);\nSDR 16 TDI (12 34) TDO (1234);\n";
  classlib::TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  stream.SetPosition(0);
  // One object reads and another plays, so what the play knows comes from the record texts alone
  // and not from data held while loading.
  TSerialVectorProcessor reader(true, false);
  classlib::TStringList records;
  ASSERT_TRUE(reader.LoadFromStream(stream, records)) << reader.Problem();
  Player = std::make_unique<TSerialVectorProcessor>(true, false);
  Player->SetChannel(Channel.Get());
  Player->SetDeviceIndex(0);
  Player->SetPlayMode(2);
  Player->SetWaitHook([this](uint32_t us) { Waits.push_back(us); });
  EXPECT_EQ(Player->Play(records), 8 + 32 + 8 + 16) << Player->Problem();
  // One shift for each of the two SDR statements; a comparison that went wrong would add retries
  // to the count.
  EXPECT_EQ(Count("ShiftDR_String_InOut"), 2);  // no retries
  EXPECT_EQ(Chain->Device(0).Updates(),
            (std::vector<std::string>{"IR 11000011", "DR C3 10101011110011011110111100000001", "IR 11000100",
                                      "DR C4 0001001000110100"}));
}

TEST_F(SvfPlay, WithoutAChannelOrBitsThePlayFails) {
  Use("dut.chain");
  classlib::TStringList list;
  list.Add("SDR 8 TDI (01)");
  TSerialVectorProcessor player(true, false);
  // This player was given no channel, so it returns 0 without touching the one Use made.
  EXPECT_EQ(player.Play(list), 0);
  EXPECT_EQ(Play({"TRST OFF", "STATE IDLE"}), 0);
  // The second play shifts no bit but still closes its channel. The first had none to close, so
  // the count is 1.
  EXPECT_EQ(Count("CloseChannel"), 1);
}

// Steps holds the calls in order, one character for each, so a walk can be compared as a single
// string.
struct TPathCase {
  TTapState From, To;
  const char* Steps;  // "0"/"1": NextState with that TMS, "R": ResetTAP
};

TEST_F(SvfPlay, WalksTheTwelvePathsBetweenStableStates) {
  // Each walk first clocks once in place: TMS 1 holds reset, TMS 0 holds idle and the pauses. From
  // idle to PAUSE_DR, 01010 stays, then passes Select-DR, Capture-DR and Exit1-DR into the pause.
  // Reaching PAUSE_IR takes one more 1, since Select-IR comes after Select-DR. A pause is left
  // through Exit2 and Update. Going to the state already held makes no step, except for reset,
  // which is done again.
  const TPathCase cases[] = {
      {TEST_LOGIC_RESET, RUN_TEST_IDLE, "1R0"},   {TEST_LOGIC_RESET, PAUSE_DR, "1R01010"},
      {TEST_LOGIC_RESET, PAUSE_IR, "1R011010"},   {RUN_TEST_IDLE, TEST_LOGIC_RESET, "0111R"},
      {RUN_TEST_IDLE, PAUSE_DR, "01010"},         {RUN_TEST_IDLE, PAUSE_IR, "011010"},
      {PAUSE_DR, TEST_LOGIC_RESET, "011111R"},    {PAUSE_DR, RUN_TEST_IDLE, "0110"},
      {PAUSE_DR, PAUSE_IR, "01111010"},           {PAUSE_IR, TEST_LOGIC_RESET, "011111R"},
      {PAUSE_IR, RUN_TEST_IDLE, "0110"},          {PAUSE_IR, PAUSE_DR, "0111010"},
      {TEST_LOGIC_RESET, TEST_LOGIC_RESET, "R"},  {PAUSE_DR, PAUSE_DR, ""},
  };
  for (const auto& c : cases) {
    Use("dut.chain");
    bool opened;
    Channel->OpenChannel(opened);
    Channel->ResetTAP();
    // The reset above already leaves the chain in TEST_LOGIC_RESET, so other starting states alone
    // need a move.
    if (c.From != TEST_LOGIC_RESET) Channel->MoveFromStateToState(TEST_LOGIC_RESET, c.From);
    auto& log = *host::ChannelLog(Channel.Get());
    // Drops the calls that led to the starting state, so the log holds just the walk under test.
    log.clear();
    TSerialVectorProcessor player(true, false);
    player.SetChannel(Channel.Get());
    player.GotoStableState(c.To);
    std::string steps;
    // A NextState line ends with its TMS value, so its last character is the step.
    for (const auto& line : log) steps += line == "ResetTAP" ? "R" : line.substr(line.size() - 1);
    EXPECT_EQ(steps, c.Steps) << c.From << " -> " << c.To;
    TTapState now;
    // The string shows what was asked for; this checks that the channel really ended in the target
    // state.
    Channel->CurrentTapState(now);
    EXPECT_EQ(now, c.To);
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(SvfPlay, RefusesIllegalStatesWithABox) {
  Use("dut.chain");
  bool opened;
  Channel->OpenChannel(opened);
  Channel->ResetTAP();
  TSerialVectorProcessor player(true, false);
  player.SetChannel(Channel.Get());
  host::ChannelLog(Channel.Get())->clear();
  // SHIFT_DR is not a stable state, so this shows a box and makes no call on the channel.
  player.GotoStableState(SHIFT_DR);
  // The step from reset to IDLE is legal and is taken, which leaves the one NextState 0 in the
  // log. DRSHIFT cannot be reached from idle in a single clock, so the path ends there with a box.
  player.ProcessStatePath("IDLE DRSHIFT");
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Illegal Stable State Specified\r\rDRSHIFT",
                                             "Illegal TAP State Change \r\rFrom IDLE To  DRSHIFT"}));
  EXPECT_EQ(*host::ChannelLog(Channel.Get()), std::vector<std::string>{"NextState 0"});
}

// A channel whose ResetTAP fails.
class TMockChannel : public IJTagChannel {
 public:
  HRESULT QueryInterface(const classlib::TGUID&, void**) override { return classlib::E_NOINTERFACE; }
  // The mock lives on the test's stack, so references are not counted and Release never deletes
  // it.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
// Each interface has a macro that lists its methods and applies the macro it is given to them, so
// this turns both lists into mocked overrides without naming a method here.
#define QL_MOCK(Name, Params) MOCK_METHOD(HRESULT, Name, Params, (override));
  QL_IDeviceChannel_METHODS(QL_MOCK)
  QL_IJTagChannel_METHODS(QL_MOCK)
#undef QL_MOCK
};

// NiceMock lets calls without an expectation pass quietly with the default result 0, which is
// S_OK, so ResetTAP is the call that fails.
TEST(SvfChannel, AFailingResetClosesTheChannel) {
  ::testing::NiceMock<TMockChannel> channel;
  EXPECT_CALL(channel, ResetTAP()).WillOnce(::testing::Return(classlib::E_FAIL));
  // Set before the play, as expectations must be, and checked when the mock is destroyed: the
  // channel is closed once even though an exception leaves Play.
  EXPECT_CALL(channel, CloseChannel()).Times(1);
  classlib::TStringList list;
  list.Add("SDR 8 TDI (01)");
  TSerialVectorProcessor player(true, false);
  player.SetChannel(&channel);
  // The failed HRESULT comes out as an exception, not as the 0 that a broken record gives.
  EXPECT_THROW(player.Play(list), classlib::EOleSysError);
}

}  // namespace
