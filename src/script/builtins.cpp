#include "script/builtins.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "script/binding.h"
#include "script/delphi_runner.h"
#include "script/external_proc.h"
#include "script/handle_table.h"

namespace script {

using classlib::Format;

namespace {

const TClass* Runner() { return TDelphiRunner::StaticClass(); }

[[noreturn]] void IOError(int code) {
  throw classlib::EInOutError(Format("I/O error %d: %s", {code, std::string(std::strerror(code))}));
}

void IOCheck(int result) {
  if (result != 0) IOError(errno);
}

std::mt19937& Rng() {
  static std::mt19937 rng(12345u);
  return rng;
}

// ---- memory blocks: integers of the handle table, bounds known ----

uint8_t* Block(int32_t handle, uint32_t& size) {
  auto* p = static_cast<uint8_t*>(Handles().Lookup(handle, THandleKind::hkMemory));
  if (!p) throw classlib::EInvalidPointer("Invalid pointer operation");
  size = Handles().SizeOf(handle);
  return p;
}

int32_t NewBlock(int32_t size) {
  if (size < 0) throw classlib::ERangeError("Range check error");
  if (size == 0) return 0;
  void* p = std::calloc(static_cast<size_t>(size), 1);
  if (!p) throw classlib::EOutOfMemory("Out of memory");
  return Handles().HandleOf(THandleKind::hkMemory, p, static_cast<uint32_t>(size));
}

void FreeBlock(int32_t handle) {
  uint32_t size;
  uint8_t* p = Block(handle, size);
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
  ~IFileVariant() = default;
};

class TFileVariant : public classlib::TInterfacedObject, public IFileVariant {
 public:
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IFileVariant)
  explicit TFileVariant(std::string name) : Name(std::move(name)) {}
  ~TFileVariant() override { Close(); }
  bool TextMode() const override { return FText; }
  void SetTextMode(bool text) override { FText = text; }
  void Close() {
    if (File) std::fclose(File);
    File = nullptr;
  }
  std::string Name;
  FILE* File = nullptr;
  int32_t RecordSize = 128;
  bool FText = false;
};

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

void OpenFile(TFileVariant* f, const char* mode) {
  f->Close();
  f->File = std::fopen(f->Name.c_str(), mode);
  if (!f->File) IOError(errno);
}

std::string ReadLine(FILE* in, bool& eof) {
  std::string line;
  int c;
  eof = false;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && line.empty()) eof = true;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadWord(FILE* in) {
  std::string w;
  int c;
  while ((c = std::fgetc(in)) != EOF && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
  }
  while (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
    w += static_cast<char>(c);
    c = std::fgetc(in);
  }
  if (c != EOF) std::ungetc(c, in);
  return w;
}

std::string TextOf(const Variant& v) {
  const Variant& d = v.Deref();
  if (d.IsNull()) return {};
  return d.AsString();
}

void SetRef(Variant& arg, const Variant& value) {
  if (arg.IsRef()) *arg.RawRef() = value;
}

void WriteValues(int32_t count, Variant* args, bool line) {
  // args are last-first: args[count-1] is the first argument
  TFileVariant* f = count > 0 ? FileOf(args[count - 1]) : nullptr;
  int32_t first = f ? count - 2 : count - 1;
  FILE* out = stdout;
  if (f) {
    if (!f->TextMode() || !f->File) return;  // an untyped file takes no text
    out = f->File;
  }
  for (int32_t i = first; i >= 0; --i) {
    std::string s = TextOf(args[i]);
    std::fwrite(s.data(), 1, s.size(), out);
    std::fflush(out);
  }
  if (line) {
    std::fputc('\n', out);
    std::fflush(out);
  }
}

void ReadValues(int32_t count, Variant* args, bool line) {
  TFileVariant* f = count > 0 ? FileOf(args[count - 1]) : nullptr;
  int32_t first = f ? count - 2 : count - 1;
  FILE* in = stdin;
  if (f) {
    if (!f->TextMode() || !f->File) return;
    in = f->File;
  }
  if (line && first < 0) {
    bool eof;
    ReadLine(in, eof);
    return;
  }
  for (int32_t i = first; i >= 0; --i) {
    if (line) {
      bool eof;
      std::string s = ReadLine(in, eof);
      SetRef(args[i], s.empty() ? Variant::Null() : Variant(s));
    } else {
      SetRef(args[i], Variant(ReadWord(in)));
    }
  }
}

void OpenRoutine(const std::string& name, TOpenHandler h) { RegisterOpenRoutine(Runner(), name, std::move(h), true); }

}  // namespace

