#include "script/program_stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "classlib/sysutils.h"

namespace script {

using classlib::EReadError;
using classlib::EWriteError;

namespace {
using classlib::ForEachTextLine;
using classlib::valuecodec::DecodeBoolean;
using classlib::valuecodec::DecodeInteger;
using classlib::valuecodec::DecodeString;
using classlib::valuecodec::GetLE;
using classlib::valuecodec::ReadFailure;

template <class T>
void PutLE(classlib::TValueWriter& w, T v) {
  w.WriteLE<T>(v);
}
}  // namespace

// ---------------------------------------------------------------- writer

void TValueWriter::WriteValue(const Variant& vin) {
  const Variant& v = vin.Deref();
  switch (v.VType()) {
    case varEmpty: WriteTag(vaNil); return;
    case varNull: WriteTag(vaNull); return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: WriteInteger(v.AsInt64()); return;
    case varSingle: {
      WriteTag(vaSingle);
      float f = v.RawSingle();
      WriteRaw(&f, 4);
      return;
    }
    case varDouble: {
      WriteTag(vaExtended);
      uint8_t e[10];
      DoubleToExtended(v.RawDouble(), e);
      WriteRaw(e, 10);
      return;
    }
    case varCurrency:
      WriteTag(vaCurrency);
      WriteLE<int64_t>(v.RawInt64());
      return;
    case varDate: {
      WriteTag(vaDate);
      double d = v.RawDouble();
      WriteRaw(&d, 8);
      return;
    }
    case varBoolean: WriteBoolean(v.RawBool()); return;
    case varLongWord:
    case varInt64:
      // a wide integer stays one whatever its value: read back as an Integer, its next step would wrap
      WriteTag(vaInt64);
      WriteLE<int64_t>(v.RawInt64());
      return;
    case varString: WriteString(v.TextView()); return;
    case varOleStr: WriteWideString(v.TextView()); return;
    default: throw EWriteError("Stream write error");
  }
}


// ---------------------------------------------------------------- reader

namespace {

// Reads tagged values from bytes in memory; a wrong tag or an early end raises EReadError.
class TByteReader {
 public:
  TByteReader(const uint8_t* data, size_t size) : FBegin(data), FPos(data), FEnd(data + size) {}
  uint8_t ReadByte() {
    if (FPos == FEnd) Fail();
    return *FPos++;
  }
  uint8_t PeekTag() {
    if (FPos == FEnd) Fail();
    return *FPos;
  }
  void ReadRaw(void* p, size_t n) { std::memcpy(p, Take(n), n); }
  const uint8_t* Take(size_t n) {
    if (static_cast<size_t>(FEnd - FPos) < n) Fail();
    const uint8_t* p = FPos;
    FPos += n;
    return p;
  }
  // A length must fit what is left: a damaged length never makes a huge allocation.
  bool LengthFits(int64_t n) const { return n >= 0 && n <= FEnd - FPos; }
  // Steps over count tagged integers. Branches on the tag rather than looking its size up: the tags of a
  // table follow a pattern the processor predicts, so the next tag is read before this one is known.
  void SkipIntegers(size_t count) {
    const uint8_t* p = FPos;
    while (count > 0) {
      // as many as surely fit what is left need no check of the end
      size_t batch = std::min(count, static_cast<size_t>(FEnd - p) / 5);
      if (batch == 0) {
        if (p == FEnd) Fail();
        size_t size = *p == vaInt8 ? 2 : *p == vaInt16 ? 3 : *p == vaInt32 ? 5 : 0;
        if (size == 0 || static_cast<size_t>(FEnd - p) < size) Fail();
        p += size;
        --count;
        continue;
      }
      for (size_t k = 0; k < batch; ++k) {
        if (*p == vaInt8)
          p += 2;
        else if (*p == vaInt16)
          p += 3;
        else if (*p == vaInt32)
          p += 5;
        else
          Fail();
      }
      count -= batch;
    }
    FPos = p;
  }
  size_t Consumed() const { return static_cast<size_t>(FPos - FBegin); }
  size_t Left() const { return static_cast<size_t>(FEnd - FPos); }

