#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "script/binding.h"
#include "script/registry.h"

using namespace script;

namespace {

class TRegA : public classlib::TObject {
  QL_DECLARE_CLASS(TRegA)
};
class TRegB : public TRegA {
  QL_DECLARE_CLASS(TRegB)
};
class TRegC : public TRegB {
  QL_DECLARE_CLASS(TRegC)
};
QL_DEFINE_CLASS(TRegA, classlib::TObject)
QL_DEFINE_CLASS(TRegB, TRegA)
QL_DEFINE_CLASS(TRegC, TRegB)

TNativeInvoker Returns(int32_t v) {
  return [v](void*, Variant*, int32_t, Variant& r) { r = Variant(v); };
}

const std::vector<TParamType> kIntFunction{types::Integer};

Variant Call(TMethodInfo* m, std::vector<Variant> args = {}) {
  Variant r;
  CallScriptMethod(nullptr, m, static_cast<int32_t>(args.size()), args.data(), r);
  return r;
}

TEST(Registration, FirstRegistrationOfANameOnAClassWins) {
  TMethodInfo* first = RegisterScriptRoutine(TRegA::StaticClass(), "Create", rkConstructor, nullptr, kIntFunction, 0,
                                             65535, ccRegister, Returns(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(RegisterScriptRoutine(TRegA::StaticClass(), "CREATE", rkConstructor, nullptr, kIntFunction, 0, 65535,
                                  ccRegister, Returns(2)),
            nullptr);
  EXPECT_EQ(FindScriptMethod(TRegA::StaticClass(), "create"), first);
}

TEST(Registration, SubclassHidesTheAncestorsMemberForItselfAndDescendants) {
  TMethodInfo* onA = RegisterScriptRoutine(TRegA::StaticClass(), "Build", rkMethod, nullptr, {}, -1, 65535, ccRegister, Returns(1));
  TMethodInfo* onB = RegisterScriptRoutine(TRegB::StaticClass(), "Build", rkMethod, nullptr, {}, -1, 65535, ccRegister, Returns(2));
  EXPECT_EQ(FindScriptMethod(TRegA::StaticClass(), "Build"), onA);
  EXPECT_EQ(FindScriptMethod(TRegB::StaticClass(), "Build"), onB);
  EXPECT_EQ(FindScriptMethod(TRegC::StaticClass(), "build"), onB);
}

TEST(Registration, GlobalRoutinesAreNotFoundFromAClass) {
  TMethodInfo* g = RegisterScriptRoutine(nullptr, "OnlyGlobalRoutine", rkGlobal, nullptr, {}, -1, 65535, ccRegister, Returns(7));
  EXPECT_EQ(FindScriptMethod(nullptr, "onlyglobalroutine"), g);
  EXPECT_EQ(FindScriptMethod(TRegC::StaticClass(), "OnlyGlobalRoutine"), nullptr);
  RegisterScriptField(nullptr, "OnlyGlobalField", 0, fcInt32);
  EXPECT_EQ(FindScriptField(TRegA::StaticClass(), "OnlyGlobalField"), nullptr);
  EXPECT_NE(FindScriptField(nullptr, "OnlyGlobalField"), nullptr);
}

TEST(Registration, RunnerRoutinesLiveApartFromTheClassRegistry) {
  TMethodInfo* r = RegisterRunnerRoutine(TRegB::StaticClass(), "RunnerOnly", nullptr, {}, -1, 65535, ccRegister, Returns(3));
  EXPECT_EQ(FindRunnerRoutine(TRegC::StaticClass(), "runneronly"), r);
  EXPECT_EQ(FindScriptMethod(TRegB::StaticClass(), "RunnerOnly"), nullptr);
  EXPECT_EQ(FindRunnerRoutine(TRegA::StaticClass(), "RunnerOnly"), nullptr);
  EXPECT_TRUE(IsRoutineInfo(r));
  EXPECT_FALSE(IsPropertyInfo(r));
}

TEST(Registration, ConstantsAndVariablesKeepTheFirst) {
  TRegisteredConstInfo* c = RegisterScriptConstant("clFirstWins", Variant(1));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(RegisterScriptConstant("CLFIRSTWINS", Variant(2)), nullptr);
  EXPECT_EQ(FindScriptConstant("clfirstwins")->Value.AsInteger(), 1);

  int reads = 0;
  TVarInfo* v = RegisterScriptVariable("FirstVar", [&](TObject*, Variant*, int32_t, Variant& r) { r = Variant(++reads); }, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(RegisterScriptVariable("firstvar", [](TObject*, Variant*, int32_t, Variant& r) { r = Variant(-1); }, nullptr), nullptr);
  Variant r;
  FindScriptVariable("FIRSTVAR")->Getter(nullptr, nullptr, 0, r);
  EXPECT_EQ(r.AsInteger(), 1);
  EXPECT_TRUE(IsRegisteredScriptName("FirstVar"));
  EXPECT_TRUE(IsRegisteredScriptName("clFirstWins"));
  EXPECT_FALSE(IsRegisteredScriptName("NeverRegisteredAnywhere"));
}

// Names of every length reach their records by any case, also when the caller's text is gone after the
// registration: the registry keeps its own copy of each key.
TEST(Registration, NamesOfAnyLengthAreKeptAndFoundIgnoringCase) {
  const std::string kinds[] = {"Routine", "Method", "Constant", "Field"};
  for (size_t length : {1u, 15u, 16u, 63u, 64u, 65u, 300u}) {
    for (const std::string& kind : kinds) {
      std::string name = "q" + kind;
      while (name.size() < length) name += static_cast<char>('a' + name.size() % 26);
      name.resize(std::max<size_t>(length, name.size()));
      auto text = std::make_unique<std::string>(name);
      if (kind == "Routine")
        ASSERT_NE(RegisterScriptRoutine(nullptr, *text, rkGlobal, nullptr, {}, -1, 65535, ccRegister, Returns(1)), nullptr);
      else if (kind == "Method")
        ASSERT_NE(RegisterScriptRoutine(TRegC::StaticClass(), *text, rkMethod, nullptr, {}, -1, 65535, ccRegister, Returns(2)), nullptr);
      else if (kind == "Constant")
        ASSERT_NE(RegisterScriptConstant(*text, Variant(3)), nullptr);
      else
        ASSERT_NE(RegisterScriptField(TRegC::StaticClass(), *text, 0, fcInt32), nullptr);
      std::fill(text->begin(), text->end(), '#');  // the caller's text changes and goes
      text.reset();
      std::string upper = name, lower = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      SCOPED_TRACE(kind + " of " + std::to_string(name.size()) + " characters");
      if (kind == "Routine") {
        EXPECT_NE(FindScriptMethod(nullptr, upper), nullptr);
        EXPECT_EQ(FindScriptMethod(nullptr, lower)->Name, name);
      } else if (kind == "Method") {
        EXPECT_NE(FindScriptMethod(TRegC::StaticClass(), lower), nullptr);
      } else if (kind == "Constant") {
        EXPECT_EQ(FindScriptConstant(upper)->Value.AsInteger(), 3);
      } else {
        EXPECT_NE(FindScriptField(TRegC::StaticClass(), lower), nullptr);
      }
      EXPECT_EQ(IsRegisteredScriptName(upper), kind != "Field");
    }
  }
}

// Names of one length that differ in a single character, at every place and for lengths around the
// widths names are compared and hashed in: each is a name of its own, as a global constant and as a
// method of a class, and none is taken for another.
TEST(Registration, NamesDifferingInOneCharacterAnywhereAreKeptApart) {
  auto base = [](size_t length) { return "w" + std::string(length - 1, 'q'); };
  auto changed = [&](size_t length, size_t at) {
    std::string name = base(length);
    name[at] = at == 0 ? 'v' : 'r';
    return name;
  };
  const size_t twiceBefore = GlobalNamesRegisteredTwice().size();
  std::map<std::string, TMethodInfo*> methods;
  for (size_t length = 1; length <= 20; ++length) {
    ASSERT_NE(RegisterScriptConstant(base(length), Variant(static_cast<int32_t>(length * 100 + 99))), nullptr);
    ASSERT_NE(RegisterScriptRoutine(TRegC::StaticClass(), base(length), rkMethod, nullptr, {}, -1, 65535, ccRegister,
                                    Returns(static_cast<int32_t>(length * 100 + 99))),
              nullptr);
    for (size_t at = 0; at < length; ++at) {
      SCOPED_TRACE(changed(length, at));
      const int32_t value = static_cast<int32_t>(length * 100 + at);
      ASSERT_NE(RegisterScriptConstant(changed(length, at), Variant(value)), nullptr);
      TMethodInfo*& m = methods[changed(length, at)];
      m = RegisterScriptRoutine(TRegC::StaticClass(), changed(length, at), rkMethod, nullptr, {}, -1, 65535,
                                ccRegister, Returns(value));
      ASSERT_NE(m, nullptr);
    }
  }
  EXPECT_EQ(GlobalNamesRegisteredTwice().size(), twiceBefore);
  for (size_t length = 1; length <= 20; ++length) {
    std::string upper = base(length);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindScriptConstant(upper)->Value.AsInteger(), static_cast<int32_t>(length * 100 + 99)) << upper;
    for (size_t at = 0; at < length; ++at) {
      const std::string name = changed(length, at);
      SCOPED_TRACE(name);
      const int32_t value = static_cast<int32_t>(length * 100 + at);
      TRegisteredConstInfo* c = FindScriptConstant(name);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->Value.AsInteger(), value);
      EXPECT_EQ(FindScriptMethod(TRegC::StaticClass(), name), methods[name]);
    }
  }
}

TEST(Registration, AGlobalNameTakenByAnotherKindIsListedTwiceAndBothStay) {
  ASSERT_NE(RegisterScriptConstant("SharedByConstantAndRoutine", Variant(5)), nullptr);
  TMethodInfo* r = RegisterScriptRoutine(nullptr, "sharedbyconstantandroutine", rkGlobal, nullptr, {}, -1, 65535, ccRegister, Returns(6));
  ASSERT_NE(r, nullptr);  // another scope: registered, but a script reaches only one of them
  const auto& twice = GlobalNamesRegisteredTwice();
  EXPECT_NE(std::find(twice.begin(), twice.end(), "sharedbyconstantandroutine"), twice.end());
  EXPECT_EQ(FindScriptConstant("SHAREDBYCONSTANTANDROUTINE")->Value.AsInteger(), 5);
  EXPECT_EQ(FindScriptMethod(nullptr, "SharedByConstantAndRoutine"), r);
}

TEST(Registration, ALaterEventDescriptionReplacesTheFirst) {
  static TTypeInfo eventType = [] {
    TTypeInfo t;
    t.Kind = TTypeKind::tkMethod;
    t.Name = "TTestEvent";
    return t;
  }();
  RegisterEvent(&eventType, {types::Integer}, 0);
  TEventInfo* e = RegisterEvent(&eventType, {types::Integer, types::String}, 1);
  EXPECT_EQ(FindEventInfo(&eventType), e);
  EXPECT_EQ(e->Method.ParamCount, 2);
}

TEST(Registration, SecondPropertyKeepsTheFirstReaderButCanBecomeTheDefault) {
  auto reader = [](int32_t v) {
    return [v](TObject*, Variant*, int32_t, Variant& r) { r = Variant(v); };
  };
  TPropertyInfo* first = RegisterScriptProperty(TRegC::StaticClass(), "Items", reader(1), nullptr, "Integer");
  TPropertyInfo* second = RegisterScriptPropertyEx(TRegC::StaticClass(), "Items", 0, true, reader(2), nullptr, "Integer");
  TPropertyInfo* found = FindScriptProperty(TRegC::StaticClass(), "items");
  EXPECT_EQ(found, first);
  EXPECT_EQ(FindClassInfo(TRegC::StaticClass())->DefaultProperty, second);
}

TEST(Registration, EntryEncoding) {
  int32_t v;
  EXPECT_EQ(DecodeEntry(-200, v), TEntryKind::ekDynamic);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(DecodeEntry(-216, v), TEntryKind::ekDynamic);
  EXPECT_EQ(v, -17);
  EXPECT_EQ(DecodeEntry(-199, v), TEntryKind::ekVirtual);
  EXPECT_EQ(v, -199);
  EXPECT_EQ(DecodeEntry(65534, v), TEntryKind::ekVirtual);
  EXPECT_EQ(DecodeEntry(65535, v), TEntryKind::ekAddress);
  EXPECT_EQ(DecodeEntry(-65535, v), TEntryKind::ekAddress);
}

TEST(Registration, RunnersAreFoundByExtensionIgnoringCase) {
  RegisterScriptRunner(TRegA::StaticClass(), "tstx", "TestLanguageX", nullptr);
  EXPECT_EQ(FindScriptRunner("TSTX"), TRegA::StaticClass());
  EXPECT_EQ(FindScriptRunner("nothing"), nullptr);
}

// ---------------------------------------------------------------- marshalling

TTypeInfo SetType(int32_t lo, int32_t hi) {
  TTypeInfo t;
  t.Kind = TTypeKind::tkSet;
  t.MinValue = lo;
  t.MaxValue = hi;
  return t;
}

TEST(Marshalling, SetSizesFollowTheRealBytes) {
  EXPECT_EQ(SetType(0, 7).SetSize(), 1);
  EXPECT_EQ(SetType(0, 15).SetSize(), 2);
  EXPECT_EQ(SetType(0, 23).SetSize(), 4);  // three bytes are held in four
  EXPECT_EQ(SetType(0, 31).SetSize(), 4);
  EXPECT_EQ(SetType(0, 39).SetSize(), 5);
  EXPECT_EQ(SetType(0, 255).SetSize(), 32);
  // 32 values fit a mask, 33 do not
  EXPECT_TRUE(SetType(0, 31).IsSmallSet());
  EXPECT_FALSE(SetType(0, 32).IsSmallSet());
  EXPECT_EQ(NativeSize(TParamType(SetType(0, 32))), 5);
}

TEST(Marshalling, LargeSetParameterTakesTheStringBytesReversed) {
  TTypeInfo t = SetType(0, 39);
  std::string s("\x01\x00\x00\x00\x80", 5);
  uint8_t set[5] = {};
  TMarshalScratch scratch;
  ScriptToNative(TParamType(t), Variant(s), set, scratch);
  // elements 7 (last character, first byte, bit 7) and 32 (first character, fifth byte, bit 0)
  EXPECT_EQ(set[0], 0x80);
  EXPECT_EQ(set[4], 0x01);
  EXPECT_EQ(set[1] | set[2] | set[3], 0);
}

TEST(Marshalling, VarFromSetAndBack) {
  uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  Variant v;
  VarFromSet(bytes, 1, v);
  EXPECT_EQ(v.VType(), varByte);
  VarFromSet(bytes, 2, v);
  EXPECT_EQ(v.VType(), varWord);
  EXPECT_EQ(v.AsInteger(), 0x0201);
  VarFromSet(bytes, 3, v);
  EXPECT_EQ(v.AsInteger(), 0x030201);
  VarFromSet(bytes, 6, v);
  EXPECT_EQ(std::string(v.TextView()), std::string("\x06\x05\x04\x03\x02\x01", 6));
  uint8_t back[6] = {};
  VarToSet(back, 6, v);
  EXPECT_EQ(std::memcmp(back, bytes, 6), 0);
  uint8_t one = 0;
  VarToSet(&one, 1, Variant(0x1FF));
  EXPECT_EQ(one, 0xFF);
  // a set with members past the native set's bytes: its low bytes, members 0 .. 15 here
  uint8_t two[2] = {};
  VarToSet(two, 2, Variant(std::string("\x80\x00\x04\x01", 4)));  // members 31, 10 and 0
  EXPECT_EQ(two[0], 0x01);
  EXPECT_EQ(two[1], 0x04);
}

TEST(Marshalling, OrdinalsTextsAndBooleans) {
  TMarshalScratch scratch;
  uint8_t b = 0;
  ScriptToNative(types::Byte, Variant("Abc"), &b, scratch);
  EXPECT_EQ(b, 'A');
  int32_t i = 0;
  ScriptToNative(types::Integer, Variant(true), &i, scratch);
  EXPECT_EQ(i, 1);  // True is 1 for unsigned and 32-bit ordinals
  int8_t s8 = 0;
  ScriptToNative(types::ShortInt, Variant(true), &s8, scratch);
  EXPECT_EQ(s8, -1);
  uint32_t u = 0;
  ScriptToNative(types::Cardinal, Variant("4294967295"), &u, scratch);
  EXPECT_EQ(u, 4294967295u);
  const char* p = nullptr;
  ScriptToNative(TParamType(tcPChar), Variant(0), &p, scratch);
  EXPECT_EQ(p, nullptr);
  ScriptToNative(TParamType(tcPChar), Variant(12345), &p, scratch);
  EXPECT_EQ(p, nullptr);  // an integer the handle table does not know is no text
  ScriptToNative(TParamType(tcPChar), Variant("txt"), &p, scratch);
  EXPECT_STREQ(p, "txt");
  EXPECT_EQ(NativeToScript(types::Boolean, &b).VType(), varBoolean);
  uint8_t ch = 0;
  StoreInPlace(types::Char, Variant(""), &ch);
  EXPECT_EQ(ch, 0);  // an empty text stores nothing
  StoreInPlace(types::Char, Variant("z"), &ch);
  EXPECT_EQ(ch, 'z');
}

// An ordinal parameter of 32 bits or fewer takes a value that fits 32 bits (a narrower one its low bits, as
// before); an Int64 beyond them is the conversion error an array index gives, by both the call's conversion
// and the in-place store. The unsigned 32-bit kind takes up to 4294967295.
TEST(Marshalling, OrdinalsRefuseInt64sBeyondThirtyTwoBits) {
  const char* const integerOverflow = "Arithmetic overflow converting variant of type (Int64) into type (Integer)";
  const char* const longWordOverflow = "Arithmetic overflow converting variant of type (Int64) into type (LongWord)";
  struct {
    const TTypeInfo* Type;
    int64_t Value;
    int64_t Native;         // what the parameter holds, read in its own width
    const char* Error;      // or the error
  } const cases[] = {
      {&types::Integer, 2147483647, 2147483647, nullptr},
      {&types::Integer, 2147483648, 0, integerOverflow},
      {&types::Integer, 4294967298, 0, integerOverflow},
      {&types::Integer, -2147483648, -2147483648, nullptr},
      {&types::Integer, -2147483649, 0, integerOverflow},
      {&types::Integer, INT64_MIN, 0, integerOverflow},
      {&types::Cardinal, 4294967295, 4294967295, nullptr},
      {&types::Cardinal, -1, 4294967295, nullptr},
      {&types::Cardinal, 4294967296, 0, longWordOverflow},
      {&types::Cardinal, -2147483649, 0, longWordOverflow},
      {&types::Byte, 321, 65, nullptr},
      {&types::Byte, 4294967361, 0, integerOverflow},
      {&types::Word, 65537, 1, nullptr},
      {&types::Word, INT64_MAX, 0, integerOverflow},
      {&types::SmallInt, -32769, 32767, nullptr},
      {&types::SmallInt, 4294967296, 0, integerOverflow},
      {&types::ShortInt, -129, 127, nullptr},
      {&types::ShortInt, -4294967297, 0, integerOverflow},
  };
  auto read = [](const TTypeInfo& t, const void* p) -> int64_t {
    if (&t == &types::Integer) return *static_cast<const int32_t*>(p);
    if (&t == &types::Cardinal) return *static_cast<const uint32_t*>(p);
    if (&t == &types::Byte) return *static_cast<const uint8_t*>(p);
    if (&t == &types::Word) return *static_cast<const uint16_t*>(p);
    if (&t == &types::SmallInt) return *static_cast<const int16_t*>(p);
    return *static_cast<const int8_t*>(p);
  };
  for (const auto& c : cases) {
    for (bool inPlace : {false, true}) {
      uint8_t native[8] = {};
      try {
        TMarshalScratch scratch;
        if (inPlace)
          StoreInPlace(TParamType(c.Type), Variant::Int64(c.Value), native);
        else
          ScriptToNative(TParamType(c.Type), Variant::Int64(c.Value), native, scratch);
        EXPECT_EQ(c.Error, nullptr) << c.Type->Name << " " << c.Value;
        EXPECT_EQ(read(*c.Type, native), c.Native) << c.Type->Name << " " << c.Value;
      } catch (const EVariantError& e) {
        EXPECT_STREQ(e.Message().c_str(), c.Error ? c.Error : "no error") << c.Type->Name << " " << c.Value;
      }
    }
  }
  // a small set is a 32-bit mask the same way
  const TTypeInfo set = SetType(0, 31);
  for (const auto& [value, mask] : {std::pair<int64_t, uint32_t>{-1, 0xFFFFFFFFu}, {4294967295, 0xFFFFFFFFu}}) {
    uint32_t native = 0;
    TMarshalScratch scratch;
    ScriptToNative(TParamType(set), Variant::Int64(value), &native, scratch);
    EXPECT_EQ(native, mask) << value;
  }
  try {
    uint32_t native = 0;
    TMarshalScratch scratch;
    ScriptToNative(TParamType(set), Variant::Int64(4294967298), &native, scratch);
    ADD_FAILURE() << "a set mask beyond 32 bits passed as " << native;
  } catch (const EVariantError& e) {
    EXPECT_STREQ(e.Message().c_str(), longWordOverflow);
  }
  // a bound routine's Integer parameter, which converts 32-bit integers without the table
  TMethodInfo* m = bind::RegisterRoutine("BoundNext", [](int32_t x) { return x + 1; });
  EXPECT_EQ(Call(m, {Variant::Int64(-2147483648)}).AsInteger(), -2147483647);
  try {
    Call(m, {Variant::Int64(4294967296)});
    ADD_FAILURE() << "an Int64 beyond 32 bits passed";
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), integerOverflow);
  }
}

