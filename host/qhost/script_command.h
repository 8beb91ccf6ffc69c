#pragma once
// qhost script FILE.pas: runs a script in the windowed host; a form file beside it (FILE.dfm) becomes the
// script's form, shown modally once the script's main block has run.

#include <string>
#include <vector>

// args: what follows the command. Answers qhost's exit code.
int RunScriptCommand(const std::vector<std::string>& args, int& argc, char** argv);
