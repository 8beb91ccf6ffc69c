#include "host/qhost/document_argument.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace qhost {

namespace {

// The document whose path is Path, or empty.
std::string DocumentAt(const std::vector<std::string>& Documents, const std::string& Path) {
  for (const std::string& document : Documents)
    if (document == Path) return document;
  // the same file reached another way (a link on the way to one of them)
  std::error_code ec;
  if (!std::filesystem::exists(Path, ec)) return {};
  for (const std::string& document : Documents)
    if (std::filesystem::equivalent(document, Path, ec)) return document;
  return {};
}

}  // namespace

std::string FindDocument(const host::TProjectFile& Project, const std::string& ProjectPath,
                         const std::string& Argument, const std::string& CurrentFolder) {
  if (Argument.empty()) return {};
  std::vector<std::string> documents;
  for (const std::string& document : Project.Documents)
    documents.push_back(host::ResolveProjectPath(ProjectPath, document));
  std::string found = DocumentAt(documents, host::ResolveProjectPath(ProjectPath, Argument));
  if (found.empty()) found = DocumentAt(documents, host::ResolveProjectPath(CurrentFolder + "/.", Argument));
  return found;
}

}  // namespace qhost
