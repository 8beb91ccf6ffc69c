#include "script/program_stream.h"

#include <cmath>
#include <cstring>

#include "classlib/sysutils.h"

namespace script {

using classlib::EReadError;
using classlib::EWriteError;

// ---------------------------------------------------------------- 80-bit extended

void DoubleToExtended(double d, uint8_t out[10]) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  uint32_t sign = static_cast<uint32_t>(bits >> 63);
  int32_t exp = static_cast<int32_t>((bits >> 52) & 0x7FF);
  uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  uint32_t e = 0;
  if (exp == 0 && frac == 0) {
    // zero keeps only its sign
  } else if (exp == 0x7FF) {
    e = 0x7FFF;
    mant = (uint64_t{1} << 63) | (frac << 11);
    if (frac != 0) mant |= uint64_t{1} << 62;  // a quiet NaN
  } else if (exp == 0) {
    // a denormal double is a normal extended
    int32_t x = 1 - 1023;
    uint64_t m = frac;
    while (!(m & (uint64_t{1} << 52))) {
      m <<= 1;
      --x;
    }
    e = static_cast<uint32_t>(x + 16383);
    mant = m << 11;
  } else {
    e = static_cast<uint32_t>(exp - 1023 + 16383);
    mant = (uint64_t{1} << 63) | (frac << 11);
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mant >> (8 * i));
  uint32_t se = (sign << 15) | e;
  out[8] = static_cast<uint8_t>(se);
  out[9] = static_cast<uint8_t>(se >> 8);
}

