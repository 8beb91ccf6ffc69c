// Objects and interfaces that a library hands to a script: walking an iterator to its nil end, and calling
// an object that comes from a module with a class-library copy of its own.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

#include "classlib/classlib.h"
#include "script/binding.h"
#include "script/comp_wrapper.h"
#include "script/scripter.h"
#include "test_classes.h"

using namespace script;
using scripttest::IGreeter;

namespace {

class TBook : public classlib::TObject {
  QL_DECLARE_CLASS(TBook)
 public:
  explicit TBook(std::string title = {}) : Title(std::move(title)) {}
  std::string GetTitle() const { return Title; }
  std::string Title;
};
QL_DEFINE_CLASS(TBook, classlib::TObject)

class TPlainGreeter : public classlib::TInterfacedObject, public IGreeter {
  QL_DECLARE_CLASS(TPlainGreeter)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IGreeter)
 public:
  explicit TPlainGreeter(std::string mood) : FMood(std::move(mood)) {}
  std::string Greet() override { return "hi"; }
  std::string Mood() override { return FMood; }

 private:
  std::string FMood;
};
QL_DEFINE_CLASS(TPlainGreeter, classlib::TInterfacedObject)

// Hands out its books, then its greeters, one at a time, each walk ending with nil; and a visitor.
class TShelf : public classlib::TObject {
  QL_DECLARE_CLASS(TShelf)
 public:
  TBook* FirstBook() {
    FBook = 0;
    return NextBook();
  }
  TBook* NextBook() { return FBook < Books.size() ? Books[FBook++].get() : nullptr; }
  IPtr<IGreeter> FirstGreeter() {
    FGreeter = 0;
    return NextGreeter();
  }
  IPtr<IGreeter> NextGreeter() { return FGreeter < Greeters.size() ? Greeters[FGreeter++] : IPtr<IGreeter>(); }
  IPtr<IGreeter> GetVisitor() { return Visitor; }

  std::vector<std::unique_ptr<TBook>> Books;
  std::vector<IPtr<IGreeter>> Greeters;
  IPtr<IGreeter> Visitor;

 private:
  size_t FBook = 0, FGreeter = 0;
};
QL_DEFINE_CLASS(TShelf, classlib::TObject)

void RegisterShelf() {
  static bool done = false;
  if (done) return;
  done = true;
  bind::TClassBinding<TBook>().Property("Title", &TBook::GetTitle);
  bind::TClassBinding<TShelf>()
      .Method("FirstBook", &TShelf::FirstBook)
      .Method("NextBook", &TShelf::NextBook)
      .Method("FirstGreeter", &TShelf::FirstGreeter)
      .Method("NextGreeter", &TShelf::NextGreeter)
      .Method("Visitor", &TShelf::GetVisitor);
  scripttest::RegisterGreeter();
}

struct TScript {
  explicit TScript(const std::string& text) {
    S.SetLanguage("DelphiScript");
    S.SetScriptText(text);
    S.OnError = [this](TDCScripter*, const TExcepInfo& info, int32_t, int32_t, bool& handled) {
      Errors.push_back(info.Description);
      handled = false;
    };
  }
  std::string Call(const std::string& name) {
    Variant r;
    S.CallFunctionEx(name, 0, r, nullptr);
    return r.AsString();
  }
  TDCScripter S;
  std::vector<std::string> Errors;
};

class HostObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterShelf();
    for (const char* t : {"Emma", "Ivanhoe"}) Shelf.Books.push_back(std::make_unique<TBook>(t));
    for (const char* m : {"calm", "glad"}) Shelf.Greeters.push_back(classlib::MakeInterfaced<TPlainGreeter>(m));
  }
  TShelf Shelf;
};

TEST_F(HostObjects, AWalkEndsAtNilByAssignedAndByComparison) {
  TScript s(
      "function ByAssigned: String;\n"
      "var Obj;\n"
      "begin\n"
      "  Result := '';\n"
      "  Obj := Shelf.FirstBook;\n"
      "  while Assigned(Obj) do begin Result := Result + Obj.Title + ';'; Obj := Shelf.NextBook; end;\n"
      "  Obj := Shelf.FirstGreeter;\n"
      "  while Assigned(Obj) do begin Result := Result + Obj.Mood + ';'; Obj := Shelf.NextGreeter; end;\n"
      "end;\n"
      "function ByComparison: String;\n"
      "var Obj;\n"
      "begin\n"
      "  Result := '';\n"
      "  Obj := Shelf.FirstBook;\n"
      "  while Obj <> nil do begin Result := Result + Obj.Title + ';'; Obj := Shelf.NextBook; end;\n"
      "  if Obj = nil then Result := Result + 'end;';\n"
      "  Obj := Shelf.FirstGreeter;\n"
      "  while nil <> Obj do begin Result := Result + Obj.Mood + ';'; Obj := Shelf.NextGreeter; end;\n"
      "  if nil = Obj then Result := Result + 'end;';\n"
      "end;\n");
  s.S.AddNamedObject("Shelf", &Shelf, true);
  EXPECT_EQ(s.Call("ByAssigned"), "Emma;Ivanhoe;calm;glad;");
  EXPECT_EQ(s.Call("ByComparison"), "Emma;Ivanhoe;end;calm;glad;end;");
  EXPECT_TRUE(s.Errors.empty()) << s.Errors.front();
}

struct TForeignCase {
  const char* Export;
  const char* Expected;
};

TEST_F(HostObjects, AnObjectOfAModuleWithItsOwnClassLibraryAnswersByInterface) {
  void* lib = dlopen(QUILL_FOREIGN_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const TForeignCase& c : {TForeignCase{"ForeignGreeter", "hello from afar, far"},
                                TForeignCase{"PlainGreeter", "hello from a plain one, plain"}}) {
    auto make = reinterpret_cast<classlib::IInterface* (*)()>(dlsym(lib, c.Export));
    ASSERT_NE(make, nullptr) << c.Export;
    IPtr<IGreeter> foreign = classlib::Supports<IGreeter>(IPtr<classlib::IInterface>::Attach(make()));
    ASSERT_TRUE(foreign) << c.Export;
    Shelf.Visitor = foreign;
    TScript s(
        "function Visit: String;\n"
        "var G;\n"
        "begin\n"
        "  G := Shelf.Visitor;\n"
        "  if Assigned(G) and (G <> nil) then Result := G.Greet + ', ' + G.Mood else Result := 'nobody';\n"
        "end;\n");
    s.S.AddNamedObject("Shelf", &Shelf, true);
    EXPECT_EQ(s.Call("Visit"), c.Expected) << c.Export;
    EXPECT_TRUE(s.Errors.empty()) << c.Export << ": " << s.Errors.front();
    Shelf.Visitor.Reset();
  }
  dlclose(lib);
}

}  // namespace
