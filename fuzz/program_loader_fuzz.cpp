// The compiled-program loader: any bytes (a saved program as dsrun writes it) are either refused with an
// exception or give a program that passed every check; such a program saves again to the same bytes and runs
// without crashing. Loading never hangs or allocates without bound; a run that goes on too long is stopped
// by the host's stop request. Programs that name routines able to touch files, memory or libraries are loaded
// but not run, and so are programs with used units (loading them reads script files).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "classlib/classlib.h"
#include "classlib/sysutils.h"
#include "classlib/value_stream.h"
#include "platform/platform.h"
#include "platform/stop_request.h"
#include "script/delphi_runner.h"
#include "script/registry.h"
#include "script/script.h"
#include "script/scripter.h"

namespace {

// A run longer than this is asked to stop.
constexpr auto kLongest = std::chrono::milliseconds(50);
std::atomic<int64_t> gRunStarted{0};  // steady-clock ticks of the run in progress, 0 when none

void Watch() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int64_t started = gRunStarted.load();
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (started && now - started > std::chrono::steady_clock::duration(kLongest).count()) platform::RequestStop();
  }
}

void Start() {
  classlib::Initialize();
  platform::Initialize();
  script::Initialize();
  std::thread(Watch).detach();
}

// Routines of the engine that a fuzzed program may call: none reaches files, raw memory or libraries.
bool Harmless(const std::string& name) {
  static const std::set<std::string> kSafe = {
      "WRITE", "WRITELN", "COPY", "LENGTH", "POS", "ORD", "CHR", "INT", "FRAC", "ABS", "ROUND", "TRUNC", "PRED",
      "SUCC", "INCLUDE", "EXCLUDE", "INSERT", "DELETE", "SETLENGTH", "ASSIGNED", "INSET", "MKSET", "MKSETRANGE",
      "SETUNION", "SETINTERSECTION", "SETDIFFERENCE", "SUBSET", "RANDOM", "EXCEPTIONMESSAGE"};
  return kSafe.count(classlib::UpperCase(name)) > 0 || !script::IsRegisteredScriptName(name);
}

// The used-unit text right after the 8 bytes of the magic: empty, or a program this target does not run.
bool WithoutUnits(const uint8_t* data, size_t size) {
  if (size < 10) return true;
  classlib::TMemoryStream ms;
  ms.WriteBuffer(data + 8, static_cast<int64_t>(std::min<size_t>(size - 8, 300)));
  ms.SetPosition(0);
  try {
    classlib::TValueReader r(ms);
    return r.ReadString().empty();
  } catch (const classlib::Exception&) {
    return true;  // the load refuses it
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (Start(), true);
  (void)started;
  if (!WithoutUnits(data, size)) return 0;
  classlib::TMemoryStream stream;
  if (size) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  script::TDCScripter s;
  s.SetLanguage("DelphiScript");
  s.OnError = [](script::TDCScripter*, const script::TExcepInfo&, int32_t, int32_t, bool& handled) { handled = false; };
  try {
    s.LoadCompiledFromStream(stream);
  } catch (const classlib::Exception&) {
    return 0;
  }
  // what loaded saves and loads again to the same bytes
  classlib::TMemoryStream again;
  s.SaveCompiledToStream(again);
  again.SetPosition(0);
  script::TDCScripter second;
  second.SetLanguage("DelphiScript");
  second.LoadCompiledFromStream(again);
  classlib::TMemoryStream third;
  second.SaveCompiledToStream(third);
  if (third.Bytes() != again.Bytes()) std::abort();

  auto* runner = dynamic_cast<script::TDelphiRunner*>(s.GetRunner());
  if (!runner || !runner->Program()) std::abort();
  for (const std::string& name : runner->Program()->Names())
    if (!Harmless(name)) return 0;
  if (runner->Program()->Evaluates()) return 0;
  platform::ClearStopRequest();
  gRunStarted = std::chrono::steady_clock::now().time_since_epoch().count();
  try {
    script::Variant result;
    s.CallFunction("", result);
  } catch (const std::exception&) {
  }
  gRunStarted = 0;
  platform::ClearStopRequest();
  return 0;
}
