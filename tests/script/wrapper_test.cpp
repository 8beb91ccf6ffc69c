/*
 * Drives script wrappers through IDispatch, the way a script would, and checks name lookup, reads
 * and writes, argument counts, exceptions, lifetimes and the set routines. RegisterWidget fills
 * the process-wide registries with deliberately clashing names, and the Wrappers fixture puts a
 * new widget with one child behind a dispatch for each test. Get and Put call by name with
 * arguments in script order, while tests that need raw ids, flags or exception details call Invoke
 * directly, where arguments stand last first. The set tests use the global wrapper alone and need
 * no fixture.
 */
#include <gtest/gtest.h>

#include "script/binding.h"
#include "script/comp_wrapper.h"
#include "script/handle_table.h"
#include "test_classes.h"

using namespace script;
using scripttest::IGreeter;
using scripttest::TSubWidget;
using scripttest::TWidget;

namespace {

// The closure keeps the pointer and not the characters, so s must outlive the registration; the
// callers here pass string literals.
TPropReader Text(const char* s) {
  return [s](TObject*, Variant*, int32_t, Variant& r) { r = Variant(s); };
}

// A function type: the last parameter type is the result.
const TTypeInfo* Fn() {
  // Static because the registrations receive only the address, which must stay valid after Fn
  // returns; the lambda fills it in once.
  static const TTypeInfo t = [] {
    TTypeInfo i;
    i.Kind = TTypeKind::tkMethod;
    i.MethodKind = 1;
    return i;
  }();
  return &t;
}

TNativeInvoker TextResult(const char* s) {
  return [s](void*, Variant*, int32_t, Variant& r) { r = Variant(s); };
}

class TLonely : public classlib::TObject {
  QL_DECLARE_CLASS(TLonely)
};
QL_DEFINE_CLASS(TLonely, classlib::TObject)

// Registers the members the resolution order is tested with (once; repeats keep the first).
void RegisterWidget() {
  // SetUp calls this before each test, but the registrations last for the whole process, so only
  // the first call does the work.
  static bool done = false;
  if (done) return;
  done = true;
  const TClass* w = TWidget::StaticClass();
  RegisterScriptClass(w);
  RegisterScriptClass(TLonely::StaticClass());
  // Shares its name with the fixture's child component, so a read of Alpha shows which of the two
  // wins.
  RegisterScriptRoutine(w, "Alpha", rkMethod, Fn(), {types::String}, 0, 65535, ccRegister, TextResult("method"));
  RegisterScriptRoutine(w, "Beta", rkMethod, Fn(), {types::String}, 0, 65535, ccRegister, TextResult("method"));
  RegisterScriptProperty(w, "Beta", Text("property"), nullptr, "String");
  // Greet and Count are also known to the widget by other routes, an interface method and a
  // published property; this text turning up in a read would mean the order had changed.
  RegisterScriptProperty(w, "Greet", Text("registered property"), nullptr, "String");
  RegisterScriptProperty(w, "Count", Text("registered property"), nullptr, "String");
  RegisterScriptRoutine(w, "Fail", rkMethod, nullptr, {}, -1, 65535, ccRegister,
                        [](void*, Variant*, int32_t, Variant&) { throw classlib::EConvertError("bad value"); });
  // For a constructor, self is the class and not an instance. Calling Create on that class lets a
  // registration made for TWidget build a TSubWidget when the script asks for one.
  RegisterScriptRoutine(w, "Create", rkConstructor, nullptr, {}, -1, 65535, ccRegister,
                        [](void* self, Variant*, int32_t, Variant& r) {
                          VarFromObject(static_cast<const TClass*>(self)->Create(), r);
                        });
  // Takes the name of a registered class, so that a read of TWidget must choose between the class
  // reference and this text.
  RegisterScriptConstant("TWidget", Variant("constant"));
  RegisterScriptConstant("Delta", Variant("constant"));
  RegisterScriptVariable("Delta", [](TObject*, Variant*, int32_t, Variant& r) { r = Variant("variable"); }, nullptr);
  RegisterScriptVariable("Eps", [](TObject*, Variant*, int32_t, Variant& r) { r = Variant("variable"); }, nullptr);
  // Eps and Delta as fields would both read the integer Limit, which can't be mistaken for the
  // texts "variable" and "constant".
  RegisterScriptField(w, "Eps", 0, fcInt32, [](TObject* o) -> void* { return &static_cast<TWidget*>(o)->Limit; });
  RegisterScriptField(w, "Delta", 0, fcInt32, [](TObject* o) -> void* { return &static_cast<TWidget*>(o)->Limit; });
  bind::TClassBinding<TWidget>().Field("Limit", &TWidget::Limit).IndexedProperty("Cells", &TWidget::Cell, &TWidget::SetCell, true);

  scripttest::RegisterGreeter();
}

// Asks for method and property get together, so the caller needn't know which kind a name is. A
// failure shows only in hr; a caller that leaves it out sees just the untouched result.
Variant Get(IDispatch* d, const std::string& name, std::vector<Variant> args = {}, HRESULT* hr = nullptr) {
  Variant r;
  HRESULT h = DispatchInvokeByName(d, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.data(),
                                   static_cast<int32_t>(args.size()), &r, nullptr);
  if (hr) *hr = h;
  return r;
}

HRESULT Put(IDispatch* d, const std::string& name, std::vector<Variant> args) {
  return DispatchInvokeByName(d, name, DISPATCH_PROPERTYPUT, args.data(), static_cast<int32_t>(args.size()), nullptr,
                              nullptr);
}

// Holds an owner widget, its child and the owner's dispatch, built anew for each test so that
// values set in one don't reach the next.
class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWidget();
    Owner = std::make_unique<TWidget>();
    // Handed to Owner on construction; the fixture keeps a plain pointer for comparisons and
    // doesn't delete it.
    Child = new TWidget(Owner.get());
    Child->SetName("Alpha");
    Disp = ObjectToDispatch(Owner.get());
  }
  void TearDown() override {
    // The dispatch is let go while its widget still exists; the case of a widget that dies first
    // has its own test.
    Disp.Reset();
    Owner.reset();
  }
  std::unique_ptr<TWidget> Owner;
  TWidget* Child = nullptr;
  IPtr<IDispatch> Disp;
};

