// Sollent START|END TOOL TARGET...
// Tells the manager that a build stage starts or ends. The text "START,tool,target" (or "END,...") goes
// to the IPC server that QUILLMARK_STAGE_SERVER names (the manager whose build runs us puts it there), else
// to the one opened last; a target that holds a blank, a comma or a double quote is written in
// double quotes, so that it arrives whole. It returns promptly and always with exit code 0 when called
// as above: a build never fails because nobody listens.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "platform/local_ipc.h"

namespace {

// Long enough for a main thread that serves the server every 100 ms, short enough that a stopped host
// cannot hold up the build.
constexpr int cReplyTimeoutMs = 2000;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || !(classlib::SameText(argv[1], "START") || classlib::SameText(argv[1], "END"))) {
    std::fputs("usage: Sollent START|END TOOL TARGET...\n", stderr);
    return 2;
  }
  // A target with blanks reaches us cut into several arguments.
  std::string target = argv[3];
  for (int i = 4; i < argc; ++i) target += std::string(" ") + argv[i];
  std::string text = classlib::JoinDelimited({argv[1], argv[2], target}, ',');
  const char* server = std::getenv(platform::cStageServerVariable);
  try {
    platform::SendCopyData(platform::cToolchainMappingName, platform::cToolchainSessionName,
                           static_cast<uint32_t>(::getpid()), text, cReplyTimeoutMs, {}, server ? server : "");
  } catch (const classlib::Exception& e) {
    std::fprintf(stderr, "Sollent: %s\n", e.Message().c_str());
  }
  return 0;
}
