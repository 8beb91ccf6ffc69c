#pragma once
// Type descriptions for the registration interface: what a parameter, a result, a property or a field of a
// registered routine is, so that script values can be converted to native values and back (registry.h).
// The typed binding layer (binding.h) derives them from C++ types; external procedures (declared in script
// text) name them through a table of type names.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "classlib/object.h"

namespace script {

enum class TTypeKind : uint8_t {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
  tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};
enum TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// One parameter of a procedural type: flags bit 0 = var (by reference), bit 1 = const, bit 5 = out.
struct TMethodParamDesc {
  uint8_t Flags = 0;
  std::string Name;
  std::string TypeName;
};

struct TTypeInfo {
  TTypeKind Kind = TTypeKind::tkUnknown;
  std::string Name;
  // ordinals, enumerations (IsBoolean for Boolean), and the base type of sets
  TOrdType OrdType = otSLong;
  bool IsBoolean = false;
  int32_t MinValue = 0;
  int32_t MaxValue = 0;
  // floats
  TFloatType FloatType = ftDouble;
  // classes
  const classlib::TClass* ClassType = nullptr;
  // interfaces
  bool HasGuid = false;
  classlib::TGUID Guid{};
  const TTypeInfo* ParentInterface = nullptr;
  // procedural (method) types
  uint8_t MethodKind = 0;  // 0 procedure, 1 function
  std::vector<TMethodParamDesc> Params;
  std::string ResultTypeName;
  // dynamic arrays
  const TTypeInfo* ElementType = nullptr;

  // A set's native size in bytes: the bytes that its base range covers, 3 taken as 4.
  int32_t SetSize() const;
  // A set whose base spans at most 32 values is held as a 32-bit mask; any larger one as bytes.
  bool IsSmallSet() const { return Kind == TTypeKind::tkSet && MaxValue - MinValue <= 31; }
};

// The standard types.
namespace types {
extern const TTypeInfo ShortInt, Byte, SmallInt, Word, Integer, Cardinal, Boolean, LongBool, Char, WideChar,
    Single, Double, Extended, Comp, Currency, TDateTime, ShortString, String, WideString, Variant, OleVariant,
    TObject, IInterface, IDispatch, Int64;
}

// An element of a routine's parameter-type array: a type description or a small code.
constexpr int32_t tcPChar = 1;         // pointer to NUL-terminated 8-bit text
constexpr int32_t tcPWideChar = 2;     // pointer to NUL-terminated 16-bit text
constexpr int32_t tcDouble = 3;        // 8-byte float
constexpr int32_t tcUntyped = 4;       // untyped var or const
constexpr int32_t tcArrayOfConst = 5;  // open array of tagged values
constexpr int32_t tcPointer = 6;       // untyped pointer
constexpr int32_t tcOpenArrayBase = 1000;
constexpr int32_t tcDynArrayBase = 33001;

struct TParamType {
  const TTypeInfo* Info = nullptr;
  int32_t Code = 0;
  TParamType() = default;
  TParamType(const TTypeInfo* info) : Info(info) {}  // NOLINT: a type description stands for itself
  TParamType(const TTypeInfo& info) : Info(&info) {}  // NOLINT
  TParamType(int32_t code) : Code(code) {}  // NOLINT: a small code
  bool IsNone() const { return !Info && Code == 0; }
};

}  // namespace script