struct ResolutionCase {
  const char* Name;
  const char* Expected;  // the text the winning member gives
};

// Each name checked exists in at least one place, and the clashing ones in several, so the value
// that comes back tells which source won. GREET in capitals also shows that lookup ignores case.
TEST_F(Wrappers, NamesResolveInTheDocumentedOrder) {
  // child component > class method > interface method > interface property > published property >
  // registered property > class name > constant > variable > field
  Variant alpha = Get(Disp.Get(), "alpha");
  EXPECT_EQ(DispatchToObject(alpha.RawDispatch()), Child);
  for (const ResolutionCase& c : {ResolutionCase{"Beta", "method"}, ResolutionCase{"GREET", "hello"},
                                  ResolutionCase{"Feeling", "calm"}, ResolutionCase{"Delta", "constant"},
                                  ResolutionCase{"Eps", "variable"}}) {
    EXPECT_EQ(Get(Disp.Get(), c.Name).AsString(), c.Expected) << c.Name;
  }
  Owner->Count = 9;
  EXPECT_EQ(Get(Disp.Get(), "Count").AsInteger(), 9);  // published before registered
  Variant cls = Get(Disp.Get(), "TWidget");
  ASSERT_TRUE(cls.IsDispatch());
  // The constant of the same name is plain text, so getting a class reference proves that the
  // class name came first.
  EXPECT_TRUE(DispatchToWrapper(cls.RawDispatch())->IsClassRef());
  EXPECT_EQ(Get(Disp.Get(), "Limit").AsInteger(), 5);
}

