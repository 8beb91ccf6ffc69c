#pragma once
// TEMPORARY: the few host-layer routines this library needs before the rtl branches land. Removed at the
// merge of `found` and `host`; nothing here is meant to stay.

#include <string>
#include <unordered_map>

#include "classlib/classlib.h"
#include "classlib/object.h"
#include "classlib/sysutils.h"

namespace rtl {

inline void ShowError(const std::string& text, const std::string& caption = "") {
  classlib::MessageBox(caption.empty() ? "Error" : caption, text, classlib::mtError, classlib::mbOK, classlib::mrOk);
}
inline void ShowWarning(const std::string& text, const std::string& caption = "") {
  classlib::MessageBox(caption.empty() ? "Warning" : caption, text, classlib::mtWarning, classlib::mbOK,
                       classlib::mrOk);
}
inline std::string UnQuote(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

class THashStringList {
 public:
  explicit THashStringList(bool caseSensitive) : FCaseSensitive(caseSensitive) {}
  void AddObject(const std::string& s, classlib::TObject* obj) { FMap.emplace(Key(s), obj); }
  classlib::TObject* Find(const std::string& s) const {
    auto it = FMap.find(Key(s));
    return it == FMap.end() ? nullptr : it->second;
  }
  bool Exists(const std::string& s) const { return FMap.count(Key(s)) != 0; }
  void Clear() { FMap.clear(); }

 private:
  std::string Key(const std::string& s) const { return FCaseSensitive ? s : classlib::UpperCase(s); }
  bool FCaseSensitive;
  std::unordered_map<std::string, classlib::TObject*> FMap;
};

}  // namespace rtl
