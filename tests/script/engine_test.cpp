#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "classlib/classlib.h"
#include "script/bin_prog.h"
#include "script/binding.h"
#include "script/delphi_runner.h"
#include "script/external_proc.h"
#include "script/hal_compiler.h"
#include "script/scripter.h"
#include "tests/script/address_space.h"

using namespace script;

namespace {

// A scripter over a text; errors go to a list instead of a box.
struct TScript {
  explicit TScript(const std::string& text) {
    S.SetLanguage("DelphiScript");
    S.SetScriptText(text);
    S.OnError = [this](TDCScripter*, const TExcepInfo& info, int32_t ch, int32_t line, bool& handled) {
      Errors.push_back(info.Description);
      Lines.push_back(line);
      Chars.push_back(ch);
      handled = false;
    };
  }
  Variant Call(const std::string& name, std::vector<Variant> args = {}) {
    std::reverse(args.begin(), args.end());  // dispatch order
    Variant r;
    S.CallFunctionEx(name, static_cast<int32_t>(args.size()), r, args.data());
    return r;
  }
  Variant Eval(const std::string& text) {
    Variant r;
    S.Prepare();
    S.GetRunner()->Evaluate(text, r);
    return r;
  }
  TDCScripter S;
  std::vector<std::string> Errors;
  std::vector<int32_t> Lines, Chars;
};

std::string EvalError(TScript& s, const std::string& text) {
  try {
    s.Eval(text);
  } catch (const classlib::Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// ---------------------------------------------------------------- the compiler's output

std::vector<int32_t> Opcodes(const std::string& text) {
  THalCompiler c(text, "", nullptr);
  c.Compile();
  std::vector<int32_t> ops;
  for (const auto& r : c.Image().Instructions) ops.push_back(r.Opcode);
  return ops;
}

std::vector<TInstrRecord> MainBlock(const std::string& text) {
  THalCompiler c(text, "", nullptr);
  c.Compile();
  const auto& ins = c.Image().Instructions;
  std::vector<TInstrRecord> out;
  size_t i = static_cast<size_t>(ins[0].Opcode == opJump ? ins[0].A : 1) + 1;
  for (; i < ins.size() && ins[i].Opcode != opHalt; ++i) out.push_back(ins[i]);
  return out;
}

TEST(Compiler, PeepholesOfTheCommonForms) {
  auto inc = MainBlock("var X: Integer; begin X := X + 1; end.");
  ASSERT_EQ(inc.size(), 1u);
  EXPECT_EQ(inc[0].Opcode, opIncrement);
  EXPECT_EQ(inc[0].A, kGlobalBase);
  auto load = MainBlock("var X: Integer; begin X := 5; end.");
  ASSERT_EQ(load.size(), 1u);
  EXPECT_EQ(load[0].Opcode, opLoadInt);
  EXPECT_EQ(load[0].B, 5);
  auto cmp = MainBlock("var A, B: Integer; begin if A < B then A := 1; end.");
  ASSERT_GE(cmp.size(), 2u);
  EXPECT_EQ(cmp[0].Opcode, opSkipIfLT);
  EXPECT_EQ(cmp[0].A, kGlobalBase);
  EXPECT_EQ(cmp[1].Opcode, opJumpDirect);
  auto forImm = MainBlock("var I: Integer; begin for I := 1 to 10 do ; end.");
  bool immediate = false;
  for (const auto& r : forImm)
    if (r.Opcode == opSkipIfGTImm && r.B == 10) immediate = true;
  EXPECT_TRUE(immediate);
  auto div = MainBlock("var X: Double; begin X := X / 4; end.");
  ASSERT_EQ(div.size(), 1u);
  EXPECT_EQ(div[0].Opcode, opMultiply + kConstFormOffset);
  auto fold = MainBlock("var X: Integer; begin X := 2 + 3 * 4; end.");
  ASSERT_EQ(fold.size(), 1u);
  EXPECT_EQ(fold[0].B, 14);
  auto put = MainBlock("begin Foo := 3; end.");
  ASSERT_EQ(put.size(), 3u);  // the value, the put, its one operand record
  EXPECT_EQ(put[1].Opcode, opPutByName);
  EXPECT_EQ(put[1].B, 1);
  auto chain = Opcodes("var A: Variant; begin A.B.C; end.");
  EXPECT_EQ(std::count(chain.begin(), chain.end(), opPushObject), 1);
  EXPECT_EQ(std::count(chain.begin(), chain.end(), opCallMemberNoArgs), 2);
  EXPECT_EQ(std::count(chain.begin(), chain.end(), opPopObject), 1);
}

TEST(Compiler, ProgramWithoutDeclarationsHasTheMainEntryAndTwoLabels) {
  THalCompiler c("", "", nullptr);
  c.Compile();
  ASSERT_EQ(c.Tables().Idents.size(), 1u);
  EXPECT_EQ(c.Tables().Idents[0].Name, "");
  EXPECT_EQ(c.Tables().Idents[0].Address, 0);
  EXPECT_EQ(c.Tables().Labels.size(), 2u);
  EXPECT_EQ(c.Image().InitStart + 2, static_cast<int32_t>(c.Image().Instructions.size()));
}

struct CompileErrorCase {
  const char* Text;
  const char* Message;
};

TEST(Compiler, ErrorsNameTheProblem) {
  const CompileErrorCase cases[] = {
      {"begin break; end.", "Break outside of loop"},
      {"var X: Double; begin X := X / 0; end.", "Division by zero"},
      {"var X: Integer; begin X := 5 div 0; end.", "Operator not applicable to this operand type"},
      {"function F(A: Integer): Integer; begin end; begin F; end.", "Bad parameters count"},
      {"procedure P: Integer; begin end;", "Procedure can't have a result type"},
      {"const C: Integer = 1;", "Typed constants aren't supported"},
      {"procedure P; var V: Integer; procedure Q; begin V := 1; end; begin end;", "Can't access top level variable"},
      {"procedure P; procedure Q; begin Q; end; begin end;", "Can't access top level variable"},
      {"begin raise Exception.Create('x'); end.", "; expected"},
      {"label L; begin goto L; end.", "Label declared and referenced, but not set"},
      {"label 10; begin end.", "Label name expected"},
      {"label L; begin goto 10; end.", "Label name expected"},
      {"var I: Integer; begin Inc I; end.", "( expected"},
      {"var I: Integer; begin Dec I; end.", "( expected"},
      {"var X: Integer; begin X := ", "Expression expected but  found"},
      {"var X, X: Integer;", "Identifier redeclared: 'X'"},
      {"begin X := 'abc; end.", "Unterminated string"},
      {"begin X := 99999999999; end.", "Invalid constant"},
      {"repeat", "Error in declaration block"},
      {"procedure P; begin if 1 then P until end;", "Else expected"},
      {"procedure P; begin P end", "; expected"},
  };
  for (const auto& c : cases) {
    try {
      Opcodes(c.Text);
      ADD_FAILURE() << c.Text;
    } catch (const ECompilerError& e) {
      std::string m = e.Message();
      EXPECT_NE(m.find(c.Message), std::string::npos) << c.Text << " -> " << m;
      EXPECT_EQ(m.rfind("Error at Line: ", 0), 0u) << m;
    }
  }
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(Compiler, NestingIsBoundedAtFiveHundredLevels) {
  // Each text nests its construct to the given depth, counted as the compiler counts it.
  struct {
    const char* What;
    std::string (*Text)(int);
  } cases[] = {
      {"Expression", [](int n) { return "var X; begin X := " + Repeat("(", n - 1) + "1" + Repeat(")", n - 1) + "; end."; }},
      {"Expression", [](int n) { return "var X; begin X := " + Repeat("-", n - 1) + "1; end."; }},
      {"Expression", [](int n) { return "var X; begin X := " + Repeat("not ", n - 1) + "X; end."; }},
      {"Statements", [](int n) { return "begin " + Repeat("begin ", n) + Repeat("end; ", n) + "end."; }},
      {"Statements", [](int n) { return "var X; begin " + Repeat("if X then ", n - 1) + "X := 1; end."; }},
      {"Routines", [](int n) { return Repeat("procedure P; ", n) + Repeat("begin end; ", n); }},
  };
  for (const auto& c : cases) {
    EXPECT_NO_THROW(Opcodes(c.Text(500))) << c.What;
    for (int depth : {501, 100000}) {
      try {
        Opcodes(c.Text(depth));
        ADD_FAILURE() << c.What << " " << depth;
      } catch (const ECompilerError& e) {
        std::string m = e.Message();
        EXPECT_EQ(m.rfind("Error at Line: 1  Char: ", 0), 0u) << m;
        EXPECT_EQ(m.substr(m.find('\n') + 1), std::string(c.What) + " nested too deeply");
      }
    }
  }
}

// ---------------------------------------------------------------- syntax check

TEST(Compiler, SyntaxCheckNotesEveryDeclarationErrorAndGoesOnAtTheNextRoutine) {
  // Line and character as a compile error names them (the character after the token), the token's length.
  struct TExpected {
    int32_t Line, Char, Length;
    const char* Message;
  };
  struct {
    const char* What;
    std::vector<const char*> Lines;
    std::vector<TExpected> Errors;
    const char* Raised;  // the first line of what Compile raises; nullptr for a clean text
  } cases[] = {
      {"two routines and the main block",
       {"procedure A;",
        "begin",
        "  X := ;",
        "end;",
        "procedure B;",
        "begin",
        "  Inc V;",
        "end;",
        "procedure C;",
        "begin",
        "end;",
        "begin",
        "  goto 10;",
        "end."},
       {{3, 9, 1, "Expression expected but ; found"}, {7, 8, 1, "( expected"}, {13, 10, 2, "Label name expected"}},
       "Error at Line: 13  Char: 10"},
      {"a clean main block does not make the check pass",
       {"const K: Integer = 1;",
        "var Y, Y;",  // checked again from the next declaration on
        "function F: Integer;",
        "begin",
        "  Result := 'abc;",
        "end;",
        "begin",
        "  F;",
        "end."},
       {{1, 9, 1, "Typed constants aren't supported"},
        {2, 10, 1, "Identifier redeclared: 'Y'"},
        {5, 18, 5, "Unterminated string"}},
       "Error at Line: 1  Char: 9"},
      {"the main block after a routine with an error",
       {"procedure A;", "begin", "  X := ;", "end;", "", "begin", "  Y := ;", "end."},
       {{3, 9, 1, "Expression expected but ; found"}, {7, 9, 1, "Expression expected but ; found"}},
       "Error at Line: 7  Char: 9"},
      {"skipping closes every block the routine opened, and unit-level declarations are checked again",
       {"procedure A;",
        "begin",
        "  if True then begin",
        "    X := ;",
        "  end;",
        "  case 1 of 1: ; end;",
        "end;",
        "var H;",
        "begin",
        "  H := ;",
        "end."},
       {{4, 11, 1, "Expression expected but ; found"}, {10, 9, 1, "Expression expected but ; found"}},
       "Error at Line: 10  Char: 9"},
      {"the scope is back at unit level after an error inside a routine",
       {"procedure F;",
        "var L;",
        "begin",
        "  L := ;",
        "end;",
        "procedure G;",
        "begin",
        "  L := 1;",  // F's local is out of reach: a late-bound name, no error
        "end;",
        "begin",
        "end."},
       {{4, 9, 1, "Expression expected but ; found"}},
       "Error at Line: 4  Char: 9"},
      {"the tokenizer's own error",
       {"var A: array [2..1] of Integer;",
        "procedure P;",
        "begin",
        "  P(;",
        "end;"},
       {{1, 20, 1, "Low bound exceeds high bound at Line:1, Char:19. "}, {4, 6, 1, ") expected"}},
       "Error at Line: 1  Char: 20"},
      {"a bad literal met while skipping is noted too",
       {"procedure A;", "begin", "  X := ; Y := 'abc", "end;"},
       {{3, 9, 1, "Expression expected but ; found"}, {3, 19, 4, "Unterminated string"}},
       "Error at Line: 3  Char: 9"},
      {"a clean text",
       {"procedure P(A: Integer);", "begin", "  Writeln(A);", "end;", "begin", "  P(1);", "end."},
       {},
       nullptr},
  };
  for (const auto& c : cases) {
    classlib::TStringList text;
    for (const char* l : c.Lines) text.Add(l);
    auto* runner = new TDelphiRunner(nullptr, "Unit1");
    runner->SyntaxCheck = true;
    std::string raised;
    try {
      runner->Compile(text, "unit1.pas");
    } catch (const ECompilerError& e) {
      raised = e.Message();
    }
    if (c.Raised) {
      EXPECT_EQ(raised.substr(0, raised.find('\r')), c.Raised) << c.What;
    } else {
      EXPECT_EQ(raised, "") << c.What;
    }
    const auto& errors = runner->SyntaxErrors();
    EXPECT_EQ(errors.size(), c.Errors.size()) << c.What;
    for (size_t i = 0; i < std::min(errors.size(), c.Errors.size()); ++i) {
      const TExpected& x = c.Errors[i];
      EXPECT_EQ(errors[i].Line, x.Line) << c.What << " #" << i;
      EXPECT_EQ(errors[i].Char, x.Char) << c.What << " #" << i;
      EXPECT_EQ(errors[i].Length, x.Length) << c.What << " #" << i;
      EXPECT_EQ(errors[i].Message, x.Message) << c.What << " #" << i;
      EXPECT_EQ(errors[i].UnitName, "Unit1") << c.What << " #" << i;
    }
    runner->Release();
  }
}

TEST(Compiler, OutsideASyntaxCheckTheFirstDeclarationErrorRaises) {
  THalCompiler c("procedure A;\nbegin\n  X := ;\nend;\nprocedure B;\nbegin\n  Inc V;\nend;\n", "", nullptr);
  try {
    c.Compile();
    ADD_FAILURE() << "no error";
  } catch (const ECompilerError& e) {
    EXPECT_EQ(e.Message(), "Error at Line: 3  Char: 9\r\nExpression expected but ; found");
  }
  EXPECT_TRUE(c.Errors().empty());
}

// ---------------------------------------------------------------- running

TEST(Engine, CallsByNameDefaultsAndUnknownNames) {
  TScript s(
      "function Add(A, B: Integer): Integer; begin Result := A + B; end;\n"
      "function WithDefault(A: Integer; B: Integer = 5): Integer; begin Result := A * B; end;\n"
      "procedure SetRef(var V: Integer); begin V := 42; end;\n");
  EXPECT_EQ(s.Call("Add", {Variant(2), Variant(3)}).AsInteger(), 5);
  EXPECT_EQ(s.Call("withdefault", {Variant(3)}).AsInteger(), 15);
  Variant v(0);
  Variant ref = Variant::Ref(&v);
  Variant ignored;
  s.S.CallFunctionEx("SetRef", 1, ignored, &ref);
  EXPECT_EQ(v.AsInteger(), 42);
  EXPECT_TRUE(s.Call("NoSuchRoutine").IsEmpty());
  EXPECT_TRUE(s.Errors.empty());
  // a call by name with too few arguments is refused by the program's dispatch interface, silently
  EXPECT_TRUE(s.Call("Add", {Variant(1)}).IsEmpty());
  EXPECT_TRUE(s.Errors.empty());
}

TEST(Engine, InitializationRunsOnceAndGlobalsKeepTheirValues) {
  TScript s(
      "var A: array[0..1] of Integer;\n"
      "procedure Touch; begin A[0] := A[0] + 1; end;\n"
      "function Get: Integer; begin Result := A[0]; end;\n");
  s.Call("Touch");
  s.Call("Touch");
  EXPECT_EQ(s.Call("Get").AsInteger(), 2);
}

TEST(Engine, ChangingTheScriptRecompilesAndClearsTheUserVariables) {
  TScript s("function V: Integer; begin Result := 1; end;");
  int asked = 0;
  s.S.OnGetUserVarID = [&](const std::string&, int32_t& id) {
    ++asked;
    id = 7;
  };
  s.S.OnGetUserVar = [](const std::string& name, int32_t id, Variant& value) { value = Variant(name + std::to_string(id)); };
  EXPECT_EQ(s.Call("V").AsInteger(), 1);
  s.S.SetScriptText("function V: String; begin Result := Magic + Magic; end;");
  EXPECT_EQ(s.Call("V").AsString(), "Magic7Magic7");
  EXPECT_EQ(asked, 1);  // the second use is answered from the cache
  s.S.Reset();
  s.Call("V");
  EXPECT_EQ(asked, 2);
}

TEST(Engine, ErrorsCarryOneBasedPositionsAndSilentRunGoesOn) {
  TScript s("procedure P;\nbegin\n  Missing;\n  Done := 1;\nend;\n");
  s.Call("P");
  ASSERT_EQ(s.Errors.size(), 1u);
  EXPECT_EQ(s.Errors[0], "Undeclared identifier: Missing");
  EXPECT_EQ(s.Lines[0], 3);
  TDCScripter quiet;
  quiet.SetLanguage("DelphiScript");
  quiet.SilentRun = true;
  int put = 0;
  quiet.OnGetUserVarID = [](const std::string& n, int32_t& id) { id = n == "Done" ? 1 : -1; };
  quiet.OnSetUserVar = [&](const std::string&, int32_t, const Variant& v) { put = v.AsInteger(); };
  quiet.SetScriptText("procedure P;\nbegin\n  Missing;\n  Done := 1;\nend;\n");
  Variant r;
  quiet.CallFunction("P", r);
  EXPECT_EQ(put, 1);  // the routine ran on after the error
}

TEST(Engine, UseExceptionsRaisesAndTheBoxAsksToContinue) {
  TDCScripter s;
  s.SetLanguage("DelphiScript");
  s.UseExceptions = true;
  s.SetScriptText("procedure P; begin Missing; end;");
  Variant r;
  EXPECT_THROW(s.CallFunction("P", r), classlib::Exception);
  TDCScripter boxed;
  boxed.SetLanguage("DelphiScript");
  boxed.SetScriptText("procedure P; begin Missing; end;");
  std::string shown;
  classlib::SetMessageBoxHook([&](const std::string&, const std::string& text, classlib::TMsgDlgType, unsigned, int) {
    shown = text;
    return static_cast<int>(classlib::mrCancel);
  });
  boxed.CallFunction("P", r);
  classlib::SetMessageBoxHook(nullptr);
  EXPECT_NE(shown.find("Continue execution?"), std::string::npos);
  EXPECT_TRUE(boxed.Stopped());
}

// The error box names the file the error's line lies in: an include file's, or the script's own.
TEST(Engine, TheErrorBoxNamesTheFileTheErrorsLineLiesIn) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quill_error_box_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bad.pas") << "X := 1;\nX := ;\n";
  std::ofstream(dir / "lib.pas") << "function Half(N);\nbegin\n  Result := 10 div N;\nend;\n";
  const std::string d = dir.string() + "/";
  const struct {
    const char* Text;
    std::string Shown;
  } cases[] = {
      {"var X;\nbegin\n  {$I bad}\nend.\n",
       "Expression expected but ; found\r\nFile : " + d + "bad.pas\r\n at Line:2, Char:7. \r\n\r\nContinue execution?"},
      {"var X;\n{$I lib}\nbegin\n  X := Half(0);\nend.\n",
       "Division by zero\r\nFile : " + d + "lib.pas\r\n at Line:3, Char:22. \r\n\r\nContinue execution?"},
      {"var X;\n{$I lib}\nbegin\n  X := ;\nend.\n",
       "Expression expected but ; found\r\nFile : " + d + "main.pas\r\n at Line:4, Char:9. \r\n\r\nContinue execution?"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "main.pas") << c.Text;
    TDCScripter s;
    s.SetLanguage("DelphiScript");
    s.SetScriptFile((dir / "main.pas").string());
    std::string shown;
    classlib::SetMessageBoxHook([&](const std::string&, const std::string& text, classlib::TMsgDlgType, unsigned, int) {
      shown = text;
      return static_cast<int>(classlib::mrCancel);
    });
    Variant r;
    try {
      s.CallFunction("", r);
    } catch (const classlib::Exception&) {
      // a compile error the box did not let go on
    }
    classlib::SetMessageBoxHook(nullptr);
    EXPECT_EQ(shown, c.Shown);
  }
  std::filesystem::remove_all(dir);
}

TEST(Engine, Evaluator) {
  TScript s("const K = 4; var G: Integer; procedure P; begin end; function F(X: Integer): Integer; begin Result := X + 1; end;\nbegin G := 11; end.");
  s.Call("");
  EXPECT_EQ(s.Eval("1 + 2 * 3").AsInteger(), 7);
  EXPECT_EQ(s.Eval("(1 + 2) * 3").AsInteger(), 9);
  EXPECT_EQ(s.Eval("'a' + 'b'").AsString(), "ab");
  EXPECT_TRUE(s.Eval("2 > 1").AsBoolean());
  EXPECT_TRUE(s.Eval("2 > 1 < 0").AsBoolean());  // the rest of the text is ignored
  EXPECT_EQ(s.Eval("G").AsInteger(), 11);
  EXPECT_EQ(s.Eval("F(G) + K").AsInteger(), 16);
  EXPECT_TRUE(s.Eval("'abc' like 'A*'").AsBoolean());
  EXPECT_TRUE(s.Eval("").IsEmpty());
  EXPECT_EQ(EvalError(s, "P"), "Can't evaluate : P");
  EXPECT_EQ(EvalError(s, "F(1, 2)"), "Bad parameters count");
  EXPECT_EQ(EvalError(s, "Nothing"), "Undeclared identifier: Nothing");
  EXPECT_EQ(EvalError(s, "G.X"), "Object type required");
  EXPECT_EQ(s.Eval(Repeat("(", 499) + "2" + Repeat(")", 499)).AsInteger(), 2);
  EXPECT_EQ(EvalError(s, Repeat("(", 500) + "2" + Repeat(")", 500)), "Expression nested too deeply");
  EXPECT_EQ(EvalError(s, Repeat("-", 200000) + "2"), "Expression nested too deeply");
}

TEST(Engine, DispatchIdsOfTheProgram) {
  TScript s("var G: Integer; function F: Integer; begin Result := 1; end;");
  ASSERT_TRUE(s.S.Prepare());
  IDispatch* d = s.S.GetRunner()->ProgramDispatch();
  std::string name = "Nothing";
  TDispID id = 0;
  EXPECT_EQ(d->GetIDsOfNames(&name, 1, &id), classlib::DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  name = "g";
  ASSERT_EQ(d->GetIDsOfNames(&name, 1, &id), classlib::S_OK);
  Variant args[1] = {Variant(5)};
  TDispParams p;
  p.Args = args;
  p.ArgCount = 1;
  EXPECT_EQ(d->Invoke(id, DISPATCH_PROPERTYPUT, p, nullptr, nullptr), classlib::S_OK);
  Variant r;
  p.ArgCount = 0;
  EXPECT_EQ(d->Invoke(id, DISPATCH_PROPERTYGET, p, &r, nullptr), classlib::S_OK);
  EXPECT_EQ(r.AsInteger(), 5);
  name = "pi";
  ASSERT_EQ(d->GetIDsOfNames(&name, 1, &id), classlib::S_OK);
  EXPECT_GE(id, 65000);
}

// ---------------------------------------------------------------- the native stack

// Runs f on a thread of its own whose stack is `bytes` large (0: the calling thread).
void OnStackOf(size_t bytes, const std::function<void()>& f) {
  if (bytes == 0) return f();
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto run = [](void* job) -> void* {
    (*static_cast<const std::function<void()>*>(job))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Evaluate calling a routine that evaluates again goes a level deeper on the native stack each time: a recursion
// meant to go 100,000 deep ends in a "Stack overflow" that the script catches, on the main thread's stack and on
// smaller ones, and the script goes on.
TEST(NativeStack, RecursionThroughEvaluateEndsInACaughtStackOverflow) {
  const char* text =
      "var Depth;\n"
      "function Down(N); begin Depth := N;\n"
      "  if N >= 100000 then Result := N else Result := Evaluate('Down(N + 1)'); end;\n"
      "function Start; begin Depth := 0;\n"
      "  try Result := Down(1); except Result := ExceptionMessage; end; end;\n"
      "function Reached; begin Result := Depth; end;\n";
  for (size_t stack : {size_t{0}, size_t{256} << 10, size_t{1} << 20, size_t{16} << 20}) {
    std::string caught, again;
    int32_t depth = 0, oneLevel = 0;
    std::vector<std::string> errors;
    OnStackOf(stack, [&] {
      TScript s(text);
      caught = s.Call("Start").AsString();
      depth = s.Call("Reached").AsInteger();
      again = s.Call("Start").AsString();  // nothing was lost on the way out
      oneLevel = s.Eval("Down(99999)").AsInteger();
      errors = s.Errors;
    });
    EXPECT_EQ(caught, "Stack overflow") << stack;
    EXPECT_EQ(again, "Stack overflow") << stack;
    EXPECT_GT(depth, 20) << stack;
    EXPECT_LT(depth, 100000) << stack;
    EXPECT_EQ(oneLevel, 100000) << stack;
    EXPECT_TRUE(errors.empty()) << stack << ": " << errors[0];
  }
}

// A text nested as deep as the evaluator and the compiler allow needs more stack than a small thread has: the
// evaluation fails and the compilation is refused with "Stack overflow", where the thread's stack would have
// run out.
TEST(NativeStack, DeepNestingOnASmallStackIsAnErrorNotACrash) {
  const std::string nested = Repeat("(", 499) + "2" + Repeat(")", 499);
  std::string evaluated, compiled;
  OnStackOf(size_t{64} << 10, [&] {
    TScript s("var G;");
    evaluated = EvalError(s, nested);
    try {
      Opcodes("var X; begin X := " + nested + "; end.");
      compiled = "(compiled)";
    } catch (const ECompilerError& e) {
      compiled = e.Message().substr(e.Message().find('\n') + 1);
    }
  });
  EXPECT_EQ(evaluated, "Stack overflow");
  EXPECT_EQ(compiled, "Stack overflow");
}

// ---------------------------------------------------------------- host objects

class TCounter : public classlib::TObject {
  QL_DECLARE_CLASS(TCounter)
 public:
  int32_t Value = 0;
  int32_t GetValue() const { return Value; }
  void SetValue(int32_t v) { Value = v; }
  int32_t Fail() const { throw classlib::Exception("counter failed"); }
};
QL_DEFINE_CLASS(TCounter, classlib::TObject)

TEST(Engine, HostObjectsThroughNamedObjectsAndCaughtErrors) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    bind::TClassBinding<TCounter>().Property("Value", &TCounter::GetValue, &TCounter::SetValue).Method("Fail", &TCounter::Fail);
  }
  TCounter a, b;
  TScript s(
      "procedure Run;\n"
      "var I: Integer;\n"
      "begin\n"
      "  for I := 1 to 1000 do CounterA.Value := CounterA.Value + 1;\n"
      "  try\n"
      "    CounterA.Value := CounterA.Fail;\n"
      "  except\n"
      "  end;\n"
      "  CounterB.Value := 7;\n"
      "end;\n"
      "function Same: Boolean; begin Result := (CounterA = CounterA) and (CounterA <> nil); end;\n");
  s.S.AddNamedObject("CounterA", &a, true);
  s.S.AddNamedObject("CounterB", &b, true);
  s.Call("Run");
  EXPECT_EQ(a.Value, 1000);
  EXPECT_EQ(b.Value, 7);  // the write after the caught error reaches the right object
  EXPECT_TRUE(s.Call("Same").AsBoolean());
  EXPECT_TRUE(s.Errors.empty());
}

TEST(Engine, ANameThatIsNoObjectYetFindsTheObjectAddedLater) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    bind::TClassBinding<TCounter>().Property("Value", &TCounter::GetValue, &TCounter::SetValue);
  }
  TCounter c;
  c.Value = 5;
  TScript s("function Get: Integer; begin Result := CounterC.Value; end;\n");
  s.Call("Get");
  ASSERT_EQ(s.Errors.size(), 1u);
  EXPECT_EQ(s.Errors[0], "Undeclared identifier: CounterC");
  // the same call, once the host has named an object so
  s.S.AddNamedObject("CounterC", &c, true);
  EXPECT_EQ(s.Call("Get").AsInteger(), 5);
  EXPECT_EQ(s.Errors.size(), 1u);
}

// A list whose default property runs the script's handler before it answers (and fails for 99).
class TReadProbe : public classlib::TComponent {
  QL_DECLARE_CLASS(TReadProbe)
 public:
  std::function<void(classlib::TObject*)> OnRead;
  int32_t Item(int32_t i) const {
    if (OnRead) OnRead(const_cast<TReadProbe*>(this));
    if (i == 99) throw classlib::Exception("no item 99");
    return i * 10;
  }
  void SetItem(int32_t, int32_t) {}
};
QL_DEFINE_CLASS(TReadProbe, classlib::TComponent)

void RegisterReadProbe() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  bind::RegisterEvent<TReadProbe>("OnRead", &TReadProbe::OnRead);
  bind::TClassBinding<TReadProbe>().IndexedProperty("Items", &TReadProbe::Item, &TReadProbe::SetItem, true);
}

// The probe as the script's named object Probe, its reads running the script's Moved.
bool LinkProbe(TScript& s, TReadProbe& probe) {
  s.S.AddNamedObject("Probe", &probe, true);
  return s.S.AddEventLink(&probe, "OnRead", false, "Moved")->Linked;
}

// A handler that reads the probe runs itself again, entering the program once more on the native stack each
// time (the script reads the host's list, the list fires its event, the event calls the script): a recursion
// meant to go 100,000 deep ends in "Stack overflow" long before the stack runs out, on the main thread's stack
// and on a small one. With exceptions the script's own try block catches it; with an error handler the handler
// hears of it once and the call ends there; either way the program goes on.
TEST(NativeStack, AnEventThatRunsItselfEndsInStackOverflow) {
  RegisterReadProbe();
  const char* text =
      "var P, X, Depth;\n"
      "procedure Moved(Sender); begin Depth := Depth + 1; if Depth < 100000 then X := P[1]; end;\n"
      "function Start; begin P := Probe; Depth := 0;\n"
      "  try X := P[1]; Result := 'returned'; except Result := ExceptionMessage; end; end;\n"
      "function Reached; begin Result := Depth; end;\n";
  for (size_t stack : {size_t{0}, size_t{256} << 10})
    for (bool exceptions : {true, false}) {
      std::string rounds[2];
      int32_t depths[2] = {};
      std::vector<std::string> errors;
      OnStackOf(stack, [&] {
        TReadProbe probe;
        TScript s(text);
        s.S.UseExceptions = exceptions;
        LinkProbe(s, probe);
        for (int round = 0; round < 2; ++round) {
          rounds[round] = s.Call("Start").AsString();
          depths[round] = s.Call("Reached").AsInteger();
        }
        errors = s.Errors;
      });
      const std::string how = std::to_string(stack) + (exceptions ? " with exceptions" : " with a handler");
      for (int round = 0; round < 2; ++round) {
        // with exceptions, each host call on the way out puts its error's source before the message
        const std::string& message = rounds[round];
        if (exceptions)
          EXPECT_EQ(message.substr(message.rfind('\n') + 1), "Stack overflow") << how << round;
        else
          EXPECT_EQ(message, "") << how << round;  // stopped at the error: the routine gave nothing
        EXPECT_GT(depths[round], 10) << how << round;
        EXPECT_LT(depths[round], 100000) << how << round;
      }
      EXPECT_EQ(errors, exceptions ? std::vector<std::string>{} : std::vector<std::string>(2, "Stack overflow")) << how;
    }
}

// The script's Got(0 .. count - 1), where it answers the values a test looks at.
std::vector<int32_t> Got(TScript& s, int32_t count) {
  std::vector<int32_t> got;
  for (int32_t n = 0; n < count; ++n) got.push_back(s.Call("Got", {Variant(n)}).AsInteger());
  return got;
}

// An element write takes the indexes its variables held before the value was worked out, also where reading the
// value ran code that changed them; an element read that ran code and then failed leaves nothing behind for the
// next run of the same write.
TEST(Engine, AnElementWriteTakesItsIndexesAsTheyWereBeforeItsValue) {
  RegisterReadProbe();
  TReadProbe probe;
  TScript s(
      "var A: array[0..9] of Integer;\n"
      "    M: array[0..9, 0..9] of Integer;\n"
      "    B: array[0..1] of Integer;\n"
      "    I, J, K, P, V, Z, S;\n"
      "procedure Moved(Sender); begin I := I + 1; J := J + 1; end;\n"
      "procedure Run;\n"
      "begin\n"
      "  P := Probe; I := 1; J := 1; S := 0; B[0] := 3; B[1] := 4;\n"
      "  A[I] := P[5];\n"                  // A[1] := 50, then I = J = 2
      "  M[I, J] := P[1] + P[2];\n"        // M[2, 2] := 30, then I = J = 4
      "  M[P[0], I] := P[1];\n"            // the first index is read first: M[0, 5] := 10, then I = J = 6
      "  for K := 0 to 1 do begin\n"
      "    if K = 0 then begin V := P; Z := 99; end else begin V := B; Z := 0; end;\n"
      "    try\n"
      "      A[I] := V[1] + V[Z];\n"       // fails once I = 8; then A[8] := 4 + 3
      "    except\n"
      "      S := S + 1;\n"
      "    end;\n"
      "  end;\n"
      "end;\n"
      "function Got(N): Integer;\n"
      "begin\n"
      "  case N of\n"
      "    0: Result := A[1]; 1: Result := M[2, 2]; 2: Result := M[0, 5]; 3: Result := A[8];\n"
      "    4: Result := A[6]; 5: Result := I; 6: Result := J; 7: Result := S;\n"
      "  end;\n"
      "end;\n");
  ASSERT_TRUE(LinkProbe(s, probe));
  const std::vector<int32_t> expected{50, 30, 10, 7, 0, 8, 8, 1};
  for (int round = 0; round < 2; ++round) {  // the second round through the forms the first one quickened
    s.Call("Run");
    EXPECT_EQ(Got(s, 8), expected) << "round " << round;
  }
  EXPECT_EQ(s.Errors, std::vector<std::string>{});
}

// The code a default property runs writes elements the same way itself: each write takes its own indexes, and
// the outer write keeps the indexes its first read kept while its second read runs code again.
TEST(Engine, ElementWritesInsideADefaultPropertysCodeKeepTheirOwnIndexes) {
  RegisterReadProbe();
  TReadProbe probe;
  TScript s(
      "var A, C: array[0..9] of Integer;\n"
      "    I, J, P, Depth;\n"
      "procedure Moved(Sender);\n"
      "begin\n"
      "  I := I + 1;\n"
      "  J := J + 1;\n"
      "  if Depth = 0 then\n"
      "  begin\n"
      "    Depth := 1;\n"
      "    C[J] := P[J];\n"  // runs Moved once more: C[J as it was] := 10 * that J
      "    Depth := 0;\n"
      "  end;\n"
      "end;\n"
      "procedure Run;\n"
      "begin\n"
      "  P := Probe; I := 1; J := 1; Depth := 0;\n"
      "  A[I] := P[5] + P[6];\n"  // each read moves I and J by two: A[1] := 110, C[2] := 20, C[4] := 40
      "end;\n"
      "function Got(N): Integer;\n"
      "begin\n"
      "  case N of\n"
      "    0: Result := A[1]; 1: Result := A[5]; 2: Result := C[2]; 3: Result := C[3]; 4: Result := C[4];\n"
      "    5: Result := C[5]; 6: Result := I; 7: Result := J;\n"
      "  end;\n"
      "end;\n");
  ASSERT_TRUE(LinkProbe(s, probe));
  s.Call("Run");
  EXPECT_EQ(Got(s, 8), (std::vector<int32_t>{110, 0, 20, 0, 40, 0, 5, 5}));
  EXPECT_EQ(s.Errors, std::vector<std::string>{});
}

class TProbeHolder : public classlib::TObject {
  QL_DECLARE_CLASS(TProbeHolder)
 public:
  int32_t ProbeValue() const { return 2; }
};
QL_DEFINE_CLASS(TProbeHolder, classlib::TObject)

// A registered routine called again and again from one place: every call finds what a lookup by name would
// find at that moment, fails as the first call would, and writes var parameters back.
TEST(Engine, ARegisteredRoutineCalledRepeatedlyBehavesAsTheFirstCall) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    bind::RegisterRoutine("ProbeValue", [] { return int32_t{1}; });
    bind::RegisterRoutine("TwiceOrFail", [](int32_t x) {
      if (x > 2) throw classlib::Exception("too big");
      return 2 * x;
    });
    bind::TClassBinding<TProbeHolder>().Method("ProbeValue", &TProbeHolder::ProbeValue);
  }
  const std::string text =
      "function Twice(N);\n"
      "var I;\n"
      "begin\n"
      "  Result := 0;\n"
      "  for I := 1 to N do\n"
      "    Result := Result + TwiceOrFail(I);\n"
      "end;\n"
      "function Cut(N);\n"
      "var I, S;\n"
      "begin\n"
      "  Result := 0;\n"
      "  for I := 1 to N do\n"
      "  begin\n"
      "    S := 'abcdef';\n"
      "    Delete(S, 2, I);\n"
      "    Result := Result * 10 + Length(S);\n"
      "  end;\n"
      "end;\n"
      "function P; begin Result := ProbeValue; end;\n"
      "function Probes(H);\n"
      "begin\n"
      "  Result := P;\n"
      "  Result := Result * 10 + P;\n"
      "  with H do Result := Result * 10 + P;\n"
      "  Result := Result * 10 + P;\n"
      "end;\n";
  TScript s(text);
  EXPECT_EQ(s.Call("Twice", {Variant(2)}).AsInteger(), 6);
  EXPECT_EQ(s.Call("Cut", {Variant(3)}).AsInteger(), 543);  // 'acdef', 'adef', 'aef'
  TProbeHolder h;
  // inside the with block the holder's method of that name is found, after it the routine again
  EXPECT_EQ(s.Call("Probes", {Variant(ObjectToDispatch(&h))}).AsInteger(), 1121);
  EXPECT_TRUE(s.Errors.empty());
  // a named object that comes later takes the name over
  s.S.AddNamedObject("ProbeValue", &h, false);
  EXPECT_TRUE(s.Call("P").IsDispatch());
  // the third call fails as a first call fails: the routine's message at the call's line
  s.Call("Twice", {Variant(3)});
  TScript first(text);
  first.Call("Twice", {Variant(5)});
  ASSERT_EQ(s.Errors.size(), 1u);
  ASSERT_EQ(first.Errors.size(), 1u);
  EXPECT_EQ(s.Errors[0], "too big");
  EXPECT_EQ(first.Errors[0], "too big");
  EXPECT_EQ(s.Lines[0], 6);
  EXPECT_EQ(first.Lines[0], 6);
  EXPECT_EQ(s.Chars[0], first.Chars[0]);
}

