#pragma once
// Reads one toolchain definition (.tcc) into a toolchain with its option tree. The format is strict: an
// element or attribute the reader does not know is refused, with the file, line and element path. The
// reader does not follow includes.

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "classlib/object.h"
#include "toolchain/tool_chain.h"
#include "toolchain/xml_document.h"

namespace toolchain {

// Stands between an owner's id and the script counter in every script name, so that names are unique.
extern const char* const kScriptNameMarker;

class TToolchainXmlParser : public classlib::TObject {
  QL_DECLARE_CLASS(TToolchainXmlParser)
 public:
  int ScriptCounter = 0;

  // A new toolchain from the document, or an exception; nothing half-read is kept.
  std::unique_ptr<TToolChain> ReadToolchain(const TXmlDocument& document);

 private:
  void ReadRootChild(const pugi::xml_node& el);
  void ReadToolDefinitions(const pugi::xml_node& el);
  void ReadTool(const pugi::xml_node& el, TTool& tool);
  void ReadMacros(const pugi::xml_node& el, TObjectList<TMacroDef>& macros);
  void ReadFileFilters(const pugi::xml_node& el);
  void ReadGlobalTooltips(const pugi::xml_node& el);
  void ReadOptionsRoot(const pugi::xml_node& el);
  void ReadOption(const pugi::xml_node& el, TOption& option);
  bool ReadOwnChild(const pugi::xml_node& child, TOption& option);
  // A common item given as an attribute of `owner` or as a child element; false when the name is none.
  bool ReadCommonAttribute(const pugi::xml_node& owner, const pugi::xml_attribute& attr, TOption& option);
  bool ReadCommonElement(const pugi::xml_node& el, TOption& option);
  void ReadDefault(const pugi::xml_node& el, TOption& option);
  void ReadFreezeState(const pugi::xml_node& el, TOption& option);
  void ReadMakefileGenerator(const pugi::xml_node& el, TOption& option);
  void SetId(const pugi::xml_node& at, TOption& option, const std::string& id);

  std::unique_ptr<TOptionScript> MakeScript(const std::string& owner, const std::string& kindWord,
                                            const std::string& text, const std::string& location,
                                            TScriptPlace place);
  // The script text of an element; place (when given) gets where that text begins in the file.
  std::string ScriptText(const pugi::xml_node& el, const char* attrName, TScriptPlace* place = nullptr);
  // Where the value of an attribute of the element stands: its element's line.
  TScriptPlace AttributePlace(const pugi::xml_node& el) const;
  std::string ErrorLocation(const pugi::xml_node& el) const;
  std::string ElementPath(const pugi::xml_node& el) const;
  [[noreturn]] void Fail(const pugi::xml_node& at, const std::string& message, bool assertion = true) const;

  // Tools are known only at the end of the file: the options' tool references wait there to be checked.
  void CheckToolReferences() const;

  const TXmlDocument* FDocument = nullptr;
  TToolChain* FToolchain = nullptr;
  std::vector<pugi::xml_node> FToolReferences;
};

}  // namespace toolchain
