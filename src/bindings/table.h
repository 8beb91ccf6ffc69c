#pragma once
// The table form of the bindings: a unit's table is a list of entries, one a line, that a binding source
// expands with these definitions inside a registration routine:
//
//   QB_CONSTANT(Name, Value)                    a constant
//   QB_ROUTINE(Name, Callable)                  a global routine
//   QB_CONSTRUCTOR(Class, Name, Callable)       a constructor: the callable returns the new object
//   QB_CLASS_FUNCTION(Class, Name, Callable)    a class function
//   QB_METHOD(Class, Name, Callable)            a method: the callable's first parameter is the instance
//   QB_SLOT(Interface, Name, Slot, Callable)    an interface method at its slot: the first parameter is
//                                               the interface
//
// Names are the script names; a name that comes twice in a scope keeps its first entry.

#include "script/binding.h"

namespace bindings {
// Notes a global name whose registration found it taken (the first registration stays).
void NoteTwice(const std::string& Name, const void* Registered);
}  // namespace bindings


#define QB_CONSTANT(Name, Value) \
  ::bindings::NoteTwice(#Name, ::script::bind::RegisterConstant(#Name, ::script::Variant(Value)));
#define QB_ROUTINE(Name, ...) ::bindings::NoteTwice(#Name, ::script::bind::RegisterRoutine(#Name, __VA_ARGS__));
#define QB_CONSTRUCTOR(Class, Name, ...) ::script::bind::TClassBinding<Class>().Constructor(#Name, __VA_ARGS__);
#define QB_CLASS_FUNCTION(Class, Name, ...) ::script::bind::TClassBinding<Class>().ClassMethod(#Name, __VA_ARGS__);
#define QB_METHOD(Class, Name, ...) ::script::bind::TClassBinding<Class>().MethodFn(#Name, __VA_ARGS__);
#define QB_SLOT(Interface, Name, Slot, ...) \
  ::script::bind::RegisterInterfaceMethodFn<Interface>(#Name, Slot, __VA_ARGS__);