 private:
  [[noreturn]] static void Fail() { throw EReadError("Stream read error"); }
  const uint8_t* FBegin;
  const uint8_t* FPos;
  const uint8_t* FEnd;
};

template <class R>
Variant DecodeValue(R& r) {
  uint8_t tag = r.PeekTag();
  switch (tag) {
    case vaInt8: r.ReadByte(); return Variant(static_cast<int32_t>(GetLE<int8_t>(r)));
    case vaInt16: r.ReadByte(); return Variant::Smallint(GetLE<int16_t>(r));
    case vaInt32: r.ReadByte(); return Variant(GetLE<int32_t>(r));
    case vaExtended: {
      r.ReadByte();
      uint8_t e[10];
      r.ReadRaw(e, 10);
      return Variant(ExtendedToDouble(e));
    }
    case vaSingle: {
      r.ReadByte();
      float f;
      r.ReadRaw(&f, 4);
      return Variant(static_cast<double>(f));
    }
    case vaString:
    case vaLString:
    case vaUTF8String: return Variant(DecodeString(r));
    case vaWString: return Variant::OleStr(DecodeString(r));
    case vaFalse: r.ReadByte(); return Variant(false);
    case vaTrue: r.ReadByte(); return Variant(true);
    case vaNil: r.ReadByte(); return Variant();
    case vaNull: r.ReadByte(); return Variant::Null();
    case vaCurrency: r.ReadByte(); return Variant::Currency(GetLE<int64_t>(r));
    case vaDate: {
      r.ReadByte();
      double d;
      r.ReadRaw(&d, 8);
      return Variant::Date(d);
    }
    case vaInt64: r.ReadByte(); return Variant::Int64(GetLE<int64_t>(r));
    default: ReadFailure(r);
  }
}

// Skipping a value checks its tag and length as reading it would, and builds nothing.
void SkipString(TByteReader& r) {
  uint8_t tag = r.ReadByte();
  int64_t n;
  switch (tag) {
    case vaString: n = r.ReadByte(); break;
    case vaLString:
    case vaUTF8String: n = GetLE<int32_t>(r); break;
    case vaWString: n = static_cast<int64_t>(GetLE<int32_t>(r)) * 2; break;
    default: ReadFailure(r);
  }
  if (!r.LengthFits(n)) ReadFailure(r);
  r.Take(static_cast<size_t>(n));
}

void SkipValue(TByteReader& r) {
  switch (r.PeekTag()) {
    case vaString:
    case vaLString:
    case vaUTF8String:
    case vaWString: SkipString(r); return;
    case vaInt8: r.Take(2); return;
    case vaInt16: r.Take(3); return;
    case vaInt32:
    case vaSingle: r.Take(5); return;
    case vaExtended: r.Take(11); return;
    case vaCurrency:
    case vaDate:
    case vaInt64: r.Take(9); return;
    case vaFalse:
    case vaTrue:
    case vaNil:
    case vaNull: r.Take(1); return;
    default: ReadFailure(r);
  }
}

// The text of an 8-bit or UTF-8 text value straight from the bytes; false (nothing read) for other tags.
bool TakeText(TByteReader& r, std::string_view& text) {
  uint8_t tag = r.PeekTag();
  if (tag != vaString && tag != vaLString && tag != vaUTF8String) return false;
  r.ReadByte();
  int64_t n = tag == vaString ? r.ReadByte() : GetLE<int32_t>(r);
  if (!r.LengthFits(n)) ReadFailure(r);
  text = std::string_view(reinterpret_cast<const char*>(r.Take(static_cast<size_t>(n))), static_cast<size_t>(n));
  return true;
}

// A text list straight from the bytes (the text is not built first); expected lines are made room for.
std::vector<std::string> DecodeTextList(TByteReader& r, size_t expected) {
  std::string_view text;
  if (!TakeText(r, text)) return SplitTextList(DecodeString(r));
  return SplitTextList(text, std::min(expected, text.size() + 1));
}

// The number of lines of a text list, as SplitTextList would count them.
size_t CountTextList(TByteReader& r) {
  std::string_view text;
  if (!TakeText(r, text)) return SplitTextList(DecodeString(r)).size();
  size_t lines = 0;
  ForEachTextLine(text, [&](std::string_view) { ++lines; });
  return lines;
}

// The bytes from the stream's position to its end.
struct TBytes {
  std::unique_ptr<uint8_t[]> Data;  // not cleared first: the read fills it
  size_t Size = 0;
};

TBytes RestOf(classlib::TStream& stream, int64_t& start) {
  start = stream.Position();
  TBytes b;
  b.Size = static_cast<size_t>(std::max<int64_t>(stream.Size() - start, 0));
  b.Data.reset(new uint8_t[std::max<size_t>(b.Size, 1)]);
  if (b.Size) stream.ReadBuffer(b.Data.get(), static_cast<int64_t>(b.Size));
  return b;
}

}  // namespace

Variant TValueReader::ReadValue() { return DecodeValue(*this); }


// ---------------------------------------------------------------- symbol tables

namespace {

void WriteIdentList(TValueWriter& w, const std::vector<TIdentEntry>& list) {
  w.WriteInteger(static_cast<int64_t>(list.size()));
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.Name);
  w.WriteTextList(names);
  for (const auto& e : list) {
    w.WriteInteger(e.Address);
    w.WriteInteger(e.Kind);
    w.WriteInteger(static_cast<int64_t>(e.ParamNames.size()));
    w.WriteTextList(e.ParamNames);
    for (int32_t m : e.ParamModes) w.WriteInteger(m);
  }
}

[[noreturn]] void Invalid() { throw EReadError("Invalid stream format"); }

// The label names only need to be stepped over for running a program.
void SkipIdentList(TByteReader& r) {
  int32_t count = DecodeInteger(r);
  if (count < 0 || static_cast<size_t>(count) != CountTextList(r)) Invalid();
  for (int32_t i = 0; i < count; ++i) {
    r.SkipIntegers(2);
    int32_t n = DecodeInteger(r);
    if (n < 0 || static_cast<size_t>(n) != CountTextList(r)) Invalid();
    r.SkipIntegers(static_cast<size_t>(n));
  }
}

std::vector<TIdentEntry> ReadIdentList(TByteReader& r) {
  int32_t count = DecodeInteger(r);
  std::vector<std::string> names = DecodeTextList(r, static_cast<size_t>(std::max(count, 0)));
  if (count < 0 || static_cast<size_t>(count) != names.size()) {
    // an empty name list is written as an empty text; a single empty name as one line break
    Invalid();
  }
  std::vector<TIdentEntry> list(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    TIdentEntry& e = list[i];
    e.Name = std::move(names[i]);
    e.Address = DecodeInteger(r);
    e.Kind = DecodeInteger(r);
    int32_t n = DecodeInteger(r);
    e.ParamNames = DecodeTextList(r, static_cast<size_t>(std::max(n, 0)));
    if (n < 0 || static_cast<size_t>(n) != e.ParamNames.size()) Invalid();
    e.ParamModes.reserve(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) e.ParamModes.push_back(DecodeInteger(r));
  }
  return list;
}

// A count of items that take at least one byte each: more than the bytes left is a damaged count.
size_t CountOf(TByteReader& r) {
  int32_t n = DecodeInteger(r);
  if (n < 0) Invalid();
  if (static_cast<size_t>(n) > r.Left()) Invalid();
  return static_cast<size_t>(n);
}

// Reads the symbol tables; with full false only what running and checking a program need (the frame size,
// the identifiers and the labels): the label names, constants and instructions are stepped over.
void ReadTables(TByteReader& r, TSymbolTables& t, bool full) {
  int32_t first = DecodeInteger(r);
  if (first == -1) {
    t.Version = DecodeInteger(r);
    t.FrameSize = DecodeInteger(r);
  } else {
    t.Version = 2;
    t.FrameSize = first;
  }
  if (full)
    t.LabelIdents = ReadIdentList(r);
  else
    SkipIdentList(r);
  t.Idents = ReadIdentList(r);
  size_t c = CountOf(r);
  t.Constants.clear();
  if (full) {
    t.Constants.reserve(c);
    for (size_t i = 0; i < c; ++i) t.Constants.push_back(DecodeValue(r));
  } else {
    for (size_t i = 0; i < c; ++i) SkipValue(r);
  }
  size_t l = CountOf(r);
  t.Labels.resize(l);
  for (TLabelEntry& e : t.Labels) {
    e.Referenced = DecodeBoolean(r);
    e.Placed = DecodeBoolean(r);
    e.Address = DecodeInteger(r);
  }
  size_t n = CountOf(r);
  t.Instructions.clear();
  if (!full) {
    r.SkipIntegers(5 * n);
    return;
  }
  t.Instructions.resize(n);
  for (TInstrRecord& rec : t.Instructions) {
    rec.Opcode = DecodeInteger(r);
    rec.A = DecodeInteger(r);
    rec.B = DecodeInteger(r);
    rec.Line = DecodeInteger(r);
    rec.Char = DecodeInteger(r);
  }
}

int32_t Int32At(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void ReadImage(TByteReader& r, TProgramImage& img) {
  size_t c = CountOf(r);
  img.Constants.clear();
  img.Constants.reserve(c);
  for (size_t i = 0; i < c; ++i) img.Constants.push_back(DecodeValue(r));
  size_t m = CountOf(r);
  img.Names.clear();
  img.Names.reserve(m);
  for (size_t i = 0; i < m; ++i) img.Names.push_back(DecodeString(r));
  int32_t n = DecodeInteger(r);
  if (n < 0 || static_cast<size_t>(n) > r.Left() / 20) Invalid();
  const uint8_t* p = r.Take(static_cast<size_t>(n) * 20);
  img.Instructions.resize(static_cast<size_t>(n));
  for (TInstrRecord& rec : img.Instructions) {
    rec.A = Int32At(p);
    rec.B = Int32At(p + 4);
    rec.Opcode = Int32At(p + 8);
    rec.Line = Int32At(p + 12);
    rec.Char = Int32At(p + 16);
    p += 20;
  }
  img.GlobalCount = DecodeInteger(r);
  img.InitStart = DecodeInteger(r);
}

}  // namespace

void TSymbolTables::Write(classlib::TStream& stream) const {
  TValueWriter w(stream);
  w.WriteInteger(-1);
  w.WriteInteger(3);
  w.WriteInteger(FrameSize);
  WriteIdentList(w, LabelIdents);
  WriteIdentList(w, Idents);
  w.WriteInteger(static_cast<int64_t>(Constants.size()));
  for (const auto& c : Constants) w.WriteValue(c);
  w.WriteInteger(static_cast<int64_t>(Labels.size()));
  for (const auto& l : Labels) {
    w.WriteBoolean(l.Referenced);
    w.WriteBoolean(l.Placed);
    w.WriteInteger(l.Address);
  }
  w.WriteInteger(static_cast<int64_t>(Instructions.size()));
  for (const auto& i : Instructions) {
    w.WriteInteger(i.Opcode);
    w.WriteInteger(i.A);
    w.WriteInteger(i.B);
    w.WriteInteger(i.Line);
    w.WriteInteger(i.Char);
  }
  w.Flush();
}

void TSymbolTables::Read(classlib::TStream& stream) {
  int64_t start;
  TBytes bytes = RestOf(stream, start);
  TByteReader r(bytes.Data.get(), bytes.Size);
  ReadTables(r, *this, true);
  stream.Seek(start + static_cast<int64_t>(r.Consumed()), classlib::soBeginning);
}

// ---------------------------------------------------------------- image

void TProgramImage::Write(classlib::TStream& stream) const {
  TValueWriter w(stream);
  w.WriteInteger(static_cast<int64_t>(Constants.size()));
  for (const auto& c : Constants) w.WriteValue(c);
  w.WriteInteger(static_cast<int64_t>(Names.size()));
  for (const auto& n : Names) w.WriteString(n);
  w.WriteInteger(static_cast<int64_t>(Instructions.size()));
  for (const auto& i : Instructions) {
    for (int32_t v : {i.A, i.B, i.Opcode, i.Line, i.Char}) PutLE<int32_t>(w, v);
  }
  w.WriteInteger(GlobalCount);
  w.WriteInteger(InitStart);
  w.Flush();
}

void TProgramImage::Read(classlib::TStream& stream) {
  int64_t start;
  TBytes bytes = RestOf(stream, start);
  TByteReader r(bytes.Data.get(), bytes.Size);
  ReadImage(r, *this);
  stream.Seek(start + static_cast<int64_t>(r.Consumed()), classlib::soBeginning);
}

std::vector<uint8_t> TProgramImage::ToBytes() const {
  classlib::TMemoryStream ms;
  Write(ms);
  return ms.Bytes();
}


// ---------------------------------------------------------------- the container's program part

void TCompiledProgram::SaveToStream(classlib::TStream& stream) const {
  Tables.Write(stream);
  int32_t n = static_cast<int32_t>(ImageBytes.size());
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i));
  stream.WriteBuffer(b, 4);
  if (n) stream.WriteBuffer(ImageBytes.data(), n);
}

