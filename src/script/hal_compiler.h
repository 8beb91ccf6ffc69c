#pragma once
// THalCompiler: the single-pass DelphiScript compiler. It reads tokens from the include tokenizer and emits
// instruction records while it parses, folding constant sub-expressions; names it cannot resolve become
// late-bound calls that the interpreter answers at run time. The result is the symbol tables and the binary
// image of the compiled-program format. A compiler rebuilt from saved tables serves the runner as the
// program's symbol table.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/exception.h"
#include "script/instructions.h"
#include "script/module_parser.h"
#include "script/program_stream.h"
#include "script/variant.h"

namespace script {

class TScriptRunner;

class ECompilerError : public classlib::Exception {
 public:
  using classlib::Exception::Exception;
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override { return StaticClass(); }
};

// One identifier: a variable, parameter, function result or routine, by its scoped name.
struct TIdentItem {
  std::string Name;  // full scoped name ("F.X", "T.M", "" for the main block)
  int32_t Address = 0;
  int32_t Kind = 0;  // 0 variable, 1 procedure, 2 function
  std::vector<std::string> ParamNames;
  std::vector<int32_t> ParamModes;  // 0 by value, 1 by reference, 2 const
  std::vector<int32_t> Defaults;    // constant-pool indexes of the trailing parameters with defaults
  std::vector<int32_t> Bounds;      // low, high per dimension of an array variable
  std::string TypeName;
  int32_t DeclLine = 0, DeclChar = 0;
};

// An error noted by a syntax check: the line and character that a compile error of the same token names
// (1-based; the character is the one after the token), the token's length, the runner's unit name, and the
// include file the line lies in (empty when it is the unit's own text).
struct TScriptError {
  int32_t Char = 0, Line = 0, Length = 0;
  std::string UnitName;
  std::string Message;
  std::string FileName;
};

// Declared constants by scoped name (case ignored); the first declaration of a name stays.
class TDeclConstList {
 public:
  TDeclConstList();
  bool Add(const std::string& scopedName, const Variant& value);
  const Variant* Find(const std::string& scopedName) const;
  // Qualifier followed by the name, then the qualifier cut back part by part, last the bare name.
  const Variant* FindScoped(const std::string& qualifier, const std::string& name) const;
  int32_t IndexOf(const std::string& scopedName) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const Variant& Value(int32_t i) const { return FItems[static_cast<size_t>(i)].second; }
  const std::string& Name(int32_t i) const { return FItems[static_cast<size_t>(i)].first; }

 private:
  std::vector<std::pair<std::string, Variant>> FItems;  // sorted by upper-cased name
};

class THalCompiler {
 public:
  // Compiles `source` (named `fileName` for includes and errors) for the runner (may be nil).
  THalCompiler(const std::string& source, const std::string& fileName, TScriptRunner* runner);
  // The symbol table of a loaded program, its identifiers for the runner; it compiles nothing.
  THalCompiler(std::vector<TIdentEntry>&& idents, int32_t frameSize, TScriptRunner* runner);
  ~THalCompiler();

  // Compiles the whole text; raises ECompilerError (or a silent abort when the runner handled the error).
  // With SyntaxCheck no program is built: an error among the unit's declarations is noted and checking goes on
  // at the next routine; an error of the main block raises at once. Every error lands in Errors(), and a text
  // with any error fails: Compile raises at the end with the first one.
  void Compile();
  bool SyntaxCheck = false;
  const std::vector<TScriptError>& Errors() const { return FErrors; }

  // ---- the results ----
  const TSymbolTables& Tables() const { return FTables; }
  const TProgramImage& Image() const { return FImage; }

