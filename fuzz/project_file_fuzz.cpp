// The stand-in host's project file reader: any text either reads or is refused with EProjectFileError naming
// the file and a line. What it reads is saved as the host saves it, and that text reads back to the same
// project (or the save refuses, naming the file); the warnings about a text that reads name its lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "host/stub/project_file.h"

namespace {

bool SameSections(const host::TOptionSections& a, const host::TOptionSections& b) {
  if (a.Sections().size() != b.Sections().size()) return false;
  for (size_t s = 0; s < a.Sections().size(); ++s) {
    const host::TOptionSection& x = a.Sections()[s];
    const host::TOptionSection& y = b.Sections()[s];
    if (x.Name != y.Name || x.Keys.size() != y.Keys.size()) return false;
    for (size_t k = 0; k < x.Keys.size(); ++k)
      if (x.Keys[k].Name != y.Keys[k].Name || x.Keys[k].Value != y.Keys[k].Value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string file = "fuzz.qprj";
  host::TProjectFile project;
  try {
    project = host::ParseProjectFile(text, file);
  } catch (const host::EProjectFileError& e) {
    fuzz::Check(e.Message().rfind(file + ":", 0) == 0);
    return 0;
  }
  for (const std::string& w : host::ProjectFileWarnings(text, file)) fuzz::Check(w.rfind(file + ":", 0) == 0);
  std::string saved;
  try {
    saved = host::ProjectFileText(project, file);
  } catch (const host::EProjectFileError& e) {
    fuzz::Check(e.Message().find(file) != std::string::npos);
    return 0;
  }
  const host::TProjectFile back = host::ParseProjectFile(saved, file);
  fuzz::Check(back.ProductDir == project.ProductDir && back.Variables == project.Variables &&
        back.OutputPath == project.OutputPath && back.Documents == project.Documents && back.Had == project.Had);
  const host::TFlowSection &f = project.Flow, &g = back.Flow;
  fuzz::Check(f.Present == g.Present && f.Device == g.Device && f.BasePath == g.BasePath && f.Script == g.Script &&
        f.Synthesizer == g.Synthesizer && f.Extension == g.Extension && f.Cores == g.Cores &&
        f.Configuration == g.Configuration && (!f.Present || f.Had == g.Had));
  fuzz::Check(SameSections(project.Options, back.Options));
  // Saved again, the text is the same.
  fuzz::Check(host::ProjectFileText(back, file) == saved);
  return 0;
}
