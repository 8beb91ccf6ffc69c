/*
 * Translates script source in one pass, with no syntax tree, into instruction records plus a
 * constant pool, a name pool and symbol tables. Compile reads the first token, CompileProgram
 * descends through declarations, statements and expressions, and Finish turns label numbers into
 * addresses and fills FTables and FImage. The methods share the current token FTok, the growing
 * code FCode, the scope prefix FScope and the slot counter FSlot, and a parsing method starts on
 * its construct's first token and leaves the token after the construct current. A name found
 * neither among the script's identifiers nor among known constants and built-ins becomes a call by
 * name, settled when the program runs. With SyntaxCheck set, errors are collected per unit-level
 * declaration and no image is built.
 */
#include "script/hal_compiler.h"

#include <algorithm>
#include <unordered_map>
#include <cmath>

#include "classlib/sysutils.h"
#include "script/bin_prog.h"
#include "script/instructions.h"
#include "script/native_stack.h"
#include "script/registry.h"
#include "script/script_runner.h"
#include "script/scripter.h"

namespace script {

using classlib::Format;
using classlib::SameText;
using classlib::UpperCase;

QL_DEFINE_CLASS(ECompilerError, classlib::Exception)

// ---------------------------------------------------------------- declared constants

TDeclConstList::TDeclConstList() { Add("pi", Variant(3.1415926535897932385)); }

namespace {

// The order of FItems. Add and IndexOf both search with this comparison, so a change here must
// keep it in step with the SameText test that follows each search.
bool NameBefore(const std::pair<std::string, Variant>& item, const std::string& name) {
  return classlib::CompareText(item.first, name) < 0;
}

}  // namespace

// Inserts at the sorted position and returns false for a name already present, whatever its case.
// An insertion moves later items, so a pointer obtained from Find must not be kept across an Add.
bool TDeclConstList::Add(const std::string& scopedName, const Variant& value) {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), scopedName, NameBefore);
  if (it != FItems.end() && classlib::SameText(it->first, scopedName)) return false;  // the first declaration stays
  FItems.insert(it, {scopedName, value});
  return true;
}

int32_t TDeclConstList::IndexOf(const std::string& scopedName) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), scopedName, NameBefore);
  if (it != FItems.end() && classlib::SameText(it->first, scopedName)) return static_cast<int32_t>(it - FItems.begin());
  return -1;
}

const Variant* TDeclConstList::Find(const std::string& scopedName) const {
  int32_t i = IndexOf(scopedName);
  return i >= 0 ? &FItems[static_cast<size_t>(i)].second : nullptr;
}

// Looks from the innermost scope outwards. With qualifier "A.B." and name "x" it tries "A.B.x",
// then "A.x", then "x", and gives null after the unqualified name has failed. A non-empty
// qualifier has to end with a dot.
const Variant* TDeclConstList::FindScoped(const std::string& qualifier, const std::string& name) const {
  std::string q = qualifier;
  for (;;) {
    if (const Variant* v = Find(q + name)) return v;
    if (q.empty()) return nullptr;
    // cut the last part: "A.B." -> "A."
    size_t end = q.size() - 1;
    // The search starts before the trailing dot. For "A.B." end is 3 and the dot is found at 1,
    // leaving "A."; for "A." none is found before the last one, leaving the empty unit-level
    // prefix.
    size_t dot = q.rfind('.', end == 0 ? 0 : end - 1);
    q = (dot == std::string::npos || end == 0) ? std::string() : q.substr(0, dot + 1);
  }
}

// ---------------------------------------------------------------- identifier lists

TIdentItem* THalCompiler::TIdentList::Find(const std::string& name) const {
  auto it = ByName.find(UpperCase(name));
  return it == ByName.end() ? nullptr : it->second;
}

// Does not look for an existing entry: a second item of the same name would take over the ByName
// entry while both stay in Items, so a caller that needs unique names calls Find first. The
// returned pointer stays valid as the list grows, because Items holds owning pointers. Place keeps
// the creation position, which CompileRoutine records in a routine's entry instruction.
TIdentItem* THalCompiler::TIdentList::Add(const std::string& name) {
  auto item = std::make_unique<TIdentItem>();
  item->Name = name;
  TIdentItem* raw = item.get();
  Place[raw] = static_cast<int32_t>(Items.size());
  Items.push_back(std::move(item));
  ByName[UpperCase(name)] = raw;
  return raw;
}

// ---------------------------------------------------------------- construction

THalCompiler::THalCompiler(const std::string& source, const std::string& fileName, TScriptRunner* runner)
    : FRunner(runner), FFileName(fileName), FSource(source) {
  // The parser is given the characters of the member FSource, not of the argument, so the text
  // lives as long as the compiler does.
  FParser = std::make_unique<TDCIncludeParser>();
  FParser->SetMainFileName(fileName);
  FParser->Defines().Add("DCPASCAL");
  FParser->SetSource(FSource.c_str());
}

// No parser is created here, which is why IncludeName tests for one. FLoadedIdents gets its full
// size before addresses into it are taken, as a later growth would leave FSorted dangling. The
// entries are not sorted again: they must arrive in CompareText order, because IdentLowerBound
// searches them by halves.
THalCompiler::THalCompiler(std::vector<TIdentEntry>&& idents, int32_t frameSize, TScriptRunner* runner)
    : FRunner(runner), FSlot(frameSize) {
  // a loaded program compiles nothing more: its identifiers serve the runner
  FLoadedIdents.resize(idents.size());
  FSorted.reserve(idents.size());
  for (size_t k = 0; k < idents.size(); ++k) {
    TIdentEntry& e = idents[k];
    TIdentItem& i = FLoadedIdents[k];
    i.Name = std::move(e.Name);
    i.Address = e.Address;
    i.Kind = e.Kind;
    i.ParamNames = std::move(e.ParamNames);
    i.ParamModes = std::move(e.ParamModes);
    FSorted.push_back(&i);
  }
}

THalCompiler::~THalCompiler() = default;

// Gives the position of the first identifier not before the name, which equals the count when
// there is none. It depends on FSorted, which is filled by BuildSorted at the end of a compilation
// or by the constructor for a loaded program.
int32_t THalCompiler::IdentLowerBound(const std::string& name) const {
  auto it = std::lower_bound(FSorted.begin(), FSorted.end(), name,
                             [](const TIdentItem* a, const std::string& n) { return classlib::CompareText(a->Name, n) < 0; });
  return static_cast<int32_t>(it - FSorted.begin());
}

int32_t THalCompiler::FindIdentIndex(const std::string& name) const {
  const int32_t i = IdentLowerBound(name);
  if (i < IdentCount() && SameText(Ident(i).Name, name)) return i;
  return -1;
}

// ---------------------------------------------------------------- tokens and errors

namespace {

// Unwinds a syntax check to its unit-level declaration loop once the error is in the list.
struct TNotedError {};

}  // namespace

// Does not return. In a check the error goes into the list first; inside a unit-level declaration
// the unwinding then stops at CheckDeclaration, while an error in the main block goes on to Fail
// and ends the check. Callers count on this and use values after a failed test without a further
// guard.
void THalCompiler::Error(const std::string& message) {
  if (SyntaxCheck) {
    NoteError(message, FTok.File);
    if (FCollecting) throw TNotedError{};
  }
  Fail(message, FTok.Line, FTok.Char, IncludeName(FTok.File));
}

void THalCompiler::Fail(const std::string& message, int32_t line, int32_t ch, const std::string& file) {
  if (FRunner) {
    TExcepInfo info;
    info.Description = message;
    bool handled = false;
    FReported = true;
    FRunner->ReportErrorIn(file, info, ch, line, handled);
    if (handled || IsRunnerSilent(FRunner)) throw EScriptAbort("Operation aborted");
  }
  throw ECompilerError(Format("Error at Line: %d  Char: %d\r\n%s", {line + 1, ch + 1, message}));
}

// Stores one-based positions taken from the current token. The file is passed separately because
// an error raised by the tokenizer itself can lie in another include than the last token that was
// read.
void THalCompiler::NoteError(const std::string& message, int32_t file) {
  FErrors.push_back({FTok.Char + 1, FTok.Line + 1, FTok.Length, FRunner ? FRunner->UnitName() : std::string(), message,
                     IncludeName(file)});
}

// Index 0 is the main text and gives an empty name, as does a program loaded without a parser.
std::string THalCompiler::IncludeName(int32_t file) const {
  return file > 0 && FParser ? FParser->FileName(file) : std::string();
}

std::string THalCompiler::TokenizerFile() const { return FParser ? IncludeName(FParser->FileIndex()) : std::string(); }

// FCodeFiles holds runs of (first instruction, file index), and the run that covers an instruction
// is the last one starting at or before it. With runs (10, 2) and (25, 0), instruction 12 belongs
// to file 2, while 5 and 30 belong to the main text and give an empty name.
std::string THalCompiler::InstructionFile(int32_t at) const {
  auto run = std::upper_bound(FCodeFiles.begin(), FCodeFiles.end(), at,
                              [](int32_t a, const std::pair<int32_t, int32_t>& r) { return a < r.first; });
  return run == FCodeFiles.begin() ? std::string() : IncludeName(std::prev(run)->second);
}

// Guards one level of recursion, for routines, statements or expressions, by a fixed limit and by
// the room left on the native stack. The count is raised last: a constructor that throws runs no
// destructor, so a count raised earlier would stay raised.
THalCompiler::TNesting::TNesting(THalCompiler& c, int32_t& depth, const char* what) : FDepth(depth) {
  if (FDepth >= kMaxNesting) c.Error(Format("%s nested too deeply", {std::string(what)}));
  // a compilation may start deep in the native stack (a script running statements of its own)
  try {
    CheckNativeStack();
  } catch (const classlib::Exception& e) {
    c.Error(e.Message());
  }
  ++FDepth;
}

void THalCompiler::Expected(const std::string& what) { Error(Format("%s expected", {what})); }

void THalCompiler::ExpectedFound(const std::string& what) {
  Error(Format("%s expected but %s found", {what, FTok.Text}));
}

// Tests the current token and then moves past it. The second argument is only the wording for the
// message.
void THalCompiler::ExpectSym(char c, const char* what) {
  if (!IsSym(c)) Expected(what);
  ReadToken();
}

// Keeps FOpen, a stack of what is open at the token being left: 'C' a class or record, 'R' a
// routine whose body has not begun, 'B' a routine body, 'b' another block that closes with end.
// For a routine with a nested one the stack grows R, RR, turns to RB at the inner begin, falls to
// R at its end, becomes B at the outer begin and is empty after the last end.
void THalCompiler::TrackStructure() {
  const char top = FOpen.empty() ? '\0' : FOpen.back();
  switch (FTok.Code) {
    case kwProcedure:
    case kwFunction:
    case kwConstructor:
    case kwDestructor:
      if (top != 'C') FOpen.push_back('R');  // a class holds headings only
      break;
    case kwForward:
      // A forward heading has no body, so its entry is dropped here; otherwise it would wait for a
      // begin that never comes.
      if (top == 'R') FOpen.pop_back();
      break;
    case kwBegin:
      // The pending heading is turned into its body instead of a second entry being pushed, so
      // that the single end of the routine closes both.
      if (top == 'R')
        FOpen.back() = 'B';
      else
        FOpen.push_back('b');
      break;
    case kwCase:
    case kwTry:
    case kwAsm: FOpen.push_back('b'); break;
    case kwClass:
    case kwRecord:
      if (top != 'C') FOpen.push_back('C');
      break;
    case kwEnd:
      if (!FOpen.empty()) FOpen.pop_back();
      break;
    default: break;
  }
}

