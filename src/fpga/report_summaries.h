#pragma once
// The summaries the vendor flows read out of their tools' reports: pure functions from a report's text to
// the lines the flow runner shows, so that they can be tested and fuzzed without a tool or a runner.

#include <string>
#include <string_view>
#include <vector>

namespace fpga {

inline constexpr const char* cResourceSummarySection = "Device Resources - Usage Summary";
inline constexpr const char* cTimingSummarySection = "Design Statistics - Timing Summary";

struct TSummaryLine {
  std::string Section, Key, Value;
  bool operator==(const TSummaryLine&) const = default;
};
using TSummaryLines = std::vector<TSummaryLine>;

// A report's lines as the string list reads a file (CR LF, LF or CR end a line).
std::vector<std::string> ReportLines(std::string_view Text);

// The frequency text of a period ("7.862ns" gives "127.190 MHz"); the text itself when it is no period.
std::string PeriodToFrequency(const std::string& S);

// Xilinx: the map report's resource table (rows sorted, case ignored) and trce's timing summary.
TSummaryLines XilinxMapSummary(std::string_view Text);
TSummaryLines XilinxTimingSummary(std::string_view Text);

// Altera: the fitter's resource summary and the classic and TimeQuest timing summaries.
TSummaryLines AlteraFitterSummary(std::string_view Text);
TSummaryLines AlteraTimingSummary(std::string_view Text);
TSummaryLines AlteraTimeQuestSummary(std::string_view Text);

// Actel: the importer's and the compiler's resource summaries, the timing summary in the "PA" form and in
// the clock-domain form.
TSummaryLines ActelImporterSummary(std::string_view Text);
TSummaryLines ActelCompileSummary(std::string_view Text);
TSummaryLines ActelPATimingSummary(std::string_view Text);
TSummaryLines ActelClockDomainSummary(std::string_view Text);

}  // namespace fpga
