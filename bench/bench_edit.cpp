// The single-line edit with a long value, as an option row's editor holds it: opening the editor (the text
// set, all of it selected, the caret at the end), End from the start of the text, and a key typed at the end
// (with its Backspace, so that the length stays). Each at 500 and 5,000 characters: what a key costs should
// not grow with the length of the text beyond copying it, since only the part that shows is measured.
//
// Widths come from a measuring function that costs what a font's does: one step per character of the run
// (a proportional table, so that runs of different characters measure differently).
#include <benchmark/benchmark.h>

#include <string>

#include "controls/edit_model.h"

namespace {

using controls::TXPEditModel;

int CharWidth(char16_t c) { return c == u'i' || c == u'l' ? 3 : c == u'm' || c == u'w' ? 11 : 7; }

int MeasureRun(std::u16string_view s) {
  int w = 0;
  for (char16_t c : s) w += CharWidth(c);
  return w;
}

std::u16string Value(int length) {
  static const char16_t kWords[] = u"-DNAME=value -Iinclude/folder -Wall -mthumb ";
  std::u16string s;
  while (static_cast<int>(s.size()) < length) s += kWords;
  s.resize(static_cast<size_t>(length));
  return s;
}

// An edit as wide as an option row's value (about 250 pixels of text).
void Wire(TXPEditModel& m) {
  m.MeasureWidth = MeasureRun;
  m.UsableWidth = 250;
}

void BM_OpenEditor(benchmark::State& state) {
  const std::u16string text = Value(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TXPEditModel m;
    Wire(m);
    m.SetText(text);
    m.SelectAll();
    benchmark::DoNotOptimize(m.FirstVisible());
  }
}

void BM_EndFromTheStart(benchmark::State& state) {
  TXPEditModel m;
  Wire(m);
  m.SetText(Value(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    m.KeyDown(controls::vkHome, 0);
    m.KeyDown(controls::vkEnd, 0);
    benchmark::DoNotOptimize(m.FirstVisible());
  }
}

void BM_KeyTypedAtTheEnd(benchmark::State& state) {
  TXPEditModel m;
  Wire(m);
  m.SetText(Value(static_cast<int>(state.range(0))));
  m.KeyDown(controls::vkEnd, 0);
  for (auto _ : state) {
    m.KeyPress(u'x');
    m.KeyPress(u'\b');
    benchmark::DoNotOptimize(m.FirstVisible());
  }
}

BENCHMARK(BM_OpenEditor)->Arg(500)->Arg(5000);
BENCHMARK(BM_EndFromTheStart)->Arg(500)->Arg(5000);
BENCHMARK(BM_KeyTypedAtTheEnd)->Arg(500)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
