/*
 * Answers class questions by walking static descriptors from a class up through its parents, and
 * keeps two registries: a list of destroy callbacks in each object and a process-wide map from
 * upper-cased name to descriptor. The map holds bare pointers under one mutex, so a descriptor has
 * to be unregistered before it goes away.
 */
#include "classlib/object.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "classlib/sysutils.h"

namespace classlib {

bool TClass::InheritsFrom(const TClass* other) const {
  for (const TClass* c = this; c; c = c->Parent)
    if (c == other) return true;
  return false;
}

// A member declared again in a subclass hides the inherited one, since the nearest class is
// searched first. The result points into that class's Members vector.
const TPublishedMember* TClass::FindMember(const std::string& name) const {
  for (const TClass* c = this; c; c = c->Parent)
    for (const auto& m : c->Members)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

TObject* TClass::Create() const { return Factory ? Factory() : nullptr; }

const TClass* TObject::StaticClass() {
  static const TClass cls = [] {
    TClass c;
    c.Name = "TObject";
    c.Factory = [] { return new TObject; };
    return c;
  }();
  return &cls;
}

// The derived destructors have already run, so a callback that asks ClassType() here gets the
// descriptor of TObject.
TObject::~TObject() {
  if (!FNotifications) return;
  // A notification may remove others; work on a copy.
  auto list = std::move(*FNotifications);
  // With the list detached, removing a notification from inside a callback does not affect this
  // round.
  FNotifications.reset();
  for (auto& n : list) n.Fn(this);
}

bool TObject::InheritsFromName(const std::string& className) const {
  for (const TClass* c = ClassType(); c; c = c->Parent)
    if (SameText(c->Name, className)) return true;
  return false;
}

bool TObject::GetInterface(const TGUID&, void** obj) {
  if (obj) *obj = nullptr;
  return false;
}

int TObject::AddDestroyNotification(TDestroyNotification fn) {
  if (!FNotifications) FNotifications = std::make_unique<std::vector<Notification>>();
  int id = FNextNotificationId++;
  FNotifications->push_back({id, std::move(fn)});
  return id;
}

void TObject::RemoveDestroyNotification(int id) {
  if (!FNotifications) return;
  auto& v = *FNotifications;
  v.erase(std::remove_if(v.begin(), v.end(), [id](const Notification& n) { return n.Id == id; }), v.end());
}

namespace {
struct ClassTable {
  std::mutex Lock;
  std::map<std::string, const TClass*> ByName;  // key: upper-cased name
};
ClassTable& Table() {
  static ClassTable t;
  return t;
}
}  // namespace

void RegisterClass(const TClass* cls) {
  auto& t = Table();
  std::lock_guard<std::mutex> g(t.Lock);
  t.ByName.emplace(UpperCase(cls->Name), cls);  // the first registration of a name stays
}

void UnregisterClass(const TClass* cls) {
  auto& t = Table();
  std::lock_guard<std::mutex> g(t.Lock);
  auto it = t.ByName.find(UpperCase(cls->Name));
  // A second class of the same name, turned away at registration, must not remove the first one
  // here.
  if (it != t.ByName.end() && it->second == cls) t.ByName.erase(it);
}

const TClass* FindClass(const std::string& name) {
  auto& t = Table();
  std::lock_guard<std::mutex> g(t.Lock);
  auto it = t.ByName.find(UpperCase(name));
  return it == t.ByName.end() ? nullptr : it->second;
}

void ClearClassTable() {
  auto& t = Table();
  std::lock_guard<std::mutex> g(t.Lock);
  t.ByName.clear();
}

}  // namespace classlib
