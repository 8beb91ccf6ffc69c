// The flow tree: run entry points over stored states and dependencies, stop requests, failures, state
// rules, ownership, child order, flow messages and the JTAG download routine.

#include "fpga/process_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fpga_test_support.h"
#include "host/stub/workspace.h"
#include "rtl/message_dialogs.h"

namespace {

using namespace fpga;
using classlib::IPtr;
using classlib::MakeInterfaced;
using rtl::eFlowRun_Cancelled;
using rtl::eFlowRun_DidNotRun;
using rtl::eFlowRun_Failure;
using rtl::eFlowRun_Success;
using rtl::eFlowState_Missing;
using rtl::eFlowState_None;
using rtl::eFlowState_OutOfDate;
using rtl::eFlowState_UpToDate;
using rtl::IJTagChannel;
using rtl::IOrlixDriver;

// A stage whose outputs and work the test decides; every run appends its name to a shared log.
class TTestStage : public TProcessFlowStage {
 public:
  // The log belongs to the test and is just pointed to, so it has to live as long as the stage can
  // still run.
  TTestStage(std::string AName, std::string* ALog) : TProcessFlowStage(AName, AName + " caption", ""), Log(ALog) {}

  std::string* Log;
  // What the stage's work reports when it ends normally; an exception thrown by During bypasses
  // it.
  TFlowRunResult Outcome = eFlowRun_Success;
  std::function<void()> During;  // runs inside the stage's work
  bool Exists = true;
  bool StaysNone = false;  // a stage without an up-to-date notion
  // Equal by default for every stage, and an output as old as its input still counts as up to
  // date, so the times play no part unless a test changes them.
  TDateTime Time = 10;

  // Opens the protected setter to the tests. It stores a state as given, without looking at
  // outputs or dependencies, so a test can start a run from any combination of states.
  void SetState(TProcessFlowState S) { SetStoredFlowState(S); }

 protected:
  // The name is logged before During is called, so a hook that stops the run or throws still
  // leaves proof that the work had begun.
  TFlowRunResult ExecuteStage(IProcessFlowRunner*) override {
    *Log += Name() + ";";
    if (During) During();
    return Outcome;
  }
  std::string DoInputDescription() override { return "in-" + Name(); }
  std::string DoOutputDescription() override { return "out-" + Name(); }
  bool DoOutputExists() override { return Exists; }
  // With StaysNone set the usual rules are skipped and the state is put back to "none" on each
  // update. Otherwise the base class decides, using the output hooks below and above.
  bool DoUpdateFlowState() override {
    if (!StaysNone) return TProcessFlowStage::DoUpdateFlowState();
    SetStoredFlowState(eFlowState_None);
    return false;
  }
  TDateTime DoOutputTime() override { return Time; }
};

class TTestCategory : public TProcessFlowCategory {
 public:
  // Input and output texts are fixed because a category does no work of its own here; the tests
  // look at its state, its children and its results.
  explicit TTestCategory(std::string AName) : TProcessFlowCategory(AName, AName, "", "in", "out") {}
  void SetState(TProcessFlowState S) { SetStoredFlowState(S); }
};

// Records what a run tells its runner.
class TTestRunner : public classlib::TInterfacedObject, public rtl::IProcessFlowRunner {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IProcessFlowRunner)
 public:
  // One string for all notifications, in the order they arrive, so a single comparison checks both
  // which calls came and their sequence.
  std::string Calls;
  HRESULT FlowStageStarting(IProcessFlow* AStage) override {
    std::string name;
    AStage->StageName(name);
    Calls += "start " + name + ";";
    return classlib::S_OK;
  }
  HRESULT RunStarted() override {
    Calls += "begin;";
    return classlib::S_OK;
  }
  HRESULT RunEnded() override {
    Calls += "end;";
    return classlib::S_OK;
  }
  HRESULT AddSummaryLine(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return classlib::S_OK;
  }
  HRESULT GetCurrentHardDevice(IPtr<IInterface>& Result) override {
    Result = nullptr;
    return classlib::S_OK;
  }
  // Answers that no flow is running, so this runner never claims to be busy.
  HRESULT FlowRunning(bool& Result) override {
    Result = false;
    return classlib::S_OK;
  }
};

// Starts from "did not run" so that a failed call cannot leave a random value behind. EXPECT is
// used because ASSERT cannot return from a function that has a result.
TFlowRunResult LastOf(IProcessFlow* Node) {
  TFlowRunResult r = eFlowRun_DidNotRun;
  EXPECT_EQ(Node->LastRunResult(r), classlib::S_OK);
  return r;
}

TProcessFlowState StateOf(IProcessFlow* Node) {
  TProcessFlowState s = eFlowState_None;
  EXPECT_EQ(Node->FlowState(s), classlib::S_OK);
  return s;
}