namespace {

// Reads a program's tables and image from the program's bytes (the whole rest of the stream, read in one
// piece); the stream is left just behind the program. Any error of the format is "Invalid stream format".
// Gives the end of the tables and the image's place in the bytes.
void ReadProgram(classlib::TStream& stream, TBytes& bytes, TSymbolTables& tables, bool full, TProgramImage& image,
                 size_t& tablesSize, size_t& imageOffset, size_t& imageSize) {
  try {
    int64_t start;
    bytes = RestOf(stream, start);
    TByteReader r(bytes.Data.get(), bytes.Size);
    ReadTables(r, tables, full);
    tablesSize = r.Consumed();
    uint32_t n = static_cast<uint32_t>(Int32At(r.Take(4)));
    if (n > r.Left()) Invalid();
    imageOffset = r.Consumed();
    imageSize = n;
    TByteReader ir(r.Take(n), n);
    ReadImage(ir, image);
    if (ir.Left() != 0) Invalid();
    stream.Seek(start + static_cast<int64_t>(r.Consumed()), classlib::soBeginning);
  } catch (const classlib::EStreamError&) {
    Invalid();
  }
}

}  // namespace

void TCompiledProgram::LoadFromStream(classlib::TStream& stream) {
  TBytes bytes;
  size_t tablesSize, imageOffset, imageSize;
  ReadProgram(stream, bytes, Tables, true, Image, tablesSize, imageOffset, imageSize);
  ImageBytes.assign(bytes.Data.get() + imageOffset, bytes.Data.get() + imageOffset + imageSize);
  ValidateProgram(Tables, Image);
}

