/*
 * Lets scripts call routines of native libraries that they describe in Pascal syntax.
 * LoadExternalProcRoutine resolves the address and creates a launcher, whose constructor has
 * ParseExternalDeclaration turn the declaration into a TMethodInfo. The launcher goes back to the
 * script as a dispatch object, and its Call passes that description and the script's arguments to
 * CallScriptMethod. Parameter and result types are known by name only, through two tables keyed in
 * upper case.
 */
#include "script/external_proc.h"

#include <dlfcn.h>

#include <map>

#include "classlib/sysutils.h"
#include "script/array_marshal.h"
#include "script/comp_wrapper.h"
#include "script/custom_dc_parser.h"
#include "script/handle_table.h"

namespace script {

QL_DEFINE_CLASS(TDCExternalProcLauncher, classlib::TObject)

namespace {

// Maps type names to the type a value is passed as. Names that differ only in meaning share an
// entry, so HWND and DWORD both travel as Cardinal. Keys are upper-cased on entry, and a lookup
// has to do the same.
const std::map<std::string, TParamType>& TypeTable() {
  static const std::map<std::string, TParamType> table = [] {
    std::map<std::string, TParamType> t;
    auto add = [&](const char* name, TParamType type) { t[classlib::UpperCase(name)] = type; };
    add("PChar", tcPChar);
    add("PAnsiChar", tcPChar);
    add("PWideChar", tcPWideChar);
    add("Array of const", tcArrayOfConst);
    add("Pointer", tcPointer);
    for (const char* n : {"Byte", "UCHAR", "LOBYTE"}) add(n, types::Byte);
    for (const char* n : {"Word", "LANGID", "SECURITY_DESCRIPTOR_CONTROL", "LOWORD", "ATOM", "TAtom", "COLOR16"})
      add(n, types::Word);
    add("ShortInt", types::ShortInt);
    add("SHORT", types::SmallInt);
    for (const char* n : {"Integer", "WPARAM", "LPARAM", "LRESULT", "LCSCSTYPE", "LCSGAMUTMATCH", "FXPT16DOT16", "FXPT2DOT30"})
      add(n, types::Integer);
    for (const char* n : {"LongWord", "Cardinal", "DWORD", "UINT", "ULONG", "LCID", "THandle", "SID_NAME_USE",
                          "AUDIT_EVENT_TYPE", "SECURITY_INFORMATION", "HGLOBAL", "HLOCAL", "HINST", "HMODULE", "HRSRC",
                          "HFILE", "COLORREF", "TColorRef", "HDWP", "HELPPOLY", "LCTYPE", "CALTYPE", "CALID", "REGSAM",
                          "ACCESS_MASK", "HWND", "HHOOK", "HGDIOBJ", "HACCEL", "HBITMAP", "HBRUSH", "HCOLORSPACE", "HDC",
                          "HGLRC", "HDESK", "HENHMETAFILE", "HFONT", "HICON", "HMENU", "HMETAFILE", "HPALETTE", "HPEN",
                          "HRGN", "HSTR", "HTASK", "HWINSTA", "HKL", "HCURSOR", "HKEY", "TAclInformationClass",
                          "TTokenType", "TTokenInformationClass", "TComStateFlag", "TComStateFlags",
                          "_GET_FILEEX_INFO_LEVELS", "TGetFileExInfoLevels", "GET_FILEEX_INFO_LEVELS",
                          "_FINDEX_INFO_LEVELS", "TFindexInfoLevels", "FINDEX_INFO_LEVELS", "_FINDEX_SEARCH_OPS",
                          "TFindexSearchOps", "FINDEX_SEARCH_OPS", "TOwnerDrawState"})
      add(n, types::Cardinal);
    add("WCHAR", types::WideChar);
    add("WideChar", types::WideChar);
    add("BOOL", types::LongBool);
    add("SECURITY_CONTEXT_TRACKING_MODE", types::Boolean);
    add("Boolean", types::Boolean);
    for (const char* n : {"LONGLONG", "TLargeInteger"}) add(n, types::Int64);
    add("Char", types::Char);
    add("ShortString", types::ShortString);
    add("String", types::String);
    add("AnsiString", types::String);
    add("WideString", types::WideString);
    add("Single", types::Single);
    add("Double", types::Double);
    add("Extended", types::Extended);
    add("Currency", types::Currency);
    add("TDateTime", types::TDateTime);
    add("Variant", types::Variant);
    add("OleVariant", types::OleVariant);
    add("TObject", types::TObject);
    add("IUnknown", types::IInterface);
    return t;
  }();
  return table;
}

[[noreturn]] void Fail(const std::string& message) { throw classlib::Exception(message); }


// The dynamic-array types of the run-time library's Types unit, by their element type. Their codes are
// looked up at each use: a registry started afresh numbers them anew.
const std::map<std::string, const TTypeInfo*>& DynArrayTable() {
  static const std::map<std::string, const TTypeInfo*> table = [] {
    std::map<std::string, const TTypeInfo*> t;
    auto add = [&](const char* name, const TTypeInfo& element) { t[classlib::UpperCase(name)] = &element; };
    add("TByteDynArray", types::Byte);
    add("TShortIntDynArray", types::ShortInt);
    add("TWordDynArray", types::Word);
    add("TSmallIntDynArray", types::SmallInt);
    add("TIntegerDynArray", types::Integer);
    add("TCardinalDynArray", types::Cardinal);
    add("TBooleanDynArray", types::Boolean);
    add("TSingleDynArray", types::Single);
    add("TDoubleDynArray", types::Double);
    add("TStringDynArray", types::String);
    add("TWideStringDynArray", types::WideString);
    return t;
  }();
  return table;
}

}  // namespace

// Array names are tried first, and their code is asked for at each call. On an unknown name the
// result is False and type is left unchanged.
bool FindExternalType(const std::string& name, TParamType& type) {
  std::string key = classlib::UpperCase(name);
  if (auto d = DynArrayTable().find(key); d != DynArrayTable().end()) {
    type = TParamType(DynArrayTypeCode(d->second));
    return true;
  }
  auto it = TypeTable().find(key);
  if (it == TypeTable().end()) return false;
  type = it->second;
  return true;
}

// Reads a heading such as 'function Add(A, B: Integer): Integer; cdecl;' into a method description
// without a code address, which the caller fills in. Parameter types and flags are gathered in two
// parallel lists and joined at the end. An unknown type raises an exception.
std::unique_ptr<TMethodInfo> ParseExternalDeclaration(const std::string& declaration) {
  TDelphiParser p;
  classlib::TStringList lines;
  lines.SetText(declaration);
  p.SetStrings(&lines);
  auto m = std::make_unique<TMethodInfo>();
  m->Kind = rkGlobal;
  // Holds unless a directive after the heading names another convention.
  m->CallConv = ccRegister;
  p.NextNonComment();
  bool isFunction;
  if (p.IsKeyword(kwFunction))
    isFunction = true;
  else if (p.IsKeyword(kwProcedure))
    isFunction = false;
  else
    Fail(classlib::Format("%s expected but %s found", {"PROCEDURE or FUNCTION", p.TokenText()}));
  std::vector<TParamType> params;
  std::vector<uint8_t> flags;
  p.NextNonComment();
  if (!p.IsSymbol('(') && !p.IsSymbol(':') && !p.IsSymbol(';'))
    p.ParseError("%s expected but %s found", {"'(', ':' or ';'", p.TokenText()});
  if (p.IsSymbol('(')) {
    // Bits: 1 for var, 2 for const, 4 for an open array, 32 for out. Here waiting counts the names
    // that share the next type; it starts at 1 and each comma adds one, so 'A, B: Integer' yields
    // two parameters.
    uint8_t modifier = 0;
    int waiting = 1;
    std::string typeName;
    bool haveType = false;
    // Emits the waiting names as parameters and resets the state for the next group. Only var and
    // out set the by-reference flag; const does not.
    auto flush = [&] {
      for (int k = 0; k < waiting; ++k) {
        if (haveType) {
          TParamType t;
          if (!FindExternalType(typeName, t)) Fail(classlib::Format("Unknown type: %s", {typeName}));
          if (modifier & 4) {
            // An open array of a type that an array may hold.
            if (!t.Info || ArrayElementSize(*t.Info) == 0) Fail(classlib::Format("Unknown type: array of %s", {typeName}));
            t = TParamType(OpenArrayTypeCode(t.Info));
          }
          params.push_back(t);
          flags.push_back(static_cast<uint8_t>((modifier & 1) || (modifier & 32) ? 1 : 0));
        } else {
          // Without a type there is nothing to convert a value by, so the parameter is passed by
          // reference, as in 'var Buf'.
          params.push_back(TParamType(tcUntyped));
          flags.push_back(1);
        }
      }
      waiting = 1;
      modifier = 0;
      typeName.clear();
      haveType = false;
    };
    bool sawName = false;
    for (;;) {
      int k = p.NextNonComment();
      if (k == ttEndOfText || p.IsSymbol(')')) {
        if (sawName) flush();
        break;
      }
      if (p.IsKeyword(kwVar)) modifier = 1;
      else if (p.IsKeyword(kwOut)) modifier = 32;
      else if (p.IsKeyword(kwConst)) modifier = 2;
      else if (p.IsSymbol(',')) ++waiting;
      else if (p.IsSymbol(';')) {
        // Only a group without a type is still open here; a typed one was emitted right after its
        // type, and sawName keeps it from being added twice.
        if (sawName) flush();
        sawName = false;
      } else if (p.IsSymbol(':')) {
        p.NextNonComment();
        if (p.IsKeyword(kwArray)) {
          p.NextNonComment();  // of
          p.NextNonComment();
          if (p.IsKeyword(kwConst)) {
            // This spelling has its own entry in the type table, so the open-array bit stays clear
            // and flush takes the type from there.
            typeName = "Array of Const";
          } else {
            typeName = p.TokenText();
            modifier |= 4;
          }
        } else {
          typeName = p.TokenText();
        }
        haveType = true;
        // Looks one token ahead for a default value and then steps back, so that the main loop
        // sees the separator itself.
        p.PushState();
        p.NextNonComment();
        if (p.IsSymbol('=')) {
          p.PopState();
          p.NextNonComment();
          // The default value is skipped, not stored: for 'N: Integer = 5; M: Byte' reading stops
          // at the semicolon. A closing parenthesis found here has already been consumed, which is
          // why the list must end below instead of reading on.
          while (p.NextNonComment() != ttEndOfText && !p.IsSymbol(';') && !p.IsSymbol(')')) {
          }
          flush();
          sawName = false;
          if (p.IsSymbol(')')) break;
        } else {
          p.PopState();
          flush();
          sawName = false;
        }
      } else {
        sawName = true;
      }
    }
    p.NextNonComment();
  }
  if (p.IsSymbol(':')) {
    if (!isFunction) Fail("Procedure can't have a result type");
    p.NextNonComment();
    TParamType t;
    if (!FindExternalType(p.TokenText(), t)) p.ParseError("Unknown type: %s", {p.TokenText()});
    m->ResultType = t;
    p.NextNonComment();
  }
  // Semicolons and other words are passed over, and the last convention named wins. The 'of' from
  // 'of object' marks a routine that takes a Self.
  while (!p.IsEndOfText()) {
    if (p.IsKeyword(kwCdecl)) m->CallConv = ccCdecl;
    else if (p.IsKeyword(kwPascal)) m->CallConv = ccPascal;
    else if (p.IsKeyword(kwRegister)) m->CallConv = ccRegister;
    else if (p.IsKeyword(kwSafecall)) m->CallConv = ccSafeCall;
    else if (p.IsKeyword(kwStdcall)) m->CallConv = ccStdCall;
    else if (p.IsKeyword(kwOf)) m->HasSelf = 1;
    p.NextNonComment();
  }
  // Kept aside because Describe is given only the parameters, and assigned again after it.
  TParamType result = m->ResultType;
  m->Describe(nullptr, params, false);
  m->ResultType = result;
  // Added to the flags Describe has set instead of replacing them. This relies on Describe making
  // one entry for each parameter, in the same order.
  for (size_t i = 0; i < flags.size(); ++i) m->Params[i].Flags = static_cast<uint8_t>(m->Params[i].Flags | flags[i]);
  return m;
}

TDCExternalProcLauncher::TDCExternalProcLauncher(void* address, const std::string& declaration)
    : FMethod(ParseExternalDeclaration(declaration)) {
  FMethod->CodeAddress = address;
}

// The description already holds the code address, and no object is passed with the call.
void TDCExternalProcLauncher::Call(int32_t count, Variant* args, Variant& result) {
  CallScriptMethod(nullptr, FMethod.get(), count, args, result);
}

// The script's arguments are library handle, routine name and declaration; they arrive last first,
// so the handle is args[2].
void LoadExternalProcRoutine(int32_t count, Variant* args, Variant& result) {
  if (count != 3) throw classlib::Exception(" Wrong  number of params");
  int32_t module = args[2].Deref().AsInteger();
  std::string name = args[1].Deref().AsString();
  std::string declaration = args[0].Deref().AsString();
  void* lib = Handles().Lookup(module, THandleKind::hkLibrary);
  // A handle that is not found must not reach dlsym, since on Linux a null handle makes it search
  // the global symbols of the whole process. Such a handle ends in the same error as a missing
  // routine.
  void* address = lib ? dlsym(lib, name.c_str()) : nullptr;
  if (!address)
    throw classlib::EOSError(classlib::Format("System Error.  Code: 127.\nThe specified procedure could not be found (%s)", {name}), 127);
  // The constructor parses the declaration; if that raises, new frees the memory and result is
  // unchanged.
  auto* launcher = new TDCExternalProcLauncher(address, declaration);
  result = Variant(ObjectToDispatch(launcher));
  // Nothing here deletes the launcher, so its wrapper is made the owner.
  if (TDCompWrapper* w = DispatchToWrapper(result.RawDispatch())) w->TakeOwnership();
}

}  // namespace script
