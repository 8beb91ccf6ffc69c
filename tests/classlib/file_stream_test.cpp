#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "classlib/exception.h"
#include "classlib/stream.h"

namespace fs = std::filesystem;
using namespace classlib;

namespace {

// Runs what under a file-size limit (ulimit -f) of limit bytes in a child of its own (the limit is the
// process's) and answers what it wrote to its standard output, or how it ended when it did not end by itself.
std::string UnderLimit(rlim_t limit, const std::function<void()>& what) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    rlimit fsize{};
    ::getrlimit(RLIMIT_FSIZE, &fsize);
    const rlimit low{limit, fsize.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &low);
    what();
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string output;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) output += "ended by signal " + std::to_string(WTERMSIG(status));
  else if (WEXITSTATUS(status) != 0) output += "exit " + std::to_string(WEXITSTATUS(status));
  return output;
}

// A file stream under the file-size limit: a write or a size past it fails with the stream's error, naming
// the file and why, instead of ending the process by SIGXFSZ; what was written up to the limit stays (a
// file stream writes piece by piece, and a script may read back what it wrote), no signal waits to strike
// later and the thread's signal mask is as it was.
TEST(FileStreamUnderTheSizeLimit, AWritePastTheLimitFailsInWords) {
  const fs::path folder = fs::temp_directory_path() / ("quill_file_stream_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string file = (folder / "out.bin").string();
  const std::string tooLarge = "Cannot write file \"" + file + "\". File too large";
  struct TCase {
    const char* Name;
    rlim_t Limit;
    std::function<void(TFileStream&)> Do;
    std::string Expected;  // what raised (or "done"), and the file's size
  } cases[] = {
      {"within the limit", 1000, [](TFileStream& f) { f.WriteString(std::string(600, 'x')); }, "done, size 600"},
      {"past the limit", 1000, [](TFileStream& f) { f.WriteString(std::string(4000, 'x')); },
       "EWriteError " + tooLarge + ", size 1000"},
      {"the second piece past it", 1000,
       [](TFileStream& f) {
         f.WriteString(std::string(600, 'x'));
         f.WriteString(std::string(600, 'y'));
       },
       "EWriteError " + tooLarge + ", size 1000"},
      {"a limit of 0", 0, [](TFileStream& f) { f.WriteString("x"); }, "EWriteError " + tooLarge + ", size 0"},
      // the size is the system's error, as a size that cannot be set always was
      {"a size past the limit", 1000, [](TFileStream& f) { f.SetSize(4000); },
       "EOSError System Error.  Code: 27.\nFile too large, size 0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(file);
    const std::string output = UnderLimit(c.Limit, [&] {
      std::string what = "done";
      try {
        TFileStream f(file, fmCreate);
        c.Do(f);
      } catch (const Exception& e) {
        what = e.ClassName() + " " + e.Message();
      }
      sigset_t pending, mask;
      ::sigpending(&pending);
      ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      std::printf("%s, size %lld; pending %d, blocked %d", what.c_str(), static_cast<long long>(fs::file_size(file)),
                  sigismember(&pending, SIGXFSZ), sigismember(&mask, SIGXFSZ));
    });
    EXPECT_EQ(output, c.Expected + "; pending 0, blocked 0");
  }
  fs::remove_all(folder);
}

}  // namespace