// The main block run again from inside itself (a host routine calling back into the program): each run keeps
// the values it is working on, and the outer run goes on with its own. In each run the depth times 1000 and K
// wait across the call.
TEST(Engine, TheMainBlockRunAgainFromInsideKeepsEachRunsValues) {
  static TScript* current = nullptr;
  static bool registered = false;
  if (!registered) {
    registered = true;
    bind::RegisterRoutine("RunMainAgain", [](int32_t depth) {
      Variant r;
      if (depth < 3) current->S.CallFunction("", r);
      return int32_t{0};
    });
  }
  TScript s(
      "var Depth, Ended, K, T;\n"
      "var Got: array[1..3] of Integer;\n"
      "function Seen(I); begin Result := Got[I]; end;\n"
      "begin\n"
      "  Depth := Depth + 1;\n"
      "  K := Depth * 100;\n"
      "  T := Depth * 1000 + (K + RunMainAgain(Depth) + Depth);\n"
      "  Ended := Ended + 1;\n"
      "  Got[Ended] := T;\n"
      "end.\n");
  current = &s;
  Variant r;
  s.S.CallFunction("", r);
  current = nullptr;
  ASSERT_TRUE(s.Errors.empty()) << s.Errors[0];
  // the innermost run ends first; Depth is 3 when each run adds it after its call
  EXPECT_EQ(s.Call("Seen", {Variant(1)}).AsInteger(), 3303);
  EXPECT_EQ(s.Call("Seen", {Variant(2)}).AsInteger(), 2203);
  EXPECT_EQ(s.Call("Seen", {Variant(3)}).AsInteger(), 1103);
}

