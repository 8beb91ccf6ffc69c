// Writes the makefile of a project made of the first N C sources of a folder tree, with the sample
// product's toolchain: every source scanned for its includes, every rule written. bench/compare/depscan.sh
// times this program against gcc -MM, makedepend and reading every file.
//
//   depscan_driver PRODUCT_DIR TREE_DIR COUNT
//
// The sources are TREE_DIR/src/*.c in name order; TREE_DIR/include is an include folder of the project. The
// makefile goes to TREE_DIR/out; its path is printed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "script/script.h"
#include "toolchain/makefile_generator.h"
#include "toolchain/project_dummy.h"
#include "toolchain/toolchain.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: depscan_driver PRODUCT_DIR TREE_DIR COUNT\n");
    return 2;
  }
  const std::string product = argv[1], tree = argv[2];
  const size_t count = std::stoul(argv[3]);
  std::vector<std::string> sources;
  for (const auto& e : std::filesystem::directory_iterator(tree + "/src"))
    if (e.path().extension() == ".c") sources.push_back(e.path().string());
  std::sort(sources.begin(), sources.end());
  if (sources.size() > count) sources.resize(count);

  classlib::Initialize();
  script::Initialize();
  toolchain::Initialize();
  int status = 0;
  try {
    auto project = toolchain::TProjectDummy::Create();
    project->Folder = tree;
    project->Name = "bench";
    for (const std::string& s : sources) project->ExtraFiles.Add(s);
    project->SetProductDir(product);
    if (!project->CurrentToolchain) throw classlib::Exception("No toolchain in " + product);
    project->Settings.OutputDir = "out";
    project->Settings.IncDirs.Add(tree + "/include");
    project->UpdateEffectiveDirs();
    toolchain::TMakefileGenerator::Generate(*project, true);
    std::printf("%s\n", project->GetMakefilePath().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "depscan_driver: %s\n", e.what());
    status = 1;
  }
  toolchain::Finalize();
  script::Finalize();
  classlib::Finalize();
  return status;
}
