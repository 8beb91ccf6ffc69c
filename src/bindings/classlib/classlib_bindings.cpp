#include "bindings/classlib/classlib_bindings.h"

#include <algorithm>
#include <cmath>

#include "bindings/classlib/pointer_list.h"
#include "bindings/table.h"
#include "classlib/component.h"
#include "classlib/date_time.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/stream.h"
#include "classlib/sysutils.h"
#include "platform/atomic_file.h"
#include "script/comp_wrapper.h"

namespace bindings {

namespace {

using classlib::TComponent;
using classlib::TFileStream;
using classlib::TMemoryStream;
using classlib::TObject;
using classlib::TStream;
using classlib::TStringList;
using classlib::TStrings;
using classlib::TStringStream;
using script::TVarRec;
using script::Variant;

// StrToInt64's kind (or a LongWord): the routines that have an Int64 form take it whole.
bool IsWideInteger(const Variant& v) { return v.VType() == script::varInt64 || v.VType() == script::varLongWord; }

std::string FormatArray(const std::string& format, const script::bind::TArrayOfConst& args) {
  std::vector<classlib::TFormatArg> values;
  for (size_t i = 0; i < args.size(); ++i) {
    const TVarRec& cell = args[i];
    switch (cell.VType) {
      case script::vtInteger: values.emplace_back(cell.VInteger); break;
      case script::vtInt64: values.emplace_back(static_cast<long long>(*cell.VInt64)); break;
      case script::vtExtended: values.emplace_back(static_cast<double>(*cell.VExtended)); break;
      case script::vtCurrency: values.emplace_back(static_cast<double>(*cell.VCurrency) / 10000.0); break;
      case script::vtAnsiString: values.emplace_back(std::string(cell.VAnsiString ? cell.VAnsiString : "")); break;
      case script::vtChar: values.emplace_back(static_cast<char>(cell.VInteger)); break;
      case script::vtPointer:
      case script::vtObject: values.emplace_back(static_cast<const void*>(cell.VPointer)); break;
      default:
        // as in Pascal, a Boolean (or anything without a text form) is no Format argument
        throw classlib::EConvertError("Format '" + format + "' invalid or incompatible with argument");
    }
  }
  return classlib::FormatV(format, values);
}

// Only what the script made goes at its Free: a list of the global object or a host object is still used
// by its owner.
void FreeScriptObject(TObject* object) {
  if (!script::ScriptOwnsObject(object))
    throw classlib::Exception("Free refused: the script did not create this " + object->ClassName());
  delete object;
}

classlib::TDuplicates Duplicates(int32_t value) {
  if (value < classlib::dupIgnore || value > classlib::dupError)
    throw classlib::Exception("Duplicates: " + std::to_string(value) + " is no dupIgnore, dupAccept or dupError");
  return static_cast<classlib::TDuplicates>(value);
}

classlib::TFloatFormat FloatFormat(int32_t value) {
  if (value < classlib::ffGeneral || value > classlib::ffNumber)
    throw classlib::Exception("FloatToStrF: " + std::to_string(value) + " is no ffGeneral, ffExponent, ffFixed or ffNumber");
  return static_cast<classlib::TFloatFormat>(value);
}

// A date-time of the years 1 to 9999 (from 1 January 0001 to the end of 31 December 9999); anything else,
// a NaN among them, has no date to decode.
bool IsDateTime(double value) { return value >= -693593.0 && value < 2958466.0; }

double Decodable(double value, const char* routine) {
  if (!IsDateTime(value))
    throw classlib::EConvertError(std::string(routine) + ": " + classlib::FloatToStr(value) +
                                  " is no date and time of the years 1 to 9999");
  return value;
}

// A byte count or position of a stream, as scripts give it: a whole number from 0 up.
int64_t StreamCount(double value, const char* routine) {
  if (!(value >= 0) || value > 9007199254740992.0 || value != std::trunc(value))
    throw classlib::Exception(std::string(routine) + ": " + classlib::FloatToStr(value) + " is no byte count");
  return static_cast<int64_t>(value);
}

// A seek's offset from its origin: a whole number, of either sign.
int64_t StreamOffset(double value) {
  if (!(std::fabs(value) <= 9007199254740992.0) || value != std::trunc(value))
    throw classlib::Exception("Seek: " + classlib::FloatToStr(value) + " is no byte offset");
  return static_cast<int64_t>(value);
}

classlib::TSeekOrigin SeekOrigin(int32_t value) {
  if (value < classlib::soBeginning || value > classlib::soEnd)
    throw classlib::Exception("Seek: " + std::to_string(value) + " is no soBeginning, soCurrent or soEnd");
  return static_cast<classlib::TSeekOrigin>(value);
}

TComponent* ComponentAt(TComponent* owner, int32_t index) {
  if (index < 0 || index >= owner->ComponentCount())
    throw classlib::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return owner->Components(index);
}

// Only what the script made changes its owner: a form's component belongs to the form. An owner never
// comes to own itself, nor one of those that own it (the one would free the other twice).
void InsertScriptComponent(TComponent* owner, TComponent* component) {
  TComponent& c = Required(component, "InsertComponent");
  if (!script::ScriptOwnsObject(&c))
    throw classlib::Exception("InsertComponent refused: the script did not create this " + c.ClassName());
  for (TComponent* o = owner; o; o = o->Owner())
    if (o == &c) throw classlib::Exception("InsertComponent refused: a component cannot own itself or its owner");
  owner->InsertComponent(&c);
}

void RemoveScriptComponent(TComponent* owner, TComponent* component) {
  TComponent& c = Required(component, "RemoveComponent");
  if (!script::ScriptOwnsObject(&c))
    throw classlib::Exception("RemoveComponent refused: the script did not create this " + c.ClassName());
  owner->RemoveComponent(&c);
}

}  // namespace

void RegisterSysUtilsBindings() {
  QB_UNIT(SysUtils)
#include "bindings/classlib/sysutils.def"
}

void RegisterClassesBindings() {
  QB_UNIT(Classes)
#include "bindings/classlib/classes.def"
}

void RegisterClasslibBindings() {
  RegisterSysUtilsBindings();
  RegisterClassesBindings();
}

}  // namespace bindings