void THalCompiler::ReadToken() {
  // A check keeps count of what the tokens it leaves behind opened and closed.
  if (SyntaxCheck && FTokRead) TrackStructure();
  FTokRead = true;
  int k = FParser->NextNonComment();
  FTok.Line = FParser->Line();
  FTok.File = FParser->FileIndex();
  // The column is taken where the scanner stands after the token, and the length is its distance
  // from the token's start, held at zero should the difference be negative.
  FTok.Char = FParser->ScanColumn();
  FTok.Length = std::max(0, FTok.Char - FParser->TokenColumn());
  FTok.Text = FParser->TokenText();
  switch (k) {
    case ttEndOfText:
      FTok.Code = kEnd;
      FTok.Text.clear();
      FTok.Length = 0;
      break;
    case ttString:
      FTok.Code = kString;
      if (FParser->Unterminated()) Error("Unterminated string");
      break;
    case ttIdentifier: FTok.Code = kIdent; break;
    case ttKeyword: {
      int id = FParser->KeywordId();
      // These words are handed on as plain identifiers, so scripts can use them as names of
      // variables and members.
      FTok.Code = (id == kwRead || id == kwWrite || id == kwIndex || id == kwDispid || id == kwDefault) ? kIdent : id;
      break;
    }
    // Accepts decimal digits, or '$' followed by at least one hexadecimal digit, up to 32 bits.
    // The limit is tested after each digit, so the 64-bit accumulator cannot overflow however long
    // the literal is.
    case ttInteger: {
      FTok.Code = kInteger;
      const std::string& t = FTok.Text;
      uint64_t v = 0;
      bool ok = !t.empty();
      if (ok && t[0] == '$') {
        ok = t.size() > 1;
        for (size_t i = 1; ok && i < t.size(); ++i) {
          char c = t[i];
          // Setting bit 0x20 folds the letter's case, so 'F' and 'f' both give 15.
          int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
          v = v * 16 + static_cast<uint64_t>(d);
          if (v > 0xFFFFFFFFull) ok = false;
        }
      } else {
        for (char c : t) {
          v = v * 10 + static_cast<uint64_t>(c - '0');
          if (v > 0xFFFFFFFFull) ok = false;
          if (!ok) break;
        }
      }
      if (!ok) Error("Invalid constant");
      // The upper half of the unsigned range wraps to negative numbers: $FFFFFFFF and 4294967295
      // both become -1, while 4294967296 was refused above.
      FTok.IntValue = static_cast<int32_t>(static_cast<uint32_t>(v));
      ApplyConstantSuffix();
      break;
    }
    case ttFloat:
      FTok.Code = kFloat;
      try {
        FTok.FloatValue = StrToFloatDot(FTok.Text);
      } catch (const classlib::Exception&) {
        Error("Invalid constant");
      }
      ApplyConstantSuffix();
      break;
    // The code of a symbol is 1024 plus its character, so '(' with code 40 gives 1064.
    case ttSymbol: FTok.Code = 1024 + static_cast<unsigned char>(FTok.Text.empty() ? 0 : FTok.Text[0]); break;
    default: FTok.Code = 1024 + static_cast<unsigned char>(FTok.Text.empty() ? ' ' : FTok.Text[0]); break;
  }
}

// Lets the scripter's handler claim the text after a number as a suffix. The text is only peeked
// at, so a refusal leaves it to be read as the next token; an accepted suffix is consumed. If the
// handler changed the value, the token becomes a float even when it was written as an integer;
// with an unchanged value it keeps its kind.
void THalCompiler::ApplyConstantSuffix() {
  TDCScripter* s = FRunner ? FRunner->Scripter() : nullptr;
  if (!s || !s->OnCheckConstantSuffix) return;
  long double value = FTok.Code == kInteger ? static_cast<long double>(FTok.IntValue) : FTok.FloatValue;
  long double before = value;
  std::string suffix = FParser->PeekNonCommentText();
  if (!s->CheckConstantSuffix(suffix, value)) return;
  FParser->NextNonComment();
  if (value != before) {
    FTok.Code = kFloat;
    FTok.FloatValue = static_cast<double>(value);
  }
}

// ---------------------------------------------------------------- emission

int32_t THalCompiler::Emit(int32_t op, int32_t a, int32_t b) {
  while (!FCodeFiles.empty() && FCodeFiles.back().first >= Here()) FCodeFiles.pop_back();  // code taken back
  // A new run starts only where the file changes, and before the first run the main text (0) is
  // assumed, so code without includes records no runs.
  if (FTok.File != (FCodeFiles.empty() ? 0 : FCodeFiles.back().second)) FCodeFiles.emplace_back(Here(), FTok.File);
  // The position stored is that of the current token, which is often already the one after the
  // construct being compiled.
  FCode.push_back({op, a, b, FTok.Line, FTok.Char});
  return Here() - 1;
}

// Gives the number of a new, unplaced label. With referenced set, Finish insists that it gets
// placed. Labels declared in the script start without it, so one that no goto names may stay
// unplaced.
int32_t THalCompiler::NewLabel(bool referenced) {
  FLabels.push_back({referenced, false, 0});
  return static_cast<int32_t>(FLabels.size()) - 1;
}

// Binds the label to the next instruction to be emitted. If code is taken back after this, the
// label's address is not moved with it.
void THalCompiler::PlaceLabel(int32_t label) {
  FLabels[static_cast<size_t>(label)].Placed = true;
  FLabels[static_cast<size_t>(label)].Address = Here();
}

// Field A holds the label number until Finish replaces it by the address. The entry in FJumps lets
// Finish shorten the jump as well.
void THalCompiler::EmitJump(int32_t op, int32_t label) {
  int32_t i = Emit(op, label, 0);
  FLabelFixups.emplace_back(i, 0);
  FJumps.push_back(i);
}

// The form for conditional instructions: A is the slot tested and B the label. It is not entered
// in FJumps, so Finish resolves the target but does not shorten the path.
void THalCompiler::EmitLabelRef(int32_t op, int32_t a, int32_t label) {
  int32_t i = Emit(op, a, label);
  FLabelFixups.emplace_back(i, 1);
}

// Packs operands three to a record, in the order Opcode, A, B, with FPack telling which field
// comes next. Five operands v1 to v5 become the records (v1, v2, v3) and (v4, v5, 0). The Opcode
// field of such a record is a value and not an instruction.
void THalCompiler::EmitOperand(int32_t v) {
  if (FPack == 0) {
    Emit(v, 0, 0);
    FPack = 1;
  } else if (FPack == 1) {
    FCode.back().A = v;
    FPack = 2;
  } else {
    FCode.back().B = v;
    FPack = 0;
  }
}

// Equal values are not merged: each call gives a new index.
int32_t THalCompiler::AddConst(const Variant& v) {
  FConsts.push_back(v);
  return static_cast<int32_t>(FConsts.size()) - 1;
}

// Names that differ only in case share one index, and the pool keeps the spelling met first.
int32_t THalCompiler::AddName(const std::string& name) {
  std::string key = UpperCase(name);
  auto it = FNameIndex.find(key);
  if (it != FNameIndex.end()) return it->second;
  FNamePool.push_back(name);
  int32_t i = static_cast<int32_t>(FNamePool.size()) - 1;
  FNameIndex[key] = i;
  return i;
}

// Loads a constant into a new temporary. Integers and booleans travel inside the instruction, True
// as -1 and False as 0. A double with a whole value within plus or minus 2147483647 is loaded as
// an integer as well: 2.0 becomes an integer load of 2, while 2.5 goes through the constant pool.
int32_t THalCompiler::EmitConstant(const Variant& v) {
  int32_t t = NewTemp();
  switch (v.VType()) {
    case varSmallint:
    case varInteger: Emit(opLoadInt, t, v.AsInteger()); return t;
    case varBoolean: Emit(opLoadBool, t, v.RawBool() ? -1 : 0); return t;
    case varSingle:
    case varDouble: {
      double d = v.AsDouble();
      if (d == std::floor(d) && d >= -2147483647.0 && d <= 2147483647.0) {
        Emit(opLoadInt, t, static_cast<int32_t>(d));
        return t;
      }
      break;
    }
    default: break;
  }
  Emit(opLoadConst, t, AddConst(v));
  return t;
}

// Emits the load of a constant operand and turns it into a slot operand; an operand already in a
// slot is left alone, so a second call emits nothing.
int32_t THalCompiler::ToSlot(TOperand& o) {
  if (o.IsConst) {
    o.Slot = EmitConstant(o.Value);
    o.IsConst = false;
  }
  return o.Slot;
}

// ---------------------------------------------------------------- lookup

bool THalCompiler::IsNamedObject(const std::string& name) const {
  return FRunner && FRunner->IndexOfNamedObject(name) >= 0;
}

// Walks from the current scope outwards: inside "P.Q." the name x is tried as "P.Q.x", "P.x" and
// "x". The first match decides, so an inner name hides an outer one.
TIdentItem* THalCompiler::FindIdentifier(const std::string& name, bool) {
  std::string q = FScope;
  for (;;) {
    if (TIdentItem* i = FIdents.Find(q + name)) {
      bool unitLevel = q.empty();
      bool current = q == FScope;
      bool classScope = std::any_of(FClassScopes.begin(), FClassScopes.end(), [&](const std::string& c) { return SameText(c, q); });
      // Slots are numbered from 0 in each routine, so the address of an enclosing routine's local
      // would select an unrelated slot of the current frame. That is why a match in such a scope
      // is an error, while the unit level, the current scope and class scopes are allowed.
      if (unitLevel || current || classScope) return i;
      Error("Can't access top level variable");
    }
    if (q.empty()) return nullptr;
    size_t end = q.size() - 1;
    size_t dot = end == 0 ? std::string::npos : q.rfind('.', end - 1);
    q = dot == std::string::npos ? std::string() : q.substr(0, dot + 1);
  }
}

const Variant* THalCompiler::FindConstant(const std::string& name) const { return FDeclConsts.FindScoped(FScope, name); }

// Only the exact scope is searched, so a local may hide a unit variable of the same name. In a
// routine the address is the plain slot number; at unit level kGlobalBase is added, which marks
// the variable as global. Variables and temporaries draw on the same counter FSlot.
TIdentItem* THalCompiler::DeclareVariable(const std::string& name) {
  std::string full = FScope + name;
  if (FIdents.Find(full)) Error(Format("Identifier redeclared: '%s'", {name}));
  TIdentItem* i = FIdents.Add(full);
  i->Kind = 0;
  i->DeclLine = FTok.Line;
  i->DeclChar = FTok.Char;
  if (FInRoutine) {
    i->Address = FSlot;
  } else {
    i->Address = kGlobalBase + FSlot;
    ++FGlobalCount;
  }
  ++FSlot;
  return i;
}

// ---------------------------------------------------------------- program and declarations

void THalCompiler::Compile() {
  // Finish runs only in a real compilation. A check stops after parsing, so its labels are never
  // resolved and no image exists afterwards.
  if (!SyntaxCheck) {
    ReadToken();
    CompileProgram();
    Finish();
    return;
  }
  try {
    ReadToken();
    CompileProgram();
  } catch (const ECompilerError&) {
    throw;  // in the list already
  } catch (const EScriptAbort&) {
    throw;  // in the list already, and reported
  } catch (const classlib::Exception& e) {
    NoteError(e.what(), FParser->FileIndex());  // the tokenizer's own errors
    throw;
  }
  // a text with errors fails the check, whatever its main block did
  if (!FErrors.empty()) {
    // The list holds one-based positions and Fail expects zero-based ones, hence the subtraction.
    // Only the first error is raised; the others remain in the list.
    const TScriptError& first = FErrors.front();
    Fail(first.Message, first.Line - 1, first.Char - 1, first.FileName);
  }
}

