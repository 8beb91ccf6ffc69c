#pragma once
// The manager against the stand-in host in this process: a project "demo" in a temporary folder over the
// test product (tests/data/manager/product, whose make tool is a stand-in script), message boxes recorded,
// build listeners that note every call.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../rtl/helper/flow_runner_stub.h"
#include "../rtl/helper/host_in_process.h"
#include "classlib/interfaces.h"
#include "host/stub/workspace.h"
#include "ipc_test_support.h"
#include "manager/quillmark.h"
#include "toolchain/build_listener.h"

namespace managertest {

using classlib::HRESULT;
using classlib::IInterface;
using classlib::IPtr;

// The test product: its definitions, and a stand-in make tool and the stage-message client in its bin.
const std::string kProductSource = std::string(QUILL_TEST_DATA) + "/manager/product";

struct TBox {
  std::string Caption, Text;
};

// Notes every call as one line: "StageStarted compile main.c" (and " in session" when a session came with
// it). A failing status or a raised exception can be asked for per method name.
class TRecordingListener : public classlib::TInterfacedObject, public toolchain::IBuildListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, toolchain::IBuildListener)
 public:
  explicit TRecordingListener(bool* destroyed = nullptr) : FDestroyed(destroyed) {}
  ~TRecordingListener() override {
    if (FDestroyed) *FDestroyed = true;
  }
  std::vector<std::string> Calls;
  std::string FailIn;   // this method answers the failure status
  std::string ThrowIn;  // this method raises a plain C++ exception

  HRESULT StageStarted(const std::string& Stage, const std::string& Item, rtl::IProcessFlowRunner* Session) override {
    return Note("StageStarted " + Stage + " " + Item, Session);
  }
  HRESULT StageEnded(const std::string& Stage, const std::string& Item, rtl::IProcessFlowRunner* Session) override {
    return Note("StageEnded " + Stage + " " + Item, Session);
  }
  HRESULT StageStatus(bool Flag, const std::string& Text1, const std::string& Text2, rtl::IProcessFlowRunner* Session) override {
    return Note("StageStatus " + std::to_string(Flag) + " [" + Text1 + "] [" + Text2 + "]", Session);
  }
  HRESULT StageProgress(bool Flag, const std::string& Text1, const std::string& Text2, rtl::IProcessFlowRunner* Session) override {
    return Note("StageProgress " + std::to_string(Flag) + " " + Text1 + " " + Text2, Session);
  }
  HRESULT StageMessage(const std::string& Kind, const std::string& Text1, const std::string& Text2,
                       rtl::IProcessFlowRunner* Session) override {
    return Note("StageMessage " + Kind + " " + Text1 + " " + Text2, Session);
  }
  HRESULT HandleRequest(const std::string&, bool& Handled) override {
    Handled = false;
    return classlib::S_OK;
  }

 private:
  HRESULT Note(const std::string& call, rtl::IProcessFlowRunner* session) {
    Calls.push_back(session ? call + " in session" : call);
    std::string method = call.substr(0, call.find(' '));
    if (method == ThrowIn) throw std::runtime_error("listener broke");
    return method == FailIn ? classlib::E_FAIL : classlib::S_OK;
  }
  bool* FDestroyed;
};

// The host's listener of the stages the makefile makes; takes note of nothing.
class TStageListenerStub : public classlib::TInterfacedObject, public toolchain::IStageCreatedListener {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, toolchain::IStageCreatedListener)
 public:
  HRESULT StageCreated(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return classlib::S_OK;
  }
};

// Stands for the host's session of a build command.
using TSession = hostinprocess::TFlowRunnerStub;

class ManagerTest : public ipctest::RuntimeFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The demo project (documents src/main.c and src/util.c, and `more`, output folder "out"), with option
  // storage sections given as "section|key|value" before the manager is made.
  IPtr<host::TProject> MakeHostProject(const std::vector<std::string>& storage = {},
                                       const std::vector<std::string>& more = {});
  // A manager over the host project (or none) and the product; fails the test when it cannot be made.
  // A manager over the host project (or none) and the product (the test product when empty).
  IPtr<manager::IQuillmark> MakeManager(host::TProject* project, const std::string& productDir = "",
                                        const std::string& sourceFiles = "");
  static manager::TQuillmark& Object(const IPtr<manager::IQuillmark>& m) {
    return *static_cast<manager::TQuillmark*>(m.Get());
  }
  IPtr<TRecordingListener> AddListener(manager::IQuillmark& m, bool* destroyed = nullptr);

  std::string Proj(const std::string& relative = "") const;
  std::string Product() const { return FTemp + "/product"; }
  // The rows of the messages panel as "class|text|document|image".
  std::vector<std::string> Messages() const;
  // The make tool's command lines so far, one per run.
  std::vector<std::string> MakeRuns() const;
  // Runs `action` from the build's polling loop (the first time it processes messages).
  void DuringTheRun(std::function<void()> action);

  std::unique_ptr<hostinprocess::THostInProcess> FHost;
  std::vector<TBox> FBoxes;
};

}  // namespace managertest
