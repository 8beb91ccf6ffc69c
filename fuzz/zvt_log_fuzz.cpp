// zvt's command record (.zvt_log) on any content: it loads (a foreign or cut record counts as empty) or is
// refused with F4 naming the file; notes made over it afterwards hold when it is read again: a target noted
// as made by a hash is made by it, one whose commands failed or are starting is not made.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "zvt/command_log.h"
#include "zvt/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = zvt::TCommandLog::PathBeside(fuzz::Folder("zvt_log_fuzz") + "/build.mak");
  fuzz::WriteFile(path, data, size);
  // The names the lines give, after their first blank.
  std::vector<std::string> names;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && names.size() < 3) {
    const size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    const size_t blank = line.find(' ');
    if (blank != std::string_view::npos && blank + 1 < line.size()) names.emplace_back(line.substr(blank + 1));
  }
  while (names.size() < 3) names.push_back("target" + std::to_string(names.size()));
  const uint64_t hash = zvt::CommandsHash(std::string_view(reinterpret_cast<const char*>(data), size));
  bool written = false;
  {
    zvt::TCommandLog log;
    try {
      log.Load(path);
    } catch (const zvt::EZvtError& e) {
      fuzz::Check(e.Message().find(path) != std::string::npos);
      return 0;
    }
    for (const std::string& n : names) log.MadeBy(n, hash);
    written = log.Starting(names[2]) && log.Made(names[0], hash) && log.Failed(names[1]);
    fuzz::Check(written == log.Error().empty());
  }
  if (!written) return 0;
  zvt::TCommandLog again;
  again.Load(path);
  if (names[0] != names[1] && names[0] != names[2]) fuzz::Check(again.MadeBy(names[0], hash));
  fuzz::Check(names[1] == names[0] || !again.MadeBy(names[1], hash));
  fuzz::Check(names[2] == names[0] || !again.MadeBy(names[2], hash));
  return 0;
}