// Copy and Pos read texts in place; other values reach them as their text forms.
TEST(Engine, CopyAndPosTakeTextsAndTheTextFormsOfOtherValues) {
  TScript s(
      "function C1; begin Result := Copy('abcdef', 2, 3); end;\n"
      "function C2; begin Result := Copy(12345, 2, 3); end;\n"
      "function C3(T); begin Result := Copy(T, 4, 10); end;\n"
      "function P1; begin Result := Pos('cd', 'abcdef'); end;\n"
      "function P2; begin Result := Pos(34, 12345); end;\n"
      "function P3; begin Result := Pos('x', 'abcdef'); end;\n");
  EXPECT_EQ(s.Call("C1").AsString(), "bcd");
  EXPECT_EQ(s.Call("C2").AsString(), "234");
  EXPECT_EQ(s.Call("C3", {Variant("abcdef")}).AsString(), "def");
  EXPECT_EQ(s.Call("C3", {Variant(2.5)}).AsString(), "");
  EXPECT_EQ(s.Call("P1").AsInteger(), 3);
  EXPECT_EQ(s.Call("P2").AsInteger(), 3);
  EXPECT_EQ(s.Call("P3").AsInteger(), 0);
  EXPECT_TRUE(s.Errors.empty());
}

// Element reads: the value read is the element of the variable as it was before the indexes were worked out.
TEST(Engine, ElementReadsSeeTheVariableAsItWasBeforeTheIndexes) {
  TScript s(
      "var A: array[0..3] of Integer;\n"
      "    M: array[0..2, 0..2] of Integer;\n"
      "function F; begin A[0] := 5; Result := 0; end;\n"
      "function Snapshot; begin A[0] := 1; Result := A[F]; end;\n"
      "function Nested; var I; begin A[0] := 2; A[1] := 3; A[2] := 0; A[3] := 7; I := 0; Result := A[A[I] + 1]; end;\n"
      "function Grid;\n"
      "var I, J;\n"
      "begin\n"
      "  for I := 0 to 2 do for J := 0 to 2 do M[I, J] := I * 10 + J;\n"
      "  I := 2; J := 1;\n"
      "  Result := M[I - 1, J + 1] + M[I, J];\n"
      "end;\n"
      "function Local; var L: array[1..3] of Integer; I; begin L[1] := 4; L[2] := 6; L[3] := 8; I := 1; Result := L[I + 1] * L[I + 2]; end;\n"
      "function Chars; var T, I; begin T := 'abc'; I := 1; Result := T[I + 1]; end;\n"
      "function Outside;\n"
      "var I;\n"
      "begin\n"
      "  I := 3;\n"
      "  Result := A[I + 1];\n"
      "end;\n"
      "function GridReal; var I, X; begin Grid; I := 2; X := 1.0; Result := M[I, X] * 100 + M[I - 1, X]; end;\n"
      "function GridOffset; var I, J, X; begin Grid; I := 1; J := 2; X := 2.0;\n"
      "  Result := M[I, X - 1] * 10000 + M[I + 1, J - 1] * 100 + M[I + 1, X - 2]; end;\n");
  const struct {
    const char* Routine;
    Variant Expected;
  } cases[] = {
      {"Snapshot", Variant(1)},  // F changed A only after the read's copy was taken
      {"Nested", Variant(7)},
      {"Grid", Variant(33)},
      {"GridReal", Variant(2111)},  // a second index that is a real: 21 and 11
      {"GridOffset", Variant(112120)},  // 11, 21 and 20: indexes worked out as integers and as reals
      {"Local", Variant(48)},
      {"Chars", Variant("b")},
  };
  for (const auto& c : cases) EXPECT_TRUE(VarEquals(s.Call(c.Routine), c.Expected)) << c.Routine;
  EXPECT_TRUE(s.Errors.empty());
  s.Call("Outside");
  ASSERT_EQ(s.Errors.size(), 1u);
  EXPECT_EQ(s.Errors[0], "Variant or safe array index out of bounds");
  EXPECT_EQ(s.Lines[0], 19);
}

