// The expression evaluator of the DelphiScript runner: evaluates one expression text against the running
// program, working directly on values (no compilation).

#include "classlib/sysutils.h"
#include "script/comp_wrapper.h"
#include "script/custom_dc_parser.h"
#include "script/delphi_runner.h"
#include "script/native_stack.h"
#include "script/registry.h"

namespace script {

using classlib::Format;
using classlib::SameText;

namespace {

// A recursive-descent parser that computes while it reads: Expression handles comparisons, Simple
// the additive operators, Term the multiplicative ones, Factor operands and prefixes, Postfixes
// indexes and members. Each method starts with the current token as its first and leaves the
// current token just past what it consumed, and every method added here must keep to that.
class TExprParser : public TCustomDCParser {
 public:
  explicit TExprParser(TDelphiRunner* runner) : FRunner(runner) { SetupPascal(); }

  Variant Evaluate(const std::string& text) {
    // The parser gets a bare pointer to the characters, so the text is first copied into a member
    // that lives as long as the parser.
    FText = text;
    SetSource(FText.c_str());
    Next();
    return Expression();
  }

 private:
  [[noreturn]] void Fail(const std::string& message) { throw EExpressionParser(message); }
  void Next() { NextNonComment(); }
  bool Sym(char c) const { return IsSymbol(c); }

  // Takes at most one comparison, the loosest level of the grammar. In 'a = 1 and b = 2' the 'and'
  // binds first, giving a = (1 and b), so comparisons joined by 'and' or 'or' need parentheses.
  // The two-character operators are put together here from single symbols.
  Variant Expression() {
    Variant l = Simple();
    int op = 0;  // 1 = 2 <> 3 < 4 <= 5 > 6 >=
    if (Sym('=')) {
      op = 1;
      Next();
    } else if (Sym('<')) {
      Next();
      if (Sym('>')) {
        op = 2;
        Next();
      } else if (Sym('=')) {
        op = 4;
        Next();
      } else {
        op = 3;
      }
    } else if (Sym('>')) {
      Next();
      if (Sym('=')) {
        op = 6;
        Next();
      } else {
        op = 5;
      }
    }
    if (!op) return l;
    Variant r = Simple();
    switch (op) {
      case 1: return Variant(ValuesEqual(l, r));
      case 2: return Variant(!ValuesEqual(l, r));
      case 3: return Variant(VarCompare(l, r) < 0);
      case 4: return Variant(VarCompare(l, r) <= 0);
      case 5: return Variant(VarCompare(l, r) > 0);
      default: return Variant(VarCompare(l, r) >= 0);
    }
  }

  // Loops rather than recursing, which makes the operators group from the left: 10 - 3 - 2 is 7 -
  // 2, so 5. The right side is evaluated before the operator is applied, so 'or' does not skip a
  // routine call on its right even when the left side is already true.
  Variant Simple() {
    Variant l = Term();
    for (;;) {
      TVarOp op;
      if (Sym('+')) op = TVarOp::Add;
      else if (Sym('-')) op = TVarOp::Subtract;
      else if (IsKeyword(kwOr)) op = TVarOp::Or;
      else if (IsKeyword(kwXor)) op = TVarOp::Xor;
      else return l;
      Next();
      Variant r = Term();
      VarBinaryOp(l, r, op);
    }
  }

  Variant Term() {
    Variant l = Factor();
    for (;;) {
      // Matching has no TVarOp of its own, so it is done here on the text of both sides, at the
      // same precedence as multiplication.
      if (IsKeyword(kwLike)) {
        Next();
        Variant r = Factor();
        l = Variant(LikeMatch(l.AsString(), r.AsString()));
        continue;
      }
      TVarOp op;
      if (Sym('*')) op = TVarOp::Multiply;
      else if (Sym('/')) op = TVarOp::Divide;
      else if (IsKeyword(kwDiv)) op = TVarOp::IntDivide;
      else if (IsKeyword(kwMod)) op = TVarOp::Modulus;
      else if (IsKeyword(kwAnd)) op = TVarOp::And;
      else if (IsKeyword(kwShl)) op = TVarOp::ShiftLeft;
      else if (IsKeyword(kwShr)) op = TVarOp::ShiftRight;
      else return l;
      Next();
      Variant r = Factor();
      VarBinaryOp(l, r, op);
    }
  }

  std::vector<Variant> Arguments() {
    std::vector<Variant> args;
    if (!Sym('(')) return args;
    Next();
    if (Sym(')')) {
      Next();
      return args;
    }
    for (;;) {
      // Bounds the list itself; the nesting limit in Factor does not catch a long flat one.
      if (args.size() >= 100) Fail("Too many arguments");
      args.push_back(Expression());
      if (Sym(',')) {
        Next();
        continue;
      }
      if (!Sym(')')) Fail(Format("%s expected", {")"}));
      Next();
      break;
    }
    std::reverse(args.begin(), args.end());  // dispatch order: the last argument first
    return args;
  }

