#pragma once
// The module's forms and control library live in a library of their own beside the module
// (libquillmark_forms.so), so that a host without windows never loads the window system. The module loads
// it where the host runs a window-system application, and it fills the libraries' form hooks in; elsewhere
// the hooks keep their windowless defaults.

#include <string>

namespace module {

// The forms library's file name, and the entry points it exports. Whether the host runs a window-system
// application is host_events.h's to tell.
inline constexpr const char* cFormsLibraryName = "libquillmark_forms.so";
inline constexpr const char* cFormsStartName = "QuillmarkFormsStart";
inline constexpr const char* cFormsStopName = "QuillmarkFormsStop";

// Starts the forms library: windowMessageBoxes makes the message boxes windows. On failure it writes the
// reason (at most capacity bytes, terminated) and returns false.
using TFormsStart = bool(bool windowMessageBoxes, char* reason, unsigned long capacity);
using TFormsStop = void();

// Loads the forms library from folder and starts it, once; raises with the file's name when it is missing
// or fails to start. Does nothing when it is loaded already.
void LoadForms(const std::string& folder, bool windowMessageBoxes);
bool FormsLoaded();
// Stops the forms (their hooks removed); the library itself stays mapped until UnloadForms, so that the
// libraries stopping after it find no hook pointing into unmapped code.
void StopForms();
void UnloadForms();

// The folder of the loaded module file that holds this code.
std::string ModuleFolder();

// Loads a library of the module's (file: its path); raises with What ("forms library"), the file
// and the loader's reason when it cannot be loaded.
void* LoadModuleLibrary(const std::string& file, const std::string& what);

}  // namespace module
