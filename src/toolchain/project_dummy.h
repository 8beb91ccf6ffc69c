#pragma once
// The project used when the host gives none: it is named after its first source file, lives in that file's
// folder and keeps its option values in memory.

#include "toolchain/project.h"

namespace toolchain {

class TProjectDummy : public TProject {
  QL_DECLARE_CLASS(TProjectDummy)
 public:
  // No host project, no product folder and no files; the manager then sets the extra files, the folder and
  // the name, and the product folder.
  static std::unique_ptr<TProjectDummy> Create();

  std::string Folder;
  std::string Name;
  classlib::IPtr<rtl::IOptionsStorage> Storage;

  std::string GetProjectFileName() override;
  std::string GetProjectDir() override;
  std::string GetProjectName() override;
  void Init() override;
  classlib::IPtr<rtl::IOptionsStorage> GetOptionsStorage() override;

 protected:
  TProjectDummy() : TProject(nullptr) {}
};

}  // namespace toolchain