  // ---- the symbol table, for the runner ----
  int32_t IdentCount() const { return static_cast<int32_t>(FSorted.size()); }
  const TIdentItem& Ident(int32_t i) const { return *FSorted[static_cast<size_t>(i)]; }
  int32_t FindIdentIndex(const std::string& name) const;  // -1 when absent (case ignored)
  int32_t IdentLowerBound(const std::string& name) const;  // the first identifier not before name (case ignored)
  TDeclConstList& DeclConsts() { return FDeclConsts; }
  const std::string& FileName() const { return FFileName; }
  // The include file whose text instruction `at` was compiled from; empty for the unit's own text (and for
  // every instruction of a loaded program, which keeps no such record).
  std::string InstructionFile(int32_t at) const;
  // The include file the tokenizer stands in (empty for the unit's own text), and whether an error of the
  // compilation went to the runner's error report (the tokenizer's own errors are raised past it).
  std::string TokenizerFile() const;
  bool ErrorReported() const { return FReported; }

 private:
  struct TToken {
    int32_t Code = 0;
    std::string Text;
    int32_t IntValue = 0;
    double FloatValue = 0;
    int32_t Line = 0, Char = 0;
    int32_t Length = 0;
    int32_t File = 0;  // the tokenizer's FileIndex
  };
  struct TOperand {
    bool IsConst = false;
    Variant Value;
    int32_t Slot = 0;
  };
  struct TIdentList {
    std::vector<std::unique_ptr<TIdentItem>> Items;
    std::map<std::string, TIdentItem*> ByName;  // upper-cased
    std::unordered_map<const TIdentItem*, int32_t> Place;  // each item's place in Items
    TIdentItem* Find(const std::string& name) const;
    TIdentItem* Add(const std::string& name);
  };

  // The recursive parts of the grammar (routines in routines, statements in statements, factors in factors)
  // count their depth, so that no text can run the compiler out of stack.
  static constexpr int32_t kMaxNesting = 500;
  class TNesting {
   public:
    TNesting(THalCompiler& c, int32_t& depth, const char* what);
    ~TNesting() { --FDepth; }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

   private:
    int32_t& FDepth;
  };
  int32_t FRoutineDepth = 0, FStatementDepth = 0, FExpressionDepth = 0;

  // tokens
  void ReadToken();
  void ApplyConstantSuffix();
  bool IsSym(char c) const { return FTok.Code == 1024 + static_cast<unsigned char>(c); }
  bool IsKw(int k) const { return FTok.Code == k; }
  bool IsIdent() const { return FTok.Code == kIdent; }
  void ExpectSym(char c, const char* what);
  [[noreturn]] void Error(const std::string& message);
  // 0-based place; file: the include file it lies in, empty for the unit's own text
  [[noreturn]] void Fail(const std::string& message, int32_t line, int32_t ch, const std::string& file);
  void NoteError(const std::string& message, int32_t file);
  std::string IncludeName(int32_t file) const;  // empty for the unit's own text
  [[noreturn]] void Expected(const std::string& what);
  [[noreturn]] void ExpectedFound(const std::string& what);

  // emission
  int32_t Emit(int32_t op, int32_t a = 0, int32_t b = 0);
  int32_t Here() const { return static_cast<int32_t>(FCode.size()); }
  int32_t NewTemp() { return FSlot++; }
  void ReleaseTemp(int32_t slot) {
    if (slot == FSlot - 1) --FSlot;
  }
  int32_t NewLabel(bool referenced);
  void PlaceLabel(int32_t label);
  void EmitJump(int32_t op, int32_t label);          // opJump / opJumpDirect to a label
  void EmitLabelRef(int32_t op, int32_t a, int32_t label);  // B holds a label (conditional jumps)
  void BeginOperands() { FPack = 0; }
  void EmitOperand(int32_t v);
  int32_t AddConst(const Variant& v);
  int32_t AddName(const std::string& name);
  int32_t EmitConstant(const Variant& v);  // loads into a new temporary
  int32_t ToSlot(TOperand& o);

  // declarations
  void CompileProgram();
  void CompileDeclarations(bool inRoutine);
  void CompileDeclaration();
  void CheckDeclaration();
  void SkipDeclaration();
  void TrackStructure();
  void CompileConstSection();
  void CompileLabelSection();
  void CompileVarSection(const std::string& classPrefix, bool classFields);
  void CompileTypeSection();
  void CompileRoutine(int kind);
  TIdentItem* CompileRoutineHeading(int kind, const std::string& classPrefix);
  void CompileParameters(TIdentItem* routine, bool declare);
  TIdentItem* DeclareVariable(const std::string& name);

