#pragma once
// A temporary folder as the module's home: per-user state, caches, the registry and the IPC folder inside it.

#include <stdlib.h>

#include <cstdio>
#include <string>

namespace moduletest {

// Makes the folder and points the environment at it; empty when it cannot be made.
inline std::string MakePrivateHome() {
  std::string tmpl = std::string(P_tmpdir) + "/quill-module-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return {};
  const std::string home = tmpl;
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  ::setenv("QUILLMARK_REGISTRY", (home + "/registry").c_str(), 1);
  return home;
}

}  // namespace moduletest