// Walks the children by index and so shows the order in which the category keeps them, for example
// "A;B;".
std::string ChildNames(IProcessFlow* Category) {
  int32_t count = 0;
  Category->GetChildStageCount(count);
  std::string names;
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IProcessFlow> child;
    Category->GetChildStage(i, child);
    std::string name;
    child->StageName(name);
    names += name + ";";
  }
  return names;
}

// Root R holding A and B, where B depends on A.
struct TTree {
  // Declared before the stages because they are handed its address: it is built before them and
  // destroyed after them. Copying a tree would leave the copy's stages writing to the first tree's
  // log.
  std::string Log;
  IPtr<TTestCategory> R = MakeInterfaced<TTestCategory>("R");
  IPtr<TTestStage> A = MakeInterfaced<TTestStage>("A", &Log);
  IPtr<TTestStage> B = MakeInterfaced<TTestStage>("B", &Log);
  TTree() {
    // The dependency is set before the children are added, because a category places a new child
    // by what it depends on at that moment.
    EXPECT_EQ(B->AddDependency(A.Get()), classlib::S_OK);
    EXPECT_EQ(R->AddChildStage(A.Get()), classlib::S_OK);
    EXPECT_EQ(R->AddChildStage(B.Get()), classlib::S_OK);
  }
};

// The numeric value appears in the failure trace, so "entry 0" there means eRun and "entry 3"
// means eWhole.
enum TEntry { eRun, eIfOutOfDate, eAll, eWhole };

// Lets one table drive all four entry points. The return after the switch is reached just for a
// value outside the enumeration, and reports an error instead of leaving the function without a
// result.
HRESULT Enter(IProcessFlow* Node, TEntry Entry, IProcessFlowRunner* Runner, TFlowRunResult& Result) {
  switch (Entry) {
    case eRun: return Node->Run(Runner, Result);
    case eIfOutOfDate: return Node->RunIfOutOfDate(Runner, Result);
    case eAll: return Node->RunAll(Runner, Result);
    case eWhole: return Node->RunWholeStage(Runner, Result);
  }
  return classlib::E_UNEXPECTED;
}

// States are stored by hand, and the log then shows which stages did their work. On B,
// eIfOutOfDate looks at B's own stored state first: if that is up to date nothing runs, even with
// A out of date. If B is out of date, A goes first when it needs to, which gives "A;B;". With A up
// to date, eRun on B leaves A alone, while eAll repeats it.
TEST(ProcessFlow, EntryPointsOverStoredStatesAndDependencies) {
  const auto U = eFlowState_UpToDate, O = eFlowState_OutOfDate;
  struct {
    char Node;
    TEntry Entry;
    TProcessFlowState R, A, B;
    const char* Ran;
  } cases[] = {
      // On the root: Run forces only what no runnable child needs; A is a dependency of B.
      {'R', eRun, U, U, U, "B;"},
      {'R', eRun, U, O, U, "A;B;"},
      {'R', eIfOutOfDate, U, O, O, ""},  // the root itself is up to date
      {'R', eIfOutOfDate, O, U, O, "B;"},
      {'R', eIfOutOfDate, O, O, U, "A;"},
      {'R', eAll, U, U, U, "A;B;"},
      {'R', eWhole, U, U, U, "A;B;"},
      // On a stage: its dependency runs first when it is out of date.
      {'B', eRun, U, U, U, "B;"},
      {'B', eRun, U, O, U, "A;B;"},
      {'B', eIfOutOfDate, U, O, U, ""},
      {'B', eIfOutOfDate, U, O, O, "A;B;"},
      {'B', eAll, U, U, U, "A;B;"},
      {'A', eRun, U, U, U, "A;"},
  };
  // Each case gets a fresh tree, because a run changes stored states, last results and the log.
  for (const auto& c : cases) {
    TTree t;
    t.R->SetState(c.R);
    t.A->SetState(c.A);
    t.B->SetState(c.B);
    // The casts bring the branches to one type; the conditional operator cannot find a common base
    // for pointers to two sibling classes by itself.
    IProcessFlow* node = c.Node == 'R' ? static_cast<IProcessFlow*>(t.R.Get())
                         : c.Node == 'A' ? static_cast<IProcessFlow*>(t.A.Get())
                                         : static_cast<IProcessFlow*>(t.B.Get());
    TFlowRunResult result = eFlowRun_DidNotRun;
    SCOPED_TRACE(std::string(1, c.Node) + " entry " + std::to_string(c.Entry));
    // The runner is optional: a run without one behaves the same and tells nobody.
    ASSERT_EQ(Enter(node, c.Entry, nullptr, result), classlib::S_OK);
    EXPECT_EQ(t.Log, c.Ran);
    // Holds for the cases with an empty log too: a run that finds nothing to do counts as a
    // success, not as "did not run".
    EXPECT_EQ(result, eFlowRun_Success);
    EXPECT_EQ(LastOf(t.R.Get()), eFlowRun_Success);  // results climb to the root
  }
}

