// qhost's jtag verb end to end: the program on fixtures, its output and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fpga_test_support.h"
#include "platform/process.h"
#include "tests/support/file_size_limit.h"

using fpgatest::DataPath;
namespace fs = std::filesystem;

namespace {

struct TRun {
  std::string Output;  // standard output and standard error
  int ExitCode;
};

// Wrapper: a program that runs qhost (prlimit with its options and "--"), or none.
TRun Qhost(const std::vector<std::string>& Arguments, const std::vector<std::string>& Wrapper = {}) {
  platform::TSpawnOptions options;
  options.Program = QUILL_BUILD_DIR "/host/qhost";
  options.Arguments = Arguments;
  if (!Wrapper.empty()) {
    options.Program = Wrapper[0];
    options.Arguments.assign(Wrapper.begin() + 1, Wrapper.end());
    options.Arguments.push_back(QUILL_BUILD_DIR "/host/qhost");
    options.Arguments.insert(options.Arguments.end(), Arguments.begin(), Arguments.end());
  }
  options.CaptureOutput = true;
  auto child = platform::TProcess::Spawn(options);
  TRun run{{}, -1};
  char buffer[4096];
  while (!child->OutputEnded()) {
    size_t n = child->ReadOutput(buffer, sizeof buffer);
    if (n) run.Output.append(buffer, n);
    else if (child->HasEnded()) {
      while ((n = child->ReadOutput(buffer, sizeof buffer)) > 0) run.Output.append(buffer, n);
      break;
    } else child->WaitForEnd(10);
  }
  child->WaitForEnd(60000);
  child->Reap();
  run.ExitCode = child->ExitCode();
  return run;
}

bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

int Count(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

class QhostJtag : public fpgatest::BoxesTest {};

TEST_F(QhostJtag, PlaysAnSvfFileIntoTheChain) {
  fs::copy_file(DataPath("jtag/program.svf"), Dir / "program.svf");
  TRun run = Qhost({"jtag", "--chain", DataPath("jtag/dut.chain"), "--log", "play", (Dir / "program.svf").string(),
                    "--device", "dut"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // first where the kept statements went, then the bits and the log
  EXPECT_EQ(run.Output.rfind("Statements kept in " + (Dir / "program.SVFOUT").string() +
                                 "\nBits: 40\nOpenChannel\nResetTAP\n",
                             0),
            0u)
      << run.Output;
  EXPECT_NE(run.Output.find("Device 0 DUT: DR C0 1010101111001101\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(Dir / "program.SVFOUT"));

  // A check that keeps failing: the play stops and fails; the record, the reason and the tries are named, and
  // the bits are those shifted until then (the instruction's 8 and the data's 8).
  fpgatest::WriteText(Dir / "fails.svf", "SIR 8 TDI (C1);\nSDR 8 TDI (00) TDO (5A);\n");
  run = Qhost({"jtag", "--chain", DataPath("jtag/dut.chain"), "play", (Dir / "fails.svf").string(), "--mode", "1"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Output, "qhost: " + (Dir / "fails.svf").string() +
                                       ": record 2 (SDR): TDO does not match after 33 shifts of its 8 bits (a "
                                       "try and 32 retries)\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Bits: 16\n")) << run.Output;

  // the same with a 32-bit register after a shift that passed: 8 + 32 + 32 bits
  fpgatest::WriteText(Dir / "fails32.svf", "SIR 8 TDI (C0);\nSDR 32 TDI (00000000);\nSDR 32 TDI (00000000) TDO (12345678);\n");
  run = Qhost({"jtag", "--chain", DataPath("jtag/dut.chain"), "play", (Dir / "fails32.svf").string(), "--mode", "1"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Output, "record 3 (SDR): TDO does not match after 33 shifts of its 32 bits (a try and 32 "
                                   "retries)\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Bits: 72\n")) << run.Output;
}

TEST_F(QhostJtag, ARefusedFileSaysWhyAndWhere) {
  // a length beyond the digits given: refused at its line, nothing played
  fpgatest::WriteText(Dir / "short.svf", "SIR 8 TDI (C0);\n\nSDR 64 TDI (1234);\n");
  TRun run = Qhost({"jtag", "--chain", DataPath("jtag/dut.chain"), "play", (Dir / "short.svf").string()});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Output, (Dir / "short.svf").string() + ": line 3: the length 64 is beyond the 16 bits "
                                                                   "TDI gives"))
      << run.Output;
  // the box's line breaks (CR CR) are line breaks on the terminal
  EXPECT_TRUE(Contains(run.Output, "Errors Found When Loading Serial Vector File: short.svf\n\n     Lines With Errors: 1"))
      << run.Output;
  EXPECT_FALSE(Contains(run.Output, "\\x0D")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Statements kept in " + (Dir / "short.SVFOUT").string() + "\n")) << run.Output;
  EXPECT_FALSE(Contains(run.Output, "Bits:")) << run.Output;
  EXPECT_EQ(fpgatest::ReadText(Dir / "short.SVFOUT"), "SIR 8 TDI (C0)\r\n");

  // a missing file is a wrong argument: named, and nothing is read or written
  run = Qhost({"jtag", "play", (Dir / "none.svf").string()});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, "qhost: " + (Dir / "none.svf").string() + ": no such SVF file\n");
  run = Qhost({"jtag", "script", (Dir / "none.pas").string()});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, "qhost: " + (Dir / "none.pas").string() + ": no such script file\n");
}

TEST_F(QhostJtag, AValueWrappedOverIndentedLinesPlaysWhole) {
  fpgatest::WriteText(Dir / "wrapped.svf",
                      "SIR 8 TDI (C0);\r\nSDR 16 TDI (12\r\n    34)\r\n    TDO (BE EF) MASK (FF\tFF);\r\n");
  TRun run = Qhost({"jtag", "--chain", DataPath("jtag/dut.chain"), "--log", "play", (Dir / "wrapped.svf").string()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Bits: 24\n")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Device 0 DUT: DR C0 0001001000110100\n")) << run.Output;
  EXPECT_EQ(Count(run.Output, "ShiftDR_String_InOut"), 1) << run.Output;
}

TEST_F(QhostJtag, LoadsProgramFiles) {
  std::string out = (Dir / "image.bin").string();
  TRun run = Qhost({"jtag", "load", DataPath("hex/srec_linear.hex"), "--out", out});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "Size: 131096\nErrors: 0\n");
  std::string bytes = fpgatest::ReadText(out);
  ASSERT_EQ(bytes.size(), 0x20018u);
  EXPECT_EQ(bytes.substr(0x100, 8), "LOWPART!");
  EXPECT_EQ(bytes.substr(0x20010, 8), "HIGHPART");
  EXPECT_EQ(bytes[0x108], '\0');

  run = Qhost({"jtag", "load", DataPath("elf/prog_be.elf"), "--chunks", "--out", out});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "Chunk: 0x1000 20\nChunk: 0x1014 10\n");
  EXPECT_EQ(fpgatest::ReadText(out).substr(20), std::string("quillmark\0", 10));

  // A little-endian file: why it is refused, and one error counted for it.
  run = Qhost({"jtag", "load", DataPath("elf/prog_le.elf")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Output, "prog_le.elf is not an valid ELF file: it is little-endian; only big-endian "
                                   "32-bit files are read"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Errors Found When Loading Elf File: prog_le.elf")) << run.Output;
  EXPECT_TRUE(Contains(run.Output, "Size: 0\nErrors: 1\n")) << run.Output;

  // A missing file is named, not loaded as an empty binary.
  run = Qhost({"jtag", "load", (Dir / "none.elf").string()});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output, "qhost: " + (Dir / "none.elf").string() + ": no such program file\n");
}

TEST_F(QhostJtag, RefusesWrongArguments) {
  struct TCase {
    std::vector<std::string> Arguments;
    const char* Problem;
  };
  const TCase cases[] = {
      {{"jtag"}, "qhost: jtag takes play, load or script\n"},
      {{"jtag", "erase"}, "qhost: unknown jtag command erase\n"},
      {{"jtag", "play"}, "qhost: play takes an SVF file\n"},
      {{"jtag", "play", "x.svf", "--device", "7"}, "qhost: no device 7 on the chain\n"},
      {{"jtag", "play", "x.svf", "--mode", "3"}, "qhost: play does not take --mode\n"},
      {{"jtag", "--log", "load", "x.hex"}, "qhost: --chain and --log belong to play and script\n"},
      {{"jtag", "--flash-out", "f.bin", "play", "x.svf"}, "qhost: --flash-out belongs to script\n"},
      {{"jtag", "script"}, "qhost: script takes one script file\n"},
      {{"jtag", "--chain", DataPath("jtag/program.svf"), "play", "x.svf"},
       "qhost: " QUILL_TEST_DATA "/jtag/program.svf:1: a line without \"=\"\n"},
  };
  for (const auto& c : cases) {
    TRun run = Qhost(c.Arguments);
    EXPECT_EQ(run.ExitCode, 2) << c.Problem;
    EXPECT_EQ(run.Output.rfind(c.Problem, 0), 0u) << run.Output;
  }
}

}  // namespace

namespace {

const char* const cIsfChain =
    "[Device]\nName=XC3S700AN\nIdCode=02628093\nIRLength=6\nIdCodeInstruction=09\nFamily=Spartan3AN\n"
    "BaseName=xc3s700an\nConfig=05 04 0C 0B 08\nConfig.UserCode=CAFE0042\nSpiFlash=16 8 4 4 4 44 0\n"
    "Parameter.ISF_Sectors=2\nParameter.ISF_Blocks=4\nParameter.ISF_SectorsPerBitstream=1\n"
    "Parameter.ISF_PagesPerSectors=8\nParameter.ISF_PagesPerBlocks=4\nParameter.ISF_BaseBlockAddr=64\n"
    "Parameter.ISF_BasePageAddr=16\nParameter.ISF_PageSize=8\nParameter.ISF_PageSizeP2Mode=4\n"
    "Parameter.ISF_MaskMemSize=44\n";
const char* const cCpuChain = "[Device]\nName=MB32\nIdCode=0A001093\nIRLength=4\nFlashRegion=00000000 40\nProject=demo.qprj\n";

TEST_F(QhostJtag, RunsAScriptOnTheChainsModels) {
  fpgatest::WriteText(Dir / "isf.chain", cIsfChain);
  fpgatest::WriteText(Dir / "image.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10));
  fpgatest::WriteText(Dir / "flash.pas",
                      "var D;\nbegin\n  D := ChainDriver(0);\n"
                      "  if XilinxFPGA_ResetFlash(D) then Writeln('erased');\n"
                      "  XilinxFPGA_ProgramFlash(D, '" + (Dir / "image.bin").string() + "');\n"
                      "  Writeln(IntToHex(XilinxFPGA_ReadUserCode(D, 8), 8));\n"
                      "  Writeln(GetJTagIndexForDriver(ChainDriver(0)));\n"
                      "end.\n");
  std::string out = (Dir / "flash.bin").string();
  TRun run = Qhost({"jtag", "--chain", (Dir / "isf.chain").string(), "--flash-out", out, "script",
                    (Dir / "flash.pas").string()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output.rfind("erased\nCAFE0042\n0\nDownloading SPI Access Core...\n", 0), 0u) << run.Output;
  EXPECT_NE(run.Output.find("Erase Completed in "), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("XC3S700AN: flash 50 0000C0\n"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("XC3S700AN: flash 88 000010\n"), std::string::npos) << run.Output;
  // The flash holds the image; the rest stays erased.
  EXPECT_EQ(fpgatest::ReadText(out), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10) + std::string(118, '\xFF'));
}

TEST_F(QhostJtag, ADownloadThroughTheFlashWriter) {
  fpgatest::WriteText(Dir / "isf.chain", cCpuChain);
  fpgatest::WriteText(Dir / "demo.qprj", "[Project]\nProductDir=.\nOutputPath=" + Dir.string() + "\n");
  fs::copy_file(DataPath("flash/irom.hex"), Dir / "demo_system_irom.hex");
  fpgatest::WriteText(Dir / "download.pas",
                      "begin\n  if DownloadProjectToFlash(ChainDeviceLink(0)) then Writeln('downloaded');\nend.\n");
  std::string out = (Dir / "flash.bin").string();
  TRun run = Qhost({"jtag", "--chain", (Dir / "isf.chain").string(), "--flash-out", out, "script",
                    (Dir / "download.pas").string()});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output, "downloaded\nMB32: Open\nMB32: WriteImage 0 00000000 36 1 0 1 0\nMB32: Close\n");
  EXPECT_EQ(fpgatest::ReadText(out), fpgatest::ReadText(DataPath("flash/irom.bin")) + std::string(28, '\xFF'));

  // Errors: a script that does not compile, a chain file that does not read.
  fpgatest::WriteText(Dir / "bad.pas", "begin\n  Writeln(;\nend.\n");
  run = Qhost({"jtag", "--chain", (Dir / "isf.chain").string(), "script", (Dir / "bad.pas").string()});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  EXPECT_NE(run.Output.find("bad.pas"), std::string::npos) << run.Output;
  fpgatest::WriteText(Dir / "bad.chain", "[Device]\nName=X\nIdCode=1\nIRLength=4\nSpiFlash=1 2\n");
  run = Qhost({"jtag", "--chain", (Dir / "bad.chain").string(), "script", (Dir / "download.pas").string()});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Output.find("bad.chain:5: SpiFlash reads PAGES"), std::string::npos) << run.Output;
}


// A file the verb writes for a person (load's image, script's flash, the statements play keeps) that cannot
// be written: a file-size limit below its size (ulimit -f, whose signal would end qhost without a word and
// with the file cut), or a folder in its place. The verb says which file and why and fails; what an earlier
// run wrote there stays as it was, and nothing is left beside it.
TEST_F(QhostJtag, AFileThatCannotBeWrittenIsSaidAndTheOldOneKept) {
  fpgatest::WriteText(Dir / "isf.chain", cIsfChain);
  fpgatest::WriteText(Dir / "flash.pas", "begin\n  XilinxFPGA_ResetFlash(ChainDriver(0));\nend.\n");
  fs::copy_file(DataPath("jtag/program.svf"), Dir / "program.svf");
  const std::string image = (Dir / "image.bin").string(), flash = (Dir / "flash.bin").string(),
                    kept = (Dir / "program.SVFOUT").string();
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string File;  // the file that cannot be written
    long Limit;        // bytes qhost may write to one file; 0: a folder stands in the file's place
    const char* Why;
    std::string Said;  // what the verb says besides
  } cases[] = {
      // 131,096 bytes of image
      {"an image over the limit", {"jtag", "load", DataPath("hex/srec_linear.hex"), "--out", image}, image, 65536,
       "File too large", "Size: 131096\nErrors: 0\n"},
      {"an image where a folder stands", {"jtag", "load", DataPath("hex/srec_linear.hex"), "--out", image}, image, 0,
       "Is a directory", "Size: 131096\nErrors: 0\n"},
      // 30 bytes in two chunks
      {"collected chunks over the limit", {"jtag", "load", DataPath("elf/prog_be.elf"), "--chunks", "--out", image},
       image, 16, "File too large", "Chunk: 0x1000 20\nChunk: 0x1014 10\n"},
      // the flash of 128 bytes
      {"a flash over the limit",
       {"jtag", "--chain", (Dir / "isf.chain").string(), "--flash-out", flash, "script", (Dir / "flash.pas").string()},
       flash, 64, "File too large", ""},
      {"a flash where a folder stands",
       {"jtag", "--chain", (Dir / "isf.chain").string(), "--flash-out", flash, "script", (Dir / "flash.pas").string()},
       flash, 0, "Is a directory", ""},
      // the statements kept take 151 bytes; nothing is played
      {"kept statements over the limit", {"jtag", "--chain", DataPath("jtag/dut.chain"), "play", (Dir / "program.svf").string()},
       kept, 100, "File too large", ""},
      {"kept statements where a folder stands",
       {"jtag", "--chain", DataPath("jtag/dut.chain"), "play", (Dir / "program.svf").string()}, kept, 0,
       "Is a directory", ""},
  };
  const std::string earlier = "what an earlier run wrote\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::string> limit = c.Limit == 0 ? std::vector<std::string>{} : testlimit::FileSizeLimit(c.Limit);
    if (c.Limit != 0 && limit.empty()) {
      std::cout << "skipped: " << c.Name << ": no prlimit\n";
      continue;
    }
    fs::remove_all(c.File);
    if (c.Limit == 0) {
      fs::create_directory(c.File);
      fpgatest::WriteText(fs::path(c.File) / "inside", earlier);
    } else {
      fpgatest::WriteText(c.File, earlier);
    }
    const std::vector<std::string> before = testlimit::Entries(Dir);
    TRun run = Qhost(c.Arguments, limit);
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_EQ(Count(run.Output, "qhost: Cannot write file \"" + c.File + "\". " + c.Why + "\n"), 1) << run.Output;
    EXPECT_TRUE(Contains(run.Output, c.Said)) << run.Output;
    EXPECT_FALSE(Contains(run.Output, "Bits:")) << run.Output;
    EXPECT_FALSE(Contains(run.Output, "Statements kept")) << run.Output;
    EXPECT_EQ(fpgatest::ReadText(c.Limit == 0 ? fs::path(c.File) / "inside" : fs::path(c.File)), earlier);
    EXPECT_EQ(testlimit::Entries(Dir), before);
  }
}

}  // namespace
