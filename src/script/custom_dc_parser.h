#pragma once
// The DelphiScript tokenizer: a table-driven scanner over a NUL-terminated text with a keyword index,
// snapshots for look-ahead, errors that carry the token's position, and the line-colouring entry point.
// TModuleParser and TDCIncludeParser (module_parser.h) add directives and include files; TStringsParser
// and TDelphiParser read a string list line by line.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/exception.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"

namespace script {

// Token kinds.
constexpr int ttNone = -1;
constexpr int ttEndOfText = 0;
constexpr int ttString = 1;
constexpr int ttComment = 2;
constexpr int ttIdentifier = 3;
constexpr int ttInteger = 4;
constexpr int ttFloat = 5;
constexpr int ttKeyword = 6;
constexpr int ttSymbol = 7;
constexpr int ttAsm = 9;

// DelphiScript keyword ids (the position of the word in the alphabetical keyword list).
enum TPascalKeyword {
  kwAbsolute, kwAbstract, kwAnd, kwArray, kwAs, kwAsm, kwAssembler, kwAutomated, kwBegin, kwBetween, kwBreak,
  kwCase, kwCdecl, kwClass, kwConst, kwConstructor, kwContinue, kwDefault, kwDeprecated, kwDestructor,
  kwDispid, kwDispinterface, kwDiv, kwDo, kwDownto, kwDynamic, kwElse, kwEnd, kwExcept, kwExit, kwExport,
  kwExports, kwExternal, kwFar, kwFile, kwFinalization, kwFinally, kwFor, kwForward, kwFunction, kwGoto, kwIf,
  kwImplementation, kwIn, kwIndex, kwInherited, kwInitialization, kwInline, kwInterface, kwIs, kwLabel,
  kwLibrary, kwLike, kwMessage, kwMod, kwNear, kwNil, kwNodefault, kwNot, kwObject, kwOf, kwOr, kwOut,
  kwOverload, kwOverride, kwPacked, kwPascal, kwPlatform, kwPrivate, kwProcedure, kwProgram, kwProperty,
  kwProtected, kwPublic, kwPublished, kwRaise, kwRead, kwReadonly, kwRecord, kwRegister, kwReintroduce,
  kwRepeat, kwResident, kwResourcestring, kwSafecall, kwSet, kwShl, kwShr, kwStdcall, kwStored, kwString,
  kwStringresource, kwThen, kwThreadvar, kwTo, kwTry, kwType, kwUnit, kwUntil, kwUses, kwVar, kwVirtual,
  kwWhile, kwWith, kwWrite, kwWriteonly, kwXor
};
constexpr int kPascalKeywordCount = 107;
extern const char* const kPascalKeywords[kPascalKeywordCount];

// A keyword list and its index by KeywordHash bucket. Neither changes once built, so parsers share them; the
// Pascal one is a constant made at compile time.
struct TKeywordTable {
  struct TKeyword {
    std::string_view Text;
    int32_t Id;
  };
  const TKeyword* Keywords = nullptr;  // as given, trimmed (the case-sensitive test)
  size_t KeywordCount = 0;
  const TKeyword* Entries = nullptr;  // one of each text whatever its case, bucket after bucket
  const uint32_t* Start = nullptr;    // bucket B holds Entries[Start[B]] up to Entries[Start[B + 1]]
};

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

class TCustomDCParser;

// A look-ahead snapshot.
class TTokenData {
 public:
  virtual ~TTokenData() = default;
  virtual void Undo(TCustomDCParser& parser) { (void)parser; }

  int32_t Level = -1;
  uint32_t SkipMask = 0;
  int Kind = ttNone;
  int32_t State = 0;
  int32_t Line = 0;
  int32_t ScanColumn = 0;
  int32_t TokenColumn = 0;
  const char* LineStart = nullptr;
  int32_t KeywordId = -1;
  bool IncludeMarker = false;
};

// The component base of the tokenizers: listeners told of changes (a keyword list rebuilt).
class TSimpleParser : public classlib::TObject {
  QL_DECLARE_CLASS(TSimpleParser)
 public:
  using TListener = std::function<void(TSimpleParser*)>;
  int AddListener(TListener l);
  void RemoveListener(int id);
  void NotifyListeners();

 private:
  std::vector<std::pair<int, TListener>> FListeners;
  int FNextListener = 1;
};

using TGetColorDataEvent =
    std::function<void(TCustomDCParser* sender, int kind, const std::string& text, std::string& colorData)>;

class TCustomDCParser : public TSimpleParser {
  QL_DECLARE_CLASS(TCustomDCParser)
 public:
  TCustomDCParser();
  ~TCustomDCParser() override;

