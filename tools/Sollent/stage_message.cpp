#include "stage_message.h"

#include <cstdint>
#include <cstdlib>

#include "classlib/exception.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "platform/local_ipc.h"

namespace sollent {

namespace {

// The manager answers as soon as its listeners have taken the message; the bound only keeps a host that
// is stopped or stuck in a dialog from holding up the build.
constexpr int cReplyTimeoutMs = 2000;

}  // namespace

bool IsStageMessage(const std::vector<std::string>& arguments) {
  return arguments.size() >= 4 &&
         (classlib::SameText(arguments[1], "START") || classlib::SameText(arguments[1], "END"));
}

void SendStageMessage(const std::vector<std::string>& arguments, uint32_t userValue, std::string& errors) {
  // A target with blanks reaches us cut into several arguments.
  std::string target = arguments[3];
  for (size_t i = 4; i < arguments.size(); ++i) target += " " + arguments[i];
  std::string text = classlib::JoinDelimited({arguments[1], arguments[2], target}, ',');
  const char* server = std::getenv(platform::cStageServerVariable);
  try {
    platform::SendCopyData(platform::cToolchainMappingName, platform::cToolchainSessionName, userValue, text,
                           cReplyTimeoutMs, {}, server ? server : "");
  } catch (const classlib::Exception& e) {
    errors += "Sollent: " + e.Message() + "\n";
  }
}

}  // namespace sollent
