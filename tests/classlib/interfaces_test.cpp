/*
 * Tests reference-counted interfaces: parsing and printing their ids, counting references across
 * two interfaces of one object, and turning exceptions into status codes and back. TGreeter
 * implements both interfaces and counts its destructions in gDestroyed, which shows when the last
 * reference let an object go.
 */
#include <gtest/gtest.h>

#include "classlib/interfaces.h"

using namespace classlib;

namespace {

class IGreeter : public IInterface {
 public:
  QL_INTERFACE_ID("{6A1F0C2E-1D2B-4C3A-9E8F-0A1B2C3D4E5F}")
  virtual HRESULT Greet(std::string& out) = 0;
};

class ICounter : public IInterface {
 public:
  QL_INTERFACE_ID("{11111111-2222-3333-4444-555555555555}")
  virtual int Next() = 0;
};

int gDestroyed = 0;

class TGreeter : public TInterfacedObject, public IGreeter, public ICounter {
  QL_IMPLEMENT_IINTERFACE(TInterfacedObject, IGreeter, ICounter)
 public:
  TGreeter() {
    // A reference taken and dropped while building must not free the object.
    IPtr<IGreeter> self(this);
  }
  ~TGreeter() override { ++gDestroyed; }
  HRESULT Greet(std::string& out) override {
    return SafeCall([&] {
      if (FFail) throw Exception("greeting failed");
      out = "hello";
    });
  }
  int Next() override { return ++FCount; }
  bool FFail = false;
  int FCount = 0;
};

TEST(Interfaces, GuidParsesAndPrints) {
  constexpr TGUID g = TGUID::Parse("{6A1F0C2E-1D2B-4C3A-9E8F-0A1B2C3D4E5F}");
  EXPECT_EQ(g.D1, 0x6A1F0C2Eu);
  EXPECT_EQ(g.D4[7], 0x5F);
  EXPECT_EQ(g.ToString(), "{6A1F0C2E-1D2B-4C3A-9E8F-0A1B2C3D4E5F}");
  EXPECT_FALSE(g == ICounter::IID);
}

TEST(Interfaces, CountingQueryAndRelease) {
  // Greeters made by other tests raise the counter too.
  gDestroyed = 0;
  {
    IPtr<TGreeter> obj = MakeInterfaced<TGreeter>();
    EXPECT_EQ(obj->RefCount(), 1);
    // Starts from one interface and asks the same object for the other. The result holds a
    // reference of its own, so the count goes from 1 to 2.
    IPtr<ICounter> counter = Supports<ICounter>(static_cast<IGreeter*>(obj.Get()));
    ASSERT_TRUE(counter);
    EXPECT_EQ(obj->RefCount(), 2);
    EXPECT_EQ(counter->Next(), 1);
    void* unknown = nullptr;
    EXPECT_EQ(counter->QueryInterface(TGUID::Parse("{99999999-2222-3333-4444-555555555555}"), &unknown),
              E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_TRUE(Supports<IInterface>(counter.Get()));
  }
  // Both pointers are out of scope here: 0 would mean a leaked reference.
  EXPECT_EQ(gDestroyed, 1);
}

TEST(Interfaces, SafeCallTurnsExceptionsIntoStatusAndBack) {
  IPtr<TGreeter> obj = MakeInterfaced<TGreeter>();
  std::string out;
  EXPECT_EQ(obj->Greet(out), S_OK);
  EXPECT_EQ(out, "hello");
  obj->FFail = true;
  HRESULT hr = obj->Greet(out);
  EXPECT_EQ(hr, E_UNEXPECTED);
  try {
    // An HRESULT is only a number, so the exception's text has to travel beside it. The plain
    // E_FAIL further down must not pick up that text.
    OleCheck(hr);
    FAIL();
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.Message(), "greeting failed");
    EXPECT_EQ(e.ErrorCode(), E_UNEXPECTED);
  }
  try {
    OleCheck(E_FAIL);
    FAIL();
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.Message(), "Unspecified error");
  }
}

}  // namespace