  Variant Factor() {
    // every nesting of the grammar passes here: bounded, so that no text runs the evaluator out of stack
    if (FDepth >= kMaxDepth) Fail("Expression nested too deeply");
    CheckNativeStack();  // the evaluator may run inside a program that Evaluate called, many times over
    ++FDepth;
    // Lowers the depth on each way out, the early returns and the exceptions included.
    struct TLeave {
      int32_t& Depth;
      ~TLeave() { --Depth; }
    } leave{FDepth};
    Variant v;
    switch (Kind()) {
      case ttString: {
        std::string raw = TokenText();
        if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'') raw = raw.substr(1, raw.size() - 2);
        std::string out;
        // A doubled quote inside the literal stands for one: 'it''s' gives it's, because the
        // second quote of a pair is skipped after the first is copied.
        for (size_t i = 0; i < raw.size(); ++i) {
          out += raw[i];
          if (raw[i] == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'') ++i;
        }
        v = Variant(out);
        Next();
        break;
      }
      case ttInteger: {
        std::string t = TokenText();
        int64_t x = 0;
        classlib::Val(t, x);
        // Keeps the low 32 bits, so literals above the signed range wrap to negative values:
        // 4294967295 becomes -1.
        v = Variant(static_cast<int32_t>(static_cast<uint32_t>(x)));
        Next();
        break;
      }
      case ttFloat:
        v = Variant(StrToFloatDot(TokenText()));
        Next();
        break;
      case ttIdentifier: v = Identifier(); break;
      case ttKeyword:
        if (IsKeyword(kwNil)) {
          v = Variant(0);
          Next();
        } else if (IsKeyword(kwNot)) {
          Next();
          // The prefix applies to one factor together with its postfixes, so 'not a = b' means
          // (not a) = b. The inner Factor has already consumed indexes and members, hence the
          // return without Postfixes.
          v = Factor();
          VarNot(v);
          return v;
        } else {
          Fail("Unexpected symbol : " + TokenText());
        }
        break;
      case ttSymbol:
        if (Sym('(')) {
          Next();
          v = Expression();
          if (!Sym(')')) Fail(Format("%s expected", {")"}));
          Next();
        } else if (Sym('+')) {
          Next();
          return Factor();
        } else if (Sym('-')) {
          Next();
          v = Factor();
          VarNegate(v);
          return v;
        } else {
          Fail("Unexpected symbol : " + TokenText());
        }
        break;
      default: Fail("Unexpected symbol : " + TokenText());
    }
    return Postfixes(v);
  }

  // Applies any run of indexes and members from left to right, each result becoming the base of
  // the next, as in a[1].Items[2].
  Variant Postfixes(Variant v) {
    for (;;) {
      if (Sym('[')) {
        Next();
        std::vector<Variant> idx;
        for (;;) {
          idx.push_back(Expression());
          if (Sym(',')) {
            Next();
            continue;
          }
          break;
        }
        if (!Sym(']')) Fail(Format("%s expected", {"]"}));
        Next();
        if (v.IsArray()) {
          std::vector<int32_t> ix;
          for (auto& i : idx) ix.push_back(i.AsInteger());
          Variant* e = v.RawArray()->Element(ix.data(), static_cast<int32_t>(ix.size()));
          if (!e) throw EVariantError("Variant or safe array index out of bounds");
          // The element lives in the array that v holds, so it is copied into a temporary before v
          // is overwritten.
          v = Variant(*e);
        } else if (v.IsDispatch()) {
          TDispParams p;
          p.Args = &idx[0];
          p.ArgCount = 1;
          Variant r;
          TExcepInfo info;
          HRESULT hr = v.RawDispatch()->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, p, &r, &info);
          if (classlib::Failed(hr)) Fail(info.Description.empty() ? DispatchErrorText(hr) : info.Description);
          v = r;
        } else {
          std::string text = v.AsString();
          int32_t i = idx[0].AsInteger();
          // Characters count from 1: for the text abc, index 2 gives b, while 0 and 4 give an
          // empty string instead of an error.
          v = (i >= 1 && static_cast<size_t>(i) <= text.size()) ? Variant(std::string_view(&text[static_cast<size_t>(i) - 1], 1))
                                                                 : Variant("");
        }
        continue;
      }
      if (Sym('.')) {
        Next();
        std::string member = TokenText();
        Next();
        if (!v.IsDispatch()) Fail("Object type required");
        std::string last = member;
        std::vector<Variant> args = Arguments();
        if (!args.empty()) last = ")";
        Variant r;
        TExcepInfo info;
        // The text does not tell a method from a property read, so both flags are sent and the
        // object decides.
        HRESULT hr = DispatchInvokeByName(v.RawDispatch(), member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.data(),
                                          static_cast<int32_t>(args.size()), &r, &info);
        if (classlib::Failed(hr)) {
          if (!info.Description.empty()) Fail(info.Description);
          Fail(last + " : " + Format("Property %s does not exist", {member}));
        }
        v = r;
        continue;
      }
      return v;
    }
  }