void TLoadedProgram::LoadFromStream(classlib::TStream& stream) {
  TBytes bytes;
  ReadProgram(stream, bytes, Tables, false, Image, TablesSize, ImageOffset, ImageSize);
  Bytes = std::move(bytes.Data);
  ValidateProgram(Tables, Image);
}

void TLoadedProgram::SaveToStream(classlib::TStream& stream) const {
  TCompiledProgram p;
  TByteReader r(Bytes.get(), TablesSize);
  ReadTables(r, p.Tables, true);
  p.ImageBytes.assign(Bytes.get() + ImageOffset, Bytes.get() + ImageOffset + ImageSize);
  p.SaveToStream(stream);
}

// ---------------------------------------------------------------- checks

namespace {

// How an instruction moves the value stack: pushes, pops and where it may go next.
bool IsSkip(int32_t op) {
  const int32_t base = op > kConstFormOffset ? op - kConstFormOffset : op;
  return (base >= opSkipIfLE && base <= opSkipIfLT) || op == opSkipIfGTImm || op == opSkipIfLTImm;
}

// The value stack of a routine as the checks see it: its height above the frame's slots and which of the
// entries (the first 64) hold references.
struct TStackState {
  int32_t Height = -1;  // -1: not reached
  uint64_t Refs = 0;
  bool operator==(const TStackState&) const = default;
};

}  // namespace

