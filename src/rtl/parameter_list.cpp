/*
 * Keeps named text values in a list that is read from and written to one "Name=Value|Name=Value"
 * string. The list splits that text into items; typed getters find an item by name and convert its
 * text at each call, and typed adders turn their value into text first. The free functions work on
 * the string itself: readers share one cached parse of the text read last, while writers parse
 * into a list of their own, change it and join it again. The cache compares the whole text, so a
 * changed string is parsed anew when next read.
 */
#include "rtl/parameter_list.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "classlib/sysutils.h"

namespace rtl {

QL_DEFINE_CLASS(TParameter, classlib::TObject)
QL_DEFINE_CLASS(TParameterList, classlib::TObject,
                [](classlib::TClass& c) { c.Factory = [] { return new TParameterList; }; })

using classlib::SameText;
using classlib::Trim;

namespace {

// A text ends at its first NUL, as a zero-terminated one does.
std::string_view UpToNul(std::string_view s) {
  size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

}  // namespace

// Only the value is trimmed here; SetState_AddParameter trims the name before it gets this far.
TParameter::TParameter(std::string AName, std::string_view AValue) : Name(std::move(AName)), Value(Trim(AValue)) {}

void TParameterList::SetState(const char* P) {
  // Tested first because a string_view cannot be built from a null pointer.
  if (!P) {
    ClearAllParameters();
    return;
  }
  SetState_FromString(P);
}

void TParameterList::SetState_FromString(std::string_view S) {
  // The list is emptied before S is read, so S must not point into this list's own items.
  ClearAllParameters();
  S = UpToNul(S);
  size_t itemStart = 0;
  bool expectName = true;
  std::string_view name;
  // Runs one step past the end so that the end closes the last item as a "|" would. In
  // "A=1|B=x=y|C" the first "=" ends the name and later ones belong to the value, giving B the
  // value "x=y"; "C" has no "=" and is dropped.
  for (size_t i = 0; i <= S.size(); ++i) {
    bool atEnd = i == S.size();
    char c = atEnd ? '\0' : S[i];
    if (c == '=' && expectName) {
      name = S.substr(itemStart, i - itemStart);
      itemStart = i + 1;
      expectName = false;
    } else if (c == '|' || atEnd) {
      if (!expectName) SetState_AddParameter(name, S.substr(itemStart, i - itemStart));
      itemStart = i + 1;
      expectName = true;
    }
  }
}

std::string TParameterList::GetState_ToString() const {
  std::string out;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) out += '|';
    out += FItems[i]->Name;
    out += '=';
    // An empty value is written as one blank, which the trim on reading turns back into an empty
    // value.
    out += FItems[i]->Value.empty() ? std::string(" ") : FItems[i]->Value;
  }
  return out;
}

namespace {
bool CopyToBuffer(std::string_view text, char* P, size_t capacity) {
  if (!P || capacity == 0) return false;
  // The capacity includes the closing NUL, so 4 bytes hold 3 characters. A longer text leaves an
  // empty buffer, never a shortened value.
  if (text.size() >= capacity) {
    P[0] = '\0';
    return false;
  }
  std::memcpy(P, text.data(), text.size());
  P[text.size()] = '\0';
  return true;
}
}  // namespace

bool TParameterList::GetState(char* P, size_t capacity) const { return CopyToBuffer(GetState_ToString(), P, capacity); }

// Names are not checked for duplicates; the lookup returns the first match, so a later item of the
// same name stays hidden while the earlier one exists.
void TParameterList::SetState_AddParameter(std::string_view AName, std::string_view AValue) {
  std::string name = Trim(AName);
  if (name.empty()) return;
  FItems.push_back(std::make_unique<TParameter>(std::move(name), AValue));
}

void TParameterList::SetState_AddParameterAsString(std::string_view AName, std::string_view Value) {
  // A NUL inside a value would end the whole joined text when it is read back, so the value is cut
  // there first.
  SetState_AddParameter(AName, UpToNul(Value));
}

