#pragma once
// A stand-in for the board editor's exports that writes every call to a log, one line per call with the
// arguments by position (what an address points to, after the call). With Fill on, every value passed by
// address is first set from its place: an Integer to 1000 x call + position, a 16-bit value to
// 100 x call + position, a Byte to its position, a Double to call + position / 100, a layer to the legacy
// layer of its position, a text to "c<call>p<position>" (calls and positions count from 1).

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "design/pcb_api.h"
#include "rtl/host_api.h"

namespace design_test {

using namespace design::pcbapi_types;

struct TFakeEditor {
  std::vector<std::string> Log;
  bool Fill = false;
  std::map<std::string, void*> Exports;  // replaced entries beside the recording ones

  static TFakeEditor& Get() {
    static TFakeEditor f;
    return f;
  }
  int Call() const { return static_cast<int>(Log.size()); }
};

inline void Put(std::string& s, int64_t v) { s += std::to_string(v); }
inline void PutD(std::string& s, double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", v);
  s += b;
}

struct TArgWriter {
  std::string Text;
  int Pos = 0;
  int CallNo = 0;
  bool Fill = false;
  void Ref(int32_t* p) {
    if (Fill) *p = 1000 * CallNo + Pos;
    Put(Text, *p);
  }
  void Ref(uint32_t* p) {
    if (Fill) *p = static_cast<uint32_t>(1000 * CallNo + Pos);
    Put(Text, *p);
  }
  void Ref(uint16_t* p) {
    if (Fill) *p = static_cast<uint16_t>(100 * CallNo + Pos);
    Put(Text, *p);
  }
  void Ref(uint8_t* p) {
    if (Fill) *p = static_cast<uint8_t>(Pos);
    Put(Text, *p);
  }
  void Ref(double* p) {
    if (Fill) *p = CallNo + Pos / 100.0;
    PutD(Text, *p);
  }
  void Ref(design::TV7_Layer* p) {
    if (Fill) *p = design::FromV6Layer(Pos);
    Text += design::IsValidV6Layer(*p) ? "L" + std::to_string(design::ToV6Layer(*p)) : "V7:" + std::to_string(p->ID);
  }
  template <int N>
  void Ref(design::TPcbString<N>* p) {
    if (Fill) p->Set("c" + std::to_string(CallNo) + "p" + std::to_string(Pos));
    Text += "'" + p->Get() + "'";
  }
  void Ref(design::TPolySegment* p) { Text += "segments(" + std::to_string(p[0].vx) + ")"; }
  void Ref(design::TPcbRecord27*) { Text += "record"; }
};

template <design::TPcbApiIndex I, class F>
struct TFake;
template <design::TPcbApiIndex I, class R, class... A>
struct TFake<I, R(A...)> {
  static R Fn(A... Args) {
    TFakeEditor& f = TFakeEditor::Get();
    TArgWriter w;
    w.CallNo = f.Call() + 1;
    w.Fill = f.Fill;
    auto one = [&w](auto V) {
      w.Text += w.Pos ? ", " : "";
      ++w.Pos;
      ArgOne(w, V);
    };
    (one(Args), ...);
    f.Log.push_back(std::string(design::cPcbApiNames[I]) + "(" + w.Text + ")");
    return R(0);
  }
  template <class T>
  static void ArgOne(TArgWriter& w, T V) {
    if constexpr (std::is_pointer_v<T>) w.Ref(V);
    else Put(w.Text, static_cast<int64_t>(V));
  }
};

// Stand-in for an export nobody calls here.
inline int32_t DummyExport() { return 1; }

// The recording exports of every called name; the other names answer a dummy address.
inline std::map<std::string, void*> RecordingExports() {
  std::map<std::string, void*> m;
#define PCBAPI_NAME(Name) m[#Name] = reinterpret_cast<void*>(&DummyExport);
#define PCBAPI_CALL(Name, Result, Default, Params) \
  m[#Name] = reinterpret_cast<void*>(&TFake<design::pi_##Name, Name##_Fn>::Fn);
#include "design/pcb_api.def"
#undef PCBAPI_NAME
#undef PCBAPI_CALL
  return m;
}

// Points the resolver at the fake (Present) or at an editor that is not loaded, and binds again.
inline void UseFakeEditor(bool Present) {
  TFakeEditor& f = TFakeEditor::Get();
  f.Log.clear();
  f.Fill = false;
  f.Exports = RecordingExports();
  rtl::SetExportResolver([Present](const std::string& Module, const std::string& Name) -> void* {
    if (!Present || Module != "Kelvra.dll") return nullptr;
    auto it = TFakeEditor::Get().Exports.find(Name);
    return it == TFakeEditor::Get().Exports.end() ? nullptr : it->second;
  });
  design::BindPcbApi();
}

// A replaced export logs its own line through this.
inline void LogCall(const std::string& Line) { TFakeEditor::Get().Log.push_back(Line); }

inline const std::vector<std::string>& Log() { return TFakeEditor::Get().Log; }

// Puts a hand-written export in place of the recording one and binds again.
template <class F>
void Replace(const std::string& Name, F* Fn) {
  TFakeEditor::Get().Exports[Name] = reinterpret_cast<void*>(Fn);
  design::BindPcbApi();
}

// Each test starts with the fake editor loaded and ends with the default lookup again.
class WithFakeEditor : public ::testing::Test {
 protected:
  void SetUp() override { UseFakeEditor(true); }
  void TearDown() override {
    rtl::SetExportResolver(nullptr);
    design::BindPcbApi();
  }
};

}  // namespace design_test
