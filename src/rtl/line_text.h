#pragma once
// A key or value that must stay on its line (project files, option-storage section texts): "\\" stands for
// a backslash, "\n" for LF and "\r" for CR; every other character for itself, so a lone backslash reads as
// written.

#include <string>
#include <string_view>

namespace rtl {

std::string EscapeLineText(std::string_view S);
std::string UnescapeLineText(std::string_view S);

}  // namespace rtl
