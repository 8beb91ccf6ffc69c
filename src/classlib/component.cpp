/*
 * Keeps ownership and free notifications consistent while components are made, moved and deleted.
 * An owner's list and the owned component's FOwner change together, and a notification link is
 * entered on both sides, so whichever party goes first can find the other. The destructor unwinds
 * both structures, and Notification is the hook where a derived class drops its own pointers.
 */
#include "classlib/component.h"

#include <algorithm>

#include "classlib/sysutils.h"

namespace classlib {

QL_DEFINE_CLASS(TComponent, TObject, [](TClass& c) {
  c.Members = {{"Name", TMemberKind::mkProperty, "String",
                [](TObject* o) { return TPropValue(static_cast<TComponent*>(o)->Name()); },
                [](TObject* o, const TPropValue& v) { static_cast<TComponent*>(o)->SetName(std::get<std::string>(v)); }}};
})
QL_DEFINE_CLASS(TControl, TComponent)

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  // The loop runs over a copy because RemoveFreeNotification edits the lists of both parties.
  auto notifies = FFreeNotifies;
  FFreeNotifies.clear();
  for (TComponent* c : notifies) {
    c->RemoveFreeNotification(this);
    c->Notification(this, opRemove);
  }
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Unlinked before the delete, so the child's destructor sees no owner and does not call back
    // into RemoveComponent. Children go newest first.
    FComponents.pop_back();
    c->FOwner = nullptr;
    delete c;
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& v = FOwner->FComponents;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
  if (!c || c->FOwner == this) return;
  if (c->FOwner) c->FOwner->RemoveComponent(c);
  FComponents.push_back(c);
  c->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(FComponents.begin(), FComponents.end(), c);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  c->FOwner = nullptr;
  // Also sent when a component merely changes owner through InsertComponent, so a handler must not
  // conclude that c is being destroyed.
  Notification(c, opRemove);
}

// The link is mutual: this component is told about c's end too. Repeated calls add nothing.
void TComponent::FreeNotification(TComponent* c) {
  if (!c || c == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), c) == FFreeNotifies.end()) FFreeNotifies.push_back(c);
  if (std::find(c->FFreeNotifies.begin(), c->FFreeNotifies.end(), this) == c->FFreeNotifies.end())
    c->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* c) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), c), FFreeNotifies.end());
  c->FFreeNotifies.erase(std::remove(c->FFreeNotifies.begin(), c->FFreeNotifies.end(), this), c->FFreeNotifies.end());
}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace classlib