TEST(Marshalling, UnknownHandleGivesNilObject) {
  EXPECT_EQ(VarToObject(Variant(777)), nullptr);
  EXPECT_EQ(VarToObject(Variant::Null()), nullptr);
  EXPECT_EQ(VarToObjectRef(Variant(5)), nullptr);
  EXPECT_EQ(VarToChar(Variant("xy")), 'x');
  EXPECT_EQ(VarToChar(Variant("")), '\0');
}

// ---------------------------------------------------------------- the typed binding layer

class TBound : public classlib::TObject {
  QL_DECLARE_CLASS(TBound)
 public:
  int32_t Value = 0;
  std::string Name;
  double Ratio = 0;
  int32_t Add(int32_t a, int32_t b) const { return a + b + Value; }
  void Swap(int32_t& a, std::string& b) {
    a = a * 10;
    b += "!";
  }
  int32_t GetValue() const { return Value; }
  void SetValue(int32_t v) { Value = v; }
};
QL_DEFINE_CLASS(TBound, classlib::TObject)

TEST(Binding, MethodsConvertArgumentsAndWriteVarParametersBack) {
  bind::TClassBinding<TBound>()
      .Method("Add", &TBound::Add)
      .Method("Swap", &TBound::Swap)
      .Property("Value", &TBound::GetValue, &TBound::SetValue)
      .Field("Ratio", &TBound::Ratio);
  TBound obj;
  obj.Value = 100;
  TMethodInfo* add = FindScriptMethod(TBound::StaticClass(), "add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->ParamCount, 2);
  std::vector<Variant> args{Variant(2), Variant("40")};  // last first: b = 2, a = "40"
  Variant r;
  CallScriptMethod(&obj, add, 2, args.data(), r);
  EXPECT_EQ(r.AsInteger(), 142);

  Variant a(3), b("x");
  std::vector<Variant> refs{Variant::Ref(&b), Variant::Ref(&a)};
  CallScriptMethod(&obj, FindScriptMethod(TBound::StaticClass(), "Swap"), 2, refs.data(), r);
  EXPECT_EQ(a.AsInteger(), 30);
  EXPECT_EQ(b.AsString(), "x!");
  EXPECT_TRUE(r.IsEmpty());
}

// A table line is described when it is first reached, whichever way that is: found by name, reached by its
// dispatch id, or called through the record its registration answered.
TEST(Binding, TableLinesAreCompleteHoweverTheyAreFirstReached) {
  enum TRoute { rName, rId, rCall };
  for (TRoute route : {rName, rId, rCall}) {
    const char* routine[] = {"TableTwiceByName", "TableTwiceById", "TableTwiceByCall"};
    const char* method[] = {"TableAddByName", "TableAddById", "TableAddByCall"};
    TMethodInfo* r = bind::TableRoutine(routine[route], [](int32_t x) { return 2 * x; });
    ASSERT_NE(r, nullptr);
    bind::TClassBinding<TBound>().TableMethod(method[route], [](TBound* b, int32_t x, std::string y) {
      return b->Value + x + static_cast<int32_t>(y.size());
    });
    TMethodInfo* m = nullptr;
    switch (route) {
      case rName:
        EXPECT_EQ(FindScriptMethod(nullptr, routine[route]), r);
        m = FindScriptMethod(TBound::StaticClass(), method[route]);
        break;
      case rId:
        EXPECT_EQ(MemberById(kMemberIdBase + r->MemberIndex), r);
        // the method's record follows the routine's (and the class's, on its first registration)
        for (int32_t id = kMemberIdBase + r->MemberIndex + 1; !m && id <= kMemberIdBase + r->MemberIndex + 2; ++id)
          if (auto* rec = MemberById(id); rec && rec->MemberKind == TMemberKind::mkRoutine) m = static_cast<TMethodInfo*>(rec);
        ASSERT_NE(m, nullptr);
        break;
      case rCall:
        break;
    }
    SCOPED_TRACE(routine[route]);
    if (route != rCall) {  // complete before any call
      EXPECT_EQ(r->ParamCount, 1);
      EXPECT_EQ(m->ParamCount, 2);
    }
    EXPECT_EQ(Call(r, {Variant(21)}).AsInteger(), 42);
    EXPECT_EQ(r->ParamCount, 1);
    EXPECT_EQ(r->Name, routine[route]);
    EXPECT_FALSE(r->ResultType.IsNone());
    if (!m) m = FindScriptMethod(TBound::StaticClass(), method[route]);
    TBound obj;
    obj.Value = 100;
    std::vector<Variant> args{Variant("abc"), Variant(20)};  // last first
    Variant result;
    CallScriptMethod(&obj, m, 2, args.data(), result);
    EXPECT_EQ(result.AsInteger(), 123);
    EXPECT_EQ(m->ParamCount, 2);
    EXPECT_EQ(m->Name, method[route]);
  }
  // the first registration of a name still wins
  EXPECT_EQ(bind::TableRoutine("tabletwicebyname", [] { return 0; }), nullptr);
  EXPECT_EQ(Call(FindScriptMethod(nullptr, "TABLETWICEBYNAME"), {Variant(5)}).AsInteger(), 10);
}

TEST(Binding, GlobalRoutinesFromLambdas) {
  TMethodInfo* m = bind::RegisterRoutine("BoundTwice", [](int32_t x) { return 2 * x; });
  EXPECT_EQ(Call(m, {Variant("21")}).AsInteger(), 42);
  EXPECT_EQ(FindScriptMethod(nullptr, "boundtwice"), m);
}


// ---------------------------------------------------------------- table lines

class ILined : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{6A1F0C52-8E11-4B7D-9C3A-2D5E7F901B44}")
};

