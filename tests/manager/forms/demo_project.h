#pragma once
// The manager's forms tests work on a copy of the demo project and the sample product as the build
// assembled them, and reach the manager as the module's entry point makes it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "host/stub/project_file.h"
#include "host/stub/workspace.h"
#include "manager/quillmark.h"
#include "test_support.h"
#include "toolchain/project.h"

namespace manager_forms_test {

struct TDemo {
  toolchain_test::TempDir Dir;
  classlib::IPtr<host::TProject> Host;
  std::unique_ptr<toolchain::TProject> Project;
  // LOAD makes the host project from its file (the stand-in's own reader when not given).
  explicit TDemo(const std::function<classlib::IPtr<host::TProject>(const std::string&)>& load = {}) {
    std::filesystem::copy(QUILL_BUILD_DIR "/demo", Dir.File("demo"), std::filesystem::copy_options::recursive);
    std::filesystem::copy(QUILL_BUILD_DIR "/product", Dir.File("product"), std::filesystem::copy_options::recursive);
    const std::string file = Dir.File("demo/demo.qprj");
    Host = load ? load(file) : host::TProject::Load(file);
    Project = toolchain::TProject::Create(Host.Get(), Dir.File("product"), "");
  }
  std::string Storage() { return host::ProjectFileText(Host->ToFile(), Host->FullPath()); }
};

// The manager of a host project over PRODUCT; nil (with a test failure) when it cannot be made. Its
// stage-message server wants a private runtime folder.
inline classlib::IPtr<manager::IQuillmark> MakeManager(host::TProject* project, const std::string& product) {
  const std::filesystem::path run = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::create_directories(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  manager::IQuillmark* raw = nullptr;
  EXPECT_EQ(manager::CreateQuillmark(static_cast<rtl::IProject*>(project), "", product, "", &raw), classlib::S_OK);
  classlib::IPtr<manager::IQuillmark> m(raw);
  if (raw) raw->Release();
  return m;
}

}  // namespace manager_forms_test
