/*
 * Reads a form, written as text or as binary, into a tree of TFormObject, and builds live
 * components from such a tree. ParseForm chooses the parser by the first four bytes; both parsers
 * fill the same tree types, with Place counted in lines for text and in bytes for binary.
 * ReadComponentTree then works on a root that exists already: it sets properties and makes
 * children in file order, holds back references to components until every component is there, and
 * calls Loaded last. Both parsers keep only views and references to their input, so the data and
 * the file name must outlive the parse.
 */
#include "classlib/form_reader.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>
#include <variant>

#include "classlib/collection.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "classlib/utf16.h"
#include "classlib/value_stream.h"

namespace classlib {

QL_DEFINE_CLASS(EFormError, EReadError)

namespace {

// Deeper nesting than any real form needs; a hostile file must not exhaust the stack.
constexpr int kMaxDepth = 200;

// Keywords match in either case, so "OBJECT" opens an object as "object" does.
bool IsKeyword(const std::string& s, const char* kw) { return SameText(s, kw); }

// ---------------------------------------------------------------------------------------------------------
// Text form

enum class TTok { End, Ident, Integer, Float, String, Symbol };

// A recursive descent parser with one token of lookahead. FTok, FValue and FTokLine describe the
// current token and FPos stands just behind it. Each Parse method is entered with its first token
// current and returns with the token behind its construct current; a method that breaks this puts
// its callers out of step.
class TTextParser {
 public:
  // The first token is read here, so a malformed start of the text already raises from the
  // constructor.
  TTextParser(std::string_view text, const std::string& fileName) : FText(text), FFile(fileName) { Next(); }

  // One root object is the whole file: anything but blanks behind its "end" is an error.
  TFormObject ParseRoot() {
    TFormObject o = ParseObject(0);
    if (FTok != TTok::End) Fail("End of file expected");
    return o;
  }

 private:
  // Reports the line on which the current token began, not the one reached: a bad digit on the
  // third line of a "{" block is reported at the line of the "{".
  [[noreturn]] void Fail(const std::string& message) const {
    throw EFormError(FFile + "(" + std::to_string(FTokLine) + "): " + message);
  }

  // "\r" counts as a blank and only "\n" as a line, so files with CRLF ends keep right line
  // numbers.
  void SkipBlanks() {
    while (FPos < FText.size()) {
      char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
      } else if (!(c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')) {
        break;
      }
      ++FPos;
    }
  }

  // Reads #N after the '#'; N decimal or $hex, a character code (UTF-8 encoded).
  void ReadCharCode(std::string& out) {
    // The range is tested after each digit, so v is at most 0x10FFFF before the next
    // multiplication and 32 bits cannot overflow, however many digits follow.
    uint32_t v = 0;
    bool any = false;
    if (FPos < FText.size() && FText[FPos] == '$') {
      ++FPos;
      while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) {
        char c = FText[FPos++];
        // Setting bit 0x20 turns "A".."F" into "a".."f". For $1F, v is 1 after the first digit and
        // 1 * 16 + 15 = 31 after the second.
        v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
        any = true;
        if (v > 0x10FFFF) Fail("Invalid character code");
      }
    } else {
      while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
        v = v * 10 + static_cast<uint32_t>(FText[FPos++] - '0');
        any = true;
        if (v > 0x10FFFF) Fail("Invalid character code");
      }
    }
    // A "#" or "#$" without a digit behind it ends here; zero itself is accepted as a code because
    // a digit was seen.
    if (!any) Fail("Invalid character code");
    AppendUtf8(out, v);
  }

