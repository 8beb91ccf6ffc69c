// A host's call into a script's program whose own allocation fails (outside the machine, which has its own
// test by a bounded address space): the caller is told the engine's error for it, as for any other failed call,
// and no std::bad_alloc leaves the engine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "script/delphi_runner.h"
#include "script/scripter.h"

namespace {
std::atomic<int> GFailIn{0};  // the allocation that fails, counted from 1; 0: none
}  // namespace

void* operator new(std::size_t size) {
  if (GFailIn.load(std::memory_order_relaxed) > 0 && GFailIn.fetch_sub(1) == 1) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace script;  // NOLINT

TEST(FailedAllocation, AnElementPutWhoseAllocationFailsIsTheEnginesError) {
  TDCScripter s;
  s.SetLanguage("DelphiScript");
  s.SetScriptText("var A: array[0..3] of Variant; G;");
  std::vector<std::string> errors;
  s.OnError = [&](TDCScripter*, const TExcepInfo& info, int32_t, int32_t, bool& handled) {
    errors.push_back(info.Description);
    handled = false;
  };
  ASSERT_TRUE(s.Prepare());
  IDispatch* d = s.GetRunner()->ProgramDispatch();
  std::string name = "A";
  TDispID id = 0;
  ASSERT_EQ(d->GetIDsOfNames(&name, 1, &id), classlib::S_OK);
  Variant args[2] = {Variant(5), Variant(2)};  // the value, then the index
  TDispParams p;
  p.Args = args;
  p.ArgCount = 2;
  TExcepInfo info;
  HRESULT code = classlib::S_OK;
  GFailIn = 1;
  EXPECT_NO_THROW(code = d->Invoke(id, DISPATCH_PROPERTYPUT, p, nullptr, &info));
  GFailIn = 0;
  EXPECT_EQ(code, classlib::DISP_E_EXCEPTION);
  EXPECT_EQ(info.Description, "Out of memory");
  EXPECT_EQ(errors, std::vector<std::string>{"Out of memory"});
  // with memory again, the program answers
  name = "G";
  ASSERT_EQ(d->GetIDsOfNames(&name, 1, &id), classlib::S_OK);
  p.ArgCount = 1;
  EXPECT_EQ(d->Invoke(id, DISPATCH_PROPERTYPUT, p, nullptr, nullptr), classlib::S_OK);
  Variant value;
  p.ArgCount = 0;
  EXPECT_EQ(d->Invoke(id, DISPATCH_PROPERTYGET, p, &value, nullptr), classlib::S_OK);
  EXPECT_EQ(value.AsInteger(), 5);
}

}  // namespace