enum TLineScope { lsGlobal, lsClass, lsInterface };
// Which of a line and a record of one name comes first (or a line twice).
enum TLineOrder { LineThenRecord, RecordThenLine, LineThenLine };

std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// A line of a scope answering V: a routine or method returning V, an interface method at slot 10 + V.
template <int32_t V>
void NoteLine(TLineScope scope, const char* name) {
  switch (scope) {
    case lsGlobal: bind::RoutineLine(name, [] { return V; }); break;
    case lsClass: bind::TClassBinding<TRegC>().MethodLine(name, [](TRegC*) { return V; }); break;
    case lsInterface: bind::TableSlot<ILined>(name, 10 + V, [](ILined*) { return V; }); break;
  }
}

// A record registered at once, answering 2 (slot 12); nullptr when the name is taken.
TMethodInfo* RecordNow(TLineScope scope, const std::string& name) {
  const TTypeInfo* function = bind::MethodTypeInfo({}, true, false);
  switch (scope) {
    case lsGlobal:
      return RegisterScriptRoutine(nullptr, name, rkGlobal, function, kIntFunction, 0, 65535, ccRegister, Returns(2));
    case lsClass:
      return RegisterScriptRoutine(TRegC::StaticClass(), name, rkMethod, function, kIntFunction, 0, 65535, ccRegister,
                                   Returns(2));
    case lsInterface: return RegisterInterfaceMethod(ILined::IID, name, function, kIntFunction, 0, 12, ccSafeCall, Returns(2));
  }
  return nullptr;
}

