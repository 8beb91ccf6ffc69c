/*
 * Cuts source text into tokens by table: the current state and the next character pick a handler,
 * which moves the scan position and returns a token kind, or -1 to go on scanning. The state
 * outlives a line, so a comment or asm block left open is taken up again on the next one.
 * Identifiers are looked up in a hashed keyword table, either the built-in Pascal one or one built
 * from a caller's list. Snapshots put the scanner back for peeking and for leaving includes. The
 * strings parser feeds the scanner one line at a time, and ColourLine runs it over a single line
 * on its own.
 */
#include "script/custom_dc_parser.h"

#include <algorithm>
#include <cstring>

namespace script {

using classlib::TFormatArg;

QL_DEFINE_CLASS(TSimpleParser, classlib::TObject)
QL_DEFINE_CLASS(TCustomDCParser, TSimpleParser)
QL_DEFINE_CLASS(TStringsParser, TCustomDCParser)
QL_DEFINE_CLASS(TDelphiParser, TStringsParser)

constexpr const char* kPascalKeywords[kPascalKeywordCount] = {
    "absolute", "abstract", "and", "array", "as", "asm", "assembler", "automated", "begin", "between", "break",
    "case", "cdecl", "class", "const", "constructor", "continue", "default", "deprecated", "destructor",
    "dispid", "dispinterface", "div", "do", "downto", "dynamic", "else", "end", "except", "exit", "export",
    "exports", "external", "far", "file", "finalization", "finally", "for", "forward", "function", "goto", "if",
    "implementation", "in", "index", "inherited", "initialization", "inline", "interface", "is", "label",
    "library", "like", "message", "mod", "near", "nil", "nodefault", "not", "object", "of", "or", "out",
    "overload", "override", "packed", "pascal", "platform", "private", "procedure", "program", "property",
    "protected", "public", "published", "raise", "read", "readonly", "record", "register", "reintroduce",
    "repeat", "resident", "resourcestring", "safecall", "set", "shl", "shr", "stdcall", "stored", "string",
    "stringresource", "then", "threadvar", "to", "try", "type", "unit", "until", "uses", "var", "virtual",
    "while", "with", "write", "writeonly", "xor"};

namespace {

// The Pascal keywords' table, made at compile time: each keyword once, and no two equal.
struct TPascalKeywordTable {
  // Keywords stays in list order; Entries holds the same keywords grouped by hash.
  std::array<TKeywordTable::TKeyword, kPascalKeywordCount> Keywords{}, Entries{};
  // Bucket b is Entries[Start[b]] up to, but not including, Entries[Start[b + 1]]; 256 buckets
  // therefore need 257 starts.
  std::array<uint32_t, 257> Start{};
};

// A counting sort by hash. With hashes 3, 5 and 3, count[4] is 2 and count[6] is 1, so bucket 3
// takes entries 0 and 1, and bucket 5 takes entry 2.
constexpr TPascalKeywordTable MakePascalKeywordTable() {
  TPascalKeywordTable t;
  std::array<uint32_t, 257> count{};
  for (int i = 0; i < kPascalKeywordCount; ++i) {
    // A keyword's id is its index in kPascalKeywords, so inserting a word there shifts the ids of
    // those after it.
    t.Keywords[static_cast<size_t>(i)] = {kPascalKeywords[i], i};
    const std::string_view k = kPascalKeywords[i];
    // Counted one place up, so that the running sum below yields where each bucket begins.
    ++count[TCustomDCParser::KeywordHash(k.data(), k.size()) + 1];
  }
  for (size_t b = 0; b < 256; ++b) t.Start[b + 1] = t.Start[b] + count[b + 1];
  // A copy to advance while filling; Start itself must keep the bucket beginnings.
  std::array<uint32_t, 257> next = t.Start;
  for (int i = 0; i < kPascalKeywordCount; ++i) {
    const std::string_view k = kPascalKeywords[i];
    t.Entries[next[TCustomDCParser::KeywordHash(k.data(), k.size())]++] = {k, i};
  }
  return t;
}

constexpr TPascalKeywordTable kPascalKeywordData = MakePascalKeywordTable();
constexpr TKeywordTable kPascalKeywordTable{kPascalKeywordData.Keywords.data(), kPascalKeywordCount,
                                            kPascalKeywordData.Entries.data(), kPascalKeywordData.Start.data()};
// With all starts equal, a lookup finds its bucket empty and returns before it touches the null
// Entries pointer.
constexpr std::array<uint32_t, 257> kNoBuckets{};
constexpr TKeywordTable kNoKeywordTable{nullptr, 0, nullptr, kNoBuckets.data()};

// ASCII only, whatever the locale: in Pascal code a byte above 127 becomes a one-byte symbol, not
// part of an identifier.
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// A control character other than tab ends a string, a comment or a directive on its line.
inline bool StopsLine(char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }
}  // namespace

// ---------------------------------------------------------------- TSimpleParser

int TSimpleParser::AddListener(TListener l) {
  int id = FNextListener++;
  FListeners.emplace_back(id, std::move(l));
  return id;
}

void TSimpleParser::RemoveListener(int id) {
  FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(), [id](auto& p) { return p.first == id; }),
                   FListeners.end());
}