  // The order of the lookups decides which meaning of a name wins: True and False, constants
  // declared in the script, registered constants, casts, the program's variables and routines,
  // named objects, and last the members of those objects. Moving a step changes what existing
  // expressions mean.
  Variant Identifier() {
    std::string name = TokenText();
    Next();
    if (SameText(name, "True")) return Variant(true);
    if (SameText(name, "False")) return Variant(false);
    THalCompiler* c = FRunner->Compiler();
    TBinProg* prog = FRunner->Program();
    std::string qualifier;
    // Stopped inside a routine, its own names are found under the routine's name: in Calc, X is
    // looked up as Calc.X first and as plain X after that.
    if (c && prog && prog->CurrentRoutine() >= 0 && prog->CurrentRoutine() < c->IdentCount())
      qualifier = c->Ident(prog->CurrentRoutine()).Name + ".";
    if (c)
      if (const Variant* k = c->DeclConsts().FindScoped(qualifier, name)) return *k;
    if (TRegisteredConstInfo* rc = FindScriptConstant(name)) return rc->Value;
    // A class name before a parenthesis is a cast. The inner value is returned as it is, with no
    // check of its class.
    if (FindRegisteredClassByName(name) && Sym('(')) {
      Next();
      Variant v = Expression();
      if (!Sym(')')) Fail(Format("%s expected", {")"}));
      Next();
      return v;
    }
    if (c && prog) {
      int32_t i = qualifier.empty() ? -1 : c->FindIdentIndex(qualifier + name);
      if (i < 0) i = c->FindIdentIndex(name);
      if (i >= 0) {
        const TIdentItem& id = c->Ident(i);
        if (id.Kind == 0) {
          Variant* slot = prog->VariableSlot(id.Address);
          // A variable without a slot at the moment reads as an empty value; otherwise the caller
          // gets a copy, so evaluating cannot change the variable through it.
          return slot ? Variant(*slot) : Variant();
        }
        if (id.Kind == 1) Fail(Format("Can't evaluate : %s", {name}));
        std::vector<Variant> args = Arguments();
        // The count must match exactly, since nothing here fills in omitted parameters.
        if (static_cast<size_t>(args.size()) != id.ParamNames.size()) Fail("Bad parameters count");
        Variant r;
        prog->CallRoutine(id.Address, args.data(), static_cast<int32_t>(args.size()), i, &r);
        return r;
      }
    }
    // the named objects: the global ones, then all, each from the last entered
    std::vector<IDispatch*> order;
    for (auto it = FRunner->GlobalNames().rbegin(); it != FRunner->GlobalNames().rend(); ++it)
      if (IDispatch* d = FRunner->FindNamedObject(*it)) order.push_back(d);
    for (int32_t k = FRunner->NamedObjectCount() - 1; k >= 0; --k) {
      // Returns before any arguments are read, leaving a following index or member to Postfixes.
      if (SameText(FRunner->NamedObjectName(k), name)) return Variant(FRunner->NamedObject(k));
      order.push_back(FRunner->NamedObject(k));
    }
    for (const std::string& g : FRunner->GlobalNames())
      if (SameText(g, name)) return Variant(FRunner->FindNamedObject(g));
    // Read once, before the search, because the tokens cannot be consumed again for each object
    // tried.
    std::vector<Variant> args = Arguments();
    for (IDispatch* d : order) {
      Variant r;
      TExcepInfo info;
      TDispID id = DISPID_UNKNOWN;
      if (classlib::Failed(d->GetIDsOfNames(&name, 1, &id)) || id == DISPID_UNKNOWN) continue;
      TDispParams p;
      p.Args = args.data();
      p.ArgCount = static_cast<int32_t>(args.size());
      HRESULT hr = d->Invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, p, &r, &info);
      if (classlib::Succeeded(hr)) return r;
      // An object that fails with a description ends the search with that message; a failure
      // without one lets the next object try.
      if (!info.Description.empty()) Fail(info.Description);
    }
    Fail(Format("Undeclared identifier: %s", {name}));
  }

  static constexpr int32_t kMaxDepth = 500;
  int32_t FDepth = 0;
  TDelphiRunner* FRunner;
  std::string FText;
};

}  // namespace

// An empty text gives an empty result. Each call makes its own parser, so an evaluation started
// from a routine that another one called does not disturb the outer one's position.
void TDelphiRunner::Evaluate(const std::string& expression, Variant& result) {
  result.Clear();
  if (expression.empty()) return;
  TExprParser p(this);
  result = p.Evaluate(expression);
}

}  // namespace script
