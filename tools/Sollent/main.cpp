// Sollent START|END TOOL TARGET...
// Tells the manager that a build stage starts or ends. The text "START,tool,target" (or "END,...") goes
// to the IPC server that QUILLMARK_STAGE_SERVER names (the manager whose build runs us puts it there), else
// to the one opened last; a target that holds a blank, a comma or a double quote is written in
// double quotes, so that it arrives whole. It returns promptly and always with exit code 0 when called
// as above: a build never fails because nobody listens.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stage_message.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  if (!sollent::IsStageMessage(arguments)) {
    std::fputs("usage: Sollent START|END TOOL TARGET...\n", stderr);
    return 2;
  }
  std::string errors;
  sollent::SendStageMessage(arguments, static_cast<uint32_t>(::getpid()), errors);
  std::fputs(errors.c_str(), stderr);
  return 0;
}
