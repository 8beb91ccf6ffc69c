/*
 * Runs real worker threads against the thread, message and window calls and checks what arrives,
 * on which thread it is handled and when payloads die. The tests give a TFnThread a lambda, start
 * it, and join it with WaitFor before they judge what it did. The test's own thread plays the main
 * one: it makes the windows, so their handlers run when it takes or dispatches messages. GAlive
 * counts the living payloads across all tests, so a payload left over in one test would upset the
 * counts in a later one.
 */
#include "classlib/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "classlib/classlib.h"
#include "classlib/exception.h"

namespace classlib {
namespace {

// A thread running a function.
class TFnThread : public TThread {
 public:
  explicit TFnThread(std::function<void(TFnThread&)> Fn) : FFn(std::move(Fn)) {}
  // Joins here and not in a base destructor: FFn is destroyed before the base part, and Execute
  // may still be running it. Terminate comes first so that a worker blocked in GetMessage wakes
  // and the join can end.
  ~TFnThread() override {
    Terminate();
    WaitFor();
  }
  using TThread::Terminated;

 protected:
  void Execute() override { FFn(*this); }

 private:
  std::function<void(TFnThread&)> FFn;
};

// Counts the payloads alive.
std::atomic<int> GAlive{0};
class TPayload : public TInterfacedObject, public IInterface {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IInterface)
 public:
  explicit TPayload(int AValue = 0) : Value(AValue) { ++GAlive; }
  ~TPayload() override { --GAlive; }
  int Value;
};

TEST(Thread, MessagesToAWorkerAndBack) {
  TMsg m;
  PeekMessage(m);  // the main thread's queue
  TThreadID main = GetCurrentThreadId();
  TFnThread worker([main](TFnThread&) {
    TMsg msg;
    uintptr_t sum = 0;
    // The quit message ends the loop but still fills msg, so its wParam, 7, can be sent back as
    // lParam below. The sum is 1 + 20 + 300 from the payload = 321.
    while (GetMessage(msg)) {
      sum += msg.wParam;
      // The cast is unchecked and holds because this test posts no payload but a TPayload.
      if (msg.Payload) sum += static_cast<TPayload*>(msg.Payload.Get())->Value;
    }
    PostThreadMessage(main, WM_USER, sum, static_cast<intptr_t>(msg.wParam));
  });
  worker.Start();
  EXPECT_NE(worker.ThreadID(), main);
  EXPECT_TRUE(PostThreadMessage(worker.ThreadID(), WM_USER, 1, 0));
  EXPECT_TRUE(PostThreadMessage(worker.ThreadID(), WM_USER, 20, 0, MakeInterfaced<TPayload>(300)));
  EXPECT_TRUE(PostThreadMessage(worker.ThreadID(), WM_QUIT, 7, 0));
  ASSERT_TRUE(GetMessage(m));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(m.wParam, 321u);
  EXPECT_EQ(m.lParam, 7);  // the exit code of the quit message
  worker.WaitFor();
  EXPECT_EQ(worker.FatalException(), "");
  EXPECT_EQ(GAlive, 0);
  // The worker's queue went with it: the message and its payload are dropped.
  EXPECT_FALSE(PostThreadMessage(worker.ThreadID(), WM_USER, 1, 0, MakeInterfaced<TPayload>()));
  EXPECT_EQ(GAlive, 0);
}

TEST(Thread, StillQueuedMessagesAreFreedWithTheThread) {
  std::promise<void> posted;
  std::shared_future<void> go = posted.get_future().share();
  // The worker reads no messages, so the payload stays queued until the thread ends. Terminate
  // does not wake a wait on a future: without set_value the join would hang.
  TFnThread worker([go](TFnThread&) { go.wait(); });
  worker.Start();
  PostThreadMessage(worker.ThreadID(), WM_USER, 0, 0, MakeInterfaced<TPayload>());
  EXPECT_EQ(GAlive, 1);
  posted.set_value();
  worker.WaitFor();
  EXPECT_EQ(GAlive, 0);
}

TEST(Thread, TerminateWakesAWaitingWorker) {
  TFnThread worker([&](TFnThread&) {
    TMsg m;
    while (GetMessage(m)) {
    }
  });
  worker.Start();
  // May run before the worker has reached GetMessage or while it waits there; the loop has to end
  // in both cases, or WaitFor would not return.
  worker.Terminate();
  worker.WaitFor();
  EXPECT_TRUE(worker.Finished());
  EXPECT_TRUE(worker.Terminated());
}

TEST(Thread, AnExceptionEndsOnlyTheThread) {
  // One thrower for each source of the text: what() of a standard exception, the message of the
  // library's own, and a fixed text for a thrown int.
  TFnThread foreign([](TFnThread&) { throw std::runtime_error("boom"); });
  TFnThread ours([](TFnThread&) { throw EConvertError("not a number"); });
  TFnThread odd([](TFnThread&) { throw 42; });
  foreign.Start();
  ours.Start();
  odd.Start();
  foreign.WaitFor();
  ours.WaitFor();
  odd.WaitFor();
  EXPECT_EQ(foreign.FatalException(), "boom");
  EXPECT_EQ(ours.FatalException(), "not a number");
  EXPECT_EQ(odd.FatalException(), "Unknown exception");
}

TEST(Thread, WindowMessagesRunOnTheOwningThread) {
  TThreadID main = GetCurrentThreadId();
  std::vector<std::string> seen;
  std::vector<TThreadID> threads;
  // Fills both vectors without a lock, which holds only while the handler runs on the owning
  // thread, as the check of threads confirms. A send of 21 is noted as "2:21" and answered with
  // 42.
  uintptr_t wnd = AllocateHWnd([&](TMsg& msg) -> intptr_t {
    threads.push_back(GetCurrentThreadId());
    seen.push_back(std::to_string(msg.message - WM_USER) + ":" + std::to_string(msg.wParam));
    return static_cast<intptr_t>(msg.wParam * 2);
  });
  EXPECT_TRUE(IsWindow(wnd));
  // On the owning thread a send runs at once.
  EXPECT_EQ(SendMessage(wnd, WM_USER, 5, 0), 10);

  TFnThread worker([&](TFnThread&) {
    PostMessage(wnd, WM_USER + 1, 1, 0);
    // Blocks until the handler has answered, so the message with the result cannot be posted
    // before that.
    intptr_t r = SendMessage(wnd, WM_USER + 2, 21, 0, MakeInterfaced<TPayload>());
    PostThreadMessage(main, WM_USER + 9, static_cast<uintptr_t>(r), 0);
  });
  worker.Start();
  TMsg m;
  uintptr_t answer = 0;
  while (GetMessage(m)) {
    // Window messages carry a handle and go to the handler; the worker's answer is a thread
    // message without one and ends the loop.
    if (m.hwnd) {
      DispatchMessage(m);
    } else if (m.message == WM_USER + 9) {
      answer = m.wParam;
      break;
    }
  }
  worker.WaitFor();
  EXPECT_EQ(answer, 42u);
  // Sorted so that the check does not depend on whether the post or the send was served first.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"0:5", "1:1", "2:21"}));
  for (TThreadID t : threads) EXPECT_EQ(t, main);
  EXPECT_EQ(GAlive, 0);
  DeallocateHWnd(wnd);
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_FALSE(PostMessage(wnd, WM_USER, 0, 0, MakeInterfaced<TPayload>()));
  EXPECT_EQ(SendMessage(wnd, WM_USER, 1, 0), 0);
  EXPECT_EQ(GAlive, 0);
}

TEST(Thread, ASendToAWindowThatGoesAwayOrIsCancelledAnswersZero) {
  std::vector<intptr_t> calls;
  uintptr_t wnd = AllocateHWnd([&](TMsg&) -> intptr_t {
    calls.push_back(1);
    return 1;
  });
  // Starts at -1, and the handler would answer 1, so a 0 can only come from a send that was not
  // served.
  std::atomic<intptr_t> result{-1};
  TFnThread worker([&](TFnThread&) { result = SendMessage(wnd, WM_USER, 0, 0, MakeInterfaced<TPayload>()); });
  worker.Start();
  // Whether the worker sends before or after the window goes, it gets 0 and ends.
  DeallocateHWnd(wnd);
  worker.WaitFor();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(GAlive, 0);

  uintptr_t kept = AllocateHWnd([&](TMsg&) -> intptr_t { return 1; });
  TFnThread waiter([&](TFnThread&) { result = SendMessage(kept, WM_USER, 0, 0); });
  // Back to -1 before the start, since the first half left 0 here and the check below would pass
  // without a send.
  result = -1;
  waiter.Start();
  // Nobody here dispatches: the stopper cancels the send, however long it takes the worker to get there.
  while (!waiter.Finished()) {
    CancelSendsFrom(waiter.ThreadID());
    std::this_thread::yield();
  }
  waiter.WaitFor();
  EXPECT_EQ(result, 0);
  DispatchWindowMessages();  // the cancelled send is not served later
  DeallocateHWnd(kept);
}

TEST(Thread, DispatchWindowMessagesLeavesThreadMessages) {
  int served = 0;
  uintptr_t wnd = AllocateHWnd([&](TMsg&) -> intptr_t { return ++served; });
  PostMessage(wnd, WM_USER, 0, 0);
  // Posted between two window messages, so the dispatch has to pass over it to serve both, and
  // must leave it for PeekMessage.
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 3, 0);
  PostMessage(wnd, WM_USER, 0, 0);
  DispatchWindowMessages();
  EXPECT_EQ(served, 2);
  TMsg m;
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_FALSE(PeekMessage(m));
  DeallocateHWnd(wnd);
}

TEST(Thread, ProcessMessagesServesTheThreadsWindows) {
  int served = 0;
  uintptr_t wnd = AllocateHWnd([&](TMsg& msg) -> intptr_t { return served += static_cast<int>(msg.wParam); });
  TFnThread worker([wnd](TFnThread&) { PostMessage(wnd, WM_USER, 4, 0); });
  worker.Start();
  // Joined first, so the post is already queued when ProcessMessages runs once.
  worker.WaitFor();
  ProcessMessages();
  EXPECT_EQ(served, 4);
  DeallocateHWnd(wnd);
}

}  // namespace
}  // namespace classlib