TEST_F(Wrappers, UnknownNamesAndIds) {
  std::string name = "NoSuchMember";
  // Starts at a value other than DISPID_UNKNOWN, so the check below proves that the failed lookup
  // wrote to it.
  TDispID id = 0;
  EXPECT_EQ(Disp->GetIDsOfNames(&name, 1, &id), classlib::DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  TDispParams p;
  EXPECT_EQ(Disp->Invoke(DISPID_UNKNOWN, DISPATCH_METHOD, p, nullptr, nullptr), classlib::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Disp->Invoke(12345678, DISPATCH_METHOD, p, nullptr, nullptr), classlib::DISP_E_MEMBERNOTFOUND);
  // Flags of 0 ask for neither a call, a get nor a put, so nothing can match.
  EXPECT_EQ(Disp->Invoke(0, 0, p, nullptr, nullptr), classlib::DISP_E_MEMBERNOTFOUND);
  // Only the first name is looked up as a member. The second, where COM puts argument names, comes
  // back unknown without making the call fail.
  std::string names[2] = {"Beta", "Named"};
  TDispID ids[2];
  EXPECT_EQ(Disp->GetIDsOfNames(names, 2, ids), classlib::S_OK);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(Wrappers, GlobalWrapperSeesOnlyTheGlobalScope) {
  HRESULT hr;
  Get(GlobalWrapper().Get(), "Beta", {}, &hr);
  EXPECT_EQ(hr, classlib::DISP_E_UNKNOWNNAME);
  EXPECT_EQ(Get(GlobalWrapper().Get(), "Delta").AsString(), "constant");
  // 8 is binary 1000, so the set holds just element 3. The set comes first and the element second.
  EXPECT_EQ(Get(GlobalWrapper().Get(), "InSet", {Variant(8), Variant(3)}).AsBoolean(), true);
}

// The two values come back with different variant types: false as the integer 0, true as a
// boolean. Code that tests VType for varBoolean would miss false.
TEST_F(Wrappers, PublishedBooleanReadsAsIntegerZeroOrTrue) {
  Owner->Enabled = false;
  Variant off = Get(Disp.Get(), "Enabled");
  EXPECT_EQ(off.VType(), varInteger);
  EXPECT_EQ(off.AsInteger(), 0);
  Owner->Enabled = true;
  Variant on = Get(Disp.Get(), "Enabled");
  EXPECT_EQ(on.VType(), varBoolean);
  EXPECT_TRUE(on.AsBoolean());
  // A number other than zero is stored as true.
  EXPECT_EQ(Put(Disp.Get(), "Enabled", {Variant(7)}), classlib::S_OK);
  EXPECT_TRUE(Owner->Enabled);
  EXPECT_EQ(Put(Disp.Get(), "Caption", {Variant("x")}), classlib::DISP_E_MEMBERNOTFOUND);  // no writer
}

TEST_F(Wrappers, PutsThatAreRefusedOrIgnored) {
  EXPECT_EQ(Put(Disp.Get(), "TWidget", {Variant(1)}), classlib::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Put(GlobalWrapper().Get(), "Delta", {Variant(1)}), classlib::DISP_E_MEMBERNOTFOUND);  // a constant
  // Answers success although there is nothing to store the value with, unlike the constant above,
  // which refuses the put.
  EXPECT_EQ(Put(GlobalWrapper().Get(), "Eps", {Variant(1)}), classlib::S_OK);  // a variable without setter
  EXPECT_EQ(Put(Disp.Get(), "Alpha", {Variant(1)}), classlib::DISP_E_MEMBERNOTFOUND);  // a child
  EXPECT_EQ(Put(Disp.Get(), "Limit", {Variant(8)}), classlib::S_OK);
  EXPECT_EQ(Owner->Limit, 8);
  // Limit takes no index, so a second argument is refused.
  EXPECT_EQ(Put(Disp.Get(), "Limit", {Variant(8), Variant(9)}), classlib::DISP_E_BADPARAMCOUNT);
}

TEST_F(Wrappers, ArgumentCountsAndExceptions) {
  HRESULT hr;
  // Beta is registered with no parameters, so a single argument is already too many.
  Get(Disp.Get(), "Beta", {Variant(1)}, &hr);
  EXPECT_EQ(hr, classlib::DISP_E_BADPARAMCOUNT);
  std::string name = "Fail";
  TDispID id;
  ASSERT_EQ(Disp->GetIDsOfNames(&name, 1, &id), classlib::S_OK);
  TDispParams p;
  TExcepInfo info;
  // What happens to a C++ exception depends on the last argument: given a TExcepInfo, Invoke fills
  // it and returns DISP_E_EXCEPTION; given null, the exception itself passes through to the
  // caller, as the last check shows.
  EXPECT_EQ(Disp->Invoke(id, DISPATCH_METHOD, p, nullptr, &info), classlib::DISP_E_EXCEPTION);
  EXPECT_EQ(info.Code, 9999);
  EXPECT_EQ(info.Source, "EConvertError");
  EXPECT_EQ(info.Description, "bad value");
  EXPECT_THROW(Disp->Invoke(id, DISPATCH_METHOD, p, nullptr, nullptr), classlib::EConvertError);
}

TEST_F(Wrappers, DefaultIndexedPropertyTakesTheRowFirst) {
  // Cell and SetCell take the column first, so this is column 1, row 2. A script's (1, 2) reaches
  // Invoke reversed as 2, 1, which is why the row stands first in the array.
  Owner->SetCell(1, 2, 42);
  TDispParams p;
  std::vector<Variant> args{Variant(2), Variant(1)};  // (col 1, row 2) arrive last first
  p.Args = args.data();
  p.ArgCount = 2;
  Variant r;
  EXPECT_EQ(Disp->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, p, &r, nullptr), classlib::S_OK);
  EXPECT_EQ(r.AsInteger(), 42);
  // In a put the new value stands before the indexes, so 7, 3, 2 stores 7 at column 2, row 3.
  std::vector<Variant> put{Variant(7), Variant(3), Variant(2)};  // value, row 3, col 2
  p.Args = put.data();
  p.ArgCount = 3;
  EXPECT_EQ(Disp->Invoke(DISPID_VALUE, DISPATCH_PROPERTYPUT, p, nullptr, nullptr), classlib::S_OK);
  EXPECT_EQ(Owner->Cell(2, 3), 7);
  // Leaves one of the two indexes in view, too few for a get.
  p.ArgCount = 1;
  EXPECT_EQ(Disp->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, p, &r, nullptr), classlib::DISP_E_BADPARAMCOUNT);
}