void TParameterList::SetState_AddParameterAsBoolean(std::string_view AName, bool Value) {
  SetState_AddParameter(AName, Value ? "True" : "False");
}

void TParameterList::SetState_AddParameterAsInteger(std::string_view AName, int32_t Value) {
  SetState_AddParameter(AName, classlib::IntToStr(Value));
}

void TParameterList::SetState_AddParameterAsDouble(std::string_view AName, double Value) {
  SetState_AddParameter(AName, classlib::FloatToStr(Value));
}

// The list owns the returned item. The pointer survives further additions, since the items are
// held by unique_ptr, but not the item's removal.
TParameter* TParameterList::GetState_ParameterByName(std::string_view AName) const {
  for (const auto& p : FItems)
    if (SameText(p->Name, AName)) return p.get();
  return nullptr;
}

bool TParameterList::SetState_RemoveByName(std::string_view AName) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (SameText((*it)->Name, AName)) {
      // Returning at once matters, as erase invalidates the iterator. Only the first item of that
      // name goes.
      FItems.erase(it);
      return true;
    }
  return false;
}

bool TParameterList::GetState_ParameterAsString(std::string_view Name, std::string& Value) const {
  TParameter* p = GetState_ParameterByName(Name);
  // A missing name empties Value, whereas the numeric and boolean getters leave theirs as it was.
  Value = p ? Trim(p->Value) : std::string();
  return p != nullptr;
}

namespace {
// Any valid integer is taken; a 16-bit output keeps its low 16 bits (40000 is a Word's own value, -1 a
// Word's 65535), as an Integer assigned to a SmallInt or Word does.
template <class T>
bool ReadInteger(const TParameterList& list, std::string_view Name, T& Value) {
  TParameter* p = list.GetState_ParameterByName(Name);
  int32_t v = 0;
  if (!p || classlib::Val(p->Value, v) != 0) return false;
  Value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<uint32_t>(v)));
  return true;
}
}  // namespace

bool TParameterList::GetState_ParameterAsLongInt(std::string_view Name, int32_t& Value) const {
  return ReadInteger(*this, Name, Value);
}

bool TParameterList::GetState_ParameterAsInteger(std::string_view Name, int32_t& Value) const {
  return ReadInteger(*this, Name, Value);
}

bool TParameterList::GetState_ParameterAsSmallInt(std::string_view Name, int16_t& Value) const {
  return ReadInteger(*this, Name, Value);
}

bool TParameterList::GetState_ParameterAsWord(std::string_view Name, uint16_t& Value) const {
  return ReadInteger(*this, Name, Value);
}

bool TParameterList::GetState_ParameterAsReal(std::string_view Name, float& Value) const {
  TParameter* p = GetState_ParameterByName(Name);
  double d = 0;
  if (!p || classlib::Val(p->Value, d) != 0) return false;
  if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
  Value = static_cast<float>(d);
  return true;
}

bool TParameterList::GetState_ParameterAsDouble(std::string_view Name, double& Value) const {
  TParameter* p = GetState_ParameterByName(Name);
  if (!p) return false;
  Value = classlib::StrToFloat(p->Value);
  return true;
}

bool TParameterList::GetState_ParameterAsBoolean(std::string_view Name, bool& Value) const {
  TParameter* p = GetState_ParameterByName(Name);
  if (!p) return false;
  // Any text other than "True" counts as false, and the result is still true because the parameter
  // exists.
  Value = SameText(p->Value, "True");
  return true;
}

bool TParameterList::GetState_ParameterAsWordBool(std::string_view Name, int16_t& Value) const {
  bool b = false;
  if (!GetState_ParameterAsBoolean(Name, b)) return false;
  // True is -1, with all 16 bits set, and not 1.
  Value = b ? -1 : 0;
  return true;
}

// ---------------------------------------------------------------- the kept text