void THalCompiler::CompileProgram() {
  FGlobalCount = 0;
  FMainLabel = NewLabel(true);
  // Routine bodies are emitted before the main block, so the program's first instruction has to
  // jump over them.
  EmitJump(opJump, FMainLabel);
  if (IsKw(kwProgram) || IsKw(kwUnit)) {
    ReadToken();
    if (!IsIdent()) Expected("Program name");
    ReadToken();
    ExpectSym(';', ";");
  }
  // The main block gets an entry with an empty name at creation position 0. Its label is never
  // placed, so Finish gives it address 0, the opening jump.
  TIdentItem* main = FIdents.Add("");
  main->Kind = 1;
  main->Address = NewLabel(false);
  FArrays = &FUnitArrays;
  CompileDeclarations(false);
  // A check compiles the main block for its errors alone. Collecting is off by now, so the first
  // error in it ends the check.
  if (SyntaxCheck) {
    if (IsKw(kwBegin)) CompileCompound();
    return;
  }
  PlaceLabel(FMainLabel);
  // The frame size in A is filled in after the body, once the number of temporaries is known. B is
  // -1 because Finish rewrites only values of -2 and below, which stand for routines.
  int32_t enter = Emit(opEnter, 0, -1);
  // A text may end after its declarations, or with a bare end, and then has an empty main block.
  if (FTok.Code != kEnd && !IsKw(kwEnd)) {
    if (!IsKw(kwBegin)) Expected("begin");
    CompileCompound();
  }
  Emit(opHalt);
  FCode[static_cast<size_t>(enter)].A = FSlot + 1;
  // A second stretch of code with its own entry, enter and halt, which dimensions the unit's
  // arrays. FImage passes its start on as InitStart.
  FInitStart = Here();
  Emit(opEnter, 0, 0);
  for (const auto& a : FUnitArrays) {
    // Bounds holds a low and a high value for each dimension. array[0..9, 1..3] gives a count of 2
    // and the operands 0, 9, 1, 3, which fill one record and begin a second.
    Emit(opDimArray, a.Address, static_cast<int32_t>(a.Bounds.size() / 2));
    BeginOperands();
    for (int32_t b : a.Bounds) EmitOperand(b);
  }
  Emit(opHalt);
}

void THalCompiler::CompileDeclarations(bool inRoutine) {
  for (;;) {
    if (FTok.Code == kEnd || IsKw(kwBegin) || IsKw(kwEnd)) return;
    // Recovery happens at unit level only; an error in a nested declaration travels up to the
    // unit-level declaration around it.
    if (SyntaxCheck && !inRoutine) CheckDeclaration();
    else CompileDeclaration();
  }
}

// One unit-level declaration of a syntax check. An error in it, routine bodies included, is noted; checking
// goes on at unit level from the next routine.
void THalCompiler::CheckDeclaration() {
  // Needed when the error came from inside a routine, whose own count started at 0: without it the
  // next unit variable would get a slot already in use. After an error outside a routine the
  // advanced count is kept, since variables declared before the error stay in the table.
  const int32_t slot = FSlot;
  const char* start = FParser->ScanPos();
  FCollecting = true;
  try {
    CompileDeclaration();
    FCollecting = false;
    return;
  } catch (const TNotedError&) {
  } catch (const EScriptAbort&) {
    FCollecting = false;
    throw;
  } catch (const classlib::Exception& e) {
    NoteError(e.what(), FParser->FileIndex());  // the tokenizer's own errors
  }
  // the routine the error left (its frame, scope, arrays and loops) is given up
  if (FInRoutine) FSlot = slot;
  FScope.clear();
  FInRoutine = false;
  FArrays = &FUnitArrays;
  FBreak = FContinue = -1;
  FCaseLabel = false;
  FPack = 0;
  SkipDeclaration();
  if (FParser->ScanPos() == start) FTok.Code = kEnd;  // nothing was read: the text cannot be checked further
  FCollecting = false;
}

// Runs while FCollecting is still set, so an error in a skipped token arrives here as TNotedError
// and the loop carries on. The test looks at the current token before reading on, because the
// error may have stopped on the very word that begins the next declaration.
void THalCompiler::SkipDeclaration() {
  // On to the next unit-level declaration or the main block, past the end of all that the failing
  // declaration opened; an error met while skipping (a bad literal, a missing include) is noted as well.
  const auto atUnitLevel = [this] {
    if (!FOpen.empty()) return false;
    switch (FTok.Code) {
      case kwProcedure: case kwFunction: case kwConstructor: case kwDestructor: case kwVar: case kwThreadvar:
      case kwConst: case kwResourcestring: case kwType: case kwLabel: case kwUses: case kwBegin: case kwEnd:
        return true;
      default: return false;
    }
  };
  const char* lastError = nullptr;
  for (;;) {
    try {
      while (FTok.Code != kEnd && !atUnitLevel()) ReadToken();
      FOpen.clear();
      return;
    } catch (const TNotedError&) {
    } catch (const EScriptAbort&) {
      throw;
    } catch (const classlib::Exception& e) {
      NoteError(e.what(), FParser->FileIndex());
    }
    if (FParser->ScanPos() == lastError) {  // the tokenizer does not get past it
      FTok.Code = kEnd;
      return;
    }
    // Remembered so that a second error at the same place is recognised as a standstill and ends
    // the text, instead of being repeated without end.
    lastError = FParser->ScanPos();
  }
}

void THalCompiler::CompileDeclaration() {
  if (IsSym(';')) {
    ReadToken();
    return;
  }
  switch (FTok.Code) {
    case kwConst:
    case kwResourcestring: ReadToken(); CompileConstSection(); break;
    case kwProcedure:
    case kwFunction:
    case kwConstructor:
    case kwDestructor: CompileRoutine(FTok.Code); break;
    // The words interface and implementation are merely stepped over, so both parts form one run
    // of declarations.
    case kwInterface:
    case kwImplementation: ReadToken(); break;
    case kwLabel: ReadToken(); CompileLabelSection(); break;
    case kwVar:
    case kwThreadvar: ReadToken(); CompileVarSection("", false); break;
    case kwType: ReadToken(); CompileTypeSection(); break;
    case kwUses:
      ReadToken();
      while (FTok.Code != kEnd && !IsSym(';')) {
        // a library's unit lends its constants (its routines are answered when the program runs)
        if (IsIdent())
          if (const classlib::TClass* unit = FindNativeUnit(FTok.Text)) FUsedUnits.push_back(unit);
        ReadToken();
      }
      ExpectSym(';', ";");
      break;
    default: Error("Error in declaration block");
  }
}

// Emits no code: the folded value goes into FDeclConsts under the scope prefix, so a Limit
// declared in routine P is stored as "P.Limit". A constant declared again in the same scope keeps
// its first value, because Add refuses the second.
void THalCompiler::CompileConstSection() {
  while (IsIdent()) {
    std::string name = FTok.Text;
    ReadToken();
    if (IsSym(':')) Error("Typed constants aren't supported");
    ExpectSym('=', "=");
    // Asking for the foldable form keeps a constant result as a value. Anything that needed code
    // to compute comes back as a slot and is refused on the next line.
    TOperand v = CompileExpression(true);
    if (!v.IsConst) Error("Constant expression expected");
    FDeclConsts.Add(FScope + name, v.Value);
    ExpectSym(';', ";");
    while (IsSym(';')) ReadToken();
  }
}

// Label names carry no scope prefix, so each can be declared only once in the whole text, even in
// different routines. The item's Address is a label number and is placed when "name:" is met.
void THalCompiler::CompileLabelSection() {
  for (;;) {
    if (!IsIdent()) Expected("Label name");
    if (FLabelIdents.Find(FTok.Text)) Error(Format("Label <%s> already defined", {FTok.Text}));
    TIdentItem* l = FLabelIdents.Add(FTok.Text);
    l->Address = NewLabel(false);
    ReadToken();
    if (IsSym(',')) {
      ReadToken();
      continue;
    }
    if (IsSym(';')) {
      ReadToken();
      return;
    }
    Error(Format("%s or  %s expected", {"','", "';'"}));
  }
}

// Reads groups of "names : type;" as long as identifiers follow. For class fields the names are
// declared under the class prefix, such as "TBox.Width", and a token that is no identifier ends
// the section quietly instead of being an error.
void THalCompiler::CompileVarSection(const std::string& classPrefix, bool classFields) {
  for (;;) {
    if (!IsIdent()) {
      if (classFields) return;
      Expected("Variable name");
    }
    std::vector<std::string> names;
    for (;;) {
      if (!IsIdent()) Expected("Variable name");
      names.push_back(FTok.Text);
      ReadToken();
      if (IsSym(',')) {
        ReadToken();
        continue;
      }
      break;
    }
    std::vector<TIdentItem*> declared;
    std::string savedScope = FScope;
    if (!classPrefix.empty()) FScope = classPrefix;
    // A name the runner already knows as a named object gets no variable, so later uses find no
    // identifier and reach the object by name.
    for (const auto& n : names)
      if (!IsNamedObject(n)) declared.push_back(DeclareVariable(n));
    FScope = savedScope;
    if (IsSym(':')) {
      ReadToken();
      if (IsKw(kwArray)) {
        ReadToken();
        if (!IsSym('[')) ExpectedFound("[");
        ReadToken();
        std::vector<int32_t> bounds;
        for (;;) {
          TOperand lo = CompileExpression(true);
          int32_t l = 0, h = 0;
          try {
            // The thrown value only leads to the handler below, so that a bound that is not
            // constant and one that has no integer value give the same message.
            if (!lo.IsConst) throw 0;
            l = lo.Value.AsInteger();
          } catch (...) {
            Error("Ordinal type expected");
          }
          // The range mark arrives as two '.' symbols, which are tested one after the other.
          if (!IsSym('.')) ExpectedFound("..");
          ReadToken();
          if (!IsSym('.')) ExpectedFound("..");
          ReadToken();
          TOperand hi = CompileExpression(true);
          try {
            if (!hi.IsConst) throw 0;
            h = hi.Value.AsInteger();
          } catch (...) {
            Error("Ordinal type expected");
          }
          // Equal bounds are accepted: array[3..3] has one element.
          if (l > h) FParser->ParseErrorText("Low bound exceeds high bound");
          bounds.push_back(l);
          bounds.push_back(h);
          if (IsSym(',')) {
            ReadToken();
            continue;
          }
          if (!IsSym(']')) ExpectedFound("]");
          ReadToken();
          break;
        }
        if (!IsKw(kwOf)) Expected("OF");
        ReadToken();
        std::string typeName = FTok.Text;
        ReadToken();
        for (TIdentItem* d : declared) {
          d->Bounds = bounds;
          d->TypeName = typeName;
          // The array is dimensioned later, right after the opEnter of the routine or in the
          // unit's initialisation code. FArrays points to whichever list applies.
          if (FArrays) FArrays->push_back({d->Address, bounds});
        }
      } else {
        // The type name is one token, recorded as written and not looked up.
        std::string typeName = FTok.Text;
        ReadToken();
        for (TIdentItem* d : declared) d->TypeName = typeName;
      }
    }
    ExpectSym(';', ";");
    if (!IsIdent()) return;
  }
}

// Handles class and record declarations. The parent's name is read and dropped, and the methods
// become routines named "Class.Method", whose bodies are compiled later by CompileRoutine.
void THalCompiler::CompileTypeSection() {
  do {
    if (!IsIdent()) FParser->ParseError("%s expected but %s found", {"Identifier", FTok.Text});
    std::string name = FTok.Text;
    ReadToken();
    if (!IsSym('=')) Error(Format("%s declaration  error", {name}));
    ReadToken();
    if (!IsKw(kwClass) && !IsKw(kwRecord)) Error("Only class declarations allowed");
    ReadToken();
    if (IsSym('(')) {
      ReadToken();
      if (!IsIdent()) Expected("Parent name");
      ReadToken();
      ExpectSym(')', ")");
    }
    std::string prefix = name + ".";
    // Registers the prefix as a class scope, which lets FindIdentifier reach the fields from
    // within the bodies of the methods.
    FClassScopes.push_back(prefix);
    // Fields standing before the first private, protected, public or published word are read over
    // up to their semicolon and get no variable; after such a word they are declared.
    bool fields = false;
    while (FTok.Code != kEnd && !IsKw(kwEnd)) {
      if (IsKw(kwProcedure) || IsKw(kwFunction) || IsKw(kwConstructor) || IsKw(kwDestructor)) {
        CompileRoutineHeading(FTok.Code, prefix);
      } else if (IsKw(kwPrivate) || IsKw(kwProtected) || IsKw(kwPublic) || IsKw(kwPublished)) {
        fields = true;
        ReadToken();
      } else if (IsKw(kwProperty)) {
        FParser->ParseErrorText("Properties are not supported");
      } else if (IsIdent()) {
        if (fields) {
          CompileVarSection(prefix, true);
        } else {
          while (FTok.Code != kEnd && !IsSym(';')) ReadToken();
          if (IsSym(';')) ReadToken();
        }
      } else {
        ReadToken();
      }
    }
    if (!IsKw(kwEnd)) Expected("End");
    ReadToken();
    ExpectSym(';', ";");
  } while (IsIdent());
}

