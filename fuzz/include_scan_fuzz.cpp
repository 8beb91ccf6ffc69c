// The include scan on any source text, with each of its four depend methods (the first byte picks one):
// the text is the source and a header of the compiler's folder at once, so that its names reach it again;
// the same text as a command line gives the files read before the source and a link's inputs. The scan
// ends, names each file once (under one name, though "inc/again" leads back to "inc") and never the source
// itself; the names a file gives are found with every method, and what is no regular file, or a name with a
// NUL, raises the class library's error.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "fuzz_support.h"
#include "toolchain/dependency_generator.h"
#include "toolchain/tool_chain.h"

namespace {

// The folder the scan runs in: the source, "inc/" with the compiler's headers and a link back to itself,
// "a.h" that names the text's header in each method's form, and a FIFO, which the scan must refuse rather
// than wait on.
const std::string& Folder() {
  static const std::string folder = [] {
    const std::string& folder = fuzz::Folder("include_scan_fuzz");
    fuzz::Check(::mkdir("inc", 0700) == 0);
    fuzz::Check(::symlink(".", "inc/again") == 0);
    fuzz::WriteFile("a.h", "#include \"self.h\"\n$include(self.h)\ninclude 'self.h'\n.include \"self.h\"\n.incbin \"fifo\"\n");
    fuzz::Check(::mkfifo("fifo", 0600) == 0);
    return folder;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string& folder = Folder();
  const int method = toolchain::dmC + data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string source = folder + "/source";
  fuzz::WriteFile(source, text);
  fuzz::WriteFile(folder + "/inc/self.h", text);

  const toolchain::TCompilerIncludes includes = toolchain::CompilerIncludes(text);
  const toolchain::TLinkerInputs link = toolchain::LinkerInputs(text);
  toolchain::TTool tool;
  tool.DependMethod = static_cast<uint8_t>(method);
  try {
    toolchain::TDependencyGenerator scan(nullptr, {folder + "/inc"}, {folder + "/inc"});
    const std::vector<std::string> found = scan.GetDependencies(source, &tool, includes.Forced)->ToVector();
    std::set<std::string> once(found.begin(), found.end());
    fuzz::Check(once.size() == found.size() && !once.count(source));
    // ... and no file of one folder under two names
    std::set<std::array<uint64_t, 4>> files;
    for (const std::string& quoted : found) {
      const std::string name = quoted.front() == '"' ? quoted.substr(1, quoted.size() - 2) : quoted;
      struct stat file {}, folder {};
      fuzz::Check(::stat(name.c_str(), &file) == 0 && ::stat(name.substr(0, name.rfind('/')).c_str(), &folder) == 0);
      fuzz::Check(files.insert({file.st_dev, file.st_ino, folder.st_dev, folder.st_ino}).second);
    }
    // Asked again of the same scan, from the header: its cache gives the same closure without the header.
    const auto& closure = scan.Closure(folder + "/inc/self.h", &tool);
    for (const toolchain::TCacheEntry* e : closure) fuzz::Check(e->FileName != folder + "/inc/self.h");
    scan.LinkerFiles(link);
  } catch (const classlib::Exception&) {
    // A FIFO named as a header: refused, never waited on.
  }
  for (int m = toolchain::dmC; m <= toolchain::dmGnuAsm; ++m) {
    std::vector<std::string> names;
    fuzz::Check(toolchain::TDependencyGenerator::IncludeNames(source, m, names));
  }
  return 0;
}
