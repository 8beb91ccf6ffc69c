#pragma once
// What a command read, as the compiler tells it: make rules "TARGET... : FILE..." in the form gcc, cpp and
// GNU as write for DEPENDENCIES_OUTPUT, -MD and --MD. zvt gives each command a fresh file of its own to write
// them to (the variable DEPENDENCIES_OUTPUT), reads it once the command has ended and keeps the files named
// there, with their stamps, in its command record: a later change to any of them makes the target again.
//
// A command that asked its tools for the list and did not get it (a compiler driver whose compiler wrote
// none) says so in the file with a line of its own, "#zvt-unknown REASON": what it read is not known, and
// its target is made again by the next build. To make, the line is a comment.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zvt {

// Bounds on what one dependency file may hold: beyond them it is not one a compiler wrote.
inline constexpr size_t kMaxDependencyFileSize = size_t{16} << 20;
inline constexpr size_t kMaxDependencyNameSize = 4096;
inline constexpr size_t kMaxDependencyNames = 65536;

// The prerequisites of every rule of the text, as the files are named (relative names are relative to the
// folder the command ran in), in order, repeats left in. The make form's escapes are undone: a blank or tab
// after an odd number of backslashes belongs to the name (each pair of them stands for one backslash), "\#"
// is "#", "$$" is "$"; a backslash at the end of a line continues it; CR LF ends a line as LF does; "#"
// where a name would begin begins a comment. False, with why naming the line, when the text is not in this form (a line
// with names but no rule's ":", a NUL byte) or passes the bounds above, and when a line "#zvt-unknown" says
// that what was read is not known (why is then its reason, and told is set); names then holds nothing.
bool ParseDependencies(std::string_view text, std::vector<std::string>& names, std::string& why,
                       bool* told = nullptr);

// Reads and parses the dependency file at path, then removes it. A file that is not there (the command
// wrote none) gives no names and true. False, with why saying what is wrong with the file (or the reason the
// command gave), when something else than a regular file of at most kMaxDependencyFileSize bytes is there,
// when it cannot be read, or when ParseDependencies refuses it.
bool TakeDependencyFile(const std::string& path, std::vector<std::string>& names, std::string& why);

// The mark a command writes at the start of a line of its dependency file when what it read is not known.
inline constexpr std::string_view kUnknownMark = "#zvt-unknown";

}  // namespace zvt
