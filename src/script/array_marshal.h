#pragma once
// Arrays handed to native routines. A script's variant array (one dimension) becomes, for the call only:
//  - an open array (codes from tcOpenArrayBase): a block of elements in their C form and the high index,
//    passed as two arguments (TOpenArrayArg natively);
//  - a dynamic array (codes from tcDynArrayBase): the address of the first element of a block whose 16-byte
//    header ends with the element count as a 64-bit integer (nil for an empty array);
//  - an array of const (tcArrayOfConst): a block of TVarRec cells and the high index, as an open array.
// Element C forms: ordinals, chars and small sets by their width, Boolean one byte 0/1, Single float,
// Double and TDateTime double, Extended long double, Currency and Comp int64, texts const char* (a copy
// held for the call), classes TObject*, interfaces IInterface*; an open array of Variant holds copies of
// the values (no dynamic array does). Every block is owned by the call's
// scratch and sized from the script's array, so nothing outlives the call or lies past the high index.

#include <cstdint>

#include "script/registry.h"

namespace script {

struct TOpenArrayArg {
  void* Data = nullptr;
  int32_t High = -1;
};

// Cell kinds of an array of const.
enum TVarRecType : uint8_t {
  vtInteger = 0, vtBoolean = 1, vtChar = 2, vtExtended = 3, vtString = 4, vtPointer = 5, vtPChar = 6,
  vtObject = 7, vtClass = 8, vtWideChar = 9, vtPWideChar = 10, vtAnsiString = 11, vtCurrency = 12,
  vtVariant = 13, vtInterface = 14, vtWideString = 15, vtInt64 = 16,
};

// One cell: the value (or the address of a value held for the call) in the first eight bytes, the kind
// behind it. Integers and Booleans are held in place; extended, currency and 64-bit values and texts by
// address.
struct TVarRec {
  union {
    int32_t VInteger;
    uint8_t VBoolean;
    long double* VExtended;
    int64_t* VCurrency;
    int64_t* VInt64;
    const char* VAnsiString;
    TObject* VObject;
    void* VPointer;
  };
  uint8_t VType;
};
static_assert(sizeof(TVarRec) == 16, "a cell is sixteen bytes");

// The code of an open array of the element type, or of a dynamic array of it; registered on first use.
int32_t OpenArrayTypeCode(const TTypeInfo* element);
int32_t DynArrayTypeCode(const TTypeInfo* element);

bool IsOpenArrayCode(int32_t code);
bool IsDynArrayCode(int32_t code);
// Open arrays and arrays of const: the parameters that travel as block and high index.
bool TravelsAsBlockAndHigh(const TParamType& t);

// The C form's size of an element type; 0 for a type no array may hold.
size_t ArrayElementSize(const TTypeInfo& element);

// dst receives a TOpenArrayArg (open array, array of const) or a void* (dynamic array). A value that is
// not a one-dimensional array, or an element of a type no array may hold, raises "Parameter type mismatch".
void ArrayToNative(const TParamType& t, const Variant& v, void* dst, TMarshalScratch& scratch);

// After the call, a var open array or dynamic array: its elements as the routine left them are stored
// back into the script's array, which keeps its bounds.
void ArrayBack(const TParamType& t, const void* native, Variant& target);

}  // namespace script
