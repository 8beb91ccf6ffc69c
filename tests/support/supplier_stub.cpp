// supplier_stub DIR [--mode answer|delay=MS|silence|early-close|oversized|redirect]: the supplier tests'
// stub server, run by hand. Prints its address and serves until interrupted.

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/stub_server.h"

namespace {

const char kUsage[] =
    "usage: supplier_stub DIR [--mode answer|delay=MS|silence|early-close|oversized|redirect]\n"
    "Serves the supplier \"Stub\" on 127.0.0.1: a request for /NAME answers DIR/NAME.txt (one part a line).\n"
    "Prints its address (the --url of qhost supplier-search) and serves until interrupted (Ctrl-C).\n";

}  // namespace

// Exits with 0 after help or an interrupt, 2 for wrong arguments and 1 when the server cannot
// start.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // a folder named like an option is taken for a mistyped option
  if ((argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--mode") == 0)) || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  struct stat folder {};
  if (::stat(argv[1], &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    std::fprintf(stderr, "supplier_stub: %s is not a folder\n", argv[1]);
    return 2;
  }
  teststub::TMode mode = teststub::TMode::Answer;
  int delay = 0;
  if (argc == 4) {
    std::string m = argv[3];
    if (m == "answer") mode = teststub::TMode::Answer;
    else if (m.rfind("delay=", 0) == 0 && m.size() > 6 && std::strspn(m.c_str() + 6, "0123456789") == m.size() - 6) {
      // "delay=250" waits 250 ms; "delay=", "delay=-5" and "delay=5s" fail the digit test and end
      // as unknown modes.
      mode = teststub::TMode::Delay;
      delay = std::atoi(m.c_str() + 6);
    } else if (m == "silence") mode = teststub::TMode::Silence;
    else if (m == "early-close") mode = teststub::TMode::EarlyClose;
    else if (m == "oversized") mode = teststub::TMode::Oversized;
    else if (m == "redirect") mode = teststub::TMode::Redirect;
    else {
      std::fprintf(stderr, "supplier_stub: unknown mode \"%s\"\n", m.c_str());
      return 2;
    }
  }
  // A new thread inherits the signal mask. With both signals blocked in the server's thread too,
  // Ctrl-C or SIGTERM stays pending until sigwait takes it, instead of ending the process before
  // the server's destructor runs.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before the server's thread starts
  try {
    teststub::TStubServer server(argv[1]);
    // Set before the address is printed, so whoever reads the address there meets the chosen mode
    // from the first request.
    server.SetMode(mode, delay);
    std::printf("%s\n", server.BaseURL().c_str());
    // Into a pipe stdout is buffered, and the wait below would keep the address from its reader.
    std::fflush(stdout);
    int sig = 0;
    // Once the signal is taken the block ends, and the server's destructor stops and joins its
    // thread.
    sigwait(&set, &sig);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "supplier_stub: %s\n", e.what());
    return 1;
  }
  return 0;
}
