/*
 * Registers the Pascal runtime routines that scripts call: folders, numbers, memory blocks,
 * strings and files. RegisterPascalBuiltins binds fixed-signature routines through
 * bind::RegisterRunnerRoutine and those with variable argument lists through OpenRoutine, whose
 * handlers get their arguments last-first. A script holds memory as an integer handle that Block
 * turns into a pointer and a size, and a file as a variant wrapping a TFileVariant. File routines
 * find that object with RequireFile or FileOf, and those that use the open stream get it from
 * RecordOf, which checks mode and access. A script must assign a file and open it before reading
 * or writing it, and failures reach it as exceptions. Five method records are also kept so that
 * NativeBuiltinOf can recognise their routines later.
 */
#include "script/builtins.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include "classlib/file_sysutils.h"
#include "classlib/stream.h"
#include "classlib/sysutils.h"
#include "script/binding.h"
#include "script/delphi_runner.h"
#include "script/external_proc.h"
#include "script/handle_table.h"

namespace script {

using classlib::Format;

namespace {

const TClass* Runner() { return TDelphiRunner::StaticClass(); }

// The runtime's codes for a file it may not open so, and for a read that cannot go on.
constexpr int kAccessDenied = 5;
constexpr int kReadError = 100;

[[noreturn]] void IOError(int code) {
  throw classlib::EInOutError(Format("I/O error %d: %s", {code, std::string(std::strerror(code))}));
}

// The runtime's own codes, for misuse of a file variable rather than a failure of the system.
[[noreturn]] void FileStateError(int code) {
  const char* text = code == 103 ? "File not open" : code == 104 ? "File not open for input" : "File not open for output";
  throw classlib::EInOutError(Format("I/O error %d: %s", {code, std::string(text)}));
}

// Takes the result of a call that returns 0 on success. It must wrap the call directly, because
// the error code comes from errno and another library call in between could change it.
void IOCheck(int result) {
  if (result != 0) IOError(errno);
}

// One generator serves all calls of Random. Its fixed seed makes a script that never calls
// Randomize see the same sequence on every run.
std::mt19937& Rng() {
  static std::mt19937 rng(12345u);
  return rng;
}

// ---- memory blocks: integers of the handle table, bounds known ----

uint8_t* Block(int32_t handle, uint32_t& size) {
  // The lookup names the memory kind, and a handle that finds no block raises EInvalidPointer. The
  // size goes back with the pointer so that the caller can check its range before touching the
  // bytes.
  auto* p = static_cast<uint8_t*>(Handles().Lookup(handle, THandleKind::hkMemory));
  if (!p) throw classlib::EInvalidPointer("Invalid pointer operation");
  size = Handles().SizeOf(handle);
  return p;
}

// Returns a handle, not an address. A size of 0 allocates nothing and gives handle 0, which
// FreeBlock and ReallocMem accept as an empty block. Other blocks start zero-filled through
// calloc.
int32_t NewBlock(int32_t size) {
  if (size < 0) throw classlib::ERangeError("Range check error");
  if (size == 0) return 0;
  void* p = std::calloc(static_cast<size_t>(size), 1);
  if (!p) throw classlib::EOutOfMemory("Out of memory");
  return Handles().HandleOf(THandleKind::hkMemory, p, static_cast<uint32_t>(size));
}

void FreeBlock(int32_t handle) {
  if (handle == 0) return;  // the block of 0 bytes that New and GetMem(P, 0) hand out
  uint32_t size;
  uint8_t* p = Block(handle, size);
  // The handle leaves the table before the memory is freed, so the table never refers to a freed
  // block.
  Handles().Remove(handle);
  std::free(p);
}

// ---- file variables ----

class IFileVariant : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{6F2B7A40-3C51-4E0B-9D2A-5E4F1A2B3C4D}")
  virtual bool TextMode() const = 0;
  virtual void SetTextMode(bool text) = 0;