TMethodInfo* Lookup(TLineScope scope, const std::string& name) {
  switch (scope) {
    case lsGlobal: return FindScriptMethod(nullptr, name);
    case lsClass: return FindScriptMethod(TRegC::StaticClass(), name);
    case lsInterface: return FindInterfaceMethod(FindRegisteredInterface(ILined::IID), name);
  }
  return nullptr;
}

// What the record found answers: its result, or its slot less 10 for an interface method.
int32_t Answer(TLineScope scope, TMethodInfo* m) {
  if (scope == lsInterface) return m->Entry - 10;
  TRegC obj;
  Variant r;
  CallScriptMethod(scope == lsClass ? &obj : nullptr, m, 0, nullptr, r);
  return r.AsInteger();
}

// A binding table's line becomes a record at the first lookup of its name; whether a line or a record was
// registered first, the first one is what scripts see, as for records alone.
TEST(TableLines, TheFirstRegistrationOfANameWinsWhetherLineOrRecord) {
  struct TCase {
    TLineScope Scope;
    TLineOrder Order;
    const char* Name;
    int32_t Expected;  // 1: the first line, 2: the record
  };
  const TCase cases[] = {
      {lsGlobal, LineThenRecord, "GlobalLineFirst", 1},       {lsGlobal, RecordThenLine, "GlobalRecordFirst", 2},
      {lsGlobal, LineThenLine, "GlobalLineTwice", 1},         {lsClass, LineThenRecord, "ClassLineFirst", 1},
      {lsClass, RecordThenLine, "ClassRecordFirst", 2},       {lsClass, LineThenLine, "ClassLineTwice", 1},
      {lsInterface, LineThenRecord, "IntfLineFirst", 1},      {lsInterface, RecordThenLine, "IntfRecordFirst", 2},
      {lsInterface, LineThenLine, "IntfLineTwice", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string upper = Upper(c.Name);
    TMethodInfo* record = nullptr;
    switch (c.Order) {
      case LineThenRecord:
        NoteLine<1>(c.Scope, c.Name);
        EXPECT_EQ(RecordNow(c.Scope, upper), nullptr);  // the line holds the name
        break;
      case RecordThenLine:
        record = RecordNow(c.Scope, c.Name);
        ASSERT_NE(record, nullptr);
        NoteLine<1>(c.Scope, c.Name);
        break;
      case LineThenLine:
        NoteLine<1>(c.Scope, c.Name);
        NoteLine<3>(c.Scope, c.Name);
        break;
    }
    const uint64_t generation = RegistryGeneration();
    TMethodInfo* found = Lookup(c.Scope, upper);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(RegistryGeneration(), generation);  // no name became known: cached lookups stay valid
    if (record) {
      EXPECT_EQ(found, record);
    }
    EXPECT_EQ(Answer(c.Scope, found), c.Expected);
    EXPECT_EQ(found->Name, c.Name);
    EXPECT_EQ(Lookup(c.Scope, c.Name), found);  // made once
    EXPECT_EQ(MemberById(kMemberIdBase + found->MemberIndex), found);
  }
}

// Noting a global line notes its name at once: the names registered twice keep the order of the start.
TEST(TableLines, GlobalLinesTakenTwiceAreListedInRegistrationOrder) {
  const size_t before = GlobalNamesRegisteredTwice().size();
  ASSERT_NE(RegisterScriptConstant("LinedConstant", Variant(7)), nullptr);
  NoteLine<1>(lsGlobal, "linedconstant");
  NoteLine<1>(lsGlobal, "LinedTwice");
  NoteLine<3>(lsGlobal, "LINEDTWICE");
  EXPECT_EQ(RegisterScriptRoutine(nullptr, "LinedTwice", rkGlobal, nullptr, {}, -1, 65535, ccRegister, Returns(2)),
            nullptr);  // the first line has the name
  const auto& twice = GlobalNamesRegisteredTwice();
  ASSERT_EQ(twice.size(), before + 3);
  EXPECT_EQ(std::vector<std::string>(twice.begin() + static_cast<std::ptrdiff_t>(before), twice.end()),
            (std::vector<std::string>{"linedconstant", "LINEDTWICE", "LinedTwice"}));
  // both kinds stay, each in its own scope
  EXPECT_EQ(FindScriptConstant("LINEDCONSTANT")->Value.AsInteger(), 7);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(nullptr, "LinedConstant")), 1);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(nullptr, "linedtwice")), 1);
}

