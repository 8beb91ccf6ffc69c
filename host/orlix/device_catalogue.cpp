/*
 * Reads a sectioned text of categories, groups, devices and families into four maps and answers
 * lookups from them. Load reads a whole file and hands it to Parse, which replaces the earlier
 * contents and throws at the first line it does not accept. Links between sections are kept as
 * plain text and are not checked, so a device may name a family that has no section. Pointers
 * returned by lookups refer into the maps and do not outlast the next Parse.
 */
#include "host/orlix/device_catalogue.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "classlib/sysutils.h"
#include "host/stub/project_file.h"

namespace host {

QL_DEFINE_CLASS(EDeviceCatalogueError, Exception)

namespace {

// Gives errors the form file:line: reason, as in "devices.ini:12: unknown key Foo". It never
// returns, so the code after a call can rely on the check having passed.
[[noreturn]] void Refuse(const std::string& file, int line, const std::string& what) {
  throw EDeviceCatalogueError(file + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

// The maps are cleared before reading starts, so text that is refused halfway leaves only the
// sections read up to that point.
void TDeviceCatalogue::Parse(std::string_view text, const std::string& fileName) {
  FCategories.clear();
  FGroups.clear();
  FDevices.clear();
  FFamilies.clear();
  enum { skNone, skCategory, skGroup, skDevice, skFamily } kind = skNone;
  std::string name;
  int lineNo = 0;
  // The <= lets a last line without a newline end the loop normally. For "a\n" the second pass
  // sees an empty line at position 2, skips it and leaves start at 3.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = classlib::Trim(line);
    // Comments take whole lines only. A ';' or '#' later in a line is part of the value.
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      // The last ']' closes the header, so a name may contain brackets, and whatever follows it is
      // ignored. "[Device A]" gives the word Device and the name A.
      const size_t close = trimmed.rfind(']');
      if (close == std::string::npos) Refuse(fileName, lineNo, "section header without ']'");
      const std::string header = trimmed.substr(1, close - 1);
      const size_t blank = header.find(' ');
      const std::string word = header.substr(0, blank);
      name = blank == std::string::npos ? "" : classlib::Trim(header.substr(blank + 1));
      // Every section needs a name, so a known word standing alone, such as [Device], is refused
      // too.
      if (name.empty()) Refuse(fileName, lineNo, "unknown section [" + header + "]");
      bool fresh = false;
      if (word == "Category") {
        kind = skCategory;
        fresh = FCategories.emplace(name, "").second;
      } else if (word == "Group") {
        kind = skGroup;
        fresh = FGroups.emplace(name, "").second;
      } else if (word == "Device") {
        kind = skDevice;
        TCatalogueDevice d;
        d.Name = name;
        fresh = FDevices.emplace(name, d).second;
      } else if (word == "Family") {
        kind = skFamily;
        TCatalogueFamily f;
        f.Name = name;
        // Keyed in upper case, so "Max" and "MAX" are one family and giving both counts as a
        // repeat. Name keeps the spelling of the file.
        fresh = FFamilies.emplace(classlib::UpperCase(name), f).second;
      } else {
        Refuse(fileName, lineNo, "unknown section [" + header + "]");
      }
      if (!fresh) Refuse(fileName, lineNo, "section [" + header + "] given twice");
      continue;
    }
    // Searches the untrimmed line, so spaces around the value reach UnescapeProjectText. The first
    // '=' separates, and later ones belong to the value.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) Refuse(fileName, lineNo, "neither a section nor a key: " + trimmed);
    const std::string key = classlib::Trim(line.substr(0, eq));
    const std::string value = UnescapeProjectText(line.substr(eq + 1));
    if (kind == skCategory && key == "Groups") {
      // A key repeated within one section overwrites the earlier value without an error, unlike a
      // repeated section.
      FCategories[name] = value;
    } else if (kind == skGroup && key == "Devices") {
      FGroups[name] = value;
    } else if (kind == skDevice) {
      // The header has already created this entry, so the lookup finds it and adds nothing.
      TCatalogueDevice& d = FDevices[name];
      if (key == "Vendor")
        d.Vendor = value;
      else if (key == "Family")
        d.Family = value;
      else if (key == "DisplayName")
        d.DisplayName = value;
      else if (key == "Toolchain")
        d.Toolchain = value;
      else if (key == "Target")
        d.Target = value;
      else if (key == "Package")
        d.Package = value;
      else if (key == "SpeedGrade")
        d.SpeedGrade = value;
      else if (key == "Information" && (value == "yes" || value == "no"))
        d.Information = value == "yes";
      else if (key == "Information")
        Refuse(fileName, lineNo, "Information must be yes or no, not '" + value + "'");
      else
        Refuse(fileName, lineNo, "unknown key " + key);
    } else if (kind == skFamily) {
      // Must use the same upper-case key as the header did, or the values would land in a second,
      // nameless entry.
      TCatalogueFamily& f = FFamilies[classlib::UpperCase(name)];
      static const char* const texts[] = {"NameUsedByVendor",        "OptimizationFlag", "ConfigurationSchemeFlag",
                                          "ConfigurationDeviceFlag", "SVFSpeed",         "DesignerFamilyName"};
      // Receives the converted count. A number such as -1 converts but fails the range test, and
      // so ends in the same refusal as text that is no number.
      int32_t number = 0;
      if (std::find(std::begin(texts), std::end(texts), key) != std::end(texts))
        f.Strings[key] = value;
      else if (key == "ND_ActiveDisengage" && (value == "True" || value == "False"))
        f.Booleans[key] = value == "True";
      else if (key == "ND_ActiveDisengage")
        Refuse(fileName, lineNo, "ND_ActiveDisengage must be True or False, not '" + value + "'");
      else if (key == "ND_ProgramBitsToIgnore" && classlib::TryStrToInt(value, number) && number >= 0)
        f.Integers[key] = number;
      else if (key == "ND_ProgramBitsToIgnore")
        Refuse(fileName, lineNo, "ND_ProgramBitsToIgnore must be a count, not '" + value + "'");
      else
        Refuse(fileName, lineNo, "unknown key " + key);
    } else if (kind == skNone) {
      Refuse(fileName, lineNo, "key " + key + " outside a section");
    } else {
      Refuse(fileName, lineNo, "unknown key " + key);
    }
  }
}

// A file that cannot be opened throws before Parse runs, so the earlier contents stay in place.
void TDeviceCatalogue::Load(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EDeviceCatalogueError(fileName + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  Parse(text.str(), fileName);
}

// Finds a family in any letter case, and gives nullptr for one that has no section.
const TCatalogueFamily* TDeviceCatalogue::Family(const std::string& name) const {
  auto it = FFamilies.find(classlib::UpperCase(name));
  return it == FFamilies.end() ? nullptr : &it->second;
}

// An unknown category and one without a Groups key both give an empty text, so the caller cannot
// tell them apart.
std::string TDeviceCatalogue::CategoryGroups(const std::string& category) const {
  auto it = FCategories.find(category);
  return it == FCategories.end() ? "" : it->second;
}

std::string TDeviceCatalogue::GroupDevices(const std::string& group) const {
  auto it = FGroups.find(group);
  return it == FGroups.end() ? "" : it->second;
}

const TCatalogueDevice* TDeviceCatalogue::Device(const std::string& name) const {
  auto it = FDevices.find(name);
  return it == FDevices.end() ? nullptr : &it->second;
}

}  // namespace host