// A is out of date and needed by B, so it starts ahead of B. B's own start is announced after A
// has finished, and "begin" and "end" come once around the whole run, not once per node.
TEST(ProcessFlow, RunnerHearsStartsAndEnds) {
  TTree t;
  t.A->SetState(eFlowState_OutOfDate);
  auto runner = MakeInterfaced<TTestRunner>();
  TFlowRunResult result;
  ASSERT_EQ(t.R->Run(runner.Get(), result), classlib::S_OK);
  EXPECT_EQ(runner->Calls, "begin;start R;start A;start B;end;");
}

TEST(ProcessFlow, FailureAndStop) {
  {  // a failing dependency stops its dependent before its work
    TTree t;
    // Needed for the test to work: an up-to-date dependency would be skipped by Run on B, and its
    // failure would never happen.
    t.A->SetState(eFlowState_OutOfDate);
    t.A->Outcome = eFlowRun_Failure;
    TFlowRunResult result;
    ASSERT_EQ(t.B->Run(nullptr, result), classlib::S_OK);
    EXPECT_EQ(result, eFlowRun_Failure);
    EXPECT_EQ(t.Log, "A;");
    EXPECT_EQ(LastOf(t.B.Get()), eFlowRun_Failure);
  }
  {  // a stop during A: the category ends before B, which keeps "did not run"
    TTree t;
    // The request comes from inside A's work, on the same call stack. A is allowed to finish; the
    // root looks at the request before it goes on to its next child.
    t.A->During = [&] { t.R->Stop(); };
    TFlowRunResult result;
    ASSERT_EQ(t.R->RunAll(nullptr, result), classlib::S_OK);
    EXPECT_EQ(t.Log, "A;");
    // B was never entered, so it keeps its first value and does not become "cancelled", unlike in
    // the next block, where the run starts at B.
    EXPECT_EQ(LastOf(t.B.Get()), eFlowRun_DidNotRun);
  }
  {  // a node whose run starts after the request is cancelled without its work
    TTree t;
    t.A->SetState(eFlowState_OutOfDate);
    // The request is made on the root although the run was entered at B, so it has to reach a run
    // that began further down. A completes as B's dependency, then B sees the request and skips
    // its own work.
    t.A->During = [&] { t.R->Stop(); };
    TFlowRunResult result;
    ASSERT_EQ(t.B->Run(nullptr, result), classlib::S_OK);
    EXPECT_EQ(result, eFlowRun_Cancelled);
    EXPECT_EQ(t.Log, "A;");
    // the next run forgets the request
    t.A->During = nullptr;
    // A request lasts for one run. If it outlived that run, this call would be cancelled as well.
    ASSERT_EQ(t.B->Run(nullptr, result), classlib::S_OK);
    EXPECT_EQ(result, eFlowRun_Success);
  }
  {  // work that raises: the entry point still ends the run, the node counts as failed and stops running
    TTree t;
    // Keeps A out of the run, so B is the single stage that works and the calls recorded below
    // stay short.
    t.A->SetState(eFlowState_UpToDate);
    t.B->During = [] { throw classlib::Exception("tool vanished"); };
    auto runner = MakeInterfaced<TTestRunner>();
    TFlowRunResult result;
    // The exception does not cross the interface: the entry point turns it into an error code and
    // keeps its text as error information, which the next line fetches.
    EXPECT_EQ(t.R->Run(runner.Get(), result), classlib::E_UNEXPECTED);
    EXPECT_EQ(classlib::TakeErrorInfoMessage().find("tool vanished") != std::string::npos, true);
    // "end" must come even though the work threw, otherwise a runner that heard "begin" would
    // believe the run is still going on.
    EXPECT_EQ(runner->Calls, "begin;start R;start B;end;");
    EXPECT_EQ(LastOf(t.B.Get()), eFlowRun_Failure);
    EXPECT_EQ(LastOf(t.R.Get()), eFlowRun_Failure);
    // Starts true so that the check proves the flag was cleared on the way out of the exception.
    bool running = true;
    t.R->IsRunning(running);
    EXPECT_FALSE(running);
  }
}