// Finds or creates the routine and parses its heading. The first heading met, be it forward, in a
// class or with the body, creates the entry; a later one of the same full name has its parameters
// parsed but not declared again. A variable of that name is an error.
TIdentItem* THalCompiler::CompileRoutineHeading(int kind, const std::string& classPrefix) {
  bool isFunction = kind == kwFunction;
  ReadToken();
  if (!IsIdent()) Expected("Identifier");
  std::string name = FTok.Text;
  ReadToken();
  while (IsSym('.')) {
    ReadToken();
    if (!IsIdent()) Expected("Identifier");
    name += "." + FTok.Text;
    ReadToken();
  }
  std::string full = (classPrefix.empty() ? FScope : classPrefix) + name;
  TIdentItem* routine = FIdents.Find(full);
  bool declare = !routine || routine->Kind == 0;
  if (declare) {
    if (routine) Error(Format("Identifier redeclared: '%s'", {name}));
    routine = FIdents.Add(full);
    routine->Kind = isFunction ? 2 : 1;
    routine->Address = NewLabel(false);
    routine->DeclLine = FTok.Line;
    routine->DeclChar = FTok.Char;
  }
  CompileParameters(routine, declare);
  if (IsSym(':')) {
    if (!isFunction) Error("Procedure can't have a result type");
    ReadToken();
    routine->TypeName = FTok.Text;
    ReadToken();
  }
  if (declare && routine->Kind == 2) {
    // Result lies one place beyond the parameters. In a function with two parameters these are at
    // -2 and -1 and Result is at -3, matching CompileCall, which pushes an empty value before the
    // arguments.
    TIdentItem* r = FIdents.Add(full + ".RESULT");
    r->Kind = 0;
    r->Address = -(static_cast<int32_t>(routine->ParamNames.size()) + 1);
  }
  ExpectSym(';', ";");
  // Accepted after the heading, each with its semicolon, and without effect on the code. The word
  // forward is not among them: CompileRoutine looks for it to learn that no body follows.
  static const int kDirectives[] = {kwAbstract, kwCdecl, kwDynamic, kwMessage, kwOverload, kwOverride, kwPascal,
                                    kwRegister, kwReintroduce, kwSafecall, kwStdcall, kwVirtual};
  while (std::find(std::begin(kDirectives), std::end(kDirectives), FTok.Code) != std::end(kDirectives)) {
    ReadToken();
    ExpectSym(';', ";");
  }
  return routine;
}

// Parses the list into params first and declares only when this is the routine's first heading.
// The scope is switched to the routine's own, since the parameters are stored as "Routine.name".
void THalCompiler::CompileParameters(TIdentItem* routine, bool declare) {
  if (!IsSym('(')) return;
  ReadToken();
  std::string savedScope = FScope;
  bool savedIn = FInRoutine;
  FScope = routine->Name + ".";
  bool anyDefault = false;
  std::vector<std::pair<std::string, int32_t>> params;
  std::vector<int32_t> defaults;
  while (!IsSym(')') && FTok.Code != kEnd) {
    int32_t mode = 0;
    // Modes are 0 for by value, 1 for var and out, and 2 for const. Only mode 1 changes how
    // arguments are passed.
    if (IsKw(kwVar) || IsKw(kwOut)) {
      mode = 1;
      ReadToken();
    } else if (IsKw(kwConst)) {
      mode = 2;
      ReadToken();
    }
    std::vector<std::string> names;
    for (;;) {
      if (!IsIdent()) Expected("Identifier");
      names.push_back(FTok.Text);
      ReadToken();
      if (!IsSym(':') && !IsSym(')') && !IsSym(',') && !IsSym(';')) ExpectedFound("':', ')' or ','");
      if (IsSym(',')) {
        ReadToken();
        continue;
      }
      break;
    }
    if (IsSym(':')) {
      ReadToken();
      if (IsKw(kwArray)) {
        ReadToken();
        if (IsKw(kwOf)) ReadToken();
      }
      ReadToken();  // the type name
    }
    bool hasDefault = false;
    int32_t defaultIndex = -1;
    if (IsSym('=')) {
      if (mode == 1) FParser->ParseError("Default parameter '%s' must be by value or const", {names.front()});
      ReadToken();
      TOperand v = CompileExpression(true);
      if (!v.IsConst) Error("Constant expression expected");
      defaultIndex = AddConst(v.Value);
      hasDefault = true;
      anyDefault = true;
    } else if (anyDefault) {
      Error(Format("Default value required for '%s'", {names.front()}));
    }
    for (const auto& n : names) {
      params.emplace_back(n, mode);
      // One entry for each name in the group. Once a default has appeared, all later parameters
      // need one, so Defaults always belongs to the last parameters of the routine.
      if (hasDefault) defaults.push_back(defaultIndex);
    }
    if (IsSym(';')) ReadToken();
  }
  ExpectSym(')', ")");
  if (declare) {
    int32_t n = static_cast<int32_t>(params.size());
    for (int32_t i = 0; i < n; ++i) {
      FInRoutine = true;  // parameters never take global slots
      std::string full = FScope + params[static_cast<size_t>(i)].first;
      if (FIdents.Find(full)) Error(Format("Identifier redeclared: '%s'", {params[static_cast<size_t>(i)].first}));
      TIdentItem* p = FIdents.Add(full);
      p->Kind = 0;
      int32_t mode = params[static_cast<size_t>(i)].second;
      // Parameters are addressed below the frame, the last one nearest. Of three parameters the
      // second is at -2 by value and at kByRefBase + 2 by reference, so the address itself tells
      // that a reference has to be followed.
      p->Address = mode == 1 ? kByRefBase + (n - i) : i - n;
      routine->ParamNames.push_back(params[static_cast<size_t>(i)].first);
      routine->ParamModes.push_back(mode);
    }
    routine->Defaults = defaults;
  }
  FScope = savedScope;
  FInRoutine = savedIn;
}

// Compiles a heading and, unless it is forward, its body. The slot count, scope and array list are
// saved and started afresh, because a routine may be nested in another whose own compilation is
// still under way.
void THalCompiler::CompileRoutine(int kind) {
  TNesting nesting(*this, FRoutineDepth, "Routines");
  TIdentItem* routine = CompileRoutineHeading(kind, "");
  if (IsKw(kwForward)) {
    ReadToken();
    ExpectSym(';', ";");
    return;
  }
  int32_t savedSlot = FSlot;
  std::string savedScope = FScope;
  bool savedIn = FInRoutine;
  std::vector<TDeferredArray>* savedArrays = FArrays;
  std::vector<TDeferredArray> arrays;
  FSlot = 0;
  FScope = routine->Name + ".";
  FInRoutine = true;
  FArrays = &arrays;
  while (IsSym(';')) ReadToken();
  if (FTok.Code == kEnd) Error("Unexpected end of file");
  // After the heading only a keyword can follow, a declaration section or begin. Whatever has a
  // code past the keyword range is therefore taken for a directive that the heading did not
  // recognise.
  if (FTok.Code >= kPascalKeywordCount) Error("Unknown directive : " + FTok.Text);
  CompileDeclarations(true);
  // Placed after the local declarations, because nested routines have emitted their code by then;
  // the entry must lie behind that code.
  PlaceLabel(routine->Address);
  FLabels[static_cast<size_t>(routine->Address)].Referenced = true;
  int32_t enter = Emit(opEnter, 0, 0);
  for (const auto& a : arrays) {
    Emit(opDimArray, a.Address, static_cast<int32_t>(a.Bounds.size() / 2));
    BeginOperands();
    for (int32_t b : a.Bounds) EmitOperand(b);
  }
  if (!IsKw(kwBegin)) Expected("begin");
  CompileCompound();
  ExpectSym(';', ";");
  FCode[static_cast<size_t>(enter)].A = FSlot;
  // The final index is known only after sorting, so the creation position is recorded as -2 minus
  // itself: position 3 is stored as -5 and Finish gets 3 back from it. The offset keeps these
  // values apart from the main block's -1 and the 0 of the initialisation code.
  FCode[static_cast<size_t>(enter)].B = -2 - FIdents.Place.at(routine);
  Emit(opReturn);
  FSlot = savedSlot;
  FScope = savedScope;
  FInRoutine = savedIn;
  FArrays = savedArrays;
}

// ---------------------------------------------------------------- statements

void THalCompiler::CompileCompound() {
  ReadToken();  // begin
  CompileStatementList(false);
  if (!IsKw(kwEnd)) Expected("End");
  ReadToken();
}

// Stops in front of end, until, except or finally and leaves that word to the caller, which checks
// that it is the one it needs.
void THalCompiler::CompileStatementList(bool stopAtUntil) {
  (void)stopAtUntil;
  for (;;) {
    if (FTok.Code == kEnd || IsKw(kwEnd) || IsKw(kwUntil) || IsKw(kwExcept) || IsKw(kwFinally)) return;
    // Has to be settled before the statement is compiled, since the tokens are gone afterwards. A
    // label and an out line are complete without a semicolon, so the loop goes straight on after
    // them.
    bool wasLabel = IsIdent() && FLabelIdents.Find(FTok.Text) && FParser->PeekNonCommentText() == ":";
    bool wasOut = IsKw(kwOut);
    CompileStatement();
    if (wasLabel || wasOut) continue;
    if (IsSym(';')) {
      ReadToken();
      continue;
    }
    if (FTok.Code == kEnd || IsKw(kwEnd) || IsKw(kwUntil) || IsKw(kwExcept) || IsKw(kwFinally) || IsSym(':')) return;
    Expected(";");
  }
}

void THalCompiler::CompileStatement() {
  TNesting nesting(*this, FStatementDepth, "Statements");
  switch (FTok.Code) {
    case kwBegin: CompileCompound(); return;
    case kwIf: CompileIf(); return;
    case kwWhile: CompileWhile(); return;
    case kwRepeat: CompileRepeat(); return;
    case kwFor: CompileFor(); return;
    case kwCase: CompileCase(); return;
    case kwWith: CompileWith(); return;
    case kwTry: CompileTry(); return;
    case kwGoto: {
      ReadToken();
      if (!IsIdent()) Expected("Label name");
      TIdentItem* l = FLabelIdents.Find(FTok.Text);
      if (!l) Error(Format("Label <%s> not defined", {FTok.Text}));
      // Marks the label so that Finish reports it if it never gets placed. A goto may come before
      // its label, as the jump holds only the number until then.
      FLabels[static_cast<size_t>(l->Address)].Referenced = true;
      EmitJump(opJump, l->Address);
      ReadToken();
      return;
    }
    // An exception text is read only from parentheses. Without them the operand is -1, which no
    // slot uses here, and nothing more is read.
    case kwRaise: {
      ReadToken();
      if (IsSym('(')) {
        ReadToken();
        int32_t s = CompileExpressionSlot();
        ExpectSym(')', ")");
        Emit(opRaise, s);
      } else {
        Emit(opRaise, -1);
      }
      return;
    }
    case kwExit: ReadToken(); Emit(opReturn); return;
    case kwBreak:
      // FBreak and FContinue hold the label numbers of the innermost loop, or -1 outside of loops.
      if (FBreak < 0) Error("Break outside of loop");
      EmitJump(opJump, FBreak);
      ReadToken();
      return;
    case kwContinue:
      if (FContinue < 0) Error("Continue outside of loop");
      EmitJump(opJump, FContinue);
      ReadToken();
      return;
    case kwOut: {
      // The rest of the line is taken as raw text, up to a control character other than a tab or
      // the end of the source. It must not pass through the tokenizer, so the scan column is moved
      // past it before the next token is read.
      const char* p = FParser->ScanPos();
      const char* e = p;
      while (*e && !(static_cast<unsigned char>(*e) < 32 && *e != '\t')) ++e;
      std::string raw(p, static_cast<size_t>(e - p));
      Emit(opOut, AddName(raw));
      FParser->SetScanColumn(FParser->ScanColumn() + static_cast<int32_t>(e - p));
      ReadToken();
      return;
    }
    default: break;
  }
  // The semicolon stays current, as the statement list expects to find it there.
  if (IsSym(';')) return;  // the empty statement
  if (IsIdent()) {
    if (FLabelIdents.Find(FTok.Text) && FParser->PeekNonCommentText() == ":") {
      TIdentItem* l = FLabelIdents.Find(FTok.Text);
      ReadToken();
      ReadToken();  // ':'
      PlaceLabel(l->Address);
      return;
    }
    CompileNameStatement();
    return;
  }
  Error(Format("Unknown identifier: %s", {FTok.Text}));
}

