#pragma once
// Event links: a component's event property calls a script routine by name. The handler is a closure made
// for the event's type (no generated machine code): it turns the native arguments into script values, calls
// the routine, hands var parameters and the result back, and then, when asked, the handler that was there
// before. Links are undone when their runner goes, when their component is destroyed or on request.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/component.h"
#include "script/registry.h"

namespace script {

// Calls a script routine by name: (name, argument count, result, arguments last-first).
using TCallByName = std::function<void(const std::string& name, int32_t count, Variant& result, Variant* args)>;

struct TEventLink;

// How a handler of one event type is made and how the property of one class holds it.
struct TEventType {
  TEventInfo* Info = nullptr;
  // A handler (a std::function of the event's type, in a std::any) that runs the link; it may be called
  // after the link is gone only through a component that still holds it, which unlinking prevents.
  std::function<std::any(std::shared_ptr<TEventLink> link)> MakeHandler;
};

struct TEventProperty {
  std::string Name;
  const TEventType* Type = nullptr;
  std::function<std::any(classlib::TObject*)> Get;
  std::function<void(classlib::TObject*, const std::any&)> Set;
  std::function<bool(const std::any&)> Assigned;
};

struct TEventLink {
  classlib::TObject* Component = nullptr;
  const TEventProperty* Property = nullptr;
  std::string Routine;
  TCallByName Call;
  const void* Owner = nullptr;  // the runner or scripter the link calls into
  bool CallExisting = true;
  bool Keep = false;
  std::any Previous;
  int DestroyHook = 0;
};

// Registers an event property of a class (binding.h offers the typed form).
void RegisterEventProperty(const classlib::TClass* cls, std::unique_ptr<TEventProperty> prop);
const TEventProperty* FindEventProperty(const classlib::TClass* cls, const std::string& name);
// Every event property of the object's class and ancestors.
std::vector<const TEventProperty*> EventProperties(const classlib::TClass* cls);

// Links one event property to a script routine; nil when the property is no registered event property,
// its type is not registered or no routine name is given.
TEventLink* LinkEvent(classlib::TObject* component, const std::string& event, bool callExisting,
                      const std::string& routine, TCallByName call, const void* owner, bool keep = false);
// Undoes the link of an event property (only one made for `owner` when given); keep-flagged links only
// when forced. True when a link was undone.
bool UnlinkEvent(classlib::TObject* component, const std::string& event, const void* owner, bool force);
// Undoes every link of a component (or of every component) made for `owner`.
void UnlinkComponent(classlib::TObject* component, const void* owner, bool force);
void UnlinkOwner(const void* owner);
const std::vector<std::shared_ptr<TEventLink>>& EventLinks();

}  // namespace script
