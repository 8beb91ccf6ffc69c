#include "classlib/thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "classlib/exception.h"
#include "classlib/message_box.h"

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

// Everything threads and windows share. Each module that carries this library has its own copy, and a
// module loaded later joins the loader's (ShareMessageHub), so that handles and thread numbers mean the same
// thing in the whole process, as the system's own windows do.
struct THub {
  std::mutex Lock;
  std::condition_variable SendCv;
  std::map<TThreadID, std::shared_ptr<TQueue>> Queues;
  std::map<uintptr_t, TWindow> Windows;
  std::map<TThreadID, std::shared_ptr<TSend>> Waiting;
  // Apart from Lock: a thread asks for its number while it holds Lock.
  std::mutex IdLock;
  std::map<pid_t, TThreadID> Ids;
  uintptr_t NextWnd = 0x1000;
  TThreadID NextThread = 0;
  // Queues outlive the module that asked for them first: the hub's own copy makes them all, so that no
  // queue's bookkeeping lives in a module that may be unloaded.
  std::shared_ptr<TQueue> (*NewQueue)() = [] { return std::make_shared<TQueue>(); };
  // Likewise the boxes: one place decides how a box is shown (a window, the console, the test mode).
  TMessageBoxRoutine Box = &MessageBox;
};
THub GOwnHub;
THub* GHub = &GOwnHub;

// Cached per copy; the hub knows every thread by its system id, which the system does not hand out again
// soon. (No thread-local object with a destructor: it would keep a module that carries this library loaded.)
thread_local TThreadID GThreadID = 0;
pid_t SystemThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }
thread_local const std::atomic<bool>* GTerminated = nullptr;

// The calling thread's queue, made on first use. The hub's lock held.
TQueue& OwnQueue() {
  auto& q = GHub->Queues[GetCurrentThreadId()];
  if (!q) q = GHub->NewQueue();
  return *q;
}

TQueue* QueueOf(TThreadID Thread) {
  auto it = GHub->Queues.find(Thread);
  return it == GHub->Queues.end() ? nullptr : it->second.get();
}

// Runs one sent message on the calling (owning) thread and wakes its sender. the hub's lock held on entry and exit.
void Serve(std::unique_lock<std::mutex>& lock, const std::shared_ptr<TSend>& send) {
  auto it = GHub->Windows.find(send->Msg.hwnd);
  std::shared_ptr<TWndMethod> method = it == GHub->Windows.end() ? nullptr : it->second.Method;
  intptr_t result = 0;
  if (method && !send->Done) {
    lock.unlock();
    try {
      result = (*method)(send->Msg);
    } catch (...) {
      lock.lock();
      send->Done = true;
      GHub->SendCv.notify_all();
      throw;
    }
    lock.lock();
  }
  if (!send->Done) {
    send->Done = true;
    send->Result = result;
  }
  GHub->SendCv.notify_all();
}

// Serves every message sent to the calling thread's windows. the hub's lock held.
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
  std::unique_lock lock(GHub->Lock);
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
  if (GThreadID != 0) return GThreadID;
  std::lock_guard guard(GHub->IdLock);
  auto [it, made] = GHub->Ids.emplace(SystemThreadId(), 0);
  if (made) it->second = ++GHub->NextThread;
  GThreadID = it->second;
  return GThreadID;
}

void* MessageHub() { return GHub; }

TMessageBoxRoutine HubMessageBox() { return GHub->Box; }

void ShareMessageHub(void* Hub) {
  if (Hub) GHub = static_cast<THub*>(Hub);
}

bool PostThreadMessage(TThreadID Thread, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload) {
  std::unique_lock lock(GHub->Lock);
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
    std::unique_lock lock(GHub->Lock);
    auto it = GHub->Queues.find(GetCurrentThreadId());
    if (it == GHub->Queues.end()) return;
    gone = std::move(it->second);
    GHub->Queues.erase(it);
    for (auto& send : gone->Sends) send->Done = true;
    GHub->SendCv.notify_all();
  }
}

