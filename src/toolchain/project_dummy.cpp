/*
 * Gives a project its name, folder and option storage from its own fields instead of a host
 * project.
 */
#include "toolchain/project_dummy.h"

#include "rtl/file_utils.h"
#include "toolchain/option_storage_dummy.h"

namespace toolchain {

QL_DEFINE_CLASS(TProjectDummy, TProject)

std::unique_ptr<TProjectDummy> TProjectDummy::Create() {
  std::unique_ptr<TProjectDummy> project(new TProjectDummy);
  project->Open("", "");
  return project;
}

std::string TProjectDummy::GetProjectFileName() {
  return (Folder.empty() ? std::string() : rtl::AddSlash(Folder)) + Name + ".PrjEmb";
}

std::string TProjectDummy::GetProjectDir() { return Folder; }

std::string TProjectDummy::GetProjectName() { return Name; }

void TProjectDummy::Init() { TProject::Init(); }

classlib::IPtr<rtl::IOptionsStorage> TProjectDummy::GetOptionsStorage() {
  // Made at the first request unless Storage is already set, then kept, so later calls reach the
  // same storage.
  if (!Storage) Storage = NewMemoryOptionStorage();
  return Storage;
}

}  // namespace toolchain