void ValidateProgram(const TSymbolTables& tables, const TProgramImage& image) {
  const auto& ins = image.Instructions;
  const int32_t count = static_cast<int32_t>(ins.size());
  if (count == 0) Invalid();
  if (image.GlobalCount < 0 || image.GlobalCount >= kByRefBase) Invalid();
  if (image.InitStart < 0 || image.InitStart >= count) Invalid();
  const int32_t identCount = static_cast<int32_t>(tables.Idents.size());

  // identifiers (their routine addresses are checked once the entries are known)
  for (const auto& id : tables.Idents) {
    if (id.ParamModes.size() != id.ParamNames.size()) Invalid();
    for (int32_t m : id.ParamModes)
      if (m < 0 || m > 2) Invalid();
    if (id.Kind == 1 || id.Kind == 2) {
      if (id.Address != 0 && (id.Address < 0 || id.Address >= count)) Invalid();
    } else if (id.Kind != 0) {
      Invalid();
    }
  }
  for (const auto& l : tables.Labels)
    if (l.Address < 0 || l.Address > count) Invalid();

  // One walk over the instructions: instruction starts (operand records follow their instruction), the
  // routines (each runs from its opEnter to the next one; the code before the first has no frame), and every
  // operand. Jump and call targets are checked after the walk, when all starts and routine ends are known.
  enum : uint8_t { kStart = 1, kEntry = 2 };
  std::vector<uint8_t> marks(ins.size(), 0);
  std::vector<uint16_t> records(ins.size(), 0);  // the operand records of each start
  struct TSpan {
    int32_t Enter, End, MaxLocal;
    const TIdentEntry* Routine;  // nil for the main block and the code before the first entry
  };
  std::vector<TSpan> spans{{-1, count, -1, nullptr}};
  struct TTarget {
    int32_t Target;
    uint32_t Span;
    bool Call;
  };
  std::vector<TTarget> targets;
  targets.reserve(ins.size() / 4);
  int32_t i = 0;
  while (i < count) {
    const TInstrRecord& r = ins[static_cast<size_t>(i)];
    const TOpcodeInfo* info = OpcodeInfo(r.Opcode);
    marks[static_cast<size_t>(i)] |= kStart;
    if (r.Opcode == opEnter) {
      marks[static_cast<size_t>(i)] |= kEntry;
      spans.back().End = i;
      if (r.A < 0 || r.A >= kByRefBase) Invalid();
      if (r.B < -1 || r.B >= identCount) Invalid();
      // the code before the first entry, or running into it, begins the main block
      if (spans.size() == 1 && (i == 0 || ins[static_cast<size_t>(i) - 1].Opcode == opNop) && r.B != -1) Invalid();
      TSpan s{i, count, r.A > 0 ? r.A : -1, nullptr};
      if (r.B >= 0) {
        s.Routine = &tables.Idents[static_cast<size_t>(r.B)];
        if (s.Routine->Kind == 0) Invalid();
      }
      spans.push_back(s);
    }
    if (!info) {  // refused when it runs, not here
      ++i;
      continue;
    }
    const TSpan& s = spans.back();
    // the code before the first entry only goes on to the main block's (by a jump, or by a jump made a
    // no-operation)
    if (s.Enter < 0 && r.Opcode != opJump && r.Opcode != opJumpDirect && r.Opcode != opNop) Invalid();
    const uint32_t span = static_cast<uint32_t>(spans.size() - 1);
    const int32_t params = s.Routine ? static_cast<int32_t>(s.Routine->ParamNames.size()) : 0;
    // a parameter is reached as it was passed (a reference through its by-reference address, a value through
    // its place below the frame); a procedure has no result
    auto slotOk = [&](int32_t a) __attribute__((always_inline)) {
      if (a >= kGlobalBase) return a - kGlobalBase < image.GlobalCount;
      if (a >= kByRefBase) return a - kByRefBase >= 1 && a - kByRefBase <= params &&
                                  s.Routine->ParamModes[static_cast<size_t>(params - (a - kByRefBase))] == 1;
      if (a >= 0) return a <= s.MaxLocal;
      if (a == -(params + 1)) return s.Routine && s.Routine->Kind == 2;
      return a >= -params && s.Routine->ParamModes[static_cast<size_t>(params + a)] != 1;
    };
    auto check = [&](TOperandKind k, int32_t v) __attribute__((always_inline)) {
      switch (k) {
        case TOperandKind::S:
          if (r.Opcode == opRaise && v == -1) return true;
          return slotOk(v);
        case TOperandKind::C: return v >= 0 && static_cast<size_t>(v) < image.Constants.size();
        case TOperandKind::T:
          if (v < 0 || v >= count) return false;
          targets.push_back({v, span, r.Opcode == opCall});
          return true;
        case TOperandKind::K: return v >= 0 && v <= 100000;
        case TOperandKind::M: return v >= 0 && static_cast<size_t>(v) < image.Names.size();
        case TOperandKind::R: return false;
        default: return true;
      }
    };
    if (info->Number != opEnter && (!check(info->A, r.A) || !check(info->B, r.B))) Invalid();
    // a reference may live only in a slot of the frame that it cannot outlive
    if (info->Number == opMakeRef && (r.A < 0 || r.A > s.MaxLocal)) Invalid();
    int32_t n = 0;
    if (info->Records == TOperandRecords::ON) {
      n = 1;
      if (i + 1 >= count || !slotOk(ins[static_cast<size_t>(i) + 1].A)) Invalid();
    } else if (info->Records == TOperandRecords::ORUN) {
      Invalid();  // routines of the scripter's fast table cannot travel in a saved program
    } else {
      const int32_t operands = PackedOperandCount(*info, r.A, r.B);
      if (operands < 0 || operands > 765) Invalid();  // at most 255 operand records follow an instruction
      n = OperandRecordCount(operands);
      if (static_cast<int64_t>(i) + 1 + n > count) Invalid();
      for (int32_t k = 0; k < operands; ++k) {
        const TInstrRecord& rec = ins[static_cast<size_t>(i + 1 + k / 3)];
        int32_t v = k % 3 == 0 ? rec.Opcode : k % 3 == 1 ? rec.A : rec.B;
        bool ok;
        if (info->Records == TOperandRecords::ODIM) ok = true;
        else if (info->Records == TOperandRecords::OCALL && k == 0) ok = v >= 0 && static_cast<size_t>(v) < image.Names.size();
        else ok = slotOk(v);
        if (!ok) Invalid();
      }
    }
    records[static_cast<size_t>(i)] = static_cast<uint16_t>(n);
    i += 1 + n;
  }

  auto is = [&](int32_t at, uint8_t mark) {
    return at >= 0 && at < count && (marks[static_cast<size_t>(at)] & mark) != 0;
  };
  // the initialization block and every routine begin with their entry, and a routine's entry names it (the
  // initialization block's names the main block, identifier 0)
  if (!is(image.InitStart, kEntry) || ins[static_cast<size_t>(image.InitStart)].B != 0) Invalid();
  for (int32_t k = 0; k < identCount; ++k) {
    const TIdentEntry& id = tables.Idents[static_cast<size_t>(k)];
    if ((id.Kind == 1 || id.Kind == 2) && id.Address != 0 &&
        (!is(id.Address, kEntry) || ins[static_cast<size_t>(id.Address)].B != k))
      Invalid();
  }
  for (const TTarget& t : targets) {
    const TSpan& s = spans[t.Span];
    bool ok;
    if (t.Call) ok = is(t.Target, kEntry);
    else if (s.Enter < 0) ok = is(t.Target, kEntry) && ins[static_cast<size_t>(t.Target)].B == -1;
    else ok = is(t.Target, kStart) && t.Target > s.Enter && t.Target < s.End;
    if (!ok) Invalid();
  }

  // The value stack along every path of each routine from its entry: the same height (and the same
  // references) wherever paths meet, a pop only of a value this routine pushed, a call only with the callee's
  // arguments (and a function's result place) pushed, none left at a return or where a try block opens or
  // ends. So no frame reaches into another one's slots, and a reference never leaves the argument it was
  // pushed as.
  std::vector<TStackState> states(ins.size());
  std::vector<int32_t> work;
  for (size_t sp = 1; sp < spans.size(); ++sp) {
    const TSpan& s = spans[sp];
    work.clear();
    auto reach = [&](int32_t at, TStackState st) {
      if (at <= s.Enter || at >= s.End || !is(at, kStart)) Invalid();  // no falling into the next routine
      TStackState& seen = states[static_cast<size_t>(at)];
      if (seen.Height < 0) {
        seen = st;
        work.push_back(at);
      } else if (!(seen == st)) {
        Invalid();
      }
    };
    reach(s.Enter + 1, {0, 0});
    while (!work.empty()) {
      const int32_t at = work.back();
      work.pop_back();
      const TInstrRecord& r = ins[static_cast<size_t>(at)];
      TStackState st = states[static_cast<size_t>(at)];
      const int32_t next = at + 1 + records[static_cast<size_t>(at)];
      const auto bit = [](int32_t h) { return h < 64 ? uint64_t{1} << h : 0; };
      auto push = [&](bool ref) {
        if (st.Height >= kByRefBase || (ref && st.Height >= 64)) Invalid();
        if (ref) st.Refs |= bit(st.Height);
        ++st.Height;
      };
      auto pop = [&](int32_t n, uint64_t refsAllowed) {
        if (st.Height < n) Invalid();
        for (int32_t k = 0; k < n; ++k) {
          --st.Height;
          const uint64_t b = bit(st.Height);
          if ((st.Refs & b) && !(refsAllowed & (uint64_t{1} << k))) Invalid();
          st.Refs &= ~b;
        }
      };
      const auto atStatement = [&] {
        if (st.Height != 0) Invalid();
      };
      if (!OpcodeInfo(r.Opcode)) continue;  // refused when it runs
      switch (r.Opcode) {
        case opPushEmpty:
        case opPushValue:
        case opPushConst: push(false); break;
        case opPushRef: push(true); break;
        case opPopValue: pop(1, 0); break;
        case opCallValue:  // its result goes into the place pushed for it
          if (st.Height < 1 || (st.Refs & bit(st.Height - 1))) Invalid();
          break;
        case opCall: {
          const TInstrRecord& e = ins[static_cast<size_t>(r.A)];
          const TIdentEntry* callee = e.B >= 0 ? &tables.Idents[static_cast<size_t>(e.B)] : nullptr;
          const int32_t params = callee ? static_cast<int32_t>(callee->ParamNames.size()) : 0;
          if (params > 64) Invalid();
          // the arguments come last first off the stack: a reference only for a by-reference parameter
          uint64_t refs = 0;
          for (int32_t k = 0; k < params; ++k)
            if (callee->ParamModes[static_cast<size_t>(params - 1 - k)] == 1) refs |= uint64_t{1} << k;
          pop(params, refs);
          if (callee && callee->Kind == 2 && (st.Height < 1 || (st.Refs & bit(st.Height - 1)))) Invalid();
          break;
        }
        case opReturn:
        case opHalt:
        case opTry:
        case opEndTry:
        case opClearPending:
        case opEndFinally:
        case opJump: atStatement(); break;
        default: break;
      }
      switch (r.Opcode) {
        case opReturn:
        case opHalt:
        case opRaise: break;
        case opJump:
        case opJumpDirect: reach(r.A, st); break;
        case opJumpIfFalse:
        case opJumpIfTrueShort:
        case opJumpIfFalseShort:
          reach(next, st);
          reach(r.B, st);
          break;
        case opTry:
          // the body and the handler; a finally block's handler begins with its opEndTry, which an error
          // arriving there has done already
          reach(next, st);
          reach(r.A, st);
          if (r.B == 0) reach(r.A + 1, st);
          break;
        default:
          if (IsSkip(r.Opcode)) {
            // the skipped instruction is one record
            if (next >= s.End || !is(next, kStart) || records[static_cast<size_t>(next)] != 0) Invalid();
            reach(next + 1, st);
          }
          reach(next, st);
          break;
      }
    }
  }
}

}  // namespace script
