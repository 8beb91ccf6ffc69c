#pragma once
// What the fuzz targets share: the check of what must hold, and a folder for the files they read.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// What must hold: a failure ends the run, so that the fuzzer keeps the input.
inline void Check(bool ok) {
  if (!ok) std::abort();
}

// A folder of the fuzz target's own for the files it reads: made at the first call, the process's current
// folder from then on (so that names in an input are taken from it), removed with what it holds at exit.
inline const std::string& Folder(const char* name) {
  struct TFolder {
    std::string Path;
    explicit TFolder(const char* name) {
      std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
      if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
      Path = pattern;
    }
    ~TFolder() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  };
  static const TFolder folder(name);
  return folder.Path;
}

// Writes the bytes as the whole file.
inline void WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size)) std::abort();
  std::fclose(f);
}
inline void WriteFile(const std::string& path, const std::string& text) { WriteFile(path, text.data(), text.size()); }

}  // namespace fuzz
