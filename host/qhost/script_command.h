#pragma once
// qhost script [--schematic S.qsch]... [--save] FILE.pas: runs a script in the windowed host with the
// libraries' script bindings; a form file beside it (FILE.dfm) becomes the script's form, shown modally once
// the script's main block has run. The schematics are open in the stand-in schematic editor (the last one
// current) and, with --save, saved when the script ran through.

#include <string>
#include <vector>

// args: what follows the command. Answers qhost's exit code.
int RunScriptCommand(const std::vector<std::string>& args, int& argc, char** argv);
