/*
 * Keeps option values as sections of key and value text, in memory or mirrored to an INI-style
 * file. Calls that name a section pass it through MapSectionName and work on TIniData inside
 * Guarded, which hands the outcome back as an HRESULT. TIniData loads the file once, on
 * construction, and answers reads from memory; its changes end in Changed, which rewrites the
 * whole file when there is one. Text is escaped on writing and unescaped on loading, so a line
 * break inside a value does not split its line.
 */
#include "toolchain/option_storage_dummy.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "classlib/exception.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/line_text.h"
#include "rtl/string_utils.h"

namespace toolchain {

QL_DEFINE_CLASS(TOptionStorageDummy, classlib::TInterfacedObject)

// Sections of keys in the order they were written; names compared with case ignored, as INI files do.
class TIniData {
 public:
  TIniData(bool fileBacked, std::string fileName) : FFileBacked(fileBacked), FFileName(std::move(fileName)) {
    if (FFileBacked) Load();
  }

  const std::string& FileName() const { return FFileName; }

  bool SectionExists(const std::string& section) const { return Find(section) != nullptr; }

  // The first matching key wins, which matters because a loaded file can hold the same key twice.
  // A key stored with an empty value gives the empty string, not the default.
  std::string Read(const std::string& section, const std::string& key, const std::string& def) const {
    if (const Section* s = Find(section))
      for (const auto& [k, v] : s->Keys)
        if (classlib::SameText(k, key)) return v;
    return def;
  }

  void Write(const std::string& section, const std::string& key, const std::string& value) {
    Section& s = FindOrAdd(section);
    // An existing key is updated in place, so it keeps its position and its spelling: writing
    // "PATH" over "Path" changes the value only.
    for (auto& [k, v] : s.Keys)
      if (classlib::SameText(k, key)) {
        v = value;
        return Changed();
      }
    s.Keys.emplace_back(key, value);
    Changed();
  }

  void DeleteKey(const std::string& section, const std::string& key) {
    if (Section* s = Find(section)) {
      // Removes every match, duplicates from the file included. The section itself stays, even
      // without keys, so SectionExists still answers true.
      std::erase_if(s->Keys, [&](const auto& kv) { return classlib::SameText(kv.first, key); });
      Changed();
    }
  }

  void EraseSection(const std::string& section) {
    std::erase_if(FSections, [&](const Section& s) { return classlib::SameText(s.Name, section); });
    Changed();
  }

  std::string SectionText(const std::string& section) const {
    // The separator precedes each pair but the first, so A=1 and B=2 give "A=1\nB=2" without a
    // final break. A missing section and one without keys both give empty text.
    std::string text;
    if (const Section* s = Find(section))
      for (const auto& [k, v] : s->Keys)
        text += (text.empty() ? "" : "\n") + rtl::EscapeLineText(k) + "=" + rtl::EscapeLineText(v);
    return text;
  }

 private:
  struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;
  };

  const Section* Find(const std::string& name) const {
    for (const auto& s : FSections)
      if (classlib::SameText(s.Name, name)) return &s;
    return nullptr;
  }
  Section* Find(const std::string& name) { return const_cast<Section*>(std::as_const(*this).Find(name)); }
  Section& FindOrAdd(const std::string& name) {
    if (Section* s = Find(name)) return *s;
    // Growing the vector can move the sections, so a reference or pointer from an earlier call
    // must not be used after this.
    FSections.push_back({name, {}});
    return FSections.back();
  }

  // "[section]" lines and "key=value" lines; "\\", "\n" and "\r" stand for a backslash and the line breaks.
  static std::string Escape(const std::string& s) { return rtl::EscapeLineText(s); }
  static std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) {
        char n = s[++i];
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
      } else {
        out += s[i];
      }
    }
    return out;
  }

  void Load() {
    std::string text;
    try {
      classlib::TFileStream f(FFileName, classlib::fmOpenRead);
      text = f.ReadString(f.Size());
    } catch (const classlib::EFOpenError&) {
      return;  // a new file
    }
    classlib::TStringList lines;
    lines.SetText(text);
    Section* current = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
      std::string line = lines[i];
      if (line.empty()) continue;
      if (line.front() == '[' && line.find(']') != std::string::npos) {
        // The last bracket closes the name, so "[a]b]" names the section "a]b". A name met again
        // continues the earlier section.
        current = &FindOrAdd(Unescape(line.substr(1, line.rfind(']') - 1)));
      } else if (current) {
        // Split at the first '=' and before unescaping: "a=b=c" gives key "a" and value "b=c", and
        // a line without '=' is a key with an empty value. Lines ahead of the first section are
        // dropped.
        size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? line : line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        current->Keys.emplace_back(Unescape(key), Unescape(value));
      }
    }
  }

  void Changed() {
    if (!FFileBacked) return;
    std::string text;
    for (const auto& s : FSections) {
      text += "[" + Escape(s.Name) + "]\n";
      for (const auto& [k, v] : s.Keys) text += Escape(k) + "=" + Escape(v) + "\n";
    }
    // Written beside the file and renamed over it, so that a failed write loses nothing.
    std::string temp = FFileName + ".tmp";
    {
      classlib::TFileStream f(temp, classlib::fmCreate);
      f.WriteString(text);
    }
    if (std::rename(temp.c_str(), FFileName.c_str()) != 0) classlib::RaiseLastOSError();
  }

  bool FFileBacked;
  std::string FFileName;
  std::vector<Section> FSections;
};