namespace {

// Text is the key to List and the two must change together. Valid tells a cache that was never
// filled from one holding an empty text.
struct TParameterCache {
  bool Valid = false;
  std::string Text;
  TParameterList List;
  int Parses = 0;
};

// Used from the host's main thread only, as every caller of these routines is.
TParameterCache& Cache() {
  static TParameterCache cache;
  return cache;
}

// The reference and the items found through it hold only until a different text is read, so
// callers copy the value out at once. Changing an item through it would leave List out of step
// with Text.
const TParameterList& ParsedCached(std::string_view P) {
  TParameterCache& c = Cache();
  if (!c.Valid || c.Text != P) {
    c.Text.assign(P);
    c.List.SetState_FromString(c.Text);
    c.Valid = true;
    ++c.Parses;
  }
  return c.List;
}

}  // namespace

bool GetState_Parameter(std::string_view P, std::string_view Name, std::string& Value) {
  // Cleared before the other arguments are read, so P and Name must not point into Value.
  Value.clear();
  P = UpToNul(P);
  if (P.empty()) return false;
  TParameter* p = ParsedCached(P).GetState_ParameterByName(Name);
  if (!p) return false;
  Value = p->Value;
  return true;
}

bool GetState_ParameterPChar(const char* P, std::string_view Name, char* Value, size_t capacity) {
  // Set up front so that a failure leaves an empty text in the buffer.
  if (Value && capacity > 0) Value[0] = '\0';
  if (!Value || !P || !*P) return false;
  TParameter* p = ParsedCached(P).GetState_ParameterByName(Name);
  return p && CopyToBuffer(p->Value, Value, capacity);
}

namespace {
// Changes an existing item in place and adds a new one at the end. Setting "B" to "2" in "A=1|b=5"
// gives "A=1|b=2": position and spelling of the name stay. Parts without "=" are lost in the
// rejoin.
std::string WithParameter(std::string_view P, std::string_view Name, std::string_view Value) {
  TParameterList list;
  list.SetState_FromString(P);
  if (TParameter* p = list.GetState_ParameterByName(Name))
    p->Value = Trim(Value);
  else
    list.SetState_AddParameter(Name, Value);
  return list.GetState_ToString();
}
}  // namespace

void SetState_Parameter(std::string& P, std::string_view Name, std::string_view Value) {
  // The result is complete before P is assigned, so Name and Value may point into P.
  P = WithParameter(P, Name, Value);
}

bool SetState_ParameterPChar(char* P, size_t capacity, std::string_view Name, std::string_view Value) {
  if (!P || capacity == 0) return false;
  // strnlen keeps the read within the buffer even when no NUL is found there.
  std::string text = WithParameter(std::string_view(P, strnlen(P, capacity)), Name, Value);
  // Checked here although CopyToBuffer checks too, because that one would blank P; this way a text
  // that does not fit leaves P unchanged.
  if (text.size() >= capacity) return false;
  return CopyToBuffer(text, P, capacity);
}

void SetState_RemoveParameter(std::string& P, std::string_view Name) {
  TParameterList list;
  list.SetState_FromString(P);
  list.SetState_RemoveByName(Name);
  P = list.GetState_ToString();
}

// Keeps "|" and "=" inside a value from being taken as separators: "a|b=c" becomes "a[]b{}c". To
// come back unchanged, the text must hold no "[]" or "{}" of its own.
std::string EncodeParameterString(std::string_view S) {
  using classlib::StringReplace;
  return StringReplace(StringReplace(S, "|", "[]", classlib::rfReplaceAll), "=", "{}", classlib::rfReplaceAll);
}

std::string DecodeParameterString(std::string_view S) {
  using classlib::StringReplace;
  return StringReplace(StringReplace(S, "[]", "|", classlib::rfReplaceAll), "{}", "=", classlib::rfReplaceAll);
}

int ParameterCacheParseCount() { return Cache().Parses; }

// Parses is not reset, so the count runs on across a clear.
void ClearParameterCache() {
  TParameterCache& c = Cache();
  c.Valid = false;
  c.Text.clear();
  c.List.ClearAllParameters();
}

}  // namespace rtl
