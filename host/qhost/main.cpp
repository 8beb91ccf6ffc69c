// qhost: the stand-in host on the command line.
//
//   qhost [--yes | --no] info PROJECT.qprj   prints the project, its documents and its option storage
//
// Wrong arguments print the usage and exit with 2; any other error prints one line naming the file (and the
// line of a malformed project file) and exits with 2. Message boxes are written to standard error and
// answered with their default button, or with Yes/OK (--yes) or No/Cancel (--no).

#include <iostream>
#include <string>
#include <vector>

#include "classlib/classlib.h"
#include "classlib/exception.h"
#include "host/stub/host.h"
#include "host/stub/project_file.h"
#include "platform/platform.h"
#include "rtl/rtl.h"

namespace {

constexpr const char* cUsage =
    "usage: qhost [--yes | --no] info PROJECT.qprj\n"
    "  info   print the project, its documents and its option storage\n"
    "  --yes  answer message boxes with Yes (or OK)\n"
    "  --no   answer message boxes with No (or Cancel)\n";

int Usage(const std::string& problem) {
  std::cerr << "qhost: " << problem << "\n" << cUsage;
  return 2;
}

void Field(std::ostream& out, const std::string& name, const std::string& value) {
  out << name << ":";
  if (!value.empty()) out << " " << value;
  out << "\n";
}

int Info(host::THost& h, const std::string& fileName) {
  auto project = h.OpenProject(fileName);
  std::ostream& out = std::cout;
  Field(out, "Project", project->Name());
  Field(out, "File", project->FullPath());
  Field(out, "Product folder", project->ResolvedProductDir());
  Field(out, "Variables", project->Variables());
  std::string outputPath;
  project->DM_GetOutputPath(outputPath);
  Field(out, "Output path", outputPath);
  Field(out, "Documents", std::to_string(project->Documents().size()));
  for (const auto& document : project->Documents()) out << "  " << document->FullPath() << "\n";
  const auto& sections = project->Storage().Sections().Sections();
  Field(out, "Option storage", std::to_string(sections.size()) + (sections.size() == 1 ? " section" : " sections"));
  for (const auto& section : sections) {
    out << "  [" << section.Name << "]\n";
    for (const auto& key : section.Keys)
      out << "    " << host::EscapeProjectText(key.Name) << "=" << host::EscapeProjectText(key.Value) << "\n";
  }
  out.flush();
  return out ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  host::TDialogAnswer answer = host::TDialogAnswer::Default;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--yes" && answer == host::TDialogAnswer::Default)
      answer = host::TDialogAnswer::Yes;
    else if (args[i] == "--no" && answer == host::TDialogAnswer::Default)
      answer = host::TDialogAnswer::No;
    else if (args[i] == "--help")
      return std::cout << cUsage, 0;
    else
      return Usage(args[i] == "--yes" || args[i] == "--no" ? "--yes and --no exclude each other"
                                                             : "unknown option " + args[i]);
  }
  if (i == args.size()) return Usage("no command");
  std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  if (command != "info") return Usage("unknown command " + command);
  if (rest.size() != 1) return Usage("info takes one project file");

  classlib::Initialize();
  platform::Initialize();
  int result = 2;
  {
    host::THost h;
    h.UseConsoleDialogs(answer, std::cerr);
    try {
      result = Info(h, rest[0]);
    } catch (const classlib::Exception& e) {
      std::cerr << "qhost: " << e.Message() << "\n";
    } catch (const std::exception& e) {
      std::cerr << "qhost: " << rest[0] << ": " << e.what() << "\n";
    }
  }
  platform::Finalize();
  classlib::Finalize();
  return result;
}