  // Reads the next token into FTok and FValue. FTokLine is taken after the blanks and before the
  // token, so it names the token's own line. FValue is overwritten, so callers copy what they need
  // before they call this.
  void Next() {
    SkipBlanks();
    FTokLine = FLine;
    FValue.clear();
    if (FPos >= FText.size()) {
      FTok = TTok::End;
      return;
    }
    char c = FText[FPos];
    // Dots belong to the identifier: "Font.Name" is one token, and the builder takes the path
    // apart later. A dot cannot come first, which ParseProperty relies on.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = FPos;
      while (FPos < FText.size() &&
             (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_' || FText[FPos] == '.'))
        ++FPos;
      FValue.assign(FText.substr(b, FPos - b));
      FTok = TTok::Ident;
      return;
    }
    if (c == '\'' || c == '#') {
      // adjacent quoted parts and character codes make one string
      while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
        // The text 'It''s'#33 gives It's! as one token. A blank between two parts ends the string;
        // longer texts are joined with "+" in ParseValue.
        if (FText[FPos] == '#') {
          ++FPos;
          ReadCharCode(FValue);
          continue;
        }
        ++FPos;
        for (;;) {
          // A quoted part must close on its own line. This also keeps FLine right, since no line
          // break is passed over inside a string.
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r') Fail("Unterminated string");
          if (FText[FPos] == '\'') {
            // Two quotes stand for one quote in the text; a single one closes the part.
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              FValue += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          FValue += FText[FPos++];
        }
      }
      FTok = TTok::String;
      return;
    }
    // The scan is loose and ParseNumber checks the form: "1.2.3" passes here as a Float and a lone
    // "$" as an Integer, and both are refused there. A minus sign is a symbol of its own.
    if (c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
      size_t b = FPos;
      bool hex = c == '$';
      if (hex) ++FPos;
      bool isFloat = false;
      while (FPos < FText.size()) {
        char d = FText[FPos];
        if (hex ? std::isxdigit(static_cast<unsigned char>(d)) : std::isdigit(static_cast<unsigned char>(d))) {
          ++FPos;
        } else if (!hex && (d == '.' || d == 'e' || d == 'E')) {
          isFloat = true;
          ++FPos;
          // A sign belongs to the number only straight after the exponent letter, so 1e-5 is one
          // token.
          if ((d == 'e' || d == 'E') && FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
        } else {
          break;
        }
      }
      FValue.assign(FText.substr(b, FPos - b));
      FTok = isFloat ? TTok::Float : TTok::Integer;
      // Without this test "12px" would fall apart into a number and a name, and the error would
      // show up later as something else.
      if (FPos < FText.size() && (std::isalpha(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_'))
        Fail("Invalid number " + FValue + FText[FPos]);
      return;
    }
    // Any other character becomes a symbol, also those the grammar has no use for; the parse
    // methods refuse them where they stand.
    FValue.assign(1, c);
    ++FPos;
    FTok = TTok::Symbol;
  }

  bool IsSymbol(char c) const { return FTok == TTok::Symbol && FValue[0] == c; }
  void Expect(char c) {
    if (!IsSymbol(c)) Fail(std::string("'") + c + "' expected");
    Next();
  }
  // what names the expected thing in the error message. The value is copied before Next overwrites
  // it.
  std::string ExpectIdent(const char* what) {
    if (FTok != TTok::Ident) Fail(std::string(what) + " expected");
    std::string s = FValue;
    Next();
    return s;
  }

  // Reads "object Name: Class" or "object Class" up to its "end". Properties and children may be
  // mixed in the text but go into two lists, so their order relative to each other is not kept.
  TFormObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail("Objects nested too deeply");
    TFormObject o;
    o.Place = FTokLine;
    if (FTok != TTok::Ident) Fail("'object' expected");
    if (IsKeyword(FValue, "inherited")) {
      o.Inherited = true;
    } else if (IsKeyword(FValue, "inline")) {
      o.Inline = true;
    } else if (!IsKeyword(FValue, "object")) {
      Fail("'object' expected");
    }
    Next();
    // Whether this is the name or the class is known only when the next token is seen: with a ":"
    // it is the name, without one the class.
    std::string first = ExpectIdent("Class name");
    if (IsSymbol(':')) {
      Next();
      o.Name = first;
      o.ClassName = ExpectIdent("Class name");
    } else {
      o.ClassName = first;
    }
    if (IsSymbol('[')) {  // the child position; order is taken from the file itself
      Next();
      if (FTok != TTok::Integer) Fail("Number expected");
      Next();
      Expect(']');
    }
    for (;;) {
      if (FTok == TTok::End) Fail("'end' expected");
      if (FTok != TTok::Ident) Fail("Property name expected");
      if (IsKeyword(FValue, "end")) {
        Next();
        return o;
      }
      // These words open a child wherever a property could begin, so no property can bear one of
      // them as its whole name.
      if (IsKeyword(FValue, "object") || IsKeyword(FValue, "inherited") || IsKeyword(FValue, "inline")) {
        o.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      o.Properties.push_back(ParseProperty(depth));
    }
  }

  // Entered with an identifier current, so the name has at least one character and back() is
  // valid. The test refuses "Font." and "Font..Name", so the builder finds no empty part when it
  // splits the name at its dots.
  TFormProperty ParseProperty(int depth) {
    TFormProperty p;
    p.Place = FTokLine;
    p.Name = FValue;
    if (p.Name.back() == '.' || p.Name.find("..") != std::string::npos) Fail("Invalid property name " + p.Name);
    Next();
    Expect('=');
    p.Value = ParseValue(depth);
    return p;
  }

  // Entered with the number current; negative says that a "-" was read before it.
  TFormValue ParseNumber(bool negative) {
    TFormValue v;
    std::string text = FValue;
    if (FTok == TTok::Float) {
      v.Kind = TFormValue::fvFloat;
      // A form file reads alike in every locale: "." is its decimal point.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v.Float);
      if (end != text.data() + text.size() || error != std::errc()) Fail("Invalid number " + text);
      if (negative) v.Float = -v.Float;
    } else {
      v.Kind = TFormValue::fvInteger;
      bool hex = text[0] == '$';
      errno = 0;
      unsigned long long u = std::strtoull(text.c_str() + (hex ? 1 : 0), nullptr, hex ? 16 : 10);
      // ERANGE catches more than 64 bits; the size test catches a "$" without digits, which
      // strtoull would read as 0.
      if (errno == ERANGE || (hex && text.size() == 1)) Fail("Invalid number " + text);
      if (hex) {
        // hex literals are bit patterns: $FFFFFFFF is -1 in 32 bits, wider values keep their 64 bits
        v.Integer = u <= 0xFFFFFFFFull ? static_cast<int32_t>(static_cast<uint32_t>(u)) : static_cast<int64_t>(u);
      } else {
        // The negative side reaches one further. For -9223372036854775808, u is 2^63, one above
        // INT64_MAX, and is allowed only with the sign.
        if (u > static_cast<unsigned long long>(INT64_MAX) + (negative ? 1 : 0)) Fail("Invalid number " + text);
        v.Integer = static_cast<int64_t>(u);
      }
      // The subtraction is done unsigned because negating the lowest int64_t would overflow: 0 -
      // 2^63 wraps to 2^63, which is that lowest value again. A hex pattern is negated after its
      // conversion, so -$FFFFFFFF is 1.
      if (negative) v.Integer = static_cast<int64_t>(0ull - static_cast<uint64_t>(v.Integer));
    }
    Next();
    return v;
  }

  // depth goes on counting from the enclosing object, so nested objects, lists and collections
  // together share the one limit on recursion.
  TFormValue ParseValue(int depth) {
    if (depth > kMaxDepth) Fail("Values nested too deeply");
    TFormValue v;
    switch (FTok) {
      case TTok::Integer:
      case TTok::Float: return ParseNumber(false);
      case TTok::String:
        v.Kind = TFormValue::fvString;
        v.Text = FValue;
        Next();
        // Joined strings may stand on separate lines, since Next passes over line breaks.
        while (IsSymbol('+')) {
          Next();
          if (FTok != TTok::String) Fail("String expected");
          v.Text += FValue;
          Next();
        }
        return v;
      case TTok::Ident:
        v.Kind = TFormValue::fvIdent;
        v.Text = FValue;
        Next();
        return v;
      case TTok::Symbol: break;
      case TTok::End: Fail("Property value expected");
    }
    char c = FValue[0];
    if (c == '-') {
      Next();
      if (FTok != TTok::Integer && FTok != TTok::Float) Fail("Number expected");
      return ParseNumber(true);
    }
    if (c == '[') {
      v.Kind = TFormValue::fvSet;
      Next();
      if (!IsSymbol(']')) {
        // "[]" is the empty set; a comma must be followed by another member, so "[a,]" is refused.
        for (;;) {
          v.Set.push_back(ExpectIdent("Set member"));
          if (IsSymbol(']')) break;
          Expect(',');
        }
      }
      Next();
      return v;
    }
    if (c == '(') {
      v.Kind = TFormValue::fvList;
      Next();
      // List values stand side by side without commas: ('a' 'b') holds two strings, ('a' + 'b')
      // one.
      while (!IsSymbol(')')) {
        if (FTok == TTok::End) Fail("')' expected");
        v.List.push_back(ParseValue(depth + 1));
      }
      Next();
      return v;
    }
    if (c == '<') {
      v.Kind = TFormValue::fvCollection;
      Next();
      // An item holds only properties and ends with its own "end". The end of the text is no
      // identifier, so an unclosed collection fails instead of looping.
      while (!IsSymbol('>')) {
        if (FTok != TTok::Ident || !IsKeyword(FValue, "item")) Fail("'item' expected");
        Next();
        if (IsSymbol('[')) {  // the item's order index
          Next();
          if (FTok != TTok::Integer) Fail("Number expected");
          Next();
          Expect(']');
        }
        std::vector<TFormProperty> item;
        for (;;) {
          if (FTok != TTok::Ident) Fail("'end' expected");
          if (IsKeyword(FValue, "end")) break;
          item.push_back(ParseProperty(depth + 1));
        }
        Next();
        v.Items.push_back(std::move(item));
      }
      Next();
      return v;
    }
    if (c == '{') {
      // binary data: hex digits, blanks and line breaks between them
      v.Kind = TFormValue::fvBinary;
      // The digits are read straight from FText because the tokenizer would refuse data such as
      // 4D5A as a bad number. hi keeps the first digit of a pair and is -1 between pairs: "4D 5A"
      // gives the two bytes 0x4D and 0x5A, and blanks may even split a pair.
      int hi = -1;
      for (;;) {
        if (FPos >= FText.size()) Fail("'}' expected");
        char h = FText[FPos++];
        if (h == '}') break;
        if (h == '\n') {
          // SkipBlanks does not see these line breaks, so they are counted here; otherwise later
          // errors would name too low a line.
          ++FLine;
          continue;
        }
        if (h == ' ' || h == '\t' || h == '\r') continue;
        if (!std::isxdigit(static_cast<unsigned char>(h))) Fail("Invalid binary value");
        int d = std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (h | 0x20) - 'a' + 10;
        if (hi < 0) {
          hi = d;
        } else {
          v.Text += static_cast<char>(hi * 16 + d);
          hi = -1;
        }
      }
      // A digit left without its partner means that half a byte is missing.
      if (hi >= 0) Fail("Invalid binary value");
      Next();
      return v;
    }
    Fail("Invalid property value");
  }

  std::string_view FText;
  const std::string& FFile;
  size_t FPos = 0;
  int64_t FLine = 1;
  // FLine runs ahead with FPos; this one stays at the start of the current token and gives both
  // Place and the line in errors.
  int64_t FTokLine = 1;
  TTok FTok = TTok::End;
  std::string FValue;
};

// ---------------------------------------------------------------------------------------------------------
// Binary form

enum : uint8_t { vaList = 0x01, vaIdent = 0x07, vaBinary = 0x0A, vaSet = 0x0B, vaCollection = 0x0E };

// Reads the binary form with FPos as its only state, looking ahead by one byte with Peek. The
// invariant is FPos <= FData.size(): the differences FData.size() - FPos are unsigned and would
// wrap if it were broken. The reading methods are public so that the valuecodec functions can take
// the parser as their source.
class TBinaryParser {
 public:
  TBinaryParser(std::string_view bytes, const std::string& fileName) : FData(bytes), FFile(fileName) {}

  // The interface valuecodec expects.
  uint8_t ReadByte() {
    if (FPos >= FData.size()) Fail("Unexpected end of file");
    return static_cast<uint8_t>(FData[FPos++]);
  }
  void ReadRaw(void* p, size_t n) {
    // Compared with what is left rather than as FPos + n, since such a sum could overflow for a
    // huge n.
    if (n > FData.size() - FPos) Fail("Unexpected end of file");
    std::memcpy(p, FData.data() + FPos, n);
    FPos += n;
  }
  // The sign is tested first; a negative length would become a huge number in the cast.
  bool LengthFits(int64_t n) const { return n >= 0 && static_cast<uint64_t>(n) <= FData.size() - FPos; }
  // valuecodec's only failure here: a text longer than what is left of the file.
  [[noreturn]] void ReadFailure() const { Fail("Unexpected end of file"); }

  TFormObject ParseRoot() {
    if (!IsBinaryForm(FData)) Fail("Invalid stream format");
    // Steps over the four signature bytes that were just checked.
    FPos = 4;
    TFormObject o = ParseObject(0);
    if (FPos != FData.size()) Fail("End of file expected");
    return o;
  }

 private:
  // The offset is where reading stands now. Callers that have already passed the offending byte
  // set FPos back first, so that the message points at it.
  [[noreturn]] void Fail(const std::string& message) const {
    throw EFormError(FFile + "(offset " + std::to_string(FPos) + "): " + message);
  }

  uint8_t Peek() {
    if (FPos >= FData.size()) Fail("Unexpected end of file");
    return static_cast<uint8_t>(FData[FPos]);
  }

  // One length byte, then up to 255 bytes of text. A length of zero gives an empty string, which
  // ends a set and stands for a missing name.
  std::string ShortString() {
    uint8_t n = ReadByte();
    std::string s(n, '\0');
    ReadRaw(s.data(), n);
    return s;
  }

  // The caller has read the tag already; it decides how many bytes follow.
  int64_t Integer(uint8_t tag) {
    switch (tag) {
      case vaInt8: return valuecodec::GetLE<int8_t>(*this);
      case vaInt16: return valuecodec::GetLE<int16_t>(*this);
      case vaInt32: return valuecodec::GetLE<int32_t>(*this);
      case vaInt64: return valuecodec::GetLE<int64_t>(*this);
      default: Fail("Integer expected");
    }
  }

  // The layout is an optional prefix byte, class name, name, properties up to a zero byte, then
  // children up to another zero byte.
  TFormObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail("Objects nested too deeply");
    TFormObject o;
    o.Place = static_cast<int64_t>(FPos);
    uint8_t prefix = Peek();
    // A byte from 0xF0 up is a prefix, any other the length of the class name, so a class name
    // without a prefix has at most 239 bytes. The low bits are flags: 0xF3 marks an inherited
    // object and says that its position follows.
    if ((prefix & 0xF0) == 0xF0) {
      ++FPos;
      o.Inherited = prefix & 0x01;
      o.Inline = prefix & 0x04;
      if (prefix & 0x02) Integer(ReadByte());  // the child position; order is taken from the stream
    }
    o.ClassName = ShortString();
    if (o.ClassName.empty()) Fail("Class name expected");
    o.Name = ShortString();
    // A zero byte where a name would begin is an empty name and ends the list. Peek leaves a
    // length byte that is not zero in place for ShortString.
    while (Peek() != 0) {
      TFormProperty p;
      p.Place = static_cast<int64_t>(FPos);
      p.Name = ShortString();
      p.Value = ParseValue(depth);
      o.Properties.push_back(std::move(p));
    }
    ++FPos;
    while (Peek() != 0) o.Children.push_back(ParseObject(depth + 1));
    ++FPos;
    return o;
  }

  // Constants with a tag of their own become identifiers, as the words True or nil do in the text
  // form, so the builder needs no second case for them.
  TFormValue Ident(const char* s) {
    TFormValue v;
    v.Kind = TFormValue::fvIdent;
    v.Text = s;
    return v;
  }

  TFormValue ParseValue(int depth) {
    if (depth > kMaxDepth) Fail("Values nested too deeply");
    TFormValue v;
    // Kept so that a case can go back to the tag, for a decoder that reads it itself or for an
    // error offset.
    size_t at = FPos;
    uint8_t tag = ReadByte();
    switch (tag) {
      case vaNull: return Ident("Null");
      case vaNil: return Ident("nil");
      case vaFalse: return Ident("False");
      case vaTrue: return Ident("True");
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        v.Kind = TFormValue::fvInteger;
        v.Integer = Integer(tag);
        return v;
      case vaExtended: {
        uint8_t b[10];
        ReadRaw(b, 10);
        v.Kind = TFormValue::fvFloat;
        v.Float = ExtendedToDouble(b);
        return v;
      }
      case vaSingle: {
        // The bits are read as an integer and then copied into the float, which keeps the value
        // unchanged; a plain conversion would turn the bit pattern into a number.
        uint32_t u = valuecodec::GetLE<uint32_t>(*this);
        float f;
        std::memcpy(&f, &u, 4);
        v.Kind = TFormValue::fvFloat;
        v.Float = f;
        return v;
      }
      // A date is stored as a double and becomes an ordinary float value; the tree does not record
      // that it was a date.
      case vaDate: {
        uint64_t u = valuecodec::GetLE<uint64_t>(*this);
        v.Kind = TFormValue::fvFloat;
        std::memcpy(&v.Float, &u, 8);
        return v;
      }
      // Currency is a whole number of ten-thousandths: 12500 is 1.25.
      case vaCurrency:
        v.Kind = TFormValue::fvFloat;
        v.Float = static_cast<double>(valuecodec::GetLE<int64_t>(*this)) / 10000.0;
        return v;
      case vaString:
      case vaLString:
      case vaUTF8String:
      case vaWString:
        // DecodeString is handed the value from its tag on, since the tag tells it which kind of
        // string follows.
        FPos = at;
        v.Kind = TFormValue::fvString;
        v.Text = valuecodec::DecodeString(*this);
        return v;
      case vaIdent:
        v.Kind = TFormValue::fvIdent;
        v.Text = ShortString();
        if (v.Text.empty()) Fail("Identifier expected");
        return v;
      case vaBinary: {
        int64_t n = valuecodec::GetLE<int32_t>(*this);
        // A negative length or one beyond the end of the data is refused before the cast and the
        // copy.
        if (!LengthFits(n)) Fail("Unexpected end of file");
        v.Kind = TFormValue::fvBinary;
        v.Text.assign(FData.substr(FPos, static_cast<size_t>(n)));
        FPos += static_cast<size_t>(n);
        return v;
      }
      case vaSet:
        v.Kind = TFormValue::fvSet;
        // Member names follow one another until an empty one.
        for (;;) {
          std::string m = ShortString();
          if (m.empty()) break;
          v.Set.push_back(std::move(m));
        }
        return v;
      case vaList:
        v.Kind = TFormValue::fvList;
        while (Peek() != vaNull) v.List.push_back(ParseValue(depth + 1));
        // vaNull closes the list and so cannot be an element of it. The same byte closes a
        // collection.
        ++FPos;
        return v;
      case vaCollection:
        v.Kind = TFormValue::fvCollection;
        while (Peek() != vaNull) {
          uint8_t t = Peek();
          // The index is dropped, but its bytes must be read to reach the vaList that opens the
          // item.
          if (t == vaInt8 || t == vaInt16 || t == vaInt32) Integer(ReadByte());  // order index
          if (ReadByte() != vaList) {
            // Goes back to the byte that was no vaList, so that the error names its offset.
            --FPos;
            Fail("Collection item expected");
          }
          std::vector<TFormProperty> item;
          while (Peek() != 0) {
            TFormProperty p;
            p.Place = static_cast<int64_t>(FPos);
            p.Name = ShortString();
            p.Value = ParseValue(depth + 1);
            item.push_back(std::move(p));
          }
          ++FPos;
          v.Items.push_back(std::move(item));
        }
        ++FPos;
        return v;
      default:
        FPos = at;
        Fail("Invalid property value");
    }
  }

  std::string_view FData;
  const std::string& FFile;
  size_t FPos = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Building components

class TTreeBuilder {
 public:
  // events may be null; event properties are then checked but not recorded. A builder serves one
  // Build only, since its lists are never emptied.
  TTreeBuilder(TComponent* root, const std::string& fileName, bool binary, std::vector<TFormEventName>* events)
      : FRoot(root), FFile(fileName), FBinary(binary), FEvents(events) {}

  // Sets up the root, fills the tree depth first, and then resolves the references. The rollback
  // covers all of this.
  void Build(const TFormObject& tree) {
    try {
      FRoot->SetLoading(true);
      if (!tree.Name.empty()) FRoot->SetName(tree.Name);
      FLoaded.push_back(FRoot);
      Fill(FRoot, tree);
      // References wait until the whole tree exists, so a component may name one that comes later
      // in the file. The root can be a target too, and its own name is compared first.
      for (const TFixup& f : FFixups) {
        TComponent* c = SameText(f.Target, FRoot->Name()) ? FRoot : FRoot->FindComponent(f.Target);
        if (!c) Fail(f.Place, "Error reading " + f.Where + ": Component " + f.Target + " not found");
        Assign(f.Object, *f.Member, f.Place, f.Where, TPropValue(static_cast<TObject*>(c)));
      }
    } catch (...) {
      // nothing half-built stays: free what the file made, leave the root as it came
      for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
      FRoot->SetLoading(false);
      if (FEvents) FEvents->resize(FEventsBefore);
      throw;
    }
    // Called only when all properties and references are set, in the order in which the file names
    // the components, a parent before its children.
    for (TComponent* c : FLoaded) c->Loaded();
  }

  // The number of entries in events before Build, to which a failure cuts the list back. It must
  // be set before Build, or a failure would also drop entries the caller had already.
  size_t FEventsBefore = 0;

 private:
  // A reference still to be set. Object is the one that owns Member, which for a dotted name or a
  // collection item is not the component itself; Place and Where are kept for the error message.
  struct TFixup {
    TObject* Object;
    const TPublishedMember* Member;
    std::string Target;
    int64_t Place;
    std::string Where;
  };

  [[noreturn]] void Fail(int64_t place, const std::string& message) const {
    throw EFormError(FFile + (FBinary ? "(offset " : "(") + std::to_string(place) + "): " + message);
  }

  // The component's own properties come first, then each child with everything below it. The
  // recursion is as deep as the tree, which the parsers have limited.
  void Fill(TComponent* c, const TFormObject& o) {
    for (const TFormProperty& p : o.Properties) SetProperty(c, p);
    for (const TFormObject& child : o.Children) {
      TComponent* made = nullptr;
      if (child.Inherited || child.Inline) {
        // the ancestor's file made it already; this file only changes it
        made = FRoot->FindComponent(child.Name);
        if (!made) Fail(child.Place, "Ancestor for '" + child.Name + "' not found");
      } else {
        // The class must be known, be able to create an object, and descend from TComponent; the
        // last makes the static_cast below valid.
        const TClass* cls = FindClass(child.ClassName);
        if (!cls || !cls->Factory || !cls->InheritsFrom(TComponent::StaticClass()))
          Fail(child.Place, "Class " + child.ClassName + " not found");
        // References and inherited objects are looked up by name, so a name may occur only once.
        // Children without a name are exempt.
        if (!child.Name.empty() && FRoot->FindComponent(child.Name))
          Fail(child.Place, "A component named " + child.Name + " already exists");
        made = static_cast<TComponent*>(cls->Create());
        // Recorded before anything else is done with it, so that a failure in SetName or later
        // still frees it.
        FCreated.push_back(made);
        made->SetName(child.Name);
        // Every new component is inserted into the root, however deep it lies, while c becomes its
        // parent. One search on the root can therefore find a component at any level.
        FRoot->InsertComponent(made);
      }
      made->SetLoading(true);
      try {
        made->SetParentComponent(c);  // a control refuses a parent that is no window
      } catch (const Exception& e) {
        Fail(child.Place, e.Message());
      }
      FLoaded.push_back(made);
      Fill(made, child);
    }
  }

  // The one place where a member's setter is called, so that its exceptions come out as EFormError
  // with the file, the place and the property's path.
  void Assign(TObject* obj, const TPublishedMember& m, int64_t place, const std::string& where, const TPropValue& v) {
    try {
      m.Set(obj, v);
    } catch (const Exception& e) {
      Fail(place, "Error reading " + where + ": " + e.Message());
    } catch (const std::bad_variant_access&) {
      // a value of a kind the member does not take
      Fail(place, "Error reading " + where + ": Invalid property value");
    }
  }

  // Replaces the lines rather than adding to them. It serves both "Lines.Strings = (...)" and
  // "Lines = (...)".
  void SetLines(TStrings* lines, const TFormProperty& p, const std::string& where) {
    if (p.Value.Kind != TFormValue::fvList) Fail(p.Place, "Error reading " + where + ": Invalid property value");
    lines->Clear();
    for (const TFormValue& item : p.Value.List) {
      if (item.Kind != TFormValue::fvString) Fail(p.Place, "Error reading " + where + ": Invalid property value");
      lines->Add(item.Text);
    }
  }

  // A list or a collection for the object a member holds; false when the value is neither.
  bool SetStructured(TObject* held, const TFormProperty& p, const std::string& where) {
    const TFormValue& v = p.Value;
    if (v.Kind == TFormValue::fvList) {
      if (held && held->InheritsFrom(TStrings::StaticClass())) {
        SetLines(static_cast<TStrings*>(held), p, where);
        return true;
      }
      // dynamic_cast gives null for a null held, so a member without an object ends in the same
      // error as one of an unfit class.
      auto* list = dynamic_cast<IFormList*>(held);
      if (!list) Fail(p.Place, "Error reading " + where + ": Invalid property value");
      try {
        list->ReadFormList(v.List);
      } catch (const Exception& e) {
        Fail(p.Place, "Error reading " + where + ": " + e.Message());
      }
      return true;
    }
    if (v.Kind == TFormValue::fvCollection) {
      if (!held || !held->InheritsFrom(TCollection::StaticClass()))
        Fail(p.Place, "Error reading " + where + ": Invalid property value");
      auto* collection = static_cast<TCollection*>(held);
      // EndUpdate must follow on both ways out, since an exception may come from any item.
      collection->BeginUpdate();
      try {
        // The items of the file replace those the collection had, including any an ancestor's file
        // gave it.
        collection->Clear();
        for (size_t i = 0; i < v.Items.size(); ++i) {
          TCollectionItem* item = nullptr;
          try {
            item = collection->Add();
          } catch (const Exception& e) {
            Fail(p.Place, "Error reading " + where + ": " + e.Message());
          }
          // The path grows with each level, as in "Grid1.Columns[0].Width". The null component
          // makes an event in an item an error.
          for (const TFormProperty& ip : v.Items[i]) SetProperty(nullptr, item, ip, where + "[" + std::to_string(i) + "]");
        }
      } catch (...) {
        collection->EndUpdate();
        throw;
      }
      collection->EndUpdate();
      return true;
    }
    return false;
  }

  void SetProperty(TComponent* c, const TFormProperty& p) {
    // Messages name an unnamed component by its class.
    SetProperty(c, c, p, c->Name().empty() ? c->ClassName() : c->Name());
  }

  // A property of target: a component, or an item of a component's collection (c nil, no events).
  void SetProperty(TComponent* c, TObject* target, const TFormProperty& p, const std::string& owner) {
    std::string where = owner + "." + p.Name;
    TObject* obj = target;
    std::string_view rest = p.Name;
    const TPublishedMember* m = nullptr;
    // Walks the dotted name down to the object that has the last part. For "Font.Name" the first
    // round finds Font and moves obj to the object it holds; the second finds Name there and
    // stops, with obj and m belonging together.
    for (;;) {
      size_t dot = rest.find('.');
      std::string part(rest.substr(0, dot));
      // Tested before FindMember, so a string list needs no published member of that name. It
      // holds only for the last part of the path.
      if (dot == std::string_view::npos && SameText(part, "Strings") && obj->InheritsFrom(TStrings::StaticClass())) {
        // a string list's lines, written as its Strings property
        SetLines(static_cast<TStrings*>(obj), p, where);
        return;
      }
      m = obj->ClassType()->FindMember(part);
      if (!m) Fail(p.Place, "Error reading " + where + ": Property " + part + " does not exist");
      if (dot == std::string_view::npos) break;
      // A member without a getter, one that holds no object and one whose object is null all end
      // in the error below.
      TPropValue sub = m->Get ? m->Get(obj) : TPropValue();
      if (!std::holds_alternative<TObject*>(sub) || !std::get<TObject*>(sub))
        Fail(p.Place, "Error reading " + where + ": Property " + part + " has no members");
      obj = std::get<TObject*>(sub);
      rest.remove_prefix(dot + 1);
    }
    const TFormValue& v = p.Value;
    if (m->Kind == TMemberKind::mkEvent) {
      if (v.Kind != TFormValue::fvIdent || !c) Fail(p.Place, "Error reading " + where + ": Invalid property value");
      // "nil" means no handler, so nothing is recorded.
      if (SameText(v.Text, "nil")) return;
      // The handler's name is only noted for the caller; nothing is bound to the event here.
      if (FEvents) FEvents->push_back({c, std::string(rest), v.Text});
      return;
    }
    if (m->Kind != TMemberKind::mkProperty) Fail(p.Place, "Error reading " + where + ": Invalid property value");
    if (v.Kind == TFormValue::fvList || v.Kind == TFormValue::fvCollection) {
      // the member's own object takes it
      TPropValue held = m->Get ? m->Get(obj) : TPropValue();
      SetStructured(std::holds_alternative<TObject*>(held) ? std::get<TObject*>(held) : nullptr, p, where);
      return;
    }
    if (!m->Set) Fail(p.Place, "Error reading " + where + ": Property is read-only");
    // a member that holds an object takes a component by name
    bool reference = FindClass(m->TypeName) != nullptr ||
                     (m->Get && std::holds_alternative<TObject*>(m->Get(obj)));
    // A member counts as a reference when its type is a known class or it now holds an object. An
    // identifier is then a component's name and has to wait; nil needs no lookup and is set at
    // once.
    if (reference && v.Kind == TFormValue::fvIdent) {
      if (SameText(v.Text, "nil")) {
        Assign(obj, *m, p.Place, where, TPropValue(static_cast<TObject*>(nullptr)));
      } else {
        FFixups.push_back({obj, m, v.Text, p.Place, where});
      }
      return;
    }
    TPropValue value;
    switch (v.Kind) {
      case TFormValue::fvInteger:
        // A whole number written without a point, such as 5, is read as an integer; a floating
        // member must still be given a double, here 5.0.
        if (m->TypeName == "Double" || m->TypeName == "Extended" || m->TypeName == "Single") {
          value = static_cast<double>(v.Integer);
        } else {
          value = v.Integer;
        }
        break;
      case TFormValue::fvFloat: value = v.Float; break;
      case TFormValue::fvString:
      case TFormValue::fvBinary: value = v.Text; break;
      case TFormValue::fvIdent:
        // Only True and False are accepted, in either case; other words are an error here and do
        // not reach the setter.
        if (m->TypeName == "Boolean") {
          if (SameText(v.Text, "True")) {
            value = true;
          } else if (SameText(v.Text, "False")) {
            value = false;
          } else {
            Fail(p.Place, "Error reading " + where + ": Invalid property value");
          }
        } else {
          value = v.Text;  // an enumeration member: the setter knows its names
        }
        break;
      case TFormValue::fvSet: {
        // The setter gets a set as one text without blanks, such as "[fsBold,fsItalic]", or "[]"
        // when it is empty.
        std::string s = "[";
        for (size_t i = 0; i < v.Set.size(); ++i) s += (i ? "," : "") + v.Set[i];
        value = s + "]";
        break;
      }
      case TFormValue::fvList:
      case TFormValue::fvCollection:
        Fail(p.Place, "Error reading " + where + ": Invalid property value");
    }
    Assign(obj, *m, p.Place, where, value);
  }

  TComponent* FRoot;
  const std::string& FFile;
  bool FBinary;
  std::vector<TFormEventName>* FEvents;
  // In order of creation, a parent before its children. The rollback deletes from the back, so a
  // child goes before its parent.
  std::vector<TComponent*> FCreated;
  // The root, the new components and the inherited ones this file changes: all that are to get
  // Loaded.
  std::vector<TComponent*> FLoaded;
  std::vector<TFixup> FFixups;
};

}  // namespace

// Kind decides which field counts; the others are ignored. Text and binary data with the same
// bytes differ, since their kinds do. Identifiers compare without case, while the order of set
// members matters: [a,b] is not [b,a].
bool TFormValue::operator==(const TFormValue& o) const {
  if (Kind != o.Kind) return false;
  switch (Kind) {
    case fvInteger: return Integer == o.Integer;
    case fvFloat: return Float == o.Float;
    case fvString:
    case fvBinary: return Text == o.Text;
    case fvIdent: return SameText(Text, o.Text);
    case fvSet: return Set == o.Set;
    case fvList: return List == o.List;
    case fvCollection: return Items == o.Items;
  }
  return false;
}

// Place is left out, so an object read from text can equal the same one read from binary.
bool TFormObject::operator==(const TFormObject& o) const {
  return ClassName == o.ClassName && Name == o.Name && Inherited == o.Inherited && Inline == o.Inline &&
         Properties == o.Properties && Children == o.Children;
}

TFormObject ParseFormText(std::string_view text, const std::string& fileName) {
  return TTextParser(text, fileName).ParseRoot();
}

TFormObject ParseFormBinary(std::string_view bytes, const std::string& fileName) {
  return TBinaryParser(bytes, fileName).ParseRoot();
}

// Data shorter than four bytes, or empty, is simply not equal, so it needs no length test.
bool IsBinaryForm(std::string_view bytes) { return bytes.substr(0, 4) == "TPF0"; }

// Whatever lacks the signature is taken as text, so damaged binary data is reported by the text
// parser with a line number.
TFormObject ParseForm(std::string_view data, const std::string& fileName) {
  return IsBinaryForm(data) ? ParseFormBinary(data, fileName) : ParseFormText(data, fileName);
}

TFormObject ReadFormFile(const std::string& fileName) {
  // The string returned by ReadRegularFile lives until ParseForm is done, which the parsers need
  // because they only view it.
  return ParseForm(ReadRegularFile(fileName), fileName);
}

// binary must say which form the tree was read from, since it decides whether Place is reported as
// an offset or as a line. New event names are added behind those already in events.
void ReadComponentTree(const TFormObject& tree, TComponent* root, const std::string& fileName, bool binary,
                       std::vector<TFormEventName>* events) {
  TTreeBuilder b(root, fileName, binary, events);
  b.FEventsBefore = events ? events->size() : 0;
  b.Build(tree);
}

}  // namespace classlib