TEST(ProcessFlow, RunningStageIsTheInnermostRunningNode) {
  TTree t;
  std::string seen;
  // The question is put to the root while B works. R is running at that moment too, so the answer
  // B shows that the search goes down to the deepest running node.
  t.B->During = [&] {
    IPtr<IProcessFlow> stage;
    t.R->RunningStage(stage);
    if (stage) stage->StageName(seen);
  };
  TFlowRunResult result;
  t.R->Run(nullptr, result);
  EXPECT_EQ(seen, "B");
  // A fresh pointer, asked after the run, must stay empty: no node may keep its running mark.
  IPtr<IProcessFlow> stage;
  t.R->RunningStage(stage);
  EXPECT_FALSE(stage);  // nothing runs now
}

// B depends on A. The rules go in order: a missing output decides first, then an input that is out
// of date or gone, then the times. Output 4 against input 5 is out of date, while 5 against 5 is
// still up to date, so just a strictly older output counts as old.
TEST(ProcessFlow, StageStateRules) {
  struct {
    bool Exists;
    TProcessFlowState Dependency;
    bool DependencyExists;
    TDateTime Output, Input;
    TProcessFlowState Want;
  } cases[] = {
      {false, eFlowState_OutOfDate, true, 10, 5, eFlowState_Missing},  // missing wins over out-of-date inputs
      {true, eFlowState_OutOfDate, true, 10, 5, eFlowState_OutOfDate},
      {true, eFlowState_UpToDate, false, 10, 5, eFlowState_OutOfDate},  // the input file is gone
      {true, eFlowState_UpToDate, true, 4, 5, eFlowState_OutOfDate},    // older than its input
      {true, eFlowState_UpToDate, true, 5, 5, eFlowState_UpToDate},
  };
  for (const auto& c : cases) {
    std::string log;
    auto a = MakeInterfaced<TTestStage>("A", &log);
    auto b = MakeInterfaced<TTestStage>("B", &log);
    b->AddDependency(a.Get());
    a->SetState(c.Dependency);
    a->Exists = c.DependencyExists;
    a->Time = c.Input;
    b->Exists = c.Exists;
    b->Time = c.Output;
    bool changed = false;
    ASSERT_EQ(b->UpdateFlowState(changed), classlib::S_OK);
    EXPECT_EQ(StateOf(b.Get()), c.Want);
    // A new stage starts as missing, so a result of missing is no change and any other result is.
    // The second update below finds the same state and must report no change.
    EXPECT_EQ(changed, c.Want != eFlowState_Missing);  // created as missing
    b->UpdateFlowState(changed);
    EXPECT_FALSE(changed);
  }
}

TEST(ProcessFlow, CategoryStateRules) {
  {  // without children: cannot run, output exists, its time is the latest input
    // With nothing to build, an empty category passes its input through: it reports its output as
    // present, and the input's time 42 as its own, so a node depending on it still compares
    // against a real time.
    auto empty = MakeInterfaced<TTestCategory>("E");
    bool b = true;
    empty->CanRun(b);
    EXPECT_FALSE(b);
    empty->OutputExists(b);
    EXPECT_TRUE(b);
    std::string log;
    auto input = MakeInterfaced<TTestStage>("I", &log);
    input->Time = 42;
    empty->AddDependency(input.Get());
    double time = 0;
    empty->OutputTime(time);
    EXPECT_EQ(time, 42);
  }
  // Only the root is updated, so these cases also show that it refreshes its children first; they
  // are created as missing. In the last case A's output is gone, which makes B out of date, and
  // the root takes B's state, not A's "missing".
  struct {
    bool AExists, BExists;
    TDateTime ATime, BTime;
    TProcessFlowState Want;
  } cases[] = {
      {true, true, 1, 2, eFlowState_UpToDate},
      {true, true, 3, 2, eFlowState_OutOfDate},  // B older than A
      {true, false, 1, 2, eFlowState_Missing},
      // A is only B's input: its own state is not looked at directly
      {false, true, 1, 2, eFlowState_OutOfDate},
  };
  // With times 3 and 2, B is older than its input A; it becomes out of date and passes that up to
  // R.
  for (const auto& c : cases) {
    TTree t;
    t.A->Exists = c.AExists;
    t.B->Exists = c.BExists;
    t.A->Time = c.ATime;
    t.B->Time = c.BTime;
    bool changed = false;
    t.R->UpdateFlowState(changed);
    EXPECT_EQ(StateOf(t.R.Get()), c.Want) << c.AExists << c.BExists << c.ATime;
  }
  {  // a child in state "none" does not make its category out of date
    std::string log;
    auto r = MakeInterfaced<TTestCategory>("R");
    auto none = MakeInterfaced<TTestStage>("N", &log);
    // Placed beside a finished stage, so the category has one child that counts and one that has
    // to be passed over.
    none->StaysNone = true;
    auto done = MakeInterfaced<TTestStage>("D", &log);
    r->AddChildStage(done.Get());
    r->AddChildStage(none.Get());
    bool changed;
    r->UpdateFlowState(changed);
    EXPECT_EQ(StateOf(none.Get()), eFlowState_None);
    EXPECT_EQ(StateOf(r.Get()), eFlowState_UpToDate);
  }
}

