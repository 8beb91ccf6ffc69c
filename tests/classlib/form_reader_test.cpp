/*
 * Checks the reading of form files in two stages: parsing text or binary data into a tree of
 * TFormObject, and building live components from such a tree with ReadComponentTree. The parser
 * tests compare trees and error messages. The building tests use small component classes whose
 * published members are described by hand with getters and setters, and a fixture that registers
 * the classes the reader must create by name. The button and form classes write their Loaded calls
 * and their destruction to the shared gLog, from which the order of finishing is checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "classlib/collection.h"
#include "classlib/form_reader.h"
#include "classlib/string_list.h"
#include "tests/support/locales.h"

using namespace classlib;

namespace {

// Binary mode keeps line ends and other bytes unchanged. A file that can't be opened gives an
// empty string, not an error.
std::string FileText(const std::string& name) {
  std::ifstream in(std::string(QUILL_TEST_DATA) + "/forms/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Catches only classlib's Exception; anything else goes on to gtest and fails the test. A call
// that throws nothing gives "(no error)", so the comparison with the expected message fails with
// readable output.
std::string MessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// The builders below set the kind and the one field that goes with it, and leave the other fields
// at their defaults.
TFormValue Int(int64_t i) {
  TFormValue v;
  v.Kind = TFormValue::fvInteger;
  v.Integer = i;
  return v;
}
TFormValue Flt(double d) {
  TFormValue v;
  v.Kind = TFormValue::fvFloat;
  v.Float = d;
  return v;
}
// Identifiers and binary data keep their content in Text as well, so the kind is a parameter:
// clBtnFace with and without quotes differs in Kind alone.
TFormValue Str(std::string s, TFormValue::TKind k = TFormValue::fvString) {
  TFormValue v;
  v.Kind = k;
  v.Text = std::move(s);
  return v;
}
TFormValue SetOf(std::vector<std::string> m) {
  TFormValue v;
  v.Kind = TFormValue::fvSet;
  v.Set = std::move(m);
  return v;
}
TFormValue ListOf(std::vector<TFormValue> items) {
  TFormValue v;
  v.Kind = TFormValue::fvList;
  v.List = std::move(items);
  return v;
}

// Each value is parsed as the only property of an object and compared as a whole, kind included.
// Quoted pieces and #n codes that touch form one string, so #65#66'c' is ABc, while pieces on
// separate lines need a + between them.
TEST(FormReader, TextValueKinds) {
  struct Case {
    const char* value;
    TFormValue expected;
  } cases[] = {
      {"42", Int(42)},
      {"-7", Int(-7)},
      {"$FF", Int(255)},
      {"$FFFFFFFF", Int(-1)},  // a 32-bit pattern
      {"1.25", Flt(1.25)},
      {"-2.5E2", Flt(-250)},
      {"'abc'", Str("abc")},
      {"''", Str("")},
      {"'a''b'", Str("a'b")},
      {"#65#66'c'", Str("ABc")},
      {"'x'#13#10'y'", Str("x\r\ny")},
      {"#$41", Str("A")},
      {"#228", Str("\xC3\xA4")},  // a character code above 127 is UTF-8 encoded
      {"'a' + 'b' +\n 'c'", Str("abc")},
      {"clBtnFace", Str("clBtnFace", TFormValue::fvIdent)},
      {"True", Str("True", TFormValue::fvIdent)},
      {"[]", SetOf({})},
      {"[akLeft, akTop]", SetOf({"akLeft", "akTop"})},
      {"('a' 1 x)", ListOf({Str("a"), Int(1), Str("x", TFormValue::fvIdent)})},
      {"()", ListOf({})},
      {"{00 ff\n 10}", Str(std::string("\x00\xff\x10", 3), TFormValue::fvBinary)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The line break before "end" keeps a value such as 42 or clBtnFace from running into the
    // keyword.
    TFormObject o = ParseFormText(std::string("object A: TA\n P = ") + c.value + "\nend\n", "t.dfm");
    ASSERT_EQ(o.Properties.size(), 1u);
    EXPECT_EQ(o.Properties[0].Name, "P");
    EXPECT_TRUE(o.Properties[0].Value == c.expected);
  }
}

// A header with a single word, like "object TTimer", gives a class and an empty name. The closing
// END in capitals shows that case doesn't matter in keywords, and the [3] after a class must not
// end up in the name or class.
TEST(FormReader, TextObjectsAndPlaces) {
  TFormObject o = ParseFormText(
      "inherited Form2: TForm2\n"
      "  Caption = 'x'\n"
      "  inherited Panel1: TPanel\n"
      "    object TTimer\n"
      "    end\n"
      "  end\n"
      "  object Edit1: TEdit [3]\n"
      "    Font.Style = [fsBold]\n"
      "  end\n"
      "  inline Frame1: TFrame1\n"
      "  end\n"
      "END\n",
      "f.dfm");
  EXPECT_TRUE(o.Inherited);
  EXPECT_EQ(o.ClassName, "TForm2");
  EXPECT_EQ(o.Name, "Form2");
  ASSERT_EQ(o.Children.size(), 3u);
  EXPECT_TRUE(o.Children[0].Inherited);
  // Places in text are line numbers counted from 1: Panel1's header is on the third line and
  // Font.Style on the eighth.
  EXPECT_EQ(o.Children[0].Place, 3);
  ASSERT_EQ(o.Children[0].Children.size(), 1u);
  EXPECT_EQ(o.Children[0].Children[0].Name, "");
  EXPECT_EQ(o.Children[0].Children[0].ClassName, "TTimer");
  EXPECT_EQ(o.Children[1].Name, "Edit1");
  // The parser keeps a dotted name whole. Following it from Font to Style is left to the building
  // stage.
  EXPECT_EQ(o.Children[1].Properties[0].Name, "Font.Style");
  EXPECT_EQ(o.Children[1].Properties[0].Place, 8);
  EXPECT_TRUE(o.Children[2].Inline);
}

// ParseForm isn't told which format it gets, so it has to recognise it from the data.
TEST(FormReader, TextAndBinaryGiveTheSameTree) {
  TFormObject text = ParseForm(FileText("values.dfm"), "values.dfm");
  TFormObject binary = ParseForm(FileText("values_bin.dfm"), "values_bin.dfm");
  // This can hold only if the comparison leaves Place out, since one tree has line numbers there
  // and the other byte offsets.
  EXPECT_TRUE(text == binary);
  // and the tree is what the file says
  ASSERT_EQ(binary.Properties.size(), 11u);
  EXPECT_EQ(binary.Properties[1].Value.Text, "It's\rok");
  EXPECT_EQ(binary.Properties[3].Value.Float, 1.5);
  EXPECT_EQ(binary.Properties[4].Value.Text, "ab");
  const TFormValue& columns = binary.Properties[8].Value;
  ASSERT_EQ(columns.Kind, TFormValue::fvCollection);
  ASSERT_EQ(columns.Items.size(), 2u);
  ASSERT_EQ(columns.Items[0].size(), 1u);
  EXPECT_EQ(columns.Items[0][0].Name, "Width");
  EXPECT_EQ(columns.Items[0][0].Value.Integer, 300);
  EXPECT_TRUE(columns.Items[1].empty());
  EXPECT_EQ(binary.Properties[10].Value.Text, "False");
  ASSERT_EQ(binary.Children.size(), 1u);
  EXPECT_EQ(binary.Children[0].Properties[0].Value.Text, "Button1Click");
  // places: lines in text, byte offsets in binary
  EXPECT_EQ(text.Properties[5].Place, 8);
  EXPECT_EQ(binary.Properties[0].Place, 17);
}

TEST(FormReader, BinaryFlagsAndOtherNumbers) {
  // F1: inherited; F2 with a child position (int8 5); int64, single and wide string values
  std::string b = std::string("TPF0\xF1\x02TA\x01" "A", 10);
  // A property is a name with its length, a kind byte and the value. Numbers have their low byte
  // first, so a 1 in the fifth byte is 2^32, too large for a 32-bit reader.
  b += std::string("\x01I\x13\x00\x00\x00\x00\x01\x00\x00\x00", 11);  // I = 2^32 as int64
  b += std::string("\x01S\x0F\x00\x00\x20\x40", 7);                     // S = 2.5 as single
  // The count of a wide string is in 16-bit units: 2 stands for the four bytes E4 00 41 00. The
  // parsed text is UTF-8, so the first unit becomes C3 A4.
  b += std::string("\x01W\x12\x02\x00\x00\x00\xE4\x00\x41\x00", 11);    // W = wide "äA"
  // A zero where the next name's length would stand ends the property list, and the children
  // follow.
  b += std::string("\x00", 1);
  // In order: the flags, the position as a kind byte 02 with the value 5, the class TB, an empty
  // name, and one zero each to end the properties and the children.
  b += std::string("\xF2\x02\x05\x02TB\x00\x00\x00", 9);  // unnamed child at position 5
  // Ends the root's list of children.
  b += std::string("\x00", 1);
  TFormObject o = ParseFormBinary(b, "b.dfm");
  EXPECT_TRUE(o.Inherited);
  EXPECT_EQ(o.ClassName, "TA");
  EXPECT_EQ(o.Name, "A");
  ASSERT_EQ(o.Properties.size(), 3u);
  EXPECT_EQ(o.Properties[0].Value.Integer, 4294967296LL);
  EXPECT_EQ(o.Properties[1].Value.Float, 2.5);
  EXPECT_EQ(o.Properties[2].Value.Text, "\xC3\xA4" "A");
  ASSERT_EQ(o.Children.size(), 1u);
  EXPECT_FALSE(o.Children[0].Inherited);
  EXPECT_EQ(o.Children[0].ClassName, "TB");
}

TEST(FormReader, SyntaxErrorsNameTheFileAndPlace) {
  // The data is a std::string because binary samples hold zero bytes. To check an offset, count
  // from the start: the signature takes 0 to 3, the class TA 4 to 6, the empty name 7 and the
  // property name P 8 and 9. A value's kind is then at 10, a one-byte length at 11 with its text
  // at 12, and a four-byte length at 11 to 14 with its text at 15.
  struct Case {
    std::string data;
    const char* message;
  } cases[] = {
      {"object A: TA\n  P = \n", "t.dfm(3): Property value expected"},
      {"object A: TA\n  P = 'abc\nend\n", "t.dfm(2): Unterminated string"},
      {"object A: TA\n  P 1\nend\n", "t.dfm(2): '=' expected"},
      {"object A: TA\n  P = [a b]\nend\n", "t.dfm(2): ',' expected"},
      {"object A: TA\n  P = {0F 1}\nend\n", "t.dfm(2): Invalid binary value"},
      {"object A: TA\n  P = 12abc\nend\n", "t.dfm(2): Invalid number 12a"},
      {"object A: TA\nend\nx", "t.dfm(3): End of file expected"},
      {"thing A: TA\nend\n", "t.dfm(1): 'object' expected"},
      {"TPF0\x02TA\x01", "t.dfm(offset 8): Unexpected end of file"},
      {std::string("TPF0\x02TA\x00\x01P\x0B", 11) + "\x02" "ab", "t.dfm(offset 14): Unexpected end of file"},
      {std::string("TPF0\x02TA\x00\x01P\x2A\x00\x00", 13), "t.dfm(offset 10): Invalid property value"},
      {std::string("TPF0\x02TA\x00\x00\x00\x00", 11), "t.dfm(offset 10): End of file expected"},
      // texts cut short or claiming more than the file holds: the offset is where the text would start
      {std::string("TPF0\x02TA\x00\x01P\x06\x05" "ab", 14), "t.dfm(offset 12): Unexpected end of file"},
      {std::string("TPF0\x02TA\x00\x01P\x0C\x64\x00\x00\x00" "abc", 18), "t.dfm(offset 15): Unexpected end of file"},
      {std::string("TPF0\x02TA\x00\x01P\x14\xFF\xFF\xFF\xFF" "abc\x00\x00", 20),
       "t.dfm(offset 15): Unexpected end of file"},
      {std::string("TPF0\x02TA\x00\x01P\x12\x03\x00\x00\x00" "a\x00" "b\x00", 19),
       "t.dfm(offset 15): Unexpected end of file"},
      {std::string("TPF0\x02TA\x00\x01P\x0C\x05\x00", 13), "t.dfm(offset 11): Unexpected end of file"},
  };
  // A length that claims too much must fail like a file cut short. The wide sample claims 3 units,
  // which is 6 bytes, and holds 4. A length of FFFFFFFF must give the same message and not a
  // failed allocation, which MessageOf wouldn't catch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(MessageOf([&] { ParseForm(c.data, "t.dfm"); }), c.message);
  }
}

// A form file reads alike in every locale: its reals have a ".", whatever the process's decimal point.
TEST(FormReader, RealsReadAlikeInEveryLocale) {
  // ASSERT_EQ inside the lambda leaves only the lambda, so the check of the helper's result below
  // still runs.
  const std::string missing = testlocale::InEveryOtherPointLocale([&](const testlocale::TLocale&) {
    TFormObject o = ParseFormText("object A: TA\n  P = 1.25\n  Q = -2.5E2\nend\n", "t.dfm");
    ASSERT_EQ(o.Properties.size(), 2u);
    EXPECT_TRUE(o.Properties[0].Value == Flt(1.25));
    EXPECT_TRUE(o.Properties[1].Value == Flt(-250));
    // 1e999 is beyond the range of a double, about 1.8e308. It has to be an error and not become
    // infinity.
    EXPECT_EQ(MessageOf([] { ParseFormText("object A: TA\n  P = 1e999\nend\n", "t.dfm"); }),
              "t.dfm(2): Invalid number 1e999");
  });
  // A non-empty result has the test reported as skipped, with that text as the reason, and not as
  // passed.
  if (!missing.empty()) GTEST_SKIP() << missing;
}

// None of the samples closes the 5000 levels it opens, yet the error must be about depth. The
// limit therefore has to act on the way down, before the end of the data is seen and before the
// recursion uses up the stack.
TEST(FormReader, DeepNestingIsRefusedNotCrashed) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "object TA\n";
  EXPECT_NE(MessageOf([&] { ParseFormText(text, "d.dfm"); }).find("nested too deeply"), std::string::npos);
  std::string list = "object A: TA\n P = " + std::string(5000, '(') + "\nend\n";
  EXPECT_NE(MessageOf([&] { ParseFormText(list, "d.dfm"); }).find("nested too deeply"), std::string::npos);
  std::string bin = "TPF0";
  // These five bytes are the class TA, an empty name and the end of the properties, so the next
  // five are read as a child of this object.
  for (int i = 0; i < 5000; ++i) bin += std::string("\x02TA\x00\x00", 5);
  EXPECT_NE(MessageOf([&] { ParseFormBinary(bin, "d.dfm"); }).find("nested too deeply"), std::string::npos);
}

// ---- building components ----

std::vector<std::string> gLog;

// Not a component: it lives inside a button and is reached through the Font member, which lets the
// tests follow a dotted name such as Font.Style. The set is held as text.
class TTestFont : public TObject {
  QL_DECLARE_CLASS(TTestFont)
 public:
  std::string Style;
};

class TTestButton : public TComponent {
  QL_DECLARE_CLASS(TTestButton)
 public:
  std::string Caption;
  bool Enabled = true;
  TTestFont Font;
  // The parent is a plain pointer and separate from ownership. A component nested in the file is
  // owned by the root but gets the component around it as its parent.
  void SetParentComponent(TComponent* p) override { Parent = p; }
  TComponent* GetParentComponent() const override { return Parent; }
  // Logs before the base call, while Loading() should still be on. A call that comes when it's
  // already off is logged with " twice" and breaks the comparison with the expected log.
  void Loaded() override {
    gLog.push_back("Loaded " + Name() + (Loading() ? "" : " twice"));
    TComponent::Loaded();
  }
  // Runs for a TTestForm too, so forms also log their end. Name() still works here because the
  // base parts are destroyed after this body.
  ~TTestButton() override { gLog.push_back("freed " + Name()); }
  TComponent* Parent = nullptr;
};

// A collection's item: a caption and a width.
class TTestColumn : public TCollectionItem {
  QL_DECLARE_CLASS(TTestColumn)
 public:
  std::string Caption;
  int64_t Width = 0;
};

// An object that takes rows of numbers from a list of lists.
class TTestGrid : public TObject, public IFormList {
  QL_DECLARE_CLASS(TTestGrid)
 public:
  std::vector<std::vector<int64_t>> Rows;
  // The outer list holds the rows, so ((1 2 3) () (-4)) gives three rows, the second one empty.
  // Rows is cleared first because the same grid is read twice, from text and from binary, and the
  // second read must replace the first. The reader puts the file, place and property path in front
  // of the messages thrown here.
  void ReadFormList(const std::vector<TFormValue>& items) override {
    Rows.clear();
    for (const TFormValue& row : items) {
      if (row.Kind != TFormValue::fvList) throw EConvertError("A row is a list of numbers");
      Rows.emplace_back();
      for (const TFormValue& n : row.List) {
        if (n.Kind != TFormValue::fvInteger) throw EConvertError("A row is a list of numbers");
        Rows.back().push_back(n.Integer);
      }
    }
  }
};

// Being a button as well, a form also has Caption, Enabled, Font and OnClick, and it can be the
// root or, like Panel below, a nested object.
class TTestForm : public TTestButton {
  QL_DECLARE_CLASS(TTestForm)
 public:
  TCollection Columns{TTestColumn::StaticClass()};
  TTestGrid Grid;
  int64_t Left = 0;
  double Ratio = 0;
  TStringList Lines;
  TComponent* ActiveControl = nullptr;
  TComponent* ActiveAtLoaded = nullptr;
  // Copies ActiveControl before anything else happens, so a test can see whether the reference was
  // already set when Loaded began.
  void Loaded() override {
    ActiveAtLoaded = ActiveControl;
    TTestButton::Loaded();
  }
};

template <class T, class M>
TPublishedMember Field(const char* name, const char* type, M T::*field) {
  // Both functions capture the pointer to the field, so one template serves the plain data
  // members. The casts aren't checked: the object must really be a T. std::get takes exactly the
  // type M, so conversion has to come first: "Ratio = 3" is parsed as an integer and must arrive
  // here as a double.
  return {name, TMemberKind::mkProperty, type, [field](TObject* o) { return TPropValue(static_cast<T*>(o)->*field); },
          [field](TObject* o, const TPropValue& v) { static_cast<T*>(o)->*field = std::get<M>(v); }};
}

}  // namespace

QL_DEFINE_CLASS(TTestFont, TObject, [](TClass& c) { c.Members = {Field<TTestFont>("Style", "TFontStyles", &TTestFont::Style)}; })
QL_DEFINE_CLASS(TTestButton, TComponent, [](TClass& c) {
  // The reader creates nested objects from the class name in the file, which needs a factory.
  c.Factory = [] { return new TTestButton; };
  // Font has a getter but no setter, since the button's own font is changed in place and not
  // replaced. OnClick has neither: its handler is only a name, which goes to the caller's event
  // list.
  c.Members = {
      Field<TTestButton>("Caption", "String", &TTestButton::Caption),
      Field<TTestButton>("Enabled", "Boolean", &TTestButton::Enabled),
      {"Font", TMemberKind::mkProperty, "TTestFont",
       [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TTestButton*>(o)->Font)); }, {}},
      {"OnClick", TMemberKind::mkEvent, "TNotifyEvent", {}, {}},
  };
})
QL_DEFINE_CLASS(TTestColumn, TCollectionItem, [](TClass& c) {
  c.Factory = [] { return new TTestColumn; };
  c.Members = {Field<TTestColumn>("Caption", "String", &TTestColumn::Caption),
               Field<TTestColumn>("Width", "Integer", &TTestColumn::Width)};
})
QL_DEFINE_CLASS(TTestGrid, TObject)
QL_DEFINE_CLASS(TTestForm, TTestButton, [](TClass& c) {
  c.Factory = [] { return new TTestForm; };
  // Columns, Grid and Lines hand out the form's embedded objects and have no setter, so what the
  // file gives is read into those objects. ActiveControl has a setter because its pointer itself
  // is replaced.
  c.Members = {
      {"Columns", TMemberKind::mkProperty, "TCollection",
       [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TTestForm*>(o)->Columns)); }, {}},
      {"Grid", TMemberKind::mkProperty, "TTestGrid",
       [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TTestForm*>(o)->Grid)); }, {}},
      Field<TTestForm>("Left", "Integer", &TTestForm::Left),
      Field<TTestForm>("Ratio", "Double", &TTestForm::Ratio),
      {"Lines", TMemberKind::mkProperty, "TStrings",
       [](TObject* o) { return TPropValue(static_cast<TObject*>(&static_cast<TTestForm*>(o)->Lines)); }, {}},
      {"ActiveControl", TMemberKind::mkProperty, "TComponent",
       [](TObject* o) { return TPropValue(static_cast<TObject*>(static_cast<TTestForm*>(o)->ActiveControl)); },
       [](TObject* o, const TPropValue& v) {
         // Expects the component, not its name: the identifier in the file must have been looked
         // up before this is called.
         static_cast<TTestForm*>(o)->ActiveControl = static_cast<TComponent*>(std::get<TObject*>(v));
       }},
      {"OnCreate", TMemberKind::mkEvent, "TNotifyEvent", {}, {}},
  };
})

namespace {

class FormBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // Objects destroyed at the end of a test still write "freed" lines, so each test starts by
    // emptying the log.
    gLog.clear();
    RegisterClass(TTestButton::StaticClass());
    RegisterClass(TTestForm::StaticClass());
  }
  // The registrations belong to the process and not to the fixture, so they are taken back for the
  // tests that follow.
  void TearDown() override {
    UnregisterClass(TTestButton::StaticClass());
    UnregisterClass(TTestForm::StaticClass());
  }
};

// ActiveControl names Inner several lines before Inner is declared, so the reader can't set it at
// once and has to come back to it after creating the components.
TEST_F(FormBuild, CreatesSetsResolvesAndFinishes) {
  TTestForm form;
  std::vector<TFormEventName> events;
  // The flag after the file name tells how places are worded in errors: false gives line numbers,
  // true gives byte offsets.
  ReadComponentTree(ParseFormText("object Main: TTestForm\n"
                                  "  Left = 12\n"
                                  "  Ratio = 3\n"
                                  "  Caption = 'Hello'\n"
                                  "  ActiveControl = Inner\n"
                                  "  Lines.Strings = ('a' 'b')\n"
                                  "  OnCreate = MainCreate\n"
                                  "  object Panel: TTestForm\n"
                                  "    Font.Style = [fsBold, fsItalic]\n"
                                  "    object Inner: TTestButton\n"
                                  "      Enabled = False\n"
                                  "      OnClick = InnerClick\n"
                                  "    end\n"
                                  "  end\n"
                                  "end\n",
                                  "m.dfm"),
                    &form, "m.dfm", false, &events);
  EXPECT_EQ(form.Name(), "Main");
  EXPECT_EQ(form.Left, 12);
  EXPECT_EQ(form.Caption, "Hello");
  EXPECT_EQ(form.Ratio, 3.0);
  EXPECT_EQ(form.Lines.ToVector(), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(form.ComponentCount(), 2);  // both owned by the root, whatever their nesting
  auto* panel = static_cast<TTestForm*>(form.FindComponent("Panel"));
  auto* inner = static_cast<TTestButton*>(form.FindComponent("Inner"));
  ASSERT_TRUE(panel && inner);
  EXPECT_EQ(panel->Parent, &form);
  EXPECT_EQ(inner->Parent, panel);
  // The set reaches the string member as joined text, without the space that the file has after
  // the comma.
  EXPECT_EQ(panel->Font.Style, "[fsBold,fsItalic]");
  EXPECT_FALSE(inner->Enabled);
  // the reference to a component read later is resolved before Loaded runs
  EXPECT_EQ(form.ActiveControl, inner);
  EXPECT_EQ(form.ActiveAtLoaded, inner);
  // The outer component finishes before those inside it, and each one finishes once.
  EXPECT_EQ(gLog, (std::vector<std::string>{"Loaded Main", "Loaded Panel", "Loaded Inner"}));
  // Events come in the order of the file, each with the component it was found on.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Component, &form);
  EXPECT_EQ(events[0].Event, "OnCreate");
  EXPECT_EQ(events[0].Handler, "MainCreate");
  EXPECT_EQ(events[1].Component, inner);
  EXPECT_EQ(events[1].Handler, "InnerClick");
}

// Collections and lists other than string lists: the objects the members hold take them.
TEST_F(FormBuild, CollectionsAndListsGoToTheObjectsThatTakeThem) {
  TTestForm form;
  // Counts the collection's notifications. Add() below raises one of its own, so the counter is
  // set back to zero before reading.
  int updates = 0;
  form.Columns.OnUpdate = [&] { ++updates; };
  form.Columns.Add();  // what the file gives replaces what was there
  updates = 0;
  const std::string text = "object F: TTestForm\n"
                           "  Columns = <\n"
                           "    item\n      Caption = 'Name'\n      Width = 120\n    end\n"
                           "    item\n      Caption = 'Value'\n    end>\n"
                           "  Grid = (\n    (1 2 3)\n    ()\n    (-4))\n"
                           "  Lines = ('direct' 'too')\n"
                           "end\n";
  // the binary form of the same: a collection of two items, the grid's list of lists
  const std::string binary("TPF0\x09TTestForm\x01" "F"
                           "\x07" "Columns\x0E"
                           "\x01\x07" "Caption\x06\x04" "Name\x05" "Width\x02\x78\x00"
                           "\x01\x07" "Caption\x06\x05" "Value\x00"
                           "\x00"
                           "\x04" "Grid\x01\x01\x02\x01\x02\x02\x02\x03\x00\x01\x00\x01\x02\xFC\x00\x00"
                           "\x05" "Lines\x01\x06\x06" "direct\x06\x03" "too\x00"
                           "\x00\x00",
                           111);
  // Both forms are read into the same object, so the binary pass must replace what the text pass
  // left. In the binary data 78 is Width's 120 and FC is -4 as a signed byte. Its length of 111 is
  // given because a plain literal would end at the first zero byte, after 48 bytes.
  for (const auto& [data, isBinary] : {std::pair{text, false}, std::pair{binary, true}}) {
    SCOPED_TRACE(isBinary ? "binary" : "text");
    ReadComponentTree(ParseForm(data, "c.dfm"), &form, "c.dfm", isBinary);
    ASSERT_EQ(form.Columns.Count(), 2);
    auto* name = dynamic_cast<TTestColumn*>(form.Columns.Items(0));
    auto* value = dynamic_cast<TTestColumn*>(form.Columns.Items(1));
    ASSERT_TRUE(name && value);
    EXPECT_EQ(name->Caption, "Name");
    EXPECT_EQ(name->Width, 120);
    EXPECT_EQ(value->Caption, "Value");
    // The second item gives no Width and keeps the default of a new column.
    EXPECT_EQ(value->Width, 0);
    EXPECT_EQ(value->Index(), 1);
    EXPECT_EQ(value->Collection(), &form.Columns);
    // Two items and three property values still cause one notification. In the second pass this
    // also shows that the binary data reached the collection, as its content is the same as
    // before.
    EXPECT_EQ(updates, 1) << "the collection's owner hears the file's items once";
    updates = 0;
    EXPECT_EQ(form.Grid.Rows, (std::vector<std::vector<int64_t>>{{1, 2, 3}, {}, {-4}}));
    EXPECT_EQ(form.Lines.ToVector(), (std::vector<std::string>{"direct", "too"}));
  }

  struct Case {
    const char* data;
    const char* message;
  } failures[] = {
      {"object F: TTestForm\n  Columns = <item\n Colour = 1\n end>\nend\n",
       "x.dfm(3): Error reading F.Columns[0].Colour: Property Colour does not exist"},
      {"object F: TTestForm\n  Grid = ((1) 'two')\nend\n", "x.dfm(2): Error reading F.Grid: A row is a list of numbers"},
      {"object F: TTestForm\n  Caption = <item end>\nend\n", "x.dfm(2): Error reading F.Caption: Invalid property value"},
      {"object F: TTestForm\n  Font = ('a')\nend\n", "x.dfm(2): Error reading F.Font: Invalid property value"},
      {"object F: TTestForm\n  Grid = <item end>\nend\n", "x.dfm(2): Error reading F.Grid: Invalid property value"},
      {"object F: TTestForm\n  Lines = (1 2)\nend\n", "x.dfm(2): Error reading F.Lines: Invalid property value"},
      {"object F: TTestForm\n  Columns = <item\n OnClick = Clicked\n end>\nend\n",
       "x.dfm(3): Error reading F.Columns[0].OnClick: Property OnClick does not exist"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.message);
    TTestForm f;
    EXPECT_EQ(MessageOf([&] { ReadComponentTree(ParseFormText(c.data, "x.dfm"), &f, "x.dfm", false); }), c.message);
  }
}

TEST_F(FormBuild, InheritedChildrenChangeWhatExists) {
  TTestForm form;
  // InsertComponent makes the form the owner, so nothing is deleted here. The name is what the
  // file's "inherited Ok" is matched with.
  auto* existing = new TTestButton;
  existing->SetName("Ok");
  form.InsertComponent(existing);
  ReadComponentTree(ParseFormText("inherited F: TTestForm\n"
                                  "  inherited Ok: TTestButton\n    Caption = 'Yes'\n  end\n"
                                  "end\n",
                                  "i.dfm"),
                    &form, "i.dfm", false);
  // The count is still 1: "inherited" changed the component that was there and created no second
  // one.
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(existing->Caption, "Yes");
  // An inherited child with no counterpart is an error and isn't created instead.
  EXPECT_EQ(MessageOf([&] {
              ReadComponentTree(ParseFormText("inherited F: TTestForm\n  inherited Gone: TTestButton\n  end\nend\n", "i.dfm"),
                                &form, "i.dfm", false);
            }),
            "i.dfm(2): Ancestor for 'Gone' not found");
}

// In the binary samples the signature, the class and the name F take offsets 0 to 15. A first
// property therefore starts at 16, and after an empty property list, a single zero, the first
// child starts at 17.
TEST_F(FormBuild, FailuresNameThePlaceAndLeaveNothingBehind) {
  struct Case {
    std::string data;
    const char* message;
  } cases[] = {
      {"object F: TTestForm\n  object B: TTestButton\n  end\n  object X: TNoSuchThing\n  end\nend\n",
       "x.dfm(4): Class TNoSuchThing not found"},
      {"object F: TTestForm\n  object B: TTestButton\n    Colour = 1\n  end\nend\n",
       "x.dfm(3): Error reading B.Colour: Property Colour does not exist"},
      {"object F: TTestForm\n  object B: TTestButton\n    Font.Size = 1\n  end\nend\n",
       "x.dfm(3): Error reading B.Font.Size: Property Size does not exist"},
      {"object F: TTestForm\n  object B: TTestButton\n    Enabled = Maybe\n  end\nend\n",
       "x.dfm(3): Error reading B.Enabled: Invalid property value"},
      {"object F: TTestForm\n  object B: TTestButton\n  end\n  ActiveControl = Nobody\nend\n",
       "x.dfm(4): Error reading F.ActiveControl: Component Nobody not found"},
      {"object F: TTestForm\n  object B: TTestButton\n  end\n  object B: TTestButton\n  end\nend\n",
       "x.dfm(4): A component named B already exists"},
      // a value of the wrong kind: the member's own conversion fails
      {"object F: TTestForm\n  Left = 'ten'\nend\n", "x.dfm(2): Error reading F.Left: Invalid property value"},
      // binary: the unknown class at the child's offset, the unknown property at the property's offset
      {std::string("TPF0\x09TTestForm\x01" "F\x00\x0CTNoSuchThing\x01X\x00\x00\x00", 35),
       "x.dfm(offset 17): Class TNoSuchThing not found"},
      {std::string("TPF0\x09TTestForm\x01" "F\x05" "Bogus\x02\x01\x00\x00", 26),
       "x.dfm(offset 16): Error reading F.Bogus: Property Bogus does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    gLog.clear();
    TTestForm form;
    std::vector<TFormEventName> events;
    std::string message = MessageOf([&] {
      ReadComponentTree(ParseForm(c.data, "x.dfm"), &form, "x.dfm", IsBinaryForm(c.data), &events);
    });
    // Only the beginning is compared, so a message may go on after the expected text.
    EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message);
    // Several samples fail after B was created, so a count of 0 means that the reader removed it
    // again.
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_FALSE(form.Loading());
    EXPECT_TRUE(events.empty());
    // rfind with position 0 tests only the start of the line. "freed" lines are allowed, but no
    // component may have finished, even when the failure is an unknown reference, found only after
    // the tree was read.
    for (const std::string& line : gLog) EXPECT_EQ(line.rfind("Loaded", 0), std::string::npos) << line;
  }
}

}  // namespace
