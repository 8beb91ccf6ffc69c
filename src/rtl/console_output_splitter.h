#pragma once
// How a console tool's output becomes lines for the user: the bytes are cut into pieces, and each piece
// either starts a new output line or continues (replaces) the current one.
//
// - CR ends a piece; LF ends a piece too (unless it follows a CR) and marks the next piece as a new line;
//   so LF, CR LF and CR all end a line, and a lone CR lets a progress counter rewrite its line.
// - 257 characters without a line end are delivered as a piece of their own that starts a new line; it is
//   marked as cut, as its line goes on in the next piece.
// - A piece that starts with "File:" or ends with "file Not found" is held back and put, followed by ": ",
//   in front of the next piece, which is trimmed (at its start only when its line goes on); a held piece
//   with nothing after it is delivered by itself at the end. Only a whole line is held back: a line longer
//   than the limit is delivered as its pieces, which join into the line as the tool wrote it.
// - At the end the text left over is delivered, even when it is empty.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rtl {

class TConsoleOutputSplitter {
 public:
  static constexpr size_t cMaxPiece = 257;
  // newLine: the piece starts a new output line (else it continues the current one). cut: the piece ended
  // at the length limit, not at a line end: the line goes on in the next piece, which is delivered as a new
  // line all the same (a reader that wants whole lines joins the two).
  using TDeliver = std::function<void(const std::string& piece, bool newLine, bool cut)>;

  explicit TConsoleOutputSplitter(TDeliver deliver) : FDeliver(std::move(deliver)) {}

  void Feed(std::string_view bytes);
  // Delivers what is left and starts afresh.
  void Finish();

 private:
  void Deliver(bool atEnd, bool cut = false);
  void Emit(std::string piece, bool cut = false);

  TDeliver FDeliver;
  std::string FBuffer;
  std::string FPending;
  bool FHasPending = false;
  bool FNewLine = true;
  bool FAfterCR = false;
  bool FInLongLine = false;  // the last piece was cut: the next one goes on with its line
};

}  // namespace rtl