  // ---- the operations the compiler and the evaluator use ----
  void SetSource(const char* text);
  virtual int NextToken();
  int NextNonComment();
  std::string NextTokenText();
  std::string NextNonCommentText();
  std::string PeekTokenText();
  std::string PeekNonCommentText();
  virtual std::string TokenText() const;
  bool IsEndOfText() const { return FKind == ttEndOfText; }
  bool IsKeyword(int id) const { return FKind == ttKeyword && FKeywordId == id; }
  bool IsSymbol(char c) const { return FKind == ttSymbol && *FTokenStart == c; }
  bool NextIsSymbol(char c) {
    NextToken();
    return IsSymbol(c);
  }
  bool NextIsKeyword(int id) {
    NextToken();
    return IsKeyword(id);
  }
  bool SkipToKeyword(int id);
  virtual TPoint TokenPosition() const;
  int32_t TokenColumn() const { return static_cast<int32_t>(FTokenStart - FLineStart); }
  int32_t ScanColumn() const { return static_cast<int32_t>(FScan - FLineStart); }
  void SetScanColumn(int32_t column) { FScan = FLineStart + column; }
  virtual void SetLine(int32_t line) { FLine = line; }
  int PushState();
  int PopState();
  [[noreturn]] void ParseError(const std::string& format, std::initializer_list<classlib::TFormatArg> args);
  [[noreturn]] void ParseErrorText(const std::string& message);
  virtual int32_t ColourLine(const std::string& text, int32_t state, std::string& colours);

  // ---- state ----
  int Kind() const { return FKind; }
  int32_t KeywordId() const { return FKeywordId; }
  int32_t Line() const { return FLine; }
  int32_t State() const { return FState; }
  void SetState(int32_t s) { FState = s; }
  bool Unterminated() const { return FUnterminated; }
  const char* TokenStart() const { return FTokenStart; }
  const char* ScanPos() const { return FScan; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);

  // The keyword list (text with its id); changing it rebuilds the index.
  void SetKeywords(const std::vector<std::pair<std::string, int32_t>>& keywords);
  void KeywordsChanged();
  bool FindKeyword(const char* text, size_t length);
  static constexpr uint32_t KeywordHash(const char* text, size_t length) {
    uint32_t h = static_cast<uint32_t>(length) - 1;
    for (size_t i = 0; i < length; ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
      h = (h ^ c) * 2;
    }
    return (h >> 1) & 255;
  }

  // Loads the DelphiScript keyword list and scanner rules.
  void SetupPascal();

  TGetColorDataEvent OnGetColorData;

  // ---- snapshots ----
  bool PopSnapshot();
  void PushIncludeMarker();
  bool LeaveInclude();
  size_t SnapshotCount() const { return FSnapshots.size(); }
  TTokenData* TopSnapshot() { return FSnapshots.empty() ? nullptr : FSnapshots.back().get(); }

 protected:
  // Scanner handlers; a handler scans one token from the token start and returns its kind, or -1 to go on.
  enum THandler : uint8_t {
    hNone, hSymbol, hCR, hLF, hQuote, hBrace, hIdent, hHex, hNumber, hSlash, hParen, hHash, hParenRest,
    hAsmRun, hAsmSlash, hAsmBrace, hAsmParen, hAsmParenRest
  };
  void Install(const std::vector<int>& states, unsigned char from, unsigned char to, THandler h);
  int ScanToken();
  virtual int CallHandler(THandler h);
  virtual std::string ErrorSuffix() const { return {}; }
  virtual void ReloadLine() {}
  virtual void SaveState(TTokenData& d) const;
  virtual void RestoreState(const TTokenData& d);
  virtual std::unique_ptr<TTokenData> SnapshotClass() const { return std::make_unique<TTokenData>(); }
  virtual int BraceHandler();
  virtual void InstallDefaultRules() { SetupPascal(); }

  int BaseBrace();
  int ScanQuoted();
  int ScanCharCode();
  int ScanIdentifier();
  int ScanNumber();
  int ScanLineComment();
  int ScanParenRest();
  int ScanAsmRun();
  void LineBreak(bool cr);

  // Conditional state lives here so that snapshots can carry it; only the directive tokenizer uses it.
  int32_t FLevel = -1;
  uint32_t FSkipMask = 0;

  const char* FTokenStart = nullptr;
  const char* FScan = nullptr;
  const char* FLineStart = nullptr;
  int32_t FLine = 0;
  int32_t FState = 0;
  int FKind = ttNone;
  int32_t FKeywordId = -1;
  bool FCaseSensitive = false;
  bool FUnterminated = false;
  std::vector<std::array<uint8_t, 256>> FTables;
  std::vector<std::unique_ptr<TTokenData>> FSnapshots;

 private:
  struct TKeywordIndex;  // a table built from a list given at run time, with the storage it points into
  static std::shared_ptr<const TKeywordIndex> BuildKeywordIndex(const std::vector<std::pair<std::string, int32_t>>& keywords);
  const TKeywordTable* FKeywords;
  std::shared_ptr<const TKeywordIndex> FKeywordIndex;  // what FKeywords points into, when built at run time
};

// Converts with "." as the decimal separator whatever the locale (never touches process-wide settings).
double StrToFloatDot(const std::string& s);

// Tokenizes a string list line by line.
class TStringsParser : public TCustomDCParser {
  QL_DECLARE_CLASS(TStringsParser)
 public:
  TStringsParser() = default;
  const classlib::TStrings* Strings() const { return FStrings; }
  void SetStrings(const classlib::TStrings* strings);
  void Reset();
  int NextToken() override;
  void SetLine(int32_t line) override;

 protected:
  void ReloadLine() override;

 private:
  void LoadLine();
  const classlib::TStrings* FStrings = nullptr;
  std::string FLineText;
};

class TDelphiParser : public TStringsParser {
  QL_DECLARE_CLASS(TDelphiParser)
 public:
  TDelphiParser() { SetupPascal(); }
};

}  // namespace script