TEST(ProcessFlow, ReleasingTheRootFreesEveryNode) {
  // Other tests may have left nodes alive, so the checks below compare with this starting count
  // and not with zero.
  int before = LiveProcessFlowCount();
  IPtr<IProcessFlow> kept;
  {
    TTree t;
    auto inner = MakeInterfaced<TTestCategory>("Inner");
    std::string log;
    auto c = MakeInterfaced<TTestStage>("C", &log);
    inner->AddChildStage(c.Get());
    t.R->AddChildStage(inner.Get());
    // A dependency across branches: C sits under Inner, and B directly under the root. Together
    // with the links from child to parent, such references would keep nodes alive for good if both
    // directions owned their target.
    c->AddDependency(t.B.Get());
    kept = t.A.Get();
    // The five nodes are R, A, B, Inner and C.
    EXPECT_EQ(LiveProcessFlowCount(), before + 5);
  }
  EXPECT_EQ(LiveProcessFlowCount(), before + 1);  // only the node still held
  IPtr<IProcessFlow> parent;
  // A outlives its parent here. The parent link has to be emptied when the root goes, or this call
  // would follow a pointer to a freed node.
  kept->GetParentStage(parent);
  EXPECT_FALSE(parent);
  kept = nullptr;
  EXPECT_EQ(LiveProcessFlowCount(), before);
}

TEST(ProcessFlow, DependencyCyclesAreRefused) {
  std::string log;
  auto a = MakeInterfaced<TTestStage>("A", &log);
  auto b = MakeInterfaced<TTestStage>("B", &log);
  auto c = MakeInterfaced<TTestStage>("C", &log);
  ASSERT_EQ(b->AddDependency(a.Get()), classlib::S_OK);
  ASSERT_EQ(c->AddDependency(b.Get()), classlib::S_OK);
  // C already reaches A through B, so this link would close the circle A, C, B, A. It is refused
  // when it is added; a run or a search along the dependencies could otherwise go round for ever.
  EXPECT_EQ(a->AddDependency(c.Get()), classlib::E_UNEXPECTED);
  EXPECT_EQ(classlib::TakeErrorInfoMessage(), "Flow stage \"A\" cannot depend on \"C\": that would make a dependency cycle");
  // A stage depending on itself is the shortest cycle and is refused in the same way.
  EXPECT_EQ(a->AddDependency(a.Get()), classlib::E_UNEXPECTED);
  // Takes the stored message away, so that the check at the end sees the text of its own error.
  classlib::TakeErrorInfoMessage();
  EXPECT_EQ(a->AddDependency(nullptr), classlib::S_OK);  // nil is ignored
  int32_t count = -1;
  a->GetDependenciesCount(count);
  // Neither the refused links nor the null one may leave an entry in the list.
  EXPECT_EQ(count, 0);
  // Dependence is followed through other stages: C depends on A by way of B, though there is no
  // direct link.
  EXPECT_TRUE(DependsOn(c.Get(), a.Get()));
  EXPECT_FALSE(DependsOn(a.Get(), c.Get()));
  // The result is read like a sort order: 1 means the first node depends on the second and belongs
  // after it, -1 the reverse, and 0 leaves their order open.
  EXPECT_EQ(CompareByDependency(c.Get(), a.Get()), 1);
  EXPECT_EQ(CompareByDependency(a.Get(), c.Get()), -1);
  EXPECT_EQ(CompareByDependency(a.Get(), a.Get()), 0);
  IPtr<IProcessFlow> out;
  EXPECT_EQ(a->GetDependency(0, out), classlib::E_UNEXPECTED);  // the list's index error
  EXPECT_NE(classlib::TakeErrorInfoMessage().find("List index out of bounds (0)"), std::string::npos);
}

