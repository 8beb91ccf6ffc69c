// The module loaded and unloaded three times as a host does, under the leak checker: whatever its
// libraries registered or made once (class descriptors, script registries, type descriptions) goes with
// each unload, so nothing the module allocated is left unreachable.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/process.h"

namespace {

TEST(ModuleUnload, ThreeLoadsAndUnloadsLeaveNoAllocationBehind) {
  if (std::string(QUILL_ASAN_RUNTIME).empty()) GTEST_SKIP() << "the compiler has no address sanitizer runtime";
  std::string tmpl = std::string(P_tmpdir) + "/quill-unload-XXXXXX";
  ASSERT_TRUE(::mkdtemp(tmpl.data()));
  const std::string home = tmpl;

  platform::TSpawnOptions options;
  options.Program = QUILL_LOAD_CYCLES;
  options.Arguments = {QUILL_MODULE, QUILL_TEST_DATA "/manager/product", "3"};
  options.Environment = std::vector<std::string>{
      "PATH=/usr/bin:/bin",
      "HOME=" + home,
      "XDG_RUNTIME_DIR=" + home,
      "XDG_CONFIG_HOME=" + home + "/config",
      "XDG_CACHE_HOME=" + home + "/cache",
      "QUILLMARK_REGISTRY=" + home + "/registry",
      "QT_QPA_PLATFORM=offscreen",
      std::string("LD_PRELOAD=") + QUILL_ASAN_RUNTIME,
      // leaks only: the program and the module are not instrumented
      "ASAN_OPTIONS=detect_leaks=1:exitcode=23:fast_unwind_on_malloc=0:malloc_context_size=12",
  };
  options.CaptureOutput = true;
  auto child = platform::TProcess::Spawn(options);
  std::string output;
  char buffer[4096];
  for (bool ended = false;;) {
    const size_t n = child->ReadOutput(buffer, sizeof buffer);
    output.append(buffer, n);
    if (n > 0) continue;
    if (ended || child->OutputEnded()) break;
    ended = child->WaitForEnd(10);
  }
  child->Reap();
  EXPECT_EQ(child->ExitCode(), 0) << output;
  EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
  std::filesystem::remove_all(home);
}

}  // namespace
