#pragma once
// TObject and its class descriptor: the class name, the parent class, a factory and the published members
// that later layers (the script engine above all) read to reach an object's properties by name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace classlib {

struct TGUID;

class TObject;
struct TClass;

// A published member's value as the descriptor hands it out; the script engine turns it into its own Variant.
using TPropValue = std::variant<std::monostate, bool, int64_t, double, std::string, TObject*>;

enum class TMemberKind { mkProperty, mkMethod, mkEvent };

struct TPublishedMember {
  std::string Name;
  TMemberKind Kind = TMemberKind::mkProperty;
  std::string TypeName;  // "Integer", "String", "Boolean", "Double", a class name, an event type name
  std::function<TPropValue(TObject*)> Get;           // empty when write-only
  std::function<void(TObject*, const TPropValue&)> Set;  // empty when read-only
};

struct TClass {
  std::string Name;
  const TClass* Parent = nullptr;
  std::function<TObject*()> Factory;  // empty for abstract classes or classes that need arguments
  std::vector<TPublishedMember> Members;

  bool InheritsFrom(const TClass* other) const;
  // Searches this class, then its ancestors; case ignored.
  const TPublishedMember* FindMember(const std::string& name) const;
  TObject* Create() const;  // nullptr without a factory
};

using TDestroyNotification = std::function<void(TObject*)>;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  static const TClass* StaticClass();
  virtual const TClass* ClassType() const { return StaticClass(); }
  std::string ClassName() const { return ClassType()->Name; }
  bool InheritsFrom(const TClass* cls) const { return ClassType()->InheritsFrom(cls); }
  // True when this object's class or an ancestor carries the name (case ignored).
  bool InheritsFromName(const std::string& className) const;

  // The object's own implementation of interface iid with a reference taken, for objects that implement
  // interfaces; False (and nil) for the rest. Reaches the interfaces of an object that implements several,
  // where a cast to the common interface base would be ambiguous.
  virtual bool GetInterface(const TGUID& iid, void** obj);

  // Called with this object when it is destroyed, before its members go. Returns an id for removal.
  int AddDestroyNotification(TDestroyNotification fn);
  void RemoveDestroyNotification(int id);

 private:
  struct Notification {
    int Id;
    TDestroyNotification Fn;
  };
  std::unique_ptr<std::vector<Notification>> FNotifications;
  int FNextNotificationId = 1;
};

// The process-wide table of classes by name. Classes are entered explicitly by the Initialize routine of
// the library that owns them; there is no registration from static constructors.
void RegisterClass(const TClass* cls);
void UnregisterClass(const TClass* cls);
const TClass* FindClass(const std::string& name);  // case ignored; nullptr when unknown
void ClearClassTable();

}  // namespace classlib

// Declares the class descriptor accessors inside a class body.
#define QL_DECLARE_CLASS(Self)                      \
 public:                                            \
  static const ::classlib::TClass* StaticClass();   \
  const ::classlib::TClass* ClassType() const override { return StaticClass(); }

// Defines the descriptor in a source file. The optional block after it fills members or a factory:
//   QL_DEFINE_CLASS(TFoo, TBar, [](classlib::TClass& c) { c.Factory = [] { return new TFoo; }; })
// The descriptor is a static object, so that it goes with the library that defines it: a module unloaded
// by its host leaves none behind. Its parent is made first and so goes after it.
#define QL_DEFINE_CLASS(Self, ParentClass, ...)                                  \
  const ::classlib::TClass* Self::StaticClass() {                               \
    static const ::classlib::TClass cls = [] {                                  \
      ::classlib::TClass c;                                                     \
      c.Name = #Self;                                                           \
      c.Parent = ParentClass::StaticClass();                                    \
      ::classlib::detail::ApplyClassSetup(c, ##__VA_ARGS__);                    \
      return c;                                                                 \
    }();                                                                        \
    return &cls;                                                                \
  }

namespace classlib::detail {
inline void ApplyClassSetup(TClass&) {}
template <class F>
void ApplyClassSetup(TClass& c, F&& setup) {
  setup(c);
}
}  // namespace classlib::detail
