/*
 * Loads shared libraries by name at run time and calls their functions through typed pointers,
 * checking that a missing library or function gives an error naming it.
 */
#include "platform/late_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "classlib/exception.h"

namespace {

std::string FailureOf(void (*action)()) {
  try {
    action();
  } catch (const classlib::Exception& e) {
    return e.Message();
  }
  return "no error";
}

TEST(LateLibrary, BindsAnInstalledLibraryByItsSonameAndCallsItsEntries) {
  platform::TLateLibrary c("libc.so.6");
  auto length = c.Entry<size_t (*)(const char*)>("strlen");
  EXPECT_EQ(length("quill"), 5u);
  EXPECT_EQ(c.Name(), "libc.so.6");
}

TEST(LateLibrary, AMissingLibraryOrEntryIsAnErrorNamingIt) {
  const std::string missing = FailureOf([] { platform::TLateLibrary("libquill-not-installed.so.7"); });
  // Searching with rfind from position 0 matches only at the start, so the reason after the colon
  // may differ between systems.
  EXPECT_EQ(missing.rfind("The library libquill-not-installed.so.7 could not be loaded: ", 0), 0u) << missing;

  const std::string noEntry = FailureOf([] {
    platform::TLateLibrary c("libc.so.6");
    c.Entry<void (*)()>("quill_no_such_entry");
  });
  EXPECT_EQ(noEntry.rfind("The library libc.so.6 has no entry point quill_no_such_entry: ", 0), 0u) << noEntry;
}

}  // namespace