// A new child goes in front of the first child that needs it, otherwise to the end. For "DCBA", B
// is put before C and then A before B, while D keeps its place. In "CAB", A must go before C
// although B, the link between them, is not a child yet.
TEST(ProcessFlow, ChildrenFollowWhatTheyDependOn) {
  struct {
    const char* Add;  // the order of adding
    const char* Want;
  } cases[] = {
      {"ABCD", "A;B;C;D;"},
      {"DCBA", "D;A;B;C;"},  // C depends on B depends on A; D is free and stays first
      {"CAB", "A;B;C;"},
      {"BDA", "A;B;D;"},
  };
  for (const auto& c : cases) {
    std::string log;
    std::map<char, IPtr<TTestStage>> s;
    for (char n : std::string("ABCD")) s[n] = MakeInterfaced<TTestStage>(std::string(1, n), &log);
    // The links are made between the stages themselves, before any is added, so they also count
    // when one end is left out, as C is in "BDA".
    s['B']->AddDependency(s['A'].Get());
    s['C']->AddDependency(s['B'].Get());
    auto r = MakeInterfaced<TTestCategory>("R");
    for (const char* p = c.Add; *p; ++p) r->AddChildStage(s[*p].Get());
    EXPECT_EQ(ChildNames(r.Get()), c.Want) << c.Add;
  }
}

TEST(ProcessFlow, PathsReachEveryChild) {
  TTree t;
  // Both paths are set on the root after the children were added, so it has to hand them down and
  // not just pass them on when a child joins.
  t.R->SetBasePath("/p/out/top");
  t.R->ProjectChanged("/p/top.qprj");
  std::string path;
  t.B->GetBasePath(path);
  EXPECT_EQ(path, "/p/out/top");
  EXPECT_EQ(t.B->ProjectPath(), "/p/top.qprj");
  IPtr<IProcessFlow> parent;
  t.B->GetParentStage(parent);
  EXPECT_EQ(parent.Get(), static_cast<IProcessFlow*>(t.R.Get()));
  // B is still held by the tree's own pointer, so it survives being removed. It must forget its
  // parent, because the category no longer owns it.
  t.R->ClearChildren();
  t.B->GetParentStage(parent);
  EXPECT_FALSE(parent);
}

// Messages go to a workspace set for the whole program. It is set for each test and taken away
// afterwards, before the fixture's own workspace is released, so no later test writes to a dead
// one.
class FlowMessages : public ::testing::Test {
 protected:
  void SetUp() override { SetFlowWorkspace(Workspace.Get()); }
  void TearDown() override { SetFlowWorkspace(nullptr); }
  IPtr<host::TWorkspace> Workspace = MakeInterfaced<host::TWorkspace>();
  const std::vector<host::TMessageRow>& Rows() { return Workspace->Messages().Rows(); }
};

// Each report does two things: it adds the text as an output line and a message row with a class
// and an image number. Source is the stage's name, and Document is its input description, which
// the test stage builds as "in-Map".
TEST_F(FlowMessages, ReportsWriteTheLineAndTheMessage) {
  std::string log;
  auto stage = MakeInterfaced<TTestStage>("Map", &log);
  struct {
    std::function<void()> Call;
    const char* Class;
    int Image;
  } cases[] = {
      {[&] { stage->ReportError("e"); }, "ProcessFlowError", 73},
      {[&] { stage->ReportInfo("i"); }, "ProcessFlowInfo", 71},
      {[&] { stage->ReportWarning("w"); }, "ProcessFlowWarning", 72},
      {[&] { stage->ReportProgress("p"); }, "ProcessFlowProgress", 71},
  };
  for (auto& c : cases) {
    size_t before = Rows().size();
    c.Call();
    ASSERT_EQ(Rows().size(), before + 1);
    EXPECT_EQ(Rows().back().Class, c.Class);
    EXPECT_EQ(Rows().back().ImageIndex, c.Image);
    EXPECT_EQ(Rows().back().Source, "Map");
    EXPECT_EQ(Rows().back().Document, "in-Map");
  }
  EXPECT_EQ(Workspace->OutputLines(), (std::vector<std::string>{"e", "i", "w", "p"}));

  // An empty text still writes a line, "---", but no row: the row count stays at 4 while the
  // output lines go on to numbers 4 and 5.
  stage->ReportError("");  // a line of dashes, no message
  stage->AddSeparatorLine();
  EXPECT_EQ(Rows().size(), 4u);
  EXPECT_EQ(Workspace->OutputLines()[4], "---");
  EXPECT_EQ(Workspace->OutputLines()[5], "---------------------");
}

TEST_F(FlowMessages, ToolTextCannotRewriteTheMessage) {
  std::string log;
  auto stage = MakeInterfaced<TTestStage>("Map", &log);
  // The text and the last parameter contain the characters "|" and "=" and pieces that look like
  // message fields. If they were read as fields, the row would show the error class and image 1
  // instead of the warning class and 72.
  stage->ReportWarning("width=8 |Class=ProcessFlowError|ImageIndex=1", 0, "Proc", "a=b|c");
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].Class, "ProcessFlowWarning");
  EXPECT_EQ(Rows()[0].Text, "width=8 |Class=ProcessFlowError|ImageIndex=1");
  EXPECT_EQ(Rows()[0].ImageIndex, 72);
  EXPECT_EQ(Rows()[0].CallBackProcess, "Proc");
  EXPECT_EQ(Rows()[0].CallBackParameters, "a=b|c");
}

