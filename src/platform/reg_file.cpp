/*
 * Reads a registry import file into a list of actions and applies that list to the stored hives.
 * ParseRegFile brings the content to UTF-8, then goes through it line by line: a key line sets the
 * root and key that the value lines below it belong to, and the first fault raises with its line
 * number. ImportRegFile parses the whole text before it changes a hive, so a malformed file
 * changes nothing. It then makes one hive update per root named in the file, keeping the file's
 * order within that root.
 */
#include "platform/reg_file.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "classlib/sysutils.h"
#include "classlib/utf16.h"

namespace platform {

namespace {

// The UTF-16LE text of a file written with its byte-order mark, as UTF-8.
std::string Utf16LeToUtf8(std::string_view bytes) {
  // Two bytes make one unit, low byte first: 41 00 gives 0x0041. The casts to unsigned char keep a
  // byte such as 0xE9 from being sign-extended into the high half.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return classlib::Utf16ToUtf8(units);
}

// The result is a view into s and lives no longer than s. A carriage return is dropped at the end
// only, where a CRLF line leaves it after getline.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Case is ignored; root is written only when a name matches.
bool RootFromName(std::string_view name, TRootKey& root) {
  for (TRootKey r : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    if (classlib::SameText(std::string(name), RootKeyName(r))) {
      root = r;
      return true;
    }
  return false;
}

// A quoted text at s[pos]; pos moves past the closing quote. False when it is not closed.
bool ReadQuoted(std::string_view s, size_t& pos, std::string& text) {
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  text.clear();
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return true;
    if (c == '\\' && pos < s.size()) c = s[pos++];
    text += c;
  }
  return false;
}

}  // namespace

std::vector<TRegFileAction> ParseRegFile(std::string_view content, const std::string& fileName) {
  std::string text;
  // The byte-order mark is cut off in both cases, since the header line is compared exactly and
  // would not match with the mark before it.
  if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
      static_cast<unsigned char>(content[1]) == 0xFE)
    text = Utf16LeToUtf8(content.substr(2));
  else if (content.size() >= 3 && content.substr(0, 3) == "\xEF\xBB\xBF")
    text = std::string(content.substr(3));
  else
    text = std::string(content);

