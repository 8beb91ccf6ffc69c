#pragma once
// A toolchain product made for one test: one definition file with the given options and global scripts,
// a host project in a folder of its own, and the embedded project over both.

#include <memory>
#include <string>
#include <vector>

#include "host/stub/workspace.h"
#include "test_support.h"
#include "toolchain/emb_options_scriptor.h"
#include "toolchain/project.h"

namespace toolchain_test {

// Logs every call: Seen('tag', value) appends the tag to the global object's extra lines and gives value.
extern const char* const kSeenScript;

struct TProduct {
  TempDir Dir;
  classlib::IPtr<host::TProject> Host;
  std::unique_ptr<toolchain::TProject> Project;

  std::string ProductDir() const { return Dir.File("product"); }
  std::string ProjectDir() const { return Dir.File("proj"); }
  std::string Definition() const { return Dir.File("product/etc/t.tcc"); }
  toolchain::TToolChain* Toolchain() const { return Project->CurrentToolchain; }
};

// Writes the definition (options XML, global scripts, tools XML, head elements) and opens the project;
// `files`: the project's documents, relative to its folder.
std::unique_ptr<TProduct> MakeProduct(const std::string& options, const std::string& globalScripts = kSeenScript,
                                      const std::vector<std::string>& files = {}, const std::string& tools = {},
                                      const std::string& head = "<abbrev>T</abbrev>");
std::string DefinitionText(const std::string& options, const std::string& globalScripts, const std::string& tools,
                           const std::string& head);

// Resets the context, loads the defaults and runs the full evaluation (writing no files).
void EvaluateAll(toolchain::TEmbOptionsScriptor& s);
// The context's extra makefile lines: what Seen and the scripts logged.
std::vector<std::string> Lines(const toolchain::TEmbOptionsScriptor& s);
std::string State(toolchain::TEmbOptionsScriptor& s, const std::string& id);

}  // namespace toolchain_test