uintptr_t AllocateHWnd(TWndMethod Method) {
  std::unique_lock lock(GHub->Lock);
  OwnQueue();
  uintptr_t wnd = GHub->NextWnd++;
  GHub->Windows[wnd] = TWindow{GetCurrentThreadId(), std::make_shared<TWndMethod>(std::move(Method))};
  return wnd;
}

void DeallocateHWnd(uintptr_t Wnd) {
  std::vector<TMsg> dropped;
  std::shared_ptr<TWndMethod> method;
  {
    std::unique_lock lock(GHub->Lock);
    auto it = GHub->Windows.find(Wnd);
    if (it == GHub->Windows.end()) return;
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
    GHub->Windows.erase(it);
    GHub->SendCv.notify_all();
  }
}

bool IsWindow(uintptr_t Wnd) {
  std::unique_lock lock(GHub->Lock);
  return GHub->Windows.count(Wnd) != 0;
}

bool PostMessage(uintptr_t Wnd, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload) {
  std::unique_lock lock(GHub->Lock);
  auto it = GHub->Windows.find(Wnd);
  TQueue* q = it == GHub->Windows.end() ? nullptr : QueueOf(it->second.Owner);
  if (!q) {
    lock.unlock();
    return false;
  }
  q->Posts.push_back(TMsg{Wnd, Msg, W, L, std::move(Payload)});
  q->Cv.notify_all();
  return true;
}

intptr_t SendMessage(uintptr_t Wnd, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload) {
  std::unique_lock lock(GHub->Lock);
  auto it = GHub->Windows.find(Wnd);
  if (it == GHub->Windows.end()) return 0;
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
  GHub->Waiting[me] = send;
  // Messages sent to this thread's own windows are served while it waits, so two threads sending to each
  // other do not stall.
  while (!send->Done) {
    ServeSends(lock);
    if (send->Done) break;
    GHub->SendCv.wait(lock);
  }
  GHub->Waiting.erase(me);
  return send->Result;
}

void CancelSendsFrom(TThreadID Thread) {
  std::unique_lock lock(GHub->Lock);
  auto it = GHub->Waiting.find(Thread);
  if (it == GHub->Waiting.end() || it->second->Done) return;
  std::shared_ptr<TSend> send = it->second;
  send->Done = true;
  send->Result = 0;
  auto w = GHub->Windows.find(send->Msg.hwnd);
  if (w != GHub->Windows.end())
    if (TQueue* q = QueueOf(w->second.Owner))
      for (auto s = q->Sends.begin(); s != q->Sends.end(); ++s)
        if (*s == send) {
          q->Sends.erase(s);
          break;
        }
  GHub->SendCv.notify_all();
}

intptr_t DispatchMessage(TMsg& Msg) {
  std::shared_ptr<TWndMethod> method;
  {
    std::unique_lock lock(GHub->Lock);
    auto it = GHub->Windows.find(Msg.hwnd);
    if (Msg.hwnd == 0 || it == GHub->Windows.end()) return 0;
    method = it->second.Method;
  }
  return (*method)(Msg);
}

void DispatchWindowMessages() {
  std::vector<TMsg> posts;
  {
    std::unique_lock lock(GHub->Lock);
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
  {
    std::unique_lock lock(GHub->Lock);
    std::lock_guard ids(GHub->IdLock);
    FThreadID = ++GHub->NextThread;
    GHub->Queues[FThreadID] = GHub->NewQueue();
  }
  std::shared_ptr<TState> state = FState;
  TThreadID id = FThreadID;
  state->Thread = std::thread([this, state, id] {
    GThreadID = id;
    {
      std::lock_guard guard(GHub->IdLock);
      GHub->Ids[SystemThreadId()] = id;
    }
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
      std::lock_guard guard(GHub->IdLock);
      GHub->Ids.erase(SystemThreadId());
    }
    {
      std::lock_guard guard(state->Lock);
      state->Fatal = fatal;
    }
    state->Finished = true;
  });
}

void TThread::Terminate() {
  FState->Terminated = true;
  std::unique_lock lock(GHub->Lock);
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
