// qhost's flow runner: what it shows of stage starts, the summary it keeps, and FlowRunning around a run.
#include "host/qhost/flow_runner.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fpga/process_flow.h"

namespace {

using qhost::PlainCaption;
using qhost::TFlowRunner;

TEST(FlowRunner, CaptionsLoseTheirAccelerators) {
  struct {
    const char* Caption;
    const char* Plain;
  } cases[] = {
      {"Program &FPGA", "Program FPGA"}, {"Save && Run", "Save & Run"}, {"&&&Map", "&Map"},
      {"Trailing&", "Trailing&"},        {"", ""},
  };
  // A single accelerator mark vanishes and a pair becomes one mark. In "&&&Map" the first two give
  // "&" and the third is dropped before the M. A mark at the very end has nothing to accelerate
  // and stays.
  for (const auto& c : cases) EXPECT_EQ(PlainCaption(c.Caption), c.Plain) << c.Caption;
}

TEST(FlowRunner, StageStartsRunningAndSummary) {
  std::ostringstream out;
  auto runner = classlib::MakeInterfaced<TFlowRunner>(out, nullptr, nullptr);
  bool running = true;
  // The variable starts as true, so a false here shows that the runner wrote it.
  runner->FlowRunning(running);
  EXPECT_FALSE(running);
  runner->RunStarted();
  runner->FlowRunning(running);
  EXPECT_TRUE(running);

  // Only the caption matters; the overrides are the least that makes the stage a concrete class.
  struct TStage : fpga::TProcessFlowStage {
    TStage() : TProcessFlowStage("Download", "Program &CPLD", "") {}
    rtl::TFlowRunResult ExecuteStage(rtl::IProcessFlowRunner*) override { return rtl::eFlowRun_Success; }
    std::string DoInputDescription() override { return {}; }
    std::string DoOutputDescription() override { return {}; }
    bool DoOutputExists() override { return false; }
    classlib::TDateTime DoOutputTime() override { return 0; }
  };
  auto stage = classlib::MakeInterfaced<TStage>();
  runner->FlowStageStarting(stage.Get());
  runner->RunEnded();
  runner->FlowRunning(running);
  EXPECT_FALSE(running);

  // Headings come out in the order of their first line, and later lines join their group: IOBs
  // lands above the timing summary although it was added after it. Values are printed unchanged,
  // blanks included, and an empty one leaves out the colon. top.mrp is given twice under one
  // heading but reported once.
  runner->AddSummaryLine("Device Resources - Usage Summary", "Slices", "     12/100", "/w/top.mrp");
  runner->AddSummaryLine("Design Statistics - Timing Summary", "No timing constraints.", "", "/w/top.twr");
  runner->AddSummaryLine("Device Resources - Usage Summary", "IOBs", "  3/40", "/w/top.mrp");
  runner->AddSummaryLine("Device Resources - Usage Summary", "BRAMs", "0", "/w/top.par");
  ASSERT_EQ(runner->Summary().size(), 4u);
  runner->WriteSummary(out);
  // The stage line comes first because the runner was built on the same stream.
  EXPECT_EQ(out.str(),
            "Starting Program CPLD\n"
            "Device Resources - Usage Summary\n"
            "  Slices:      12/100\n"
            "  IOBs:   3/40\n"
            "  BRAMs: 0\n"
            "  Report: /w/top.mrp\n"
            "  Report: /w/top.par\n"
            "Design Statistics - Timing Summary\n"
            "  No timing constraints.\n"
            "  Report: /w/top.twr\n");
}

}  // namespace
