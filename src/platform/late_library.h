#pragma once
// A system library bound at its first use instead of at start-up: a program that never needs it does not
// pay for mapping it and everything it pulls in. The library is opened by its soname (the name of the
// installed run-time file, not the development link) and stays loaded for the rest of the process, since
// the entry points handed out may be kept anywhere.

#include <string>

namespace platform {

class TLateLibrary {
 public:
  // Opens the library; an Exception naming it when it is not installed or cannot be loaded.
  explicit TLateLibrary(std::string soname);

  // The entry point of that name as the function type F; an Exception naming the library and the entry
  // when the library lacks it (an older version than the one built against).
  template <class F>
  F Entry(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }

  const std::string& Name() const { return FName; }

 private:
  void* Symbol(const char* name) const;

  std::string FName;
  void* FHandle = nullptr;
};

}  // namespace platform

// Declares `struct Table`, one member per entry point of ENTRIES (an X-macro list of functions whose
// declarations are in scope), and `const Table& Accessor()`: the library is loaded and every entry resolved
// at its first call; a failed load throws and is tried again at the next call.
#define QUILL_LATE_LIBRARY(Table, Accessor, Soname, ENTRIES)            \
  struct Table {                                                       \
    ENTRIES(QUILL_LATE_LIBRARY_MEMBER)                                 \
  };                                                                   \
  const Table& Accessor() {                                            \
    static const Table entries = [] {                                  \
      ::platform::TLateLibrary library(Soname);                        \
      Table e;                                                         \
      ENTRIES(QUILL_LATE_LIBRARY_BIND)                                 \
      return e;                                                        \
    }();                                                               \
    return entries;                                                    \
  }
#define QUILL_LATE_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define QUILL_LATE_LIBRARY_BIND(name) e.name = library.Entry<decltype(&::name)>(#name);