  // lookup
  TIdentItem* FindIdentifier(const std::string& name, bool forWrite = false);
  const Variant* FindConstant(const std::string& name) const;
  bool IsNamedObject(const std::string& name) const;

  // statements
  void CompileStatementList(bool stopAtUntil);
  void CompileStatement();
  void CompileCompound();
  void CompileAssignment(TIdentItem* var);
  void CompileIf();
  void CompileWhile();
  void CompileRepeat();
  void CompileFor();
  void CompileCase();
  void CompileWith();
  void CompileTry();
  void CompileIncDec(bool inc);
  void CompileNameStatement();

  // expressions
  TOperand CompileExpression(bool foldOnly = false);
  int32_t CompileExpressionSlot();
  TOperand CompileComparison();
  TOperand CompileSimple();
  TOperand CompileTerm();
  TOperand CompileFactor();
  void EmitBinary(TOperand& left, int32_t op, TOperand (THalCompiler::*next)());
  void EmitShortCircuit(TOperand& left, bool isAnd, TOperand (THalCompiler::*next)());
  bool Fold(Variant& left, const Variant& right, int32_t op);
  TOperand CompileListConstructor();
  int32_t CompileCall(TIdentItem* routine, bool wantResult);
  int32_t CompileLateBoundCall(const std::string& name, bool member);
  int32_t CompilePostfixes(int32_t slot);
  void CompileValueArgs(std::vector<int32_t>& args);
  int32_t CompileReferenceArgument();
  int32_t CompileIndexes(std::vector<int32_t>& slots, char closer);
  int32_t CompileIdentFactor(const std::string& name, bool& isConst, Variant& value);

  // finishing
  void Finish();
  void BuildSorted();

  static constexpr int32_t kIdent = 1280, kString = 1281, kInteger = 1282, kFloat = 1283, kEnd = 1284;

  TScriptRunner* FRunner;
  std::string FFileName;
  std::string FSource;
  std::string FScope;
  int32_t FSlot = 0;
  std::vector<std::string> FNamePool;
  std::map<std::string, int32_t> FNameIndex;
  TIdentList FLabelIdents;
  TIdentList FIdents;
  std::vector<TIdentItem*> FSorted;
  std::vector<TIdentItem> FLoadedIdents;  // the identifiers of a loaded program
  std::vector<Variant> FConsts;
  std::vector<TLabelEntry> FLabels;
  int32_t FBreak = -1, FContinue = -1;
  std::vector<TInstrRecord> FCode;
  // (first instruction, FileIndex) wherever the file the instructions were compiled from changes
  std::vector<std::pair<int32_t, int32_t>> FCodeFiles;
  std::unique_ptr<TDCIncludeParser> FParser;
  TToken FTok;
  TDeclConstList FDeclConsts;
  std::vector<const classlib::TClass*> FUsedUnits;  // the library units the uses clauses name, in order
  std::vector<std::pair<int32_t, int32_t>> FLabelFixups;  // (instruction, field 0 = A, 1 = B, 2 = opcode)
  std::vector<int32_t> FJumps;
  std::vector<std::string> FClassScopes;
  struct TDeferredArray {
    int32_t Address;
    std::vector<int32_t> Bounds;
  };
  std::vector<TDeferredArray> FUnitArrays;
  std::vector<TDeferredArray>* FArrays = nullptr;
  int32_t FGlobalCount = 0;
  int32_t FInitStart = 0;
  bool FInRoutine = false;
  bool FCaseLabel = false;
  int FPack = 0;
  int32_t FMainLabel = -1;
  TSymbolTables FTables;
  TProgramImage FImage;
  // syntax check
  std::vector<TScriptError> FErrors;
  bool FCollecting = false;  // inside a unit-level declaration: errors are noted, not raised
  // What the tokens read so far left open, so that a check can skip what an error left and go on at unit
  // level: 'R' a routine before its body, 'B' its body, 'b' a block (begin, case, try, asm), 'C' a class.
  std::vector<char> FOpen;
  bool FTokRead = false;
  bool FReported = false;
};

}  // namespace script
