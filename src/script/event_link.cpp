/*
 * Keeps the process-wide table of event properties by class and the list of live links between
 * events and script routines. LinkEvent finds the property, saves the handler it holds and puts a
 * closure in its place; Undo puts the saved handler back. Links on one property therefore stack,
 * each remembering the one below, and must come off newest first.
 */
#include "script/event_link.h"

#include <algorithm>
#include <map>

#include "classlib/sysutils.h"
#include "script/registry.h"

namespace script {

namespace {

struct TEventRegistry {
  std::map<const classlib::TClass*, std::vector<std::unique_ptr<TEventProperty>>> Properties;
  std::vector<std::shared_ptr<TEventLink>> Links;
};

TEventRegistry& Events() {
  static TEventRegistry r;
  return r;
}

// The event properties of the registrations put off, before anything registers or looks one up.
TEventRegistry& ReadyEvents() {
  RunDeferredRegistrations();
  return Events();
}

// Drops the list's share of the link, which may be the last one, so the link must not be used
// afterwards unless the caller holds its own share.
void Forget(TEventLink* link) {
  auto& v = Events().Links;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& l) { return l.get() == link; }), v.end());
}

void Undo(const std::shared_ptr<TEventLink>& link) {
  if (link->Component) {
    // The hook captured a bare pointer to the link, so it has to go before the link can be freed.
    link->Component->RemoveDestroyNotification(link->DestroyHook);
    link->Property->Set(link->Component, link->Previous);
  }
  Forget(link.get());
}

}  // namespace

void RegisterEventProperty(const classlib::TClass* cls, std::unique_ptr<TEventProperty> prop) {
  auto& list = ReadyEvents().Properties[cls];
  for (const auto& p : list)
    if (classlib::SameText(p->Name, prop->Name)) return;  // the first registration stays
  list.push_back(std::move(prop));
}

// Walks from the class up to its ancestors, so a property registered for the nearer class hides an
// inherited one of the same name. The pointer survives later registrations, because the table
// holds each property through its own unique_ptr.
const TEventProperty* FindEventProperty(const classlib::TClass* cls, const std::string& name) {
  auto& all = ReadyEvents().Properties;
  for (const classlib::TClass* c = cls; c; c = c->Parent) {
    auto it = all.find(c);
    if (it == all.end()) continue;
    for (const auto& p : it->second)
      if (classlib::SameText(p->Name, name)) return p.get();
  }
  return nullptr;
}

std::vector<const TEventProperty*> EventProperties(const classlib::TClass* cls) {
  std::vector<const TEventProperty*> out;
  auto& all = ReadyEvents().Properties;
  for (const classlib::TClass* c = cls; c; c = c->Parent) {
    auto it = all.find(c);
    if (it == all.end()) continue;
    for (const auto& p : it->second) out.push_back(p.get());
  }
  return out;
}

TEventLink* LinkEvent(classlib::TObject* component, const std::string& event, bool callExisting,
                      const std::string& routine, TCallByName call, const void* owner, bool keep) {
  if (!component || routine.empty()) return nullptr;
  const TEventProperty* prop = FindEventProperty(component->ClassType(), event);
  if (!prop || !prop->Type || !prop->Type->Info || !prop->Type->MakeHandler) return nullptr;
  auto link = std::make_shared<TEventLink>();
  link->Component = component;
  link->Property = prop;
  link->Routine = routine;
  link->Call = std::move(call);
  link->Owner = owner;
  link->CallExisting = callExisting;
  link->Keep = keep;
  link->Previous = prop->Get(component);
  // a component that goes takes its links with it; nothing is restored on a dying object
  TEventLink* raw = link.get();
  link->DestroyHook = component->AddDestroyNotification([raw](classlib::TObject*) {
    // Cleared before Forget, which may free the link.
    raw->Component = nullptr;
    Forget(raw);
  });
  // Previous was read above; read after this, it would hold the new handler and undoing would
  // restore nothing.
  prop->Set(component, prop->Type->MakeHandler(link));
  Events().Links.push_back(link);
  return raw;
}

bool UnlinkEvent(classlib::TObject* component, const std::string& event, const void* owner, bool force) {
  auto& v = Events().Links;
  // the newest link of the property is the one its handler holds
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    const auto& l = *it;
    if (l->Component != component || !classlib::SameText(l->Property->Name, event)) continue;
    if (owner && l->Owner != owner) return false;
    if (l->Keep && !force) return false;
    // Forget erases the list element that l refers to, so a share of its own keeps the link alive
    // through Undo.
    std::shared_ptr<TEventLink> keep = l;
    Undo(keep);
    return true;
  }
  return false;
}

void UnlinkComponent(classlib::TObject* component, const void* owner, bool force) {
  // Works on a copy, since Undo shrinks the real list. With handler H, link A over it and link B
  // over A, going backwards restores A and then H; going forwards would end with A still
  // installed.
  auto links = Events().Links;
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    const auto& l = *it;
    if (component && l->Component != component) continue;
    if (owner && l->Owner != owner) continue;
    if (l->Keep && !force) continue;
    Undo(l);
  }
}

void UnlinkOwner(const void* owner) { UnlinkComponent(nullptr, owner, true); }

const std::vector<std::shared_ptr<TEventLink>>& EventLinks() { return Events().Links; }

}  // namespace script