void TSimpleParser::NotifyListeners() {
  // Works on a copy, so a listener may add or remove listeners while it is called; one removed
  // during the round is still called in it.
  auto copy = FListeners;
  for (auto& p : copy) p.second(this);
}

// ---------------------------------------------------------------- TCustomDCParser: setup

struct TCustomDCParser::TKeywordIndex {
  TKeywordTable Table;
  std::vector<std::string> Texts;  // what the table's views point into
  std::vector<TKeywordTable::TKeyword> Keywords, Entries;
  std::array<uint32_t, 257> Start{};
};

// Starts with the empty table so that FindKeyword has a valid one to read before any keywords are
// set.
TCustomDCParser::TCustomDCParser() : FKeywords(&kNoKeywordTable) {}
TCustomDCParser::~TCustomDCParser() = default;

void TCustomDCParser::Install(const std::vector<int>& states, unsigned char from, unsigned char to, THandler h) {
  for (int s : states) {
    if (static_cast<int>(FTables.size()) <= s) {
      std::array<uint8_t, 256> empty{};
      FTables.resize(static_cast<size_t>(s) + 1, empty);
    }
    // The counter is an int because `to` may be 255, which an unsigned char counter could never
    // pass.
    for (int c = from; c <= to; ++c) FTables[static_cast<size_t>(s)][static_cast<size_t>(c)] = h;
  }
}

