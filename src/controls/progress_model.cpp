/*
 * Turns a bar's look, size and position into chunk sizes, chunk counts and filled lengths, and
 * keeps the model's position inside its range. The chunk and gap from ProgressMetrics are what
 * ProgressChunkCount expects. Each setter clamps at once, so the range must be set before the
 * position: with the initial maximum of 100, SetPosition(150) followed by SetMax(200) leaves 100.
 */
#include "controls/progress_model.h"

#include <algorithm>
#include <cmath>

#include "classlib/sysutils.h"

namespace controls {

TProgressMetrics ProgressMetrics(int look, bool vertical, int width, int height, int themeChunk, int themeGap) {
  TProgressMetrics m;
  if (look == 0) {
    m.MarginX = m.MarginY = 2;
    int c = (vertical ? width : height) - 4;
    m.ChunkAcross = c;
    // A horizontal bar 20 high gives c = 16 and a chunk round(32 / 3) = 11 long.
    m.ChunkAlong = static_cast<int>(classlib::Round(2.0 * c / 3));
    m.Gap = 2;
  } else {
    m.MarginX = vertical ? 3 : 4;
    m.MarginY = vertical ? 4 : 3;
    m.ChunkAcross = 12;
    m.ChunkAlong = 10;
    m.Gap = 0;
    if (look == 2 && (themeChunk != 0 || themeGap != 0)) {
      m.ChunkAlong = themeChunk;
      m.Gap = themeGap;
    }
  }
  // A bar too thin for its margins must not give a chunk of no (or negative) length.
  m.ChunkAlong = std::max(1, m.ChunkAlong);
  m.Gap = std::max(0, m.Gap);
  return m;
}

int ProgressChunkCount(int min, int max, int position, int length, int chunk, int gap) {
  if (max == min) return 0;
  double step = static_cast<double>(max - min) * std::max(1, chunk + gap);
  double x = static_cast<double>(position - min) * std::max(0, length) / step;
  // Any started chunk counts whole. For 0 to 100, length 100, chunk 10 and no gap, position 50
  // gives x = 5 and 5 chunks, position 51 gives x = 5.1 and 6.
  return std::max(0, static_cast<int>(std::trunc(x + 1 - 1e-6)));
}

int ProgressFilledLength(int min, int max, int position, int length) {
  length = std::max(0, length);
  if (max == min) return length;
  return std::clamp(static_cast<int>(classlib::Round(static_cast<double>(position - min) * length / (max - min))), 0, length);
}

void TProgressBarModel::Clamp() {
  // With both bounds 0 the position is kept as given.
  if (FMin == 0 && FMax == 0) return;
  // The bounds are ordered first because std::clamp needs low <= high and Min may exceed Max.
  FPosition = std::clamp(FPosition, std::min(FMin, FMax), std::max(FMin, FMax));
}

void TProgressBarModel::SetMin(int value) {
  FMin = value;
  Clamp();
}

void TProgressBarModel::SetMax(int value) {
  FMax = value;
  Clamp();
}

void TProgressBarModel::SetPosition(int value) {
  FPosition = value;
  Clamp();
}

}  // namespace controls
