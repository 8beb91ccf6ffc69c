#pragma once
// Commands that zvt runs itself, so that makefiles need no shell: echo (prints its arguments), del (removes
// files; a missing file is no error) and mkdir (makes folders with the folders above them; one that is there
// already is no error).

#include <string>
#include <vector>

namespace zvt {

// False when args[0] names no built-in. Otherwise runs it, appends what it prints to output and sets code
// (0 on success).
bool RunBuiltin(const std::vector<std::string>& args, std::string& output, int& code);

}  // namespace zvt