void TCustomDCParser::SetupPascal() {
  // Made at compile time: a parser only copies them.
  static constexpr std::array<std::array<uint8_t, 256>, 8> kScan = [] {
    // States: 0 Pascal code, 1 inside a brace comment, 2 inside a (* comment, 4 asm code; 5, 6 and
    // 7 are a brace, a // and a (* comment within asm. Nothing is installed for 3.
    std::array<std::array<uint8_t, 256>, 8> t{};
    const auto Install = [&t](std::initializer_list<int> states, unsigned char from, unsigned char to, THandler h) {
      for (int s : states)
        for (int c = from; c <= to; ++c) t[static_cast<size_t>(s)][static_cast<size_t>(c)] = h;
    };
  // The wide range comes first and the later calls overwrite parts of it, so their order matters.
  // Blanks and most control characters get no handler and are skipped between tokens.
  Install({0}, '!', 255, hSymbol);
  // Line breaks count in every state, also inside asm blocks, so that positions after an asm block stay right.
  Install({0, 1, 2, 4, 5, 6, 7}, '\r', '\r', hCR);
  Install({0, 1, 2, 4, 5, 6, 7}, '\n', '\n', hLF);
  Install({0}, '\'', '\'', hQuote);
  Install({0}, '{', '{', hBrace);
  // Starts at '!', so the indentation of a continued comment line is skipped and not part of its
  // token.
  Install({1}, '!', 255, hBrace);
  Install({0}, 'a', 'z', hIdent);
  Install({0}, 'A', 'Z', hIdent);
  Install({0}, '_', '_', hIdent);
  Install({0}, '$', '$', hHex);
  Install({0}, '0', '9', hNumber);
  Install({0}, '/', '/', hSlash);
  Install({0}, '(', '(', hParen);
  Install({0}, '#', '#', hHash);
  Install({2}, '!', 255, hParenRest);
  Install({4}, '!', 255, hAsmRun);
  // State 6 knows just the slash and line breaks: ScanAsmRun enters it when it stands on a //, and
  // the handler returns to 4.
  Install({4, 6}, '/', '/', hAsmSlash);
  Install({4}, '{', '{', hAsmBrace);
  Install({5}, '!', 255, hAsmBrace);
  Install({4}, '(', '(', hAsmParen);
  Install({7}, '!', 255, hAsmParenRest);
    return t;
  }();
  FKeywords = &kPascalKeywordTable;
  FKeywordIndex.reset();
  KeywordsChanged();
  FTables.assign(kScan.begin(), kScan.end());
}

void TCustomDCParser::SetKeywords(const std::vector<std::pair<std::string, int32_t>>& keywords) {
  // FKeywords points into the index held here, so the two change together, and listeners are told
  // after both are in place.
  FKeywordIndex = BuildKeywordIndex(keywords);
  FKeywords = &FKeywordIndex->Table;
  KeywordsChanged();
}

void TCustomDCParser::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  KeywordsChanged();
}

void TCustomDCParser::KeywordsChanged() { NotifyListeners(); }

std::shared_ptr<const TCustomDCParser::TKeywordIndex> TCustomDCParser::BuildKeywordIndex(
    const std::vector<std::pair<std::string, int32_t>>& keywords) {
  auto result = std::make_shared<TKeywordIndex>();
  std::array<std::vector<std::pair<std::string, int32_t>>, 256> buckets;
  // Taken from the end, so that of two equal keywords the later one is met first and kept. A bucket holds
  // a keyword or two: a sorted insert there costs less than sorting the whole list.
  for (auto it = keywords.rbegin(); it != keywords.rend(); ++it) {
    const std::string trimmed = classlib::Trim(it->first);
    // A blank entry gets no bucket entry but keeps its place in Keywords, which must match the
    // caller's list one to one.
    if (trimmed.empty()) continue;
    std::string key = classlib::UpperCase(trimmed);
    auto& bucket = buckets[KeywordHash(key.data(), key.size())];
    auto pos = std::lower_bound(bucket.begin(), bucket.end(), key,
                                [](const auto& a, const std::string& b) { return a.first < b; });
    // The later duplicate wins: of {"Begin", 1} and {"BEGIN", 2} the entry BEGIN keeps id 2.
    if (pos != bucket.end() && pos->first == key) continue;
    bucket.insert(pos, {std::move(key), it->second});
  }
  // Every text first, so that the views into them stay put.
  result->Texts.reserve(keywords.size() * 2);
  // Texts holds the trimmed keywords in the caller's order, then the upper-cased keys bucket by
  // bucket; the loops below read it back in that same order through one running index.
  for (const auto& k : keywords) result->Texts.push_back(classlib::Trim(k.first));
  for (auto& bucket : buckets)
    for (auto& e : bucket) result->Texts.push_back(std::move(e.first));
  size_t text = 0;
  for (const auto& k : keywords) result->Keywords.push_back({result->Texts[text++], k.second});
  for (size_t b = 0; b < buckets.size(); ++b) {
    for (const auto& e : buckets[b]) result->Entries.push_back({result->Texts[text++], e.second});
    // Set for empty buckets too, which makes their two bounds equal.
    result->Start[b + 1] = static_cast<uint32_t>(result->Entries.size());
  }
  // Taken last, when the vectors have stopped growing and their data pointers are final.
  result->Table = {result->Keywords.data(), result->Keywords.size(), result->Entries.data(), result->Start.data()};
  return result;
}

