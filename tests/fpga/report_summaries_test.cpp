// The vendors' report summaries over hand-written reports in each tool's shape; every expected line was
// worked out from the report by hand.

#include "fpga/report_summaries.h"

#include <gtest/gtest.h>

#include "fpga_test_support.h"

namespace {

using namespace fpga;

struct TCase {
  const char* Name;
  TSummaryLines (*Summary)(std::string_view);
  const char* Report;
  std::vector<std::pair<std::string, std::string>> Want;
  const char* Section;
};

std::vector<std::pair<std::string, std::string>> KeysAndValues(const TSummaryLines& Lines, const char* Section) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& line : Lines) {
    EXPECT_EQ(line.Section, Section) << line.Key;
    out.emplace_back(line.Key, line.Value);
  }
  return out;
}

TEST(ReportSummaries, OverTheFixtures) {
  const char* R = cResourceSummarySection;
  const char* T = cTimingSummarySection;
  const TCase cases[] = {
      // sorted with case ignored: "Slice " before "Slices " before "Slices:"; the duplicate row and the
      // rows after "Total equivalent" are left out
      {"xilinx map", XilinxMapSummary, "xilinx_map.mrp",
       {{"4-Input LUTs - Logic", "  140 /  1,536    9%"},
        {"4-Input LUTs - Total", "  152 /  1,536    9%"},
        {"External IOBs Used", "20"},
        {"Global Clocks", "    1 /      8   12%"},
        {"I/O Pins", "   20 /     97   20%"},
        {"Slice Flip Flops", "   85 /  1,536    5%"},
        {"Slices with only related logic", "  120 /    120  100%"},
        {"Slices", "  120 /    768   15%"}},
       R},
      {"xilinx timing", XilinxTimingSummary, "xilinx_timing.twr",
       {{"clk (Constraint = 50.000 MHz)", "127.190 MHz"},
        {"fast (Constraint = 125.000 MHz)", "117.650 MHz  [2 Timing Errors Detected]"},
        {"Maximum Frequency", "127.190 MHz"},
        {"Minimum input required time before clock", " 3.456 ns"},
        {"Maximum output delay after clock", "12.345 ns"}},
       T},
      {"xilinx without constraints", XilinxTimingSummary, "xilinx_unconstrained.twr",
       {{"Minimum period", " 0.000 ns"},
        {"Maximum path delay from/to any node", "5.000us"},
        {"Maximum net delay", "  1.2  ns"},
        {"Maximum Frequency", "333.330 MHz"},
        {"Maximum output delay after clock", "4.000ms"},
        {"No timing constraints.", ""}},
       T},
      // keys are not trimmed
      {"altera fitter", AlteraFitterSummary, "altera.fit.rpt",
       {{"Total logic elements  ", "  1,234 /   5,980 (21%)"},
        {"Total registers ", " 434"},
        {"I/O pins ", "     20 /     182 (11%)"},
        {"Global clocks ", "      1 /       8 (13%)"},
        {"DSP block 9-bit elements ", " 0 / 16"}},
       R},
      {"altera classic timing", AlteraTimingSummary, "altera.tan.rpt",
       {{"Minimum input required time before clock", " 4.567 ns"},
        {"Maximum output delay after clock", "10.100 ns"},
        {"Minimum clock hold time", "-1.234 ns"},
        {"clk (Constraint = None)", "120.02 MHz"}},
       T},
      {"altera timing without a clock", AlteraTimingSummary, "altera_noclock.tan.rpt",
       {{"No timing constraints.", ""},
        {"Maximum point to point delay", "   7.5 ns"},
        {"Minimum point to point delay", "  2.25 ns"}},
       T},
      {"altera timequest", AlteraTimeQuestSummary, "altera.sta.rpt",
       {{"clk", "150.33 MHz"}, {"slow", "95.2 MHz"}}, T},
      {"actel importer", ActelImporterSummary, "actel_import.map.rpt",
       {{"Core Cells", "1234 (40 %)"}, {"Memory blocks", "     2/8 (25%)"}, {"IO Cells", "20 (12%)"}}, R},
      {"actel compile", ActelCompileSummary, "actel_compile.map.rpt",
       {{"CORE", "  120 /  13824   (0.87%)"},
        {"IO (W/ clocks)", "   20 /    147   (13.61%)"},
        {"GLOBAL (Chip+Quadrant)", "    1 /     18   (5.56%)"},
        {"RAM/FIFO", "    0 /     24   (0.00%)"}},
       R},
      // a row of four words is shown whole, as its key
      {"actel PA timing", ActelPATimingSummary, "actel_pa.timing.rpt",
       {{"clk (Constraint = 40 MHz)", "45.2 MHz"}, {"100MHz    N/A        fast clock", ""}}, T},
      {"actel clock domains", ActelClockDomainSummary, "actel_domain.timing.rpt",
       {{"clk (Constraint = 50.000 MHz)", "100.000 MHz"}, {"clk2 (Constraint = N/A MHz)", "75.500 MHz"}}, T},
  };
  for (const auto& c : cases) {
    std::string text = fpgatest::ReadText(fpgatest::DataPath(std::string("fpga/reports/") + c.Report));
    ASSERT_FALSE(text.empty()) << c.Report;
    EXPECT_EQ(KeysAndValues(c.Summary(text), c.Section), c.Want) << c.Name;
  }
}