TOptionStorageDummy::TOptionStorageDummy(bool fileBacked, const std::string& fileName)
    : FIni(std::make_unique<TIniData>(fileBacked, fileBacked ? fileName : "c:\\some_nonexistennt_data.ini")) {}

// Defined here, where TIniData is complete, because unique_ptr needs the full type to delete it.
TOptionStorageDummy::~TOptionStorageDummy() = default;

template <class F>
classlib::HRESULT TOptionStorageDummy::Guarded(F&& f) {
  return classlib::SafeCall(std::forward<F>(f));
}

classlib::HRESULT TOptionStorageDummy::AddExternalParameter(const std::string& ASection, const std::string& AName,
                                                            const std::string& AValue) {
  return Guarded([&] { FIni->Write(MapSectionName(ASection), AName, AValue); });
}

classlib::HRESULT TOptionStorageDummy::ClearExternalParameters(const std::string& ASection) {
  return Guarded([&] { FIni->EraseSection(MapSectionName(ASection)); });
}

classlib::HRESULT TOptionStorageDummy::GetExternalParameterValue(const std::string& ASection, const std::string& AName,
                                                                 const std::string& DefaultValue,
                                                                 std::string& Result) {
  Result.clear();
  // Unquoting applies to the default too, not just to a stored value. Result was cleared
  // beforehand, so it stays empty when reading throws.
  return Guarded([&] { Result = rtl::UnQuote(FIni->Read(MapSectionName(ASection), AName, DefaultValue)); });
}

classlib::HRESULT TOptionStorageDummy::DeleteExternalParameter(const std::string& ASection, const std::string& AName) {
  return Guarded([&] { FIni->DeleteKey(MapSectionName(ASection), AName); });
}

classlib::HRESULT TOptionStorageDummy::GetSectionText(const std::string& ASection, std::string& Result) {
  Result.clear();
  return Guarded([&] { Result = FIni->SectionText(MapSectionName(ASection)); });
}

classlib::HRESULT TOptionStorageDummy::SectionExists(const std::string& ASection, bool& Result) {
  Result = false;
  return Guarded([&] { Result = FIni->SectionExists(MapSectionName(ASection)); });
}

classlib::HRESULT TOptionStorageDummy::GetFileName(std::string& Result) {
  Result = FIni->FileName();
  return classlib::S_OK;
}

// Updates are not batched: each change made between BeginUpdate and EndUpdate still writes a
// backing file at once.
classlib::HRESULT TOptionStorageDummy::BeginUpdate() { return classlib::S_OK; }

classlib::HRESULT TOptionStorageDummy::EndUpdate() { return classlib::S_OK; }

classlib::HRESULT TOptionStorageDummy::ModifyExternalParameter(const std::string& ASection, const std::string& AName,
                                                               const std::string& ANewValue) {
  return Guarded([&] {
    std::string section = MapSectionName(ASection);
    // Compares the raw stored text, quotes included. An absent key reads as empty, so setting it
    // to "" creates nothing.
    if (FIni->Read(section, AName, "") == ANewValue) return;
    // Deleting first clears duplicates and moves the key to the end of its section.
    FIni->DeleteKey(section, AName);
    FIni->Write(section, AName, ANewValue);
  });
}

classlib::IPtr<TOptionStorageDummy> NewMemoryOptionStorage() {
  return classlib::MakeInterfaced<TOptionStorageDummy>(false, "c:\\non_existent_data_file.txt");
}

}  // namespace toolchain