  std::vector<TRegFileAction> actions;
  int lineNo = 0;
  // Captures lineNo by reference, so a message names the line being read at the time of the
  // failure.
  auto fail = [&](const std::string& what) {
    throw ERegistryException("Malformed registry import file \"" + fileName + "\", line " + std::to_string(lineNo) +
                             ": " + what);
  };
  bool headerSeen = false;
  bool haveKey = false;  // values belong to the last created key
  TRootKey root = HKEY_CURRENT_USER;
  std::string key;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string_view line = Trimmed(raw);
    // This comes before the header check, so blank lines and comments may also stand above the
    // header.
    if (line.empty() || line.front() == ';') continue;
    // The store keeps one line per value: a carriage return inside a line cannot be kept.
    if (line.find('\r') != std::string_view::npos) fail("a carriage return inside a line");
    if (!headerSeen) {
      if (line != "REGEDIT4" && line != "Windows Registry Editor Version 5.00") fail("not a registry import file");
      headerSeen = true;
      continue;
    }
    if (line.front() == '[') {
      // A lone "[" fails here, so the line has at least two characters when its size less 2 is
      // taken below.
      if (line.back() != ']') fail("a key line must end with \"]\"");
      std::string_view path = line.substr(1, line.size() - 2);
      bool remove = !path.empty() && path.front() == '-';
      if (remove) path.remove_prefix(1);
      // For [-HKEY_CURRENT_USER\Software\X] the minus is already gone: the root name ends at the
      // first backslash and Software\X is the key. Without a backslash the whole path is the root
      // name and the key stays empty, which is refused below.
      size_t sep = path.find('\\');
      std::string_view rootName = path.substr(0, sep);
      if (!RootFromName(rootName, root)) fail("unknown root key \"" + std::string(rootName) + "\"");
      key = NormalizeKeyPath(sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1));
      if (key.empty()) fail("a root key itself cannot be created or deleted");
      TRegFileAction a;
      a.Kind = remove ? TRegFileAction::akDeleteKey : TRegFileAction::akCreateKey;
      a.Root = root;
      a.Key = key;
      actions.push_back(std::move(a));
      // After a deleted key there is no key for values to belong to, so a value line is refused
      // until the next created key.
      haveKey = !remove;
      continue;
    }
    if (!haveKey) fail("a value outside a key");
    TRegFileAction a;
    a.Root = root;
    a.Key = key;
    size_t pos = 0;
    // @ leaves the name empty, which stands for the default value. A quoted empty name is
    // therefore refused below instead of meaning the same.
    if (line.front() == '@') {
      pos = 1;
    } else if (!ReadQuoted(line, pos, a.Value.Name)) {
      fail("a value name must be @ or quoted");
    } else if (a.Value.Name.empty()) {
      fail("an empty value name");
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') fail("\"=\" expected after the value name");
    std::string_view data = Trimmed(line.substr(pos + 1));
    // Only a bare minus deletes; "-" in quotes is an ordinary text.
    if (data == "-") {
      a.Kind = TRegFileAction::akDeleteValue;
    } else if (!data.empty() && data.front() == '"') {
      size_t p = 0;
      // The data is already trimmed, so the closing quote must be its last character; even a
      // comment after it is refused.
      if (!ReadQuoted(data, p, a.Value.Text) || p != data.size()) fail("unterminated or trailing text after a string");
      // The store would read such a text back as a number.
      if (a.Value.Text.rfind("dword:", 0) == 0) fail("a text beginning with \"dword:\" cannot be stored");
      a.Kind = TRegFileAction::akSetValue;
      // More than six characters means at least one follows the prefix; a bare dword: ends up as
      // unsupported data.
      a.Value.DataType = rdString;
    } else if (data.size() > 6 && classlib::SameText(std::string(data.substr(0, 6)), "dword:")) {
      std::string_view digits = data.substr(6);
      if (digits.empty() || digits.size() > 8) fail("a dword takes one to eight hexadecimal digits");
      uint32_t v = 0;
      for (char c : digits) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) fail("a dword takes one to eight hexadecimal digits");
        // Each digit moves the earlier ones up four bits, so 1F gives 1 and then 31. Eight digits
        // fill the 32 bits exactly, and FFFFFFFF is stored as -1.
        v = v << 4 | static_cast<uint32_t>(d);
      }
      a.Kind = TRegFileAction::akSetValue;
      a.Value.DataType = rdInteger;
      a.Value.Integer = static_cast<int32_t>(v);
    } else {
      fail("unsupported value data \"" + std::string(data.substr(0, 20)) + "\"");
    }
    actions.push_back(std::move(a));
  }
  if (!headerSeen) {
    lineNo = lineNo == 0 ? 1 : lineNo;
    fail("not a registry import file");
  }
  return actions;
}

void ImportRegFile(const std::string& fileName) {
  // Binary mode hands the bytes over unchanged, which the UTF-16 decoding depends on.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw ERegistryException("Cannot open registry import file \"" + fileName + "\"");
  std::ostringstream ss;
  ss << in.rdbuf();
  std::vector<TRegFileAction> actions = ParseRegFile(ss.str(), fileName);
  for (TRootKey root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    bool touched = false;
    for (const auto& a : actions) touched = touched || a.Root == root;
    // A root that the file does not mention is neither loaded nor rewritten.
    if (!touched) continue;
    UpdateRegistryHive(root, [&](TRegHive& hive) {
      for (const auto& a : actions) {
        if (a.Root != root) continue;
        switch (a.Kind) {
          case TRegFileAction::akCreateKey:
            hive.AddKey(a.Key);
            break;
          case TRegFileAction::akDeleteKey:
            hive.DeleteKey(a.Key);
            break;
          case TRegFileAction::akSetValue: {
            // The key was created by an earlier action of the same file, so AddKey is relied on to
            // hand back an existing key.
            TRegKey& k = hive.AddKey(a.Key);
            // An existing value keeps its place and the spelling of its name; type, text and
            // number are all replaced, so nothing of the old type stays behind.
            if (TRegValue* v = k.FindValue(a.Value.Name)) {
              v->DataType = a.Value.DataType;
              v->Text = a.Value.Text;
              v->Integer = a.Value.Integer;
            } else {
              k.Values.push_back(a.Value);
            }
            break;
          }
          case TRegFileAction::akDeleteValue:
            if (TRegKey* k = hive.FindKey(a.Key)) {
              auto& vs = k->Values;
              for (auto it = vs.begin(); it != vs.end(); ++it)
                if (classlib::SameText(it->Name, a.Value.Name)) {
                  // The erase invalidates the iterator, so the loop must be left at once. A
                  // missing key or value is no error.
                  vs.erase(it);
                  break;
                }
            }
            break;
        }
      }
      return true;
    });
  }
}

}  // namespace platform
