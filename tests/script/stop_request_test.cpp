// A stop asked for by the host ends a running script at its next loop turn or call, with the script error
// "Script stopped" at that place; no try block of the script keeps it going.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop_request.h"
#include "script/scripter.h"

using namespace script;

namespace {

struct TStopCase {
  const char* Name;
  const char* Body;  // the statements of procedure P, all on line 3 of the script
};

// Every kind of jump back that a loop compiles to, and the try block that must not catch the stop.
const TStopCase kEndlessLoops[] = {
    {"while", "X := 0; while True do X := X + 1;"},
    {"while with a compare", "X := 0; while X >= 0 do X := (X + 1) mod 1000;"},
    {"repeat", "repeat X := X + 1; until False;"},
    {"repeat with a compare", "X := 0; repeat X := (X + 1) mod 1000; until X < 0;"},
    {"for inside while", "while True do for I := 1 to 10 do X := X + I;"},
    {"for downto inside repeat", "repeat for I := 10 downto 1 do X := X - I; until False;"},
    {"try except inside while", "while True do try X := X div 0; except X := 0; end;"},
    {"try finally inside while", "while True do try X := X + 1; finally X := 0; end;"},
    // the loop's body one update of a two-index element: its turns run without leaving it
    {"for of element updates",
     "I := 1; J := 1; M[0, 1] := 0; M[1, 0] := 0; "
     "for K := 1 to 2000000000 do M[I, J] := (M[I - 1, J] + M[I, J - 1] + K) and 4095;"},
    // the jump back taken where the loop's element read decides it
    {"repeat until an element", "I := 1; F[1] := False; repeat X := X + 1; until F[I];"},
};

struct TRun {
  std::vector<std::string> Errors;
  std::vector<int32_t> Lines;
};

TRun RunP(const std::string& body) {
  TRun run;
  TDCScripter s;
  s.SetLanguage("DelphiScript");
  s.SetScriptText("var M: array[0..2, 0..2] of Integer; F: array[0..2] of Boolean; X, I, J, K;\nprocedure P;\nbegin " + body +
                  "\nend;\nfunction Q: Integer;\nbegin\n  Result := 7;\nend;\n");
  s.OnError = [&](TDCScripter*, const TExcepInfo& info, int32_t, int32_t line, bool& handled) {
    run.Errors.push_back(info.Description);
    run.Lines.push_back(line);
    handled = false;
  };
  Variant r;
  s.CallFunction("P", r);
  // a request taken back leaves the engine as it was
  platform::ClearStopRequest();
  s.CallFunction("Q", r);
  EXPECT_EQ(r.AsInteger(), 7) << body;
  return run;
}

TEST(StopRequest, EndsEveryKindOfEndlessLoopWithAScriptError) {
  for (const TStopCase& c : kEndlessLoops) {
    // The request comes from another thread while the loop runs (or before it starts: then its first
    // turn ends it); either way the loop ends.
    std::thread requester([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      platform::RequestStop();
    });
    TRun run = RunP(c.Body);
    requester.join();
    platform::ClearStopRequest();
    ASSERT_EQ(run.Errors.size(), 1u) << c.Name;
    EXPECT_EQ(run.Errors[0], "Script stopped") << c.Name;
    EXPECT_EQ(run.Lines[0], 3) << c.Name;
  }
}

TEST(StopRequest, EndsTheRunAtACallAndRunsNothingWithoutALoopOrCall) {
  // With the request standing, straight code runs to its end; a call is where it stops.
  platform::RequestStop();
  TRun straight = RunP("X := 1; if X > 0 then X := 2;");
  EXPECT_TRUE(straight.Errors.empty());

  platform::RequestStop();
  TRun call = RunP("X := Q;");
  ASSERT_EQ(call.Errors.size(), 1u);
  EXPECT_EQ(call.Errors[0], "Script stopped");
  EXPECT_EQ(call.Lines[0], 3);
  platform::ClearStopRequest();
}

}  // namespace