void THalCompiler::CompileNameStatement() {
  std::string name = FTok.Text;
  // A unit-level identifier named Inc or Dec takes precedence over the built-in statement.
  if ((SameText(name, "Inc") || SameText(name, "Dec")) && !FIdents.Find(name)) {
    CompileIncDec(SameText(name, "Inc"));
    return;
  }
  // These three are recognised before identifiers are searched, so in a statement a script's own
  // routine of such a name is not reached.
  if (SameText(name, "Evaluate") || SameText(name, "UseUnit") || SameText(name, "UnloadUnit")) {
    int32_t op = SameText(name, "Evaluate") ? opEvaluate : SameText(name, "UseUnit") ? opUseUnit : opUnloadUnit;
    ReadToken();
    int32_t s = CompileExpressionSlot();
    Emit(op, s);
    return;
  }
  TIdentItem* id = FindIdentifier(name);
  if (id && id->Kind == 0) {
    ReadToken();
    if (IsSym(':')) {
      ReadToken();
      ExpectSym('=', "=");
      CompileAssignment(id);
      return;
    }
    if (IsSym('[')) {
      std::vector<int32_t> idx;
      CompileIndexes(idx, ']');
      if (IsSym(':')) {
        ReadToken();
        ExpectSym('=', "=");
        int32_t v = CompileExpressionSlot();
        if (idx.size() == 1) {
          // A holds the slot of the index, B the address of the variable, and the value follows as
          // an operand. Writing goes to the variable itself, not to a copy of it.
          Emit(opIndexPut, idx[0], id->Address);
          BeginOperands();
          EmitOperand(v);
        } else {
          Emit(opIndexPutMulti, static_cast<int32_t>(idx.size()), id->Address);
          BeginOperands();
          for (int32_t i : idx) EmitOperand(i);
          EmitOperand(v);
        }
        return;
      }
      // No assignment follows, so the element is read in order to act on it, as in a[1].Run. The
      // read leaves its result in the slot of the first index, and the postfixes go on from there.
      int32_t t = NewTemp();
      Emit(opMove, t, id->Address);
      if (idx.size() == 1) {
        Emit(opIndexGet, idx[0], t);
      } else {
        Emit(opIndexGetMulti, static_cast<int32_t>(idx.size()), t);
        BeginOperands();
        for (int32_t i : idx) EmitOperand(i);
      }
      CompilePostfixes(idx[0]);
      return;
    }
    if (IsSym('.')) {
      Emit(opPushObject, id->Address);
      ReadToken();
      CompileLateBoundCall(FTok.Text, true);
      return;
    }
    if (IsSym('(')) {
      ReadToken();
      std::vector<int32_t> args;
      CompileValueArgs(args);
      // Makes room for a result, which the call of a callable value delivers in every case; as a
      // statement it is popped into a temporary and not used.
      Emit(opPushEmpty);
      Emit(opCallValue, id->Address, static_cast<int32_t>(args.size()));
      BeginOperands();
      for (int32_t a : args) EmitOperand(a);
      Emit(opPopValue, NewTemp());
      return;
    }
    return;
  }
  if (id) {  // a routine of the unit
    ReadToken();
    if (IsSym(':')) {
      // an assignment to a function's own name is a late-bound put, not a result assignment
      int32_t nameIdx = AddName(name);
      ReadToken();
      ExpectSym('=', "=");
      int32_t v = CompileExpressionSlot();
      Emit(opPutByName, nameIdx, 1);
      BeginOperands();
      EmitOperand(v);
      return;
    }
    // A procedure gives -1 and ends here, while the result of a function may be followed by a
    // member, an index or a call.
    int32_t r = CompileCall(id, true);
    if (r >= 0) CompilePostfixes(r);
    return;
  }
  // A cast used as a statement, such as TButton(x).Click; the factor compiles the cast together
  // with the postfixes after it.
  if (FindRegisteredClassByName(name) && FParser->PeekNonCommentText() == "(") {
    TOperand f = CompileFactor();
    (void)f;
    return;
  }
  CompileLateBoundCall(name, false);
}

// Compiles the value into a temporary and then tries to do without it. For x := 5 the single load
// is pointed at x. For x := x + y the pair Move t, x and Add t, y becomes Add x, y. In all other
// cases a final move copies the temporary.
void THalCompiler::CompileAssignment(TIdentItem* var) {
  int32_t before = Here();
  TOperand r = CompileExpression(false);
  int32_t n = Here() - before;
  TInstrRecord* first = n >= 1 ? &FCode[static_cast<size_t>(before)] : nullptr;
  if (n == 1 && (first->Opcode == opLoadConst || first->Opcode == opMove || first->Opcode == opLoadInt) && first->A == r.Slot) {
    first->A = var->Address;
    ReleaseTemp(r.Slot);
    return;
  }
  // Requires that the first instruction copies the target itself into the newest temporary and
  // that the second works on that temporary. Only then does running the second on the variable
  // directly give the same result.
  if (n == 2 && first->Opcode == opMove && first->B == var->Address && first->A == r.Slot && r.Slot == FSlot - 1 &&
      FCode.back().A == r.Slot) {
    TInstrRecord second = FCode.back();
    FCode.pop_back();
    FCode.pop_back();
    FCode.push_back({second.Opcode, var->Address, second.B, second.Line, second.Char});
    ReleaseTemp(r.Slot);
    return;
  }
  Emit(opMove, var->Address, r.Slot);
}

void THalCompiler::CompileIf() {
  ReadToken();
  int32_t before = Here();
  int32_t c = CompileExpressionSlot();
  int32_t elseL = NewLabel(true);
  bool rewritten = false;
  // A condition that is one comparison with a copied variable becomes a skip over the jump to the
  // else part. "if a > 5" turns from Move t, a and CmpGT t, 5 into SkipIfGT a, 5 followed by the
  // jump, which is reached only when the condition fails.
  if (Here() - before == 2) {
    TInstrRecord mv = FCode[static_cast<size_t>(before)];
    TInstrRecord cmp = FCode[static_cast<size_t>(before) + 1];
    int32_t base = cmp.Opcode > 2000 ? cmp.Opcode - 2000 : cmp.Opcode;
    if (mv.Opcode == opMove && cmp.A == mv.A && base >= opCmpGE && base <= opCmpLT) {
      // Indexed by the distance from opCmpGE, so the order must follow the comparison opcodes up
      // to opCmpLT. The offset of 2000 for the constant form is removed before the lookup and put
      // back afterwards.
      static const int32_t kSkip[] = {opSkipIfGE, opSkipIfEQ, opSkipIfLE, opSkipIfNE, opSkipIfGT, opSkipIfLT};
      int32_t skip = kSkip[base - opCmpGE] + (cmp.Opcode > 2000 ? 2000 : 0);
      FCode.pop_back();
      FCode.pop_back();
      ReleaseTemp(mv.A);
      FCode.push_back({skip, mv.B, cmp.B, cmp.Line, cmp.Char});
      EmitJump(opJumpDirect, elseL);
      rewritten = true;
    }
  }
  if (!rewritten) EmitLabelRef(opJumpIfFalse, c, elseL);
  if (!IsKw(kwThen)) Expected("Then");
  ReadToken();
  CompileStatement();
  // Without an else part the token that ended the statement stays current for the caller.
  if (IsSym(';') || IsKw(kwEnd) || FTok.Code == kEnd) {
    PlaceLabel(elseL);
    return;
  }
  if (!IsKw(kwElse)) Expected("Else");
  ReadToken();
  int32_t endL = NewLabel(true);
  EmitJump(opJumpDirect, endL);
  PlaceLabel(elseL);
  CompileStatement();
  PlaceLabel(endL);
}

void THalCompiler::CompileWhile() {
  ReadToken();
  int32_t top = NewLabel(true);
  PlaceLabel(top);
  int32_t c = CompileExpressionSlot();
  int32_t brk = NewLabel(true);
  EmitLabelRef(opJumpIfFalse, c, brk);
  if (!IsKw(kwDo)) Expected("Do");
  ReadToken();
  // The labels of the outer loop are put back after the body. Here continue goes to the top, where
  // the condition is evaluated again.
  int32_t sb = FBreak, sc = FContinue;
  FBreak = brk;
  FContinue = top;
  CompileStatement();
  FBreak = sb;
  FContinue = sc;
  EmitJump(opJump, top);
  PlaceLabel(brk);
}

void THalCompiler::CompileRepeat() {
  ReadToken();
  int32_t top = NewLabel(true);
  PlaceLabel(top);
  // Here continue must go to the until condition and not to the top, or the test would be left
  // out; so it has a label of its own.
  int32_t cont = NewLabel(true), brk = NewLabel(true);
  int32_t sb = FBreak, sc = FContinue;
  FBreak = brk;
  FContinue = cont;
  CompileStatementList(true);
  FBreak = sb;
  FContinue = sc;
  if (!IsKw(kwUntil)) Expected("Until");
  ReadToken();
  PlaceLabel(cont);
  int32_t c = CompileExpressionSlot();
  EmitLabelRef(opJumpIfFalse, c, top);
  PlaceLabel(brk);
}

// The code is laid out as assignment, jump to the check, body, step, check and jump back to the
// body. The check comes before the first pass, so the body does not run when the start is already
// past the limit. After "for i := 1 to 3" has run to its end, i is 4.
void THalCompiler::CompileFor() {
  ReadToken();
  if (!IsIdent()) Expected("Variable name");
  TIdentItem* v = FindIdentifier(FTok.Text);
  if (!v || v->Kind != 0) Error(Format("Variable <%s> not defined", {FTok.Text}));
  ReadToken();
  ExpectSym(':', ":");
  ExpectSym('=', "=");
  CompileAssignment(v);
  bool up;
  if (IsKw(kwTo))
    up = true;
  else if (IsKw(kwDownto))
    up = false;
  else
    Error(Format("%s or  %s expected", {"TO", "DOWNTO"}));
  ReadToken();
  int32_t before = Here();
  int32_t e = CompileExpressionSlot();
  bool immediate = false;
  int32_t imm = 0;
  // A limit that is an integer constant moves into the check instruction and its load is taken
  // back. Any other limit is computed once, before the loop, and its temporary stays reserved
  // while the body is compiled.
  if (Here() - before == 1 && FCode.back().Opcode == opLoadInt) {
    immediate = true;
    imm = FCode.back().B;
    FCode.pop_back();
    ReleaseTemp(e);
  }
  if (!IsKw(kwDo)) Expected("Do");
  ReadToken();
  int32_t check = NewLabel(true), top = NewLabel(true), cont = NewLabel(true), brk = NewLabel(true);
  EmitJump(opJump, check);
  PlaceLabel(top);
  int32_t sb = FBreak, sc = FContinue;
  FBreak = brk;
  FContinue = cont;
  CompileStatement();
  FBreak = sb;
  FContinue = sc;
  // A continue lands on the step, so the variable still advances.
  PlaceLabel(cont);
  Emit(up ? opIncrement : opDecrement, v->Address);
  PlaceLabel(check);
  if (immediate)
    Emit(up ? opSkipIfGTImm : opSkipIfLTImm, v->Address, imm);
  else
    Emit(up ? opSkipIfGT : opSkipIfLT, v->Address, e);
  EmitJump(opJumpDirect, top);
  PlaceLabel(brk);
}

