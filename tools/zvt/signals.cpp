#include "signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

#include "platform/process.h"

namespace zvt {

namespace {

int gPipe[2] = {-1, -1};
volatile sig_atomic_t gStopSignal = 0;

void OnSignal(int signal) {
  int saved = errno;
  if (signal != SIGCHLD && gStopSignal == 0) gStopSignal = signal;
  char c = 0;
  [[maybe_unused]] ssize_t n = ::write(gPipe[1], &c, 1);
  errno = saved;
}

}  // namespace

void InstallSignalHandlers() {
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::sigaction(s, &sa, nullptr);
  // A write past a file-size limit fails (EFBIG) and is reported, rather than end zvt unseen; the commands
  // start with every signal at its default.
  ::signal(SIGXFSZ, SIG_IGN);
}

int SignalDescriptor() { return gPipe[0]; }

void DrainSignals() {
  char buf[64];
  while (::read(gPipe[0], buf, sizeof buf) > 0) {
  }
}

int StopSignal() { return gStopSignal; }

void DieBySignal(int signal) { platform::EndBySignal(signal); }

}  // namespace zvt
