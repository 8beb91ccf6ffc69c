// qhost's jtag verb end to end: the program on fixtures, its output and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fpga_test_support.h"
#include "platform/process.h"

using fpgatest::DataPath;
namespace fs = std::filesystem;

namespace {

struct TRun {
  std::string Output;  // standard output and standard error
  int ExitCode;
};

TRun Qhost(const std::vector<std::string>& Arguments) {
  platform::TSpawnOptions options;
  options.Program = QUILL_BUILD_DIR "/host/qhost";
  options.Arguments = Arguments;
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

class QhostJtag : public fpgatest::BoxesTest {};

TEST_F(QhostJtag, PlaysAnSvfFileIntoTheChain) {
  fs::copy_file(DataPath("jtag/program.svf"), Dir / "program.svf");
  TRun run = Qhost({"jtag", "--chain", DataPath("jtag/dut.chain"), "--log", "play", (Dir / "program.svf").string(),
                    "--device", "dut"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output.rfind("Bits: 40\nOpenChannel\nResetTAP\n", 0), 0u) << run.Output;
  EXPECT_NE(run.Output.find("Device 0 DUT: DR C0 1010101111001101\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(Dir / "program.SVFOUT"));

  // A check that keeps failing: the play stops and nothing counts.
  fpgatest::WriteText(Dir / "fails.svf", "SIR 8 TDI (C1);\nSDR 8 TDI (00) TDO (5A);\n");
  run = Qhost({"jtag", "--chain", DataPath("jtag/dut.chain"), "play", (Dir / "fails.svf").string(), "--mode", "1"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "Bits: 0\n");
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

  run = Qhost({"jtag", "load", DataPath("elf/prog_le.elf")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Output.find("prog_le.elf is not an valid ELF file"), std::string::npos) << run.Output;
}

TEST_F(QhostJtag, RefusesWrongArguments) {
  struct TCase {
    std::vector<std::string> Arguments;
    const char* Problem;
  };
  const TCase cases[] = {
      {{"jtag"}, "qhost: jtag takes play or load\n"},
      {{"jtag", "erase"}, "qhost: unknown jtag command erase\n"},
      {{"jtag", "play"}, "qhost: play takes an SVF file\n"},
      {{"jtag", "play", "x.svf", "--device", "7"}, "qhost: no device 7 on the chain\n"},
      {{"jtag", "play", "x.svf", "--mode", "3"}, "qhost: play does not take --mode\n"},
      {{"jtag", "--log", "load", "x.hex"}, "qhost: --chain and --log belong to play\n"},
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