// The selector is evaluated once and each label is tested against its slot in turn. For "1, 3..5:"
// the value 1 jumps to the body at once; otherwise a value below 3 jumps past the range test, one
// of up to 5 jumps to the body, and the rest go to the next arm.
void THalCompiler::CompileCase() {
  ReadToken();
  int32_t e = CompileExpressionSlot();
  if (!IsKw(kwOf)) Expected("OF");
  ReadToken();
  int32_t endL = NewLabel(true);
  while (FTok.Code != kEnd && !IsKw(kwEnd) && !IsKw(kwElse)) {
    int32_t body = NewLabel(true);
    for (;;) {
      // While set, a late-bound name followed by ':' is read as a case label and not as the start
      // of an assignment.
      FCaseLabel = true;
      TOperand lo = CompileExpression(true);
      if (!lo.IsConst) Error("Constant expression expected");
      if (IsSym('.')) {
        ReadToken();
        if (!IsSym('.')) Expected(".");
        ReadToken();
        TOperand hi = CompileExpression(true);
        if (!hi.IsConst) Error("Constant expression expected");
        if (VarCompare(lo.Value, hi.Value) > 0) Error("Low bound exceeds high bound");
        int32_t next = NewLabel(true);
        Emit(opSkipIfGE + kConstFormOffset, e, AddConst(lo.Value));
        EmitJump(opJumpDirect, next);
        Emit(opSkipIfGT + kConstFormOffset, e, AddConst(hi.Value));
        EmitJump(opJumpDirect, body);
        PlaceLabel(next);
      } else {
        Emit(opSkipIfNE + kConstFormOffset, e, AddConst(lo.Value));
        EmitJump(opJumpDirect, body);
      }
      FCaseLabel = false;
      if (IsSym(',')) {
        ReadToken();
        continue;
      }
      if (IsSym(':')) break;
      Error(Format("%s or  %s expected", {",", ":"}));
    }
    ReadToken();
    int32_t next = NewLabel(true);
    // Reached when none of the arm's labels matched; the labels that did match have jumped to the
    // body behind it.
    EmitJump(opJumpDirect, next);
    PlaceLabel(body);
    CompileStatement();
    EmitJump(opJumpDirect, endL);
    PlaceLabel(next);
    if (IsSym(';')) ReadToken();
  }
  if (IsKw(kwElse)) {
    ReadToken();
    CompileStatement();
    while (IsSym(';')) ReadToken();
  }
  if (!IsKw(kwEnd)) Expected("END");
  ReadToken();
  PlaceLabel(endL);
}

// Each object is pushed in the order written, so a later one can be reached through an earlier
// one. The body is wrapped like a try with a finally part, which pops as many entries as were
// pushed even when the body raises an exception.
void THalCompiler::CompileWith() {
  ReadToken();
  int32_t count = 0;
  for (;;) {
    int32_t s = CompileExpressionSlot();
    Emit(opWithPush, s);
    ++count;
    if (IsSym(',')) {
      ReadToken();
      continue;
    }
    break;
  }
  if (!IsKw(kwDo)) Expected("Do");
  ReadToken();
  int32_t h = NewLabel(true);
  int32_t t = Emit(opTry, h, 0);
  FLabelFixups.emplace_back(t, 0);
  CompileStatement();
  Emit(opClearPending);
  PlaceLabel(h);
  Emit(opEndTry);
  for (int32_t i = 0; i < count; ++i) Emit(opWithPop);
  Emit(opEndFinally);
}

// The opening opTry is emitted before it is known which kind of block this is. Its B stays 0 for
// finally and is set to 1 once except is met.
void THalCompiler::CompileTry() {
  ReadToken();
  int32_t h = NewLabel(true);
  int32_t t = Emit(opTry, h, 0);
  FLabelFixups.emplace_back(t, 0);
  CompileStatementList(false);
  if (IsKw(kwExcept)) {
    FCode[static_cast<size_t>(t)].B = 1;
    Emit(opEndTry);
    int32_t endL = NewLabel(true);
    EmitJump(opJump, endL);
    PlaceLabel(h);
    ReadToken();
    CompileStatementList(false);
    if (!IsKw(kwEnd)) Expected("End");
    ReadToken();
    PlaceLabel(endL);
  } else if (IsKw(kwFinally)) {
    // The normal way runs on into the same code that the handler address names, so a single copy
    // of the finally part serves both; this instruction is passed only on the normal way.
    Emit(opClearPending);
    PlaceLabel(h);
    Emit(opEndTry);
    ReadToken();
    CompileStatementList(false);
    if (!IsKw(kwEnd)) Expected("End");
    ReadToken();
    Emit(opEndFinally);
  } else {
    Expected("EXCEPT or FINALLY");
  }
}

// Works in place on a plain variable; a member or an indexed element is not accepted. Without a
// second argument the step is one.
void THalCompiler::CompileIncDec(bool inc) {
  ReadToken();
  ExpectSym('(', "(");
  if (!IsIdent()) Expected("Variable name");
  TIdentItem* v = FindIdentifier(FTok.Text);
  if (!v || v->Kind != 0) Error(Format("Variable <%s> not defined", {FTok.Text}));
  ReadToken();
  if (IsSym(',')) {
    ReadToken();
    int32_t n = CompileExpressionSlot();
    Emit(inc ? opAddTo : opSubtractFrom, v->Address, n);
  } else {
    Emit(inc ? opIncrement : opDecrement, v->Address);
  }
  ExpectSym(')', ")");
}

// ---------------------------------------------------------------- expressions

int32_t THalCompiler::CompileExpressionSlot() {
  TOperand o = CompileExpression(false);
  return o.Slot;
}

// The lowest level of precedence, where '&' and '|', single or doubled, join comparisons. Below it
// come comparison, additive, multiplicative and unary levels, each in a method of its own. With
// foldOnly a constant comes back as a value, so the caller has to test IsConst before using the
// slot.
THalCompiler::TOperand THalCompiler::CompileExpression(bool foldOnly) {
  TOperand l = CompileComparison();
  while (IsSym('&') || IsSym('|')) {
    bool isAnd = IsSym('&');
    ReadToken();
    if (IsSym(isAnd ? '&' : '|')) ReadToken();
    EmitShortCircuit(l, isAnd, &THalCompiler::CompileComparison);
  }
  if (!foldOnly) ToSlot(l);
  return l;
}

// Takes at most one comparison, so "a = b = c" needs parentheses. The operators of two characters
// arrive as two symbols.
THalCompiler::TOperand THalCompiler::CompileComparison() {
  TOperand l = CompileSimple();
  int32_t op = -1;
  if (IsSym('=')) {
    op = opCmpEQ;
    ReadToken();
  } else if (IsSym('<')) {
    ReadToken();
    if (IsSym('>')) {
      op = opCmpNE;
      ReadToken();
    } else if (IsSym('=')) {
      op = opCmpLE;
      ReadToken();
    } else {
      op = opCmpLT;
    }
  } else if (IsSym('>')) {
    ReadToken();
    if (IsSym('=')) {
      op = opCmpGE;
      ReadToken();
    } else {
      op = opCmpGT;
    }
  }
  if (op >= 0) EmitBinary(l, op, &THalCompiler::CompileSimple);
  return l;
}

THalCompiler::TOperand THalCompiler::CompileSimple() {
  TOperand l = CompileTerm();
  for (;;) {
    if (IsSym('+')) {
      ReadToken();
      EmitBinary(l, opAdd, &THalCompiler::CompileTerm);
    } else if (IsSym('-')) {
      ReadToken();
      EmitBinary(l, opSubtract, &THalCompiler::CompileTerm);
    } else if (IsKw(kwOr)) {
      // The word or binds like '+', tighter than a comparison, so comparisons joined by it need
      // parentheses: "a = 1 or b" is read as a = (1 or b).
      ReadToken();
      EmitShortCircuit(l, false, &THalCompiler::CompileTerm);
    } else if (IsKw(kwXor)) {
      ReadToken();
      EmitBinary(l, opXor, &THalCompiler::CompileTerm);
    } else {
      return l;
    }
  }
}

THalCompiler::TOperand THalCompiler::CompileTerm() {
  TOperand l = CompileFactor();
  for (;;) {
    int32_t op = -1;
    if (IsSym('*')) op = opMultiply;
    else if (IsSym('/')) op = opDivide;
    else if (IsKw(kwDiv)) op = opIntDivide;
    else if (IsKw(kwMod)) op = opModulus;
    else if (IsKw(kwShl)) op = opShiftLeft;
    else if (IsKw(kwShr)) op = opShiftRight;
    else if (IsKw(kwLike)) op = opLike;
    if (op >= 0) {
      ReadToken();
      EmitBinary(l, op, &THalCompiler::CompileFactor);
      continue;
    }
    if (IsKw(kwAnd)) {
      ReadToken();
      EmitShortCircuit(l, true, &THalCompiler::CompileFactor);
      continue;
    }
    // The bounds are read as factors, which keeps the and between them from being taken for the
    // logical operator. A computed bound therefore needs parentheses. The result replaces the
    // tested value in its slot.
    if (IsKw(kwBetween)) {
      ReadToken();
      int32_t x = ToSlot(l);
      TOperand lo = CompileFactor();
      int32_t los = ToSlot(lo);
      if (!IsKw(kwAnd)) Expected("And");
      ReadToken();
      TOperand hi = CompileFactor();
      int32_t his = ToSlot(hi);
      Emit(opBetween, x, los);
      BeginOperands();
      EmitOperand(his);
      continue;
    }
    return l;
  }
}

// Computes the operation while compiling and leaves the result in left. False means that the
// operator is unknown here or that the values do not fit it; left should not be used after that.
bool THalCompiler::Fold(Variant& left, const Variant& right, int32_t op) {
  try {
    switch (op) {
      case opAdd: VarBinaryOp(left, right, TVarOp::Add); return true;
      case opSubtract: VarBinaryOp(left, right, TVarOp::Subtract); return true;
      case opMultiply: VarBinaryOp(left, right, TVarOp::Multiply); return true;
      case opDivide: VarBinaryOp(left, right, TVarOp::Divide); return true;
      case opIntDivide: VarBinaryOp(left, right, TVarOp::IntDivide); return true;
      case opModulus: VarBinaryOp(left, right, TVarOp::Modulus); return true;
      case opShiftLeft: VarBinaryOp(left, right, TVarOp::ShiftLeft); return true;
      case opShiftRight: VarBinaryOp(left, right, TVarOp::ShiftRight); return true;
      case opAnd: VarBinaryOp(left, right, TVarOp::And); return true;
      case opOr: VarBinaryOp(left, right, TVarOp::Or); return true;
      case opXor: VarBinaryOp(left, right, TVarOp::Xor); return true;
      case opLike: left = Variant(LikeMatch(left.AsString(), right.AsString())); return true;
      case opCmpEQ: left = Variant(ValuesEqual(left, right)); return true;
      case opCmpNE: left = Variant(!ValuesEqual(left, right)); return true;
      case opCmpLT: left = Variant(VarCompare(left, right) < 0); return true;
      case opCmpLE: left = Variant(VarCompare(left, right) <= 0); return true;
      case opCmpGT: left = Variant(VarCompare(left, right) > 0); return true;
      case opCmpGE: left = Variant(VarCompare(left, right) >= 0); return true;
      default: return false;
    }
  } catch (const classlib::Exception&) {
    return false;
  }
}

