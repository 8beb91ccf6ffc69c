#include "host/qhost/flow_runner.h"

#include <algorithm>

#include "host/qhost/terminal_report.h"

namespace qhost {

using classlib::HRESULT;
using classlib::S_OK;

std::string PlainCaption(const std::string& Caption) {
  std::string plain;
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == '&' && i + 1 < Caption.size()) ++i;
    plain += Caption[i];
  }
  return plain;
}

TFlowRunner::TFlowRunner(std::ostream& out, TTerminalReport* report, classlib::IPtr<classlib::IInterface> hardDevice)
    : FOut(out), FReport(report), FHardDevice(std::move(hardDevice)) {}

HRESULT TFlowRunner::FlowStageStarting(rtl::IProcessFlow* AStage) {
  if (!AStage) return S_OK;
  std::string caption;
  if (classlib::Failed(AStage->StageCaption(caption)) || caption.empty()) AStage->StageName(caption);
  // what the previous stage left in the panels comes first
  if (FReport) FReport->Finish();
  FOut << "Starting " << PlainCaption(caption) << "\n";
  FOut.flush();
  return S_OK;
}

HRESULT TFlowRunner::RunStarted() {
  FRunning = true;
  return S_OK;
}

HRESULT TFlowRunner::RunEnded() {
  FRunning = false;
  return S_OK;
}

HRESULT TFlowRunner::AddSummaryLine(const std::string& ASection, const std::string& AKey, const std::string& AValue,
                                    const std::string& AReportPath) {
  FSummary.push_back({ASection, AKey, AValue, AReportPath});
  return S_OK;
}

HRESULT TFlowRunner::GetCurrentHardDevice(classlib::IPtr<classlib::IInterface>& Result) {
  Result = FHardDevice;
  return S_OK;
}

HRESULT TFlowRunner::FlowRunning(bool& Result) {
  Result = FRunning;
  return S_OK;
}

void TFlowRunner::WriteSummary(std::ostream& out) const {
  std::vector<std::string> sections;
  for (const auto& line : FSummary)
    if (std::find(sections.begin(), sections.end(), line.Section) == sections.end()) sections.push_back(line.Section);
  for (const auto& section : sections) {
    out << section << "\n";
    std::vector<std::string> reports;
    for (const auto& line : FSummary) {
      if (line.Section != section) continue;
      out << "  " << line.Key;
      if (!line.Value.empty()) out << ": " << line.Value;
      out << "\n";
      if (!line.ReportPath.empty() && std::find(reports.begin(), reports.end(), line.ReportPath) == reports.end())
        reports.push_back(line.ReportPath);
    }
    for (const auto& report : reports) out << "  Report: " << report << "\n";
  }
  out.flush();
}

}  // namespace qhost
