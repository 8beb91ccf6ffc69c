#include "bindings/classlib/classlib_bindings.h"

#include "bindings/table.h"
#include "classlib/date_time.h"
#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/stream.h"
#include "classlib/sysutils.h"
#include "script/comp_wrapper.h"

namespace bindings {

namespace {

using classlib::TMemoryStream;
using classlib::TObject;
using classlib::TStringList;
using classlib::TStrings;
using script::TVarRec;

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
