#include "host/qhost/terminal_text.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace qhost {

namespace {

// The length of the well-formed UTF-8 sequence at Text[I] (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
size_t SequenceLength(std::string_view Text, size_t I) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(Text[I + k]); };
  const unsigned char lead = b(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (I + length > Text.size()) return 0;
  if (b(1) < low || b(1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (b(k) < 0x80 || b(k) > 0xBF) return 0;
  return length;
}

void AppendEscape(std::string& Out, const char* Form, unsigned Value) {
  char text[8];
  std::snprintf(text, sizeof text, Form, Value);
  Out += text;
}

}  // namespace

std::string TerminalText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c == '\r') {
      // A line break, as Windows texts and message boxes write it (CR LF, or CR alone): it ends the line
      // here too, and can no longer take the cursor back over what the line showed.
      if (i + 1 == Text.size() || Text[i + 1] != '\n') out += '\n';
      ++i;
      continue;
    }
    if (c < 0x80) {
      if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
        AppendEscape(out, "\\x%02X", c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t length = SequenceLength(Text, i);
    if (length == 0) {
      AppendEscape(out, "\\x%02X", c);
      ++i;
    } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(Text[i + 1]) < 0xA0) {
      AppendEscape(out, "\\u%04X", static_cast<unsigned char>(Text[i + 1]));  // a C1 control
      i += 2;
    } else {
      out.append(Text.substr(i, length));
      i += length;
    }
  }
  return out;
}

size_t IncompleteUtf8Tail(std::string_view Text) {
  // A lead byte among the last three whose sequence runs past the end, with only continuation bytes after it.
  for (size_t back = 1; back <= 3 && back <= Text.size(); ++back) {
    const auto c = static_cast<unsigned char>(Text[Text.size() - back]);
    if (c >= 0x80 && c <= 0xBF) continue;
    const size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return needed > back ? back : 0;
  }
  return 0;
}

TEscapingBuffer::~TEscapingBuffer() { Forward(true); }

void TEscapingBuffer::Forward(bool All) {
  size_t keep = All ? 0 : IncompleteUtf8Tail(FPending);
  // a CR waits for what follows it: with an LF it is one line break
  if (!All && keep == 0 && !FPending.empty() && FPending.back() == '\r') keep = 1;
  if (FPending.size() == keep) return;
  const std::string out = TerminalText(std::string_view(FPending).substr(0, FPending.size() - keep));
  FTarget->sputn(out.data(), static_cast<std::streamsize>(out.size()));
  FPending.erase(0, FPending.size() - keep);
}

TEscapingBuffer::int_type TEscapingBuffer::overflow(int_type C) {
  if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
  FPending.push_back(traits_type::to_char_type(C));
  if (C == '\n' || FPending.size() >= 4096) Forward(false);
  return C;
}

std::streamsize TEscapingBuffer::xsputn(const char* S, std::streamsize N) {
  FPending.append(S, static_cast<size_t>(N));
  if (std::memchr(S, '\n', static_cast<size_t>(N)) || FPending.size() >= 4096) Forward(false);
  return N;
}

int TEscapingBuffer::sync() {
  Forward(false);
  return FTarget->pubsync();
}

TTerminalEdge::TTerminalEdge()
    : FOut(std::cout.rdbuf()), FErr(std::cerr.rdbuf()), FOutEscaping(FOut), FErrEscaping(FErr) {
  std::cout.rdbuf(&FOutEscaping);
  std::cerr.rdbuf(&FErrEscaping);
}

TTerminalEdge::~TTerminalEdge() {
  std::cout.flush();
  std::cerr.flush();
  FOutEscaping.Forward(true);
  FErrEscaping.Forward(true);
  std::cout.rdbuf(FOut);
  std::cerr.rdbuf(FErr);
}

void WriteControls(std::ostream& Out, std::string_view Controls) {
  if (auto* escaping = dynamic_cast<TEscapingBuffer*>(Out.rdbuf())) {
    escaping->Forward(true);
    escaping->Target()->sputn(Controls.data(), static_cast<std::streamsize>(Controls.size()));
    return;
  }
  Out.write(Controls.data(), static_cast<std::streamsize>(Controls.size()));
}

}  // namespace qhost