// A way of running a program: the forms, and whether the program is saved and loaded again first.
struct TWay {
  const char* Name;
  TFormsMode Mode;
  bool Saved;
};
const std::vector<TWay> kEveryWay = {{"default", TFormsMode::Fast, false},
                                     {"general", TFormsMode::General, false},
                                     {"plain", TFormsMode::Plain, false},
                                     {"default, saved and loaded", TFormsMode::Fast, true},
                                     {"general, saved and loaded", TFormsMode::General, true},
                                     {"plain, saved and loaded", TFormsMode::Plain, true}};

// Calls check with a script of the text made in each of the ways (the default forms again after).
void InEachWay(const std::vector<TWay>& ways, const std::string& text, const std::function<void(TScript&, const TWay&)>& check) {
  struct TRestore {
    ~TRestore() { SetFormsMode(TFormsMode::Fast); }
  } restore;
  for (const TWay& way : ways) {
    SetFormsMode(way.Mode);
    TScript s(text);
    if (way.Saved) {
      classlib::TMemoryStream saved;
      s.S.SaveCompiledToStream(saved);
      saved.SetPosition(0);
      s.S.LoadCompiledFromStream(saved);
    }
    check(s, way);
  }
}

// Abs gives a real for every number (the machine's own way for reals and integers, the routine's for the rest),
// called again and again, in every way of running.
TEST(Engine, AbsGivesARealForEveryNumber) {
  const struct {
    Variant X;
    double Expected;
  } cases[] = {{Variant(-2.5), 2.5}, {Variant(2.5), 2.5}, {Variant(-3), 3.0}, {Variant(0), 0.0},
               {Variant(INT32_MIN), 2147483648.0}, {Variant(INT32_MAX), 2147483647.0}, {Variant("-4.5"), 4.5},
               {Variant::Int64(-5000000000), 5000000000.0}};
  InEachWay(kEveryWay, "function A(X); var I; begin for I := 1 to 3 do Result := Abs(X); end;\n",
            [&](TScript& s, const TWay& way) {
              for (int round = 0; round < 2; ++round)
                for (const auto& c : cases) {
                  const Variant r = s.Call("A", {c.X});
                  EXPECT_EQ(r.VType(), varDouble) << c.X.AsString() << ", " << way.Name;
                  EXPECT_EQ(r.AsDouble(), c.Expected) << c.X.AsString() << ", " << way.Name;
                }
              EXPECT_TRUE(s.Errors.empty()) << way.Name << ": " << (s.Errors.empty() ? "" : s.Errors[0]);
            });
}

// Texts are equal where their bytes are: of the same length or not, short or long, in a case over texts and in
// comparisons, in every way of running.
TEST(Engine, TextsAreEqualWhereTheirBytesAre) {
  const char* text =
      "function Kind(W);\n"
      "begin\n"
      "  case W of\n"
      "    'ab': Result := 1;\n"
      "    'abc': Result := 2;\n"
      "    'abd': Result := 3;\n"
      "    'a text of twenty one': Result := 4;\n"
      "    '': Result := 5;\n"
      "  else\n"
      "    Result := 0;\n"
      "  end;\n"
      "end;\n"
      "function Same(A, B); var I; begin Result := 0; for I := 1 to 3 do begin if A = B then Result := Result + 1;\n"
      "  if A <> B then Result := Result + 10; end; end;\n";
  const struct {
    const char* W;
    int32_t Kind;
  } kinds[] = {{"ab", 1},  {"abc", 2}, {"abd", 3}, {"a text of twenty one", 4}, {"a text of twenty onf", 0},
               {"", 5},    {"a", 0},   {"abcd", 0}, {"ABC", 0},                {"a text of twenty one ", 0}};
  const struct {
    std::string A, B;
    int32_t Same;
  } pairs[] = {{"x", "x", 3},   {"x", "y", 30},  {"x", "xx", 30}, {"", "", 3}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 3},
               {"\xC3\xA9", "\xC3\xA8", 30}, {std::string(40, 'q'), std::string(40, 'q'), 3},
               {std::string(40, 'q'), std::string(39, 'q') + "r", 30}};
  InEachWay(kEveryWay, text, [&](TScript& s, const TWay& way) {
    for (int round = 0; round < 2; ++round) {
      for (const auto& k : kinds) EXPECT_EQ(s.Call("Kind", {Variant(k.W)}).AsInteger(), k.Kind) << "'" << k.W << "', " << way.Name;
      for (const auto& p : pairs)
        EXPECT_EQ(s.Call("Same", {Variant(p.A), Variant(p.B)}).AsInteger(), p.Same) << p.A << " " << p.B << ", " << way.Name;
    }
    EXPECT_TRUE(s.Errors.empty()) << way.Name << ": " << (s.Errors.empty() ? "" : s.Errors[0]);
  });
}

// Element writes after element reads copy nothing, whatever the reads' indexes are (element reads however deeply
// nested, calls of built-in routines and of the program's functions, a read passed as an argument, a table read
// at an index worked out from another array): the array stays unshared, so a write costs the same however large
// the array is, in every way of running and in a program saved and loaded again. Where the program does need a
// copy (a second variable holds the array; a routine changes the array while its old value is being read), it
// gets one.
TEST(Engine, ElementWritesAfterElementReadsCopyNothing) {
  const char* text =
      "var A, B: array[0..1999] of Integer;\n"
      "    Best: array[0..3, 0..499] of Integer;\n"
      "    W: array[0..3] of Integer;\n"
      "    T, Got;\n"
      "function Id(X); var Y; begin Y := W[0]; Result := X + Y; end;\n"
      "function Changer; begin A[0] := 5; Result := 0; end;\n"
      "procedure Reset; var I;\n"
      "begin for I := 0 to 1999 do A[I] := I; W[0] := 0; W[1] := 3; W[2] := 1; W[3] := 2; T := 'a'; end;\n"
      "function ByElement; var I, S;\n"
      "begin Reset; for I := 0 to 1999 do begin S := A[W[0]] + 1; A[I] := S; end; Result := A[1999]; end;\n"
      "function ByBuiltin; var I, S;\n"
      "begin Reset; for I := 0 to 1999 do begin S := A[Length(T)] + 1; A[I] := S; end; Result := A[1999]; end;\n"
      "function ByFunction; var I, S;\n"
      "begin Reset; for I := 0 to 1999 do begin S := A[Id(2)] + 1; A[I] := S; end; Result := A[1999]; end;\n"
      "function Nested; var I;\n"
      "begin Reset; for I := 0 to 1999 do A[I] := A[W[W[W[1]]]] + 1; Result := A[1999]; end;\n"
      "function AsArgument; var I, S;\n"
      "begin Reset; for I := 0 to 1999 do begin S := Id(A[W[1]]) + 1; A[I] := S; end; Result := A[1999]; end;\n"
      "function Local; var L: array[0..1999] of Integer; I;\n"
      "begin Reset; for I := 0 to 1999 do L[I] := I; for I := 0 to 1999 do L[I] := L[W[2]] + 1; Result := L[1999]; end;\n"
      "function Table; var I, C, Keep, Take;\n"
      "begin\n"
      "  Reset;\n"
      "  for C := 0 to 499 do Best[0, C] := C;\n"
      "  for I := 1 to 3 do\n"
      "    for C := 0 to 499 do\n"
      "    begin\n"
      "      Keep := Best[I - 1, C];\n"
      "      if W[I] <= C then\n"
      "      begin\n"
      "        Take := Best[I - 1, C - W[I]] + 10;\n"
      "        if Take > Keep then Keep := Take;\n"
      "      end;\n"
      "      Best[I, C] := Keep;\n"
      "    end;\n"
      "  Result := Best[3, 499];\n"
      "end;\n"
      "function Shared; var I;\n"
      "begin Reset; B := A; for I := 0 to 1999 do A[I] := A[W[0]] + 1; Result := A[1999] * 10000 + B[1999]; end;\n"
      "function Snapshot; var I, S;\n"
      "begin Reset; A[0] := 1; S := A[Changer]; for I := 1 to 1999 do A[I] := A[W[0]]; Result := S * 10 + A[1999]; end;\n"
      // the same through a var parameter and through an index that is an element read
      "function SharedVar(var X); var I;\n"
      "begin Reset; B := A; for I := 0 to 1999 do X[I] := X[W[0]] + 1; Result := X[1999] * 10000 + B[1999]; end;\n"
      "function RunSharedVar; begin Result := SharedVar(A); end;\n"
      "function SnapshotVar(var X); var I, S;\n"
      "begin Reset; X[0] := 1; S := X[Changer]; for I := 1 to 1999 do X[I] := X[W[0]]; Result := S * 10 + X[1999]; end;\n"
      "function RunSnapshotVar; begin Result := SnapshotVar(A); end;\n"
      "function SnapshotNested; var I, S;\n"
      "begin Reset; A[0] := 1; S := A[W[Changer]]; for I := 1 to 1999 do A[I] := A[W[0]]; Result := S * 10 + A[1999]; end;\n"
      "function SnapshotNestedVar(var X); var I, S;\n"
      "begin Reset; X[0] := 1; S := X[W[Changer]]; for I := 1 to 1999 do X[I] := X[W[0]]; Result := S * 10 + X[1999]; end;\n"
      "function RunSnapshotNestedVar; begin Result := SnapshotNestedVar(A); end;\n"
      "function MainBlock; begin Result := Got; end;\n"
      "var I, S;\n"
      "begin\n"
      "  Reset;\n"
      "  for I := 0 to 1999 do begin S := A[W[0]] + 1; A[I] := S; end;\n"
      "  Got := A[1999];\n"
      "end.\n";
  const struct {
    const char* Routine;
    int32_t Expected;
    uint64_t Copied;  // elements
  } cases[] = {
      {"ByElement", 2, 0},   // A[0] is 1 from the second round on
      {"ByBuiltin", 3, 0},   // A[1]: 2 from the second round on
      {"ByFunction", 4, 0},  // A[2]: 3 from the third round on
      {"Nested", 3, 0},      // W[1] = 3, W[3] = 2, W[2] = 1: A[1]
      {"AsArgument", 5, 0},  // A[3] + 1: 4 until A[3] itself is written
      {"Local", 3, 0},       // L[1]
      // rows: C; C + 7 from C = 3; then C + 16 from C = 4 (10, 11, 12 below); then row 2 at C - 2, plus 10
      {"Table", 523, 0},
      {"Shared", 21999, 2000},   // B keeps what A held: one copy
      {"Snapshot", 15, 2000},      // the read saw A[0] = 1; Changer's write copied the array the read held
      {"RunSharedVar", 21999, 2000},
      {"RunSnapshotVar", 15, 2000},
      {"SnapshotNested", 15, 2000},  // W[0] = 0 once Changer ran
      {"RunSnapshotNestedVar", 15, 2000},
      {"MainBlock", 2, 0},
  };
  const std::vector<TWay> ways = {kEveryWay[0], kEveryWay[1], kEveryWay[2], kEveryWay[3]};
  InEachWay(ways, text, [&](TScript& s, const TWay& way) {
    for (const auto& c : cases) {
      const uint64_t before = ArrayElementsCopied();
      if (std::string(c.Routine) == "MainBlock") {
        Variant r;
        s.S.CallFunction("", r);
      }
      const Variant r = s.Call(c.Routine);
      EXPECT_EQ(ArrayElementsCopied() - before, c.Copied) << c.Routine << ", " << way.Name;
      EXPECT_TRUE(VarEquals(r, Variant(c.Expected))) << c.Routine << ", " << way.Name << " gave " << r.AsString();
    }
    EXPECT_TRUE(s.Errors.empty()) << way.Name << ": " << (s.Errors.empty() ? "" : s.Errors[0]);
  });
}