 protected:
  // Protected and not virtual, so nobody can delete a file through this interface; its lifetime
  // belongs to the reference count of the implementing object.
  ~IFileVariant() = default;
};

class TFileVariant : public classlib::TInterfacedObject, public IFileVariant {
 public:
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IFileVariant)
  explicit TFileVariant(std::string name) : Name(std::move(name)) {}
  // A file variable dropped while still open closes its stream here. A destructor has no way to
  // report an I/O error, so the result of fclose is ignored; Close is the path that reports it.
  ~TFileVariant() override {
    if (File) std::fclose(File);
  }
  bool TextMode() const override { return FText; }
  void SetTextMode(bool text) override { FText = text; }
  // Closes the record; what the system could not write by then is an I/O error.
  void Close() {
    if (!File) FileStateError(103);
    // The field is cleared before fclose, since the stream is gone even when fclose fails.
    // Otherwise the destructor or a second Close would close it again.
    FILE* f = File;
    File = nullptr;
    if (std::fclose(f) != 0) IOError(errno);
  }
  std::string Name;
  FILE* File = nullptr;
  // Stays true after Close, so a closed file keeps its mode: a routine of the same mode then
  // raises error 103, while one of the other mode still does nothing.
  bool Opened = false;  // a mode was chosen by Reset, Rewrite or Append
  bool CanRead = false, CanWrite = false;
  // Bytes in one record of an untyped file. Reset or Rewrite with a second argument replaces it;
  // the one-argument forms open as text and leave it alone.
  int32_t RecordSize = 128;
  bool FText = false;
};

// The cast down from the interface relies on TFileVariant being the class behind IFileVariant. The
// pointer returned carries no reference: it is good only while the variant keeps the file alive. A
// value that is not a file gives nil, which lets Write and Read tell a leading file argument from
// a plain value.
TFileVariant* FileOf(const Variant& v) {
  IPtr<classlib::IInterface> u = v.Deref().AsUnknown();
  if (!u) return nullptr;
  IPtr<IFileVariant> f = classlib::Supports<IFileVariant>(u.Get());
  return f ? static_cast<TFileVariant*>(f.Get()) : nullptr;
}

TFileVariant* RequireFile(const Variant& v) {
  TFileVariant* f = FileOf(v);
  if (!f) throw classlib::EInOutError("I/O error 102: File not assigned");
  return f;
}

enum class TAccess { Any, Input, Output };

// The record a routine of one mode works on: nil when the file is in the other mode (the routine then does
// nothing). A file never opened has no mode yet, so every routine finds it not open.
FILE* RecordOf(TFileVariant* f, bool text, TAccess access) {
  // The mode test comes before the open test, so a routine of the wrong mode returns quietly even
  // when the file is closed. Callers must therefore handle nil, unless they pass the file's own
  // mode as Eof and FilePos do.
  if (f->Opened && f->TextMode() != text) return nullptr;
  if (!f->File) FileStateError(103);
  if (access == TAccess::Input && !f->CanRead) FileStateError(104);
  if (access == TAccess::Output && !f->CanWrite) FileStateError(105);
  return f->File;
}

