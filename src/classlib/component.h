#pragma once
// TComponent: a named object that owns the components created with it as owner and frees them with
// itself, and tells components that asked for it when it goes (FreeNotification). The script engine finds
// a component's children by name; scripts and event links watch components through it.

#include <string>
#include <vector>

#include "classlib/object.h"

namespace classlib {

enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
  QL_DECLARE_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents[static_cast<size_t>(index)]; }
  int ComponentIndex() const;
  // The owned component of that name (case ignored), or nullptr.
  TComponent* FindComponent(const std::string& name) const;
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

  // `c` is told through Notification(this, opRemove) when this component is destroyed.
  void FreeNotification(TComponent* c);
  void RemoveFreeNotification(TComponent* c);
  bool Destroying() const { return FDestroying; }

  // Form-file reading: the component is loading from the moment the reader makes it until Loaded(), which
  // runs once everything of the file is read and references are resolved.
  bool Loading() const { return FLoading; }
  void SetLoading(bool loading) { FLoading = loading; }
  virtual void Loaded() { FLoading = false; }
  // The enclosing object of the file (a control's parent); nothing by default.
  virtual void SetParentComponent(TComponent*) {}
  virtual TComponent* GetParentComponent() const { return nullptr; }

 protected:
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  bool FDestroying = false;
  bool FLoading = false;
};

// A component with a window of its own on a form (a control): a form file that holds one holds a form.
class TControl : public TComponent {
  QL_DECLARE_CLASS(TControl)
 public:
  using TComponent::TComponent;
};

}  // namespace classlib
