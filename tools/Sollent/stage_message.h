#pragma once
// What the stage-message client does with its arguments, shared by the program Sollent and by zvt, which
// does it itself for a makefile's Sollent lines rather than start a process for each.

#include <string>
#include <vector>

namespace sollent {

// Whether arguments (the program's name first) are a stage message: "START" or "END" (either case), a
// tool and a target (which may have come cut into several arguments at its blanks).
bool IsStageMessage(const std::vector<std::string>& arguments);

// Sends the stage message of such arguments to the manager's IPC server (the one the environment's
// QUILLMARK_STAGE_SERVER names, else the one opened last) as userValue's, waiting a bounded time for it to
// be taken. What goes wrong is said in errors ("Sollent: ...", a line each); a build never fails because
// nobody listens.
void SendStageMessage(const std::vector<std::string>& arguments, uint32_t userValue, std::string& errors);

}  // namespace sollent