// The second argument chooses what happens to the row before: 1 and 2 replace it, so "20%" takes
// the place of "10%" and the count stays 1. With 3 the row is added, which makes two.
TEST_F(FlowMessages, ReplaceModes) {
  std::string log;
  auto stage = MakeInterfaced<TTestStage>("Map", &log);
  stage->ReportProgress("10%");
  stage->ReportProgress("20%", 1);
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].Text, "20%");
  stage->ReportProgress("30%", 2);
  EXPECT_EQ(Rows().size(), 1u);
  stage->ReportProgress("40%", 3);  // any other mode adds
  EXPECT_EQ(Rows().size(), 2u);
}

// ---- the programming-file dialog and the download ----

#define QF_NOT_IMPLEMENTED(Name, Params) \
  HRESULT Name Params override { return classlib::E_NOTIMPL; }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Gives each method of the device interface a body that returns "not implemented", so the test
// device below has to override just the few it needs. The stubs leave their named parameters
// unused, which is why that warning is turned off around this class.
class TDeviceBase : public rtl::IOrlixDevice {
 public:
  QL_IDeviceInformation_METHODS(QF_NOT_IMPLEMENTED) QL_IOrlixDevice_METHODS(QF_NOT_IMPLEMENTED)
};
#pragma GCC diagnostic pop

class TTestDevice : public classlib::TInterfacedObject, public TDeviceBase {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IOrlixDevice)
 public:
  std::string Vendor, Extensions;
  bool Resets = true;
  // The state the device reports when asked; the download reads it after programming to decide
  // whether that worked.
  int32_t StateAfter = rtl::eDeviceState_Programmed;
  // Stays empty until ProgramDevice is called, so the tests can tell a download that was refused
  // early from one that reached the device.
  std::string Programmed;
  // The comma is evaluated last: the name is assigned to R first, and the function then returns
  // S_OK. The one-line getters below work the same way.
  HRESULT GetDeviceName(std::string& R) override { return R = "EP2C5", classlib::S_OK; }
  HRESULT GetDeviceDescription(std::string& R) override { return R = "EP2C5 (1)", classlib::S_OK; }
  HRESULT GetVendorName(std::string& R) override { return R = Vendor, classlib::S_OK; }
  HRESULT GetDownloadFileExtensions(std::string& R) override { return R = Extensions, classlib::S_OK; }
  HRESULT ResetDevice(bool& R) override { return R = Resets, classlib::S_OK; }
  HRESULT GetDeviceState(int32_t& R) override { return R = StateAfter, classlib::S_OK; }
  HRESULT ProgramDevice(const std::string& F, int32_t& R) override {
    Programmed = F;
    // The number of bits sent, from which the download works out its rate.
    R = 5000;
    return classlib::S_OK;
  }
};

// FilterIndex counts from 1. The vendor picks one of the five entries without regard to case, and
// an unknown vendor gets the last one, all files. When the device names its own extensions they
// replace the vendor list: "Pof; sof ;RBF " is split at the semicolons, trimmed, and written in
// lower case for the label and upper case for the pattern.
TEST(ProgrammingFile, FilterFollowsTheDevice) {
  const std::string vendors =
      "Altera files (*.rbf; *.svf)|*.RBF; *.SVF|Xilinx files (*.bit; *.svf; *.mcs; *.rbt)|*.BIT; *.SVF; *.MCS; "
      "*.RBT|Actel files (*.stp)|*.STP|Lattice files (*.dbt; *.jed)|*.DBT; *.JED|All files (*.*)|*.*";
  struct {
    const char* Vendor;
    const char* Extensions;
    std::string Filter;
    int Index;
  } cases[] = {
      {"ALTERA", "", vendors, 1},
      {"xilinx", "", vendors, 2},
      {"Actel", "", vendors, 3},
      {"Lattice", "", vendors, 4},
      {"Orlix", "", vendors, 5},
      {"Altera", "Pof; sof ;RBF ", "EP2C5 programming files (*.pof; *.sof; *.rbf)|*.POF; *.SOF; *.RBF|All files (*.*)|*.*", 1},
  };
  for (const auto& c : cases) {
    auto device = MakeInterfaced<TTestDevice>();
    device->Vendor = c.Vendor;
    device->Extensions = c.Extensions;
    TProgrammingFileFilter f = ProgrammingFileFilter(device.Get());
    EXPECT_EQ(f.Title, "Choose Programming File For EP2C5 (1)");
    EXPECT_EQ(f.Filter, c.Filter) << c.Vendor;
    EXPECT_EQ(f.FilterIndex, c.Index) << c.Vendor;
  }
  // Without a device there is no name for the title, and the second entry of the vendor list is
  // preselected.
  TProgrammingFileFilter none = ProgrammingFileFilter(nullptr);
  EXPECT_EQ(none.Title, "");
  EXPECT_EQ(none.Filter, vendors);
  EXPECT_EQ(none.FilterIndex, 2);
}

