#include "diagnostics.h"

#include <cerrno>
#include <unistd.h>

namespace zvt {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string Quoted(std::string_view name) {
  std::string s;
  s.reserve(name.size() + 2);
  s += '\'';
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) {
      // A control character would be taken by the terminal (a NUL shows nothing, an ESC begins a sequence)
      // or, as a line break, would cut the one-line diagnostic: written as qhost writes it, "\xNN".
      static const char kHex[] = "0123456789ABCDEF";
      s += "\\x";
      s += kHex[u >> 4];
      s += kHex[u & 15];
    } else {
      s += c;
    }
  }
  s += '\'';
  return s;
}

uint32_t TOutput::AddFileName(std::string name) {
  FFileNames.push_back(std::move(name));
  return static_cast<uint32_t>(FFileNames.size() - 1);
}

void TOutput::Write(std::string_view text) {
  FBuffer.append(text);
  if (FBuffer.size() >= 64 * 1024) Flush();
}

void TOutput::Flush() {
  if (FBuffer.empty()) return;
  WriteAll(FOut, FBuffer);
  FBuffer.clear();
}

void TOutput::Diagnostic(std::string_view word, TLocation where, std::string_view text) {
  ++FDiagnostics;
  Flush();
  std::string line = "zvt ";
  line += word;
  line += ':';
  if (where.Line != 0 && where.File < FFileNames.size()) {
    // The executor reads the file name between matching quotes; a name holding a double quote gets single ones.
    const std::string& file = FFileNames[where.File];
    char quote = file.find('"') == std::string::npos ? '"' : '\'';
    line += " [";
    line += quote;
    line += file;
    line += quote;
    line += ' ';
    line += std::to_string(where.Line);
    line += ']';
  }
  line += ' ';
  line += text;
  line += '\n';
  WriteAll(FErr, line);
}

}  // namespace zvt
