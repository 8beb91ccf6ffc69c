// zvt's makefile reader on arbitrary text: it either gives a graph whose every link holds, or raises one of
// zvt's own errors; it never crashes, hangs or lets another kind of failure out. Each command is then
// expanded as a build would expand it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "zvt/makefile.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckGraph(const zvt::TMakefile& makefile) {
  const size_t nodes = makefile.Nodes.size();
  Check(makefile.DefaultTarget == zvt::kNone || makefile.DefaultTarget < nodes);
  for (size_t n = 0; n < nodes; ++n) {
    const zvt::TNode& node = makefile.Nodes[n];
    // Every name is kept once, and found again under itself.
    Check(!node.Name.empty() && makefile.Find(node.Name) == n);
    for (const zvt::TEdge& e : node.Prerequisites) Check(e.Node < nodes);
    if (node.Rule != zvt::kNone) {
      Check(node.Rule < makefile.Rules.size() && node.HasRule());
      const zvt::TRule& rule = makefile.Rules[node.Rule];
      Check(rule.CommandCount > 0 && rule.FirstCommand + rule.CommandCount <= makefile.Commands.size());
    }
  }
  for (const zvt::TCommand& c : makefile.Commands) Check(!c.Text.empty() && c.Where.Line > 0);
}

void ExpandCommands(zvt::TMakefile& makefile) {
  for (const zvt::TNode& node : makefile.Nodes) {
    if (!makefile.HasCommands(node)) continue;
    zvt::TAutomatic automatic;
    automatic.Target = node.Name;
    for (const zvt::TEdge& e : node.Prerequisites) automatic.Prerequisites.push_back(makefile.Nodes[e.Node].Name);
    const zvt::TRule& rule = makefile.Rules[node.Rule];
    for (uint32_t c = rule.FirstCommand; c < rule.FirstCommand + rule.CommandCount; ++c) {
      zvt::TExpansion how;
      how.Automatic = &automatic;
      how.Where = makefile.Commands[c].Where;
      std::string line;
      try {
        makefile.Variables.Expand(makefile.Commands[c].Text, line, how);
      } catch (const zvt::EZvtError& e) {
        Check(e.Where().Line == how.Where.Line);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Warnings (a second rule's commands) go nowhere.
  static const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  zvt::TOutput output(sink, sink);
  const uint32_t file = output.AddFileName("fuzz.mak");
  zvt::TMakefile makefile(output);
  // Exactly the input's bytes, so that reading past them is caught.
  auto text = std::make_unique<char[]>(size);
  if (size) std::memcpy(text.get(), data, size);
  try {
    makefile.Parse(file, std::move(text), size);
  } catch (const zvt::EZvtError& e) {
    // Errors of the text name its line.
    Check(e.Where().File == file && e.Where().Line > 0);
    return 0;
  }
  CheckGraph(makefile);
  ExpandCommands(makefile);
  return 0;
}