// Every lookup reaches a line not yet made a record: along the class chain, among a class's own methods,
// and in the check whether a name is registered anywhere; a name never noted stays unknown.
TEST(TableLines, EveryLookupReachesALineNotYetMade) {
  bind::TClassBinding<TRegB>().MethodLine("LinedOnTheParent", [](TRegB*) { return 5; });
  bind::TClassBinding<TRegB>().ConstructorLine("Create", [] { return new TRegB; });
  bind::TClassBinding<TRegB>().MethodLine("LinedAndAsked", [](TRegB*) { return 6; });
  EXPECT_TRUE(IsRegisteredScriptName("linedandasked"));
  EXPECT_FALSE(IsRegisteredScriptName("NeverLinedAnywhere"));
  EXPECT_EQ(FindScriptMethod(nullptr, "NeverLinedAnywhere"), nullptr);
  EXPECT_EQ(FindOwnScriptMethod(FindClassInfo(TRegC::StaticClass()), "LinedOnTheParent"), nullptr);
  TMethodInfo* own = FindOwnScriptMethod(FindClassInfo(TRegB::StaticClass()), "LINEDONTHEPARENT");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(FindScriptMethod(TRegC::StaticClass(), "linedontheparent"), own);
  EXPECT_EQ(Answer(lsClass, own), 5);
  EXPECT_EQ(own->ParamCount, 0);
  TMethodInfo* create = FindOwnScriptMethod(FindClassInfo(TRegB::StaticClass()), "create");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->Kind, rkConstructor);
  EXPECT_EQ(FindScriptMethod(TRegB::StaticClass(), "LinedAndAsked")->Name, "LinedAndAsked");
}


