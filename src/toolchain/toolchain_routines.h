#pragma once
// Path and text routines shared by the toolchain core, and the module-wide switch of the compiled-script
// cache. Paths are written with '/' and read with either separator; an absolute path begins with one. The
// case of a name is always kept.

#include <string>
#include <string_view>
#include <vector>

#include "classlib/string_list.h"

namespace toolchain {

// N copies of eight blanks; empty for N below 1.
std::string IndentText(int n);
// How many lines a string list makes of the text (CR LF, LF and CR end a line; the last needs none).
int TextLineCount(std::string_view text);

// Takes the next token of `text`: a separator on its own, or the run of text before the next separator
// (right-trimmed). Values and separators therefore come out as alternate tokens. `text` keeps the rest.
void NextToken(std::string& text, const std::string& separators, std::string& token);

// The text after the last separator; the text up to and including it ('\' written as '/').
std::string ExtractFileNamePart(const std::string& path);
std::string ExtractDirPart(const std::string& path);
// ExtractFileNamePart as a view into the path, for names looked at by the thousand.
std::string_view FileNameView(std::string_view path);
// `name` placed in the folder of `base` and normalised; `name` alone when `base` has no folder.
std::string CombineWithDirOf(const std::string& name, const std::string& base);
std::vector<std::string> SplitPathComponents(const std::string& path);
// Folds "x/.." pairs; a leading ".." stays on a relative path and goes on a rooted one; "." is kept.
std::string CollapseParentRefs(const std::string& path);
// Separators to '/', surrounding blanks trimmed, parent references folded.
std::string NormalizePath(const std::string& path);
// `destName` relative to the folder of `baseName` (to `baseName` itself when it ends with a separator), with
// ".." where needed; `destName` as it is when one of
// the two is absolute and the other not. Names are compared exactly: the file system tells case apart.
std::string ExtractRelativePath(const std::string& baseName, const std::string& destName);

// Encloses a text holding a blank in double quotes; a half-quoted text with a blank is a broken expectation.
std::string QuoteIfBlank(const std::string& text);
std::string StripQuotes(const std::string& text);
// One pair of enclosing double quotes off, as rtl::UnQuote does, as a view into the text.
std::string_view UnQuotedView(std::string_view text);
// `name` behind a make macro that stands for `macroValue` (nothing is put in front when the value is empty),
// quoted when the name was quoted or the value or the result holds a blank.
std::string PrefixWithMacro(std::string_view macro, std::string_view macroValue, std::string_view separator,
                            std::string_view name);

void SplitNameValue(const std::string& text, std::string& name, std::string& value);
// For each name: an entry of that name already in the targets is removed, then the pair is appended.
void MergeNamedValues(const classlib::TStrings& names, const classlib::TStrings& values, classlib::TStrings& targetNames,
                      classlib::TStrings& targetValues);
std::string BoolToDigit(bool b);
bool DigitToBool(const std::string& text);
// The first n bytes of a file (fewer when it is shorter); false when it cannot be opened.
bool ReadFileHead(const std::string& fileName, size_t n, std::string& head);
// Frees the object of every item and clears its slot.
void FreeListObjects(classlib::TStrings& list);

// One pair of enclosing double quotes removed, then the last characters compared with the suffix, case
// ignored.
bool HasSuffix(const std::string& suffix, const std::string& fileName);

// Whether the existing file holds the lines (line ends as they stand in the file do not count, letter case does).
bool FileHoldsText(const std::string& fileName, const classlib::TStrings& lines);
// Writes the lines to the file (lock-aware, CR LF) unless the file already holds exactly this text; creates
// the folder when missing. A failure is shown as "Unable to save file <name>: <reason>" and never raised; the
// answer is whether the file holds the lines now (false too for a file another holds, which the save
// reports). Without followLink a symbolic link of that name is neither read nor written through: a file of
// its own replaces it.
bool SaveLinesIfChanged(const classlib::TStrings& lines, const std::string& fileName, bool followLink = true);

// The module-wide switch of the compiled-script cache, on when the module loads.
void SetScriptCacheEnabled(bool enabled);
bool IsScriptCacheEnabled();

}  // namespace toolchain