// An element read whose index is worked out by code that changes the array (a default property's, run by an
// element read inside the index) reads the array as it was before the index, through a global, a var parameter,
// one or two indexes, reads inside reads, in every way of running and again through the forms the first round
// quickened; the change itself stays.
TEST(Engine, AnElementReadSeesItsArrayAsItWasBeforeCodeInItsIndexChangedIt) {
  RegisterReadProbe();
  TReadProbe probe;
  const char* text =
      "var A: array[0..9] of Integer;\n"
      "    M: array[0..9, 0..9] of Integer;\n"
      "    P;\n"
      "procedure Moved(Sender); begin A[5] := 1000; M[1, 5] := 1000; end;\n"
      "procedure Reset; begin P := Probe; A[5] := 7; M[1, 5] := 7; end;\n"
      "function ByVar(var X); begin Result := X[P[0] + 5]; end;\n"
      "function ByVar2(var X); begin Result := X[1, P[0] + 5]; end;\n"
      "function Global; begin Reset; Result := A[P[0] + 5] * 10000 + A[5]; end;\n"
      "function Global2; begin Reset; Result := M[1, P[0] + 5] * 10000 + M[1, 5]; end;\n"
      "function Var1; begin Reset; Result := ByVar(A) * 10000 + A[5]; end;\n"
      "function Var2; begin Reset; Result := ByVar2(M) * 10000 + M[1, 5]; end;\n"
      "function Deeper; begin Reset; Result := A[A[P[0] + 5] - 2] * 10000 + A[5]; end;\n"
      "function Local; var L: array[0..9] of Integer; begin Reset; L[5] := 3; Result := L[P[0] + 5] * 10000 + A[5]; end;\n";
  // P[0] is 0 and runs Moved first; then A[5] and M[1, 5] are 1000
  const struct {
    const char* Routine;
    int32_t Expected;
  } cases[] = {
      {"Global", 71000}, {"Global2", 71000}, {"Var1", 71000}, {"Var2", 71000},
      {"Deeper", 71000},  // A[7 - 2]: the inner read too saw A[5] = 7
      {"Local", 31000},
  };
  InEachWay(kEveryWay, text, [&](TScript& s, const TWay& way) {
    ASSERT_TRUE(LinkProbe(s, probe));
    for (int round = 0; round < 2; ++round)
      for (const auto& c : cases)
        EXPECT_TRUE(VarEquals(s.Call(c.Routine), Variant(c.Expected))) << c.Routine << ", " << way.Name << ", round " << round;
    EXPECT_EQ(s.Errors, std::vector<std::string>{});
  });
}

// An element read takes no share of the array it reads, whatever kind of variable holds the array (a global, a
// local, a parameter by value, const or var, a var parameter handed on, one, two or three indexes, an index that is
// an element read itself, the main block's globals) and copies nothing, in every way of running, freshly compiled
// and saved then loaded: each routine reads as many elements as it is told, and a thousand reads cost what none
// cost.
TEST(Engine, ElementReadsTakeNoShareOfTheArray) {
  const char* text =
      "var G, W: array[0..99] of Integer;\n"
      "    M: array[0..9, 0..9] of Integer;\n"
      "    Main, MainSum;\n"
      "procedure Fill; var I, J;\n"
      "begin for I := 0 to 99 do begin G[I] := I; W[I] := 99 - I; end;\n"
      "  for I := 0 to 9 do for J := 0 to 9 do M[I, J] := I * 10 + J; end;\n"
      "function Global(N); var J, T; begin T := 0; for J := 1 to N do T := T + G[J mod 100]; Result := T; end;\n"
      "function Local(N); var L: array[0..99] of Integer; J, T;\n"
      "begin for J := 0 to 99 do L[J] := J; T := 0; for J := 1 to N do T := T + L[J mod 100]; Result := T; end;\n"
      "function ByValue(X; N); var J, T; begin T := 0; for J := 1 to N do T := T + X[J mod 100]; Result := T; end;\n"
      "function ByConst(const X; N); var J, T; begin T := 0; for J := 1 to N do T := T + X[J mod 100]; Result := T; end;\n"
      "function ByVar(var X; N); var J, T; begin T := 0; for J := 1 to N do T := T + X[J mod 100]; Result := T; end;\n"
      "function ByVarOn(var X; N); begin Result := ByVar(X, N); end;\n"
      "function ByVar2(var X; N); var J, T; begin T := 0; for J := 1 to N do T := T + X[J mod 10, J div 10 mod 10]; Result := T; end;\n"
      "function Nested(N); var J, T; begin T := 0; for J := 1 to N do T := T + G[W[J mod 100]]; Result := T; end;\n"
      "function NestedVar(var X; N); var J, T; begin T := 0; for J := 1 to N do T := T + X[W[J mod 100]]; Result := T; end;\n"
      "function NestedVar2(var X, Y; N); var J, T;\n"
      "begin T := 0; for J := 1 to N do T := T + X[J mod 10, Y[J mod 100] mod 10]; Result := T; end;\n"
      "function NestedLocal(N); var L: array[0..9, 0..99] of Integer; I, J, T;\n"
      "begin for I := 0 to 9 do for J := 0 to 99 do L[I, J] := I + J; T := 0;\n"
      "  for J := 1 to N do T := T + L[J mod 10, 99 - W[J mod 100]]; Result := T; end;\n"
      "function Three(var X; N); var C: array[0..1, 0..1, 0..99] of Integer; J, T;\n"
      "begin for J := 0 to 99 do C[1, 0, J] := J; T := 0; for J := 1 to N do T := T + C[1, 0, X[J mod 100]]; Result := T; end;\n"
      "function RunGlobal(N); begin Result := Global(N); end;\n"
      "function RunLocal(N); begin Result := Local(N); end;\n"
      "function RunByValue(N); begin Result := ByValue(G, N); end;\n"
      "function RunByConst(N); begin Result := ByConst(G, N); end;\n"
      "function RunByVar(N); begin Result := ByVar(G, N); end;\n"
      "function RunByVarOn(N); begin Result := ByVarOn(G, N); end;\n"
      "function RunByVar2(N); begin Result := ByVar2(M, N); end;\n"
      "function RunNested(N); begin Result := Nested(N); end;\n"
      "function RunNestedVar(N); begin Result := NestedVar(G, N); end;\n"
      "function RunNestedVar2(N); begin Result := NestedVar2(M, W, N); end;\n"
      "function RunNestedLocal(N); begin Result := NestedLocal(N); end;\n"
      "function RunThree(N); begin Result := Three(G, N); end;\n"
      "procedure SetMain(N); begin Main := N; MainSum := 0; end;\n"
      "function MainResult; begin Result := MainSum; end;\n"
      "var J;\n"
      "begin\n"
      "  Fill;\n"
      "  for J := 1 to Main do MainSum := MainSum + G[W[J mod 100]] + M[J mod 10, G[J mod 10]];\n"
      "end.\n";
  // what a thousand reads sum to: the elements each as often as the others
  const struct {
    const char* Routine;
    int32_t Sum;
  } cases[] = {
      {"Global", 49500},  // 0 .. 99, ten times
      {"Local", 49500},
      {"ByValue", 49500},
      {"ByConst", 49500},
      {"ByVar", 49500},
      {"ByVarOn", 49500},
      {"ByVar2", 49500},  // every I * 10 + J ten times
      {"Nested", 49500},  // 99 - (0 .. 99)
      {"NestedVar", 49500},
      {"NestedVar2", 49500},  // M[A, 9 - A] = 9 * A + 9, a hundred times for each A of 0 .. 9
      {"NestedLocal", 54000},  // L[K mod 10, K] = K mod 10 + K, ten times for each K of 0 .. 99
      {"Three", 49500},
      {"MainBlock", 99000},  // 99 - (0 .. 99) ten times, and M[A, A] = 11 * A a hundred times
  };
  InEachWay(kEveryWay, text, [&](TScript& s, const TWay& way) {
    s.Call("Fill");
    for (const auto& c : cases) {
      const std::string routine = c.Routine;
      // the sum of n reads, and the shares and element copies they took
      auto reads = [&](int32_t n) {
        const uint64_t shares = ArraySharesTaken(), copied = ArrayElementsCopied();
        Variant r;
        if (routine == "MainBlock") {
          s.Call("SetMain", {Variant(n)});
          s.S.CallFunction("", r);
          r = s.Call("MainResult");
        } else {
          r = s.Call("Run" + routine, {Variant(n)});
        }
        return std::make_tuple(r, ArraySharesTaken() - shares, ArrayElementsCopied() - copied);
      };
      const auto [none, sharesOfNone, copiesOfNone] = reads(0);
      const auto [sum, shares, copies] = reads(1000);
      EXPECT_EQ(shares, sharesOfNone) << routine << ", " << way.Name;
      EXPECT_EQ(copies, 0u) << routine << ", " << way.Name;
      EXPECT_EQ(copiesOfNone, 0u) << routine << ", " << way.Name;
      EXPECT_TRUE(VarEquals(sum, Variant(c.Sum))) << routine << ", " << way.Name << " gave " << sum.AsString();
    }
    EXPECT_TRUE(s.Errors.empty()) << way.Name << ": " << (s.Errors.empty() ? "" : s.Errors[0]);
  });
}

// An `if` on `not X and (C)` and on `(C) and not X` takes the same tests either way round: the `and` that only
// the `if` reads is one test of both sides (no value is made of it), and its `not` on the left takes the short
// cut itself, so that neither order runs more forms than the other.
TEST(Engine, NotXAndAConditionTakeTheSameTestsEitherWayRound) {
  auto forms = [](const std::string& condition) {
    TScript s("var Done: array[0..9] of Boolean; Dist: array[0..9] of Integer;\n"
              "function Count(Best); var I, N;\n"
              "begin N := 0; for I := 0 to 9 do if " + condition + " then N := N + 1; Result := N; end;\n");
    for (int32_t i = 0; i < 10; ++i) s.Call("Count", {Variant(i)});  // the program is made at the first call
    auto* runner = dynamic_cast<TDelphiRunner*>(s.S.GetRunner());
    std::vector<TForm> out;
    for (const TCode& c : runner->Program()->Code()) out.push_back(static_cast<TForm>(c.Form));
    return out;
  };
  const std::vector<TForm> notFirst = forms("not Done[I] and (Dist[I] < Best)");
  const std::vector<TForm> notLast = forms("(Dist[I] < Best) and not Done[I]");
  // where the comparison fails, `not Done[I] and False` has a test of its own (for a Null, which fails it); the
  // element read and its `not` are one form either way, on the right of the comparison with the `and` test too
  EXPECT_EQ(notFirst.size(), notLast.size() + 2);
  auto among = [](const std::vector<TForm>& code, TForm from, TForm to) {
    return std::count_if(code.begin(), code.end(), [&](TForm f) { return f >= from && f <= to; });
  };
  for (const auto* code : {&notFirst, &notLast}) {
    EXPECT_EQ(std::count(code->begin(), code->end(), fAnd), 0);
    EXPECT_EQ(std::count(code->begin(), code->end(), fJumpIfFalse), 0);
    // the comparison branches, with no Boolean written for the and-test to read: the loop's test and this one
    EXPECT_EQ(among(*code, fCmpEQ, fCmpGE), 0);
    EXPECT_EQ(among(*code, fBrEQ, fBrNotGE), 2);
  }
}

