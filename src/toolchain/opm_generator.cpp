#include "toolchain/opm_generator.h"

#include <filesystem>
#include <system_error>

#include "classlib/file_sysutils.h"
#include "classlib/exception.h"
#include "rtl/file_lock.h"
#include "toolchain/project.h"
#include "toolchain/toolchain_routines.h"
#include "zvt/options.h"

namespace toolchain {

QL_DEFINE_CLASS(TOpmGenerator, classlib::TObject)

std::string QuoteArgument(const std::string& text) {
  // The reader takes 2n backslashes before a quote as n, 2n+1 as n and a literal quote; elsewhere they are
  // literal. So only runs in front of a quote, or of the closing quote, are doubled.
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(2 * backslashes + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

std::string TOpmGenerator::FileName() const { return classlib::ChangeFileExt(FProject->GetMakefilePath(), ".opm"); }

void TOpmGenerator::GetLines(classlib::TStrings& lines) const {
  const TBuildSettings& s = FProject->Settings;
  lines.Clear();
  lines.Add("-G " + QuoteArgument(FProject->GetProjectDir()));
  if (!s.StopAfterError) lines.Add("-k");
  if (s.SilentMode) lines.Add("-s");
  if (s.KeepTmpFiles) lines.Add("-K");
  if (s.UserMakefile) {
    // The name as the user stored it, macros and all.
    lines.Add("-f " + QuoteArgument(s.UserMakefileName));
  } else {
    lines.Add("-r");
    lines.Add("-f " + QuoteArgument(FProject->GetMakefilePath()));
  }
  if (s.UseMakeOptions && !s.MakeOptions.empty()) lines.Add(s.MakeOptions);
}

int64_t TOpmGenerator::FileSize(const classlib::TStrings& lines) {
  int64_t size = 0;
  for (int i = 0; i < lines.Count(); ++i) size += static_cast<int64_t>(lines.Get(i).size()) + 2;
  return size;
}

std::string TOpmGenerator::Unwritable(const classlib::TStrings& lines) {
  for (int i = 0; i < lines.Count(); ++i)
    // The make tool reads each line as options of its own: a line break would start options nobody wrote.
    if (lines.Get(i).find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return "its line " + std::to_string(i + 1) +
             " would hold a line break or a zero byte, which the make tool would read as options nobody wrote";
  if (const int64_t size = FileSize(lines); size > zvt::kMaxOptionFileSize)
    return "it would be " + std::to_string(size) + " bytes; the make tool reads an option file of at most " +
           std::to_string(zvt::kMaxOptionFileSize) + " bytes";
  return {};
}

bool TOpmGenerator::Generate(std::string* why) {
  std::string name;
  try {
    classlib::TStringList lines;
    GetLines(lines);
    name = FileName();
    if (std::string refusal = Unwritable(lines); !refusal.empty()) {
      if (why) *why = name + ": " + refusal;
      return false;
    }
    // A link of that name is replaced by the file, never read or written through (as the makefile).
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(name, ec)) && FileHoldsText(name, lines))
      return true;
    if (rtl::SaveStringListToFile(lines, name, platform::TDurability::Synced, false)) return true;
    if (why) *why = name + ": the file is locked by another user or process";
    return false;
  } catch (...) {
    if (why) *why = classlib::CurrentExceptionMessage();
    return false;
  }
}

}  // namespace toolchain
