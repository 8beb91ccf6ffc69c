#pragma once
// What scripts see of the class library: its number, text, file-name and date routines, TObject and the
// string lists.

namespace bindings {

void RegisterClasslibBindings();

}  // namespace bindings
