#include "classlib/thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "classlib/exception.h"

namespace classlib {

namespace {

struct TSend {
  TMsg Msg;
  TThreadID From = 0;
  bool Done = false;
  intptr_t Result = 0;
};

struct TQueue {
  std::deque<TMsg> Posts;
  std::deque<std::shared_ptr<TSend>> Sends;
  std::condition_variable Cv;
};

struct TWindow {
  TThreadID Owner = 0;
  std::shared_ptr<TWndMethod> Method;
};

std::mutex GLock;
std::condition_variable GSendCv;
std::map<TThreadID, std::shared_ptr<TQueue>> GQueues;
std::map<uintptr_t, TWindow> GWindows;
std::map<TThreadID, std::shared_ptr<TSend>> GWaiting;
uintptr_t GNextWnd = 0x1000;
std::atomic<TThreadID> GNextThread{0};
thread_local TThreadID GThreadID = 0;
thread_local const std::atomic<bool>* GTerminated = nullptr;

// The calling thread's queue, made on first use. GLock held.
TQueue& OwnQueue() {
  auto& q = GQueues[GetCurrentThreadId()];
  if (!q) q = std::make_shared<TQueue>();
  return *q;
}

TQueue* QueueOf(TThreadID Thread) {
  auto it = GQueues.find(Thread);
  return it == GQueues.end() ? nullptr : it->second.get();
}

// Runs one sent message on the calling (owning) thread and wakes its sender. GLock held on entry and exit.
void Serve(std::unique_lock<std::mutex>& lock, const std::shared_ptr<TSend>& send) {
  auto it = GWindows.find(send->Msg.hwnd);
  std::shared_ptr<TWndMethod> method = it == GWindows.end() ? nullptr : it->second.Method;
  intptr_t result = 0;
  if (method && !send->Done) {
    lock.unlock();
    try {
      result = (*method)(send->Msg);
    } catch (...) {
      lock.lock();
      send->Done = true;
      GSendCv.notify_all();
      throw;
    }
    lock.lock();
  }
  if (!send->Done) {
    send->Done = true;
    send->Result = result;
  }
  GSendCv.notify_all();
}

// Serves every message sent to the calling thread's windows. GLock held.
void ServeSends(std::unique_lock<std::mutex>& lock) {
  while (true) {
    TQueue& q = OwnQueue();
    if (q.Sends.empty()) return;
    std::shared_ptr<TSend> send = q.Sends.front();
    q.Sends.pop_front();
    Serve(lock, send);
  }
}

bool TakePost(TMsg& Msg, bool Wait) {
  std::unique_lock lock(GLock);
  while (true) {
    ServeSends(lock);
    TQueue& q = OwnQueue();
    if (GTerminated && GTerminated->load()) return false;
    if (!q.Posts.empty()) {
      Msg = std::move(q.Posts.front());
      q.Posts.pop_front();
      return true;
    }
    if (!Wait) return false;
    q.Cv.wait(lock);
  }
}

}  // namespace

TThreadID GetCurrentThreadId() {
  if (GThreadID == 0) GThreadID = ++GNextThread;
  return GThreadID;
}

bool PostThreadMessage(TThreadID Thread, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload) {
  std::unique_lock lock(GLock);
  TQueue* q = QueueOf(Thread);
  if (!q) {
    lock.unlock();  // the payload goes outside the lock: its release may post again
    return false;
  }
  q->Posts.push_back(TMsg{0, Msg, W, L, std::move(Payload)});
  q->Cv.notify_all();
  return true;
}

bool GetMessage(TMsg& Msg) {
  Msg = TMsg{};
  if (!TakePost(Msg, true)) return false;
  return Msg.message != WM_QUIT;
}

bool PeekMessage(TMsg& Msg) {
  Msg = TMsg{};
  return TakePost(Msg, false);
}

void PostQuitMessage(int32_t ExitCode) { PostThreadMessage(GetCurrentThreadId(), WM_QUIT, static_cast<uintptr_t>(ExitCode), 0); }

void ReleaseThreadQueue() {
  std::shared_ptr<TQueue> gone;
  {
    std::unique_lock lock(GLock);
    auto it = GQueues.find(GetCurrentThreadId());
    if (it == GQueues.end()) return;
    gone = std::move(it->second);
    GQueues.erase(it);
    for (auto& send : gone->Sends) send->Done = true;
    GSendCv.notify_all();
  }
}

uintptr_t AllocateHWnd(TWndMethod Method) {
  std::unique_lock lock(GLock);
  OwnQueue();
  uintptr_t wnd = GNextWnd++;
  GWindows[wnd] = TWindow{GetCurrentThreadId(), std::make_shared<TWndMethod>(std::move(Method))};
  return wnd;
}

void DeallocateHWnd(uintptr_t Wnd) {
  std::vector<TMsg> dropped;
  std::shared_ptr<TWndMethod> method;
  {
    std::unique_lock lock(GLock);
    auto it = GWindows.find(Wnd);
    if (it == GWindows.end()) return;
    method = it->second.Method;
    if (TQueue* q = QueueOf(it->second.Owner)) {
      for (auto p = q->Posts.begin(); p != q->Posts.end();)
        if (p->hwnd == Wnd) {
          dropped.push_back(std::move(*p));
          p = q->Posts.erase(p);
        } else {
          ++p;
        }
      for (auto s = q->Sends.begin(); s != q->Sends.end();)
        if ((*s)->Msg.hwnd == Wnd) {
          (*s)->Done = true;
          s = q->Sends.erase(s);
        } else {
          ++s;
        }
    }
    GWindows.erase(it);
    GSendCv.notify_all();
  }
}

bool IsWindow(uintptr_t Wnd) {
  std::unique_lock lock(GLock);
  return GWindows.count(Wnd) != 0;
}

bool PostMessage(uintptr_t Wnd, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload) {
  std::unique_lock lock(GLock);
  auto it = GWindows.find(Wnd);
  TQueue* q = it == GWindows.end() ? nullptr : QueueOf(it->second.Owner);
  if (!q) {
    lock.unlock();
    return false;
  }
  q->Posts.push_back(TMsg{Wnd, Msg, W, L, std::move(Payload)});
  q->Cv.notify_all();
  return true;
}

intptr_t SendMessage(uintptr_t Wnd, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload) {
  std::unique_lock lock(GLock);
  auto it = GWindows.find(Wnd);
  if (it == GWindows.end()) return 0;
  TThreadID me = GetCurrentThreadId();
  if (it->second.Owner == me) {
    std::shared_ptr<TWndMethod> method = it->second.Method;
    lock.unlock();
    TMsg m{Wnd, Msg, W, L, std::move(Payload)};
    return (*method)(m);
  }
  TQueue* q = QueueOf(it->second.Owner);
  if (!q) return 0;
  auto send = std::make_shared<TSend>();
  send->Msg = TMsg{Wnd, Msg, W, L, std::move(Payload)};
  send->From = me;
  q->Sends.push_back(send);
  q->Cv.notify_all();
  GWaiting[me] = send;
  // Messages sent to this thread's own windows are served while it waits, so two threads sending to each
  // other do not stall.
  while (!send->Done) {
    ServeSends(lock);
    if (send->Done) break;
    GSendCv.wait(lock);
  }
  GWaiting.erase(me);
  return send->Result;
}

void CancelSendsFrom(TThreadID Thread) {
  std::unique_lock lock(GLock);
  auto it = GWaiting.find(Thread);
  if (it == GWaiting.end() || it->second->Done) return;
  std::shared_ptr<TSend> send = it->second;
  send->Done = true;
  send->Result = 0;
  auto w = GWindows.find(send->Msg.hwnd);
  if (w != GWindows.end())
    if (TQueue* q = QueueOf(w->second.Owner))
      for (auto s = q->Sends.begin(); s != q->Sends.end(); ++s)
        if (*s == send) {
          q->Sends.erase(s);
          break;
        }
  GSendCv.notify_all();
}

intptr_t DispatchMessage(TMsg& Msg) {
  std::shared_ptr<TWndMethod> method;
  {
    std::unique_lock lock(GLock);
    auto it = GWindows.find(Msg.hwnd);
    if (Msg.hwnd == 0 || it == GWindows.end()) return 0;
    method = it->second.Method;
  }
  return (*method)(Msg);
}

void DispatchWindowMessages() {
  std::vector<TMsg> posts;
  {
    std::unique_lock lock(GLock);
    // A thread without a queue has no windows: nothing to serve, and no queue is made for it.
    if (!QueueOf(GetCurrentThreadId())) return;
    ServeSends(lock);
    TQueue& q = OwnQueue();
    for (auto p = q.Posts.begin(); p != q.Posts.end();)
      if (p->hwnd != 0) {
        posts.push_back(std::move(*p));
        p = q.Posts.erase(p);
      } else {
        ++p;
      }
  }
  for (TMsg& m : posts) DispatchMessage(m);
}

// ---------------------------------------------------------------- TThread

struct TThread::TState {
  std::thread Thread;
  std::atomic<bool> Terminated{false};
  std::atomic<bool> Finished{false};
  std::mutex Lock;
  std::string Fatal;
};

TThread::TThread() : FState(std::make_shared<TState>()) {}

TThread::~TThread() {
  Terminate();
  WaitFor();
}

void TThread::Start() {
  if (FState->Thread.joinable() || FState->Finished) return;
  FThreadID = ++GNextThread;
  {
    std::unique_lock lock(GLock);
    GQueues[FThreadID] = std::make_shared<TQueue>();
  }
  std::shared_ptr<TState> state = FState;
  TThreadID id = FThreadID;
  state->Thread = std::thread([this, state, id] {
    GThreadID = id;
    GTerminated = &state->Terminated;
    std::string fatal;
    // Whatever Execute lets out ends this thread only.
    try {
      Execute();
    } catch (const Exception& e) {
      fatal = e.Message();
    } catch (const std::exception& e) {
      fatal = e.what();
    } catch (...) {
      fatal = "Unknown exception";
    }
    ReleaseThreadQueue();
    {
      std::lock_guard guard(state->Lock);
      state->Fatal = fatal;
    }
    state->Finished = true;
  });
}

void TThread::Terminate() {
  FState->Terminated = true;
  std::unique_lock lock(GLock);
  if (TQueue* q = QueueOf(FThreadID)) q->Cv.notify_all();
}

bool TThread::Terminated() const { return FState->Terminated; }

void TThread::WaitFor() {
  if (FState->Thread.joinable() && FState->Thread.get_id() != std::this_thread::get_id()) FState->Thread.join();
}

bool TThread::Finished() const { return FState->Finished; }

std::string TThread::FatalException() const {
  std::lock_guard guard(FState->Lock);
  return FState->Fatal;
}

}  // namespace classlib
