// Every vendor report summary over any text: no crash, no exception, and every line names one of the two
// sections and holds no line break.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fpga/report_summaries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  using TSummary = fpga::TSummaryLines (*)(std::string_view);
  static const TSummary summaries[] = {
      fpga::XilinxMapSummary,     fpga::XilinxTimingSummary,  fpga::AlteraFitterSummary,
      fpga::AlteraTimingSummary,  fpga::AlteraTimeQuestSummary, fpga::ActelImporterSummary,
      fpga::ActelCompileSummary,  fpga::ActelPATimingSummary, fpga::ActelClockDomainSummary,
  };
  for (TSummary summary : summaries) {
    for (const auto& line : summary(text)) {
      if (line.Section != fpga::cResourceSummarySection && line.Section != fpga::cTimingSummarySection) std::abort();
      if ((line.Key + line.Value).find_first_of("\r\n") != std::string::npos) std::abort();
    }
  }
  fpga::PeriodToFrequency(text);
  return 0;
}
