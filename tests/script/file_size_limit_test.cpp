// Files a script writes, and the program dsrun --save writes, under a file-size limit (ulimit -f, set by
// prlimit, of util-linux, on dsrun alone): a whole file saved from memory (a string list's or a memory stream's SaveToFile,
// a compiled program) is written whole or not at all, the old file kept; a file stream's write past the
// limit raises an error the script can catch, as does a write to a file of the runtime's file routines. Each failure says which file and why, and nothing ends by
// SIGXFSZ (exit 153) without a word.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dsrun_support.h"

namespace fs = std::filesystem;

namespace {

using dsrun_support::Dsrun;
using dsrun_support::ReadFile;
using dsrun_support::TRun;

const char kOld[] = "kept from before\n";

// count lines of width "x" and a line end
std::string Lines(int count, int width) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(width, 'x') + "\n";
  return text;
}

class FileSizeLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("quill_file_size_limit_" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  void Write(const std::string& name, const std::string& text) { std::ofstream(Dir / name, std::ios::binary) << text; }

  // dsrun with args in the test's folder, allowed to write at most bytes to any one file.
  TRun Limited(long bytes, const std::string& args) {
    return Dsrun(args, Dir, "prlimit --fsize=" + std::to_string(bytes) + " --");
  }

  // The folder's entries, sorted: a save that failed leaves nothing beside the file.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path Dir;
};

// A script under a limit of 1,000 bytes: the texts it saves are 10,000 bytes (100 lines of 99 "x" and a
// line end), except in the row that fits.
TEST_F(FileSizeLimit, AScriptsFilesFailInWordsAndWholeFilesKeepTheOldOne) {
  const std::string tooLarge = "EWriteError\r\nCannot write file \"out.txt\". File too large";
  struct TCase {
    const char* Name;
    const char* Body;     // the main block's statements; out.txt holds kOld before
    int Exit;
    std::string Out;      // what the script printed
    std::string ErrLine;  // the first "FILE:LINE:" of dsrun's error, empty when it says nothing
    std::string ErrEnd;   // how that error ends
    std::string File;     // out.txt afterwards
  } cases[] = {
      {"a string list saved, the error caught",
       "  L := TStringList.Create;\n"
       "  for I := 1 to 100 do L.Add(StringOfChar('x', 99));\n"
       "  try L.SaveToFile('out.txt'); Writeln('saved'); except Writeln(ExceptionMessage); end;\n"
       "  Writeln(L.Count);\n",
       0, tooLarge + "\n100\n", "", "", kOld},
      {"a memory stream saved, the error caught",
       "  M := TMemoryStream.Create;\n"
       "  M.WriteString(StringOfChar('x', 10000));\n"
       "  try M.SaveToFile('out.txt'); Writeln('saved'); except Writeln(ExceptionMessage); end;\n",
       0, tooLarge + "\n", "", "", kOld},
      {"a string list saved, the error not caught",
       "  L := TStringList.Create;\n"
       "  for I := 1 to 100 do L.Add(StringOfChar('x', 99));\n"
       "  L.SaveToFile('out.txt');\n"
       "  Writeln('after');\n",
       1, "", "w.pas:5:", ": EWriteError: Cannot write file \"out.txt\". File too large\n", kOld},
      {"a string list that fits",
       "  L := TStringList.Create;\n"
       "  L.Add('new');\n"
       "  L.SaveToFile('out.txt');\n"
       "  Writeln('saved');\n",
       0, "saved\n", "", "", "new\n"},
      // A file stream keeps its meaning: made anew, written piece by piece; what went in up to the limit
      // stays, and the script goes on.
      {"a file stream written, the error caught",
       "  S := TFileStream.Create('out.txt', fmCreate);\n"
       "  try S.WriteString(StringOfChar('x', 10000)); except Writeln(ExceptionMessage); end;\n"
       "  Writeln(S.Size);\n"
       "  S.Free;\n",
       0, tooLarge + "\n1000\n", "", "", std::string(1000, 'x')},
      {"a file stream written, the error not caught",
       "  S := TFileStream.Create('out.txt', fmCreate);\n"
       "  S.WriteString('abc');\n"
       "  S.WriteString(StringOfChar('x', 10000));\n"
       "  Writeln('after');\n",
       1, "", "w.pas:5:", ": EWriteError: Cannot write file \"out.txt\". File too large\n",
       "abc" + std::string(997, 'x')},
      // A text or untyped file of the runtime's routines: the write that passes the limit is an I/O error,
      // what went before it stays, and the close that follows has nothing left to write.
      {"a text file written line by line, the error caught",
       "  AssignFile(F, 'out.txt'); Rewrite(F);\n"
       "  try for I := 1 to 100 do Writeln(F, StringOfChar('x', 99)); except Writeln(ExceptionMessage); end;\n"
       "  Writeln(I);\n"
       "  CloseFile(F);\n"
       "  Writeln('closed');\n",
       0, "EInOutError\r\nI/O error 27: File too large\n11\nclosed\n", "", "", Lines(10, 99)},
      {"a text file written, the error not caught",
       "  AssignFile(F, 'out.txt'); Rewrite(F);\n"
       "  Write(F, StringOfChar('x', 2000));\n"
       "  Writeln('after');\n",
       1, "", "w.pas:4:", ": EInOutError: I/O error 27: File too large\n", std::string(1000, 'x')},
      {"an untyped file's block, the error caught",
       "  GetMem(M, 2000); FillChar(M, 2000, 65);\n"
       "  AssignFile(F, 'out.txt'); Rewrite(F, 1);\n"
       "  try BlockWrite(F, M, 2000); except Writeln(ExceptionMessage); end;\n"
       "  CloseFile(F); FreeMem(M);\n"
       "  Writeln('closed');\n",
       0, "EInOutError\r\nI/O error 27: File too large\nclosed\n", "", "", std::string(1000, 'A')},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Write("out.txt", kOld);
    Write("w.pas", std::string("var L, M, S, I, F;\nbegin\n") + c.Body + "end.\n");
    const TRun r = Limited(1000, "w.pas");
    EXPECT_EQ(r.Exit, c.Exit) << r.Err;
    EXPECT_EQ(r.Out, c.Out);
    if (c.ErrLine.empty()) {
      EXPECT_EQ(r.Err, "");
    } else {
      EXPECT_EQ(r.Err.substr(0, c.ErrLine.size()), c.ErrLine) << r.Err;
      EXPECT_TRUE(r.Err.size() >= c.ErrEnd.size() && r.Err.substr(r.Err.size() - c.ErrEnd.size()) == c.ErrEnd)
          << r.Err;
    }
    EXPECT_EQ(ReadFile(Dir / "out.txt"), c.File);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"out.txt", "stderr.txt", "stdout.txt", "w.pas"}));
  }
}