void RegisterPascalBuiltins() {
  const TClass* r = Runner();
  // ---- folders ----
  bind::RegisterRunnerRoutine(r, "ChDir", [](std::string path) { IOCheck(::chdir(path.c_str())); });
  bind::RegisterRunnerRoutine(r, "MkDir", [](std::string path) { IOCheck(::mkdir(path.c_str(), 0777)); });
  bind::RegisterRunnerRoutine(r, "RmDir", [](std::string path) { IOCheck(::rmdir(path.c_str())); });
  bind::RegisterRunnerRoutine(r, "GetDir", [](uint8_t, std::string& dir) {
    dir = classlib::GetCurrentDir();
    if (dir.empty()) IOError(errno);
  });
  // ---- numbers ----
  bind::RegisterRunnerRoutine(r, "Int", [](double x) { return classlib::Int(x); });
  bind::RegisterRunnerRoutine(r, "Frac", [](double x) { return classlib::Frac(x); });
  bind::RegisterRunnerRoutine(r, "Abs", [](double x) { return std::fabs(x); });
  bind::RegisterRunnerRoutine(r, "Round", [](double x) { return static_cast<int32_t>(classlib::Round(x)); });
  bind::RegisterRunnerRoutine(r, "Trunc", [](double x) { return static_cast<int32_t>(classlib::Trunc(x)); });
  bind::RegisterRunnerRoutine(r, "Randomize", [] {
    Rng().seed(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  });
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
  bind::RegisterRunnerRoutine(r, "Include", [](int32_t& s, int32_t bit) { s |= static_cast<int32_t>(1u << (bit & 31)); });
  bind::RegisterRunnerRoutine(r, "Exclude", [](int32_t& s, int32_t bit) { s &= ~static_cast<int32_t>(1u << (bit & 31)); });
  bind::RegisterRunnerRoutine(r, "Ord", [](Variant v) -> int32_t {
    const Variant& d = v.Deref();
    switch (d.VType()) {
      case varSmallint:
      case varInteger:
      case varByte:
      case varShortInt:
      case varWord: return d.AsInteger();
      case varBoolean: return d.RawBool() ? 1 : 0;
      case varString:
      case varOleStr: return d.TextLength() ? static_cast<uint8_t>(d.TextView()[0]) : 0;
      default: return 0;
    }
  });
  // ---- memory blocks ----
  bind::RegisterRunnerRoutine(r, "GetMem", [](int32_t& p, int32_t size) { p = NewBlock(size); });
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
    if (!grown) throw classlib::EOutOfMemory("Out of memory");
    if (static_cast<uint32_t>(size) > old) std::memset(grown + old, 0, static_cast<size_t>(size) - old);
    Handles().Remove(p);
    p = Handles().HandleOf(THandleKind::hkMemory, grown, static_cast<uint32_t>(size));
  });
  bind::RegisterRunnerRoutine(r, "FreeMem", [](int32_t& p) { FreeBlock(p); });
  bind::RegisterRunnerRoutine(r, "Dispose", [](int32_t& p) { FreeBlock(p); });
  bind::RegisterRunnerRoutine(r, "New", [](int32_t& p) { p = 0; });
  bind::RegisterRunnerRoutine(r, "Release", [](int32_t&) {});
  bind::RegisterRunnerRoutine(r, "Assigned", [](int32_t p) { return p != 0; });
  bind::RegisterRunnerRoutine(r, "FillChar", [](int32_t address, int32_t count, uint8_t value) {
    uint32_t size;
    uint8_t* p = Block(address, size);
    if (count < 0 || static_cast<uint32_t>(count) > size) throw classlib::ERangeError("Range check error");
    std::memset(p, value, static_cast<size_t>(count));
  });
  // ---- strings ----
  bind::RegisterRunnerRoutine(r, "Copy", [](std::string s, int32_t index, int32_t count) { return classlib::Copy(s, index, count); });
  bind::RegisterRunnerRoutine(r, "Delete", [](std::string& s, int32_t index, int32_t count) { classlib::Delete(s, index, count); });
  bind::RegisterRunnerRoutine(r, "Insert", [](std::string source, std::string& s, int32_t index) { classlib::Insert(source, s, index); });
  bind::RegisterRunnerRoutine(r, "Pos", [](std::string sub, std::string s) { return classlib::Pos(sub, s); });
  bind::RegisterRunnerRoutine(r, "SetLength", [](std::string& s, int32_t length) { s.resize(static_cast<size_t>(std::max(length, 0)), ' '); });
  OpenRoutine("Length", [](int32_t count, Variant* args, Variant& result) {
    if (count != 1) throw classlib::Exception(" Wrong  number of params");
    const Variant& v = args[0].Deref();
    if (v.IsArray() && v.RawArray())
      result = Variant(v.RawArray()->Bounds.empty() ? 0 : v.RawArray()->Bounds[0].Count);
    else
      result = Variant(v.IsText() ? v.TextLength() : static_cast<int32_t>(v.AsString().size()));
  });
  // ---- external procedures ----
  OpenRoutine("LoadExternalProc", LoadExternalProcRoutine);
  // ---- files ----
  bind::RegisterRunnerRoutine(r, "AssignFile", [](Variant& f, std::string name) {
    auto file = classlib::MakeInterfaced<TFileVariant>(name);  // the variable's reference is the only one
    f = Variant::Unknown(static_cast<IFileVariant*>(file.Get()));
  });
  bind::RegisterRunnerRoutine(r, "Append", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    fv->SetTextMode(true);
    OpenFile(fv, "a");
  });
  auto open = [](bool create) {
    return [create](int32_t count, Variant* args, Variant&) {
      if (count < 1) throw classlib::Exception(" Wrong  number of params");
      TFileVariant* fv = RequireFile(args[count - 1]);
      if (count == 1) {
        fv->SetTextMode(true);
        OpenFile(fv, create ? "w" : "r");
      } else {
        fv->SetTextMode(false);
        fv->RecordSize = std::max(1, args[count - 2].Deref().AsInteger());
        OpenFile(fv, create ? "w+b" : "r+b");
      }
    };
  };
  OpenRoutine("Reset", open(false));
  OpenRoutine("Rewrite", open(true));
  bind::RegisterRunnerRoutine(r, "CloseFile", [](Variant f) { RequireFile(f)->Close(); });
  bind::RegisterRunnerRoutine(r, "Eof", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    if (!fv->File) return true;
    int c = std::fgetc(fv->File);
    if (c == EOF) return true;
    std::ungetc(c, fv->File);
    return false;
  });
  bind::RegisterRunnerRoutine(r, "Erase", [](Variant f) { IOCheck(std::remove(RequireFile(f)->Name.c_str())); });
  bind::RegisterRunnerRoutine(r, "Rename", [](Variant f, std::string name) {
    TFileVariant* fv = RequireFile(f);
    IOCheck(std::rename(fv->Name.c_str(), name.c_str()));
    fv->Name = name;
  });
  bind::RegisterRunnerRoutine(r, "FilePos", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    long pos = fv->File ? std::ftell(fv->File) : 0;
    return static_cast<int32_t>(fv->TextMode() ? pos : pos / fv->RecordSize);
  });
  OpenRoutine("FileSize", [](int32_t count, Variant* args, Variant& result) {
    TFileVariant* fv = RequireFile(args[count - 1]);
    if (fv->TextMode()) return;
    struct stat st {};
    if (::stat(fv->Name.c_str(), &st) != 0) IOError(errno);
    result = Variant(static_cast<int32_t>(st.st_size / fv->RecordSize));
  });
  bind::RegisterRunnerRoutine(r, "Seek", [](Variant f, int32_t position) {
    TFileVariant* fv = RequireFile(f);
    if (!fv->TextMode() && fv->File) IOCheck(std::fseek(fv->File, static_cast<long>(position) * fv->RecordSize, SEEK_SET));
  });
  bind::RegisterRunnerRoutine(r, "Truncate", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    if (!fv->TextMode() && fv->File) IOCheck(::ftruncate(::fileno(fv->File), std::ftell(fv->File)));
  });
  bind::RegisterRunnerRoutine(r, "Flush", [](Variant f) {
    TFileVariant* fv = RequireFile(f);
    if (fv->TextMode() && fv->File) std::fflush(fv->File);
  });
  auto seekEof = [](bool lineEnd) {
    return [lineEnd](int32_t count, Variant* args, Variant& result) {
      TFileVariant* fv = RequireFile(args[count - 1]);
      if (!fv->TextMode() || !fv->File) return;
      int c;
      while ((c = std::fgetc(fv->File)) == ' ' || c == '\t' || (!lineEnd && (c == '\r' || c == '\n'))) {
      }
      bool at = c == EOF || (lineEnd && (c == '\r' || c == '\n'));
      if (c != EOF) std::ungetc(c, fv->File);
      result = Variant(at);
    };
  };
  OpenRoutine("SeekEof", seekEof(false));
  OpenRoutine("SeekEoln", seekEof(true));
  auto block = [](bool write) {
    return [write](int32_t count, Variant* args, Variant&) {
      if (count < 3) throw classlib::Exception(" Wrong  number of params");
      TFileVariant* fv = RequireFile(args[count - 1]);
      if (fv->TextMode() || !fv->File) return;
      uint32_t size;
      uint8_t* buffer = Block(args[count - 2].Deref().AsInteger(), size);
      int64_t records = args[count - 3].Deref().AsInteger();
      int64_t bytes = records * fv->RecordSize;
      if (records < 0 || bytes > static_cast<int64_t>(size)) throw classlib::ERangeError("Range check error");
      size_t done = write ? std::fwrite(buffer, static_cast<size_t>(fv->RecordSize), static_cast<size_t>(records), fv->File)
                          : std::fread(buffer, static_cast<size_t>(fv->RecordSize), static_cast<size_t>(records), fv->File);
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

}  // namespace script