TEST(ReportSummaries, EdgesOfTheSections) {
  // no "Logic Utilization": no rows
  EXPECT_TRUE(XilinxMapSummary("  Number of Slices: 1 out of 2 50%\n").empty());
  // nothing at all: the timing report still says it had no constraints
  EXPECT_EQ(XilinxTimingSummary(""), (TSummaryLines{{cTimingSummarySection, "No timing constraints.", ""}}));
  // a constraint row whose name holds a blank splits into five fields and is skipped
  EXPECT_EQ(XilinxTimingSummary("Timing constraint: TS_a b = PERIOD \"a\" 10 ns HIGH 50%;\n"
                                " 1 paths analyzed, 0 timing errors detected.\n Minimum period is 5.000ns.\n"),
            TSummaryLines{});
  // an empty PA report says so; one with lines but no section says nothing
  EXPECT_EQ(ActelPATimingSummary(""), (TSummaryLines{{cTimingSummarySection, "No timing constraints.", ""}}));
  EXPECT_TRUE(ActelPATimingSummary("Timing Report\n").empty());
  // the TimeQuest summary without rows
  EXPECT_EQ(AlteraTimeQuestSummary("; Fmax Summary ;\n; Setup Summary ;\n"),
            (TSummaryLines{{cTimingSummarySection, "No timing constraints.", ""}}));
  // the fitter's section ends at a line without any character, not at one of blanks; its heading names
  // a resource itself
  EXPECT_EQ(AlteraFitterSummary("; Logic cells ;\n   \n; Total registers ; 2 ;\n\n; Global clocks ; 1 ;\n"),
            (TSummaryLines{{cResourceSummarySection, "Logic cells", ""}, {cResourceSummarySection, "Total registers ", " 2"}}));
  // CR LF and CR alone end lines as LF does
  EXPECT_EQ(ReportLines("a\r\nb\rc\n"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ReportSummaries, PeriodToFrequency) {
  struct {
    const char* Period;
    const char* Want;
  } cases[] = {
      {"7.862ns", "127.190 MHz"}, {"20ns", "50.000 MHz"}, {"8NS", "125.000 MHz"}, {"4us", "250.000 kHz"},
      {"2ms", "500.000  Hz"},     {"3.000ns", "333.330 MHz"},
      {"0ns", "0ns"},  // no frequency of a zero period
      {"1.5", "1.5"}, {"abcns", "abcns"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PeriodToFrequency(c.Period), c.Want) << c.Period;
}

}  // namespace
