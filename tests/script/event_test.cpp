/*
 * Exercises two bridges between C++ objects and scripts: component events handled by script
 * routines, and C++ records that scripts create and fill. For events, the std::function members of
 * a component are registered by name, the fixture loads a script, and AddEventLink ties a member
 * to a routine, so that calling the member from C++ runs script code. Results come back through
 * return values, reference parameters or the script's own counter. Registration has to come before
 * linking, since an event that was not registered gets an item that stays unlinked.
 */
#include <gtest/gtest.h>

#include "script/binding.h"
#include "script/scripter.h"

using namespace script;

namespace {

class TButton : public classlib::TComponent {
  QL_DECLARE_CLASS(TButton)
 public:
  std::function<void(classlib::TObject*)> OnClick;
  std::function<void(classlib::TObject*, int32_t&)> OnQuery;
  std::function<int32_t(int32_t)> OnCompute;
  // Left out of RegisterButton on purpose, so a test can ask for a link that cannot be made.
  std::function<void()> OnUnregistered;
};
QL_DEFINE_CLASS(TButton, classlib::TComponent)

void RegisterButton() {
  // SetUp runs before each test but registrations outlast the fixture, so the guard registers the
  // events once per process.
  static bool done = false;
  if (done) return;
  done = true;
  bind::RegisterEvent<TButton>("OnClick", &TButton::OnClick);
  bind::RegisterEvent<TButton>("OnQuery", &TButton::OnQuery);
  bind::RegisterEvent<TButton>("OnCompute", &TButton::OnCompute);
}

const char* kScript =
    "var Count: Integer;\n"
    "procedure Clicked(Sender: Variant); begin Count := Count + 1; end;\n"
    "procedure Query(Sender: Variant; var V: Integer); begin V := V * 3; end;\n"
    "function Compute(X: Integer): Integer; begin Result := X + 100; end;\n"
    "function GetCount: Integer; begin Result := Count; end;\n";

class EventLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterButton();
    S.SetLanguage("DelphiScript");
    S.SetScriptText(kScript);
  }
  int32_t Count() {
    Variant r;
    S.CallFunction("GetCount", r);
    return r.AsInteger();
  }
  // Members are destroyed in reverse order, so Button goes while S still exists.
  TDCScripter S;
  TButton Button;
};

TEST_F(EventLinks, EventsCallScriptRoutinesWithVarParametersAndResults) {
  ASSERT_TRUE(S.AddEventLink(&Button, "OnClick", false, "Clicked")->Linked);
  S.AddEventLink(&Button, "onquery", false, "Query");
  S.AddEventLink(&Button, "OnCompute", false, "Compute");
  Button.OnClick(&Button);
  Button.OnClick(&Button);
  EXPECT_EQ(Count(), 2);
  int32_t v = 5;
  // The var parameter is bound to v itself: the script's V * 3 turns 5 into 15 in the caller's
  // variable.
  Button.OnQuery(&Button, v);
  EXPECT_EQ(v, 15);
  EXPECT_EQ(Button.OnCompute(7), 107);
  EXPECT_EQ(S.AddEventLink(&Button, "OnClick", false, "CLICKED"), S.Events()[0].get());  // no second item
}

TEST_F(EventLinks, CallExistingChainsAndUnlinkingRestoresThePreviousHandler) {
  int previous = 0;
  Button.OnClick = [&](classlib::TObject*) { ++previous; };
  S.AddEventLink(&Button, "OnClick", true, "Clicked");
  Button.OnClick(&Button);
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(Count(), 1);
  // An empty new name removes the link and puts the earlier lambda back, so the next click raises
  // previous to 2 while Count stays 1.
  S.RenameEventHandler("Clicked", "");
  EXPECT_TRUE(S.Events().empty());
  Button.OnClick(&Button);
  EXPECT_EQ(previous, 2);
  EXPECT_EQ(Count(), 1);  // the script is no longer called
}

TEST_F(EventLinks, SuspendingAndUnknownEvents) {
  S.AddEventLink(&Button, "OnClick", false, "Clicked");
  S.DisableEventLinks();
  EXPECT_FALSE(static_cast<bool>(Button.OnClick));
  S.EnableEventLinks();
  ASSERT_TRUE(static_cast<bool>(Button.OnClick));
  EXPECT_FALSE(S.AddEventLink(&Button, "OnUnregistered", false, "Clicked")->Linked);
  S.PurgeEventLinks();  // the unregistered event's item goes, the linked one stays
  EXPECT_EQ(S.Events().size(), 1u);
}

TEST_F(EventLinks, ADestroyedComponentLeavesItsItemsEmpty) {
  auto* transient = new TButton();
  TEventItem* item = S.AddEventLink(transient, "OnClick", false, "Clicked");
  ASSERT_TRUE(item->Linked);
  delete transient;
  // The item is read after its component is deleted, so it must outlive the component.
  EXPECT_EQ(item->Component, nullptr);
  EXPECT_FALSE(item->Linked);
}

}  // namespace

namespace {

struct TPointRec {
  int32_t X = 0;
  int32_t Y = 0;
};

TEST(RecordWrappers, FactoriesMakeRecordsWhoseFieldsAreProperties) {
  static bool done = false;
  if (!done) {
    done = true;
    bind::TRecordBinding<TPointRec>("TPointRec").Field("X", &TPointRec::X).Field("Y", &TPointRec::Y);
  }
  TDCScripter s;
  s.SetLanguage("DelphiScript");
  s.SetScriptText("function Run: Integer; var P: Variant; begin P := TPointRec; P.X := 3; P.Y := 4; Result := P.X * 10 + P.Y; end;");
  Variant r;
  s.CallFunction("Run", r);
  // X = 3 and Y = 4 give 3 * 10 + 4 = 34, which would differ if the fields were swapped.
  EXPECT_EQ(r.AsInteger(), 34);
  Variant made;
  CallScriptMethod(nullptr, FindScriptMethod(nullptr, "TPointRec"), 0, nullptr, made);
  ASSERT_TRUE(made.IsDispatch());
  auto rec = classlib::Supports<IDCRecordWrapper>(made.RawDispatch());
  ASSERT_TRUE(rec);
  EXPECT_EQ(static_cast<TPointRec*>(rec->GetRecordPointer())->X, 0);
}

}  // namespace
