/*
 * Checks the lookups of library services that exist only while a separately loaded module is
 * present, and the small objects built around library documents and models. Each accessor is asked
 * before the module is loaded, while it is loaded and after it is closed, so a cached result would
 * show. The report test follows who opened a document, since that decides whether the report
 * closes it. The remaining tests go through result codes and output values for valid and
 * out-of-range indexes.
 */
#include "design/library_accessors.h"
#include "design/supplier_links.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include "design/sch_server.h"
#include "host/stub/client.h"
#include "rtl/client.h"

#include <cstdio>
#include <fstream>

namespace design {
namespace {

using classlib::MakeInterfaced;

TEST(LibraryAccessors, NilUntilTheLibraryModuleIsLoadedAndAfterItIsGone) {
  auto none = [] {
    return !QuorinLibraryManager() && !ModelTypeManager() && !IntegratedLibraryManager() && !DeviceSheetManager() &&
           !SupplierManager();
  };
  ASSERT_TRUE(none());
  // Without a device sheet manager the name comes back unchanged, whereas a loaded manager that
  // does not know the file gives an empty text, as checked further down.
  EXPECT_EQ(sch::ConvertSheetFileNameToFullPath_DeviceSheet("Power.qsch"), "Power.qsch");
  EXPECT_EQ(sch::GetDeviceSheetFullPath_DesignItem("PSU-5V", "", eLibIdentifierKind_Any), "");
  ASSERT_TRUE(none()) << "looking does not load";

  // RTLD_LOCAL keeps the module's symbols out of the lookups of other modules.
  void* module = dlopen(QUILL_COBBLETON, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(module) << dlerror();
  EXPECT_TRUE(QuorinLibraryManager());
  EXPECT_TRUE(ModelTypeManager());
  EXPECT_TRUE(IntegratedLibraryManager());
  EXPECT_TRUE(DeviceSheetManager());
  EXPECT_TRUE(SupplierManager());
  // The lookup ignores case, and the answer carries the spelling the library holds, not the one
  // asked for.
  EXPECT_EQ(sch::ConvertSheetFileNameToFullPath_DeviceSheet("Power.QSCH"), "/lib/devicesheets/power.qsch");
  EXPECT_EQ(sch::ConvertSheetFileNameToFullPath_DeviceSheet("none.qsch"), "");
  EXPECT_EQ(sch::GetDeviceSheetFullPath_DesignItem("PSU-5V", "Lib", eLibIdentifierKind_Any),
            "/lib/devicesheets/power.qsch");
  EXPECT_EQ(sch::GetDeviceSheetFullPath_DesignItem("RES-10K", "Lib", eLibIdentifierKind_Any), "");
  EXPECT_EQ(sch::GetDeviceSheetFullPath_DesignItem("nothing", "Lib", eLibIdentifierKind_Any), "");
  // No accessor result has been stored in a variable, so no pointer into the module outlives it.
  dlclose(module);
  EXPECT_TRUE(none()) << "nothing is kept between calls";
}

// The report opens a library the host does not have open, and closes it again; one the host had open stays.
TEST(LibraryAccessors, LibraryReportOpensAndClosesWhatItOpened) {
  auto client = MakeInterfaced<host::TClient>();
  rtl::SetClient(client.Get());
  const std::string dir = ::testing::TempDir();
  const std::string closed = dir + "/closed.IntLib", open = dir + "/open.IntLib";
  for (const std::string& f : {closed, open}) std::ofstream(f) << "library\n";
  // Asks the client anew each time through a fresh pointer, which is dropped on return, so the
  // query itself does not keep the document referenced.
  auto isOpen = [&](const std::string& Path) {
    IPtr<rtl::IServerDocument> d;
    client->GetDocumentByPath(Path, d);
    return d != nullptr;
  };
  {
    // The report has to die at the end of this block, because its destruction is what closes the
    // document.
    auto report = MakeInterfaced<TLibraryReportInfo>(closed);
    EXPECT_FALSE(report->DocumentWasOpen());
    EXPECT_TRUE(report->Document());
    EXPECT_EQ(report->LibraryPath(), closed);
    EXPECT_TRUE(isOpen(closed));
  }
  EXPECT_FALSE(isOpen(closed));

  IPtr<rtl::IServerDocument> mine;
  client->OpenDocument("INTLIBRARY", open, mine);
  ASSERT_TRUE(mine);
  {
    auto report = MakeInterfaced<TLibraryReportInfo>(open);
    EXPECT_TRUE(report->DocumentWasOpen());
    EXPECT_EQ(report->Document(), mine.Get());
  }
  // The report found this document open, so its end leaves the document alone.
  EXPECT_TRUE(isOpen(open));
  rtl::SetClient(nullptr);
  // With no client set there is nothing to open the library with, and the constructor throws.
  EXPECT_THROW(MakeInterfaced<TLibraryReportInfo>(closed), classlib::Exception);
  std::remove(closed.c_str());
  std::remove(open.c_str());
}

TEST(LibraryAccessors, ModelDatafile) {
  auto file = MakeInterfaced<TModelDatafile>("/models/a.mdl");
  std::string text = "x";
  // A start value of -1 shows that the count of 0 is really written by the call.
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
  // Two entities have the indexes 0 and 1, so 2 is the first one out of range. The call fails and
  // also empties the text left from the previous call.
  EXPECT_EQ(file->EntityName(2, text), static_cast<classlib::HRESULT>(0x8000FFFF));
  EXPECT_EQ(text, "");
  EXPECT_EQ(file->EntityName(-1, text), static_cast<classlib::HRESULT>(0x8000FFFF));
}

TEST(LibraryAccessors, ServerModel) {
  // The two flags are answered separately, the first by CheckSchPins and the second by
  // CheckModelPins; different values would reveal a swap.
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
  // Names are handed out as pointers here, so a failed call resets the pointer to null instead of
  // leaving the previous port name.
  EXPECT_EQ(name, nullptr);
  bool b = false;
  EXPECT_EQ(model->CheckSchPins(b), classlib::S_OK);
  EXPECT_TRUE(b);
  EXPECT_EQ(model->CheckModelPins(b), classlib::S_OK);
  EXPECT_FALSE(b);
}

}  // namespace
}  // namespace design
