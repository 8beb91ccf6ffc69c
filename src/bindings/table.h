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
//   QB_PROPERTY(Class, Name, Type, Get[, Set])  a property: Get(instance), Set(instance, value)
//   QB_INDEXED(Class, Name, Default, Get, Set)  an indexed property: Get(instance, index), Set(instance,
//                                               index, value); Set nullptr: read-only
//   QB_DEFAULTS(Name, Callable...)              a routine with defaults: the callable whose parameter count
//                                               is the script's count runs
//   QB_STATUS(Name, Function)                   a status routine: a failure gives an empty result
//   QB_ALIAS(Alias, Target)                     a second name of a global routine
//   QB_LEFT_OUT(Name, Reason)                   a routine that has no script form, and why
//   QB_INTERFACE(Name, Interface, Parent)       an interface whose methods follow as slots
//   QB_UNIT(Name)                               the rest of the block registers into the library unit of
//                                               that name too: scripts write Name.Routine, or use the unit
//
// A routine, method, constructor, class function or slot whose callable holds no state (a lambda without
// captures) is noted as a line and becomes a record at its first lookup (binding.h, RoutineLine): a start
// notes every name cheaply.
// Results that are std::unique_ptr, and objects a constructor returns, belong to the script.
// Names are the script names; a name that comes twice in a scope keeps its first entry. A binding source
// opens each table's unit around it: the Parts' source unit where they name one (Rt_Schematic,
// RT_PCBProcs, ...), else one of the library's own (Rt_Util for the host client layer, Classes and
// SysUtils for the class library).

#include "script/binding.h"

namespace bindings {
// The object a routine needs, or a script error naming the routine.
template <class T>
T& Required(T* object, const char* routine) {
  if (!object) throw classlib::Exception(std::string(routine) + " needs an object");
  return *object;
}

// Notes a name that has no script form, so that the list of what scripts cannot reach is known at run
// time (NamesLeftOut).
void NoteLeftOut(const char* Name, const char* Reason);
}  // namespace bindings


#define QB_CONSTANT(Name, Value) ::script::bind::RegisterConstant(#Name, ::script::Variant(Value));
#define QB_ROUTINE(Name, ...) ::script::bind::RoutineLine(#Name, __VA_ARGS__);
#define QB_CONSTRUCTOR(Class, Name, ...) ::script::bind::TClassBinding<Class>().ConstructorLine(#Name, __VA_ARGS__);
#define QB_CLASS_FUNCTION(Class, Name, ...) ::script::bind::TClassBinding<Class>().ClassMethodLine(#Name, __VA_ARGS__);
#define QB_METHOD(Class, Name, ...) ::script::bind::TClassBinding<Class>().MethodLine(#Name, __VA_ARGS__);
#define QB_SLOT(Interface, Name, Slot, ...) ::script::bind::TableSlot<Interface>(#Name, Slot, __VA_ARGS__);
#define QB_PROPERTY(Class, Name, Type, ...) \
  ::script::bind::TClassBinding<Class>().PropertyFn<Type>(#Name, __VA_ARGS__);
#define QB_INDEXED(Class, Name, Default, Get, Set) \
  ::script::bind::TClassBinding<Class>().IndexedPropertyFn(#Name, Get, Set, Default);
#define QB_DEFAULTS(Name, ...) ::script::bind::RegisterDefaults(#Name, __VA_ARGS__);
#define QB_STATUS(Name, Function) ::script::bind::RegisterStatusRoutine(#Name, Function);
#define QB_ALIAS(Alias, Target) ::script::bind::RegisterAlias(#Alias, #Target);
#define QB_LEFT_OUT(Name, Reason) ::bindings::NoteLeftOut(#Name, Reason);
#define QB_INTERFACE(Name, Interface, Parent) ::script::bind::RegisterInterface<Interface, Parent>(#Name);
#define QB_UNIT(Name) const ::script::bind::TUnitScope qbUnit(#Name);
