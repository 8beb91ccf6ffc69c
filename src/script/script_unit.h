#pragma once
// Script unit classes: a script that carries a form or data module gets a class of its own, made at run
// time under the form class name of its module file and derived from TScriptUnitForm or
// TScriptUnitDataModule. The class is a descriptor of ours (no code is patched): GetScripter is answered
// from it. It is counted: its scripter holds one count until it derives its next class, every instance one
// from construction to destruction; at 0 it leaves the registry and is freed.
//
// The engine stays free of widgets: the form base is a component here, and the control library installs a
// hook that gives each new form its window (SetScriptFormHooks).

#include <functional>
#include <memory>
#include <string>

#include "classlib/component.h"

namespace script {

class TDCScripter;
class TScriptUnitClass;

// The module bases the engine tells apart (a data module, a form).
class TDataModule : public classlib::TComponent {
  QL_DECLARE_CLASS(TDataModule)
 public:
  using classlib::TComponent::TComponent;
  std::function<void(classlib::TObject*)> OnCreate;
  std::function<void(classlib::TObject*)> OnDestroy;
};

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TCustomForm : public classlib::TComponent {
  QL_DECLARE_CLASS(TCustomForm)
 public:
  using classlib::TComponent::TComponent;
  ~TCustomForm() override;
  std::function<void(classlib::TObject*)> OnCreate;
  std::function<void(classlib::TObject*)> OnDestroy;
  std::function<void(classlib::TObject*, int32_t& action)> OnClose;
  // The window's events (the control library fires them): shown and hidden, activated and deactivated,
  // resized, the close query, the form's own clicks, mouse and keys (with KeyPreview the keys of its
  // controls first). Buttons and shift states as the controls' events give them.
  std::function<void(classlib::TObject*)> OnShow, OnHide, OnActivate, OnDeactivate, OnResize, OnClick, OnDblClick;
  std::function<void(classlib::TObject*, bool& canClose)> OnCloseQuery;
  std::function<void(classlib::TObject*, int32_t button, int32_t shift, int32_t x, int32_t y)> OnMouseDown, OnMouseUp;
  std::function<void(classlib::TObject*, int32_t shift, int32_t x, int32_t y)> OnMouseMove;
  std::function<void(classlib::TObject*, uint16_t& key, int32_t shift)> OnKeyDown, OnKeyUp;
  std::function<void(classlib::TObject*, char16_t& key)> OnKeyPress;
  bool KeyPreview = false;
  std::string Caption;
  int32_t ModalResult = 0;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0, ClientWidth = 0, ClientHeight = 0;
  // Any close other than caNone frees the form (a script's own module form).
  bool FreeOnClose = false;
  // The window behind the form (installed by the control library); nullptr where there is none.
  struct TWindow {
    virtual ~TWindow() = default;
    virtual int32_t ShowModal() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Loaded() {}
    // A result set while the window runs modally ends the run (after its close query).
    virtual void SetModalResult(int32_t) {}
  };
  TWindow* Window() const { return FWindow.get(); }
  // The window, made through the hook when there is none yet (controls read from the file go on it).
  TWindow* EnsureWindow();
  void SetWindow(std::unique_ptr<TWindow> window) { FWindow = std::move(window); }
  int32_t ShowModal();  // 0 (mrNone) without a window
  // The close of the form's window: the close handler, then what the action says (caFree frees the form).
  // Answers the action.
  TCloseAction Close();
  void Loaded() override;

 private:
  std::unique_ptr<TWindow> FWindow;
};

// The bases of script unit classes.
class TScriptUnitForm : public TCustomForm {
 public:
  explicit TScriptUnitForm(classlib::TComponent* owner = nullptr) : TCustomForm(owner) {}
  ~TScriptUnitForm() override;
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override;
  // The scripter that derived the instance's class; nil in the base.
  virtual TDCScripter* GetScripter() const;
  TScriptUnitClass* UnitClass() const { return FUnitClass; }

 private:
  friend class TScriptUnitClass;
  TScriptUnitClass* FUnitClass = nullptr;
};

class TScriptUnitDataModule : public TDataModule {
 public:
  explicit TScriptUnitDataModule(classlib::TComponent* owner = nullptr) : TDataModule(owner) {}
  ~TScriptUnitDataModule() override;
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override;
  virtual TDCScripter* GetScripter() const;
  TScriptUnitClass* UnitClass() const { return FUnitClass; }

 private:
  friend class TScriptUnitClass;
  TScriptUnitClass* FUnitClass = nullptr;
};

// A class derived at run time.
class TScriptUnitClass {
 public:
  // Made with one count, the deriving scripter's; entered in the registry.
  static TScriptUnitClass* Create(const std::string& name, bool dataModule, TDCScripter* scripter);
  const classlib::TClass* Class() const { return &FClass; }
  bool DataModule() const { return FDataModule; }
  TDCScripter* Scripter() const { return FScripter; }
  void ClearScripter() { FScripter = nullptr; }
  int32_t RefCount() const { return FRefCount; }
  void AddRef() { ++FRefCount; }
  void Release();
  // An instance with the given owner: an empty form or data module (the window through the hook), then
  // filled by the class's scripter.
  classlib::TComponent* CreateInstance(classlib::TComponent* owner);

 private:
  TScriptUnitClass() = default;
  classlib::TClass FClass;
  bool FDataModule = false;
  TDCScripter* FScripter = nullptr;
  int32_t FRefCount = 1;
};

// The scripter of a component that is an instance of a script unit class; nil for others.
TDCScripter* ScripterOfModule(const classlib::TComponent* module);
TScriptUnitClass* UnitClassOf(const classlib::TComponent* module);
// The number of script unit classes alive (for tests of their life).
int32_t LiveScriptUnitClasses();

// The control library's hook: gives a new form its window. Without one a form has no window.
using TScriptFormWindowFactory = std::function<std::unique_ptr<TCustomForm::TWindow>(TCustomForm* form)>;
void SetScriptFormWindowFactory(TScriptFormWindowFactory factory);

void RegisterScriptUnitBindings();

}  // namespace script
