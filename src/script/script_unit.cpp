/*
 * Gives a script that carries a form or data module a class made at run time, and creates the
 * instances of that class. TScriptUnitClass::Create registers a descriptor; CreateInstance makes
 * the C++ object, ties it to the descriptor, takes a count and lets the scripter fill it. The
 * instance answers its class and scripter from the descriptor until its destructor unties it and
 * gives the count back. Scripts reach the same path through the registered Create constructor,
 * which finds the descriptor in the list of live classes. One list of form events feeds both the
 * published members and the script bindings.
 */
#include "script/script_unit.h"

#include <algorithm>

#include "script/binding.h"
#include "script/registry.h"
#include "script/scripter.h"

namespace script {

// The form's events, one line each: its name and its handler type.
#define QUILL_FORM_EVENTS(X)            \
  X(OnCreate, "TNotifyEvent")           \
  X(OnDestroy, "TNotifyEvent")          \
  X(OnClose, "TCloseEvent")             \
  X(OnCloseQuery, "TCloseQueryEvent")   \
  X(OnShow, "TNotifyEvent")             \
  X(OnHide, "TNotifyEvent")             \
  X(OnActivate, "TNotifyEvent")         \
  X(OnDeactivate, "TNotifyEvent")       \
  X(OnResize, "TNotifyEvent")           \
  X(OnClick, "TNotifyEvent")            \
  X(OnDblClick, "TNotifyEvent")         \
  X(OnMouseDown, "TMouseEvent")         \
  X(OnMouseUp, "TMouseEvent")           \
  X(OnMouseMove, "TMouseMoveEvent")     \
  X(OnKeyDown, "TKeyEvent")             \
  X(OnKeyUp, "TKeyEvent")               \
  X(OnKeyPress, "TKeyPressEvent")

namespace {
// The accessors stay empty because an event has no plain property value; its C++ field is bound
// from the same list in RegisterScriptUnitBindings.
std::vector<classlib::TPublishedMember> FormEventMembers() {
  std::vector<classlib::TPublishedMember> members;
#define QUILL_FORM_EVENT_MEMBER(Name, Type) members.push_back({#Name, classlib::TMemberKind::mkEvent, Type, {}, {}});
  QUILL_FORM_EVENTS(QUILL_FORM_EVENT_MEMBER)
#undef QUILL_FORM_EVENT_MEMBER
  return members;
}

// Builds the entry from a pointer to the field, which both accessors capture. Values travel as
// int64_t and are narrowed to 32 bits on writing; std::get throws when the value holds another
// type.
classlib::TPublishedMember IntField(const char* name, int32_t TCustomForm::*field) {
  return {name, classlib::TMemberKind::mkProperty, "Integer",
          [field](classlib::TObject* o) { return classlib::TPropValue(int64_t{static_cast<TCustomForm*>(o)->*field}); },
          [field](classlib::TObject* o, const classlib::TPropValue& v) {
            static_cast<TCustomForm*>(o)->*field = static_cast<int32_t>(std::get<int64_t>(v));
          }};
}
}  // namespace

QL_DEFINE_CLASS(TDataModule, classlib::TComponent, [](classlib::TClass& c) {
  c.Members = {
      {"OnCreate", classlib::TMemberKind::mkEvent, "TNotifyEvent", {}, {}},
      {"OnDestroy", classlib::TMemberKind::mkEvent, "TNotifyEvent", {}, {}},
  };
})
QL_DEFINE_CLASS(TCustomForm, classlib::TComponent, [](classlib::TClass& c) {
  c.Members = {
      {"Caption", classlib::TMemberKind::mkProperty, "String",
       [](classlib::TObject* o) { return classlib::TPropValue(static_cast<TCustomForm*>(o)->Caption); },
       [](classlib::TObject* o, const classlib::TPropValue& v) {
         static_cast<TCustomForm*>(o)->Caption = std::get<std::string>(v);
       }},
      {"ModalResult", classlib::TMemberKind::mkProperty, "Integer",
       [](classlib::TObject* o) { return classlib::TPropValue(int64_t{static_cast<TCustomForm*>(o)->ModalResult}); },
       [](classlib::TObject* o, const classlib::TPropValue& v) {
         auto* form = static_cast<TCustomForm*>(o);
         form->ModalResult = static_cast<int32_t>(std::get<int64_t>(v));
         // A window running modally has to hear of the result to end its run; without a window the
         // number is just stored.
         if (form->Window()) form->Window()->SetModalResult(form->ModalResult);
       }},
      IntField("Left", &TCustomForm::Left),
      IntField("Top", &TCustomForm::Top),
      IntField("Width", &TCustomForm::Width),
      IntField("Height", &TCustomForm::Height),
      IntField("ClientWidth", &TCustomForm::ClientWidth),
      IntField("ClientHeight", &TCustomForm::ClientHeight),
      {"KeyPreview", classlib::TMemberKind::mkProperty, "Boolean",
       [](classlib::TObject* o) { return classlib::TPropValue(static_cast<TCustomForm*>(o)->KeyPreview); },
       [](classlib::TObject* o, const classlib::TPropValue& v) {
         static_cast<TCustomForm*>(o)->KeyPreview = std::get<bool>(v);
       }},
  };
  for (auto& m : FormEventMembers()) c.Members.push_back(std::move(m));
})
QL_DEFINE_CLASS(TScriptUnitForm, TCustomForm)
QL_DEFINE_CLASS(TScriptUnitDataModule, TDataModule)

namespace {

// A local static is made at its first use, so a factory can be installed whatever the order in
// which static objects are set up.
TScriptFormWindowFactory& WindowFactory() {
  static TScriptFormWindowFactory f;
  return f;
}

int32_t GLiveClasses = 0;
// The live script unit classes by their descriptor, for constructors called on a class reference.
std::vector<TScriptUnitClass*> GUnitClasses;

// Undoes what ties an instance to its scripter before the instance goes.
void DetachInstance(classlib::TComponent* instance, TScriptUnitClass*& cls) {
  if (!cls) return;
  // The scripter is told while the instance is still tied to its class, so it can unlink events
  // and forget the module. A class whose scripter has gone has nobody to tell.
  if (TDCScripter* s = cls->Scripter()) s->ModuleDestroying(instance);
  TScriptUnitClass* c = cls;
  cls = nullptr;  // from here on the instance answers its base class
  // This may free the descriptor, which is why the instance's pointer is emptied first and the
  // call goes through a copy.
  c->Release();
}

}  // namespace

void SetScriptFormWindowFactory(TScriptFormWindowFactory factory) { WindowFactory() = std::move(factory); }

TCustomForm::~TCustomForm() = default;

int32_t TCustomForm::ShowModal() {
  // Cleared first so that a result left by an earlier run cannot be taken for this one.
  ModalResult = 0;
  if (!FWindow) return 0;
  ModalResult = FWindow->ShowModal();
  return ModalResult;
}

TCloseAction TCustomForm::Close() {
  // Hiding is the default; the handler changes it through the reference. With FreeOnClose set,
  // caHide and caMinimize free the form too, and caNone alone keeps it.
  int32_t action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return caNone;
  if (action == caFree || FreeOnClose) {
    // No member may be touched after this, and a caller that gets caFree must drop its pointer.
    delete this;
    return caFree;
  }
  if (FWindow) FWindow->Hide();
  return static_cast<TCloseAction>(action);
}

void TCustomForm::Loaded() {
  classlib::TComponent::Loaded();
  // EnsureWindow may have made the window already while controls were read; a second one would
  // replace it.
  if (!FWindow && WindowFactory()) FWindow = WindowFactory()(this);
  if (FWindow) FWindow->Loaded();
}

TCustomForm::TWindow* TCustomForm::EnsureWindow() {
  if (!FWindow && WindowFactory()) FWindow = WindowFactory()(this);
  return FWindow.get();
}

TScriptUnitForm::~TScriptUnitForm() { DetachInstance(this, FUnitClass); }

// Before it is tied to a class and after it is untied, the instance answers the descriptor of its
// C++ class.
const classlib::TClass* TScriptUnitForm::ClassType() const { return FUnitClass ? FUnitClass->Class() : StaticClass(); }

TDCScripter* TScriptUnitForm::GetScripter() const { return FUnitClass ? FUnitClass->Scripter() : nullptr; }

TScriptUnitDataModule::~TScriptUnitDataModule() { DetachInstance(this, FUnitClass); }

const classlib::TClass* TScriptUnitDataModule::ClassType() const {
  return FUnitClass ? FUnitClass->Class() : StaticClass();
}

TDCScripter* TScriptUnitDataModule::GetScripter() const { return FUnitClass ? FUnitClass->Scripter() : nullptr; }

TScriptUnitClass* TScriptUnitClass::Create(const std::string& name, bool dataModule, TDCScripter* scripter) {
  auto* c = new TScriptUnitClass;
  c->FClass.Name = name;
  c->FClass.Parent = dataModule ? TScriptUnitDataModule::StaticClass() : TScriptUnitForm::StaticClass();
  // The factory captures the bare pointer, so the descriptor must leave the registry before it is
  // deleted, as Release does.
  c->FClass.Factory = [c] { return c->CreateInstance(nullptr); };
  c->FDataModule = dataModule;
  c->FScripter = scripter;
  RegisterRuntimeClass(&c->FClass);
  ++GLiveClasses;
  GUnitClasses.push_back(c);
  return c;
}

void TScriptUnitClass::Release() {
  // The count starts at 1 for the deriving scripter. With two instances alive it is 3, and the
  // class goes at the third Release, whichever holder makes that call.
  if (--FRefCount > 0) return;
  UnregisterScriptClass(&FClass);
  --GLiveClasses;
  GUnitClasses.erase(std::remove(GUnitClasses.begin(), GUnitClasses.end(), this), GUnitClasses.end());
  delete this;
}

classlib::TComponent* TScriptUnitClass::CreateInstance(classlib::TComponent* owner) {
  classlib::TComponent* m;
  if (FDataModule) {
    auto* d = new TScriptUnitDataModule(owner);
    // Tied before the fill, so that ClassType and GetScripter already answer for the new class
    // while the module file is read.
    d->FUnitClass = this;
    m = d;
  } else {
    auto* f = new TScriptUnitForm(owner);
    f->FUnitClass = this;
    m = f;
  }
  // Counted before the fill: if that throws, the delete below runs the destructor, which gives one
  // count back.
  AddRef();
  if (FScripter) {
    try {
      FScripter->FillModule(m);
    } catch (...) {
      delete m;
      throw;
    }
  }
  return m;
}

// Gives null for a null module, for a component of another kind and for an instance already untied
// from its class.
TScriptUnitClass* UnitClassOf(const classlib::TComponent* module) {
  if (auto* f = dynamic_cast<const TScriptUnitForm*>(module)) return f->UnitClass();
  if (auto* d = dynamic_cast<const TScriptUnitDataModule*>(module)) return d->UnitClass();
  return nullptr;
}

TDCScripter* ScripterOfModule(const classlib::TComponent* module) {
  TScriptUnitClass* c = UnitClassOf(module);
  return c ? c->Scripter() : nullptr;
}

int32_t LiveScriptUnitClasses() { return GLiveClasses; }

void RegisterScriptUnitBindings() {
  RegisterScriptClasses({TDataModule::StaticClass(), TCustomForm::StaticClass(), TScriptUnitForm::StaticClass(),
                         TScriptUnitDataModule::StaticClass()});
  // Create(AOwner) on a script unit class: an instance its scripter fills
  using Ad = bind::detail::FreeAdapter<classlib::TObject*, std::tuple<classlib::TComponent*>>;
  auto types = Ad::Types();
  auto create = [](void* self, Variant* args, int32_t count, Variant& result) {
    auto* cls = static_cast<const classlib::TClass*>(self);
    // The search is by descriptor address, so the two C++ base classes themselves are refused:
    // they are not made by TScriptUnitClass::Create and have no entry here.
    auto it = std::find_if(GUnitClasses.begin(), GUnitClasses.end(),
                           [&](TScriptUnitClass* c) { return c->Class() == cls; });
    if (it == GUnitClasses.end()) throw classlib::EInvalidOperation("Cannot create an instance of " + cls->Name);
    TMarshalScratch scratch;
    // With one argument this reads args[0]; without arguments the instance gets no owner.
    auto* owner = count > 0 ? bind::FromScript<classlib::TComponent*>(args[count - 1], scratch) : nullptr;
    result = bind::ToScript<classlib::TObject*>((*it)->CreateInstance(owner));
  };
  for (const classlib::TClass* cls : {TScriptUnitForm::StaticClass(), TScriptUnitDataModule::StaticClass()})
    RegisterScriptRoutine(cls, "Create", rkConstructor, Ad::MethodType(), types,
                          static_cast<int32_t>(types.size()) - 1, 65535, ccRegister, create);
#define QUILL_FORM_EVENT_REGISTRATION(Name, Type) bind::RegisterEvent<TCustomForm>(#Name, &TCustomForm::Name);
  QUILL_FORM_EVENTS(QUILL_FORM_EVENT_REGISTRATION)
#undef QUILL_FORM_EVENT_REGISTRATION
  bind::RegisterEvent<TDataModule>("OnCreate", &TDataModule::OnCreate);
  bind::RegisterEvent<TDataModule>("OnDestroy", &TDataModule::OnDestroy);
}

}  // namespace script
