/*
 * Builds, encodes and decodes address text byte by byte, and turns a mail request into an argument
 * list for LaunchProgram. BuildURL encodes nothing itself, so parts that need it have to go
 * through URLEncode first.
 */
#include "rtl/web_addresses.h"

#include <cstring>

#include "rtl/system_utils.h"

namespace rtl {

std::string BuildURL(const std::string& Protocol, const std::string& Target, const std::string& Parameters) {
  std::string url;
  if (!Protocol.empty()) url = Protocol + "://";
  url += Target;
  if (!Parameters.empty()) url += "?" + Parameters;
  return url;
}

std::string URLEncode(const std::string& psSrc) {
  static const char kReserved[] = " <>\"#%{}|^~[]`;?@=&+*/";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : psSrc) {
    // The unsigned value keeps bytes above 127 from giving a negative index into kHex. "/" is 0x2F
    // and becomes "%2F"; a blank becomes "%20", not "+".
    auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126 || std::strchr(kReserved, ch)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string URLDecode(const std::string& psSrc) {
  std::string out;
  for (size_t i = 0; i < psSrc.size(); ++i) {
    char c = psSrc[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // The escape takes the two characters after it, whatever they are.
      int hi = i + 1 < psSrc.size() ? HexValue(psSrc[i + 1]) : -1;
      int lo = i + 2 < psSrc.size() ? HexValue(psSrc[i + 2]) : -1;
      // "%41" gives 4 * 16 + 1 = 65, the letter A. Zero stands for both a malformed escape and
      // "%00", so neither adds anything.
      int code = hi >= 0 && lo >= 0 ? hi * 16 + lo : 0;
      if (code >= 1) out += static_cast<char>(code);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void SendEmail(const std::string& AnAddress, const std::string& ASubject, const std::string& AMessageBody,
               const std::vector<std::string>& AttachedFiles) {
  // An address the composer would read as a switch could change what it does.
  if (AnAddress.empty() || AnAddress[0] == '-') return;
  // Each element reaches the composer as one argument without a shell, so blanks and quotes in the
  // subject or body need no escaping.
  std::vector<std::string> argv = {"xdg-email", "--utf8", "--subject", ASubject, "--body", AMessageBody};
  for (const auto& file : AttachedFiles)
    if (!file.empty()) {
      argv.push_back("--attach");
      argv.push_back(file);
    }
  argv.push_back(AnAddress);
  LaunchProgram(argv);
}

}  // namespace rtl