class Download : public fpgatest::BoxesTest {
 protected:
  // Replaces the file dialog: it records the filter and index it is called with. An empty Answer
  // acts as a cancelled dialog and leaves Name untouched.
  struct TDesktop : rtl::TDesktopServices {
    std::string Answer, Filter;
    int Index = 0;
    bool RunOpenFileDialogAt(const std::string&, const std::string& F, int I, std::string& Name) override {
      Filter = F;
      Index = I;
      if (Answer.empty()) return false;
      Name = Answer;
      return true;
    }
  } Desktop;
  void SetUp() override {
    BoxesTest::SetUp();
    rtl::SetDesktopServices(&Desktop);
    SetFlowWorkspace(Workspace.Get());
    // The tick source captures this fixture, so it has to be removed before the fixture is
    // destroyed; TearDown does that first and then undoes the other settings in reverse order.
    SetFlowTickSource([this] { return Now; });
    File = (Dir / "top.rbf").string();
    fpgatest::WriteText(File, "bits");
  }
  void TearDown() override {
    SetFlowTickSource(nullptr);
    SetFlowWorkspace(nullptr);
    rtl::SetDesktopServices(nullptr);
    BoxesTest::TearDown();
  }
  IPtr<host::TWorkspace> Workspace = MakeInterfaced<host::TWorkspace>();
  // Does not move unless a test changes it, which makes the measured time, and so the reported
  // rate, the same on every machine.
  int64_t Now = 1000;
  std::string File;
};

TEST_F(Download, ProgramsAndReportsTheRate) {
  auto device = MakeInterfaced<TTestDevice>();
  device->Vendor = "Altera";
  EXPECT_EQ(DownloadViaJTAG(device.Get(), File, true, false), eFlowRun_Success);
  EXPECT_EQ(device->Programmed, File);
  // The fake clock stands still: the time counts as 1 ms, 5000 bits / 0.001 s / 1000 = 5000 K bits/s.
  EXPECT_EQ(Workspace->OutputLines(),
            (std::vector<std::string>{"Downloading via JTAG",
                                      "Downloading via JTAG Completed in 0.00 Seconds at 5000.00 K Bits/Sec"}));
  EXPECT_TRUE(Boxes.empty());  // no success box unless the file was asked for

  // Now the file comes from the dialog: the name is passed empty and the last argument asks for
  // it. The index 1 checked below is the Altera entry, chosen from the device's vendor.
  Desktop.Answer = File;
  EXPECT_EQ(DownloadViaJTAG(device.Get(), "", false, true), eFlowRun_Success);
  EXPECT_EQ(Desktop.Index, 1);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Successfully Programmed Device:EP2C5 (1)"}));
}

TEST_F(Download, Failures) {
  auto device = MakeInterfaced<TTestDevice>();
  EXPECT_EQ(DownloadViaJTAG(nullptr, File, false, false), eFlowRun_Failure);
  EXPECT_EQ(DownloadViaJTAG(device.Get(), (Dir / "none.rbf").string(), false, false), eFlowRun_Failure);
  // A valid file name is passed, yet the last argument still brings up the dialog, and cancelling
  // it ends the download.
  EXPECT_EQ(DownloadViaJTAG(device.Get(), File, false, true), eFlowRun_Failure);  // the dialog was cancelled
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(device->Programmed, "");

  // A device that does not reset must not be programmed, so Programmed stays empty and the first
  // box appears.
  device->Resets = false;
  EXPECT_EQ(DownloadViaJTAG(device.Get(), File, true, false), eFlowRun_Failure);
  EXPECT_EQ(device->Programmed, "");
  device->Resets = true;
  // Here the reset works and the file is sent; the state read back afterwards is what turns the
  // download into a failure.
  device->StateAfter = rtl::eDeviceState_Unknown;
  EXPECT_EQ(DownloadViaJTAG(device.Get(), File, true, false), eFlowRun_Failure);
  // Two boxes in all: the three earlier failures, with no device, no file or no choice made, are
  // reported through the result alone.
  EXPECT_EQ(Boxes, (std::vector<std::string>{
                       "Unable To Reset Device:EP2C5 (1)\r\rIt may be necessary to Power-Down the Device",
                       "Failed To Program Device:EP2C5 (1)"}));
}

}  // namespace