// The result ends up in the slot of the left operand, which is a temporary. Two constants are
// folded, so 2 * 3 emits nothing. With a constant on the right the instruction refers to the pool;
// a constant on the left is loaded into a temporary first.
void THalCompiler::EmitBinary(TOperand& left, int32_t op, TOperand (THalCompiler::*next)()) {
  int32_t before = Here();
  TOperand r = (this->*next)();
  if (left.IsConst && r.IsConst) {
    if (op == opDivide && r.Value.IsNumeric() && r.Value.AsDouble() == 0) Error("Division by zero");
    if (!Fold(left.Value, r.Value, op)) Error("Operator not applicable to this operand type");
    return;
  }
  if (r.IsConst) {
    int32_t l = ToSlot(left);
    if (op == opDivide) {
      double d = 0;
      try {
        d = r.Value.AsDouble();
      } catch (const classlib::Exception&) {
        Error("Operator not applicable to this operand type");
      }
      if (d == 0) Error("Division by zero");
      // Division by a constant becomes multiplication by its reciprocal: x / 4 is emitted as x *
      // 0.25. Zero has been refused just above, so the reciprocal exists.
      Emit(opMultiply + kConstFormOffset, l, AddConst(Variant(1.0 / d)));
    } else if (op == opAdd && r.Value.IsNumeric() && r.Value.AsDouble() == 1.0) {
      Emit(opIncrement, l);
    } else {
      Emit(op + kConstFormOffset, l, AddConst(r.Value));
    }
    left.IsConst = false;
    left.Slot = l;
    return;
  }
  if (left.IsConst) {
    int32_t t = EmitConstant(left.Value);
    Emit(op, t, r.Slot);
    left.IsConst = false;
    left.Slot = t;
    return;
  }
  int32_t b = r.Slot;
  // A right side that is just a variable is only read, so its copy can be dropped: a + b needs
  // Move t, a and Add t, b. The copy of the left side must stay, since the operation overwrites
  // it.
  if (Here() - before == 1 && FCode.back().Opcode == opMove && FCode.back().A == r.Slot) {
    b = FCode.back().B;
    FCode.pop_back();
    ReleaseTemp(r.Slot);
  }
  Emit(op, left.Slot, b);
}

void THalCompiler::EmitShortCircuit(TOperand& left, bool isAnd, TOperand (THalCompiler::*next)()) {
  // a constant left side is loaded first, so that the right side is still skipped when it decides
  int32_t start = Here();
  int32_t slotStart = FSlot;
  size_t fixupsStart = FLabelFixups.size();
  bool leftWasConst = left.IsConst;
  Variant leftValue = left.Value;
  // The left value doubles as the result: when it decides the outcome, the jump leaves it in this
  // slot untouched.
  int32_t l = ToSlot(left);
  int32_t endL = NewLabel(true);
  EmitLabelRef(isAnd ? opJumpIfFalseShort : opJumpIfTrueShort, l, endL);
  int32_t afterJump = Here();
  TOperand r = (this->*next)();
  // The right side may be a constant and still have emitted code, so the code position is compared
  // as well before everything is taken back.
  if (leftWasConst && r.IsConst && Here() == afterJump) {
    // both constant: nothing needs to run
    FCode.resize(static_cast<size_t>(start));
    // The fixup of the dropped jump has to go too, or Finish would write an address into whatever
    // instruction later takes its index.
    FLabelFixups.resize(fixupsStart);
    FSlot = slotStart;
    left.IsConst = true;
    left.Value = leftValue;
    if (!Fold(left.Value, r.Value, isAnd ? opAnd : opOr)) Error("Operator not applicable to this operand type");
    // No jump uses this label any more, but it was created as referenced, and Finish reports a
    // referenced label that was never placed.
    PlaceLabel(endL);
    return;
  }
  if (r.IsConst) {
    Emit((isAnd ? opAnd : opOr) + kConstFormOffset, l, AddConst(r.Value));
  } else {
    int32_t b = r.Slot;
    if (Here() - afterJump == 1 && FCode.back().Opcode == opMove && FCode.back().A == r.Slot) {
      b = FCode.back().B;
      FCode.pop_back();
      ReleaseTemp(r.Slot);
    }
    Emit(isAnd ? opAnd : opOr, l, b);
  }
  PlaceLabel(endL);
  left.IsConst = false;
  left.Slot = l;
}

THalCompiler::TOperand THalCompiler::CompileFactor() {
  TNesting nesting(*this, FExpressionDepth, "Expression");
  TOperand o;
  switch (FTok.Code) {
    case kInteger:
      o.IsConst = true;
      o.Value = Variant(FTok.IntValue);
      ReadToken();
      return o;
    case kFloat:
      o.IsConst = true;
      o.Value = Variant(FTok.FloatValue);
      ReadToken();
      return o;
    case kString:
      o.IsConst = true;
      o.Value = Variant(FTok.Text);
      ReadToken();
      return o;
    case kwNil:
      o.IsConst = true;
      // The value nil is simply the integer constant 0.
      o.Value = Variant(0);
      ReadToken();
      return o;
    // Applies to the next factor only, so "not a = b" is read as (not a) = b.
    case kwNot: {
      ReadToken();
      TOperand f = CompileFactor();
      if (f.IsConst) {
        try {
          VarNot(f.Value);
        } catch (const classlib::Exception&) {
          Error("Operator not applicable to this operand type");
        }
        return f;
      }
      Emit(opNot, f.Slot);
      return f;
    }
    default: break;
  }
  if (IsSym('(')) {
    ReadToken();
    // Asks for the foldable form, so that a constant in parentheses can still be folded: (2 + 3) *
    // 4 emits no code.
    TOperand e = CompileExpression(true);
    ExpectSym(')', ")");
    return e;
  }
  if (IsSym('+')) {
    ReadToken();
    return CompileFactor();
  }
  if (IsSym('-')) {
    ReadToken();
    TOperand f = CompileFactor();
    if (f.IsConst) {
      try {
        VarNegate(f.Value);
      } catch (const classlib::Exception&) {
        Error("Operator not applicable to this operand type");
      }
      return f;
    }
    Emit(opNegate, f.Slot);
    return f;
  }
  if (IsSym('[')) return CompileListConstructor();
  if (IsIdent()) {
    std::string name = FTok.Text;
    bool isConst = false;
    Variant value;
    int32_t slot = CompileIdentFactor(name, isConst, value);
    o.IsConst = isConst;
    o.Value = value;
    o.Slot = slot;
    return o;
  }
  ExpectedFound("Expression");
}

// The order of the tests settles which meaning a name has: True and False, the script's
// identifiers, Unassigned, declared constants, constants of used units, registered constants, the
// mathematical functions, Evaluate, class casts, and last a call by name. When isConst is set, the
// returned slot has no meaning.
int32_t THalCompiler::CompileIdentFactor(const std::string& name, bool& isConst, Variant& value) {
  isConst = false;
  if (SameText(name, "True") || SameText(name, "False")) {
    ReadToken();
    isConst = true;
    value = Variant(SameText(name, "True"));
    return 0;
  }
  TIdentItem* id = FindIdentifier(name);
  if (id && id->Kind == 0) {
    ReadToken();
    // The variable is copied into a temporary because operators write their result into the left
    // operand; without the copy, x + 1 would change x.
    int32_t t = NewTemp();
    Emit(opMove, t, id->Address);
    return CompilePostfixes(t);
  }
  if (id && id->Kind == 2) {
    ReadToken();
    int32_t r = CompileCall(id, true);
    return CompilePostfixes(r);
  }
  if (id) Error("Invalid procedure usage");
  if (SameText(name, "Unassigned")) {
    ReadToken();
    isConst = true;
    value = Variant();
    return 0;
  }
  if (const Variant* c = FindConstant(name)) {
    ReadToken();
    // Only a value in a slot can be indexed, so the constant is loaded first.
    if (IsSym('[')) {
      int32_t t = NewTemp();
      Emit(opLoadConst, t, AddConst(*c));
      return CompilePostfixes(t);
    }
    isConst = true;
    value = *c;
    return 0;
  }
  // the units used last answer first, before the global scope
  TRegisteredConstInfo* rc = nullptr;
  for (auto unit = FUsedUnits.rbegin(); !rc && unit != FUsedUnits.rend(); ++unit) rc = FindUnitConstant(*unit, name);
  if (!rc) rc = FindScriptConstant(name);
  if (rc) {
    ReadToken();
    if (rc->Value.IsArray()) {
      // a library's array constant is read by name when the program runs (a program's constants hold no
      // arrays), and its elements are indexed as a variable's
      int32_t t = NewTemp();
      Emit(opCallByNameNoArgs, t, AddName(name));
      return CompilePostfixes(t);
    }
    isConst = true;
    value = rc->Value;
    return 0;
  }
  static const struct {
    const char* Name;
    int32_t Op;
  } kMath[] = {{"Cos", opCos}, {"Sin", opSin}, {"Exp", opExp}, {"Ln", opLn}, {"ArcTan", opArcTan}, {"Sqr", opSqr}, {"Sqrt", opSqrt}};
  for (const auto& m : kMath) {
    // The opening parenthesis is part of the test: without one the name goes on to the later
    // meanings. The script's own identifiers have been searched already, so a routine named Cos is
    // called in place of the built-in one.
    if (!SameText(name, m.Name) || FParser->PeekNonCommentText() != "(") continue;
    ReadToken();
    ReadToken();
    TOperand arg = CompileExpression(true);
    ExpectSym(')', ")");
    // A constant argument is computed at once and the result is a double: Sqr(3) becomes the
    // constant 9.0 and emits no code.
    if (arg.IsConst) {
      double x = 0;
      try {
        x = arg.Value.AsDouble();
      } catch (const classlib::Exception&) {
        Error("Operator not applicable to this operand type");
      }
      double r = m.Op == opCos ? std::cos(x) : m.Op == opSin ? std::sin(x) : m.Op == opExp ? std::exp(x)
               : m.Op == opLn ? std::log(x) : m.Op == opArcTan ? std::atan(x) : m.Op == opSqr ? x * x : std::sqrt(x);
      isConst = true;
      value = Variant(r);
      return 0;
    }
    Emit(m.Op, arg.Slot);
    return arg.Slot;
  }
  if (SameText(name, "Evaluate")) {
    ReadToken();
    int32_t s = CompileExpressionSlot();
    Emit(opEvaluate, s);
    return s;
  }
  if (FindRegisteredClassByName(name) && FParser->PeekNonCommentText() == "(") {
    ReadToken();
    ReadToken();
    // The cast emits nothing of its own: the operand passes through unchanged and only the name of
    // the class has been looked up.
    TOperand inner = CompileFactor();
    ExpectSym(')', ")");
    int32_t s = ToSlot(inner);
    return CompilePostfixes(s);
  }
  return CompileLateBoundCall(name, false);
}

// Starts on the opening bracket and moves past the closing one. Each index is left in a slot of
// its own, in the order written.
int32_t THalCompiler::CompileIndexes(std::vector<int32_t>& slots, char closer) {
  ReadToken();  // the opener
  for (;;) {
    slots.push_back(CompileExpressionSlot());
    if (IsSym(',')) {
      ReadToken();
      continue;
    }
    break;
  }
  if (!IsSym(closer)) Expected(std::string(1, closer));
  ReadToken();
  return static_cast<int32_t>(slots.size());
}

int32_t THalCompiler::CompileReferenceArgument() {
  // a plain variable travels as a reference, so that the callee can write it back
  int32_t before = Here();
  int32_t s = CompileExpressionSlot();
  // Exactly one move means that the argument is a bare variable. For f(x) the move becomes a
  // reference to x, while f(x + 1) has more instructions and stays a value.
  if (Here() - before == 1 && FCode.back().Opcode == opMove && FCode.back().A == s) FCode.back().Opcode = opMakeRef;
  return s;
}