// A chain of `and` over element reads, with `not` or without, is one form a test: the read, its `not`, the `and`
// and the short cut (or the `if`'s test) together, with no Boolean made of an element.
TEST(Engine, AChainOfElementTestsIsOneFormATest) {
  auto forms = [](const std::string& condition) {
    TScript s("var Column: array[0..9] of Boolean; Down, Up: array[0..18] of Boolean;\n"
              "function Count(R); var C, N;\n"
              "begin N := 0; for C := 0 to 9 do if " + condition + " then N := N + 1; Result := N; end;\n");
    s.Call("Count", {Variant(3)});  // the program is made at the first call
    auto* runner = dynamic_cast<TDelphiRunner*>(s.S.GetRunner());
    std::vector<TForm> out;
    for (const TCode& c : runner->Program()->Code()) out.push_back(static_cast<TForm>(c.Form));
    return out;
  };
  for (const char* condition : {"not Column[C] and not Down[R + C] and not Up[R - C + 9]",
                                "Column[C] and Down[R + C] and Up[R - C + 9]"}) {
    const std::vector<TForm> code = forms(condition);
    for (TForm f : {fIndexGet, fNot, fAnd, fNotJumpIfFalseShort, fJumpIfFalseShort, fJumpIfFalseAnd, fJumpIfFalse})
      EXPECT_EQ(std::count(code.begin(), code.end(), f), 0) << condition << ": form " << static_cast<int>(f);
    for (TForm f : {fElemShort, fElemAndShort, fElemAndIf})
      EXPECT_EQ(std::count(code.begin(), code.end(), f), 1) << condition << ": form " << static_cast<int>(f);
  }
}

// Element tests over integers, over elements never assigned and over both with Booleans, over texts that read as
// Booleans and over reals keep to their kind forms: each site runs its general form once, the first time, however
// often the loop passes it; and they decide as the read, `not`, `and` and test do (not 0 is -1, not 1 -2, not of
// nothing -1; not 'True' is False, not 'False' True; a real goes to `not` as its nearest integer, a half to the
// even one: not 0.5 is -1, not 1.5 is -3; only -1 takes an `if`).
TEST(Engine, ElementTestsOfEveryKindRunTheirKindForms) {
  TScript s(
      "var Flags, Ones, Marks, Walls, Seen, Words, Halves: array[0..99] of Variant;\n"
      "procedure Fill; var I;\n"
      "begin\n"
      "  for I := 0 to 99 do begin Flags[I] := I mod 3; if I mod 4 = 0 then Ones[I] := 0 else Ones[I] := -1; end;\n"
      "  for I := 0 to 99 do if I mod 5 = 0 then Marks[I] := 1;\n"
      "  for I := 0 to 99 do begin\n"
      "    if I mod 3 = 0 then Words[I] := 'True' else Words[I] := 'False';\n"
      "    if I mod 4 = 0 then Halves[I] := 1.5 else Halves[I] := 0.5;\n"
      "  end;\n"
      "end;\n"
      "function NotInteger; var I, K, N;\n"
      "begin N := 0; for K := 1 to 10 do for I := 0 to 99 do if not Flags[I] and (I > 49) then N := N + 1; Result := N; end;\n"
      "function IntegerChain; var I, K, N;\n"
      "begin N := 0; for K := 1 to 10 do for I := 0 to 97 do if Ones[I] and Ones[I + 1] and Ones[I + 2] then N := N + 1;\n"
      "  Result := N; end;\n"
      "function NothingChain; var I, K, N;\n"
      "begin N := 0; for K := 1 to 10 do for I := 0 to 97 do if not Marks[I] and not Marks[I + 1] and not Marks[I + 2] then\n"
      "  N := N + 1; Result := N; end;\n"
      "function BooleansAndNothing; var I, K, N;\n"
      "begin\n"
      "  for I := 0 to 99 do if I mod 7 = 0 then Walls[I] := True;\n"
      "  N := 0;\n"
      "  for K := 1 to 10 do for I := 0 to 99 do if not Walls[I] and not Seen[I] then begin Seen[I] := True; N := N + 1; end;\n"
      "  Result := N;\n"
      "end;\n"
      "function NotText; var I, K, N;\n"
      "begin N := 0; for K := 1 to 10 do for I := 0 to 99 do if not Words[I] and (I > 49) then N := N + 1; Result := N; end;\n"
      "function TextChain; var I, K, N;\n"
      "begin N := 0; for K := 1 to 10 do for I := 0 to 96 do\n"
      "  if not Words[I] and not Words[I + 1] and not Words[I + 3] then N := N + 1; Result := N; end;\n"
      "function NotReal; var I, K, N;\n"
      "begin N := 0; for K := 1 to 10 do for I := 0 to 99 do if not Halves[I] and (I > 49) then N := N + 1; Result := N; end;\n"
      "function RealChain; var I, K, N;\n"
      "begin N := 0; for K := 1 to 10 do for I := 0 to 97 do\n"
      "  if not Halves[I] and not Halves[I + 1] and not Halves[I + 2] then N := N + 1; Result := N; end;\n");
  s.Call("Fill");
  const struct {
    const char* Routine;
    int32_t Expected;
    uint64_t Sites;
  } cases[] = {
      {"NotInteger", 170, 1},     // I mod 3 = 0 above 49: 51 .. 99, 17 a round
      {"IntegerChain", 250, 3},   // no multiple of 4 among I .. I + 2: I mod 4 = 1, 25 a round
      {"NothingChain", 400, 3},   // no multiple of 5 among I .. I + 2: I mod 5 = 1 or 2, 40 a round
      {"BooleansAndNothing", 85, 2},  // the first round takes all but the 15 multiples of 7, then none
      {"NotText", 330, 1},    // 50 .. 99 but the 17 multiples of 3 among them, a round
      {"TextChain", 320, 3},  // no multiple of 3 among I, I + 1, I + 3: I mod 3 = 1, 1 .. 94, 32 a round
      {"NotReal", 380, 1},    // 50 .. 99 but the 12 multiples of 4 (-3 and True is -3)
      {"RealChain", 250, 3},  // no multiple of 4 among I .. I + 2: I mod 4 = 1, 1 .. 97, 25 a round
  };
  for (const auto& c : cases) {
    const uint64_t before = ElementTestsRunGeneral();
    EXPECT_EQ(s.Call(c.Routine).AsInteger(), c.Expected) << c.Routine;
    EXPECT_LE(ElementTestsRunGeneral() - before, c.Sites) << c.Routine;
  }
  EXPECT_TRUE(s.Errors.empty()) << (s.Errors.empty() ? "" : s.Errors[0]);
  // the element tests are there to be run
  auto* runner = dynamic_cast<TDelphiRunner*>(s.S.GetRunner());
  const auto& code = runner->Program()->Code();
  EXPECT_EQ(std::count_if(code.begin(), code.end(), [](const TCode& k) { return k.Form >= fElemShort && k.Form <= fElemAndIf; }),
            17);
}

// Element reads in chains of `and`, with `not` or without, first, in the middle and last, decide as the variant
// rules say for values of every kind, fail where they fail, leave the right side unread where the left side
// decides, and give the value the rules give, in every way of running and saved and loaded.
TEST(Engine, ElementTestsInAndChainsOnValuesOfEveryKind) {
  const char* text =
      "var A: array[0..3] of Variant; B: array[0..3] of Boolean; Calls;\n"
      "procedure Put(X); begin A[0] := X; B[0] := False; B[1] := False; end;\n"
      "function Side(I); begin Calls := Calls + 1; Result := I; end;\n"
      "function Probe; begin\n"
      "  Result := '';\n"
      "  try if not A[0] and not B[0] then Result := Result + 'T' else Result := Result + 'F'; except Result := Result + 'E'; end;\n"
      "  try if A[0] and not B[0] then Result := Result + 'T' else Result := Result + 'F'; except Result := Result + 'E'; end;\n"
      "  try if not B[0] and not A[0] and not B[1] then Result := Result + 'T' else Result := Result + 'F'; except Result := Result + 'E'; end;\n"
      "  try if not B[0] and not B[1] and not A[0] then Result := Result + 'T' else Result := Result + 'F'; except Result := Result + 'E'; end;\n"
      "end;\n"
      "function Value; begin Result := not B[0] and not A[0] and not B[1]; end;\n"
      "function Unread; begin\n"
      "  Calls := 0;\n"
      "  try if not A[0] and not B[Side(0)] then Calls := Calls + 10; except end;\n"
      "  try if A[0] and not B[Side(1)] then Calls := Calls + 100; except end;\n"
      "  Result := Calls;\n"
      "end;\n";
  // Probe: not X and True; X and True; True and not X and True; True and True and not X (B's elements are False).
  // Unread: a call of Side where `not X`, and one where X, does not decide its `and`, plus 10 and 100 where the
  // `if` went on.
  const struct {
    Variant X;
    const char* Probe;
    Variant Value;
    int32_t Unread;
  } cases[] = {
      {Variant(true), "FTFF", Variant(false), 1 + 100},
      {Variant(false), "TFTT", Variant(true), 1 + 10},
      {Variant(0), "TFTT", Variant(-1), 1 + 10},           // not 0 is -1, which an `if` takes as true; 0 and .. is 0
      {Variant(-1), "FTFF", Variant(0), 1 + 100},          // not -1 is 0, which decides the `and`
      {Variant(5), "FFFF", Variant(-6), 2},            // not 5 is -6; 5 and True is 5: neither is -1
      {Variant("True"), "FEFF", Variant(false), 1},        // not 'True' is False; 'True' and True is no number
      {Variant("abc"), "EEEE", Variant(), 1},              // no Boolean, no number
      {Variant(1.5), "FFFF", Variant(-3), 2},          // 1.5 is 2: not 2 is -3; 2 and True is 2
      {Variant::Int64(-1), "FTFF", Variant::Int64(0), 2 + 100},  // an Int64 0 is no integer 0: no short cut
      {Variant::Null(), "EEEE", Variant::Null(), 2},  // not Null is Null; Null and anything is Null
      {Variant(), "TFTT", Variant(-1), 2 + 10},            // not Empty is -1; Empty and True is 0
  };
  InEachWay(kEveryWay, text, [&](TScript& s, const TWay& way) {
    for (const auto& c : cases) {
      const std::string name = "case " + std::to_string(&c - cases) + ", " + way.Name;
      s.Call("Put", {c.X});
      EXPECT_EQ(s.Call("Probe").AsString(), c.Probe) << name;
      if (std::string(c.Probe) != "EEEE") {
        const Variant v = s.Call("Value");
        EXPECT_EQ(v.VType(), c.Value.VType()) << name;
        EXPECT_TRUE(VarEquals(v, c.Value)) << name << " gave " << v.AsString();
      }
      EXPECT_EQ(s.Call("Unread").AsInteger(), c.Unread) << name;
    }
    EXPECT_TRUE(s.Errors.empty()) << way.Name << ": " << (s.Errors.empty() ? "" : s.Errors[0]);
  });
}

// An element test whose read, `not` or `and` fails reports the error of the form that failed, where the plain
// way (one form for each instruction of the stack code) reports it.
TEST(Engine, ElementTestsFailWhereTheirReadNotOrAndFails) {
  const char* text =
      "var A: array[0..3] of Variant; N;\n"
      "procedure Put(I, X); begin A[I] := X; end;\n"
      "function Chain(I, J, K);\n"
      "begin\n"
      "  if not A[I]\n"
      "    and not A[J]\n"
      "    and not A[K] then Result := 1 else Result := 0;\n"
      "end;\n"
      "function Plain(I, J, K);\n"
      "begin\n"
      "  if A[I]\n"
      "    and A[J]\n"
      "    and A[K] then Result := 1 else Result := 0;\n"
      "end;\n"
      "function NotAnArray(I); begin if not N[I] and not A[I] then Result := 1 else Result := 0; end;\n";
  const struct {
    const char* Routine;
    std::vector<Variant> Args;
    const char* Message;
  } cases[] = {
      {"Chain", {Variant(9), Variant(0), Variant(1)}, "Variant or safe array index out of bounds"},
      {"Chain", {Variant(0), Variant(-1), Variant(1)}, "Variant or safe array index out of bounds"},
      {"Chain", {Variant(0), Variant(1), Variant(4)}, "Variant or safe array index out of bounds"},
      {"Chain", {Variant(0), Variant(2), Variant(1)}, "Could not convert variant of type (String) into type (Double)"},
      {"Chain", {Variant(0), Variant(1), Variant(2)}, "Could not convert variant of type (String) into type (Double)"},
      {"Plain", {Variant(3), Variant(3), Variant(9)}, "Variant or safe array index out of bounds"},
      {"Plain", {Variant(3), Variant(3), Variant(2)}, "Could not convert variant of type (String) into type (Double)"},
      // an element of a value that is no array is a character of its text: Empty's is empty, and no Boolean
      {"NotAnArray", {Variant(0)}, "Could not convert variant of type (String) into type (Double)"},
  };
  // A[0], A[1] False; A[2] a text no Boolean reads from; A[3] True
  std::vector<std::tuple<std::string, int32_t, int32_t>> plain;
  InEachWay({kEveryWay[2], kEveryWay[0], kEveryWay[1], kEveryWay[3]}, text, [&](TScript& s, const TWay& way) {
    s.Call("Put", {Variant(0), Variant(false)});
    s.Call("Put", {Variant(1), Variant(false)});
    s.Call("Put", {Variant(2), Variant("abc")});
    s.Call("Put", {Variant(3), Variant(true)});
    EXPECT_EQ(s.Call("Chain", {Variant(0), Variant(1), Variant(1)}).AsInteger(), 1) << way.Name;
    EXPECT_EQ(s.Call("Chain", {Variant(0), Variant(1), Variant(3)}).AsInteger(), 0) << way.Name;
    EXPECT_EQ(s.Call("Plain", {Variant(3), Variant(3), Variant(3)}).AsInteger(), 1) << way.Name;
    EXPECT_EQ(s.Call("Plain", {Variant(3), Variant(0), Variant(9)}).AsInteger(), 0) << way.Name;  // A[9] unread
    for (const auto& c : cases) {
      const size_t k = static_cast<size_t>(&c - cases);
      s.Errors.clear(), s.Lines.clear(), s.Chars.clear();
      s.Call(c.Routine, c.Args);
      ASSERT_EQ(s.Errors.size(), 1u) << c.Routine << " case " << k << ", " << way.Name;
      EXPECT_EQ(s.Errors[0], c.Message) << c.Routine << " case " << k << ", " << way.Name;
      if (way.Mode == TFormsMode::Plain)
        plain.emplace_back(s.Errors[0], s.Lines[0], s.Chars[0]);
      else
        EXPECT_EQ(std::make_tuple(s.Errors[0], s.Lines[0], s.Chars[0]), plain[k]) << c.Routine << " case " << k << ", " << way.Name;
    }
  });
}