// A table's constant is noted as a line and becomes a record at the first lookup of its name, the first
// registration of the name winning as among records; a routine's name is no constant.
TEST(TableLines, ConstantLinesKeepTheFirstAndAnswerOnlyAsConstants) {
  struct TCase {
    TLineOrder Order;
    const char* Name;
    std::string Expected;
  };
  const std::string longText(40, 'l');  // held on the heap: the value moves into the record intact
  const TCase cases[] = {{LineThenRecord, "ConstLineFirst", longText},
                         {RecordThenLine, "ConstRecordFirst", "record"},
                         {LineThenLine, "ConstLineTwice", longText}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string upper = Upper(c.Name);
    TRegisteredConstInfo* record = nullptr;
    switch (c.Order) {
      case LineThenRecord:
        AddConstantLine(c.Name, Variant(longText));
        EXPECT_EQ(RegisterScriptConstant(upper, Variant("record")), nullptr);
        break;
      case RecordThenLine:
        record = RegisterScriptConstant(c.Name, Variant("record"));
        ASSERT_NE(record, nullptr);
        AddConstantLine(upper, Variant(longText));
        break;
      case LineThenLine:
        AddConstantLine(c.Name, Variant(longText));
        AddConstantLine(upper, Variant("second"));
        break;
    }
    const uint64_t generation = RegistryGeneration();
    TRegisteredConstInfo* found = FindScriptConstant(upper);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(RegistryGeneration(), generation);
    if (record) {
      EXPECT_EQ(found, record);
    }
    EXPECT_EQ(found->Value.AsString(), c.Expected);
    EXPECT_EQ(FindScriptConstant(c.Name), found);
    EXPECT_EQ(MemberById(kMemberIdBase + found->MemberIndex), found);
  }
  NoteLine<1>(lsGlobal, "RoutineLineNoConstant");
  EXPECT_EQ(FindScriptConstant("RoutineLineNoConstant"), nullptr);
  AddConstantLine("ConstLineNeverAsked", Variant(4));
  EXPECT_TRUE(IsRegisteredScriptName("constlineneverasked"));
  EXPECT_EQ(FindScriptMethod(nullptr, "ConstLineNeverAsked"), nullptr);
}


