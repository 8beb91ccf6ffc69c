#pragma once
// The progress bar's values and its chunk arithmetic, apart from painting. No Qt here.

namespace controls {

struct TProgressMetrics {
  int MarginX = 0, MarginY = 0;  // left/right and top/bottom
  int ChunkAcross = 0, ChunkAlong = 0, Gap = 0;
};

// Metrics by look: classic chunks are as thick as the bar less 4 and two thirds of that long with a gap of
// 2; the emulated look's chunks are 12 across and 10 along without gaps; the themed look takes the theme's
// chunk length and gap unless both are 0. A chunk is never shorter than one pixel.
TProgressMetrics ProgressMetrics(int look, bool vertical, int width, int height, int themeChunk = 0, int themeGap = 0);

// Chunks shown: 0 when Max = Min, else trunc(x + 1 - 1e-6) for x = (Position - Min) * L / ((Max - Min) *
// (chunk + gap)), never negative.
int ProgressChunkCount(int min, int max, int position, int length, int chunk, int gap);
// The filled length of a smooth bar: L when Max = Min, else round((Position - Min) * L / (Max - Min)).
int ProgressFilledLength(int min, int max, int position, int length);

class TProgressBarModel {
 public:
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  int Step = 10;
  void SetMin(int value);
  void SetMax(int value);
  void SetPosition(int value);

 private:
  void Clamp();
  int FMin = 0, FMax = 100, FPosition = 0;
};

}  // namespace controls