// Mode is an fopen string, from which both the access flags and the open flags are derived. For
// example "r+b" gives read and write with O_RDWR, "a" gives write only with O_WRONLY and O_APPEND,
// and "w+b" adds O_CREAT and O_TRUNC to O_RDWR. The mode is recorded before the system open, so a
// failed open leaves a file that has a mode but no stream, and later use in that mode raises 103.
void OpenFile(TFileVariant* f, bool text, const char* mode) {
  if (f->File) f->Close();  // reopening closes the old record first, as the runtime does
  f->SetTextMode(text);
  f->Opened = true;
  f->CanRead = mode[0] == 'r' || std::strchr(mode, '+');
  f->CanWrite = mode[0] != 'r' || std::strchr(mode, '+');
  // appending needs the file: the system's open creates none
  int flags = mode[0] == 'a' ? O_WRONLY | O_APPEND : mode[0] == 'w' ? O_CREAT | O_TRUNC : 0;
  flags |= f->CanRead && f->CanWrite ? O_RDWR : f->CanWrite ? O_WRONLY : O_RDONLY;
  // Only a regular file is opened: a FIFO would wait for its other end, a device would never end.
  int fd = classlib::OpenIfRegular(f->Name, flags);
  if (fd == classlib::kNotRegularFile)
    throw classlib::EInOutError(Format("I/O error %d: %s", {kAccessDenied, classlib::NotRegularOpenText(f->Name, mode[0] == 'w')}));
  if (fd < 0) IOError(errno);
  // On success the stream owns the descriptor and fclose will close it. On failure the descriptor
  // is still ours, and errno is saved first because close may overwrite it.
  f->File = ::fdopen(fd, mode);
  if (!f->File) {
    int e = errno;
    ::close(fd);
    IOError(e);
  }
}

// Callers set errno to 0 before reading, so a value found here belongs to that read; EIO stands in
// when the stream reports an error without a code. The error flag is cleared so that the next read
// starts afresh. Plain end of file is not an error here.
void CheckRead(FILE* in) {
  if (std::ferror(in)) {
    int e = errno ? errno : EIO;
    std::clearerr(in);
    IOError(e);
  }
}

// Every write is flushed here, so a close has nothing left to write. A write that failed is lost, as the
// runtime loses it: what it left in the buffer is dropped, so that a later write or the close does not try it
// again.
void CheckWrite(FILE* out, bool ok) {
  // Short-circuiting matters: a write already known to have failed is not flushed, and its errno
  // is kept for the message. With ok true this serves as a checked flush, which is how FileSize,
  // Truncate and Flush use it.
  if (!ok || std::fflush(out) != 0) {
    int e = errno ? errno : EIO;
    ::__fpurge(out);
    std::clearerr(out);
    IOError(e);
  }
}

// A line or word of text: bounded, so that a source without an end (a /proc file) is no endless read.
void AddToText(std::string& text, int c) {
  if (static_cast<int64_t>(text.size()) >= classlib::kMaxUnsizedReadSize)
    throw classlib::EInOutError(Format("I/O error %d: No line end within %d bytes", {kReadError, int64_t{classlib::kMaxUnsizedReadSize}}));
  text += static_cast<char>(c);
}

