#pragma once
// Parameter strings: the host's text form for process parameters and message attributes, name=value items
// separated by "|". The first "=" of an item splits it, later ones belong to the value; an item without "="
// is skipped; there is no escaping (EncodeParameterString protects a single value when a caller needs it).
// Names compare with the letters a-z folded; names are not unique and lookups find the first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/object.h"

namespace rtl {

class TParameter : public classlib::TObject {
  QL_DECLARE_CLASS(TParameter)
 public:
  // The name is kept as given, the value loses the characters up to blank at both ends.
  TParameter(std::string AName, std::string_view AValue);
  std::string Name;
  std::string Value;
};

class TParameterList : public classlib::TObject {
  QL_DECLARE_CLASS(TParameterList)
 public:
  TParameterList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  TParameter* Items(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }

  // Clears the list and parses the text (up to its first NUL); a nil text leaves the list empty.
  void SetState(const char* P);
  void SetState_FromString(std::string_view S);
  // Writes the text into a buffer of `capacity` bytes, NUL included; false (and an empty text when there is
  // room for one) when it does not fit.
  bool GetState(char* P, size_t capacity) const;
  // Name=Value items joined by "|"; an empty value is written as one blank.
  std::string GetState_ToString() const;

  // Trims the name; an empty trimmed name adds nothing. The value is stored trimmed.
  void SetState_AddParameter(std::string_view AName, std::string_view AValue);
  void SetState_AddParameterAsString(std::string_view AName, std::string_view Value);  // up to a NUL
  void SetState_AddParameterAsBoolean(std::string_view AName, bool Value);            // "True" / "False"
  void SetState_AddParameterAsInteger(std::string_view AName, int32_t Value);
  void SetState_AddParameterAsDouble(std::string_view AName, double Value);  // 15 digits, "." always

  void ClearAllParameters() { FItems.clear(); }
  TParameter* GetState_ParameterByName(std::string_view AName) const;
  bool SetState_RemoveByName(std::string_view AName);

  // A missing name gives False and leaves typed outputs unchanged (string outputs empty).
  bool GetState_ParameterAsString(std::string_view Name, std::string& Value) const;
  // Integers: decimal or "$" hexadecimal, and within the range of the output's type.
  bool GetState_ParameterAsLongInt(std::string_view Name, int32_t& Value) const;
  bool GetState_ParameterAsInteger(std::string_view Name, int32_t& Value) const;
  bool GetState_ParameterAsSmallInt(std::string_view Name, int16_t& Value) const;
  bool GetState_ParameterAsWord(std::string_view Name, uint16_t& Value) const;
  // A number in the "." notation with an optional exponent that fits a 32-bit float.
  bool GetState_ParameterAsReal(std::string_view Name, float& Value) const;
  // True when the name exists; a value that is no number raises EConvertError.
  bool GetState_ParameterAsDouble(std::string_view Name, double& Value) const;
  // Value := the value is "True" (case ignored); True when the name exists.
  bool GetState_ParameterAsBoolean(std::string_view Name, bool& Value) const;
  bool GetState_ParameterAsWordBool(std::string_view Name, int16_t& Value) const;  // -1 / 0

 private:
  std::vector<std::unique_ptr<TParameter>> FItems;
};

// ---- one parameter in a parameter text ----

// Value := the first parameter called Name; False for an empty text or a missing name. The last text read
// and its parsed form are kept, so that asking the same text for several names parses it once.
bool GetState_Parameter(std::string_view P, std::string_view Name, std::string& Value);
// The same into a caller's buffer of `capacity` bytes (an empty text is written first); False when Value is
// nil, the name is missing or the value does not fit.
bool GetState_ParameterPChar(const char* P, std::string_view Name, char* Value, size_t capacity);
// Sets the first parameter called Name to Value (trimmed), or appends it, and writes the text back.
void SetState_Parameter(std::string& P, std::string_view Name, std::string_view Value);
// The same on a buffer of `capacity` bytes; False, with P unchanged, when the new text does not fit.
bool SetState_ParameterPChar(char* P, size_t capacity, std::string_view Name, std::string_view Value);
// Removes the first parameter called Name and writes the text back.
void SetState_RemoveParameter(std::string& P, std::string_view Name);

// "|" becomes "[]", then "=" becomes "{}"; and back. Applied by callers to single values.
std::string EncodeParameterString(std::string_view S);
std::string DecodeParameterString(std::string_view S);

// How often the kept text has been parsed since start-up (for diagnostics), and releasing it (at shut-down).
int ParameterCacheParseCount();
void ClearParameterCache();

}  // namespace rtl