// Looks only through the bucket of the text's hash. The text is hashed as written while the
// entries may be in another case, so KeywordHash must give the same value for both cases. On
// failure FKeywordId keeps its earlier value.
bool TCustomDCParser::FindKeyword(const char* text, size_t length) {
  const uint32_t bucket = KeywordHash(text, length);
  const uint32_t first = FKeywords->Start[bucket], last = FKeywords->Start[bucket + 1];
  if (first == last) return false;
  char buf[64];
  // A text of 64 characters or more is never a keyword; the check also keeps the copy within buf.
  if (length >= sizeof(buf)) return false;
  for (size_t i = 0; i < length; ++i) buf[i] = classlib::UpCase(text[i]);
  const std::string_view key(buf, length);
  for (uint32_t i = first; i < last; ++i) {
    const TKeywordTable::TKeyword& e = FKeywords->Entries[i];
    // the Pascal table keeps its keywords as written, a table built at run time upper-cased
    if (e.Text.size() != length ||
        !std::equal(e.Text.begin(), e.Text.end(), key.begin(), [](char a, char b) { return classlib::UpCase(a) == b; }))
      continue;
    // The entries match regardless of case, so the spelling is checked against the caller's own
    // list: with "begin" listed, "Begin" reaches this point and is refused.
    if (FCaseSensitive) {
      bool exact = false;
      for (size_t k = 0; k < FKeywords->KeywordCount; ++k)
        if (FKeywords->Keywords[k].Id == e.Id && FKeywords->Keywords[k].Text == std::string_view(text, length)) exact = true;
      if (!exact) return false;
    }
    FKeywordId = e.Id;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- scanning

void TCustomDCParser::SetSource(const char* text) {
  // Compares addresses, not text: to restart on a buffer that may sit at the same address, set
  // FScan to nullptr first, as LoadLine and ColourLine do. The text is not copied and must outlive
  // the scan.
  if (text == FScan) return;
  FTokenStart = FScan = FLineStart = text;
  FKind = ttNone;
}

int TCustomDCParser::ScanToken() {
  for (;;) {
    // Set anew on each round, so that skipped blanks and line breaks never become part of the
    // token.
    FTokenStart = FScan;
    if (!FScan || *FScan == '\0') return ttEndOfText;
    THandler h = hNone;
    // A state without a table row counts as having no handler, so its characters are skipped.
    if (FState >= 0 && static_cast<size_t>(FState) < FTables.size())
      h = static_cast<THandler>(FTables[static_cast<size_t>(FState)][static_cast<unsigned char>(*FScan)]);
    if (h == hNone) {
      ++FScan;
      continue;
    }
    int k = CallHandler(h);
    // A handler that returns -1 must have moved FScan, or this loop would not end.
    if (k != -1) return k;
  }
}

int TCustomDCParser::NextToken() {
  FKind = ScanToken();
  return FKind;
}

int TCustomDCParser::CallHandler(THandler h) {
  switch (h) {
    case hSymbol: ++FScan; return ttSymbol;
    case hCR: LineBreak(true); return -1;
    case hLF: LineBreak(false); return -1;
    case hQuote: return ScanQuoted();
    case hBrace: return BraceHandler();
    case hIdent: {
      int k = ScanIdentifier();
      // Only the keyword asm in Pascal code switches to the asm state, so the keyword table in use
      // must contain it.
      if (k == ttKeyword && FState == 0 && FScan - FTokenStart == 3 && classlib::SameText(std::string_view(FTokenStart, 3), "asm"))
        FState = 4;
      return k;
    }
    case hHex:
      ++FScan;
      while (IsHexDigit(*FScan)) ++FScan;
      return ttInteger;
    case hNumber: return ScanNumber();
    case hSlash:
      if (FScan[1] == '/') return ScanLineComment();
      ++FScan;
      return ttSymbol;
    case hParen:
      if (FScan[1] == '*') {
        // Steps over both characters, so that the star of the opening cannot also serve as the
        // star of a closing: (*) stays open.
        FScan += 2;
        return ScanParenRest();
      }
      ++FScan;
      return ttSymbol;
    case hHash: return ScanCharCode();
    case hParenRest: return ScanParenRest();
    case hAsmRun: return ScanAsmRun();
    case hAsmSlash: {
      int k;
      if (FScan[1] == '/') {
        k = ScanLineComment();
      } else {
        ++FScan;
        k = ttAsm;
      }
      // Needed after a comment entered through state 6, which has no handlers for ordinary asm
      // text.
      FState = 4;
      return k;
    }
    case hAsmBrace: {
      int k = BraceHandler();
      // BaseBrace knows just states 0 and 1, closed and still open; they are mapped to their asm
      // counterparts 4 and 5 so that the block goes on after the comment.
      if (FState == 0) FState = 4;
      else if (FState == 1) FState = 5;
      return k;
    }
    case hAsmParen: {
      int k;
      if (FScan[1] == '*') {
        FScan += 2;
        k = ScanParenRest();
      } else {
        ++FScan;
        k = ttAsm;
      }
      // The same mapping for ScanParenRest, whose results 0 and 2 become 4 and 7.
      if (FState == 0) FState = 4;
      else if (FState == 2) FState = 7;
      return k;
    }
    case hAsmParenRest: {
      int k = ScanParenRest();
      if (FState == 0) FState = 4;
      else if (FState == 2) FState = 7;
      return k;
    }
    default: ++FScan; return -1;
  }
}

void TCustomDCParser::LineBreak(bool cr) {
  ++FLine;
  ++FScan;
  // A CR LF or LF CR pair is one break, while two equal characters are two: CR LF CR LF adds 2 to
  // FLine.
  if (cr ? *FScan == '\n' : *FScan == '\r') ++FScan;
  FLineStart = FScan;
}

// Reads a whole string constant as one token. A doubled quote starts another round, so 'it''s' is
// one string, and a following # passes on to ScanCharCode, so 'a'#13#10'b' is one token as well.
int TCustomDCParser::ScanQuoted() {
  for (;;) {
    ++FScan;  // the opening quote
    while (*FScan != '\'' && !StopsLine(*FScan)) ++FScan;
    if (*FScan != '\'') {
      // The string ended with its line; the text so far is still returned as ttString, and the
      // flag lets the caller tell.
      FUnterminated = true;
      return ttString;
    }
    ++FScan;
    FUnterminated = false;
    if (*FScan != '\'') break;
  }
  if (*FScan == '#') return ScanCharCode();
  return ttString;
}

// Reads decimal (#13) or hexadecimal (#$0D) codes in a row; a quote right after one hands over to
// ScanQuoted, which may hand back.
int TCustomDCParser::ScanCharCode() {
  for (;;) {
    ++FScan;  // '#'
    if (*FScan == '$') {
      ++FScan;
      while (IsHexDigit(*FScan)) ++FScan;
    } else {
      while (IsDigit(*FScan)) ++FScan;
    }
    if (*FScan == '#') continue;
    if (*FScan == '\'') return ScanQuoted();
    FUnterminated = false;
    return ttString;
  }
}

int TCustomDCParser::ScanIdentifier() {
  ++FScan;
  while (IsIdentChar(*FScan)) ++FScan;
  return FindKeyword(FTokenStart, static_cast<size_t>(FScan - FTokenStart)) ? ttKeyword : ttIdentifier;
}

int TCustomDCParser::ScanNumber() {
  auto exponent = [this] {
    ++FScan;
    if (*FScan == '+' || *FScan == '-') ++FScan;
    while (IsDigit(*FScan)) ++FScan;
  };
  while (IsDigit(*FScan)) ++FScan;
  // The dot belongs to the number only when a digit follows, so 1..5 gives the integer 1 and
  // leaves both dots for the range.
  if (*FScan == '.' && IsDigit(FScan[1])) {
    ++FScan;
    while (IsDigit(*FScan)) ++FScan;
    if (*FScan == 'E' || *FScan == 'e') exponent();
    return ttFloat;
  }
  if (*FScan == 'E' || *FScan == 'e') {
    exponent();
    return ttFloat;
  }
  return ttInteger;
}

// Stops before the line break, which the table's handlers then count.
int TCustomDCParser::ScanLineComment() {
  while (*FScan && (static_cast<unsigned char>(*FScan) > 31 || *FScan == '\t')) ++FScan;
  return ttComment;
}

// Also continues a comment from an earlier line: state 2 remains until the closing pair is found,
// and each line gives its own ttComment token.
int TCustomDCParser::ScanParenRest() {
  while (!StopsLine(*FScan) && !(FScan[0] == '*' && FScan[1] == ')')) ++FScan;
  if (FScan[0] == '*' && FScan[1] == ')') {
    FScan += 2;
    FState = 0;
  } else {
    FState = 2;
  }
  return ttComment;
}

int TCustomDCParser::BaseBrace() {
  // Absent when a comment is continued from the line above.
  if (*FScan == '{') ++FScan;
  while (*FScan != '}' && !StopsLine(*FScan)) ++FScan;
  if (*FScan == '}') {
    ++FScan;
    FState = 0;
  } else {
    FState = 1;
  }
  return ttComment;
}

int TCustomDCParser::BraceHandler() { return BaseBrace(); }

// Takes asm text up to a blank, a comment or the closing end. Standing on end it returns an empty
// ttAsm token; the change to state 0 keeps the scan going, and the next token is the keyword
// itself.
int TCustomDCParser::ScanAsmRun() {
  auto endWordAt = [this](const char* p) {
    // strnlen keeps the comparison from reading past the terminator when fewer than three
    // characters are left.
    if (!classlib::SameText(std::string_view(p, strnlen(p, 3)), "end")) return false;
    if (p > FLineStart) {
      char before = p[-1];
      // Rules out an end that is only the tail of a name or label, such as @end or append.
      if (before == '$' || before == '@' || IsLetter(before) || before == '_') return false;
    }
    if (p[3] && IsIdentChar(p[3])) return false;
    return true;
  };
  FScan = FTokenStart;
  while (static_cast<unsigned char>(*FScan) >= 33) {
    if (endWordAt(FScan)) {
      FState = 0;
      break;
    }
    if (*FScan == '{') {
      FState = 5;
      break;
    }
    if (FScan[0] == '/' && FScan[1] == '/') {
      FState = 6;
      break;
    }
    if (FScan[0] == '(' && FScan[1] == '*') {
      FState = 7;
      break;
    }
    ++FScan;
  }
  return ttAsm;
}

// ---------------------------------------------------------------- reading

int TCustomDCParser::NextNonComment() {
  int k;
  do k = NextToken();
  while (k == ttComment);
  return k;
}

std::string TCustomDCParser::NextTokenText() {
  NextToken();
  return TokenText();
}

std::string TCustomDCParser::NextNonCommentText() {
  NextNonComment();
  return TokenText();
}

// Reads ahead and then puts the scanner back, so the current token and position are unchanged for
// the caller.
std::string TCustomDCParser::PeekTokenText() {
  PushState();
  std::string s = NextTokenText();
  PopState();
  return s;
}

std::string TCustomDCParser::PeekNonCommentText() {
  PushState();
  std::string s = NextNonCommentText();
  PopState();
  return s;
}

std::string TCustomDCParser::TokenText() const {
  if (!FTokenStart || FScan < FTokenStart) return {};
  return std::string(FTokenStart, static_cast<size_t>(FScan - FTokenStart));
}

// Moves on before it tests, so a current token that already is the keyword does not count. On true
// the parser stands on the keyword found.
bool TCustomDCParser::SkipToKeyword(int id) {
  for (;;) {
    NextToken();
    if (FKind == ttEndOfText) return false;
    if (IsKeyword(id)) return true;
  }
}

// Line and column are counted from 0 inside and from 1 in messages.
TPoint TCustomDCParser::TokenPosition() const { return {TokenColumn() + 1, FLine + 1}; }

// ---------------------------------------------------------------- snapshots

void TCustomDCParser::SaveState(TTokenData& d) const {
  d.Level = FLevel;
  d.SkipMask = FSkipMask;
  d.Kind = FKind;
  d.State = FState;
  d.Line = FLine;
  // Columns rather than pointers, because a line loaded again may lie at another address.
  d.ScanColumn = ScanColumn();
  d.TokenColumn = TokenColumn();
  d.LineStart = FLineStart;
  d.KeywordId = FKeywordId;
}

void TCustomDCParser::RestoreState(const TTokenData& d) {
  FLevel = d.Level;
  FSkipMask = d.SkipMask;
  // Must precede ReloadLine, which in the strings parser fetches the text of line FLine.
  FLine = d.Line;
  SetSource(d.LineStart);
  FLineStart = d.LineStart;  // also when the scan position already stood there
  ReloadLine();
  // The columns count from the line start that ReloadLine may just have moved. Columns 8 and 12
  // restore a token of four characters.
  FScan = FLineStart + d.ScanColumn;
  FTokenStart = FLineStart + d.TokenColumn;
  // Set after SetSource, which resets the kind to ttNone.
  FKind = d.Kind;
  FState = d.State;
  FKeywordId = d.KeywordId;
}

int TCustomDCParser::PushState() {
  auto d = SnapshotClass();
  SaveState(*d);
  FSnapshots.push_back(std::move(d));
  return static_cast<int>(FSnapshots.size()) - 1;
}

bool TCustomDCParser::PopSnapshot() {
  if (FSnapshots.empty()) ParseErrorText("Token list is empty");
  std::unique_ptr<TTokenData> d = std::move(FSnapshots.back());
  FSnapshots.pop_back();
  // Undo runs before RestoreState, so the saved scan fields have the last word.
  d->Undo(*this);
  RestoreState(*d);
  return d->IncludeMarker;
}

// Include markers pushed since the matching PushState are popped along with it; the loop ends at
// the first ordinary snapshot.
int TCustomDCParser::PopState() {
  while (PopSnapshot()) {
  }
  return FKind;
}

void TCustomDCParser::PushIncludeMarker() {
  auto d = SnapshotClass();
  SaveState(*d);
  d->IncludeMarker = true;
  FSnapshots.push_back(std::move(d));
}

// Returns to where the include was entered. True means that the marker was on top and is gone.
// False means that ordinary snapshots lie above it: the position is restored, but the marker stays
// for their PopState calls. Without a marker it throws.
bool TCustomDCParser::LeaveInclude() {
  if (!FSnapshots.empty() && FSnapshots.back()->IncludeMarker) {
    PopSnapshot();
    return true;
  }
  for (auto it = FSnapshots.rbegin(); it != FSnapshots.rend(); ++it) {
    if ((*it)->IncludeMarker) {
      RestoreState(**it);
      return false;
    }
  }
  ParseErrorText("Token list is empty");
}

// ---------------------------------------------------------------- errors

void TCustomDCParser::ParseError(const std::string& format, std::initializer_list<TFormatArg> args) {
  TPoint p = TokenPosition();
  std::string suffix = classlib::Format(" at Line:%d, Char:%d. ", {p.Y, p.X});
  // The position goes into the format before the arguments are filled in, so args need to cover
  // only the caller's own placeholders.
  std::string full = format + suffix + ErrorSuffix();
  throw classlib::Exception(classlib::Format(full, args));
}

// For finished text: message is never used as a format, so a percent sign in it stays as it is.
void TCustomDCParser::ParseErrorText(const std::string& message) {
  TPoint p = TokenPosition();
  throw classlib::Exception(message + classlib::Format(" at Line:%d, Char:%d. ", {p.Y, p.X}) + ErrorSuffix());
}

// ---------------------------------------------------------------- colouring

int32_t TCustomDCParser::ColourLine(const std::string& text, int32_t state, std::string& colours) {
  if (text.empty() || colours.empty()) return state;
  FState = state;
  colours.resize(text.size());
  std::string buffer = text;  // NUL-terminated copy that the scanner can run over
  const char* base = buffer.c_str();
  FScan = nullptr;
  SetSource(base);
  for (;;) {
    // Not NextToken: the strings parser's version would go on to the next line of its list at the
    // end of this text.
    int k = ScanToken();
    FKind = k;
    if (k == ttEndOfText) break;
    size_t from = static_cast<size_t>(FTokenStart - base), len = static_cast<size_t>(FScan - FTokenStart);
    std::string data(len, static_cast<char>(k));
    if (OnGetColorData) {
      OnGetColorData(this, k, std::string(FTokenStart, len), data);
      // The callback may change the length of data; it is brought back to one byte per character
      // of the token.
      data.resize(len, static_cast<char>(k));
    }
    for (size_t i = 0; i < len && from + i < colours.size(); ++i) colours[from + i] = data[i];
  }
  int32_t end = FState;
  // buffer dies on return, so no pointer into it may stay; with a null FScan, ScanToken reports
  // ttEndOfText.
  FScan = FTokenStart = FLineStart = nullptr;
  return end;
}

double StrToFloatDot(const std::string& s) { return classlib::StrToFloat(s); }

// ---------------------------------------------------------------- TStringsParser

void TStringsParser::SetStrings(const classlib::TStrings* strings) {
  // The list is referred to, not copied. Setting the same one again does not restart the scan;
  // Reset does.
  if (strings == FStrings) return;
  FStrings = strings;
  Reset();
}

void TStringsParser::Reset() {
  FLine = 0;
  FState = 0;
  LoadLine();
  FKind = ttNone;
}

void TStringsParser::LoadLine() {
  // A line outside the list reads as empty text, which lets NextToken step past the last line.
  FLineText = (FStrings && FLine >= 0 && FLine < FStrings->Count()) ? FStrings->Get(FLine) : std::string();
  // The new text may reuse the old buffer's address, which SetSource would take for no change.
  FScan = nullptr;
  SetSource(FLineText.c_str());
}

// Called while a snapshot is restored. The line is loaded again only if its text differs or the
// restored line start is not the present buffer, as after peeking into a following line.
void TStringsParser::ReloadLine() {
  const char* old = FLineStart;
  std::string text = (FStrings && FLine >= 0 && FLine < FStrings->Count()) ? FStrings->Get(FLine) : std::string();
  if (text != FLineText || old != FLineText.c_str()) {
    FLineText = text;
    FScan = nullptr;
    SetSource(FLineText.c_str());
  }
}

void TStringsParser::SetLine(int32_t line) {
  // The same line with unchanged text keeps its scan position instead of going back to the line's
  // start.
  if (line == FLine && FStrings && line < FStrings->Count() && FStrings->Get(line) == FLineText) return;
  FLine = line;
  LoadLine();
}

// Joins the lines into one token stream; FState is kept between them, so open comments continue.
// With 2 lines, FLine stops at 2, and further calls keep returning ttEndOfText.
int TStringsParser::NextToken() {
  if (!FStrings) ParseErrorText("Strings are not specified");
  for (;;) {
    FKind = ScanToken();
    if (FKind != ttEndOfText) return FKind;
    if (FLine >= FStrings->Count()) return FKind;
    ++FLine;
    LoadLine();
  }
}

}  // namespace script