// Reads up to the line feed, drops it and one carriage return before it: "ab\r\n" gives "ab". eof
// is set only when the input ended with nothing read, so a last line without a line feed is still
// returned as a line.
std::string ReadLine(FILE* in, bool& eof) {
  std::string line;
  int c;
  eof = false;
  errno = 0;
  while ((c = std::fgetc(in)) != EOF && c != '\n') AddToText(line, c);
  CheckRead(in);
  if (c == EOF && line.empty()) eof = true;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Skips leading blanks and line ends, then collects up to the next one. From "12 34" the first
// call gives "12" and the second "34". At the end of the input the word is empty.
std::string ReadWord(FILE* in) {
  std::string w;
  int c;
  errno = 0;
  while ((c = std::fgetc(in)) != EOF && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
  }
  while (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
    AddToText(w, c);
    c = std::fgetc(in);
  }
  CheckRead(in);
  // The separator goes back to the stream, so a Readln after a Read still finds the line end that
  // closed the last word.
  if (c != EOF) std::ungetc(c, in);
  return w;
}

std::string TextOf(const Variant& v) {
  const Variant& d = v.Deref();
  if (d.IsNull()) return {};
  return d.AsString();
}

// Arguments not passed by reference are left alone. The readers call this after reading, so the
// input is consumed even then.
void SetRef(Variant& arg, const Variant& value) {
  if (arg.IsRef()) *arg.RawRef() = value;
}

void WriteValues(int32_t count, Variant* args, bool line) {
  // args are last-first: args[count-1] is the first argument
  TFileVariant* f = count > 0 ? FileOf(args[count - 1]) : nullptr;
  // With a file the values start one place lower. Write(f, a, b) arrives with count 3 as args[2] =
  // f, args[1] = a and args[0] = b, so first is 1 and the loop runs down to 0, which is the order
  // written in the script.
  int32_t first = f ? count - 2 : count - 1;
  FILE* out = stdout;
  std::optional<classlib::TFileSizeSignalHeld> held;
  if (f) {
    out = RecordOf(f, true, TAccess::Output);
    if (!out) return;  // an untyped file takes no text
    held.emplace();    // a write past the file-size limit is an I/O error, not the end of the process
  }
  for (int32_t i = first; i >= 0; --i) {
    std::string s = TextOf(args[i]);
    errno = 0;
    CheckWrite(out, std::fwrite(s.data(), 1, s.size(), out) == s.size());
  }
  if (line) {
    errno = 0;
    CheckWrite(out, std::fputc('\n', out) != EOF);
  }
}

void ReadValues(int32_t count, Variant* args, bool line) {
  TFileVariant* f = count > 0 ? FileOf(args[count - 1]) : nullptr;
  int32_t first = f ? count - 2 : count - 1;
  FILE* in = stdin;
  if (f) {
    in = RecordOf(f, true, TAccess::Input);
    if (!in) return;
  }
  // Readln without variables still consumes one line, which is how a script skips the rest of the
  // current one.
  if (line && first < 0) {
    bool eof;
    ReadLine(in, eof);
    return;
  }
  for (int32_t i = first; i >= 0; --i) {
    // Readln takes a whole line for each variable, while Read takes one word for each. An empty
    // line and the end of input both store Null here, so a script has to ask Eof to tell them
    // apart.
    if (line) {
      bool eof;
      std::string s = ReadLine(in, eof);
      SetRef(args[i], s.empty() ? Variant::Null() : Variant(s));
    } else {
      SetRef(args[i], Variant(ReadWord(in)));
    }
  }
}

TMethodInfo* OpenRoutine(const std::string& name, TOpenHandler h) {
  return RegisterOpenRoutine(Runner(), name, std::move(h), true);
}

// the records of the routines the interpreter knows (nil where the name was taken before)
const TMethodInfo* GNativeCopy = nullptr;
const TMethodInfo* GNativePos = nullptr;
const TMethodInfo* GNativeLength = nullptr;
const TMethodInfo* GNativeOrd = nullptr;
const TMethodInfo* GNativeAbs = nullptr;

}  // namespace

