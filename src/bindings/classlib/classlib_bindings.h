#pragma once
// What scripts see of the class library: its number, text, file-name and date routines, TObject and the
// string lists.

namespace bindings {

void RegisterClasslibBindings();
// Its two units apart, in that order: SysUtils (numbers, texts, file names, dates), then Classes.
void RegisterSysUtilsBindings();
void RegisterClassesBindings();

}  // namespace bindings
