#pragma once
// The document a command line names (qhost compile, options, project-options): the argument is taken as
// the project's documents write it (relative to the project file's folder), then as a path from the
// current folder, or as an absolute path; it must be one of the project's documents.

#include <string>

#include "host/stub/project_file.h"

namespace qhost {

// The full path of the document of the project (its file as read, at ProjectPath) that Argument names, or
// empty when it names none. A path names a document when the two are the same path once made absolute and
// normal, or the same existing file.
std::string FindDocument(const host::TProjectFile& Project, const std::string& ProjectPath,
                         const std::string& Argument, const std::string& CurrentFolder);

}  // namespace qhost