class IPutOff : public classlib::IInterface {
 public:
  QL_INTERFACE_ID("{3C8E5A17-6B2D-4F90-A1C4-7D0B9E6F2A58}")
};

int gPutOffRuns = 0;
void PutOffUnit() {
  ++gPutOffRuns;
  bind::TableSlot<IPutOff>("PutOffMethod", 11, [](IPutOff*) { return 1; });
}

// Interface registrations put off run once, at the first use of the interfaces and before it, whatever that
// use is: a method registered after they were put off still finds their line first.
TEST(TableLines, PutOffInterfaceRegistrationsRunAtTheFirstUseOfTheInterfaces) {
  struct TRoute {
    const char* Name;
    void (*Use)();
  };
  const TRoute routes[] = {
      {"a lookup", [] { EXPECT_NE(FindRegisteredInterface(IPutOff::IID), nullptr); }},
      {"a walk", [] { EXPECT_FALSE(RegisteredInterfaces().empty()); }},
      {"a registration", [] {
         EXPECT_EQ(RegisterInterfaceMethod(IPutOff::IID, "PUTOFFMETHOD", nullptr, {}, -1, 12, ccSafeCall, Returns(2)),
                   nullptr);
       }},
      {"an explicit run", [] { RunDeferredInterfaceRegistrations(); }},
  };
  for (const TRoute& r : routes) {
    SCOPED_TRACE(r.Name);
    const int before = gPutOffRuns;
    DeferInterfaceRegistrations(&PutOffUnit);
    EXPECT_EQ(gPutOffRuns, before);
    r.Use();
    EXPECT_EQ(gPutOffRuns, before + 1);
    TMethodInfo* m = FindInterfaceMethod(FindRegisteredInterface(IPutOff::IID), "putoffmethod");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Entry, 11);
    RunDeferredInterfaceRegistrations();
    EXPECT_EQ(gPutOffRuns, before + 1);  // once
  }
}

