#pragma once
// Threads and their messages: TThread (the least a worker needs), a message queue per thread
// (PostThreadMessage, GetMessage, PeekMessage, PostQuitMessage) and message windows (a handle from a table,
// owned by the thread that made it; PostMessage and SendMessage to it are dispatched on that thread when
// it processes messages).
//
// A message may carry an interface: the message holds one reference, which the receiver takes over; a
// message that is never received (its window or queue gone) lets go of it. SendMessage to another thread's
// window waits until that thread dispatches it, and answers 0 at once when the window is or goes away or
// when the send is cancelled, so a worker never waits for a window that will not answer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/interfaces.h"

namespace classlib {

using TThreadID = uint64_t;
// Our own number of the calling thread (1, 2, ... in order of first asking, the same in every module); never 0.
TThreadID GetCurrentThreadId();

constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_USER = 0x0400;

struct TMsg {
  uintptr_t hwnd = 0;  // 0 for a thread message
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  IPtr<IInterface> Payload;
};

// The process's message state as this copy of the library uses it. A module that carries its own copy
// joins its loader's before it uses any of the routines below (nothing it made before is carried over).
void* MessageHub();
void ShareMessageHub(void* Hub);

// ---- thread message queues ----
// The calling thread's queue exists from its first call of any of these (a TThread has one from the
// start). False when the thread has no queue (or is gone): the message and its payload are dropped.
bool PostThreadMessage(TThreadID Thread, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload = {});
// Waits for the next posted message, serving messages sent to the thread's windows meanwhile; False for
// WM_QUIT.
bool GetMessage(TMsg& Msg);
// The next posted message without waiting (sent ones are served first); False when none.
bool PeekMessage(TMsg& Msg);
void PostQuitMessage(int32_t ExitCode);
// Frees the calling thread's queue with everything still in it (a thread's last act).
void ReleaseThreadQueue();

// ---- message windows ----
using TWndMethod = std::function<intptr_t(TMsg& Msg)>;
uintptr_t AllocateHWnd(TWndMethod Method);
// Posted messages still queued for the window are dropped; sends waiting for it answer 0.
void DeallocateHWnd(uintptr_t Wnd);
bool IsWindow(uintptr_t Wnd);
// False for a handle that is no window.
bool PostMessage(uintptr_t Wnd, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload = {});
// On the owning thread the method runs at once; from another thread the call waits (see above).
intptr_t SendMessage(uintptr_t Wnd, uint32_t Msg, uintptr_t W, intptr_t L, IPtr<IInterface> Payload = {});
// Answers 0 to the send that Thread is waiting in now, if any.
void CancelSendsFrom(TThreadID Thread);
// Runs the window method of Msg (nothing for a thread message or a gone window).
intptr_t DispatchMessage(TMsg& Msg);
// Serves the calling thread's window messages: those sent, then those posted, in order; thread messages
// stay queued. ProcessMessages calls it.
void DispatchWindowMessages();

// ---- threads ----
class TThread {
 public:
  TThread();
  virtual ~TThread();  // terminates and waits
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  // Sets Terminated and wakes the thread if it waits in GetMessage.
  void Terminate();
  bool Terminated() const;
  void WaitFor();
  bool Finished() const;
  TThreadID ThreadID() const { return FThreadID; }
  // The message of an exception that ended Execute; empty when none did.
  std::string FatalException() const;

 protected:
  virtual void Execute() = 0;

 private:
  struct TState;
  std::shared_ptr<TState> FState;
  TThreadID FThreadID = 0;
};

}  // namespace classlib
