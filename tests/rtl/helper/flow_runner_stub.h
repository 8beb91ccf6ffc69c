#pragma once
// A host's flow runner for tests: the session of a build command, or the runner a workbench hands out.
// It answers FlowRunning as told and does nothing else.

#include "classlib/interfaces.h"
#include "rtl/device_interfaces.h"

namespace hostinprocess {

class TFlowRunnerStub : public classlib::TInterfacedObject, public rtl::IProcessFlowRunner {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IProcessFlowRunner)
 public:
  bool Running = false;
  classlib::HRESULT FlowStageStarting(rtl::IProcessFlow*) override { return classlib::S_OK; }
  classlib::HRESULT RunStarted() override { return classlib::S_OK; }
  classlib::HRESULT RunEnded() override { return classlib::S_OK; }
  classlib::HRESULT AddSummaryLine(const std::string&, const std::string&, const std::string&,
                                   const std::string&) override {
    return classlib::S_OK;
  }
  classlib::HRESULT GetCurrentHardDevice(classlib::IPtr<classlib::IInterface>& Result) override {
    Result = nullptr;
    return classlib::S_OK;
  }
  classlib::HRESULT FlowRunning(bool& Result) override {
    Result = Running;
    return classlib::S_OK;
  }
};

}  // namespace hostinprocess