// ---------------------------------------------------------------- native units

// Two units register a routine and a constant of one name, as lines and as records: the global scope
// keeps the first registration, and each unit keeps its own, which a lookup through the unit finds.
TEST(NativeUnits, EachUnitKeepsItsOwnOfANameRegisteredTwice) {
  const size_t twiceBefore = GlobalNamesRegisteredTwice().size();
  BeginUnit("Unit_Early");
  NoteLine<1>(lsGlobal, "UnitLinedRoutine");
  const TTypeInfo* function = bind::MethodTypeInfo({}, true, false);
  ASSERT_NE(RegisterScriptRoutine(nullptr, "UnitRecordRoutine", rkGlobal, function, kIntFunction, 0, 65535, ccRegister,
                                  Returns(10)),
            nullptr);
  bind::RegisterConstant("UnitConstant", Variant(100));
  ASSERT_NE(RegisterScriptConstant("UnitRecordConstant", Variant(1000)), nullptr);
  EndUnit();
  BeginUnit("Unit_Late");
  NoteLine<3>(lsGlobal, "unitlinedroutine");
  EXPECT_EQ(RegisterScriptRoutine(nullptr, "unitrecordroutine", rkGlobal, function, kIntFunction, 0, 65535, ccRegister,
                                  Returns(30)),
            nullptr);  // taken in the global scope, kept in the unit
  bind::RegisterConstant("UNITCONSTANT", Variant(300));
  EXPECT_EQ(RegisterScriptConstant("unitrecordconstant", Variant(3000)), nullptr);
  NoteLine<4>(lsGlobal, "OnlyInTheLateUnit");
  EndUnit();
  // outside a unit nothing more goes into one
  NoteLine<5>(lsGlobal, "UnitOfNone");

  const auto& twice = GlobalNamesRegisteredTwice();
  EXPECT_EQ(std::vector<std::string>(twice.begin() + static_cast<std::ptrdiff_t>(twiceBefore), twice.end()),
            (std::vector<std::string>{"unitlinedroutine", "unitrecordroutine", "UNITCONSTANT", "unitrecordconstant"}));
  const TClass* early = FindNativeUnit("unit_early");
  const TClass* late = FindNativeUnit("UNIT_LATE");
  ASSERT_NE(early, nullptr);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(FindNativeUnit("Unit_Nowhere"), nullptr);
  EXPECT_EQ(FindNativeUnit("TRegC"), nullptr);  // a class is no unit

  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(nullptr, "UnitLinedRoutine")), 1);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(early, "UnitLinedRoutine")), 1);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(late, "UnitLinedRoutine")), 3);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(nullptr, "UnitRecordRoutine")), 10);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(early, "UnitRecordRoutine")), 10);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(late, "UnitRecordRoutine")), 30);
  EXPECT_EQ(FindScriptMethod(early, "OnlyInTheLateUnit"), nullptr);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(late, "OnlyInTheLateUnit")), 4);
  EXPECT_EQ(FindScriptMethod(late, "UnitOfNone"), nullptr);
  // a unit's routine is a record of its own, with a dispatch id of its own
  EXPECT_NE(FindScriptMethod(nullptr, "UnitRecordRoutine"), FindScriptMethod(late, "UnitRecordRoutine"));
  EXPECT_EQ(MemberById(kMemberIdBase + FindScriptMethod(late, "UnitRecordRoutine")->MemberIndex),
            FindScriptMethod(late, "UnitRecordRoutine"));

  EXPECT_EQ(FindScriptConstant("UnitConstant")->Value.AsInteger(), 100);
  EXPECT_EQ(FindUnitConstant(early, "unitconstant")->Value.AsInteger(), 100);
  EXPECT_EQ(FindUnitConstant(late, "unitconstant")->Value.AsInteger(), 300);
  EXPECT_EQ(FindScriptConstant("UnitRecordConstant")->Value.AsInteger(), 1000);
  EXPECT_EQ(FindUnitConstant(late, "UnitRecordConstant")->Value.AsInteger(), 3000);
  EXPECT_EQ(FindUnitConstant(late, "UnitRecordConstant"), FindUnitConstant(late, "UNITRECORDCONSTANT"));  // made once
  EXPECT_EQ(FindUnitConstant(early, "NoSuchConstant"), nullptr);
  EXPECT_EQ(FindUnitConstant(TRegC::StaticClass(), "UnitConstant"), nullptr);

  // a unit opened again goes on with its entries
  BeginUnit("UNIT_EARLY");
  NoteLine<6>(lsGlobal, "AddedToTheEarlyUnitLater");
  EndUnit();
  EXPECT_EQ(FindNativeUnit("Unit_Early"), early);
  EXPECT_EQ(Answer(lsGlobal, FindScriptMethod(early, "AddedToTheEarlyUnitLater")), 6);
}

}  // namespace
