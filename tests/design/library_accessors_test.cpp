#include "design/library_accessors.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include "design/sch_server.h"

namespace design {
namespace {

using classlib::MakeInterfaced;

TEST(LibraryAccessors, NilUntilTheLibraryModuleIsLoadedAndAfterItIsGone) {
  auto none = [] {
    return !QuorinLibraryManager() && !ModelTypeManager() && !IntegratedLibraryManager() && !DeviceSheetManager();
  };
  ASSERT_TRUE(none());
  EXPECT_EQ(sch::ConvertSheetFileNameToFullPath_DeviceSheet("Power.qsch"), "Power.qsch");
  EXPECT_EQ(sch::GetDeviceSheetFullPath_DesignItem("PSU-5V", "", eLibIdentifierKind_Any), "");
  ASSERT_TRUE(none()) << "looking does not load";

  void* module = dlopen(QUILL_COBBLETON, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(module) << dlerror();
  EXPECT_TRUE(QuorinLibraryManager());
  EXPECT_TRUE(ModelTypeManager());
  EXPECT_TRUE(IntegratedLibraryManager());
  EXPECT_TRUE(DeviceSheetManager());
  EXPECT_EQ(sch::ConvertSheetFileNameToFullPath_DeviceSheet("Power.QSCH"), "/lib/devicesheets/power.qsch");
  EXPECT_EQ(sch::ConvertSheetFileNameToFullPath_DeviceSheet("none.qsch"), "");
  EXPECT_EQ(sch::GetDeviceSheetFullPath_DesignItem("PSU-5V", "Lib", eLibIdentifierKind_Any),
            "/lib/devicesheets/power.qsch");
  EXPECT_EQ(sch::GetDeviceSheetFullPath_DesignItem("RES-10K", "Lib", eLibIdentifierKind_Any), "");
  EXPECT_EQ(sch::GetDeviceSheetFullPath_DesignItem("nothing", "Lib", eLibIdentifierKind_Any), "");
  dlclose(module);
  EXPECT_TRUE(none()) << "nothing is kept between calls";
}

TEST(LibraryAccessors, ModelDatafile) {
  auto file = MakeInterfaced<TModelDatafile>("/models/a.mdl");
  std::string text = "x";
  int32_t count = -1;
  EXPECT_EQ(file->FullPath(text), classlib::S_OK);
  EXPECT_EQ(text, "/models/a.mdl");
  EXPECT_EQ(file->EntityCount(count), classlib::S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(file->AddEntity("E1"), classlib::S_OK);
  EXPECT_EQ(file->AddEntity("Ü2"), classlib::S_OK);
  file->EntityCount(count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(file->EntityName(1, text), classlib::S_OK);
  EXPECT_EQ(text, "Ü2");
  EXPECT_EQ(file->EntityName(2, text), static_cast<classlib::HRESULT>(0x8000FFFF));
  EXPECT_EQ(text, "");
  EXPECT_EQ(file->EntityName(-1, text), static_cast<classlib::HRESULT>(0x8000FFFF));
}

TEST(LibraryAccessors, ServerModel) {
  auto model = MakeInterfaced<TServerModel>("Model", true, false);
  const char* name = nullptr;
  EXPECT_EQ(model->GetName(name), classlib::S_OK);
  EXPECT_STREQ(name, "Model");
  model->AddPort("A");
  model->AddPort("B");
  int32_t count = 0;
  model->PortCount(count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(model->PortName(1, name), classlib::S_OK);
  EXPECT_STREQ(name, "B");
  EXPECT_EQ(model->PortName(2, name), static_cast<classlib::HRESULT>(0x8000FFFF));
  EXPECT_EQ(name, nullptr);
  bool b = false;
  EXPECT_EQ(model->CheckSchPins(b), classlib::S_OK);
  EXPECT_TRUE(b);
  EXPECT_EQ(model->CheckModelPins(b), classlib::S_OK);
  EXPECT_FALSE(b);
}

}  // namespace
}  // namespace design