// dsrun --save: the compiled program of the script below is some 350 bytes. Past the limit, or in the place
// of what is no file, it is refused naming the file and why, exit 2, the script not run and the file saved
// before kept as it was.
TEST_F(FileSizeLimit, ASavedProgramIsWrittenWholeOrNotAtAll) {
  Write("ran.pas", "begin\n  Writeln('ran');\nend.\n");
  fs::create_directory(Dir / "folder");
  ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
  struct TCase {
    const char* Target;
    long Limit;
    std::string Err;
  } cases[] = {
      {"prog.tsc", 200, "Cannot write file \"prog.tsc\". File too large\n"},
      {"folder", 200, "Cannot create file \"folder\". Is a directory\n"},
      {"fifo", 200, "Cannot create file \"fifo\". Not a regular file\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target);
    Write("prog.tsc", kOld);
    const TRun r = Limited(c.Limit, std::string("--save ") + c.Target + " ran.pas");
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(ReadFile(Dir / "prog.tsc"), kOld);
    EXPECT_TRUE(fs::is_directory(Dir / "folder") && fs::is_empty(Dir / "folder"));
    EXPECT_TRUE(fs::is_fifo(Dir / "fifo"));
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"fifo", "folder", "prog.tsc", "ran.pas", "stderr.txt", "stdout.txt"}));
  }
  // with room for it, the program replaces the old file, and runs when loaded
  const TRun saved = Limited(100000, "--save prog.tsc ran.pas");
  EXPECT_EQ(saved.Exit, 0) << saved.Err;
  EXPECT_EQ(saved.Out, "ran\n");
  EXPECT_EQ(ReadFile(Dir / "prog.tsc").substr(0, 8), "DOzi3.11");
  const TRun loaded = Dsrun("--load prog.tsc", Dir);
  EXPECT_EQ(loaded.Exit, 0) << loaded.Err;
  EXPECT_EQ(loaded.Out, "ran\n");
}

}  // namespace
