#include "toolchain/opm_generator.h"

#include <filesystem>
#include <system_error>

#include "classlib/file_sysutils.h"
#include "rtl/file_lock.h"
#include "toolchain/project.h"
#include "toolchain/toolchain_routines.h"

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

bool TOpmGenerator::Generate() {
  try {
    classlib::TStringList lines;
    GetLines(lines);
    std::string name = FileName();
    // A link of that name is replaced by the file, never read or written through (as the makefile).
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(name, ec)) && FileHoldsText(name, lines))
      return true;
    return rtl::SaveStringListToFile(lines, name, platform::TDurability::Synced, false);
  } catch (...) {
    return false;
  }
}

}  // namespace toolchain
