/*
 * Checks how script arrays cross into native routines, as open arrays, dynamic arrays and arrays
 * of const, and how var parameters come back. The same test library is reached two ways: from a
 * script through LoadExternalProc, and from C++ through registered routines whose code address is
 * looked up by hand. Further tests parse declarations alone and register C++ lambdas that take
 * vectors. The direct tests build their arrays with ArrayOf and run them through Call, or through
 * CallScriptMethod with a reference when a result must be written back. MismatchOf turns a refused
 * call into its message, so it can be compared as text.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/array_marshal.h"
#include "script/binding.h"
#include "script/external_proc.h"
#include "script/scripter.h"

using namespace script;

namespace {

// A one-dimensional script array from 0.
Variant ArrayOf(std::vector<Variant> items) {
  // A dimension is a low bound and an element count, not a high bound: three items give {0, 3},
  // indexes 0 to 2, and an empty list gives {0, 0}.
  TVarArray* a = TVarArray::Create({{0, static_cast<int32_t>(items.size())}});
  Variant r = Variant::Array(a);
  for (size_t k = 0; k < items.size(); ++k) a->Data[k] = items[k];
  return r;
}

// Calls a registered routine with arguments in reading order.
Variant Call(TMethodInfo* m, std::vector<Variant> args) {
  // The dispatcher takes the last argument first, so the list is reversed here: {array, "-"}
  // becomes {"-", array}. The copy also provides the mutable storage that data() hands over.
  std::vector<Variant> dispatch(args.rbegin(), args.rend());
  Variant r;
  CallScriptMethod(nullptr, m, static_cast<int32_t>(dispatch.size()), dispatch.data(), r);
  return r;
}

// Runs the call and returns the message of the classlib exception it throws. A call that succeeds
// gives "(no error)", which matches no expected message and so fails the comparison; an exception
// of another type passes through and fails the test.
std::string MismatchOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const classlib::Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(ArrayMarshalling, DeclarationsNameOpenArraysAndArraysOfConst) {
  auto m = ParseExternalDeclaration("procedure (var A: array of Integer; const B: array of const; C: array of Double); cdecl");
  ASSERT_EQ(m->ParamCount, 3);
  EXPECT_EQ(m->Params[0].Type.Code, OpenArrayTypeCode(&types::Integer));
  EXPECT_TRUE(m->Params[0].ByRef());  // written back after the call
  EXPECT_EQ(m->Params[1].Type.Code, tcArrayOfConst);
  EXPECT_EQ(m->Params[2].Type.Code, OpenArrayTypeCode(&types::Double));
  EXPECT_FALSE(m->Params[2].ByRef());
  // Type names are matched without regard to case: the lower-case tstringdynarray must give the
  // same code as the string dynamic array.
  auto dyn = ParseExternalDeclaration("function (var A: TIntegerDynArray; B: tstringdynarray): Integer; cdecl");
  ASSERT_EQ(dyn->ParamCount, 2);
  EXPECT_EQ(dyn->Params[0].Type.Code, DynArrayTypeCode(&types::Integer));
  EXPECT_TRUE(dyn->Params[0].ByRef());
  EXPECT_EQ(dyn->Params[1].Type.Code, DynArrayTypeCode(&types::String));
  // These element types have no array form, so parsing must throw; ADD_FAILURE is reached when it
  // returns instead.
  for (const char* text : {"procedure (A: array of PChar)", "procedure (A: array of LONGLONG)"}) {
    try {
      ParseExternalDeclaration(text);
      ADD_FAILURE() << text;
    } catch (const classlib::Exception& e) {
      // Searching backwards from position 0 can match nowhere but at the start, so this tests the
      // prefix and leaves the rest of the message open.
      EXPECT_EQ(e.Message().rfind("Unknown type: array of ", 0), 0u) << e.Message();
    }
  }
}

TEST(ArrayMarshalling, ExternalProceduresTakeOpenArraysAndArraysOfConst) {
  std::string lib = QUILL_TESTLIB;
  TDCScripter s;
  s.SetLanguage("DelphiScript");
  std::vector<std::string> errors;
  // Errors are gathered here because run(8) below has to return normally, with the mismatch seen
  // through this list.
  s.OnError = [&](TDCScripter*, const TExcepInfo& info, int32_t, int32_t, bool& handled) {
    errors.push_back(info.Description);
    handled = false;
  };
  // Each case declares one native routine and passes it a fixed-size script array. Where several
  // values must be checked at once they are packed into one number by weights, so a wrong or
  // misplaced element changes the result.
  s.SetScriptText(
      "function Run(Which: Integer): Variant;\n"
      "var H: Integer; F: Variant; A: array[0..3] of Integer; D: array[0..2] of Double;\n"
      "    S: array[0..1] of String; C: array[0..3] of Variant;\n"
      "begin\n"
      "  A[0] := 1; A[1] := 2; A[2] := 3; A[3] := 4;\n"
      "  D[0] := 0.5; D[1] := 1.25; D[2] := 2;\n"
      "  S[0] := 'ab'; S[1] := 'cde';\n"
      "  C[0] := 7; C[1] := True; C[2] := 2.5; C[3] := 'abcd';\n"
      "  H := LoadLibrary('" + lib + "');\n"
      "  case Which of\n"
      "    1: begin F := LoadExternalProc(H, 'SumInts', 'function (const A: array of Integer): Integer; cdecl'); Result := F(A); end;\n"
      "    2: begin F := LoadExternalProc(H, 'SumDoubles', 'function (A: array of Double): Double; cdecl'); Result := F(D); end;\n"
      "    3: begin F := LoadExternalProc(H, 'TotalLength', 'function (A: array of String): Integer; cdecl'); Result := F(S); end;\n"
      "    4: begin F := LoadExternalProc(H, 'Squares', 'procedure (var A: array of Integer); cdecl'); F(A);\n"
      "         Result := A[0] * 1000 + A[1] * 100 + A[2] * 10 + A[3]; end;\n"
      "    5: begin F := LoadExternalProc(H, 'ConstSum', 'function (A: array of const): Double; cdecl'); Result := F(C); end;\n"
      "    6: begin F := LoadExternalProc(H, 'ConstKind', 'function (A: array of const; I: Integer): Integer; cdecl');\n"
      "         Result := F(C, 0) * 1000000 + F(C, 1) * 10000 + F(C, 2) * 100 + F(C, 3); end;\n"
      "    7: begin F := LoadExternalProc(H, 'HighOf', 'function (A: array of Integer): Integer; cdecl'); Result := F(A); end;\n"
      "    8: begin F := LoadExternalProc(H, 'SumInts', 'function (A: array of Integer): Integer; cdecl'); Result := F(5); end;\n"
      "    9: begin F := LoadExternalProc(H, 'DynSum', 'function (A: TIntegerDynArray): Integer; cdecl'); Result := F(A); end;\n"
      "    10: begin F := LoadExternalProc(H, 'DynNegate', 'procedure (var A: TIntegerDynArray); cdecl'); F(A);\n"
      "         Result := A[0] + A[3] * 10; end;\n"
      "  end;\n"
      "  FreeLibrary(H);\n"
      "end;\n");
  auto run = [&](int which) {
    Variant arg(which), r;
    s.CallFunctionEx("Run", 1, r, &arg);
    return r;
  };
  EXPECT_EQ(run(1).AsInteger(), 10);
  EXPECT_DOUBLE_EQ(run(2).AsDouble(), 3.75);
  // The lengths of 'ab' and 'cde', 2 + 3.
  EXPECT_EQ(run(3).AsInteger(), 5);
  EXPECT_EQ(run(4).AsInteger(), 1 * 1000 + 4 * 100 + 9 * 10 + 16);  // squared in place, written back
  EXPECT_DOUBLE_EQ(run(5).AsDouble(), 7 + 1 + 2.5 + 4);            // integer, Boolean, extended, text length
  EXPECT_EQ(run(6).AsInteger(), 0 * 1000000 + 1 * 10000 + 3 * 100 + 11);  // vtInteger, vtBoolean, vtExtended, vtAnsiString
  // The routine receives the highest index beside the data, not the count: four elements give 3.
  EXPECT_EQ(run(7).AsInteger(), 3);
  EXPECT_EQ(run(9).AsInteger(), 10);
  EXPECT_EQ(run(10).AsInteger(), -1 + -4 * 10);  // negated in place, written back
  // errors[0] is evaluated just when the check fails, and then the list has an entry.
  EXPECT_TRUE(errors.empty()) << errors[0];
  // Passes the plain integer 5 where an array is declared. It runs last because the check above
  // needs an empty error list.
  run(8);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Parameter type mismatch"), std::string::npos) << errors[0];
}

TEST(ArrayMarshalling, RegisteredRoutinesOverTheSameLibrary) {
  // The library must stay loaded until the last call, since the registered routines keep addresses
  // inside it.
  void* lib = dlopen(QUILL_TESTLIB, RTLD_NOW);
  ASSERT_NE(lib, nullptr);
  const int32_t openInts = OpenArrayTypeCode(&types::Integer);
  const int32_t dynInts = DynArrayTypeCode(&types::Integer);
  EXPECT_EQ(OpenArrayTypeCode(&types::Integer), openInts);  // one code per element type
  EXPECT_EQ(DynArrayTypeCode(&types::Integer), dynInts);
  EXPECT_NE(OpenArrayTypeCode(&types::Double), openInts);
  // Registers a routine by its parameter types, followed by the result type for a function, then
  // points it at the library's symbol. The number after the types is the index of the last entry:
  // 1 for {openInts, Integer}, 0 for {dynInts}. The "Arr_" prefix is on the registered name alone;
  // dlsym gets the bare one.
  auto byAddress = [&](const char* name, std::vector<TParamType> types, bool var, bool function) {
    const TTypeInfo* methodType = bind::MethodTypeInfo({{static_cast<uint8_t>(var ? 1 : 0), "A", ""}}, function);
    TMethodInfo* m = RegisterScriptRoutine(nullptr, std::string("Arr_") + name, rkGlobal, methodType, types,
                                           static_cast<int32_t>(types.size()) - 1, 65535, ccCdecl);
    EXPECT_NE(m, nullptr) << name;
    m->CodeAddress = dlsym(lib, name);
    EXPECT_NE(m->CodeAddress, nullptr) << name;
    return m;
  };
  TMethodInfo* sumInts = byAddress("SumInts", {openInts, types::Integer}, false, true);
  TMethodInfo* dynSum = byAddress("DynSum", {dynInts, types::Integer}, false, true);
  TMethodInfo* dynNegate = byAddress("DynNegate", {dynInts}, true, false);
  TMethodInfo* constSum = byAddress("ConstSum", {tcArrayOfConst, types::Double}, false, true);

  EXPECT_EQ(Call(sumInts, {ArrayOf({Variant(5), Variant(6), Variant(7)})}).AsInteger(), 18);
  EXPECT_EQ(Call(sumInts, {ArrayOf({})}).AsInteger(), 0);
  EXPECT_EQ(Call(dynSum, {ArrayOf({Variant(3), Variant(4), Variant(5)})}).AsInteger(), 12);
  EXPECT_EQ(Call(dynSum, {ArrayOf({})}).AsInteger(), 0);  // an empty dynamic array is nil

  // A var dynamic array comes back through the script's reference; its bounds stay.
  TVarArray* from2 = TVarArray::Create({{2, 3}});
  Variant held = Variant::Array(from2);
  // Three values for the three elements declared, at script indexes 2 to 4.
  from2->Data = {Variant(1), Variant(-2), Variant(3)};
  Variant ref = Variant::Ref(&held);
  Variant none;
  CallScriptMethod(nullptr, dynNegate, 1, &ref, none);
  ASSERT_TRUE(held.IsArray());
  // Read through held rather than from2, so the check follows whatever array the variable holds
  // after the write-back.
  EXPECT_EQ(held.RawArray()->Bounds[0].Low, 2);
  EXPECT_EQ(held.RawArray()->Element1(2)->AsInteger(), -1);
  EXPECT_EQ(held.RawArray()->Element1(3)->AsInteger(), 2);
  EXPECT_EQ(held.RawArray()->Element1(4)->AsInteger(), -3);

  // Currency keeps its units, 64-bit integers their value.
  EXPECT_DOUBLE_EQ(Call(constSum, {ArrayOf({Variant::Currency(12345), Variant::Int64(int64_t{1} << 40), Variant(false)})})
                       .AsDouble(),
                   1.2345 + 1099511627776.0);

  // Not an array, two dimensions, or an element no cell can hold: refused before the call.
  TVarArray* square = TVarArray::Create({{0, 2}, {0, 2}});
  Variant twoDims = Variant::Array(square);
  for (const auto& bad : {Variant(5), Variant("text"), twoDims})
    EXPECT_EQ(MismatchOf([&] { Call(sumInts, {bad}); }), "Parameter type mismatch");
  // The outer array is acceptable, but its one element is itself an array, which has no array of
  // const form.
  EXPECT_EQ(MismatchOf([&] { Call(constSum, {ArrayOf({ArrayOf({Variant(1)})})}); }), "Parameter type mismatch");
  dlclose(lib);
}

TEST(ArrayMarshalling, TypedRoutinesTakeVectorsAndCells) {
  // The parameter types come from the lambda's signature, and elements are converted to them: the
  // text "2" arrives as 2 and True as 1.
  TMethodInfo* total = bind::RegisterRoutine("ArrTotal", [](std::vector<int32_t> v) {
    int32_t sum = 0;
    for (int32_t x : v) sum += x;
    return sum;
  });
  TMethodInfo* join = bind::RegisterRoutine("ArrJoin", [](std::vector<std::string> v, std::string sep) {
    std::string out;
    for (size_t k = 0; k < v.size(); ++k) out += (k ? sep : "") + v[k];
    return out;
  });
  // Taking the vector by reference makes it a var parameter. It also grows, so the write-back has
  // to resize the script's array: {1.5, 3} becomes {3, 6, 0.25}.
  TMethodInfo* grow = bind::RegisterRoutine("ArrGrow", [](std::vector<double>& v) {
    for (double& x : v) x *= 2;
    v.push_back(0.25);
  });
  // The size is tested before a[0] is touched, and the type tag before VAnsiString is read, as
  // that member applies to text cells.
  TMethodInfo* kinds = bind::RegisterRoutine("ArrKinds", [](bind::TArrayOfConst a) {
    std::string out;
    for (size_t k = 0; k < a.size(); ++k) out += std::to_string(a[k].VType) + ";";
    if (a.size() > 0 && a[0].VType == vtAnsiString) out += a[0].VAnsiString;
    return out;
  });
  // Stops the test here, since the calls below use these pointers.
  ASSERT_TRUE(total && join && grow && kinds);

  EXPECT_EQ(Call(total, {ArrayOf({Variant(1), Variant("2"), Variant(true)})}).AsInteger(), 1 + 2 + 1);
  EXPECT_EQ(Call(join, {ArrayOf({Variant("a"), Variant(7), Variant("c")}), Variant("-")}).AsString(), "a-7-c");

  Variant numbers = ArrayOf({Variant(1.5), Variant(3)});
  Variant ref = Variant::Ref(&numbers);
  Variant none;
  CallScriptMethod(nullptr, grow, 1, &ref, none);
  ASSERT_TRUE(numbers.IsArray());
  ASSERT_EQ(numbers.RawArray()->Data.size(), 3u);
  EXPECT_DOUBLE_EQ(numbers.RawArray()->Data[0].AsDouble(), 3.0);
  EXPECT_DOUBLE_EQ(numbers.RawArray()->Data[1].AsDouble(), 6.0);
  EXPECT_DOUBLE_EQ(numbers.RawArray()->Data[2].AsDouble(), 0.25);

  // The tags follow the elements in order: text 11, integer 0, floating point 3, an empty Variant
  // 5, Int64 16; the first element's text comes last.
  EXPECT_EQ(Call(kinds, {ArrayOf({Variant("xy"), Variant(1), Variant(2.0), Variant(), Variant::Int64(1)})}).AsString(),
            "11;0;3;5;16;xy");

  // Values stay values: copies for the call, written back through a var parameter.
  TMethodInfo* tagged = bind::RegisterRoutine("ArrTagged", [](std::vector<Variant>& v) {
    std::string seen;
    // By reference, so the assignment changes the vector that is written back; the type is
    // recorded before the element is replaced by text.
    for (Variant& x : v) {
      seen += std::to_string(x.VType()) + ";";
      x = Variant(x.AsString() + "!");
    }
    return seen;
  });
  ASSERT_NE(tagged, nullptr);
  Variant mixed = ArrayOf({Variant("a"), Variant(2), Variant(true)});
  Variant mixedRef = Variant::Ref(&mixed);
  Variant seen;
  CallScriptMethod(nullptr, tagged, 1, &mixedRef, seen);
  EXPECT_EQ(seen.AsString(), "256;3;11;");  // varString, varInteger, varBoolean
  ASSERT_EQ(mixed.RawArray()->Data.size(), 3u);
  EXPECT_EQ(mixed.RawArray()->Data[0].AsString(), "a!");
  EXPECT_EQ(mixed.RawArray()->Data[1].AsString(), "2!");

  EXPECT_EQ(MismatchOf([&] { Call(total, {Variant(3)}); }), "Parameter type mismatch");
}

}  // namespace
