/*
 * Describes a small family of widget classes and the IGreeter interface to the class library and
 * the script engine. Properties pass through lambdas that cast the object back to TWidget and
 * convert between field and property value. The interface is registered apart from the classes, by
 * RegisterGreeter, and its methods are called on pointers of the kind QueryInterface hands out.
 */
#include "test_classes.h"

#include "script/registry.h"

namespace scripttest {

QL_DEFINE_CLASS(TWidget, classlib::TComponent, [](classlib::TClass& c) {
  using classlib::TPropValue;
  c.Members.push_back({"Enabled", classlib::TMemberKind::mkProperty, "Boolean",
                       [](classlib::TObject* o) { return TPropValue(static_cast<TWidget*>(o)->Enabled); },
                       [](classlib::TObject* o, const TPropValue& v) { static_cast<TWidget*>(o)->Enabled = std::get<bool>(v); }});
  c.Members.push_back({"Count", classlib::TMemberKind::mkProperty, "Integer",
                       [](classlib::TObject* o) { return TPropValue(static_cast<int64_t>(static_cast<TWidget*>(o)->Count)); },
                       [](classlib::TObject* o, const TPropValue& v) {
                         // The property value is 64 bits wide but the field takes 32, so larger
                         // numbers lose their upper half: 4294967297 is stored as 1.
                         static_cast<TWidget*>(o)->Count = static_cast<int32_t>(std::get<int64_t>(v));
                       }});
  // The null setter leaves Caption without a way to be written through the property.
  c.Members.push_back({"Caption", classlib::TMemberKind::mkProperty, "String",
                       [](classlib::TObject* o) { return TPropValue(static_cast<TWidget*>(o)->Caption); }, nullptr});
  c.Factory = [] { return new TWidget; };
})
QL_DEFINE_CLASS(TSubWidget, TWidget, [](classlib::TClass& c) { c.Factory = [] { return new TSubWidget; }; })
QL_DEFINE_CLASS(TLeafWidget, TSubWidget)

classlib::HRESULT TWidget::QueryInterface(const classlib::TGUID& iid, void** obj) {
  // Both ids get the IGreeter pointer, which the method lambdas below rely on when they cast from
  // IInterface down to IGreeter.
  if (iid == IGreeter::IID || iid == classlib::IInterface::IID) {
    *obj = static_cast<IGreeter*>(this);
    return classlib::S_OK;
  }
  *obj = nullptr;
  return classlib::E_NOINTERFACE;
}

void RegisterGreeter() {
  using namespace script;
  // Makes later calls do nothing, so several tests can each call this.
  static bool done = false;
  if (done) return;
  done = true;
  // a function type: the last parameter type is the result
  static const TTypeInfo function = [] {
    TTypeInfo i;
    i.Kind = TTypeKind::tkMethod;
    i.MethodKind = 1;
    return i;
  }();
  // Static because its address is handed to the registry, so the record must not end with this
  // call.
  static const TTypeInfo greeterType = [] {
    TTypeInfo t;
    t.Kind = TTypeKind::tkInterface;
    t.Name = "IGreeter";
    t.HasGuid = true;
    t.Guid = IGreeter::IID;
    return t;
  }();
  RegisterScriptInterface(IGreeter::IID, &greeterType);
  RegisterInterfaceMethod(IGreeter::IID, "Greet", &function, {types::String}, 0, 3, ccSafeCall,
                          [](void* self, Variant*, int32_t, Variant& r) {
                            // The untyped pointer is first taken as IInterface and only then cast
                            // down, so that the compiler can adjust the address.
                            r = Variant(static_cast<IGreeter*>(static_cast<classlib::IInterface*>(self))->Greet());
                          });
  RegisterInterfaceMethod(IGreeter::IID, "Mood", &function, {types::String}, 0, 4, ccSafeCall,
                          [](void* self, Variant*, int32_t, Variant& r) {
                            r = Variant(static_cast<IGreeter*>(static_cast<classlib::IInterface*>(self))->Mood());
                          });
  // Feeling has no getter of its own: reading it goes through the Mood method registered above.
  RegisterInterfaceProperty(IGreeter::IID, "Feeling", "Mood", "", "String");
}

}  // namespace scripttest