double ExtendedToDouble(const uint8_t in[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<uint64_t>(in[i]) << (8 * i);
  uint32_t se = static_cast<uint32_t>(in[8]) | static_cast<uint32_t>(in[9]) << 8;
  bool negative = (se >> 15) != 0;
  int32_t e = static_cast<int32_t>(se & 0x7FFF);
  double r;
  if (e == 0x7FFF) {
    r = (mant & ~(uint64_t{1} << 63)) == 0 ? HUGE_VAL : std::nan("");
  } else if (mant == 0) {
    r = 0.0;
  } else {
    // value = mant * 2^(e - 16383 - 63); the integer conversion rounds to 53 bits, half to even
    int32_t shift = (e == 0 ? 1 : e) - 16383 - 63;
    r = std::ldexp(static_cast<double>(mant), shift);
  }
  return negative ? -r : r;
}

// ---------------------------------------------------------------- text lists

std::string JoinTextList(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

std::vector<std::string> SplitTextList(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0, start = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// ---------------------------------------------------------------- writer

TValueWriter::~TValueWriter() {
  try {
    Flush();
  } catch (...) {
  }
}

void TValueWriter::Flush() {
  if (FUsed) FStream.WriteBuffer(FBuffer, static_cast<int64_t>(FUsed));
  FUsed = 0;
}

void TValueWriter::WriteRaw(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  while (n > 0) {
    if (FUsed == sizeof(FBuffer)) Flush();
    size_t k = std::min(n, sizeof(FBuffer) - FUsed);
    std::memcpy(FBuffer + FUsed, b, k);
    FUsed += k;
    b += k;
    n -= k;
  }
}

namespace {
template <class T>
void PutLE(TValueWriter& w, T v) {
  uint8_t b[sizeof(T)];
  auto u = static_cast<std::make_unsigned_t<T>>(v);
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  w.WriteRaw(b, sizeof(T));
}
void PutTag(TValueWriter& w, uint8_t tag) { w.WriteRaw(&tag, 1); }
}  // namespace

void TValueWriter::WriteInteger(int64_t v) {
  if (v >= -128 && v <= 127) {
    PutTag(*this, vaInt8);
    PutLE<int8_t>(*this, static_cast<int8_t>(v));
  } else if (v >= -32768 && v <= 32767) {
    PutTag(*this, vaInt16);
    PutLE<int16_t>(*this, static_cast<int16_t>(v));
  } else if (v >= INT32_MIN && v <= INT32_MAX) {
    PutTag(*this, vaInt32);
    PutLE<int32_t>(*this, static_cast<int32_t>(v));
  } else {
    PutTag(*this, vaInt64);
    PutLE<int64_t>(*this, v);
  }
}

void TValueWriter::WriteBoolean(bool b) { PutTag(*this, b ? vaTrue : vaFalse); }

void TValueWriter::WriteString(std::string_view s) {
  bool ascii = true;
  for (char c : s)
    if (static_cast<unsigned char>(c) > 127) ascii = false;
  if (!ascii) {
    PutTag(*this, vaUTF8String);
    PutLE<int32_t>(*this, static_cast<int32_t>(s.size()));
  } else if (s.size() <= 255) {
    PutTag(*this, vaString);
    PutLE<uint8_t>(*this, static_cast<uint8_t>(s.size()));
  } else {
    PutTag(*this, vaLString);
    PutLE<int32_t>(*this, static_cast<int32_t>(s.size()));
  }
  WriteRaw(s.data(), s.size());
}

void TValueWriter::WriteWideString(std::string_view s) {
  int32_t chars = Utf16Length(s);
  if (static_cast<int64_t>(s.size()) < 2 * static_cast<int64_t>(chars)) {
    WriteString(s);
    return;
  }
  PutTag(*this, vaWString);
  PutLE<int32_t>(*this, chars);
  for (char16_t unit : Utf8ToUtf16(s)) PutLE<uint16_t>(*this, static_cast<uint16_t>(unit));
}

void TValueWriter::WriteValue(const Variant& vin) {
  const Variant& v = vin.Deref();
  switch (v.VType()) {
    case varEmpty: PutTag(*this, vaNil); return;
    case varNull: PutTag(*this, vaNull); return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: WriteInteger(v.AsInt64()); return;
    case varSingle: {
      PutTag(*this, vaSingle);
      float f = v.RawSingle();
      WriteRaw(&f, 4);
      return;
    }
    case varDouble: {
      PutTag(*this, vaExtended);
      uint8_t e[10];
      DoubleToExtended(v.RawDouble(), e);
      WriteRaw(e, 10);
      return;
    }
    case varCurrency:
      PutTag(*this, vaCurrency);
      PutLE<int64_t>(*this, v.RawInt64());
      return;
    case varDate: {
      PutTag(*this, vaDate);
      double d = v.RawDouble();
      WriteRaw(&d, 8);
      return;
    }
    case varBoolean: WriteBoolean(v.RawBool()); return;
    case varLongWord:
    case varInt64: {
      int64_t x = v.RawInt64();
      if (x >= INT32_MIN && x <= INT32_MAX) {
        WriteInteger(x);
      } else {
        PutTag(*this, vaInt64);
        PutLE<int64_t>(*this, x);
      }
      return;
    }
    case varString: WriteString(v.TextView()); return;
    case varOleStr: WriteWideString(v.TextView()); return;
    default: throw EWriteError("Stream write error");
  }
}

void TValueWriter::WriteTextList(const std::vector<std::string>& lines) { WriteString(JoinTextList(lines)); }

// ---------------------------------------------------------------- reader

TValueReader::~TValueReader() {
  try {
    Finish();
  } catch (...) {
  }
}

void TValueReader::Finish() {
  if (FFinished) return;
  FFinished = true;
  if (FEnd > FPos) FStream.Seek(-static_cast<int64_t>(FEnd - FPos), classlib::soCurrent);
  FPos = FEnd = 0;
}

void TValueReader::Fail() const { throw EReadError("Stream read error"); }

uint8_t TValueReader::ReadByte() {
  if (FPos == FEnd) {
    FPos = 0;
    FEnd = static_cast<size_t>(FStream.Read(FBuffer, sizeof(FBuffer)));
    if (FEnd == 0) Fail();
  }
  return FBuffer[FPos++];
}

void TValueReader::ReadRaw(void* p, size_t n) {
  auto* b = static_cast<uint8_t*>(p);
  while (n > 0) {
    if (FPos == FEnd) {
      FPos = 0;
      FEnd = static_cast<size_t>(FStream.Read(FBuffer, sizeof(FBuffer)));
      if (FEnd == 0) Fail();
    }
    size_t k = std::min(n, FEnd - FPos);
    std::memcpy(b, FBuffer + FPos, k);
    FPos += k;
    b += k;
    n -= k;
  }
}

uint8_t TValueReader::PeekTag() {
  uint8_t t = ReadByte();
  --FPos;
  return t;
}

namespace {
template <class T>
T GetLE(TValueReader& r) {
  uint8_t b[sizeof(T)];
  r.ReadRaw(b, sizeof(T));
  std::make_unsigned_t<T> u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(b[i]) << (8 * i));
  return static_cast<T>(u);
}
}  // namespace

int32_t TValueReader::ReadInteger() {
  switch (ReadByte()) {
    case vaInt8: return GetLE<int8_t>(*this);
    case vaInt16: return GetLE<int16_t>(*this);
    case vaInt32: return GetLE<int32_t>(*this);
    default: Fail();
  }
}

bool TValueReader::ReadBoolean() {
  switch (ReadByte()) {
    case vaFalse: return false;
    case vaTrue: return true;
    default: Fail();
  }
}

namespace {
// A length must fit what the stream still holds: a damaged length never makes a huge allocation.
void CheckLength(int64_t n, classlib::TStream& s) {
  if (n < 0 || n > s.Size()) throw EReadError("Stream read error");
}
}  // namespace

std::string TValueReader::ReadString() {
  uint8_t tag = ReadByte();
  switch (tag) {
    case vaString: {
      uint8_t n = ReadByte();
      std::string s(n, '\0');
      ReadRaw(s.data(), n);
      return s;
    }
    case vaLString:
    case vaUTF8String: {
      int32_t n = GetLE<int32_t>(*this);
      CheckLength(n, FStream);
      std::string s(static_cast<size_t>(n), '\0');
      ReadRaw(s.data(), s.size());
      return s;
    }
    case vaWString: {
      int32_t n = GetLE<int32_t>(*this);
      CheckLength(static_cast<int64_t>(n) * 2, FStream);
      std::u16string w(static_cast<size_t>(n), u'\0');
      for (auto& c : w) c = static_cast<char16_t>(GetLE<uint16_t>(*this));
      return Utf16ToUtf8(w);
    }
    default: Fail();
  }
}

Variant TValueReader::ReadValue() {
  uint8_t tag = PeekTag();
  switch (tag) {
    case vaInt8: ReadByte(); return Variant(static_cast<int32_t>(GetLE<int8_t>(*this)));
    case vaInt16: ReadByte(); return Variant::Smallint(GetLE<int16_t>(*this));
    case vaInt32: ReadByte(); return Variant(GetLE<int32_t>(*this));
    case vaExtended: {
      ReadByte();
      uint8_t e[10];
      ReadRaw(e, 10);
      return Variant(ExtendedToDouble(e));
    }
    case vaSingle: {
      ReadByte();
      float f;
      ReadRaw(&f, 4);
      return Variant(static_cast<double>(f));
    }
    case vaString:
    case vaLString:
    case vaUTF8String: return Variant(ReadString());
    case vaWString: return Variant::OleStr(ReadString());
    case vaFalse: ReadByte(); return Variant(false);
    case vaTrue: ReadByte(); return Variant(true);
    case vaNil: ReadByte(); return Variant();
    case vaNull: ReadByte(); return Variant::Null();
    case vaCurrency: ReadByte(); return Variant::Currency(GetLE<int64_t>(*this));
    case vaDate: {
      ReadByte();
      double d;
      ReadRaw(&d, 8);
      return Variant::Date(d);
    }
    case vaInt64: ReadByte(); return Variant::Int64(GetLE<int64_t>(*this));
    default: Fail();
  }
}

std::vector<std::string> TValueReader::ReadTextList() { return SplitTextList(ReadString()); }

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

std::vector<TIdentEntry> ReadIdentList(TValueReader& r) {
  int32_t count = r.ReadInteger();
  std::vector<std::string> names = r.ReadTextList();
  if (count < 0 || static_cast<size_t>(count) != names.size()) {
    // an empty name list is written as an empty text; a single empty name as one line break
    Invalid();
  }
  std::vector<TIdentEntry> list(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    TIdentEntry& e = list[i];
    e.Name = names[i];
    e.Address = r.ReadInteger();
    e.Kind = r.ReadInteger();
    int32_t n = r.ReadInteger();
    e.ParamNames = r.ReadTextList();
    if (n < 0 || static_cast<size_t>(n) != e.ParamNames.size()) Invalid();
    for (int32_t k = 0; k < n; ++k) e.ParamModes.push_back(r.ReadInteger());
  }
  return list;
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
  TValueReader r(stream);
  int32_t first = r.ReadInteger();
  if (first == -1) {
    Version = r.ReadInteger();
    FrameSize = r.ReadInteger();
  } else {
    Version = 2;
    FrameSize = first;
  }
  LabelIdents = ReadIdentList(r);
  Idents = ReadIdentList(r);
  int32_t c = r.ReadInteger();
  if (c < 0) Invalid();
  Constants.clear();
  for (int32_t i = 0; i < c; ++i) Constants.push_back(r.ReadValue());
  int32_t l = r.ReadInteger();
  if (l < 0) Invalid();
  Labels.clear();
  for (int32_t i = 0; i < l; ++i) {
    TLabelEntry e;
    e.Referenced = r.ReadBoolean();
    e.Placed = r.ReadBoolean();
    e.Address = r.ReadInteger();
    Labels.push_back(e);
  }
  int32_t n = r.ReadInteger();
  if (n < 0) Invalid();
  Instructions.clear();
  for (int32_t i = 0; i < n; ++i) {
    TInstrRecord rec;
    rec.Opcode = r.ReadInteger();
    rec.A = r.ReadInteger();
    rec.B = r.ReadInteger();
    rec.Line = r.ReadInteger();
    rec.Char = r.ReadInteger();
    Instructions.push_back(rec);
  }
  r.Finish();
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
  TValueReader r(stream);
  int32_t c = r.ReadInteger();
  if (c < 0) Invalid();
  Constants.clear();
  for (int32_t i = 0; i < c; ++i) Constants.push_back(r.ReadValue());
  int32_t m = r.ReadInteger();
  if (m < 0) Invalid();
  Names.clear();
  for (int32_t i = 0; i < m; ++i) Names.push_back(r.ReadString());
  int32_t n = r.ReadInteger();
  if (n < 0 || static_cast<int64_t>(n) * 20 > stream.Size()) Invalid();
  Instructions.assign(static_cast<size_t>(n), TInstrRecord());
  for (auto& rec : Instructions) {
    rec.A = GetLE<int32_t>(r);
    rec.B = GetLE<int32_t>(r);
    rec.Opcode = GetLE<int32_t>(r);
    rec.Line = GetLE<int32_t>(r);
    rec.Char = GetLE<int32_t>(r);
  }
  GlobalCount = r.ReadInteger();
  InitStart = r.ReadInteger();
  r.Finish();
}

std::vector<uint8_t> TProgramImage::ToBytes() const {
  classlib::TMemoryStream ms;
  Write(ms);
  return ms.Bytes();
}

TProgramImage TProgramImage::FromBytes(const std::vector<uint8_t>& bytes) {
  classlib::TMemoryStream ms;
  if (!bytes.empty()) ms.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  ms.SetPosition(0);
  TProgramImage img;
  img.Read(ms);
  if (ms.Position() != ms.Size()) Invalid();
  return img;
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

void TCompiledProgram::LoadFromStream(classlib::TStream& stream) {
  try {
    Tables.Read(stream);
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    uint32_t n = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                 static_cast<uint32_t>(b[3]) << 24;
    if (static_cast<int64_t>(n) > stream.Size() - stream.Position()) Invalid();
    ImageBytes.assign(n, 0);
    if (n) stream.ReadBuffer(ImageBytes.data(), n);
    Image = TProgramImage::FromBytes(ImageBytes);
  } catch (const classlib::EStreamError&) {
    Invalid();
  }
  ValidateProgram(Tables, Image);
}

// ---------------------------------------------------------------- checks

namespace {

struct TWalk {
  std::vector<uint8_t> IsStart;  // instruction starts (not operand records)
  std::vector<int32_t> Enters;
};

TWalk WalkInstructions(const TProgramImage& image) {
  TWalk w;
  const auto& ins = image.Instructions;
  w.IsStart.assign(ins.size(), 0);
  size_t i = 0;
  while (i < ins.size()) {
    w.IsStart[i] = 1;
    const TInstrRecord& r = ins[i];
    const TOpcodeInfo* info = OpcodeInfo(r.Opcode);
    if (r.Opcode == opEnter) w.Enters.push_back(static_cast<int32_t>(i));
    int64_t records = 0;
    if (info) {
      if (info->Records == TOperandRecords::ON) {
        records = 1;
      } else if (info->Records == TOperandRecords::ORUN) {
        Invalid();  // routines of the scripter's fast table cannot travel in a saved program
      } else {
        int32_t n = PackedOperandCount(*info, r.A, r.B);
        if (n < 0 || n > 765) Invalid();  // at most 255 operand records follow an instruction
        records = OperandRecordCount(n);
      }
    }
    if (static_cast<int64_t>(i) + 1 + records > static_cast<int64_t>(ins.size())) Invalid();
    i += 1 + static_cast<size_t>(records);
  }
  return w;
}

}  // namespace

std::vector<TRoutineSpan> RoutineSpans(const TSymbolTables& tables, const TProgramImage& image) {
  TWalk w = WalkInstructions(image);
  std::vector<TRoutineSpan> spans;
  // the code before the first entry (the jump to the main block) has no frame of its own
  TRoutineSpan prologue;
  prologue.Enter = -1;
  prologue.End = w.Enters.empty() ? static_cast<int32_t>(image.Instructions.size()) : w.Enters.front();
  spans.push_back(prologue);
  for (size_t k = 0; k < w.Enters.size(); ++k) {
    TRoutineSpan s;
    s.Enter = w.Enters[k];
    s.End = k + 1 < w.Enters.size() ? w.Enters[k + 1] : static_cast<int32_t>(image.Instructions.size());
    const TInstrRecord& e = image.Instructions[static_cast<size_t>(s.Enter)];
    s.MaxLocal = e.A > 0 ? e.A : -1;
    if (e.B >= 0 && static_cast<size_t>(e.B) < tables.Idents.size())
      s.ParamCount = static_cast<int32_t>(tables.Idents[static_cast<size_t>(e.B)].ParamNames.size());
    spans.push_back(s);
  }
  return spans;
}

void ValidateProgram(const TSymbolTables& tables, const TProgramImage& image) {
  const auto& ins = image.Instructions;
  const int32_t count = static_cast<int32_t>(ins.size());
  if (count == 0) Invalid();
  if (image.GlobalCount < 0 || image.GlobalCount >= kByRefBase) Invalid();
  if (image.InitStart < 0 || image.InitStart >= count) Invalid();
  TWalk walk = WalkInstructions(image);
  if (!walk.IsStart[static_cast<size_t>(image.InitStart)]) Invalid();
  std::vector<uint8_t> isEnter(ins.size(), 0);
  for (int32_t e : walk.Enters) isEnter[static_cast<size_t>(e)] = 1;

  // identifiers
  for (const auto& id : tables.Idents) {
    if (id.ParamModes.size() != id.ParamNames.size()) Invalid();
    for (int32_t m : id.ParamModes)
      if (m < 0 || m > 2) Invalid();
    if (id.Kind == 1 || id.Kind == 2) {
      if (id.Address != 0 && (id.Address < 0 || id.Address >= count || !isEnter[static_cast<size_t>(id.Address)]))
        Invalid();
    } else if (id.Kind != 0) {
      Invalid();
    }
  }
  for (const auto& l : tables.Labels)
    if (l.Address < 0 || l.Address > count) Invalid();

  std::vector<TRoutineSpan> spans = RoutineSpans(tables, image);
  for (const TRoutineSpan& s : spans) {
    if (s.Enter >= 0) {
      const TInstrRecord& e = ins[static_cast<size_t>(s.Enter)];
      if (e.A < 0 || e.A >= kByRefBase) Invalid();
      if (e.B < -1 || e.B >= static_cast<int32_t>(tables.Idents.size())) Invalid();
      if (e.B >= 0 && tables.Idents[static_cast<size_t>(e.B)].Kind == 0) Invalid();
    }
    auto slotOk = [&](int32_t a) {
      if (a >= kGlobalBase) return a - kGlobalBase < image.GlobalCount;
      if (a >= kByRefBase) return a - kByRefBase >= 1 && a - kByRefBase <= s.ParamCount;
      return a >= -(s.ParamCount + 1) && a <= s.MaxLocal;
    };
    auto targetOk = [&](int32_t t, bool fromPrologueToEntry) {
      if (t < 0 || t >= count || !walk.IsStart[static_cast<size_t>(t)]) return false;
      if (s.Enter < 0) return fromPrologueToEntry ? isEnter[static_cast<size_t>(t)] != 0 || t < s.End : t < s.End;
      return t >= s.Enter && t < s.End;
    };
    auto check = [&](TOperandKind k, int32_t v, int32_t opcode) {
      switch (k) {
        case TOperandKind::S:
          if (opcode == opRaise && v == -1) return true;
          return slotOk(v);
        case TOperandKind::C: return v >= 0 && static_cast<size_t>(v) < image.Constants.size();
        case TOperandKind::T:
          if (opcode == opCall) return v >= 0 && v < count && isEnter[static_cast<size_t>(v)] != 0;
          return targetOk(v, opcode == opJump || opcode == opJumpDirect);
        case TOperandKind::K: return v >= 0 && v <= 100000;
        case TOperandKind::M: return v >= 0 && static_cast<size_t>(v) < image.Names.size();
        case TOperandKind::R: return false;
        default: return true;
      }
    };
    int32_t i = s.Enter < 0 ? 0 : s.Enter;
    while (i < s.End) {
      const TInstrRecord& r = ins[static_cast<size_t>(i)];
      const TOpcodeInfo* info = OpcodeInfo(r.Opcode);
      if (!info) {  // refused when it runs, not here
        ++i;
        continue;
      }
      if (info->Number != opEnter) {
        if (!check(info->A, r.A, info->Number)) Invalid();
        if (!check(info->B, r.B, info->Number)) Invalid();
      }
      // a reference may live only in a slot of the frame that it cannot outlive
      if (info->Number == opMakeRef && (r.A < 0 || r.A > s.MaxLocal)) Invalid();
      int32_t records = 0;
      if (info->Records == TOperandRecords::ON) {
        records = 1;
        if (i + 1 >= s.End || !slotOk(ins[static_cast<size_t>(i) + 1].A)) Invalid();
      } else {
        int32_t n = PackedOperandCount(*info, r.A, r.B);
        records = OperandRecordCount(n);
        for (int32_t k = 0; k < n; ++k) {
          const TInstrRecord& rec = ins[static_cast<size_t>(i + 1 + k / 3)];
          int32_t v = k % 3 == 0 ? rec.Opcode : k % 3 == 1 ? rec.A : rec.B;
          bool ok;
          if (info->Records == TOperandRecords::ODIM) ok = true;
          else if (info->Records == TOperandRecords::OCALL && k == 0) ok = v >= 0 && static_cast<size_t>(v) < image.Names.size();
          else ok = slotOk(v);
          if (!ok) Invalid();
        }
      }
      if (i + records >= s.End && records > 0) Invalid();
      i += 1 + records;
    }
  }
}

}  // namespace script
