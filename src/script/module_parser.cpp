/*
 * Reads Pascal source as tokens while acting on the directives in braces: conditional blocks drop
 * tokens, and include directives switch the scanner to another text. BraceHandler runs a directive
 * inside a pushed parser state, then restores that state but keeps the conditional level and skip
 * mask. An include opens behind a marker snapshot; when its text ends, the include parser's
 * NextToken closes it and reads on in the text below. Buffers opened, and those closed without
 * undoing their marker, are recorded on the top snapshot, so that undoing a look-ahead also undoes
 * its includes.
 */
#include "script/module_parser.h"

#include <algorithm>
#include <cctype>

#include "classlib/file_sysutils.h"
#include "classlib/stream.h"

namespace script {

using classlib::ChangeFileExt;
using classlib::ExtractFileExt;
using classlib::ExtractFilePath;
using classlib::FileExists;

QL_DEFINE_CLASS(TModuleParser, TCustomDCParser)
QL_DEFINE_CLASS(TDCIncludeParser, TModuleParser)

namespace {
const char* const kDirectiveNames[] = {"DEFINE", "UNDEF", "IFDEF", "IF", "IFNDEF", "IFOPT", "ELSE",
                                       "ENDIF", "IFEND", "I", "INCLUDE", "R", "RESOURCE"};

bool IsDirectiveName(std::string_view name) {
  for (const char* d : kDirectiveNames)
    if (classlib::SameText(name, d)) return true;
  return false;
}

bool StopsLineChar(char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }

}  // namespace

// ---------------------------------------------------------------- TModuleParser

TModuleParser::TModuleParser() {
  SetupPascal();
  FDefines.SetSorted(true);
  FDefines.SetDuplicates(classlib::dupIgnore);
  for (const char* d : {"WIN32", "VER180", "MSWINDOWS"}) FDefines.Add(d);
}

std::string DecodeStringLiteral(std::string_view t) {
  std::string out;
  bool inQuote = false;
  size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '\'') {
      if (inQuote && i + 1 < t.size() && t[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      inQuote = !inQuote;
      ++i;
    } else if (c == '#' && !inQuote) {
      ++i;
      unsigned code = 0;
      if (i < t.size() && t[i] == '$') {
        ++i;
        while (i < t.size() && std::isxdigit(static_cast<unsigned char>(t[i]))) {
          char h = t[i++];
          code = code * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          // The mask prevents overflow on long digit runs and cannot change the result, because
          // 256 divides 16777216 and only the low eight bits are used below.
          code &= 0xFFFFFF;
        }
      } else {
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
          code = code * 10 + static_cast<unsigned>(t[i++] - '0');
          code &= 0xFFFFFF;
        }
      }
      // #321 gives 321 - 256 = 65, the letter A, and a # with no digits gives a NUL byte.
      out += static_cast<char>(code % 256);
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string TModuleParser::TokenText() const {
  std::string raw = TCustomDCParser::TokenText();
  if (FKind == ttString) return DecodeStringLiteral(raw);
  return raw;
}

bool TModuleParser::IsDefined(const std::string& name) const {
  // These names count as defined whatever FDefines holds, so an UNDEF of one has no effect on a
  // condition. VER180 is only a list entry and can be undefined.
  if (classlib::SameText(name, "MSWINDOWS") || classlib::SameText(name, "WIN32") ||
      classlib::SameText(name, "ConditionalExpressions"))
    return true;
  bool both = FDefines.IndexOf("LINUX") >= 0 && FDefines.IndexOf("VER140") >= 0;
  if (classlib::SameText(name, "NOT (DEFINED(LINUX) AND DEFINED(VER140))")) return !both;
  if (classlib::SameText(name, "DEFINED(LINUX) AND DEFINED(VER140)")) return both;
  return FDefines.IndexOf(name) >= 0;
}

int TModuleParser::NextToken() {
  int k;
  // Directives met while skipping are still handled, since the base tokenizer keeps scanning; that
  // is how an ELSE or ENDIF ends the skipping. End of text stops the loop even in a block left
  // open, or it would never finish.
  do k = TCustomDCParser::NextToken();
  while (k != ttEndOfText && Skipping());
  return k;
}

void TModuleParser::OpenLevel(const char* argStart, bool (*test)(const TModuleParser&, const std::string&)) {
  // Read before the level rises, because Skipping looks at the top level's bit alone. A block
  // opened inside a skipped one must therefore be marked skipped itself, and its condition is not
  // tested.
  bool enclosingSkipped = Skipping();
  if (FLevel + 1 >= kMaxLevels) {
    FDeferredError = classlib::Format("Only %d nested levels of compiler directives are allowed", {kMaxLevels});
    return;
  }
  ++FLevel;
  bool skip = true;
  if (!enclosingSkipped) {
    const char* e = argStart;
    while (*e && *e != '}' && !(e[0] == '*' && e[1] == ')')) ++e;
    std::string cond = classlib::UpperCase(classlib::Trim(std::string_view(argStart, static_cast<size_t>(e - argStart))));
    skip = !test(*this, cond);
  }
  // The bit is set or cleared explicitly, because ENDIF only lowers the level and leaves the old
  // bit in the mask.
  if (skip)
    FSkipMask |= 1u << FLevel;
  else
    FSkipMask &= ~(1u << FLevel);
}

int TModuleParser::BraceHandler() {
  std::string pendingInclude;
  bool pending = false, pendingIsInclude = false;
  if (FTokenStart[0] != '\0' && FTokenStart[1] == '$') {
    const char* directiveStart = FTokenStart;
    PushState();
    try {
      FScan = nullptr;
      SetSource(directiveStart + 2);
      FState = 0;
      while (*FScan == ' ') ++FScan;
      int k = ScanToken();
      FKind = k;
      std::string name = TCustomDCParser::TokenText();
      if ((k == ttIdentifier || k == ttKeyword) && IsDirectiveName(name)) {
        std::string dir = classlib::UpperCase(name);
        while (*FScan == ' ') ++FScan;
        FKind = ScanToken();
        const char* argStart = FTokenStart;
        std::string arg = TokenText();
        if (dir == "DEFINE") {
          if (!Skipping()) FDefines.Add(arg);
        } else if (dir == "UNDEF") {
          int i = FDefines.IndexOf(arg);
          if (!Skipping() && i >= 0) FDefines.Delete(i);
        } else if (dir == "IFDEF" || dir == "IF") {
          OpenLevel(argStart, [](const TModuleParser& p, const std::string& c) { return p.IsDefined(c); });
        } else if (dir == "IFNDEF") {
          OpenLevel(argStart, [](const TModuleParser& p, const std::string& c) { return !p.IsDefined(c); });
        } else if (dir == "IFOPT") {
          OpenLevel(argStart, [](const TModuleParser&, const std::string&) { return true; });
        } else if (dir == "ELSE") {
          if (FLevel < 0) {
            // The throw goes only to the catch below, so that the state is popped before
            // ParseErrorText runs.
            FDeferredError = "Invalid compiler directive: \"$ELSE\"";
            throw 0;
          }
          // Inside a skipped block both branches stay skipped. At level 1 a binary mask of 11 is
          // left alone, while 10 flips to 00 and the second branch is read.
          bool enclosingSkipped = FLevel > 0 && ((FSkipMask >> (FLevel - 1)) & 1u) != 0;
          if (!enclosingSkipped) FSkipMask ^= 1u << FLevel;
        } else if (dir == "ENDIF" || dir == "IFEND") {
          if (FLevel < 0) {
            FDeferredError = "Invalid compiler directive: \"$" + dir + "\"";
            throw 0;
          }
          --FLevel;
        } else if (dir == "I" || dir == "INCLUDE" || dir == "R" || dir == "RESOURCE") {
          if (!Skipping() && !(arg.size() > 0 && (arg[0] == '+' || arg[0] == '-'))) {
            const char* e = argStart;
            while (*e && *e != '}' && !StopsLineChar(*e)) ++e;
            // The raw text is taken, not the token, as a name such as unit1.inc may span several
            // tokens. For {$R unit1.res unit1.rc} it is cut at the blank to unit1.res.
            std::string text(argStart, static_cast<size_t>(e - argStart));
            if (FKind == ttString) text = DecodeStringLiteral(text);
            text = classlib::Trim(text);
            text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
            text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
            size_t blank = text.find(' ');
            if (blank != std::string::npos) text.resize(blank);
            pending = true;
            pendingInclude = text;
            pendingIsInclude = dir == "I" || dir == "INCLUDE";
          }
        }
      }
    } catch (int) {
      // the error is raised below, at the directive's own position
    }
    // PopState would take back the directive's effect on nesting with the rest, so level and mask
    // are carried across it.
    int32_t level = FLevel;
    uint32_t mask = FSkipMask;
    PopState();
    FLevel = level;
    FSkipMask = mask;
    if (!FDeferredError.empty()) {
      std::string e = std::move(FDeferredError);
      FDeferredError.clear();
      ParseErrorText(e);
    }
  }
  // The comment is consumed first, so the include opens with the outer scan position already
  // behind the closing brace and returns there.
  int k = BaseBrace();
  if (pending) IncludeFile(pendingInclude, pendingIsInclude);
  return k;
}

// ---------------------------------------------------------------- TDCIncludeParser

void TDCIncludeTokenData::Undo(TCustomDCParser& parser) {
  auto& p = static_cast<TDCIncludeParser&>(parser);
  // Newest first, because the entries rebuild a stack. If A was closed and then B opened, undoing
  // B pops it and undoing A puts it back, leaving A; the other order would leave B.
  for (auto it = Changes.rbegin(); it != Changes.rend(); ++it) {
    if (it->Closed) {
      p.FBuffers.push_back(it->Buffer);
    } else if (!p.FBuffers.empty()) {
      p.FBuffers.pop_back();
    }
  }
  Changes.clear();
}

bool TDCIncludeParser::TryIncludeName(const std::string& candidate, bool include, std::string& found) const {
  std::string file = candidate;
  // A star stands for the main file's name: *.res with main file unit1.pas looks for unit1.res in
  // the main file's folder.
  if (candidate.find('*') != std::string::npos) file = ChangeFileExt(FMainFileName, ExtractFileExt(candidate));
  if (FileExists(file)) {
    found = file;
    return true;
  }
  if (!ExtractFileExt(candidate).empty()) return false;
  std::string withExt = candidate + (include ? ".pas" : ".res");
  if (FileExists(withExt)) {
    found = withExt;
    return true;
  }
  return false;
}

void TDCIncludeParser::FileNotFound(const std::string& name) { ParseError("File %S not found", {name}); }

void TDCIncludeParser::IncludeFile(const std::string& name, bool include) {
  std::string found;
  bool ok = TryIncludeName(ExtractFilePath(FMainFileName) + name, include, found);
  // A name with a folder part is not sought elsewhere. Search folders are joined to the name as
  // they stand, so each must end with a separator.
  if (!ok && name.find_first_of("\\/") == std::string::npos) {
    for (const auto& folder : FSearchFolders)
      if ((ok = TryIncludeName(folder + name, include, found))) break;
  }
  if (!ok) {
    if (include) FileNotFound(name);
    return;
  }
  if (!include) return;  // a resource file is only looked for
  // a file that includes itself, directly or not, would read on until memory runs out
  if (FBuffers.size() >= kMaxIncludeNesting) ParseErrorText("Include files nested too deeply");
  std::string text;
  try {
    text = classlib::ReadRegularFile(found);
  } catch (const classlib::EFOpenError& e) {
    ParseErrorText(e.Message());  // at the directive that names the file
  }
  auto buffer = std::make_shared<TDCIncludeTokenData::TBuffer>();
  buffer->Text = std::move(text);
  // (a look-ahead that read into an include opens it again when the text is read for good)
  auto known = std::find(FIncluded.begin(), FIncluded.end(), found);
  if (known == FIncluded.end()) known = FIncluded.insert(FIncluded.end(), found);
  buffer->File = static_cast<int32_t>(known - FIncluded.begin()) + 1;
  // The marker has to come before the scan fields change, as it keeps the outer position, and
  // before the Changes entry, so that undoing the marker also drops this buffer.
  PushIncludeMarker();
  FLine = 0;
  FScan = nullptr;
  SetSource(buffer->Text.c_str());
  FBuffers.push_back(buffer);
  static_cast<TDCIncludeTokenData*>(TopSnapshot())->Changes.push_back({buffer, false});
}

std::string TDCIncludeParser::FileName(int32_t index) const {
  if (index <= 0 || static_cast<size_t>(index) > FIncluded.size()) return FMainFileName;
  return FIncluded[static_cast<size_t>(index) - 1];
}

void TDCIncludeParser::EndOfInclude() {
  std::shared_ptr<TDCIncludeTokenData::TBuffer> buffer = FBuffers.back();
  if (LeaveInclude()) return;  // the marker's undo has let go of the buffer
  static_cast<TDCIncludeTokenData*>(TopSnapshot())->Changes.push_back({buffer, true});
  FBuffers.pop_back();
}

int TDCIncludeParser::NextToken() {
  for (;;) {
    int k = TModuleParser::NextToken();
    if (k != ttEndOfText || FBuffers.empty()) return k;
    // Each round closes one include, so when two nested ones end together the loop goes round
    // twice before it reads on in the main text.
    EndOfInclude();
  }
}

}  // namespace script