void RegisterPascalBuiltins() {
  const TClass* r = Runner();
  // ---- folders ----
  bind::RegisterRunnerRoutine(r, "ChDir", [](std::string path) { IOCheck(::chdir(path.c_str())); });
  bind::RegisterRunnerRoutine(r, "MkDir", [](std::string path) { IOCheck(::mkdir(path.c_str(), 0777)); });
  bind::RegisterRunnerRoutine(r, "RmDir", [](std::string path) { IOCheck(::rmdir(path.c_str())); });
  // The drive number is accepted and ignored. An empty result is taken as a failure of the system
  // call.
  bind::RegisterRunnerRoutine(r, "GetDir", [](uint8_t, std::string& dir) {
    dir = classlib::GetCurrentDir();
    if (dir.empty()) IOError(errno);
  });
  // ---- numbers ----
  bind::RegisterRunnerRoutine(r, "Int", [](double x) { return classlib::Int(x); });
  bind::RegisterRunnerRoutine(r, "Frac", [](double x) { return classlib::Frac(x); });
  GNativeAbs = bind::RegisterRunnerRoutine(r, "Abs", [](double x) { return std::fabs(x); });
  bind::RegisterRunnerRoutine(r, "Round", [](double x) { return static_cast<int32_t>(classlib::Round(x)); });
  bind::RegisterRunnerRoutine(r, "Trunc", [](double x) { return static_cast<int32_t>(classlib::Trunc(x)); });
  bind::RegisterRunnerRoutine(r, "Randomize", [] {
    Rng().seed(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  });
  // Random(10) gives an integer from 0 to 9 by remainder. A limit of 0 or less gives 0, which also
  // keeps the remainder from dividing by zero. Without an argument the result is a real number
  // from 0 up to, but not including, 1.
  OpenRoutine("Random", [](int32_t count, Variant* args, Variant& result) {
    if (count >= 1) {
      int32_t n = args[count - 1].Deref().AsInteger();
      result = Variant(n <= 0 ? 0 : static_cast<int32_t>(Rng()() % static_cast<uint32_t>(n)));
    } else {
      result = Variant(std::uniform_real_distribution<double>(0.0, 1.0)(Rng()));
    }
  });
  bind::RegisterRunnerRoutine(r, "Pred", [](int32_t i) { return i - 1; });
  bind::RegisterRunnerRoutine(r, "Succ", [](int32_t i) { return i + 1; });
  // A set is held as the 32 bits of one integer. The bit number is masked, so 33 acts on bit 1 and
  // the shift never reaches the width of the type.
  bind::RegisterRunnerRoutine(r, "Include", [](int32_t& s, int32_t bit) { s |= static_cast<int32_t>(1u << (bit & 31)); });
  bind::RegisterRunnerRoutine(r, "Exclude", [](int32_t& s, int32_t bit) { s &= ~static_cast<int32_t>(1u << (bit & 31)); });
  GNativeOrd = bind::RegisterRunnerRoutine(r, "Ord", [](Variant v) -> int32_t {
    const Variant& d = v.Deref();
    switch (d.VType()) {
      case varSmallint:
      case varInteger:
      case varByte:
      case varShortInt:
      case varWord: return d.AsInteger();
      case varBoolean: return d.RawBool() ? 1 : 0;
      case varString:
      // The cast to an unsigned byte keeps characters above 127 positive: byte 0xE9 gives 233, not
      // -23. An empty text gives 0.
      case varOleStr: return d.TextLength() ? static_cast<uint8_t>(d.TextView()[0]) : 0;
      default: return 0;
    }
  });
  // ---- memory blocks ----
  bind::RegisterRunnerRoutine(r, "GetMem", [](int32_t& p, int32_t size) { p = NewBlock(size); });
  // Handle 0 behaves as a fresh GetMem, and size 0 as a free that also clears the variable.
  // Otherwise the block may move, so it is registered again and the variable receives the
  // resulting handle.
  bind::RegisterRunnerRoutine(r, "ReallocMem", [](int32_t& p, int32_t size) {
    if (p == 0) {
      p = NewBlock(size);
      return;
    }
    if (size == 0) {
      FreeBlock(p);
      p = 0;
      return;
    }
    uint32_t old;
    uint8_t* block = Block(p, old);
    auto* grown = static_cast<uint8_t*>(std::realloc(block, static_cast<size_t>(size)));
    // When realloc fails the old block is untouched and still registered, so the script's handle
    // remains valid after the exception. That is why the table changes only below this test.
    if (!grown) throw classlib::EOutOfMemory("Out of memory");
    // realloc leaves the added bytes undefined, so they are cleared to match a new block: growing
    // from 8 to 16 bytes zeroes bytes 8 to 15.
    if (static_cast<uint32_t>(size) > old) std::memset(grown + old, 0, static_cast<size_t>(size) - old);
    Handles().Remove(p);
    p = Handles().HandleOf(THandleKind::hkMemory, grown, static_cast<uint32_t>(size));
  });
  bind::RegisterRunnerRoutine(r, "FreeMem", [](int32_t& p) { FreeBlock(p); });
  bind::RegisterRunnerRoutine(r, "Dispose", [](int32_t& p) { FreeBlock(p); });
  // No memory is taken: the variable gets handle 0, which Dispose accepts.
  bind::RegisterRunnerRoutine(r, "New", [](int32_t& p) { p = 0; });
  bind::RegisterRunnerRoutine(r, "Release", [](int32_t&) {});
  bind::RegisterRunnerRoutine(r, "Assigned", [](Variant v) { return VarAssigned(v); });
  bind::RegisterRunnerRoutine(r, "FillChar", [](int32_t address, int32_t count, uint8_t value) {
    uint32_t size;
    uint8_t* p = Block(address, size);
    // The address is a block handle, so filling begins at the first byte of the block, and count
    // may equal its size but not exceed it. The sign is tested first because a negative count
    // would turn into a huge unsigned one.
    if (count < 0 || static_cast<uint32_t>(count) > size) throw classlib::ERangeError("Range check error");
    std::memset(p, value, static_cast<size_t>(count));
  });
  // ---- strings ----
  // the texts are read in place: these two run in every text loop
  GNativeCopy = bind::RegisterRunnerRoutine(r, "Copy", [](std::string_view s, int32_t index, int32_t count) { return classlib::Copy(s, index, count); });
  bind::RegisterRunnerRoutine(r, "Delete", [](std::string& s, int32_t index, int32_t count) { classlib::Delete(s, index, count); });
  bind::RegisterRunnerRoutine(r, "Insert", [](std::string source, std::string& s, int32_t index) { classlib::Insert(source, s, index); });
  GNativePos = bind::RegisterRunnerRoutine(r, "Pos", [](std::string_view sub, std::string_view s) { return classlib::Pos(sub, s); });
  // A negative length counts as 0, and a string that grows is padded with spaces.
  bind::RegisterRunnerRoutine(r, "SetLength", [](std::string& s, int32_t length) { s.resize(static_cast<size_t>(std::max(length, 0)), ' '); });
  // An array answers with the element count of its first dimension, or 0 when it has no bounds.
  // Anything else is measured as text: a value that is text already is measured in place, and
  // others are converted first.
  GNativeLength = OpenRoutine("Length", [](int32_t count, Variant* args, Variant& result) {
    if (count != 1) throw classlib::Exception(" Wrong  number of params");
    const Variant& v = args[0].Deref();
    if (v.IsArray() && v.RawArray())
      result = Variant(v.RawArray()->Bounds.empty() ? 0 : v.RawArray()->Bounds[0].Count);
    else
      result = LengthValue(v.IsText() ? v.TextView().size() : v.AsString().size());
  });
  // ---- external procedures ----
  OpenRoutine("LoadExternalProc", LoadExternalProcRoutine);
  // ---- files ----
  bind::RegisterRunnerRoutine(r, "AssignFile", [](Variant& f, std::string name) {
    // Only the name is stored; the disk is not touched until the file is opened. Assigning over a
    // variable releases its former file object, which closes its stream if that was the last
    // reference.
    auto file = classlib::MakeInterfaced<TFileVariant>(name);  // the variable's reference is the only one
    f = Variant::Unknown(static_cast<IFileVariant*>(file.Get()));
  });
  bind::RegisterRunnerRoutine(r, "Append", [](Variant f) { OpenFile(RequireFile(f), true, "a"); });
  // Builds the handlers of Reset and Rewrite, which differ only in create. One argument opens as
  // text in one direction; a second gives the record size and opens as an untyped file for both
  // reading and writing.
  auto open = [](bool create) {
    return [create](int32_t count, Variant* args, Variant&) {
      if (count < 1) throw classlib::Exception(" Wrong  number of params");
      TFileVariant* fv = RequireFile(args[count - 1]);
      if (count == 1) {
        OpenFile(fv, true, create ? "w" : "r");
      } else {
        // At least 1, because FilePos and FileSize divide by it: Reset(f, 0) works with records of
        // one byte.
        fv->RecordSize = std::max(1, args[count - 2].Deref().AsInteger());
        OpenFile(fv, false, create ? "w+b" : "r+b");
      }
    };
  };
  OpenRoutine("Reset", open(false));
  OpenRoutine("Rewrite", open(true));
  bind::RegisterRunnerRoutine(r, "CloseFile", [](Variant f) { RequireFile(f)->Close(); });
  bind::RegisterRunnerRoutine(r, "Eof", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    // Passing the file's own mode means RecordOf cannot return nil here. A text file must be open
    // for input; an untyped one is always opened for both directions, so its access needs no test.
    FILE* in = RecordOf(fv, fv->TextMode(), fv->TextMode() ? TAccess::Input : TAccess::Any);
    errno = 0;
    // The end shows only when a read is tried, so one character is read and put back.
    int c = std::fgetc(in);
    CheckRead(in);
    if (c == EOF) return true;
    std::ungetc(c, in);
    return false;
  });
  bind::RegisterRunnerRoutine(r, "Erase", [](Variant f) { IOCheck(std::remove(RequireFile(f)->Name.c_str())); });
  bind::RegisterRunnerRoutine(r, "Rename", [](Variant f, std::string name) {
    TFileVariant* fv = RequireFile(f);
    IOCheck(std::rename(fv->Name.c_str(), name.c_str()));
    // Changed only once the system has renamed the file, so after a failure the variable still
    // names the existing one.
    fv->Name = name;
  });
  bind::RegisterRunnerRoutine(r, "FilePos", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    // A text file reports bytes, an untyped one whole records: at byte 300 with records of 128 the
    // position is 2.
    long pos = std::ftell(RecordOf(fv, fv->TextMode(), TAccess::Any));
    if (pos < 0) IOError(errno);
    return static_cast<int32_t>(fv->TextMode() ? pos : pos / fv->RecordSize);
  });
  OpenRoutine("FileSize", [](int32_t count, Variant* args, Variant& result) {
    TFileVariant* fv = RequireFile(args[count - 1]);
    FILE* file = RecordOf(fv, false, TAccess::Any);
    if (!file) return;
    // what was written counts, buffered or not
    errno = 0;
    CheckWrite(file, true);
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0) IOError(errno);
    // Whole records only, so a file of 300 bytes with records of 128 has size 2. For a text file
    // the routine has already returned and left result unset.
    result = Variant(static_cast<int32_t>(st.st_size / fv->RecordSize));
  });
  bind::RegisterRunnerRoutine(r, "Seek", [](Variant f, int32_t position) {
    TFileVariant* fv = RequireFile(f);
    // Widening to long before the multiplication keeps the offset out of 32-bit arithmetic.
    // Position 3 with records of 128 is byte 384.
    if (FILE* file = RecordOf(fv, false, TAccess::Any))
      IOCheck(std::fseek(file, static_cast<long>(position) * fv->RecordSize, SEEK_SET));
  });
  bind::RegisterRunnerRoutine(r, "Truncate", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    if (FILE* file = RecordOf(fv, false, TAccess::Any)) {
      const classlib::TFileSizeSignalHeld held;
      errno = 0;
      // The buffer must be empty first: ftruncate works on the descriptor, and bytes still
      // buffered would be written after the cut. The file is then cut at the current position, so
      // Seek(f, 2) with records of 128 leaves 256 bytes.
      CheckWrite(file, true);
      IOCheck(::ftruncate(::fileno(file), std::ftell(file)));
    }
  });
  bind::RegisterRunnerRoutine(r, "Flush", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    // A file open for input has nothing to write: flushing it is no error, as the runtime has it.
    FILE* out = RecordOf(fv, true, TAccess::Any);
    if (out && fv->CanWrite) {
      errno = 0;
      CheckWrite(out, true);
    }
  });
  // Both routines skip spaces and tabs for good, and SeekEof skips line ends too. SeekEoln stops
  // at a line end and counts it as a hit, as it does the end of the file.
  auto seekEof = [](bool lineEnd) {
    return [lineEnd](int32_t count, Variant* args, Variant& result) {
      TFileVariant* fv = RequireFile(args[count - 1]);
      FILE* in = RecordOf(fv, true, TAccess::Input);
      if (!in) return;
      int c;
      errno = 0;
      while ((c = std::fgetc(in)) == ' ' || c == '\t' || (!lineEnd && (c == '\r' || c == '\n'))) {
      }
      CheckRead(in);
      bool at = c == EOF || (lineEnd && (c == '\r' || c == '\n'));
      // The character that stopped the scan goes back, so the next Read or Readln begins with it.
      if (c != EOF) std::ungetc(c, in);
      result = Variant(at);
    };
  };
  OpenRoutine("SeekEof", seekEof(false));
  OpenRoutine("SeekEoln", seekEof(true));
  // Builds BlockRead and BlockWrite. Counting from the end of args come the file, the block
  // handle, the number of records and, optionally, a variable for the number done.
  auto block = [](bool write) {
    return [write](int32_t count, Variant* args, Variant&) {
      if (count < 3) throw classlib::Exception(" Wrong  number of params");
      TFileVariant* fv = RequireFile(args[count - 1]);
      FILE* file = RecordOf(fv, false, write ? TAccess::Output : TAccess::Input);
      if (!file) return;
      uint32_t size;
      uint8_t* buffer = Block(args[count - 2].Deref().AsInteger(), size);
      int64_t records = args[count - 3].Deref().AsInteger();
      // Computed in 64 bits, since the product of two 32-bit values can exceed 32 bits and slip
      // past the test against the block. Three records of 128 need a block of at least 384 bytes.
      int64_t bytes = records * fv->RecordSize;
      if (records < 0 || bytes > static_cast<int64_t>(size)) throw classlib::ERangeError("Range check error");
      std::optional<classlib::TFileSizeSignalHeld> held;
      if (write) held.emplace();
      errno = 0;
      size_t done = write ? std::fwrite(buffer, static_cast<size_t>(fv->RecordSize), static_cast<size_t>(records), file)
                          : std::fread(buffer, static_cast<size_t>(fv->RecordSize), static_cast<size_t>(records), file);
      // a failing system call is an error even where a count of records done is asked for
      if (write)
        CheckWrite(file, !std::ferror(file));
      else
        CheckRead(file);
      // With a fourth argument a short transfer is reported through it and the script decides.
      // Without one, anything less than the full number of records is an I/O error, including a
      // read that met the end of the file.
      if (count >= 4) SetRef(args[count - 4], Variant(static_cast<int32_t>(done)));
      else if (done != static_cast<size_t>(records)) IOError(EIO);
    };
  };
  OpenRoutine("BlockRead", block(false));
  OpenRoutine("BlockWrite", block(true));
  OpenRoutine("Read", [](int32_t count, Variant* args, Variant&) { ReadValues(count, args, false); });
  OpenRoutine("Readln", [](int32_t count, Variant* args, Variant&) { ReadValues(count, args, true); });
  OpenRoutine("Write", [](int32_t count, Variant* args, Variant&) { WriteValues(count, args, false); });
  OpenRoutine("Writeln", [](int32_t count, Variant* args, Variant&) { WriteValues(count, args, true); });
}

// Maps a method record back to the builtin it implements by comparing pointers. Before
// RegisterPascalBuiltins has run, the five records are nil and the answer is None.
TNativeBuiltin NativeBuiltinOf(const TMethodInfo* m) {
  // Needed before the comparisons: a stored record may itself be nil, and a nil argument would
  // then match it and be taken for that builtin.
  if (!m) return TNativeBuiltin::None;
  if (m == GNativeCopy) return TNativeBuiltin::Copy;
  if (m == GNativePos) return TNativeBuiltin::Pos;
  if (m == GNativeLength) return TNativeBuiltin::Length;
  if (m == GNativeOrd) return TNativeBuiltin::Ord;
  if (m == GNativeAbs) return TNativeBuiltin::Abs;
  return TNativeBuiltin::None;
}

}  // namespace script