// The `if` of an `and` with `not` on either side decides as the variant rules say for values of every kind, and
// fails where they fail, in every way of running.
TEST(Engine, NotAndConditionsOnValuesOfEveryKind) {
  const char* text =
      "var Seen;\n"
      "procedure Try1(X, Y); begin try if not X and (Y > 0) then Seen := Seen + 'T' else Seen := Seen + 'F'; except Seen := Seen + 'E'; end; end;\n"
      "procedure Try2(X, Y); begin try if (Y > 0) and not X then Seen := Seen + 'T' else Seen := Seen + 'F'; except Seen := Seen + 'E'; end; end;\n"
      "procedure Try3(X, Y); begin try if X and (Y > 0) then Seen := Seen + 'T' else Seen := Seen + 'F'; except Seen := Seen + 'E'; end; end;\n"
      "procedure Try4(X, Y); begin try if (Y > 0) and X then Seen := Seen + 'T' else Seen := Seen + 'F'; except Seen := Seen + 'E'; end; end;\n"
      "function Probe(X, Y); begin Seen := ''; Try1(X, Y); Try2(X, Y); Try3(X, Y); Try4(X, Y); Result := Seen; end;\n"
      "function ProbeEmpty(Y); var X; begin Result := Probe(X, Y); end;\n";
  // not X, then X, each left and right of a comparison that holds (Y = 1); with Y = 0 the comparison fails
  const struct {
    Variant X;
    const char* Holds;
    const char* Fails;
  } cases[] = {
      {Variant(true), "FFTT", "FFFF"},
      {Variant(false), "TTFF", "FFFF"},
      {Variant(0), "TTFF", "FFFF"},   // not 0 is -1, which an `if` takes as true
      {Variant(-1), "FFTT", "FFFF"},  // not -1 is 0
      {Variant(5), "FFFF", "FFFF"},   // not 5 is -6: -6 and True is -6, which is no -1
      {Variant("True"), "FFEE", "FFEF"},  // not 'True' is False; 'True' and True is no number
      {Variant("abc"), "EEEE", "EFEF"},   // no Boolean, no number (nothing to convert where the short cut is taken)
      {Variant(1.5), "FFFF", "FFFF"},     // 1.5 is 2: not 2 is -3; 2 and True is 2
      {Variant::Int64(-1), "FFTT", "FFFF"},
      // not Null is Null, and Null and anything is Null, which no `if` takes
      {Variant::Null(), "EEEE", "EFEF"},
      // not of a LongWord 0 is the LongWord 4294967295; its `and` with True is the Int64 4294967295, not -1
      {Variant::LongWord(0), "FFFF", "FFFF"},
  };
  struct TRestore {
    ~TRestore() { SetFormsMode(TFormsMode::Fast); }
  } restore;
  for (TFormsMode mode : {TFormsMode::Fast, TFormsMode::General, TFormsMode::Plain}) {
    SetFormsMode(mode);
    TScript s(text);
    for (const auto& c : cases) {
      EXPECT_EQ(s.Call("Probe", {c.X, Variant(1)}).AsString(), c.Holds) << "case " << (&c - cases) << " way " << static_cast<int>(mode);
      EXPECT_EQ(s.Call("Probe", {c.X, Variant(0)}).AsString(), c.Fails) << "case " << (&c - cases) << " way " << static_cast<int>(mode);
    }
    EXPECT_EQ(s.Call("ProbeEmpty", {Variant(1)}).AsString(), "TTFF");  // not Empty is -1; Empty and True is 0
    EXPECT_EQ(s.Call("ProbeEmpty", {Variant(0)}).AsString(), "FFFF");
    EXPECT_TRUE(s.Errors.empty());
  }
}

// One character of a text, read by its index: typed or not, local or global, at either end, outside the text.
TEST(Engine, TextElementReads) {
  TScript s(
      "var T: String; U;\n"
      "function Typed(I); begin T := 'abc'; Result := T[I]; end;\n"
      "function Typeless(I); begin U := 'abc'; Result := U[I]; end;\n"
      "function Local(S, I); var L: String; begin L := S; Result := L[I]; end;\n"
      "function OrdOf(S, I); begin Result := Ord(S[I]); end;\n"
      "function Both(S, I); begin Result := S[I] + Copy(S, I, 1); end;\n");
  const struct {
    const char* Routine;
    std::vector<Variant> Args;
    Variant Expected;
  } cases[] = {
      {"Typed", {Variant(1)}, Variant("a")},
      {"Typed", {Variant(3)}, Variant("c")},
      {"Typed", {Variant(0)}, Variant("")},
      {"Typed", {Variant(4)}, Variant("")},
      {"Typeless", {Variant(1)}, Variant("a")},
      {"Typeless", {Variant(3)}, Variant("c")},
      {"Typeless", {Variant(-1)}, Variant("")},
      {"Local", {Variant("xyz"), Variant(2)}, Variant("y")},
      {"Local", {Variant(""), Variant(1)}, Variant("")},
      {"Local", {Variant(""), Variant(0)}, Variant("")},
      {"Local", {Variant(4711), Variant(2)}, Variant("7")},  // a number's text form
      {"OrdOf", {Variant("AB"), Variant(2)}, Variant(66)},
      {"OrdOf", {Variant("AB"), Variant(3)}, Variant(0)},
      {"Both", {Variant("pq"), Variant(2)}, Variant("qq")},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(VarEquals(s.Call(c.Routine, c.Args), c.Expected)) << c.Routine << " " << c.Args.back().AsString();
  EXPECT_TRUE(s.Errors.empty());
}

// Reading one character of a text, or copying one, takes no copy of the whole text: with room for little more
// than the text, reads of a 32 MB text go on.
TEST(Engine, ACharacterOfATextIsReadWithoutCopyingTheText) {
  if (kAddressSanitized) GTEST_SKIP() << "the address space of a sanitized run cannot be limited";
  const auto reads = [] {
    TScript s(
        "var G;\n"
        "function F(S); var T: String; I, C;\n"
        "begin\n"
        "  T := S; G := S; C := 0;\n"
        "  for I := 1 to 200 do\n"
        "    C := C + Ord(S[I]) + Ord(T[I]) + Ord(G[Length(G) - I]) + Ord(Copy(S, I, 1)) + Ord(Copy(G, I, 1));\n"
        "  Result := C;\n"
        "end;\n");
    Variant text(std::string(size_t{32} << 20, 'x'));
    s.Call("F", {Variant("warm up")});  // the program is ready before the limit
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{12} << 20);
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_AS, &r);
    Variant c = s.Call("F", {text});
    std::_Exit(s.Errors.empty() && c.AsInteger() == 200 * 5 * 'x' ? 0 : 1);
  };
  EXPECT_EXIT(reads(), ::testing::ExitedWithCode(0), "");
}

// Each form of a for loop's step-and-test (up or down; a limit in the code or in a variable; the variable a
// local, a global or a var parameter; a limit that is no integer) counts the same and leaves the variable one
// step past the limit.
TEST(Engine, ForLoopsOfEveryFormEndOneStepPastTheLimit) {
  TScript s(
      "var G, GC;\n"
      "function UpConst; var I, C; begin C := 0; for I := 1 to 4 do C := C + 1; Result := C * 100 + I; end;\n"
      "function DownConst; var I, C; begin C := 0; for I := 4 downto 1 do C := C + 1; Result := C * 100 + I; end;\n"
      "function UpVar(N); var I, C; begin C := 0; for I := 1 to N do C := C + 1; Result := C * 100 + I; end;\n"
      "function DownVar(N); var I, C; begin C := 0; for I := 3 downto N do C := C + 1; Result := C * 100 + I; end;\n"
      "procedure Step(var I); var C; begin C := 0; for I := 2 to 6 do C := C + 1; end;\n"
      "function ByRef; var J; begin Step(J); Result := J; end;\n"
      "function Globals; begin GC := 0; for G := 10 downto 8 do GC := GC + G; Result := GC * 100 + G; end;\n"
      "function Empty(N); var I, C; begin C := 0; I := 9; for I := 5 to N do C := C + 1; Result := C * 100 + I; end;\n");
  const struct {
    const char* Routine;
    std::vector<Variant> Args;
    int32_t Expected;
  } cases[] = {
      {"UpConst", {}, 405},
      {"DownConst", {}, 400},
      {"UpVar", {Variant(3)}, 304},
      {"DownVar", {Variant(1)}, 300},
      {"ByRef", {}, 7},
      {"Globals", {}, 2707},            // 10 + 9 + 8, then G is 7
      {"UpVar", {Variant(2.5)}, 203},   // 1 and 2 run, 3 is past
      {"DownVar", {Variant(0.5)}, 300}, // 3, 2 and 1 run, 0 is past
      {"Empty", {Variant(4)}, 5},       // the body never runs; the variable holds the start
  };
  for (const auto& c : cases) {
    const Variant r = s.Call(c.Routine, c.Args);
    EXPECT_TRUE(VarEquals(r, Variant(c.Expected))) << c.Routine << " gave " << r.AsString();
  }
  EXPECT_TRUE(s.Errors.empty());
}

// Deep recursion grows the frame stack many times over and keeps every frame's values; a recursion without
// end stops with "Stack overflow", and the program runs normally afterwards.
TEST(Engine, DeepRecursionKeepsItsFramesAndEndlessRecursionOverflows) {
  TScript s(
      "function Depth(N); var Here; begin Here := N; if N = 0 then Result := 0 else Result := Depth(N - 1) + 1;\n"
      "  if Here <> N then Result := -1; end;\n"
      "function Sum(N); begin if N = 0 then Result := 0 else Result := N + Sum(N - 1); end;\n"
      "function Forever(N); begin Result := Forever(N + 1); end;\n");
  EXPECT_EQ(s.Call("Depth", {Variant(5000)}).AsInteger(), 5000);
  EXPECT_EQ(s.Call("Sum", {Variant(3000)}).AsInteger(), 4501500);  // 3000 * 3001 / 2
  EXPECT_TRUE(s.Errors.empty());
  s.Call("Forever", {Variant(0)});
  ASSERT_EQ(s.Errors.size(), 1u);
  EXPECT_EQ(s.Errors[0], "Stack overflow");
  EXPECT_EQ(s.Lines[0], 4);
  EXPECT_EQ(s.Call("Sum", {Variant(10)}).AsInteger(), 55);
  EXPECT_EQ(s.Errors.size(), 1u);
}

// Arguments of every kind (a variable, a var parameter, a number, a text, a double, another call's result)
// reach the routine as their values, and results reach every kind of target.
TEST(Engine, ArgumentsAndResultsKeepTheirValuesOnTheWayThroughTemporaries) {
  TScript s(
      "var G;\n"
      "function Join(A, B); begin Result := A + B; end;\n"
      "procedure Twice(var V); begin V := Join(V, V); end;\n"
      "function Vars; var X; begin X := 4; Twice(X); Result := X; end;\n"
      "function Nested; begin Result := Join(Join(1, 2), Join(10, 20)); end;\n"
      "function Texts; var T; begin T := 'c'; Result := Join(Join('a', 'b'), T); end;\n"
      "function Doubles; begin Result := Join(1.5, 2); end;\n"
      "function Globals; begin G := 7; G := Join(G, 2); Result := G; end;\n"
      "function Locals; var L; begin L := Join(Join(2, 3), 4) * 10; Result := L; end;\n");
  const struct {
    const char* Routine;
    Variant Expected;
  } cases[] = {
      {"Vars", Variant(8)},
      {"Nested", Variant(33)},
      {"Texts", Variant("abc")},
      {"Doubles", Variant(3.5)},
      {"Globals", Variant(9)},
      {"Locals", Variant(90)},
  };
  for (const auto& c : cases) {
    const Variant r = s.Call(c.Routine);
    EXPECT_TRUE(VarEquals(r, c.Expected)) << c.Routine << " gave " << r.AsString();
  }
  EXPECT_TRUE(s.Errors.empty());
}

