#include "rtl/console_output_splitter.h"

#include "classlib/sysutils.h"

namespace rtl {

namespace {

bool IsHeldBack(std::string_view piece) { return piece.starts_with("File:") || piece.ends_with("file Not found"); }

}  // namespace

void TConsoleOutputSplitter::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      if (!FAfterCR) Deliver(false);
      FNewLine = true;
      FAfterCR = false;
    } else if (c == '\r') {
      Deliver(false);
      FAfterCR = true;
    } else {
      FAfterCR = false;
      FBuffer += c;
      if (FBuffer.size() >= cMaxPiece) {
        FNewLine = true;
        Deliver(false, true);
      }
    }
  }
}

void TConsoleOutputSplitter::Finish() {
  if (FBuffer.empty() && FHasPending) {
    // A held piece with nothing after it stands for itself.
    FHasPending = false;
    Emit(std::move(FPending));
  } else {
    Deliver(true);
  }
  FBuffer.clear();
  FPending.clear();
  FHasPending = false;
  FNewLine = true;
  FAfterCR = false;
  FInLongLine = false;
}

void TConsoleOutputSplitter::Deliver(bool atEnd, bool cut) {
  std::string piece;
  piece.swap(FBuffer);
  // Only a whole line is held back: the pieces of a longer one are joined again as the tool wrote them.
  const bool whole = !cut && !FInLongLine;
  FInLongLine = cut;
  if (whole && IsHeldBack(piece)) {
    if (!atEnd) {
      FPending = std::move(piece);
      FHasPending = true;
      return;
    }
    // The last piece is itself held back: the earlier one is replaced as always, and it goes out alone.
    FHasPending = false;
    Emit(std::move(piece));
    return;
  }
  if (FHasPending) {
    // A piece whose line goes on keeps its end: its blanks are inside the line.
    piece = FPending + ": " + (cut ? classlib::TrimLeft(piece) : classlib::Trim(piece));
    FHasPending = false;
    FPending.clear();
  }
  Emit(std::move(piece), cut);
}

void TConsoleOutputSplitter::Emit(std::string piece, bool cut) {
  bool newLine = FNewLine;
  FNewLine = false;
  if (FDeliver) FDeliver(piece, newLine, cut);
}

}  // namespace rtl