// Unlike CompileIndexes it expects the opening parenthesis to be consumed already. An empty list
// is allowed.
void THalCompiler::CompileValueArgs(std::vector<int32_t>& args) {
  if (!IsSym(')')) {
    for (;;) {
      args.push_back(CompileReferenceArgument());
      if (IsSym(',')) {
        ReadToken();
        continue;
      }
      break;
    }
  }
  ExpectSym(')', ")");
}

// Applies calls, members and indexes one after another, each to the result of the one before, and
// returns the slot of the last. In f(1)[2].Name the call's result is indexed and the element then
// becomes the object.
int32_t THalCompiler::CompilePostfixes(int32_t slot) {
  for (;;) {
    if (IsSym('(')) {
      // a callable value (an external procedure) called inside an expression gives its result
      ReadToken();
      std::vector<int32_t> args;
      CompileValueArgs(args);
      Emit(opPushEmpty);
      Emit(opCallValue, slot, static_cast<int32_t>(args.size()));
      BeginOperands();
      for (int32_t a : args) EmitOperand(a);
      slot = NewTemp();
      Emit(opPopValue, slot);
      continue;
    }
    if (IsSym('.')) {
      Emit(opPushObject, slot);
      ReadToken();
      slot = CompileLateBoundCall(FTok.Text, true);
      // A negative slot means that the member chain ended in an assignment, so there is no value
      // to go on with.
      if (slot < 0) return slot;
      continue;
    }
    if (IsSym('[')) {
      std::vector<int32_t> idx;
      CompileIndexes(idx, ']');
      Emit(opIndexGetMulti, static_cast<int32_t>(idx.size()), slot);
      BeginOperands();
      for (int32_t i : idx) EmitOperand(i);
      // The instruction leaves the element in the slot of the first index.
      slot = idx[0];
      continue;
    }
    return slot;
  }
}

// Builds a list from at least one and at most 201 elements. The elements are evaluated before the
// list is created.
THalCompiler::TOperand THalCompiler::CompileListConstructor() {
  ReadToken();  // '['
  if (IsSym(']')) ExpectedFound("Expression");
  std::vector<int32_t> elements;
  for (;;) {
    if (elements.size() >= 201) Error("Too many elements");
    elements.push_back(CompileExpressionSlot());
    if (IsSym(',')) {
      ReadToken();
      continue;
    }
    break;
  }
  ExpectSym(']', "]");
  TOperand o;
  o.Slot = NewTemp();
  Emit(opNewList, o.Slot, static_cast<int32_t>(elements.size()));
  for (size_t i = 0; i < elements.size(); ++i) {
    // The element's position and slot fill both fields, so the record after it carries the slot of
    // the list in A.
    Emit(opSetListItem, static_cast<int32_t>(i), elements[i]);
    Emit(opNop, o.Slot, 0);
  }
  return o;
}

// Pushes an empty value for a function's result, then the arguments from left to right, which
// gives the negative addresses that CompileParameters and the Result entry use. Returns the slot
// of the result, or -1 for a procedure.
int32_t THalCompiler::CompileCall(TIdentItem* routine, bool wantResult) {
  (void)wantResult;
  int32_t n = static_cast<int32_t>(routine->ParamNames.size());
  int32_t d = static_cast<int32_t>(routine->Defaults.size());
  bool isFunction = routine->Kind == 2;
  if (isFunction) Emit(opPushEmpty);
  // Defaults covers the last d of n parameters. With three parameters and one default, parameter 2
  // takes entry 0, while leaving out parameter 1 is an error.
  auto pushDefault = [&](int32_t i) {
    if (i < n - d) Error("Bad parameters count");
    Emit(opPushConst, routine->Defaults[static_cast<size_t>(i - (n - d))]);
  };
  if (n > 0 && (IsSym('(') || IsSym('['))) {
    // Square brackets are accepted in place of parentheses, but the closing one has to match.
    char closer = IsSym('(') ? ')' : ']';
    ReadToken();
    int32_t i = 0;
    for (; i < n; ++i) {
      if (i > 0) {
        if (IsSym(',')) {
          ReadToken();
        } else if (IsSym(closer)) {
          break;
        } else {
          Expected("Comma");
        }
      } else if (IsSym(closer)) {
        break;
      }
      // A var or out argument has to be the name of a variable, whose address is pushed so that
      // the routine can write to it.
      if (routine->ParamModes[static_cast<size_t>(i)] == 1) {
        if (!IsIdent()) Expected("Variable name");
        TIdentItem* v = FindIdentifier(FTok.Text);
        if (!v || v->Kind != 0) Error(Format("Variable <%s> not defined", {FTok.Text}));
        Emit(opPushRef, v->Address);
        ReadToken();
      } else {
        int32_t s = CompileExpressionSlot();
        Emit(opPushValue, s);
      }
    }
    for (; i < n; ++i) pushDefault(i);
    if (!IsSym(closer)) Expected(std::string(1, closer));
    ReadToken();
  } else if (n > 0) {
    for (int32_t i = 0; i < n; ++i) pushDefault(i);
  } else if (IsSym('(')) {
    ReadToken();
    ExpectSym(')', ")");
  }
  // A holds the routine's label number, so a routine can be called before its body has been
  // compiled; the fixup supplies the address.
  int32_t call = Emit(opCall, routine->Address, 0);
  FLabelFixups.emplace_back(call, 0);
  if (!isFunction) return -1;
  int32_t t = NewTemp();
  Emit(opPopValue, t);
  return t;
}

// Starts with the name as the current token and follows a whole chain such as A.B(1).C. The first
// link is a member call only if the caller has pushed an object; later links always are. Returns
// the slot of the last result, or -1 when the chain ends in an assignment.
int32_t THalCompiler::CompileLateBoundCall(const std::string& firstName, bool member) {
  std::string name = firstName;
  int32_t result = -1;
  for (;;) {
    int32_t nameIdx = AddName(name);
    ReadToken();
    std::vector<int32_t> args;
    if (IsSym('(') || IsSym('[')) {
      char closer = IsSym('(') ? ')' : ']';
      ReadToken();
      if (closer == ')' && IsSym(')')) {
        ReadToken();
      } else {
        for (;;) {
          if (args.size() >= 102) Error("Too many arguments");
          args.push_back(CompileReferenceArgument());
          if (IsSym(',')) {
            ReadToken();
            continue;
          }
          if (IsSym(')') || IsSym(']')) {
            if (!IsSym(closer)) Expected(std::string(1, closer));
            ReadToken();
            break;
          }
          Error(Format("%s or  %s expected", {")", "]"}));
        }
      }
    }
    // The last link is the target of an assignment. The value is passed as one more operand behind
    // the index arguments, which is why the count is raised by one.
    if (IsSym(':') && !FCaseLabel) {
      ReadToken();
      ExpectSym('=', "=");
      int32_t v = CompileExpressionSlot();
      Emit(opPutByName, nameIdx, static_cast<int32_t>(args.size()) + 1);
      BeginOperands();
      for (int32_t a : args) EmitOperand(a);
      EmitOperand(v);
      return -1;
    }
    result = NewTemp();
    if (args.empty()) {
      Emit(member ? opCallMemberNoArgs : opCallByNameNoArgs, result, nameIdx);
    } else {
      Emit(member ? opCallMember : opCallByName, result, static_cast<int32_t>(args.size()));
      BeginOperands();
      // Result slot and argument count fill the instruction's fields, so the name's index travels
      // as the first operand.
      EmitOperand(nameIdx);
      for (int32_t a : args) EmitOperand(a);
    }
    if (!IsSym('.')) break;
    ReadToken();
    name = FTok.Text;
    member = true;
  }
  Emit(opPopObject);
  return result;
}

// ---------------------------------------------------------------- finishing

void THalCompiler::BuildSorted() {
  // Collects the items in creation order and sorts them by CompareText, the order on which
  // IdentLowerBound depends. The pointers still belong to FIdents.
  FSorted.clear();
  for (auto& p : FIdents.Items) FSorted.push_back(p.get());
  std::stable_sort(FSorted.begin(), FSorted.end(),
                   [](const TIdentItem* a, const TIdentItem* b) { return classlib::CompareText(a->Name, b->Name) < 0; });
}

// The steps build on each other: sorting fixes the indexes, labels have to be addresses before
// jumps can be followed, and the tables are copied last so that they receive the finished code.
void THalCompiler::Finish() {
  BuildSorted();
  // 1. each routine's entry names its final identifier index (recorded as -2 - its creation position)
  std::unordered_map<const TIdentItem*, int32_t> sortedIndex;
  sortedIndex.reserve(FSorted.size());
  for (size_t i = 0; i < FSorted.size(); ++i) sortedIndex.emplace(FSorted[i], static_cast<int32_t>(i));
  std::vector<int32_t> finalIndex(FIdents.Items.size());
  for (size_t i = 0; i < FIdents.Items.size(); ++i) finalIndex[i] = sortedIndex.at(FIdents.Items[i].get());
  for (auto& r : FCode)
    if (r.Opcode == opEnter && r.B <= -2) r.B = finalIndex[static_cast<size_t>(-2 - r.B)];
  // 2. labels become addresses
  for (auto [idx, field] : FLabelFixups) {
    TInstrRecord& r = FCode[static_cast<size_t>(idx)];
    int32_t& slot = field == 0 ? r.A : r.B;
    slot = FLabels[static_cast<size_t>(slot)].Address;
  }
  // The Address of a routine was a label number until now. Variables have kind 0 and keep their
  // slot addresses.
  for (TIdentItem* i : FSorted)
    if (i->Kind != 0) i->Address = FLabels[static_cast<size_t>(i->Address)].Address;
  // 3. jumps to jumps take the final target; jumps to a return return; jumps to the next do nothing
  for (int32_t j : FJumps) {
    // Follows one hop: a jump to a jump takes over the second one's target. Instructions are
    // replaced and never removed, since the addresses written in step 2 would be wrong if the code
    // became shorter.
    TInstrRecord& r = FCode[static_cast<size_t>(j)];
    if (r.Opcode != opJump && r.Opcode != opJumpDirect) continue;
    if (r.A >= 0 && r.A < Here()) {
      const TInstrRecord& t = FCode[static_cast<size_t>(r.A)];
      if (t.Opcode == opJump || t.Opcode == opJumpDirect) r.A = t.A;
      else if (t.Opcode == opReturn) r = {opReturn, 0, 0, r.Line, r.Char};
    }
    if ((r.Opcode == opJump || r.Opcode == opJumpDirect) && r.A == j + 1) r = {opNop, 0, 0, r.Line, r.Char};
  }
  // 4. labels referenced and never placed
  for (const auto& l : FLabels)
    if (l.Referenced && !l.Placed) Error("Label declared and referenced, but not set");
  // 5. the tables and the image
  FTables = TSymbolTables();
  FTables.FrameSize = FSlot;
  std::vector<TIdentItem*> labelIdents;
  for (auto& p : FLabelIdents.Items) labelIdents.push_back(p.get());
  std::stable_sort(labelIdents.begin(), labelIdents.end(),
                   [](const TIdentItem* a, const TIdentItem* b) { return classlib::CompareText(a->Name, b->Name) < 0; });
  // These entries keep their label number, which is an index into FTables.Labels, where the
  // address is found.
  for (TIdentItem* l : labelIdents) FTables.LabelIdents.push_back({l->Name, l->Address, 0, {}, {}});
  for (TIdentItem* i : FSorted) FTables.Idents.push_back({i->Name, i->Address, i->Kind, i->ParamNames, i->ParamModes});
  FTables.Constants = FConsts;
  FTables.Labels = FLabels;
  FTables.Instructions = FCode;
  FImage = TProgramImage();
  FImage.Constants = FConsts;
  FImage.Names = FNamePool;
  FImage.Instructions = FCode;
  FImage.GlobalCount = FGlobalCount;
  FImage.InitStart = FInitStart;
  FNameIndex.clear();
}

}  // namespace script
