#include "script/native_stack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "classlib/exception.h"

// glibc: where the main thread's stack began, at its top
extern "C" void* __libc_stack_end;

namespace script {

namespace {

// The stack of the calling thread, found at its first check: nesting may go down to Floor; a frame outside
// [Low, High) lies on a stack of another kind (a signal's, a coroutine's), which is not bounded here.
struct TThreadStack {
  uintptr_t Low = 0, High = 0, Floor = 0;
  bool Known = false;
};

thread_local TThreadStack tStack;

// What is kept free below the deepest nesting, for the error's way out and for what a script that caught it does
// next: a quarter of the stack, at most 1 MiB.
size_t Reserve(size_t size) { return std::min(size / 4, size_t{1} << 20); }
// Nesting takes no more of a stack than this, however large the thread's is (a main thread under an unlimited
// stack size): a recursion without end stops in bounded memory, as a plain one does.
constexpr size_t kMostNesting = size_t{64} << 20;

uintptr_t Here() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

[[gnu::noinline]] void FindStack(TThreadStack& s) {
  s.Known = true;
  size_t size = 0;
  if (::gettid() == ::getpid()) {
    // the main thread (asking its attributes would read the process's whole memory map): its stack grows down
    // from where it began by the stack size limit, of which the arguments and environment above took at most a
    // quarter
    rlimit rl{};
    size = ::getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? static_cast<size_t>(rl.rlim_cur)
                                                                              : 2 * kMostNesting;
    size -= size / 4;
    s.High = reinterpret_cast<uintptr_t>(__libc_stack_end);
    s.Low = s.High > size ? s.High - size : 0;
  } else {
    void* addr = nullptr;
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
      if (::pthread_attr_getstack(&attr, &addr, &size) != 0) addr = nullptr;
      ::pthread_attr_destroy(&attr);
    }
    if (!addr) {
      // unknown: 2 MiB below the frame that checks first, less than threads are commonly given
      size = size_t{2} << 20;
      addr = reinterpret_cast<void*>(Here() - size);
    }
    s.Low = reinterpret_cast<uintptr_t>(addr);
    s.High = s.Low + size;
  }
  s.Floor = std::max(s.Low + Reserve(size), s.High - std::min(s.High - s.Low, kMostNesting));
}

}  // namespace

void CheckNativeStack() {
  TThreadStack& s = tStack;
  if (!s.Known) [[unlikely]]
    FindStack(s);
  const uintptr_t here = Here();
  if (here < s.Floor && here >= s.Low) throw classlib::Exception("Stack overflow");
}

}  // namespace script
