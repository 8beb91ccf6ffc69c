/*
 * Turns the text of a chain description into device specs, in the order of their [Device]
 * sections. LoadChainFile reads the file and hands its text to ParseChainFile, which works line by
 * line: a section header starts a new device, and the key=value lines after it fill that device.
 * ReadHex, ReadInt and HexToBits check the values, and the first bad line ends the parse with
 * EChainFileError. Required keys are checked once the whole text is read, so keys may come in any
 * order.
 */
#include "host/chain/chain_file.h"

#include <charconv>
#include <sstream>

#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "host/chain/device_models.h"
#include "host/stub/project_file.h"

namespace host {

QL_DEFINE_CLASS(EChainFileError, Exception)

namespace {

// Takes the whole text or refuses it: an empty string, trailing characters or a value above Max
// give false. The 0x prefix is optional, and a bare "0x" is refused because the prefix is dropped
// only when something follows it.
bool ReadHex(const std::string& Text, uint64_t Max, uint64_t& Value) {
  std::string_view s = Text;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), Value, 16);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && Value <= Max;
}

bool ReadInt(const std::string& Text, int32_t Min, int32_t Max, int32_t& Value) {
  auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return !Text.empty() && ec == std::errc() && end == Text.data() + Text.size() && Value >= Min && Value <= Max;
}

// Expands each digit to four bits, highest first, then fits the string to Length: "1F" at 5
// becomes 00011111 and loses its leading zeros to give 11111, "5" at 6 gives 000101, and "2" at 1
// clears Ok because 10 needs two bits. A 0x prefix is refused here.
std::string HexToBits(const std::string& Hex, int32_t Length, bool& Ok) {
  std::string bits;
  Ok = !Hex.empty();
  for (char c : Hex) {
    int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : std::isxdigit(static_cast<unsigned char>(c)) ? (std::toupper(c) - 'A' + 10)
                                                           : -1;
    if (v < 0) Ok = false;
    for (int b = 3; b >= 0; --b) bits += (v >> b & 1) ? '1' : '0';
  }
  // Leading zeros beyond the length may go; a one beyond it does not fit.
  while (static_cast<int32_t>(bits.size()) > Length && bits[0] == '0') bits.erase(0, 1);
  if (static_cast<int32_t>(bits.size()) > Length) Ok = false;
  return std::string(static_cast<size_t>(std::max<int32_t>(0, Length - static_cast<int32_t>(bits.size()))), '0') + bits;
}

}  // namespace

std::vector<TChainDeviceSpec> ParseChainFile(const std::string& Text, const std::string& FileName) {
  std::vector<TChainDeviceSpec> devices;
  // Header line of each device, index for index with devices, so that a missing key found at the
  // end can still name a line.
  std::vector<int> sectionLines;
  std::istringstream in(Text);
  std::string line;
  int number = 0;
  auto fail = [&](int at, const std::string& what) {
    throw EChainFileError(FileName + ":" + std::to_string(at) + ": " + what);
  };
  // Presence is kept in flags because an IdCode of 0 is accepted as a value.
  std::vector<bool> hasId, hasIr;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = classlib::Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      size_t close = trimmed.rfind(']');
      std::string name = close == std::string::npos ? std::string() : trimmed.substr(1, close - 1);
      if (name != "Device") fail(number, "unknown section [" + name + "]");
      devices.emplace_back();
      sectionLines.push_back(number);
      hasId.push_back(false);
      hasIr.push_back(false);
      continue;
    }
    size_t eq = trimmed.find('=');
    if (eq == std::string::npos) fail(number, "a line without \"=\"");
    // fail throws, so devices.back() below has a device to return.
    if (devices.empty()) fail(number, "a key outside a [Device] section");
    std::string key = classlib::Trim(trimmed.substr(0, eq));
    std::string value = UnescapeProjectText(classlib::Trim(trimmed.substr(eq + 1)));
    TChainDeviceSpec& d = devices.back();
    uint64_t hex = 0;
    if (key == "Name") {
      d.Name = value;
    } else if (key == "IdCode") {
      if (!ReadHex(value, 0xFFFFFFFFu, hex)) fail(number, "IdCode is not a 32-bit hexadecimal value: " + value);
      d.IdCode = static_cast<uint32_t>(hex);
      hasId.back() = true;
    } else if (key == "IRLength") {
      if (!ReadInt(value, 1, 32, d.IRLength)) fail(number, "IRLength is not a number from 1 to 32: " + value);
      hasIr.back() = true;
    } else if (key == "IdCodeInstruction") {
      if (!ReadHex(value, 0xFFFFFFFFu, hex)) fail(number, "IdCodeInstruction is not hexadecimal: " + value);
      d.IdCodeInstruction = static_cast<uint32_t>(hex);
    } else if (key.rfind("Register.", 0) == 0) {
      if (!ReadHex(key.substr(9), 0xFFFFFFFFu, hex)) fail(number, "the register opcode is not hexadecimal: " + key);
      std::istringstream fields(value);
      std::string length, capture, mismatch, extra;
      fields >> length >> capture >> mismatch >> extra;
      TRegisterSpec r;
      // The length is read first because the capture is padded to it: "8 1 2" gives the bits
      // 00000001 and two mismatches.
      bool ok = ReadInt(length, 1, 1 << 20, r.Length);
      if (ok) r.Capture = HexToBits(capture, r.Length, ok);
      if (ok && !mismatch.empty()) ok = ReadInt(mismatch, 0, 1 << 20, r.MismatchCount);
      if (!ok || !extra.empty()) fail(number, "a register reads LENGTH CAPTURE [MISMATCHES]: " + value);
      d.Registers[static_cast<uint32_t>(hex)] = r;
    } else if (key.rfind("Parameter.", 0) == 0 && key.size() > 10) {
      d.Parameters.emplace_back(key.substr(10), value);
    } else {
      // Keys not matched above go to the device model, whose exceptions are raised again with the
      // file and line in front.
      bool known = false;
      try {
        known = ReadModelKey(d.Model, key, value);
      } catch (const classlib::Exception& e) {
        fail(number, e.Message());
      }
      if (!known) fail(number, "unknown key " + key);
    }
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].Name.empty()) fail(sectionLines[i], "the device has no Name");
    if (!hasId[i]) fail(sectionLines[i], "the device has no IdCode");
    if (!hasIr[i]) fail(sectionLines[i], "the device has no IRLength");
  }
  if (devices.empty()) throw EChainFileError(FileName + ": no [Device] section");
  return devices;
}

std::vector<TChainDeviceSpec> LoadChainFile(const std::string& FileName) {
  return ParseChainFile(
      classlib::ReadRegularFileAs<EChainFileError>(FileName, [&] { return FileName + ": cannot be read"; }), FileName);
}

}  // namespace host
