/*
 * Compiles script text or loads a saved program, then lets callers reach its routines, variables
 * and constants by name through a dispatch interface. A name is first turned into a dispatch id
 * whose numeric range tells which table it belongs to, and Invoke decodes that range to run a
 * routine or to read or write a value. Compiling or loading comes first, since the program and the
 * identifier table are replaced together and running needs both. Failures on the way become a
 * thrown exception or a reported error, depending on whether the script is inside a try block or
 * exceptions are switched on. The runner and its dispatch interface hold each other, so their
 * release order matters.
 */
#include "script/delphi_runner.h"

#include <atomic>

#include "classlib/sysutils.h"
#include "script/comp_wrapper.h"
#include "script/registry.h"
#include "script/scripter.h"

namespace script {

using classlib::DISP_E_BADPARAMCOUNT;
using classlib::DISP_E_EXCEPTION;
using classlib::DISP_E_MEMBERNOTFOUND;
using classlib::DISP_E_UNKNOWNNAME;
using classlib::Format;
using classlib::S_OK;

QL_DEFINE_CLASS(TDelphiRunner, TScriptRunner)

// The program's dispatch interface. It holds the runner alive while others hold it: a runner released
// by its scripter waits for the last reference.
class TDelphiRunner::TDispatchFace final : public IDispatch {
 public:
  explicit TDispatchFace(TDelphiRunner* r) : FRunner(r) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return classlib::E_POINTER;
    if (iid == IDispatch::IID || iid == IInterface::IID) {
      *obj = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *obj = nullptr;
    return classlib::E_NOINTERFACE;
  }
  int32_t AddRef() override { return ++FCount; }
  // The count reaches zero in two ways: the runner's destructor drops its own reference after
  // Forget, or an outside holder lets go after the runner has already given up its reference. Only
  // in the second case is there a runner left to delete.
  int32_t Release() override {
    int32_t r = --FCount;
    if (r == 0) {
      // the last reference: a runner its scripter let go of waited for this one
      TDelphiRunner* runner = FRunner;
      FRunner = nullptr;
      if (runner && runner->FReleased) {
        // Cleared so that the runner's destructor does not call Forget and Release again on this
        // object, which is already being destroyed.
        runner->FFace = nullptr;
        delete runner;
      }
      delete this;
    }
    return r;
  }
  HRESULT GetTypeInfoCount(int32_t* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(int32_t, IInterface** info) override {
    if (info) *info = nullptr;
    return classlib::E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(const std::string* names, int32_t count, TDispID* ids) override {
    // Holders may outlive the runner. After Forget there is no runner to ask, so names are unknown
    // and calls find no member.
    if (!FRunner) return DISP_E_UNKNOWNNAME;
    return FRunner->GetIDsOfNames(names, count, ids);
  }
  HRESULT Invoke(TDispID id, uint16_t flags, TDispParams& params, Variant* result, TExcepInfo* info) override {
    if (!FRunner) return DISP_E_MEMBERNOTFOUND;
    // The extra reference keeps this object alive during the call, and a released runner with it,
    // even if the script drops the last outside reference. Such a runner is deleted when hold
    // goes, after the call has its result.
    IPtr<IDispatch> hold(this);
    return FRunner->Invoke(id, flags, params, result, info);
  }
  int32_t Count() const { return FCount; }
  void Forget() { FRunner = nullptr; }

 private:
  TDelphiRunner* FRunner;
  std::atomic<int32_t> FCount{0};
};

TDelphiRunner::TDelphiRunner(TDCScripter* scripter, const std::string& unitName)
    : TScriptRunner(scripter, unitName), FFace(new TDispatchFace(this)) {
  FFace->AddRef();  // the runner's own reference
}

TDelphiRunner::~TDelphiRunner() {
  FProgram.reset();
  FCompiler.reset();
  if (FFace) {
    // Forget must precede Release. When Release has set FReleased, the count reaching zero with
    // FRunner still set would delete this runner a second time.
    FFace->Forget();
    FFace->Release();  // the runner's own reference
  }
}

IDispatch* TDelphiRunner::ProgramDispatch() { return FFace; }

// Ends the scripter's ownership. A count of 1 is the runner's own reference, so it can be deleted
// at once; a higher count leaves the deletion to the last outside holder. Because of the delete, a
// runner has to be created with new.
void TDelphiRunner::Release() {
  FReleased = true;
  ReleaseNamedObjects();
  if (FFace->Count() <= 1) {
    delete this;
    return;
  }
  // others still hold the program's interface: the last release frees the runner
  TDispatchFace* face = FFace;
  // Another holder may now free the runner at any time, so no member is used after this call.
  face->Release();
}

void TDelphiRunner::Stop() {
  if (FProgram) FProgram->Stop();
}

void TDelphiRunner::Terminate() {
  if (FProgram) FProgram->Terminate();
}

bool TDelphiRunner::UseExceptions() const { return Scripter() && Scripter()->UseExceptions; }

// Folds the generation counters that name lookup depends on into one number, which CallLateBound
// compares with the one in its cache. The multiplier keeps the order of the counters significant:
// a plain sum could not tell 1 and 2 from 2 and 1.
uint64_t TDelphiRunner::LookupGeneration() const {
  uint64_t g = RegistryGeneration() * 1000003u + NamedObjectGeneration();
  if (Scripter()) g = g * 1000003u + Scripter()->UserVarGeneration();
  return g;
}

std::string TDelphiRunner::ModuleClassName() const { return Scripter() ? Scripter()->ModuleClassName() : std::string(); }

int32_t TDelphiRunner::ParamCount(int32_t identIndex) const {
  if (!FCompiler || identIndex < 0 || identIndex >= FCompiler->IdentCount()) return 0;
  return static_cast<int32_t>(FCompiler->Ident(identIndex).ParamNames.size());
}

// Also throws after a compile with SyntaxCheck set, because that creates no program.
void TDelphiRunner::CheckProgram() const {
  if (!FProgram) throw classlib::Exception("Compile before run");
}

// ---------------------------------------------------------------- compiling, saving, loading

bool TDelphiRunner::Compile(const classlib::TStrings& source, const std::string& fileName) {
  // The old program, its loaded bytes and the remembered name go first. A failed compile therefore
  // leaves nothing to run, and no id from the old identifier table can be handed out.
  FProgram.reset();
  FCompiler.reset();
  FLoaded = TLoadedProgram();
  FLastName.clear();
  FLastId = DISPID_UNKNOWN;
  std::string text = source.Text();
  auto compiler = std::make_unique<THalCompiler>(text, fileName, this);
  compiler->SyntaxCheck = SyntaxCheck;
  FSyntaxErrors.clear();
  try {
    compiler->Compile();
  } catch (...) {
    // The errors are copied here because the compiler is still a local and is destroyed when the
    // exception leaves.
    FSyntaxErrors = compiler->Errors();
    if (!compiler->ErrorReported()) SetLastErrorFile(compiler->TokenizerFile());
    throw;
  }
  FCompiler = std::move(compiler);
  if (!SyntaxCheck) {
    FProgram = std::make_unique<TBinProg>(TProgramImage(FCompiler->Image()), this);
  }
  FSource = text;
  return true;
}

void TDelphiRunner::SaveToStream(classlib::TStream& stream) {
  if (!FCompiler || !FProgram) throw classlib::Exception("Script is not parsed");
  // A loaded program has no source to compile again, so its own bytes are written back.
  if (FLoaded.Bytes) {  // a loaded program
    FLoaded.SaveToStream(stream);
    return;
  }
  TCompiledProgram p;
  // Tables and image are both taken from one new compile of the kept source, so they belong
  // together.
  THalCompiler fresh(FSource, FCompiler->FileName(), this);
  fresh.Compile();
  p.Tables = fresh.Tables();
  p.ImageBytes = fresh.Image().ToBytes();
  p.SaveToStream(stream);
}

void TDelphiRunner::LoadFromStream(classlib::TStream& stream) {
  // Dropped before reading, so a stream that fails to load leaves the runner without a program and
  // CheckProgram throws.
  FProgram.reset();
  FCompiler.reset();
  FLastName.clear();
  FLastId = DISPID_UNKNOWN;
  FLoaded = TLoadedProgram();
  TLoadedProgram p;
  p.LoadFromStream(stream);
  // Nothing is compiled here: the compiler object only carries the saved identifiers, so that name
  // lookup, ParamCount and Invoke work as they do after Compile.
  FCompiler = std::make_unique<THalCompiler>(std::move(p.Tables.Idents), p.Tables.FrameSize, this);
  FSource.clear();
  FProgram = std::make_unique<TBinProg>(std::move(p.Image), this);
  FLoaded = std::move(p);  // its bytes, for saving the program again
}

void TDelphiRunner::GetVariableNames(classlib::TStrings& names) {
  names.Clear();
  if (!FCompiler) return;
  for (int32_t i = 0; i < FCompiler->IdentCount(); ++i) {
    const TIdentItem& id = FCompiler->Ident(i);
    // Kind 0 marks a variable; Invoke treats other kinds as routines. Names containing ".RESULT"
    // in any case are left out, so "Area.Result" is not listed.
    if (id.Kind == 0 && classlib::Pos(".RESULT", classlib::UpperCase(id.Name)) == 0) names.Add(id.Name);
  }
}

int32_t TDelphiRunner::CurrentLine() {
  if (!FProgram) return -1;
  const TInstrRecord* r = FProgram->Record(FProgram->CurrentInstruction());
  return r ? r->Line : -1;
}

void TDelphiRunner::RunMainBlock() {
  CheckProgram();
  FProgram->Run();
}

// ---------------------------------------------------------------- dispatch

HRESULT TDelphiRunner::GetIDsOfNames(const std::string* names, int32_t count, TDispID* ids) {
  if (count <= 0) return classlib::E_INVALIDARG;
  for (int32_t i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const std::string& name = names[0];
  // Shortcut for a repeated name. The comparison is exact, so another spelling simply takes the
  // full search.
  if (!FLastName.empty() && name == FLastName) {
    ids[0] = FLastId;
    return S_OK;
  }
  TDispID id = DISPID_UNKNOWN;
  bool found = false;
  if (FCompiler) {
    int32_t i = FCompiler->FindIdentIndex(name);
    // Retries the name as a member of the module's class: with a module Form1, Click is looked up
    // as "TForm1.Click", then under ModuleClassName.
    if (i < 0 && Module()) i = FCompiler->FindIdentIndex("T" + Module()->Name() + "." + name);
    if (i < 0 && !ModuleClassName().empty()) i = FCompiler->FindIdentIndex(ModuleClassName() + "." + name);
    if (i >= 0) {
      // Identifier ids start at 1, because Invoke takes zero and below for other uses. Index 4
      // becomes id 5.
      id = i + 1;
      found = true;
    }
  }
  if (!found) {
    int32_t n = IndexOfNamedObject(name);
    if (n >= 0) {
      // Named objects get negative ids: index 2 becomes -3, and Invoke turns it back with -id - 1.
      id = -(n + 1);
      found = true;
    }
  }
  if (!found && FCompiler) {
    int32_t c = FCompiler->DeclConsts().IndexOf(name);
    if (c >= 0) {
      // Declared constants are numbered from 65000, so constant 3 becomes 65003.
      id = c + 65000;
      found = true;
    }
  }
  ids[0] = id;
  if (!found) return DISP_E_UNKNOWNNAME;
  FLastName = name;
  FLastId = id;
  return S_OK;
}

HRESULT TDelphiRunner::Invoke(TDispID id, uint16_t flags, TDispParams& params, Variant* result, TExcepInfo* excepInfo) {
  Variant local;
  // A caller that wants no result passes null; the value then goes into a local and is dropped.
  Variant& res = result ? *result : local;
  std::string source;
  try {
    CheckProgram();
    if (id <= 0) {
      if (id <= -1 && id >= -65534 && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
        int32_t n = -id - 1;
        // The index is checked again because the id may have been obtained earlier, when the list
        // of named objects was different.
        if (n < NamedObjectCount()) {
          res = Variant(NamedObject(n));
          return S_OK;
        }
      }
      return DISP_E_MEMBERNOTFOUND;
    }
    if (id >= 65000) {
      int32_t c = id - 65000;
      // Constants can only be read, so a put or a plain method call finds no member.
      if ((flags & DISPATCH_PROPERTYGET) && FCompiler && c < FCompiler->DeclConsts().Count()) {
        res = FCompiler->DeclConsts().Value(c);
        return S_OK;
      }
      return DISP_E_MEMBERNOTFOUND;
    }
    if (!FCompiler || id - 1 >= FCompiler->IdentCount()) return DISP_E_MEMBERNOTFOUND;
    const TIdentItem& ident = FCompiler->Ident(id - 1);
    source = ident.Name;
    Variant* args = params.Args;
    int32_t count = params.ArgCount;
    auto callRoutine = [&]() -> HRESULT {
      int32_t n = static_cast<int32_t>(ident.ParamNames.size());
      int32_t d = static_cast<int32_t>(ident.Defaults.size());
      // Trailing parameters with defaults may be omitted: with 3 parameters and 1 default, 2 or 3
      // arguments are accepted.
      if (count < n - d || count > n) {
        if (excepInfo) excepInfo->Description = "Bad parameters count";
        return DISP_E_BADPARAMCOUNT;
      }
      int32_t entry = ident.Name.empty() ? 0 : ident.Address;
      ++FCallDepth;
      // The destructor lowers the depth again even when the routine throws.
      struct Lower {
        int32_t& D;
        ~Lower() { --D; }
      } lower{FCallDepth};
      FProgram->CallRoutine(entry, args, count, ident.Name.empty() ? -1 : id - 1, &res);
      return S_OK;
    };
    if ((flags & DISPATCH_METHOD) && ident.Kind != 0) return callRoutine();
    // A variable cannot be called, so the method flag is dropped. Method together with get reads
    // the variable; method alone ends as member not found.
    uint16_t f = flags & static_cast<uint16_t>(~DISPATCH_METHOD);
    if (f & DISPATCH_PROPERTYGET) {
      // Reading a routine as a property calls it.
      if (ident.Kind != 0) return callRoutine();
      Variant* v = FProgram->VariableSlot(ident.Address);
      Variant value = v ? *v : Variant();
      // One argument is an index into the value: an array element, the default property of an
      // object, or a character of the text.
      if (count == 1) {
        Variant& index = args[0].Deref();
        if (value.IsArray()) {
          int32_t i = index.AsInteger();
          Variant* e = value.RawArray()->Element(&i, 1);
          if (!e) throw EVariantError("Variant or safe array index out of bounds");
          res = *e;
        } else if (value.IsDispatch()) {
          TDispParams p;
          p.Args = &index;
          p.ArgCount = 1;
          return value.RawDispatch()->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, p, &res, excepInfo);
        } else {
          // Owns the converted text of a non-text value. It must outlive the view below, which
          // points into it.
          std::string form;
          const std::string_view text = value.IsText() ? value.TextView() : std::string_view(form = value.AsString());
          const int32_t i = index.AsInteger();
          // Characters count from 1: in "abc" index 2 gives "b", while 0 or 4 gives an empty text.
          res = Variant(i >= 1 && static_cast<size_t>(i) <= text.size() ? text.substr(static_cast<size_t>(i) - 1, 1)
                                                                        : std::string_view());
        }
      } else {
        res = value;
      }
      return S_OK;
    }
    if (f & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      Variant* v = FProgram->VariableSlot(ident.Address);
      if (!v || count < 1) return DISP_E_MEMBERNOTFOUND;
      if (count < 2) {
        *v = args[0].Deref();
        return S_OK;
      }
      std::vector<int32_t> ix;
      // Arguments arrive last first, with the new value in args[0]. For A[2, 5] := 9 they are 9,
      // 5, 2, and the loop builds the indexes 2, 5.
      for (int32_t k = count - 1; k >= 1; --k) ix.push_back(args[k].Deref().AsInteger());
      TVarArray* a = UniqueArray(*v);
      Variant* e = a ? a->Element(ix.data(), static_cast<int32_t>(ix.size())) : nullptr;
      if (!e) throw EVariantError("Variant or safe array index out of bounds");
      *e = args[0].Deref();
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  } catch (const EScriptAbort&) {
    // An abort goes straight to the caller, neither reported nor turned into a result code.
    throw;
  } catch (const classlib::Exception& e) {
    if (UseExceptions()) throw;
    return CallFailed(source, e, excepInfo);
  } catch (const std::bad_alloc&) {
    // an allocation of the call itself, outside the machine, fails as one of the machine's does
    const classlib::EOutOfMemory e("Out of memory");
    if (UseExceptions()) throw e;
    return CallFailed(source, e, excepInfo);
  }
}

// The report may throw instead of returning, and then excepInfo is left unfilled and the exception
// goes to the caller of Invoke.
HRESULT TDelphiRunner::CallFailed(const std::string& source, const classlib::Exception& e, TExcepInfo* excepInfo) {
  TExcepInfo info;
  info.Description = e.Message();
  info.Source = source;
  ReportDispatchError(source, DISP_E_EXCEPTION, info);
  if (excepInfo) *excepInfo = info;
  return DISP_E_EXCEPTION;
}

void TDelphiRunner::ReportDispatchError(const std::string& name, HRESULT code, TExcepInfo& info) {
  // With DISP_E_EXCEPTION the callee has already described the error in info; for other codes the
  // text is made from the code.
  if (code != DISP_E_EXCEPTION) {
    info.Description = DispatchErrorText(code);
    if (code == classlib::HR(1001)) info.Description = Format("Unknown identifier: %s", {std::string()});
    info.Source = name;
  }
  bool inTry = FProgram && FProgram->InTryBlock();
  // Thrown so that the script's own try block, or the host, can handle it. Otherwise the error is
  // reported with its place, and the program stops unless the report sets handled.
  if (inTry || UseExceptions()) {
    std::string text = info.Source;
    if (!text.empty()) text += "\r\n";
    text += info.Description;
    throw classlib::Exception(text);
  }
  int32_t line = 0, ch = 0;
  std::string file;
  ErrorPlace(line, ch, &file);
  bool handled = false;
  ReportErrorIn(file, info, ch, line, handled);
  if (!handled && FProgram) FProgram->Stop();
}

bool TDelphiRunner::ErrorPlace(int32_t& Line, int32_t& Char, std::string* File) const {
  // A recorded error position takes precedence over the current instruction. Without a record,
  // line and character are 0 and the file is empty.
  int32_t at = FProgram ? (FProgram->ErrorPosition() >= 0 ? FProgram->ErrorPosition() : FProgram->CurrentInstruction()) : -1;
  const TInstrRecord* r = FProgram ? FProgram->Record(at) : nullptr;
  Line = r ? r->Line : 0;
  Char = r ? r->Char : 0;
  if (File) *File = r && FCompiler ? FCompiler->InstructionFile(at) : std::string();
  return r != nullptr;
}

// Finds an object that knows the name and calls it there. The search stops at the first such
// object even if its call fails, which leaves found false and a failure in code. If nobody knows
// the name, found is false and code stays S_OK, so callers need to look at both.
void TDelphiRunner::CallLateBound(const std::string& name, Variant* args, int32_t count, uint16_t flags, Variant& result,
                                  bool& found, HRESULT& code, TExcepInfo& info, TLateBoundCache* cache) {
  found = false;
  code = S_OK;
  TDispParams p;
  p.Args = args;
  p.ArgCount = count;
  auto invoke = [&](IDispatch* d, TDispID id) {
    code = d->Invoke(id, flags, p, (flags & DISPATCH_PROPERTYPUT) ? nullptr : &result, &info);
    found = classlib::Succeeded(code);
  };
  // the with objects, innermost first: never cached
  if (FProgram)
    for (int32_t i = FProgram->WithCount() - 1; i >= 0; --i) {
      IDispatch* d = FProgram->WithObject(i);
      TDispID id = DISPID_UNKNOWN;
      if (!d || classlib::Failed(d->GetIDsOfNames(&name, 1, &id)) || id == DISPID_UNKNOWN) continue;
      invoke(d, id);
      return;
    }
  // An open with object could supply the same name, so the cache is neither read nor filled while
  // one is active.
  bool noWith = !FProgram || FProgram->WithCount() == 0;
  uint64_t gen = LookupGeneration();
  if (cache && noWith && cache->Target && cache->Generation == gen) {
    invoke(cache->Target.Get(), cache->Id);
    return;
  }
  const auto& globals = GlobalNames();
  // Walked from the end, so a later global name hides an earlier one.
  for (auto it = globals.rbegin(); it != globals.rend(); ++it) {
    IDispatch* d = FindNamedObject(*it);
    TDispID id = DISPID_UNKNOWN;
    if (!d || classlib::Failed(d->GetIDsOfNames(&name, 1, &id)) || id == DISPID_UNKNOWN) continue;
    if (cache && noWith) {
      cache->Target = IPtr<IDispatch>(d);
      cache->Id = id;
      cache->Generation = gen;
    }
    invoke(d, id);
    return;
  }
  // A fallback reached only when no object knows the name, so an object's own ExceptionMessage
  // wins.
  if (flags == (DISPATCH_METHOD | DISPATCH_PROPERTYGET) && classlib::SameText(name, "ExceptionMessage")) {
    result = Variant(FProgram ? FProgram->CurrentErrorText() : std::string());
    found = true;
    return;
  }
  result.Clear();
}

void RegisterDelphiScriptRunner() {
  auto factory = [](TDCScripter* s, const std::string& unit) -> TScriptRunner* { return new TDelphiRunner(s, unit); };
  RegisterScriptRunner(TDelphiRunner::StaticClass(), "pas", "DelphiScript", factory);
  RegisterScriptRunner(TDelphiRunner::StaticClass(), "scrpas", "DelphiScript", factory);
}

}  // namespace script