// Asking twice for one object gives the same wrapper pointer. A wrapper can outlive its object: it
// then answers null for the object but still resolves global names.
TEST_F(Wrappers, SameObjectSameWrapperAndDestroyedObjectsAreForgotten) {
  EXPECT_EQ(ObjectToDispatch(Owner.get()).Get(), Disp.Get());
  auto* loose = new TWidget();
  IPtr<IDispatch> d = ObjectToDispatch(loose);
  delete loose;
  EXPECT_EQ(DispatchToObject(d.Get()), nullptr);
  EXPECT_EQ(Get(d.Get(), "Delta").AsString(), "constant");  // names resolve as for the global scope
  Variant nil;
  // Null is treated in two ways: as a value it becomes a Null variant, while ObjectToDispatch
  // turns it into the global wrapper.
  VarFromObject(nullptr, nil);
  EXPECT_TRUE(nil.IsNull());
  EXPECT_EQ(ObjectToDispatch(nullptr).Get(), GlobalWrapper().Get());
}

// A counted object that says when it goes.
class TCountedGreeter : public classlib::TInterfacedObject, public IGreeter {
  QL_DECLARE_CLASS(TCountedGreeter)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IGreeter)
 public:
  // The destructor writes through gone, so the flag must outlive the object.
  explicit TCountedGreeter(bool* gone) : FGone(gone) {}
  ~TCountedGreeter() override { *FGone = true; }
  std::string Greet() override { return "hi"; }
  std::string Mood() override { return "counted"; }

 private:
  bool* FGone;
};
QL_DEFINE_CLASS(TCountedGreeter, classlib::TInterfacedObject)

TEST_F(Wrappers, ACountedObjectLivesWhileAScriptHoldsItAndGoesAfter) {
  // Declared before the references, so it is still there when the last of them goes.
  bool gone = false;
  auto greeter = classlib::MakeInterfaced<TCountedGreeter>(&gone);
  Variant held;
  VarFromInterface(static_cast<IGreeter*>(greeter.Get()), held);  // what a script keeps in a variable
  // From here on the variant alone keeps the object alive.
  greeter.Reset();
  EXPECT_FALSE(gone);
  IPtr<IGreeter> back = classlib::Supports<IGreeter>(held.RawDispatch());  // the wrapper still answers it
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Mood(), "counted");
  // This reference counts too; were it still held, clearing the variant wouldn't destroy the
  // object and the last check would fail.
  back.Reset();
  held.Clear();  // the script lets go: the wrapper must not keep the object
  EXPECT_TRUE(gone);
}

TEST_F(Wrappers, TypeCastTakesAnObjectHandleNeverAnAddress) {
  Variant cast = Get(Disp.Get(), "TWidget", {Variant(0x1234)});
  EXPECT_TRUE(cast.IsNull());  // an unknown handle gives nil
  // The handle table supplies the number that stands for Owner, and the cast turns it back into
  // the same object.
  int32_t h = Handles().HandleOf(THandleKind::hkObject, Owner.get());
  Variant ok = Get(Disp.Get(), "TWidget", {Variant(h)});
  EXPECT_EQ(DispatchToObject(ok.RawDispatch()), Owner.get());
}

