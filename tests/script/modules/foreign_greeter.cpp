// A module that carries its own copy of the class library, as the host's sibling modules do. It hands out
// greeters of two makes: one of its copy's classes, and a plain counted one that is no class-library object
// at all (as the stand-ins of the sibling modules make theirs). Built with hidden symbols and its own
// bindings, so that nothing of its class library is shared with the program that loads it.
#include "test_classes.h"

namespace {

class TForeignGreeter : public classlib::TInterfacedObject, public scripttest::IGreeter {
  QL_DECLARE_CLASS(TForeignGreeter)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, scripttest::IGreeter)
 public:
  std::string Greet() override { return "hello from afar"; }
  std::string Mood() override { return "far"; }
};
QL_DEFINE_CLASS(TForeignGreeter, classlib::TInterfacedObject)

class TPlainGreeter final : public scripttest::IGreeter {
 public:
  classlib::HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override {
    *obj = nullptr;
    if (iid != scripttest::IGreeter::IID && iid != classlib::IInterface::IID) return classlib::E_NOINTERFACE;
    *obj = static_cast<scripttest::IGreeter*>(this);
    AddRef();
    return classlib::S_OK;
  }
  int32_t AddRef() override { return ++FRefs; }
  int32_t Release() override {
    int32_t r = --FRefs;
    if (r == 0) delete this;
    return r;
  }
  std::string Greet() override { return "hello from a plain one"; }
  std::string Mood() override { return "plain"; }

 private:
  virtual ~TPlainGreeter() = default;
  int32_t FRefs = 1;
};

}  // namespace

// A new greeter with one reference, which the caller owns.
extern "C" __attribute__((visibility("default"))) classlib::IInterface* ForeignGreeter() {
  return static_cast<scripttest::IGreeter*>(new TForeignGreeter);
}

extern "C" __attribute__((visibility("default"))) classlib::IInterface* PlainGreeter() {
  return static_cast<scripttest::IGreeter*>(new TPlainGreeter);
}
