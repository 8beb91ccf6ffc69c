#pragma once
// What qhost writes to the terminal comes from outside as often as not: a server's answers, a compiler's
// messages, the names and contents of files. A control character in such text could move the cursor,
// rewrite the window's title or hide what was written before, so everything that reaches standard output
// and standard error goes through one escaping routine; only qhost's own progress bar writes controls.

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace qhost {

// Text as it may go to a terminal: LF and TAB stay, a CR (alone or before an LF) is a line break and
// becomes one LF; every other control character (C0, DEL, and the C1
// controls U+0080 to U+009F) and every byte that is no part of a well-formed UTF-8 sequence is written
// "\xNN" (C1 controls "\u00NN"); a backslash stays as it is.
std::string TerminalText(std::string_view Text);

// How many bytes at the end of Text begin a UTF-8 sequence that is not complete yet (0 to 3).
size_t IncompleteUtf8Tail(std::string_view Text);

// A stream buffer that escapes what is written through it (TerminalText) and passes it on to Target,
// line by line; an incomplete UTF-8 sequence waits for the rest of its bytes.
class TEscapingBuffer : public std::streambuf {
 public:
  explicit TEscapingBuffer(std::streambuf* Target) : FTarget(Target) {}
  ~TEscapingBuffer() override;
  std::streambuf* Target() const { return FTarget; }
  // Passes on everything written so far.
  void Forward(bool All);

 protected:
  int_type overflow(int_type C) override;
  std::streamsize xsputn(const char* S, std::streamsize N) override;
  int sync() override;

 private:
  std::streambuf* FTarget;
  std::string FPending;
};

// For its life, std::cout and std::cerr write through escaping buffers.
class TTerminalEdge {
 public:
  TTerminalEdge();
  ~TTerminalEdge();
  TTerminalEdge(const TTerminalEdge&) = delete;
  TTerminalEdge& operator=(const TTerminalEdge&) = delete;

 private:
  std::streambuf* FOut;
  std::streambuf* FErr;
  TEscapingBuffer FOutEscaping;
  TEscapingBuffer FErrEscaping;
};

// Writes Controls (qhost's own terminal controls) to Out unescaped, after what Out holds already.
void WriteControls(std::ostream& Out, std::string_view Controls);

}  // namespace qhost