TEST_F(Wrappers, CreateObjectFindsTheAncestorsConstructorAndOwnsTheResult) {
  // Create is registered for TWidget only, so making a TSubWidget depends on the search going up
  // to the ancestor.
  std::vector<Variant> args{Variant(ClassToDispatch(TSubWidget::StaticClass()))};
  Variant made;
  CreateObjectRoutine(1, args.data(), made);
  ASSERT_TRUE(made.IsDispatch());
  TObject* obj = DispatchToObject(made.RawDispatch());
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ClassType(), TSubWidget::StaticClass());
  bool destroyed = false;
  // The object reports its own end, since obj may not be used once it has been freed.
  obj->AddDestroyNotification([&](TObject*) { destroyed = true; });
  made.Clear();
  EXPECT_TRUE(destroyed);  // the script's last reference frees what CreateObject made

  // No constructor is registered for TLonely, and the result is Null instead of an object.
  std::vector<Variant> none{Variant(ClassToDispatch(TLonely::StaticClass()))};
  CreateObjectRoutine(1, none.data(), made);
  EXPECT_TRUE(made.IsNull());
}

// ---------------------------------------------------------------- sets

TEST(Sets, RoutinesOnMasksAndByteStrings) {
  IDispatch* g = GlobalWrapper().Get();
  // Byte strings hold the highest elements first. Element 40 is bit 0 of byte 5, the leading \x01,
  // and element 1 is bit 1 of byte 0, the closing \x02. The explicit length is needed because of
  // the zero bytes between.
  Variant s = Get(g, "MkSet", {Variant(40), Variant(1)});
  EXPECT_EQ(std::string(s.TextView()), std::string("\x01\x00\x00\x00\x00\x02", 6));
  // The upper bound comes first. Elements 0 to 31 fill a 32-bit integer, which reads as -1; with 3
  // and 5 the range is upside down and gives the empty set.
  Variant all = Get(g, "MkSetRange", {Variant(31), Variant(0)});
  EXPECT_EQ(all.VType(), varInteger);
  EXPECT_EQ(all.AsInteger(), -1);
  EXPECT_EQ(Get(g, "MkSetRange", {Variant(3), Variant(5)}).AsInteger(), 0);
  // Elements 32 and 33 no longer fit an integer, so a five-byte string results: 32 and 33 give the
  // leading \x03, 30 and 31 the \xC0.
  EXPECT_EQ(std::string(Get(g, "MkSetRange", {Variant(33), Variant(30)}).TextView()),
            std::string("\x03\xC0\x00\x00\x00", 5));
  // Two bytes cover elements 0 to 15, so 16 is simply absent.
  EXPECT_FALSE(Get(g, "InSet", {Variant(std::string("\xFF\xFF", 2)), Variant(16)}).AsBoolean());
  EXPECT_TRUE(Get(g, "InSet", {Variant(std::string("\x01\xFF", 2)), Variant(8)}).AsBoolean());
  // Element 32 must not wrap round to bit 0, which is set in -1.
  EXPECT_FALSE(Get(g, "InSet", {Variant(-1), Variant(32)}).AsBoolean());
  // The first set is taken away from the second: 3 is {0, 1}, 6 is {1, 2}, which leaves {0}, or 1.
  // The other way round would give 4.
  EXPECT_EQ(Get(g, "SetDifference", {Variant(6), Variant(3)}).AsInteger(), 1);
  EXPECT_EQ(Get(g, "SetIntersection", {Variant(6), Variant(3)}).AsInteger(), 2);
  // A string and an integer can be mixed. Elements 8 and 0 come back as a string of four bytes,
  // the width of the integer.
  Variant u = Get(g, "SetUnion", {Variant(std::string("\x01\x00", 2)), Variant(1)});
  EXPECT_EQ(std::string(u.TextView()), std::string("\x00\x00\x01\x01", 4));
  // Asks whether the second set lies within the first: 5 is {0, 2}, inside 7, which is {0, 1, 2}.
  EXPECT_TRUE(Get(g, "SubSet", {Variant(7), Variant(5)}).AsBoolean());
  EXPECT_FALSE(Get(g, "SubSet", {Variant(5), Variant(7)}).AsBoolean());
  EXPECT_TRUE(Get(g, "SubSet", {Variant(s), Variant(2)}).AsBoolean());
  EXPECT_EQ(Get(g, "Chr", {Variant(65)}).AsString(), "A");
}

}  // namespace
