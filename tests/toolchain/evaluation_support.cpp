/*
 * Builds a throwaway toolchain product from XML fragments and runs the option passes over it.
 * MakeProduct has DefinitionText join the fragments, writes the result and an empty project file
 * into a temporary folder, and opens the project over both. A test then makes a scriptor for that
 * project and calls EvaluateAll, after which Lines and State read what the scripts logged and what
 * the options hold.
 */
#include "evaluation_support.h"

#include "toolchain/option_visitors.h"
#include "toolchain/option_variable.h"
#include "toolchain/script_global_variable.h"
#include "toolchain/tool_chain.h"

namespace toolchain_test {

const char* const kSeenScript =
    "function Seen(Tag: String; Value: Boolean): Boolean;\n"
    "begin\n"
    "  Gobal.AddLineToMakeFile(Tag);\n"
    "  Result := Value;\n"
    "end;\n";

namespace {

// Global scripts are plain text in a definition: markup characters are written as entities.
std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

}  // namespace

// Only globalScripts is escaped. The other fragments go in as raw XML, so an options script that
// needs < or & must be written with entities by the caller. Empty tools gives the single tool CC,
// from .c to .o.
std::string DefinitionText(const std::string& options, const std::string& globalScripts, const std::string& tools,
                           const std::string& head) {
  return "<?xml version=\"1.0\"?>\n<tool_chain><name>T</name>" + head + "<obj_suffix>.o</obj_suffix>\n" +
         (globalScripts.empty() ? std::string() : "<global_scripts>" + XmlText(globalScripts) + "</global_scripts>\n") +
         "<tool_definitions>" +
         (tools.empty() ? "<tool id=\"CC\"><suffix_src value=\".c\"/><suffix_dest value=\".o\"/></tool>" : tools) +
         "</tool_definitions>\n<options>" + options + "</options>\n</tool_chain>\n";
}

std::unique_ptr<TProduct> MakeProduct(const std::string& options, const std::string& globalScripts,
                                      const std::vector<std::string>& files, const std::string& tools,
                                      const std::string& head) {
  auto product = std::make_unique<TProduct>();
  product->Dir.Write("product/etc/t.tcc", DefinitionText(options, globalScripts, tools, head));
  product->Dir.Write("proj/p.qprj", "");
  host::TProjectFile file;
  file.Documents = files;
  product->Host = classlib::MakeInterfaced<host::TProject>(product->Dir.File("proj/p.qprj"), file);
  product->Project = toolchain::TProject::Create(product->Host.Get(), product->ProductDir(), "");
  return product;
}

void EvaluateAll(toolchain::TEmbOptionsScriptor& s) {
  s.Reset();
  toolchain::TOptionGroup& root = *s.Toolchain->Options->VisitRoot;
  {
    // Defaults go in before any condition runs, because a condition may read an option that stands
    // further on.
    toolchain::TLoadDefaultOptionsVisitor defaults(&s, s.Toolchain);
    root.Accept(defaults);
  }
  toolchain::TScriptEvalVisitor eval(&s, s.Toolchain);
  eval.CanWriteFiles = false;
  root.Accept(eval);
}

std::vector<std::string> Lines(const toolchain::TEmbOptionsScriptor& s) { return s.GlobalVar->ExtraLines.ToVector(); }

std::string State(toolchain::TEmbOptionsScriptor& s, const std::string& id) {
  // The marker text keeps an unknown id apart from an option whose state is empty.
  toolchain::TOptionVariable* v = s.GetOrCreateVariable(id);
  return v ? toolchain::VarText(v->GetState()) : "<no option>";
}

}  // namespace toolchain_test
