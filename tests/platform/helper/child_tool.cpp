// The child that the process and runner tests start. One program, several behaviours chosen by the first
// argument; it links nothing of ours so that it starts at once.
//
//   bytes TEXT          writes TEXT with \r \n \t \\ and \xHH unescaped to standard output
//   stderr TEXT         writes TEXT (unescaped the same way) to standard error
//   args ...            writes every further argument as "[arg]" on a line of its own
//   env NAME            writes the value of NAME, or "(unset)"
//   pwd                 writes the current folder
//   stdin               reads standard input to its end and writes "read N"
//   exit N              ends with exit code N
//   sleep MS            sleeps
//   stubborn MS         ignores SIGTERM, writes "ready", then sleeps
//   trap0 MS            ends with exit code 0 on SIGTERM, else sleeps
//   family FILE MS [stubborn]
//                       starts a grandchild ("sleep MS", or "stubborn MS"), writes "<own pid> <grandchild
//                       pid>" into FILE (whole, through a rename), writes "started", then sleeps
//   lines N MS          writes "line I" N times with a pause of MS between them

#include <signal.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

std::string Unescape(const char* s) {
  std::string out;
  for (size_t i = 0; s[i]; ++i) {
    if (s[i] != '\\' || !s[i + 1]) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && s[i + 1] && s[i + 2]) {
      out += static_cast<char>(std::strtol(std::string(s + i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void SleepMs(long ms) {
  // Sleeps through signals that are ignored or handled.
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

void ExitZero(int) { _exit(0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string mode = argv[1];
  if (mode == "bytes" && argc > 2) {
    WriteAll(1, Unescape(argv[2]));
  } else if (mode == "stderr" && argc > 2) {
    WriteAll(2, Unescape(argv[2]));
  } else if (mode == "args") {
    for (int i = 2; i < argc; ++i) WriteAll(1, std::string("[") + argv[i] + "]\n");
  } else if (mode == "env" && argc > 2) {
    const char* v = std::getenv(argv[2]);
    WriteAll(1, v ? v : "(unset)");
  } else if (mode == "pwd") {
    char buf[4096];
    WriteAll(1, getcwd(buf, sizeof buf) ? buf : "?");
  } else if (mode == "stdin") {
    char buf[256];
    long total = 0;
    ssize_t n;
    while ((n = ::read(0, buf, sizeof buf)) > 0) total += n;
    WriteAll(1, "read " + std::to_string(total));
  } else if (mode == "exit" && argc > 2) {
    return std::atoi(argv[2]);
  } else if (mode == "sleep" && argc > 2) {
    SleepMs(std::atol(argv[2]));
  } else if (mode == "stubborn" && argc > 2) {
    signal(SIGTERM, SIG_IGN);
    WriteAll(1, "ready\n");
    SleepMs(std::atol(argv[2]));
  } else if (mode == "trap0" && argc > 2) {
    signal(SIGTERM, ExitZero);
    SleepMs(std::atol(argv[2]));
  } else if (mode == "family" && argc > 3) {
    const char* kind = argc > 4 ? argv[4] : "sleep";
    char* gargv[] = {argv[0], const_cast<char*>(kind), argv[3], nullptr};
    pid_t grandchild = -1;
    if (posix_spawn(&grandchild, argv[0], nullptr, nullptr, gargv, environ) != 0) return 3;
    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return 4;
    std::fprintf(f, "%d %d\n", static_cast<int>(getpid()), static_cast<int>(grandchild));
    std::fclose(f);
    std::rename(tmp.c_str(), argv[2]);
    WriteAll(1, "started\n");
    SleepMs(std::atol(argv[3]));
  } else if (mode == "lines" && argc > 3) {
    int n = std::atoi(argv[2]);
    for (int i = 1; i <= n; ++i) {
      WriteAll(1, "line " + std::to_string(i) + "\n");
      if (i < n) SleepMs(std::atol(argv[3]));
    }
  } else {
    return 2;
  }
  return 0;
}
