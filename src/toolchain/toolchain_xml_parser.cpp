/*
 * Turns a loaded XML document into a TToolChain. ReadToolchain sets the current document and
 * toolchain that the other readers work on, then sends each child of the root to the reader for
 * its tag; options are read recursively. Script text is wrapped in TOptionScript objects together
 * with its name and its place in the file, and is not run here. An unexpected tag ends in Fail,
 * which throws, so a caller gets either a whole toolchain or an exception. References to tools are
 * gathered on the way and checked last, once the tools of the file are known.
 */
#include "toolchain/toolchain_xml_parser.h"

#include "classlib/exception.h"
#include "classlib/sysutils.h"
#include "toolchain/toolchain_routines.h"

namespace toolchain {

using classlib::SameText;
using pugi::xml_attribute;
using pugi::xml_node;

QL_DEFINE_CLASS(TToolchainXmlParser, classlib::TObject)

const char* const kScriptNameMarker = "_4AA930BC_A813_46EE_910B_E22FFC3FC1DC_";

namespace {

// Tag names are matched without regard to case, so "Tool" and "tool" are the same element.
bool Is(const xml_node& n, const char* name) { return SameText(n.name(), name); }

// The node's name as the document object model gives it.
std::string DomName(const xml_node& n) {
  // Text, CDATA and comment nodes have no name in pugixml, so they get the names that the error
  // messages and NodeText need.
  switch (n.type()) {
    case pugi::node_element: return n.name();
    case pugi::node_pcdata: return "#text";
    case pugi::node_cdata: return "#cdata-section";
    case pugi::node_comment: return "#comment";
    default: return n.name()[0] ? n.name() : "#node";
  }
}

// Apostrophes can stay as they are because MarkupHead puts attribute values in double quotes.
std::string Escaped(const char* s) {
  std::string out;
  for (; *s; ++s) switch (*s) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *s;
    }
  return out;
}

// A child's markup as the document writes it, up to and including its first '>'.
std::string MarkupHead(const xml_node& n) {
  std::string m;
  switch (n.type()) {
    case pugi::node_element:
      m = std::string("<") + n.name();
      for (xml_attribute a : n.attributes()) m += std::string(" ") + a.name() + "=\"" + Escaped(a.value()) + "\"";
      // An element without children is written in its self-closing form.
      m += n.first_child() ? ">" : "/>";
      return m;
    case pugi::node_comment: m = std::string("<!--") + n.value() + "-->"; break;
    case pugi::node_cdata: m = std::string("<![CDATA[") + n.value() + "]]>"; break;
    default: return {};
  }
  // Cuts at the first '>' wherever it stands, so a comment whose text contains one is cut inside
  // that text.
  return m.substr(0, m.find('>') + 1);
}

// The text of an element: its text children, and the markup and text of every other child.
std::string NodeText(const xml_node& n) {
  // Ends the recursion for text, CDATA and comment nodes, whose content is their value and not a
  // list of children.
  if (n.type() != pugi::node_element) return n.value();
  std::string s;
  // Pieces are joined in document order, so text around a nested element keeps its position: "a",
  // an element b holding "c", then "d" come out with the b markup between "a" and "d".
  for (xml_node c : n.children()) {
    if (c.type() == pugi::node_pcdata) {
      s += c.value();
    } else if (c.type() == pugi::node_element || c.type() == pugi::node_comment || c.type() == pugi::node_cdata) {
      s += MarkupHead(c);
      s += NodeText(c);
      s += "</" + DomName(c) + ">";
    }
  }
  return s;
}

std::string WithoutLineBreaks(std::string s) {
  // The breaks are removed, not replaced by blanks: "a", a line break and "b" become "ab".
  std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
  return s;
}

// Leading line break (a CDATA section usually starts with one) and trailing blanks and controls go.
void CleanScript(std::string& s) {
  // One line break goes, and only if nothing but blanks and carriage returns stand before it. The
  // indentation of the line after it survives, as does a second empty line.
  size_t p = s.find_first_not_of(" \r");
  if (p != std::string::npos && s[p] == '\n') s.erase(0, p + 1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
}

xml_attribute AttributeNoCase(const xml_node& el, const char* name) {
  // The attribute lookup of pugixml compares names exactly, hence the loop. The first match wins;
  // with no match the empty attribute returned has "" as its value.
  for (xml_attribute a : el.attributes())
    if (SameText(a.name(), name)) return a;
  return {};
}

// Maps a tag to its option kind, or -1 when the tag is not an option. Names are compared whole, so
// "bitfield" does not catch "bitfield_test" and the order of the table does not matter.
int KindOfElement(const xml_node& el) {
  static const std::pair<const char*, int> kKinds[] = {
      {"group", okGroup},       {"subgroup", okSubGroup},
      {"table_edit", okTableEdit}, {"column", okColumn},
      {"text", okText},         {"choices", okChoices},
      {"choice", okChoice},     {"file_exists", okFileExists},
      {"file_suffix_in_project", okFileSuffixInProject}, {"bitfield_test", okBitfieldTest},
      {"bitfield_list", okBitfieldList}, {"bitfield", okBitfield},
      {"cmdoptions", okCmdOptions}, {"button", okButton}};
  for (const auto& [name, kind] : kKinds)
    if (Is(el, name)) return kind;
  return -1;
}

bool HoldsOptionElements(int kind) {
  // The kinds below which ReadOption accepts any option element. Choices and bitfield lists are
  // absent because ReadOwnChild takes the few child tags they allow.
  return kind == okGroup || kind == okSubGroup || kind == okTableEdit || kind == okColumn || kind == okBitfield;
}

// Lets ReadCommonAttribute tell a known name that has no effect as an attribute from an unknown
// one.
bool IsCommonItemName(const char* name) {
  static const char* const kItems[] = {"id",        "caption",         "state",     "defaultState_script",
                                       "default",   "generate_option", "freeze_state", "on_change",
                                       "on_click",  "on_close",        "makefile_generator", "file_mask",
                                       "global",    "local",           "invisible", "tool_id",
                                       "tool_tip",  "script",          "button"};
  for (const char* item : kItems)
    if (SameText(name, item)) return true;
  return false;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// ---- locations and failures ----

std::string TToolchainXmlParser::ElementPath(const xml_node& el) const {
  // Failures may be reported at a text or comment node, which has no place in the path; the
  // nearest enclosing element stands in for it.
  xml_node start = el;
  while (start && start.type() != pugi::node_element) start = start.parent();
  // Every script of the file asks: the elements from the root down, appended once each.
  std::vector<xml_node> elements;
  // The climb ends at the document node, which is not an element. The list runs from the inside
  // out, so it is read backwards below.
  for (xml_node n = start; n && n.type() == pugi::node_element; n = n.parent()) elements.push_back(n);
  std::string path;
  for (auto n = elements.rbegin(); n != elements.rend(); ++n) {
    if (!path.empty()) path += '/';
    path += n->name();
    // Only an "id" written exactly so names the element in the path.
    const char* id = n->attribute("id").value();
    // Gives paths such as tool_chain/options/group[@id='opt'], which tell apart siblings with the
    // same tag.
    if (*id) path.append("[@id='").append(id).append("']");
  }
  return path;
}

std::string TToolchainXmlParser::ErrorLocation(const xml_node& el) const {
  // ElementPath has no leading slash; the one after "XPath:" makes the path absolute.
  return "File:" + FDocument->FileName() + "\r\nXPath:/" + ElementPath(el);
}

// Always throws: EAssertionFailed when assertion is set, otherwise a plain Exception. Callers rely
// on this and put no return or break after it.
void TToolchainXmlParser::Fail(const xml_node& at, const std::string& message, bool assertion) const {
  std::string text = message + " (" + FDocument->FileName() + ", line " + classlib::IntToStr(FDocument->LineOf(at)) + ")";
  // Messages built with ErrorLocation already carry a path, so it is not added twice.
  if (message.find("XPath:/") == std::string::npos) text += "\r\nXPath:/" + ElementPath(at);
  if (assertion) throw classlib::EAssertionFailed(text);
  throw classlib::Exception(text);
}

// ---- scripts ----

std::unique_ptr<TOptionScript> TToolchainXmlParser::MakeScript(const std::string& owner, const std::string& kindWord,
                                                               const std::string& text, const std::string& location,
                                                               TScriptPlace place) {
  // The counter keeps names apart even for options that have no id. Option "opt" with the counter
  // at 7 gets "optOnChange", the marker and "7" for its change script.
  std::string name = owner + kindWord + kScriptNameMarker + classlib::IntToStr(ScriptCounter);
  // ReadToolchain does not reset the counter, so numbering goes on from one document to the next.
  ++ScriptCounter;
  return std::make_unique<TOptionScript>(name, text, location, std::move(place));
}

TScriptPlace TToolchainXmlParser::AttributePlace(const xml_node& el) const {
  // Attributes have no position of their own here, so the line is that of the element and the
  // column stays 0.
  return {FDocument->FileName(), FDocument->LineOf(el), 0};
}

// Joins the matching attribute, the plain text and the CDATA sections into one script and reports
// where its first piece stands. Attributes come first, then the children in document order.
std::string TToolchainXmlParser::ScriptText(const xml_node& el, const char* attrName, TScriptPlace* place) {
  std::string s;
  TScriptPlace at{FDocument->FileName(), 0, 0};
  // The text begins with the first piece that adds to an empty text.
  auto begins = [&](const xml_node* node) {
    // An empty piece leaves the text empty, so the next piece sets the place again and the place
    // ends up at the first piece with content.
    if (!s.empty()) return;
    if (node)
      FDocument->PlaceOf(*node, at.Line, at.Column);
    else
      at = AttributePlace(el);
  };
  for (xml_attribute a : el.attributes())
    if (SameText(a.name(), attrName)) {
      // Must come before the append, since it looks at whether the text is still empty; the same
      // holds for the two calls below.
      begins(nullptr);
      s += a.value();
    }
  for (xml_node c : el.children()) {
    switch (c.type()) {
      case pugi::node_pcdata:
        begins(&c);
        s += c.value();
        break;
      case pugi::node_cdata: {
        begins(&c);
        s += c.value();
        // The line break that cleaning takes off the front moves the start to the next line.
        size_t p = s.find_first_not_of(" \r");
        if (p != std::string::npos && s[p] == '\n') ++at.Line, at.Column = 1;
        // Cleans everything gathered so far, not just this section. A script made of plain text
        // alone is not trimmed.
        CleanScript(s);
        break;
      }
      case pugi::node_element:
        // Fail throws, so the general message below is reached only for other tags.
        if (Is(c, "LITERAL")) Fail(c, "LITERAL tag is nolonger supported. Use <!CDATA[ ]]> instead");
        Fail(c, "new tag " + Quoted(c.name()) + " in " + el.name());
      default: break;
    }
  }
  // Callers that keep no place, such as the one for tool actions, leave the pointer null.
  if (place) *place = at;
  return s;
}

// ---- the document ----

std::unique_ptr<TToolChain> TToolchainXmlParser::ReadToolchain(const TXmlDocument& document) {
  auto toolchain = std::make_unique<TToolChain>();
  FDocument = &document;
  // Only borrowed: the local unique_ptr owns the toolchain until it is returned, and frees it if a
  // reader throws.
  FToolchain = toolchain.get();
  // Drops nodes left from a document read earlier with this parser.
  FToolReferences.clear();
  xml_node root = document.DocumentElement();
  // A root with another name is not read at all; the toolchain then stays empty and is refused by
  // the completeness check below.
  if (Is(root, "tool_chain"))
    for (xml_node child : root.children()) {
      if (child.type() == pugi::node_comment) continue;
      if (child.type() != pugi::node_element) Fail(child, "new tag " + Quoted(DomName(child)) + " in tool_chain");
      ReadRootChild(child);
    }
  // Runs after the loop so that the index covers options from all parts of the root.
  toolchain->BuildOptionIndex();
  // A file that other files include may lack tools and an object suffix. Any other file needs at
  // least one tool and a suffix, even if it includes files that have them.
  bool complete = (!toolchain->Tools->AllTools.Empty() && !toolchain->ObjSuffix.empty()) || toolchain->IncludeOnly;
  if (!complete) throw classlib::Exception("The tool-chain definition is incomplete.");
  // Waits until the end because an option may refer to a tool that is defined further down the
  // file.
  CheckToolReferences();
  FToolchain = nullptr;
  return toolchain;
}

void TToolchainXmlParser::CheckToolReferences() const {
  // A file that includes others, or is itself included, may name the tools of another file: the project
  // checks those once it merged the files.
  bool selfContained = !FToolchain->IncludeOnly && FToolchain->Includes.Count() == 0;
  for (const xml_node& ref : FToolReferences) {
    std::string id = ref.attribute("id_ref").value();
    // A tool_id element without id_ref just leaves the option without a tool, so there is nothing
    // to check.
    if (id.empty()) continue;
    if (selfContained && !FToolchain->Tools->FindTool(id)) Fail(ref, "No tool has the id " + Quoted(id), false);
    // Stores the place as text, so the later check needs neither the document nor its nodes.
    FToolchain->ToolReferences.push_back(
        {id, FDocument->FileName() + ", line " + classlib::IntToStr(FDocument->LineOf(ref))});
  }
}

// Stores one child of the root. For the plain text tags a repeated element replaces the earlier
// value, while includes, tools, filters, tool tips and options add up.
void TToolchainXmlParser::ReadRootChild(const xml_node& el) {
  TToolChain& tc = *FToolchain;
  if (Is(el, "name")) {
    tc.Name = NodeText(el);
    // The options root is labelled with the toolchain's name. An id or caption on the options
    // element sets the same fields, so whichever comes later in the file wins.
    tc.Options->OwnRoot->Caption = tc.Name;
    tc.Options->OwnRoot->Id = tc.Name;
  } else if (Is(el, "abbrev")) {
    tc.Abbrev = NodeText(el);
  } else if (Is(el, "group")) {
    tc.Group = NodeText(el);
  } else if (Is(el, "doil_version")) {
    tc.DoilVersion = NodeText(el);
  } else if (Is(el, "caption")) {
    tc.Caption = NodeText(el);
  } else if (Is(el, "bin_dir")) {
    tc.BinDir = NodeText(el);
  } else if (Is(el, "inc_dir")) {
    tc.IncDir = NodeText(el);
  } else if (Is(el, "lib_dir")) {
    tc.LibDir = NodeText(el);
  } else if (Is(el, "obj_suffix")) {
    tc.ObjSuffix = NodeText(el);
  } else if (Is(el, "tool_definitions")) {
    ReadToolDefinitions(el);
  } else if (Is(el, "options")) {
    ReadOptionsRoot(el);
  } else if (Is(el, "file_filters")) {
    ReadFileFilters(el);
  } else if (Is(el, "global_scripts")) {
    // Taken with NodeText and not ScriptText, so no line break is trimmed and the line count below
    // fits the text as stored.
    tc.GlobalScripts = NodeText(el);
    TScriptPlace place{FDocument->FileName(), 0, 0};
    // An empty element has no child to locate, so line and column stay 0.
    if (el.first_child()) FDocument->PlaceOf(el.first_child(), place.Line, place.Column);
    tc.GlobalScriptSources = {{place, TextLineCount(tc.GlobalScripts)}};
  } else if (Is(el, "global_tool_tips")) {
    ReadGlobalTooltips(el);
  } else if (Is(el, "include")) {
    // Kept in file order and as written; relative names are not resolved here.
    tc.Includes.Add(NodeText(el));
  } else if (Is(el, "include_only")) {
    // The presence of the tag sets the flag; its content is not looked at, so even "false" inside
    // it turns the flag on. The same goes for hide_dialog.
    tc.IncludeOnly = true;
  } else if (Is(el, "hide_dialog")) {
    tc.HideDialog = true;
  } else {
    Fail(el, "new tag " + Quoted(el.name()) + " in tool_chain");
  }
}

// ---- tools and macros ----

void TToolchainXmlParser::ReadToolDefinitions(const xml_node& el) {
  TTools& tools = *FToolchain->Tools;
  // Remembers where this element's macros begin, so a second tool_definitions element does not
  // list the earlier ones again.
  int firstMacro = tools.OwnMacros.Count();
  for (xml_node child : el.children()) {
    if (child.type() == pugi::node_comment) continue;
    if (child.type() == pugi::node_element && Is(child, "tool")) {
      // AddTool puts the tool in both the owning and the combined list, so only macros need the
      // extra step at the end.
      TTool& tool = *tools.AddTool();
      ReadTool(child, tool);
      // Rules, macros and command-line options all reach a tool by its id.
      if (tool.Id.empty()) Fail(child, "The tool has no id", false);
    } else if (child.type() == pugi::node_element && Is(child, "options"))
      ReadMacros(child, tools.OwnMacros);
    else
      Fail(child, "new tag " + Quoted(DomName(child)) + " in tools");
  }
  // ReadMacros also serves single tools and fills just the owning list; the shared macros are
  // entered in the combined list here.
  for (int i = firstMacro; i < tools.OwnMacros.Count(); ++i) tools.AllMacros.Add(tools.OwnMacros[i]);
}

void TToolchainXmlParser::ReadTool(const xml_node& el, TTool& tool) {
  // A tool_id child read later overrides this attribute.
  if (xml_attribute id = el.attribute("id")) tool.Id = id.value();
  for (xml_node c : el.children()) {
    if (c.type() == pugi::node_comment) continue;
    if (c.type() != pugi::node_element) Fail(c, "new tag " + Quoted(DomName(c)) + " in " + " tool");
    if (Is(c, "tool_id")) {
      tool.Id = c.attribute("id").value();
    } else if (Is(c, "suffix_src")) {
      tool.SuffixSrc = c.attribute("value").value();
    } else if (Is(c, "suffix_dest")) {
      tool.SuffixDest = c.attribute("value").value();
    } else if (Is(c, "suffix_reports")) {
      tool.SuffixReports = c.attribute("value").value();
    } else if (Is(c, "depend_method")) {
      // Text that is not a number becomes -1, which SetDependMethod turns into no scanning; "2"
      // selects dmAsm1.
      tool.SetDependMethod(classlib::StrToIntDef(c.attribute("value").value(), -1));
    } else if (Is(c, "action")) {
      // An action is kept as plain text, so it gets neither a script object nor a place.
      tool.AddAction()->ActionText = ScriptText(c, "script");
    } else if (Is(c, "options")) {
      ReadMacros(c, tool.Macros);
    } else if (Is(c, "enable")) {
      // Without an "if" attribute no script is made, and the tool stays always enabled.
      for (xml_attribute a : c.attributes()) {
        if (!SameText(a.name(), "if")) Fail(c, "new attribute " + Quoted(a.name()) + " in tool");
        // The name uses the id known at this point, so a tool_id element further down does not
        // change it.
        tool.EnableScript =
            MakeScript(tool.Id, "ToolEnableIf", a.value(), ErrorLocation(c) + "/" + a.name(), AttributePlace(c));
      }
    } else if (Is(c, "stage_name")) {
      tool.StageName = NodeText(c);
    } else if (Is(c, "sub_toolchain")) {
      tool.SubToolchain = NodeText(c);
    } else {
      Fail(c, "new tag " + Quoted(c.name()) + " in " + " tool");
    }
  }
}

void TToolchainXmlParser::ReadMacros(const xml_node& el, TObjectList<TMacroDef>& macros) {
  for (xml_node c : el.children()) {
    if (c.type() == pugi::node_comment) continue;
    if (c.type() != pugi::node_element || !Is(c, "macro"))
      Fail(c, "new tag " + Quoted(DomName(c)) + " in options " + ErrorLocation(c));
    // The macro's name attribute is found in any letter case, unlike the id of a tool.
    std::string name = AttributeNoCase(c, "name").value();
    if (name.empty()) Fail(c, "The macro has no name", false);
    TScriptPlace place;
    // Fetched in a statement of its own because it fills in the place: inside the MakeScript call,
    // the place could be copied before it was set.
    std::string text = ScriptText(c, "value", &place);
    // Every macro script has the same owner word, so the counter is what keeps their names apart.
    macros.Add(new TMacroDef(name, MakeScript("macro", "", text, ErrorLocation(c), place)));
  }
}

// ---- filters and tool tips ----

void TToolchainXmlParser::ReadFileFilters(const xml_node& el) {
  TFileFilters& filters = *FToolchain->FileFilters;
  // As with macros, only the filters added from here on are entered in the combined list.
  int first = filters.OwnFilters.Count();
  for (xml_node c : el.children()) {
    // Text between the filters is passed over too, where the tool and macro readers refuse it.
    if (c.type() != pugi::node_element) continue;
    if (!Is(c, "file_filter")) Fail(c, "new tag " + Quoted(c.name()) + " in tool_chain");
    // The list owns the filter before its attributes are read, so a failure below does not leak
    // it.
    TFileFilter* filter = filters.OwnFilters.Add(new TFileFilter);
    for (xml_attribute a : c.attributes()) {
      if (SameText(a.name(), "caption"))
        filter->Caption = a.value();
      else if (SameText(a.name(), "filter"))
        filter->Filter = a.value();
      else
        Fail(c, "new tag " + Quoted(a.name()) + " in tool_chain");
    }
  }
  for (int i = first; i < filters.OwnFilters.Count(); ++i) filters.Filters.Add(filters.OwnFilters[i]);
}

void TToolchainXmlParser::ReadGlobalTooltips(const xml_node& el) {
  for (xml_node c : el.children()) {
    if (c.type() == pugi::node_comment) continue;
    if (c.type() != pugi::node_element || !Is(c, "global_tool_tip"))
      Fail(c, "new tag " + Quoted(DomName(c)) + " in " + " tool");
    // The id attribute must be written in lower case; without it the tool tip is stored under an
    // empty id.
    FToolchain->GlobalTooltips->Add(c.attribute("id").value(), NodeText(c));
  }
}

// ---- options ----

void TToolchainXmlParser::ReadOptionsRoot(const xml_node& el) {
  TOptionsDefinition& def = *FToolchain->Options;
  // If an earlier options element left 3 children and this one adds 2, only those at 3 and 4 are
  // appended below. Starting at 0 would put the first three in the visiting root twice.
  int first = def.OwnRoot->Children.Count();
  // The options element is read as the root option itself, so its attributes and common children
  // apply to that root.
  ReadOption(el, *def.OwnRoot);
  for (int i = first; i < def.OwnRoot->Children.Count(); ++i) def.VisitRoot->Children.Add(def.OwnRoot->Children[i]);
}

// Fills one option from its element, attributes before children, and calls itself for nested
// options. Both are taken in the order written, so an event script that stands before the id is
// named without it.
void TToolchainXmlParser::ReadOption(const xml_node& el, TOption& option) {
  bool isCmdOptions = option.Kind == okCmdOptions;
  for (xml_attribute a : el.attributes()) {
    if (isCmdOptions && SameText(a.name(), "tool_id_ref")) {
      static_cast<TOptionCmdOptions&>(option).ToolIdRef = a.value();
      continue;
    }
    // An unknown attribute is an error only on a command-line row; on other kinds it is ignored.
    if (!ReadCommonAttribute(el, a, option) && isCmdOptions)
      Fail(el, "new tag " + Quoted(a.name()) + " in cmd option");
  }
  // The command-line row and buttons are described by their attributes alone.
  if (isCmdOptions || option.Kind == okButton) return;
  for (xml_node c : el.children()) {
    // Plain text between child elements is dropped; CDATA is not, and reaches the failure below.
    if (c.type() == pugi::node_comment || c.type() == pugi::node_pcdata) continue;
    if (c.type() == pugi::node_element) {
      // Common items come first, then the tags private to this kind. Only what both decline is
      // tried as a nested option, so a button is already handled by the common items.
      if (ReadCommonElement(c, option) || ReadOwnChild(c, option)) continue;
      int kind = KindOfElement(c);
      // A known option tag under a kind that may not hold it falls through to the failure as well.
      if (kind >= 0 && HoldsOptionElements(option.Kind)) {
        TOption* child = option.AddChild(kind);
        ReadOption(c, *child);
        // The group keeps a direct pointer to its command-line row, which is also one of its
        // children. With several rows the last one counts; a subgroup keeps no such pointer.
        if (kind == okCmdOptions && option.Kind == okGroup)
          static_cast<TOptionGroup&>(option).CmdOptions = static_cast<TOptionCmdOptions*>(child);
        continue;
      }
    }
    std::string tag = "new tag " + Quoted(DomName(c));
    // Only the wording depends on the kind. Each case ends in Fail, which throws, so none runs
    // into the next.
    switch (option.Kind) {
      case okText: Fail(c, tag + " in text");
      case okChoices: Fail(c, tag + " in choices, " + ErrorLocation(el));
      case okChoice: Fail(c, tag + " in choice");
      case okFileExists: Fail(c, tag + " in file_exists");
      case okFileSuffixInProject: Fail(c, tag + " in file_suffix_in_project");
      case okBitfieldTest: Fail(c, tag + " in bitfield_test");
      case okBitfieldList: Fail(c, tag + " in bitfieldlist");
      default: Fail(c, tag);
    }
  }
}

// Handles the tags that mean something to one kind of option only. False means the tag was not
// taken, and ReadOption goes on trying.
bool TToolchainXmlParser::ReadOwnChild(const xml_node& c, TOption& option) {
  switch (option.Kind) {
    case okText: {
      auto& text = static_cast<TOptionText&>(option);
      // The assignment yields true, so it sets the flag and reports the tag as handled in one
      // step.
      if (Is(c, "multi")) return text.Multi = true;
      if (Is(c, "read_only")) return text.ReadOnly = true;
      return false;
    }
    case okChoices: {
      if (Is(c, "single")) return static_cast<TOptionChoices&>(option).Single = true;
      if (Is(c, "choice")) {
        // A choice is read here because choices are not among the kinds that accept any option
        // element.
        ReadOption(c, *option.AddChild(okChoice));
        return true;
      }
      return false;
    }
    case okFileExists:
      if (!Is(c, "file")) return false;
      static_cast<TOptionFileExists&>(option).FileName = NodeText(c);
      return true;
    case okFileSuffixInProject:
      if (!Is(c, "suffix")) return false;
      // Suffixes add up, while a repeated file name in file_exists replaces the one before.
      static_cast<TOptionFileSuffixInProject&>(option).Suffixes.Add(NodeText(c));
      return true;
    case okBitfieldTest: {
      // Text that is not a number counts as 0 in all the numeric fields here, without a failure.
      auto& test = static_cast<TOptionBitfieldTest&>(option);
      if (Is(c, "associate_id"))
        test.AssociateId = NodeText(c);
      else if (Is(c, "lsb"))
        test.SetLsb(classlib::StrToIntDef(NodeText(c), 0));
      else if (Is(c, "msb"))
        test.Msb = classlib::StrToIntDef(NodeText(c), 0);
      else if (Is(c, "min_value"))
        test.SetMinValue(classlib::StrToInt64Def(NodeText(c), 0));
      else if (Is(c, "max_value"))
        test.MaxValue = classlib::StrToInt64Def(NodeText(c), 0);
      else
        return false;
      return true;
    }
    case okBitfieldList:
      if (Is(c, "associate_id")) {
        static_cast<TOptionBitfieldList&>(option).AssociateId = NodeText(c);
        return true;
      }
      if (Is(c, "bitfield")) {
        // The list's fields go through ReadOption too, so each can carry an id, a caption and
        // fields of its own.
        ReadOption(c, *option.AddChild(okBitfield));
        return true;
      }
      return false;
    case okBitfield: {
      // A bitfield may hold further bitfields to any depth, each read by the same recursion.
      auto& field = static_cast<TOptionBitfield&>(option);
      if (Is(c, "lsb"))
        field.SetLsb(classlib::StrToIntDef(NodeText(c), 0));
      else if (Is(c, "msb"))
        field.Msb = classlib::StrToIntDef(NodeText(c), 0);
      else if (Is(c, "bitfield"))
        ReadOption(c, *option.AddChild(okBitfield));
      else
        return false;
      return true;
    }
    default: return false;
  }
}

void TToolchainXmlParser::SetId(const xml_node& at, TOption& option, const std::string& id) {
  // Script names put the marker right after the id and the kind word, so an id containing the
  // marker would make the two parts impossible to tell apart.
  if (id.find(kScriptNameMarker) != std::string::npos)
    Fail(at, std::string("Invalid character ") + kScriptNameMarker + " In " + id, false);
  option.Id = id;
}

// Applies an attribute that any option may carry. Returns false for an unknown name and leaves it
// to the caller whether that is an error.
bool TToolchainXmlParser::ReadCommonAttribute(const xml_node& owner, const xml_attribute& a, TOption& option) {
  const char* name = a.name();
  std::string value = a.value();
  auto event = [&](std::unique_ptr<TOptionScript>& slot, const char* word) {
    // The location ends in the attribute's name, for example "/on_change", since several scripts
    // can stand on one element.
    slot = MakeScript(option.Id, word, value, ErrorLocation(owner) + "/" + name, AttributePlace(owner));
  };
  // Global and local cancel each other, so the later of the two wins. A freeze_state attribute
  // adds an entry with neither condition nor state, as its value is not used.
  if (SameText(name, "id")) SetId(owner, option, value);
  else if (SameText(name, "caption")) option.Caption = value;
  else if (SameText(name, "state")) option.DefaultState = WithoutLineBreaks(value);
  else if (SameText(name, "defaultState_script")) option.DefaultStateScript = WithoutLineBreaks(value);
  else if (SameText(name, "freeze_state")) option.FreezeStates.Add(new TFreezeState);
  else if (SameText(name, "on_change")) event(option.OnChange, "OnChange");
  else if (SameText(name, "on_click")) event(option.OnClick, "OnClick");
  else if (SameText(name, "on_close")) event(option.OnClose, "OnClose");
  else if (SameText(name, "file_mask")) option.FileMasks.Add(value);
  else if (SameText(name, "global")) option.Global = true, option.Local = false;
  else if (SameText(name, "local")) option.Local = true, option.Global = false;
  else if (SameText(name, "invisible")) option.Visible = false;
  // An attribute has no id_ref of its own.
  else if (SameText(name, "tool_id")) option.ToolId.clear();
  else if (SameText(name, "tool_tip")) option.ToolTip = value, option.ToolTipRef.clear();
  else if (SameText(name, "button")) option.AddChild(okButton);
  // "default", "generate_option", "makefile_generator" and "script" carry nothing as attributes.
  else return IsCommonItemName(name);
  // Reached when one of the names above was applied.
  return true;
}

// The element form of the common items, which unlike the attribute form can carry conditions,
// nested content and an exact script position. False means the tag is not a common one.
bool TToolchainXmlParser::ReadCommonElement(const xml_node& el, TOption& option) {
  auto event = [&](std::unique_ptr<TOptionScript>& slot, const char* word) {
    TScriptPlace place;
    // Read before MakeScript is called, because it also fills in the place passed there.
    std::string text = ScriptText(el, "script", &place);
    slot = MakeScript(option.Id, word, text, ErrorLocation(el), place);
  };
  // Single values are replaced when a tag is repeated, while file masks, freeze states and buttons
  // accumulate.
  if (Is(el, "id")) SetId(el, option, NodeText(el));
  else if (Is(el, "caption")) option.Caption = NodeText(el);
  else if (Is(el, "state")) option.DefaultState = WithoutLineBreaks(NodeText(el));
  else if (Is(el, "defaultState_script")) option.DefaultStateScript = WithoutLineBreaks(NodeText(el));
  else if (Is(el, "default")) ReadDefault(el, option);
  else if (Is(el, "generate_option")) {
    // Without an "if" attribute no condition is stored; any other attribute is refused.
    for (xml_attribute a : el.attributes()) {
      if (!SameText(a.name(), "if")) Fail(el, "new attribute " + Quoted(a.name()) + " in generate_option");
      option.GenerateIf =
          MakeScript(option.Id, "GenerateIf", a.value(), ErrorLocation(el) + "/" + a.name(), AttributePlace(el));
    }
  } else if (Is(el, "freeze_state")) ReadFreezeState(el, option);
  else if (Is(el, "on_change")) event(option.OnChange, "OnChange");
  else if (Is(el, "on_click")) event(option.OnClick, "OnClick");
  else if (Is(el, "on_close")) event(option.OnClose, "OnClose");
  else if (Is(el, "makefile_generator")) ReadMakefileGenerator(el, option);
  else if (Is(el, "file_mask")) option.FileMasks.Add(NodeText(el));
  else if (Is(el, "global")) option.Global = true, option.Local = false;
  else if (Is(el, "local")) option.Local = true, option.Global = false;
  else if (Is(el, "invisible")) option.Visible = false;
  else if (Is(el, "tool_id")) {
    // A missing id_ref gives an empty text and so clears a tool id set earlier.
    option.ToolId = el.attribute("id_ref").value();
    // Only noted here, since the tool may not have been read yet; CheckToolReferences settles it
    // at the end.
    FToolReferences.push_back(el);
  } else if (Is(el, "tool_tip")) option.ToolTip = NodeText(el), option.ToolTipRef = el.attribute("id_ref").value();
  else if (Is(el, "script")) {
  } else if (Is(el, "button")) {
    // A button becomes a child of whatever option holds it, even of a kind that takes no other
    // options.
    ReadOption(el, *option.AddChild(okButton));
  } else {
    // ReadOption then tries the kind's own tags, while ReadDefault treats this as a failure.
    return false;
  }
  return true;
}

// Applies everything inside the element to the surrounding option, as if it stood there directly.
// Only common items are accepted, so tags private to one kind fail here.
void TToolchainXmlParser::ReadDefault(const xml_node& el, TOption& option) {
  for (xml_attribute a : el.attributes())
    if (!ReadCommonAttribute(el, a, option)) Fail(el, "new attribute in default");
  for (xml_node c : el.children()) {
    if (c.type() == pugi::node_comment || c.type() == pugi::node_pcdata) continue;
    if (c.type() != pugi::node_element || !ReadCommonElement(c, option)) Fail(c, "new child in default");
  }
}

void TToolchainXmlParser::ReadFreezeState(const xml_node& el, TOption& option) {
  // Added before the attributes are read, so an element without attributes still makes an entry,
  // one that has no condition.
  auto* freeze = option.FreezeStates.Add(new TFreezeState);
  for (xml_attribute a : el.attributes()) {
    if (SameText(a.name(), "if"))
      freeze->Condition =
          MakeScript(option.Id, "FreezeIf", a.value(), ErrorLocation(el) + "/" + a.name(), AttributePlace(el));
    else if (SameText(a.name(), "state"))
      freeze->State = a.value();
    else
      Fail(el, "new attribute " + Quoted(a.name()) + " in freeze_state");
  }
  // The element has to be empty: unlike in most readers, even a comment node inside it is refused.
  if (el.first_child()) Fail(el.first_child(), "Assertion failure");
}

// Reads the two scripts an option can give the makefile generator, one for when it is selected and
// one for when it is not. A repeated tag replaces the earlier script.
void TToolchainXmlParser::ReadMakefileGenerator(const xml_node& el, TOption& option) {
  for (xml_node c : el.children()) {
    if (c.type() == pugi::node_comment) continue;
    // Declared inside the loop so that each script starts with a fresh place.
    TScriptPlace place;
    if (c.type() == pugi::node_element && Is(c, "selected")) {
      std::string text = ScriptText(c, "script", &place);
      option.Selected = MakeScript(option.Id, "Selected", text, ErrorLocation(c), place);
    } else if (c.type() == pugi::node_element && Is(c, "not_selected")) {
      std::string text = ScriptText(c, "script", &place);
      option.NotSelected = MakeScript(option.Id, "NotSelected", text, ErrorLocation(c), place);
    } else
      Fail(c, "new tag " + Quoted(DomName(c)) + " in " + el.name() + " opion id " + option.Id);
  }
}

}  // namespace toolchain