// An object the script made lives as long as a script value holds it.
class TTracked : public classlib::TObject {
  QL_DECLARE_CLASS(TTracked)
 public:
  TTracked() { ++Live; }
  ~TTracked() override { --Live; }
  static int Live;
};
QL_DEFINE_CLASS(TTracked, classlib::TObject)
int TTracked::Live = 0;

// A routine's return lets go of what its frame holds, wherever it lies (parameters, locals set by calls, by a
// callee through a var parameter, Booleans around them, frames of more than one group of entries, a group of
// Booleans below one holding a text, a routine that evaluates a text), and leaves alone what its caller still holds.
TEST(Engine, AReturnLetsGoOfWhatItsFrameHolds) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    bind::TClassBinding<TTracked>().Constructor("Create", [] { return new TTracked; });
  }
  TScript s(
      "var Kept;\n"
      "procedure Make(var X); begin X := TTracked.Create; end;\n"
      "function Flag(X): Boolean; begin Result := X <> nil; end;\n"
      "procedure Local; var O; B: Boolean; begin B := True; O := TTracked.Create; B := not B; end;\n"
      "procedure ThroughVar; var L; B: Boolean; begin B := 1 = 1; Make(L); end;\n"
      "procedure Param(X; F: Boolean); var B: Boolean; begin B := F and Flag(X); end;\n"
      "procedure CallParam; begin Param(TTracked.Create, True); end;\n"
      "procedure Many; var A, B, C, D, E, F: Boolean; O1, O2, O3, O4, O5; begin\n"
      "  A := True; B := False; C := A; D := B; E := A and B; F := A or B;\n"
      "  O1 := TTracked.Create; Make(O2); O3 := 'text' + 's'; O4 := [1, 2]; O5 := TTracked.Create; end;\n"
      "procedure Wide; var A, B, C, D, E, F, G, H, I, J, K, L: Boolean; O; begin\n"
      "  A := True; L := False; O := TTracked.Create; end;\n"
      "procedure WideText; var A, B, C, D, E, F, G, H, I, J, K, L: Boolean; T; O; begin\n"
      "  A := True; L := False; T := 'text' + 's'; O := TTracked.Create; end;\n"
      "procedure Evaluates; var O; B: Boolean; begin B := True; O := TTracked.Create; Evaluate('1 + 1'); end;\n"
      "procedure Keeps; var O; B: Boolean; begin B := True; O := TTracked.Create; Kept := O; end;\n"
      "function Gives; var O; B: Boolean; begin B := False; O := TTracked.Create; Result := TTracked.Create; end;\n"
      "procedure Takes; var R; begin R := Gives; end;\n"
      "procedure Drop; begin Kept := 0; end;\n"
      // a routine called from outside leaves by the way every frame takes when it ends: call them from inside
      "procedure Run(N); begin case N of 0: Local; 1: ThroughVar; 2: CallParam; 3: Many; 4: Wide; 5: WideText;\n"
      "  6: Evaluates; 7: Takes; 8: Keeps; end; end;\n");
  const char* routines[] = {"Local", "ThroughVar", "CallParam", "Many", "Wide", "WideText", "Evaluates", "Takes"};
  for (int32_t k = 0; k < 8; ++k) {
    s.Call("Run", {Variant(k)});
    EXPECT_EQ(TTracked::Live, 0) << routines[k];
  }
  s.Call("Run", {Variant(8)});
  EXPECT_EQ(TTracked::Live, 1);  // the global still holds it
  s.Call("Drop");
  EXPECT_EQ(TTracked::Live, 0);
  EXPECT_TRUE(s.Errors.empty());
}

// Objects whose members a place of the program calls: TProbe's Value gives 1 until TProbeSub registers its own;
// TOther's Value takes an argument, so a call without one fails.
class TProbe : public classlib::TObject {
  QL_DECLARE_CLASS(TProbe)
 public:
  int32_t Value() const { return 1; }
};
QL_DEFINE_CLASS(TProbe, classlib::TObject)
class TProbeSub : public TProbe {
  QL_DECLARE_CLASS(TProbeSub)
};
QL_DEFINE_CLASS(TProbeSub, TProbe)
class TOther : public classlib::TObject {
  QL_DECLARE_CLASS(TOther)
 public:
  int32_t Value(int32_t n) const { return n; }
};
QL_DEFINE_CLASS(TOther, classlib::TObject)

// A member call that once found a registered routine answers for the object it was found on and for others of
// its class; an object of another class through the same place, even one whose lookup found the name but whose
// call failed, is asked by name again, and so is every object once the registrations change.
TEST(Engine, AMemberCallFollowsItsReceiverAndTheRegistrations) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    bind::TClassBinding<TProbe>().Constructor("Create", [] { return new TProbe; }).Method("Value", &TProbe::Value);
    bind::TClassBinding<TProbeSub>().Constructor("Create", [] { return new TProbeSub; });
    bind::TClassBinding<TOther>().Constructor("Create", [] { return new TOther; }).Method("Value", &TOther::Value);
  }
  TScript s(
      "var P, Q, S, O;\n"
      "procedure Make; begin P := TProbe.Create; Q := TProbe.Create; S := TProbeSub.Create; O := TOther.Create; end;\n"
      "function Get(X); begin try Result := X.Value; except Result := ExceptionMessage; end; end;\n"
      "function Probe(N); begin case N of 0: Result := Get(P); 1: Result := Get(Q); 2: Result := Get(S);\n"
      "  3: Result := Get(O); end; end;\n");
  s.Call("Make");
  const std::string wrongCount = "Value\r\n Wrong  number of params";
  const struct {
    int32_t Which;
    const char* Expected;
  } steps[] = {{0, "1"}, {0, "1"}, {1, "1"}, {2, "1"}, {3, wrongCount.c_str()}, {3, wrongCount.c_str()}, {0, "1"}};
  for (const auto& step : steps) EXPECT_EQ(s.Call("Probe", {Variant(step.Which)}).AsString(), step.Expected) << step.Which;
  // TProbeSub's own Value now comes first along its class chain
  static bool subRegistered = false;
  if (!subRegistered) {
    subRegistered = true;
    bind::TClassBinding<TProbeSub>().MethodFn("Value", [](TProbeSub*) { return 2; });
  }
  EXPECT_EQ(s.Call("Probe", {Variant(2)}).AsString(), "2");
  EXPECT_EQ(s.Call("Probe", {Variant(0)}).AsString(), "1");
  EXPECT_TRUE(s.Errors.empty());
}

TEST(Engine, MemoryBlocksAreCheckedHandles) {
  TScript s(
      "function Run(Mode: Integer): Integer;\n"
      "var P: Integer;\n"
      "begin\n"
      "  GetMem(P, 8);\n"
      "  FillChar(P, 8, 65);\n"
      "  if Mode = 1 then FillChar(P, 9, 0);\n"
      "  FreeMem(P);\n"
      "  if Mode = 2 then FreeMem(P);\n"
      "  Result := 1;\n"
      "end;\n");
  EXPECT_EQ(s.Call("Run", {Variant(0)}).AsInteger(), 1);
  s.Call("Run", {Variant(1)});
  s.Call("Run", {Variant(2)});
  ASSERT_EQ(s.Errors.size(), 2u);
  EXPECT_NE(s.Errors[0].find("Range check error"), std::string::npos);
  EXPECT_NE(s.Errors[1].find("Invalid pointer operation"), std::string::npos);
}

// The descriptors the process has open.
size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(Engine, AFileVariableThatGoesClosesItsFile) {
  // Written and never closed by the script: the file is closed once the local variable holding it goes, not
  // at the end of the process, and what was written is there.
  std::string path = (std::filesystem::temp_directory_path() / ("quill-file-var-" + std::to_string(getpid()))).string();
  TScript s(
      "procedure Write3(Name: String);\n"
      "var F;\n"
      "begin\n"
      "  AssignFile(F, Name);\n"
      "  Rewrite(F);\n"
      "  Write(F, 'abc');\n"
      "end;\n");
  s.S.Prepare();
  size_t before = OpenDescriptors();
  s.Call("Write3", {Variant(path)});
  EXPECT_TRUE(s.Errors.empty());
  EXPECT_EQ(OpenDescriptors(), before);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "abc");
  std::filesystem::remove(path);
}

// ---------------------------------------------------------------- external procedures

TEST(ExternalProcedures, DeclarationsParse) {
  auto f = ParseExternalDeclaration("function : integer; stdcall");
  EXPECT_EQ(f->ParamCount, 0);
  EXPECT_EQ(f->ResultType.Info, &types::Integer);
  EXPECT_EQ(f->CallConv, ccStdCall);
  auto two = ParseExternalDeclaration("procedure (A, B: INTEGER; var C; const S: PChar); cdecl; stdcall");
  ASSERT_EQ(two->ParamCount, 4);
  EXPECT_EQ(two->Params[1].Type.Info, &types::Integer);
  EXPECT_TRUE(two->Params[2].ByRef());
  EXPECT_EQ(two->Params[2].Type.Code, tcUntyped);
  EXPECT_EQ(two->Params[3].Type.Code, tcPChar);
  EXPECT_EQ(two->CallConv, ccStdCall);  // the last one written counts
  auto expectError = [](const std::string& text, const std::string& message) {
    try {
      ParseExternalDeclaration(text);
      ADD_FAILURE() << text;
    } catch (const classlib::Exception& e) {
      EXPECT_EQ(e.Message().rfind(message, 0), 0u) << e.Message();
    }
  };
  expectError("procedure (A: Integer): Integer", "Procedure can't have a result type");
  expectError("function (A: Whatever): Integer", "Unknown type: Whatever");
  expectError("function Named(A: Integer): Integer", "'(', ':' or ';' expected but Named found");
  expectError("begin", "PROCEDURE or FUNCTION expected but begin found");
}

TEST(ExternalProcedures, CallsIntoALibrary) {
  std::string lib = QUILL_TESTLIB;
  TScript s(
      "function Run(Which: Integer): Variant;\n"
      "var H: Integer; F: Variant; V: Integer;\n"
      "begin\n"
      "  H := LoadLibrary('" + lib + "');\n"
      "  case Which of\n"
      "    1: begin F := LoadExternalProc(H, 'AddInts', 'function (A, B: Integer): Integer; cdecl'); Result := F(2, 40); end;\n"
      "    2: begin F := LoadExternalProc(H, 'Half', 'function (X: Double): Double; cdecl'); Result := F(5.0); end;\n"
      "    3: begin F := LoadExternalProc(H, 'TextLength', 'function (S: PChar): Integer; cdecl'); Result := F('abcd'); end;\n"
      "    4: begin F := LoadExternalProc(H, 'Twice', 'procedure (var V: Integer); cdecl'); V := 21; F(V); Result := V; end;\n"
      "  end;\n"
      "  FreeLibrary(H);\n"
      "end;\n");
  EXPECT_EQ(s.Call("Run", {Variant(1)}).AsInteger(), 42);
  EXPECT_DOUBLE_EQ(s.Call("Run", {Variant(2)}).AsDouble(), 2.5);
  EXPECT_EQ(s.Call("Run", {Variant(3)}).AsInteger(), 4);
  EXPECT_EQ(s.Call("Run", {Variant(4)}).AsInteger(), 42);
  EXPECT_TRUE(s.Errors.empty()) << (s.Errors.empty() ? "" : s.Errors[0]);
}

}  // namespace

namespace {

TEST(Engine, ARunnerStartsOnEmptyValuesAfterAnEarlierRunnerGoes) {
  // the second runner may get the first one's value-stack space (here after a recursion deep enough to
  // reach beyond its first pages): its locals still start empty
  const char* text =
      "function Deep(N: Integer): String; var S: String; begin S := S + 'y'; "
      "if N > 0 then Result := Deep(N - 1) + S else Result := S; end;";
  {
    TScript first(text);
    EXPECT_EQ(first.Call("Deep", {Variant(20000)}).AsString(), std::string(20001, 'y'));
  }
  TScript second(text);
  EXPECT_EQ(second.Call("Deep", {Variant(300)}).AsString(), std::string(301, 'y'));
}

TEST(Engine, ACompiledProgramSavedLoadedAndSavedAgainKeepsItsBytes) {
  const char* text =
      "const Greeting = 'h\xC3\xA9llo';\n"
      "var Total: Integer; Big: Double;\n"
      "function Twice(X: Integer): Integer; begin Result := X * 2; end;\n"
      "begin Total := Twice(21); Big := 1.5; Writeln(Greeting, Total, Big); end.\n";
  TDCScripter first;
  first.SetLanguage("DelphiScript");
  first.SetScriptText(text);
  classlib::TMemoryStream a;
  first.SaveCompiledToStream(a);
  TDCScripter second;
  second.SetLanguage("DelphiScript");
  a.SetPosition(0);
  second.LoadCompiledFromStream(a);
  classlib::TMemoryStream b;
  second.SaveCompiledToStream(b);
  EXPECT_EQ(a.Bytes(), b.Bytes());
  Variant r;
  Variant arg(5);
  second.CallFunctionEx("Twice", 1, r, &arg);
  EXPECT_EQ(r.AsInteger(), 10);  // callable by name without compiling
}

}  // namespace
