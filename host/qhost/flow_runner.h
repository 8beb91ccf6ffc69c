#pragma once
// qhost's runner of a programmable-logic flow, which is also the session of its build commands.
//
// A flow node calls the runner around a run and before each node's own work; whoever drives the flow
// hands the runner to the node's entry point (IProcessFlow::Run and the three others) and reads back what
// the run left:
//
//   auto runner = MakeInterfaced<TFlowRunner>(out, &report, device);
//   root->Run(runner.Get(), result);           // "Starting <caption>" per stage, as the run goes
//   runner->WriteSummary(out);                 // the summary lines the stages added, by section
//
// FlowRunning is True between RunStarted and RunEnded: the device-chain workbench hands the runner out,
// and a build keeps the messages view down while it says so.

#include <ostream>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "rtl/device_interfaces.h"

namespace qhost {

class TTerminalReport;

struct TSummaryLine {
  std::string Section, Key, Value, ReportPath;
};

class TFlowRunner : public classlib::TInterfacedObject, public rtl::IProcessFlowRunner {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IProcessFlowRunner)
 public:
  // out: where stage starts go (after the report has shown what came before); report may be nil;
  // hardDevice: what GetCurrentHardDevice gives (nil: none).
  TFlowRunner(std::ostream& out, TTerminalReport* report, classlib::IPtr<classlib::IInterface> hardDevice);

  classlib::HRESULT FlowStageStarting(rtl::IProcessFlow* AStage) override;
  classlib::HRESULT RunStarted() override;
  classlib::HRESULT RunEnded() override;
  classlib::HRESULT AddSummaryLine(const std::string& ASection, const std::string& AKey, const std::string& AValue,
                                   const std::string& AReportPath) override;
  classlib::HRESULT GetCurrentHardDevice(classlib::IPtr<classlib::IInterface>& Result) override;
  classlib::HRESULT FlowRunning(bool& Result) override;

  const std::vector<TSummaryLine>& Summary() const { return FSummary; }
  // Each section once, in the order of its first line, with its lines below it ("  key: value", or "  key"
  // without a value) and then every report its lines name ("  Report: path"), each once.
  void WriteSummary(std::ostream& out) const;

 private:
  std::ostream& FOut;
  TTerminalReport* FReport;
  classlib::IPtr<classlib::IInterface> FHardDevice;
  bool FRunning = false;
  std::vector<TSummaryLine> FSummary;
};

// A caption without its menu accelerators ("Program &FPGA" is shown "Program FPGA"; "&&" stays one "&").
std::string PlainCaption(const std::string& Caption);

}  // namespace qhost
