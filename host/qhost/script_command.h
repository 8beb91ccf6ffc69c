#pragma once
// qhost script [--schematic S.qsch]... [--board B.qbd]... [--save] FILE.pas: runs a script in the windowed
// host with the libraries' script bindings; a form file beside it (FILE.dfm) becomes the script's form, shown
// modally once the script's main block has run. The schematics are open in the stand-in schematic editor (the
// last one current) and, with --save, saved when the script ran through. The boards are open in the board
// editor Kelvra.so (the last one current), whose server "PCB" the script reaches through PCBServer.

#include <string>
#include <vector>

#include "host/stub/host.h"

// args: what follows the command. The script's message boxes are windows a person answers; with boxes
// Yes or No (qhost's --yes, --no) they are printed to standard error with that answer instead. Answers
// qhost's exit code.
int RunScriptCommand(const std::vector<std::string>& args, host::TDialogAnswer boxes, int& argc, char** argv);
