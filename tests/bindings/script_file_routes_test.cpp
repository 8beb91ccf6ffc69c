// Every way a script opens a file by name, tried on what is no regular file: a FIFO (and a link to one), a
// folder, a device, a /proc file that cannot be read and one that never ends. Each gives a clear error in
// the class library's words, or what its routine gives for a file it cannot use, within a bounded time:
// nothing waits for a FIFO's other end, reads without end or writes into a device. Each script runs in a
// child of its own, so that one that hangs is stopped at a deadline and reported instead of hanging the
// test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/bindings/script_runs.h"

namespace {

namespace fs = std::filesystem;

// A script's result as a text, or what made it fail.
std::string ResultOf(const std::string& source) {
  try {
    return bindings_test::RunMain(source).AsString();
  } catch (const std::exception& e) {
    return std::string("raised: ") + e.what();
  }
}

// Runs every script at once, each in a child of its own (setUp runs first in the child), and gives their
// results in order. A child still running at the deadline is killed and its result says so. The deadline only
// ends a script that waits for what never comes: reading 64 MiB of a device takes seconds of processor time,
// which a loaded machine can stretch to minutes, so it stays below the test's own limit and no closer.
std::vector<std::string> RunInChildren(const std::vector<std::string>& sources, const std::function<void()>& setUp = {}) {
  constexpr auto kDeadline = std::chrono::seconds(100);
  struct TChild {
    pid_t Pid = -1;
    int Fd = -1;
    std::string Output;
  };
  std::vector<TChild> children(sources.size());
  std::fflush(stdout);
  for (size_t i = 0; i < sources.size(); ++i) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      if (setUp) setUp();
      const std::string result = ResultOf(sources[i]);
      for (size_t done = 0; done < result.size();) {
        const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    children[i].Pid = pid;
    children[i].Fd = fds[0];
  }
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    std::vector<pollfd> open;
    for (const TChild& c : children)
      if (c.Fd >= 0) open.push_back({c.Fd, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (open.empty() || left.count() <= 0) break;
    if (::poll(open.data(), open.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (const pollfd& p : open) {
      if (!p.revents) continue;
      for (TChild& c : children) {
        if (c.Fd != p.fd) continue;
        char buffer[4096];
        const ssize_t n = ::read(c.Fd, buffer, sizeof buffer);
        if (n > 0) {
          c.Output.append(buffer, static_cast<size_t>(n));
        } else {
          ::close(c.Fd);
          c.Fd = -1;
        }
      }
    }
  }
  std::vector<std::string> results;
  for (TChild& c : children) {
    if (c.Fd >= 0) {
      ::kill(c.Pid, SIGKILL);
      ::close(c.Fd);
      c.Output = "(no end within " + std::to_string(kDeadline.count()) + " s)";
    }
    ::waitpid(c.Pid, nullptr, 0);
    results.push_back(c.Output);
  }
  return results;
}

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

// What is put in a file's place, in the order of the expectations below.
enum TTarget { tFifo, tLinkToFifo, tFolder, tDevice, tUnreadableProc, tEndlessProc, tTargets };

class ScriptFileRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("quill_routes_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir / "folder");
    ASSERT_EQ(::mkfifo((FDir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(FDir / "fifo", FDir / "link");
    FPaths = {(FDir / "fifo").string(), (FDir / "link").string(), (FDir / "folder").string(), "/dev/zero",
              "/proc/self/mem", "/proc/self/pagemap"};
  }
  void TearDown() override { fs::remove_all(FDir); }

  fs::path FDir;
  std::array<std::string, tTargets> FPaths;
};

// The texts: {F} stands for the file's name as the script gave it.
const char* const kOpen = "EFOpenError\r\nCannot open file \"{F}\". Not a regular file";
const char* const kCreate = "EFCreateError\r\nCannot create file \"{F}\". Not a regular file";
const char* const kOpenFolder = "EFOpenError\r\nCannot open file \"{F}\". Is a directory";
const char* const kCreateFolder = "EFCreateError\r\nCannot create file \"{F}\". Is a directory";
const char* const kIOOpen = "EInOutError\r\nI/O error 5: Cannot open file \"{F}\". Not a regular file";
const char* const kIOCreate = "EInOutError\r\nI/O error 5: Cannot create file \"{F}\". Not a regular file";
const char* const kIOFolder = "EInOutError\r\nI/O error 21: Is a directory";
const char* const kIOUnreadable = "EInOutError\r\nI/O error 5: Input/output error";
const char* const kUnreadable = "EReadError\r\nCannot read \"{F}\". Input/output error";
const char* const kEndless = "EReadError\r\nCannot read \"{F}\". File too large";
const char* const kWriteFails = "EWriteError\r\nCannot write file \"{F}\". Input/output error";
// a whole-file save writes its new content beside the file first: /proc makes no file of a new name
const char* const kNoFileBeside = "EFCreateError\r\nCannot create file \"{F}\". No such file or directory";

struct TRoute {
  const char* Name;
  const char* Body;  // uses the file F and sets Result
  // per target; nil where the result is the system's own (a /proc file's content, writing one)
  std::array<const char*, tTargets> Expected;
};

// Readers: /proc/self/mem opens but its first byte cannot be read (EIO); /proc/self/pagemap reports no
// size and gives more than a whole-file read takes (EFBIG). Neither has a size the system reports.
const TRoute kReaders[] = {
    {"TStringList.LoadFromFile", "L := TStringList.Create; L.LoadFromFile(F); Result := L.Count;",
     {kOpen, kOpen, kOpenFolder, kOpen, kUnreadable, kEndless}},
    {"TMemoryStream.LoadFromFile", "M := TMemoryStream.Create; M.LoadFromFile(F); Result := M.Size;",
     {kOpen, kOpen, kOpenFolder, kOpen, kUnreadable, kEndless}},
    {"TFileStream.Create fmOpenRead",
     "S := TFileStream.Create(F, fmOpenRead); Result := FloatToStr(S.Size) + ' ' + IntToStr(Length(S.ReadString(10)));",
     {kOpen, kOpen, kOpenFolder, kOpen, "0 0", "0 0"}},
    {"TFileStream.Create fmOpenReadWrite",
     "S := TFileStream.Create(F, fmOpenReadWrite); Result := FloatToStr(S.Size);",
     {kOpen, kOpen, kOpenFolder, kOpen, "0", nullptr}},
    {"AssignFile, Reset, Readln", "AssignFile(T, F); Reset(T); Readln(T, X); Result := X;",
     {kIOOpen, kIOOpen, kIOFolder, kIOOpen, kIOUnreadable, nullptr}},
    // the runtime's I/O result: 5 access denied (and EIO), 21 a folder, 27 too large
    {"ReadTextFromFile",
     "L := TStringList.Create; ClearIOResult; ReadTextFromFile(F, L); Result := IntToStr(ClearIOResult) + ' ' + IntToStr(L.Count);",
     {"5 0", "5 0", "21 0", "5 0", "5 0", "27 0"}},
    {"GetFileVersion", "Result := IntToStr(GetFileVersion(F));",
     {kOpen, kOpen, "EOSError\r\nSystem Error.  Code: 21.\nIs a directory", kOpen, "0", "0"}},
    // pagemap's first entries are those of the lowest pages, never mapped: bytes 0
    {"FileIsTextual", "if FileIsTextual(F) then Result := 'textual' else Result := 'not textual';",
     {"not textual", "not textual", "not textual", "not textual", "not textual", "not textual"}},
    // a folder is no file: the old-format file is missing, and the list stays as it was
    {"TRecentExpressionList.LoadFromFile",
     "L := TRecentExpressionList.Create; N := L.Count; L.LoadFromFile(F); Result := L.Count - N;",
     {kOpen, kOpen, "0", kOpen, kUnreadable, kEndless}},
    {"TRecentExpressionList.LoadOldFormat",
     "L := TRecentExpressionList.Create; N := L.Count; L.LoadOldFormat(F); Result := L.Count - N;",
     {kOpen, kOpen, "0", kOpen, kUnreadable, kEndless}},
    // what libzip makes of a /proc file is libzip's
    {"TXCeedZip.List", "Z := TXCeedZip.Create(F); Result := Z.GetErrorMessage(Z.List);",
     {"File error: {F} (Not a regular file)", "File error: {F} (Not a regular file)", "File error: {F} (Is a directory)",
      "File error: {F} (Not a regular file)", nullptr, nullptr}},
    {"TXCeedZip.UnZip", "Z := TXCeedZip.Create(F); Z.UnzipToFolder := F + '.out'; Result := Z.GetErrorMessage(Z.UnZip);",
     {"File error: {F} (Not a regular file)", "File error: {F} (Not a regular file)", "File error: {F} (Is a directory)",
      "File error: {F} (Not a regular file)", nullptr, nullptr}},
};

// Writers, with more than a FIFO's buffer (64 KB) to write. /proc/self/mem opens for writing (and may be
// emptied), but its first byte cannot be written (EIO).
const TRoute kWriters[] = {
    {"TStringList.SaveToFile",
     "L := TStringList.Create; for I := 1 to 1000 do L.Add(StringOfChar('x', 99)); L.SaveToFile(F); Result := 'saved';",
     {kCreate, kCreate, kCreateFolder, kCreate, kNoFileBeside, nullptr}},
    {"TMemoryStream.SaveToFile",
     "M := TMemoryStream.Create; M.WriteString(StringOfChar('x', 100000)); M.SaveToFile(F); Result := 'saved';",
     {kCreate, kCreate, kCreateFolder, kCreate, kNoFileBeside, nullptr}},
    {"TFileStream.Create fmCreate",
     "S := TFileStream.Create(F, fmCreate); S.WriteString(StringOfChar('x', 100000)); Result := 'written';",
     {kCreate, kCreate, kCreateFolder, kCreate, kWriteFails, nullptr}},
    {"TFileStream.Create fmOpenWrite",
     "S := TFileStream.Create(F, fmOpenWrite); S.WriteString(StringOfChar('x', 100000)); Result := 'written';",
     {kOpen, kOpen, kOpenFolder, kOpen, kWriteFails, nullptr}},
    {"AssignFile, Rewrite, Writeln",
     "AssignFile(T, F); Rewrite(T); Writeln(T, StringOfChar('x', 100000)); CloseFile(T); Result := 'written';",
     {kIOCreate, kIOCreate, kIOFolder, kIOCreate, kIOUnreadable, nullptr}},
    {"AssignFile, Append, Writeln",
     "AssignFile(T, F); Append(T); Writeln(T, StringOfChar('x', 100000)); CloseFile(T); Result := 'written';",
     {kIOOpen, kIOOpen, kIOFolder, kIOOpen, kIOUnreadable, nullptr}},
};

std::string Script(const std::string& file, const char* body) {
  return "function Main; var F, L, M, S, T, X, I, N, Z; begin\n"
         "  F := '" + file + "';\n"
         "  try " + body + " except Result := ExceptionMessage; end;\n"
         "end;";
}

void ExpectRoutes(const std::array<std::string, tTargets>& paths, const TRoute* begin, const TRoute* end) {
  std::vector<std::string> sources;
  std::vector<std::string> expected, cells;
  for (const TRoute* r = begin; r != end; ++r)
    for (int t = 0; t < tTargets; ++t) {
      if (!r->Expected[t]) continue;
      sources.push_back(Script(paths[t], r->Body));
      expected.push_back(Replaced(r->Expected[t], "{F}", paths[t]));
      cells.push_back(std::string(r->Name) + " of " + paths[t]);
    }
  const std::vector<std::string> results = RunInChildren(sources);
  ASSERT_EQ(results.size(), sources.size());
  for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], expected[i]) << cells[i];
}

TEST_F(ScriptFileRoutes, ReadersRefuseWhatIsNoRegularFile) { ExpectRoutes(FPaths, std::begin(kReaders), std::end(kReaders)); }

TEST_F(ScriptFileRoutes, WritersRefuseWhatIsNoRegularFile) {
  ExpectRoutes(FPaths, std::begin(kWriters), std::end(kWriters));
  // nothing was made in the folder or beside the FIFO, which is still one
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir / "folder"), fs::directory_iterator()), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 3);
  EXPECT_TRUE(fs::is_fifo(FDir / "fifo"));
  EXPECT_TRUE(fs::is_symlink(FDir / "link"));
}

// Text read from the standard input when it never ends (a device without a line end): a line or a word is
// bounded.
TEST(ScriptFileRoutesInput, ALineFromASourceWithoutEndIsBounded) {
  const char* const kTooLong = "EInOutError\r\nI/O error 100: No line end within 67108864 bytes";
  const std::vector<std::string> results = RunInChildren(
      {"function Main; var X; begin try Readln(X); except Result := ExceptionMessage; end; end;",
       "function Main; var X; begin try Read(X); except Result := ExceptionMessage; end; end;"},
      [] {
        const int zero = ::open("/dev/zero", O_RDONLY);
        ::dup2(zero, STDIN_FILENO);
      });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], kTooLong) << "Readln";
  EXPECT_EQ(results[1], kTooLong) << "Read";
}

}  // namespace
