// The definition reader: what each element and attribute sets, script texts and names, and every refusal with
// its message.
#include <gtest/gtest.h>

#include "classlib/exception.h"
#include "test_support.h"
#include "toolchain/toolchain_xml_parser.h"

using namespace toolchain;
using toolchain_test::MessageRecorder;

namespace {

// The text that stands between the name of a script and its number, as in "CCToolEnableIf" +
// marker + "1". An id that contains it is refused, which the last two cases of the refusal table
// check with the marker inside and at the end of an id.
const std::string kMarker = "_4AA930BC_A813_46EE_910B_E22FFC3FC1DC_";

// The document and the parser are locals and are gone when the caller gets the result, so the
// tests read the tool chain without either of them. A new parser per call also makes the script
// numbers start at 0 each time. The name "t.tcc" is the one that the expected messages and
// locations repeat.
std::unique_ptr<TToolChain> Read(const std::string& xml) {
  auto doc = LoadXmlText(xml, "t.tcc");
  TToolchainXmlParser parser;
  return parser.ReadToolchain(*doc);
}

// A complete definition with the fragment among the children of the root.
std::string Wrap(const std::string& fragment) {
  return "<tool_chain><name>T</name><obj_suffix>.o</obj_suffix>"
         "<tool_definitions><tool id=\"CC\"/></tool_definitions>" +
         fragment + "</tool_chain>";
}

// Gives a plain pointer into the tree, so the callers keep the tool chain alive while they use it.
// There is no check on the index or on an empty tree.
TOption* Top(const TToolChain& tc, int i) { return tc.Options->VisitRoot->Children[i]; }

// Turns the outcome of a read into a text and tells through the flag which exception type came. On
// success the flag stays as the caller set it, which is why tests that expect a plain exception
// start it at true: a false afterwards must have been written by the second handler. Exceptions of
// other types pass through and fail the test.
std::string Message(const std::string& xml, bool& assertion) {
  try {
    // The result is dropped at once, since here the reading itself is what counts.
    Read(xml);
  } catch (const classlib::EAssertionFailed& e) {
    // Handlers are tried in the order written, so the narrower type has to stand before
    // classlib::Exception to be told apart from it.
    assertion = true;
    return e.Message();
  } catch (const classlib::Exception& e) {
    assertion = false;
    return e.Message();
  }
  // Stands for success. The tables compare with this exact text, so a change here must be made
  // there too.
  return "(read without error)";
}

}  // namespace

TEST(Reader, RefusesWithTheExactMessage) {
  // Start of a script-style location, with a carriage return and line feed between file and path.
  // The two cases that use it carry the path inside the message itself, ahead of the bracket with
  // the position.
  const std::string loc = "File:t.tcc\r\nXPath:/tool_chain/";
  struct Case {
    std::string fragment;
    std::string message;  // what the message begins with
    // Refusals of unknown content arrive as assertion failures, hence the default. The two marker
    // cases at the end of the table override it, as a forbidden id raises the plain exception.
    bool assertion = true;
  } cases[] = {
      {"<bogus/>", "new tag \"bogus\" in tool_chain ("},
      {"<tool_definitions><thing/></tool_definitions>", "new tag \"thing\" in tools ("},
      {"<tool_definitions>text</tool_definitions>", "new tag \"#text\" in tools ("},
      {"<tool_definitions><tool id=\"X\"><weird/></tool></tool_definitions>", "new tag \"weird\" in  tool ("},
      {"<tool_definitions><tool id=\"X\"><enable when=\"1\"/></tool></tool_definitions>",
       "new attribute \"when\" in tool ("},
      {"<tool_definitions><options><notmacro/></options></tool_definitions>",
       "new tag \"notmacro\" in options " + loc + "tool_definitions/options/notmacro ("},
      {"<file_filters><filterx/></file_filters>", "new tag \"filterx\" in tool_chain ("},
      {"<file_filters><file_filter caption=\"C\" mask=\"*.c\"/></file_filters>", "new tag \"mask\" in tool_chain ("},
      {"<global_tool_tips><tip/></global_tool_tips>", "new tag \"tip\" in  tool ("},
      {"<options><group id=\"g\"><bogus/></group></options>", "new tag \"bogus\" ("},
      {"<options><subgroup><bogus/></subgroup></options>", "new tag \"bogus\" ("},
      {"<options><text id=\"t\"><bogus/></text></options>", "new tag \"bogus\" in text ("},
      {"<options><text id=\"t\"><group/></text></options>", "new tag \"group\" in text ("},
      {"<options><choices id=\"c\"><bogus/></choices></options>",
       "new tag \"bogus\" in choices, " + loc + "options/choices[@id='c'] ("},
      {"<options><choices id=\"c\"><choice id=\"a\"><bogus/></choice></choices></options>",
       "new tag \"bogus\" in choice ("},
      {"<options><file_exists><bogus/></file_exists></options>", "new tag \"bogus\" in file_exists ("},
      {"<options><file_suffix_in_project><bogus/></file_suffix_in_project></options>",
       "new tag \"bogus\" in file_suffix_in_project ("},
      {"<options><bitfield_test><bogus/></bitfield_test></options>", "new tag \"bogus\" in bitfield_test ("},
      {"<options><bitfield_list><bogus/></bitfield_list></options>", "new tag \"bogus\" in bitfieldlist ("},
      {"<options><text id=\"t\"><![CDATA[x]]></text></options>", "new tag \"#cdata-section\" in text ("},
      {"<options><cmdoptions tool_id_ref=\"CC\" colour=\"red\"/></options>", "new tag \"colour\" in cmd option ("},
      {"<options><text id=\"t\"><default colour=\"x\"/></text></options>", "new attribute in default ("},
      {"<options><text id=\"t\"><default><colour/></default></text></options>", "new child in default ("},
      {"<options><text id=\"t\"><generate_option when=\"1\"/></text></options>",
       "new attribute \"when\" in generate_option ("},
      {"<options><text id=\"t\"><freeze_state if=\"1\" when=\"x\"/></text></options>",
       "new attribute \"when\" in freeze_state ("},
      {"<options><text id=\"t\"><freeze_state if=\"1\" state=\"x\"><y/></freeze_state></text></options>",
       "Assertion failure ("},
      {"<options><text id=\"t\"><makefile_generator><bogus/></makefile_generator></text></options>",
       "new tag \"bogus\" in makefile_generator opion id t ("},
      {"<options><text id=\"t\"><on_change><LITERAL>x</LITERAL></on_change></text></options>",
       "LITERAL tag is nolonger supported. Use <!CDATA[ ]]> instead ("},
      {"<options><text id=\"t\"><on_change><b/></on_change></text></options>", "new tag \"b\" in on_change ("},
      {"<tool_definitions><tool id=\"X\"><action>a<B/></action></tool></tool_definitions>",
       "new tag \"B\" in action ("},
      {"<options><text id=\"a" + kMarker + "b\"/></options>", "Invalid character " + kMarker + " In a" + kMarker + "b (",
       false},
      {"<options><text><id>x" + kMarker + "</id></text></options>", "Invalid character " + kMarker + " In x" + kMarker + " (",
       false},
  };
  for (const auto& c : cases) {
    bool assertion = false;
    std::string message = Message(Wrap(c.fragment), assertion);
    // The expected text is a prefix that ends at or before the bracket opening the position, so
    // the comparison is cut to its length. Up to there it is exact, spacing included. A message
    // shorter than the prefix is no problem: substr from 0 takes what there is and the comparison
    // fails with both texts shown.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.fragment;
    EXPECT_EQ(assertion, c.assertion) << c.fragment;
  }
}

// The definition has neither an object suffix nor a tool, yet the unknown tag is what gets
// reported: content is refused while reading, before completeness is judged. The path shows an id
// in brackets for the elements that have one, here group and text, and the bare name for the
// others.
TEST(Reader, RefusalNamesTheFileTheLineAndTheElementPath) {
  std::string xml =
      "<tool_chain>\n"
      "  <options>\n"
      "    <group id=\"g1\">\n"
      "      <text id=\"t1\"><colour/></text>\n"
      "    </group>\n"
      "  </options>\n"
      "</tool_chain>\n";
  bool assertion = false;
  EXPECT_EQ(Message(xml, assertion),
            "new tag \"colour\" in text (t.tcc, line 4)\r\nXPath:/tool_chain/options/group[@id='g1']/text[@id='t1']/colour");
}

TEST(Reader, SyntaxErrorsNameTheFileAndLine) {
  bool assertion = false;
  std::string message = Message("<tool_chain>\n<name>x</nam>\n</tool_chain>", assertion);
  EXPECT_NE(message.find("(t.tcc, line 2, column"), std::string::npos) << message;
  EXPECT_NE(Message("", assertion).find("(t.tcc, line 1"), std::string::npos);
  EXPECT_NE(Message("<a/><b/>", assertion).find("t.tcc"), std::string::npos);
}

// Complete means a root named tool_chain with an object suffix and at least one tool, or one
// marked include_only. The second case shows that the case of element names does not matter. The
// last has both parts, but its root is called toolchain, so it counts as incomplete.
TEST(Reader, CompletenessRule) {
  struct Case {
    const char* xml;
    bool complete;
  } cases[] = {
      {"<tool_chain><obj_suffix>.o</obj_suffix><tool_definitions><tool id=\"A\"/></tool_definitions></tool_chain>",
       true},
      {"<Tool_Chain><OBJ_SUFFIX>.o</OBJ_SUFFIX><Tool_Definitions><Tool id=\"A\"/></Tool_Definitions></Tool_Chain>",
       true},
      {"<tool_chain><include_only/></tool_chain>", true},
      {"<tool_chain><tool_definitions><tool id=\"A\"/></tool_definitions></tool_chain>", false},
      {"<tool_chain><obj_suffix>.o</obj_suffix></tool_chain>", false},
      {"<toolchain><obj_suffix>.o</obj_suffix><tool_definitions><tool id=\"A\"/></tool_definitions></toolchain>",
       false},
  };
  for (const auto& c : cases) {
    // Starts at true so that the check for false below proves the plain exception was caught.
    bool assertion = true;
    std::string message = Message(c.xml, assertion);
    if (c.complete) {
      EXPECT_EQ(message, "(read without error)") << c.xml;
    } else {
      EXPECT_EQ(message, "The tool-chain definition is incomplete.") << c.xml;
      EXPECT_FALSE(assertion);
    }
  }
}

TEST(Reader, HeadFieldsToolsMacrosFiltersTipsAndIncludes) {
  // Scripts are numbered in document order across tools and shared options: the CFLAGS macro gets
  // 0, the enable condition of CC gets 1 and the DEP macro gets 2. Moving one of these elements,
  // or adding a script before them, changes the names expected below.
  auto tc = Read(
      "<tool_chain>"
      "<name>GNU</name><abbrev>G</abbrev><group>_gnu</group><doil_version>3</doil_version>"
      "<caption>GNU tools</caption><bin_dir>bin;tools</bin_dir><inc_dir>include</inc_dir><lib_dir>lib</lib_dir>"
      "<obj_suffix>.old</obj_suffix><obj_suffix>.o</obj_suffix>"
      "<include>common.tcc</include><include>../more.tcc</include><hide_dialog>ignored</hide_dialog>"
      "<tool_definitions>"
      "  <options><macro name=\"CFLAGS\" value=\"'-O2'\"/></options>"
      "  <tool id=\"CC\">"
      "    <suffix_src value=\".c\"/><suffix_dest value=\".o\"/><suffix_reports value=\".lst\"/>"
      "    <depend_method value=\"1\"/><stage_name>Compile</stage_name><sub_toolchain>x</sub_toolchain>"
      "    <!-- comments are skipped -->"
      "    <action>%exe(gcc) -c %file</action><action script=\"a\">b</action>"
      "    <enable if=\"True\"/>"
      "    <options><MACRO NAME=\"DEP\">'x'</MACRO></options>"
      "  </tool>"
      "  <tool><tool_id id=\"AS\"/><depend_method value=\"x\"/></tool>"
      "  <tool id=\"LK\"><depend_method value=\"9\"/><suffix_src VALUE=\".o\"/></tool>"
      "</tool_definitions>"
      "<file_filters><file_filter caption=\"C files\" filter=\"*.c\"/><!-- c --><file_filter CAPTION=\"All\"/>"
      "</file_filters>"
      "<global_tool_tips><global_tool_tip id=\"tip1\">Tip one</global_tool_tip><!-- c -->"
      "<global_tool_tip ID=\"ignored\">Tip two</global_tool_tip></global_tool_tips>"
      "</tool_chain>");
  EXPECT_EQ(tc->Name, "GNU");
  // The name element also labels the root of the options, as both caption and id.
  EXPECT_EQ(tc->Options->OwnRoot->Caption, "GNU");
  EXPECT_EQ(tc->Options->OwnRoot->Id, "GNU");
  EXPECT_EQ(tc->Abbrev, "G");
  EXPECT_EQ(tc->Group, "_gnu");
  EXPECT_EQ(tc->DoilVersion, "3");
  EXPECT_EQ(tc->Caption, "GNU tools");
  EXPECT_EQ(tc->BinDir, "bin;tools");
  EXPECT_EQ(tc->IncDir, "include");
  EXPECT_EQ(tc->LibDir, "lib");
  EXPECT_EQ(tc->ObjSuffix, ".o");  // the later element wins
  // Repeated include elements add up in document order, unlike obj_suffix, and the relative path
  // is kept as written.
  EXPECT_EQ(tc->Includes.ToVector(), (std::vector<std::string>{"common.tcc", "../more.tcc"}));
  // Presence of the element is enough; its text "ignored" has no influence.
  EXPECT_TRUE(tc->HideDialog);
  EXPECT_FALSE(tc->IncludeOnly);

  // A tool can take its id from its own attribute or from a tool_id child, as AS does, and both
  // forms land in one list in document order.
  ASSERT_EQ(tc->Tools->AllTools.Count(), 3);
  TTool* cc = tc->Tools->AllTools[0];
  EXPECT_EQ(cc->Id, "CC");
  EXPECT_EQ(cc->SuffixSrc, ".c");
  EXPECT_EQ(cc->SuffixDest, ".o");
  EXPECT_EQ(cc->SuffixReports, ".lst");
  EXPECT_EQ(cc->DependMethod, 1);
  EXPECT_EQ(cc->StageName, "Compile");
  EXPECT_EQ(cc->SubToolchain, "x");
  ASSERT_EQ(cc->Actions.Count(), 2);
  EXPECT_EQ(cc->Actions[0]->ActionText, "%exe(gcc) -c %file");
  // The script attribute comes first and the element text is appended: "a" and "b" give "ab".
  EXPECT_EQ(cc->Actions[1]->ActionText, "ab");
  ASSERT_TRUE(cc->EnableScript);
  EXPECT_EQ(cc->EnableScript->Name, "CCToolEnableIf" + kMarker + "1");
  EXPECT_EQ(cc->EnableScript->Text, "True");
  // An attribute appears at the end of the path like a child element, without an at sign.
  EXPECT_EQ(cc->EnableScript->Location,
            "File:t.tcc\r\nXPath:/tool_chain/tool_definitions/tool[@id='CC']/enable/if");
  // Macros inside a tool stay with that tool, so DEP is missing from AllMacros below, which holds
  // CFLAGS alone. The upper-case MACRO and NAME are accepted, and the value may be element text
  // instead of an attribute.
  ASSERT_EQ(cc->Macros.Count(), 1);
  EXPECT_EQ(cc->Macros[0]->Name, "DEP");
  EXPECT_EQ(cc->Macros[0]->Value->Text, "'x'");
  EXPECT_EQ(cc->Macros[0]->Value->Name, "macro" + kMarker + "2");
  EXPECT_EQ(tc->Tools->AllTools[1]->Id, "AS");
  // Text that is no number gives 0. So does the 9 of the next tool, whereas the 1 of CC was kept.
  EXPECT_EQ(tc->Tools->AllTools[1]->DependMethod, 0);
  EXPECT_EQ(tc->Tools->AllTools[2]->DependMethod, 0);
  EXPECT_EQ(tc->Tools->AllTools[2]->SuffixSrc, "");  // "value" is read exactly so

  ASSERT_EQ(tc->Tools->AllMacros.Count(), 1);
  EXPECT_EQ(tc->Tools->AllMacros[0]->Name, "CFLAGS");
  EXPECT_EQ(tc->Tools->AllMacros[0]->Value->Text, "'-O2'");
  EXPECT_EQ(tc->Tools->AllMacros[0]->Value->Name, "macro" + kMarker + "0");

  ASSERT_EQ(tc->FileFilters->Filters.Count(), 2);
  EXPECT_EQ(tc->FileFilters->Filters[0]->Caption, "C files");
  EXPECT_EQ(tc->FileFilters->Filters[0]->Filter, "*.c");
  EXPECT_EQ(tc->FileFilters->Filters[1]->Caption, "All");

  ASSERT_EQ(tc->GlobalTooltips->Items.Count(), 2);
  // The lookup ignores case: the tip was defined as "tip1".
  EXPECT_EQ(tc->GetToolTip("TIP1"), "Tip one");
  // The id of a tip is read from the lower-case attribute, so the tip written with ID is kept with
  // an empty id.
  EXPECT_EQ(tc->GlobalTooltips->Items[1]->Id, "");
}

TEST(Reader, PlainTextKeepsTheMarkupOfChildren) {
  struct Case {
    const char* content;
    // A child node is rebuilt from three parts: its own markup up to and including the first ">",
    // its inner text, and a closing tag made from its node name. For the CDATA section holding b>c
    // that is "<![CDATA[b>", then "b>c", then "</#cdata-section>". For <e/> the first part is
    // already the whole element, the text is empty, and "</e>" follows.
    const char* text;
  } cases[] = {
      {"a<![CDATA[b>c]]>d", "a<![CDATA[b>b>c</#cdata-section>d"},
      {"x<b k=\"1\">y</b>z", "x<b k=\"1\">y</b>z"},
      {"p<!-- q -->r", "p<!-- q --> q </#comment>r"},
      {"<e/>", "<e/></e>"},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto tc = Read(Wrap(std::string("<global_scripts>") + c.content + "</global_scripts>"));
    EXPECT_EQ(tc->GlobalScripts, c.text) << c.content;
  }
}

// The results fit a cleaning of the text gathered so far whenever a CDATA section is added: blank
// start up to the first line break and trailing white space go, indentation of the first code line
// stays. With the attribute "a;" in front, the break before b is no longer at the start and
// survives. Plain text is not trimmed, so "  keep  " and the "  y  " after a section keep their
// spaces.
TEST(Reader, ScriptTextUnwrapsCdataAndCleansIt) {
  struct Case {
    const char* element;
    const char* text;
  } cases[] = {
      {"<on_change><![CDATA[\n  x := 1;\n  \n]]></on_change>", "  x := 1;"},
      {"<on_change><![CDATA[ \r\n x;]]></on_change>", " x;"},
      {"<on_change script=\"a;\"><![CDATA[\nb; ]]></on_change>", "a;\nb;"},
      {"<on_change>a<!-- skipped -->b</on_change>", "ab"},
      {"<on_change>  keep  </on_change>", "  keep  "},
      {"<on_change><![CDATA[x]]>  y  </on_change>", "x  y  "},
  };
  for (const auto& c : cases) {
    auto tc = Read(Wrap(std::string("<options><text id=\"t\">") + c.element + "</text></options>"));
    // Must be an ASSERT: the next line goes through this pointer.
    ASSERT_TRUE(Top(*tc, 0)->OnChange) << c.element;
    EXPECT_EQ(Top(*tc, 0)->OnChange->Text, c.text) << c.element;
  }
}

// One counter serves all kinds of script, so the numbers run from 0 to 6 over both options. The id
// in a name is the one known when the script is met: on_click stands before id in the first
// element, so its name has no prefix, while the later scripts get "t".
TEST(Reader, ScriptNamesCountAcrossKindsWithTheIdAsItStands) {
  auto tc = Read(Wrap(
      "<options>"
      "<text on_click=\"a\" id=\"t\"><generate_option if=\"g\"/>"
      "<freeze_state if=\"f\" state=\"s\"/><on_close>c</on_close>"
      "<makefile_generator><selected>s</selected><!-- c --><not_selected>n</not_selected></makefile_generator>"
      "</text>"
      "<text id=\"my opt\" on_change=\"x\"/>"
      "</options>"));
  TOption* t = Top(*tc, 0);
  // The wrapped tool has no scripts, so the options' scripts count from 0.
  EXPECT_EQ(t->OnClick->Name, "OnClick" + kMarker + "0");
  EXPECT_EQ(t->GenerateIf->Name, "tGenerateIf" + kMarker + "1");
  EXPECT_EQ(t->FreezeStates[0]->Condition->Name, "tFreezeIf" + kMarker + "2");
  EXPECT_EQ(t->FreezeStates[0]->State, "s");
  EXPECT_EQ(t->OnClose->Name, "tOnClose" + kMarker + "3");
  EXPECT_EQ(t->Selected->Name, "tSelected" + kMarker + "4");
  EXPECT_EQ(t->NotSelected->Name, "tNotSelected" + kMarker + "5");
  // The blank in the id "my opt" becomes an underscore in the name. The number goes on from the
  // first option.
  EXPECT_EQ(Top(*tc, 1)->OnChange->Name, "my_optOnChange" + kMarker + "6");

  // Locations come from the element in the document, so on_click shows the id in its path although
  // its name lacks it.
  const std::string base = "File:t.tcc\r\nXPath:/tool_chain/options/text";
  EXPECT_EQ(t->OnClick->Location, base + "[@id='t']/on_click");
  EXPECT_EQ(t->GenerateIf->Location, base + "[@id='t']/generate_option/if");
  EXPECT_EQ(t->FreezeStates[0]->Condition->Location, base + "[@id='t']/freeze_state/if");
  EXPECT_EQ(t->OnClose->Location, base + "[@id='t']/on_close");
  EXPECT_EQ(t->Selected->Location, base + "[@id='t']/makefile_generator/selected");
  EXPECT_EQ(t->Selected->Text, "s");
}

TEST(Reader, AnUpperCaseIdSetsTheIdButNotThePath) {
  // Attributes of options are matched without regard to case, so ID and IF both work. The path
  // adds a bracket for the exact attribute id alone, and it repeats the attribute name as spelled,
  // hence "/IF".
  auto tc = Read(Wrap("<options><text ID=\"u\"><generate_option IF=\"1\"/></text></options>"));
  EXPECT_EQ(Top(*tc, 0)->Id, "u");
  EXPECT_EQ(Top(*tc, 0)->GenerateIf->Location, "File:t.tcc\r\nXPath:/tool_chain/options/text/generate_option/IF");
}

TEST(Reader, CommonItemsAsAttributesAndElements) {
  auto tc = Read(Wrap(
      "<options>"
      "<text id=\"a\" caption=\"Alpha\" state=\"x&#13;&#10;y\" file_mask=\"*.c\" invisible=\"\" local=\"\">"
      "<defaultState_script>\n1 +\n2</defaultState_script><file_mask>*.h</file_mask>"
      "<tool_id id_ref=\"CC\"/><tool_tip id_ref=\"tip\">Help</tool_tip><script>ignored</script>"
      "</text>"
      "<text><default id=\"b\" caption=\"Beta\"><state>on</state><global/></default></text>"
      "<text id=\"c\" global=\"\" on_click=\"click\"/>"
      "</options>"));
  TOption* a = Top(*tc, 0);
  EXPECT_EQ(a->Caption, "Alpha");
  // Line breaks are removed, not replaced by blanks: "x", CR, LF, "y" gives "xy". The input uses
  // character references because an XML parser turns literal breaks in an attribute into blanks.
  // The script below loses its two breaks the same way and becomes "1 +2".
  EXPECT_EQ(a->DefaultState, "xy");
  EXPECT_EQ(a->DefaultStateScript, "1 +2");
  // Masks from attribute and elements are collected, with the attribute first.
  EXPECT_EQ(a->FileMasks.ToVector(), (std::vector<std::string>{"*.c", "*.h"}));
  // An empty attribute value is enough for the flags invisible, local and global.
  EXPECT_FALSE(a->Visible);
  EXPECT_TRUE(a->Local);
  EXPECT_FALSE(a->Global);
  EXPECT_EQ(a->ToolId, "CC");
  EXPECT_EQ(a->ToolTip, "Help");
  // The reference is stored as given; no global tip named "tip" exists in this definition, and
  // that is no error.
  EXPECT_EQ(a->ToolTipRef, "tip");
  TOption* b = Top(*tc, 1);
  // Items inside a default element set the fields of the option around it, its id included.
  EXPECT_EQ(b->Id, "b");
  EXPECT_EQ(b->Caption, "Beta");
  EXPECT_EQ(b->DefaultState, "on");
  EXPECT_TRUE(b->Global);
  EXPECT_FALSE(b->Local);
  TOption* c = Top(*tc, 2);
  EXPECT_TRUE(c->Global);
  EXPECT_FALSE(c->Local);
  EXPECT_EQ(c->OnClick->Text, "click");
  // An id that was set inside default is indexed too, and the search ignores case.
  EXPECT_EQ(tc->FindOption("B"), b);
}

TEST(Reader, OptionKindsAndTheirOwnChildren) {
  auto tc = Read(Wrap(
      "<options>"
      "<group id=\"g\" caption=\"G\">"
      "  <text id=\"t1\" multi=\"1\"/><text id=\"t2\"><multi/><read_only/></text>"
      "  <choices id=\"ch\"><single/><choice id=\"x\" caption=\"X\"/><choice id=\"y\"/></choices>"
      "  <file_exists id=\"fe\"><file>/etc/hosts</file></file_exists>"
      "  <file_suffix_in_project id=\"fs\"><suffix>.s</suffix><suffix>.S</suffix></file_suffix_in_project>"
      "  <bitfield_test id=\"bt\"><associate_id>reg</associate_id><msb>2</msb><lsb>5</lsb><min_value>7</min_value>"
      "    <max_value>x</max_value></bitfield_test>"
      "  <bitfield_list id=\"bl\"><associate_id>reg</associate_id>"
      "    <bitfield id=\"b0\"><lsb>1</lsb><msb>3</msb><bitfield id=\"b00\"/><text id=\"bt0\"/></bitfield>"
      "  </bitfield_list>"
      "  <table_edit id=\"tab\"><column><text id=\"CMacro\"/></column><column><text id=\"CValue\"/></column></table_edit>"
      "  <subgroup caption=\"S\"><button id=\"btn\" caption=\"Go\" colour=\"ignored\"><anything/></button></subgroup>"
      "  <cmdoptions tool_id_ref=\"CC\" id=\"cmd\"><anything/></cmdoptions>"
      "</group>"
      "</options>"));
  TOption* g = Top(*tc, 0);
  // The casts below rely on the position of each child and are not checked at run time, so a
  // change in the order of the input has to be followed here. The indentation between the elements
  // adds no children.
  ASSERT_EQ(g->Children.Count(), 10);
  auto* t1 = static_cast<TOptionText*>(g->Children[0]);
  auto* t2 = static_cast<TOptionText*>(g->Children[1]);
  // As an attribute multi has no effect; it has to be a child element, as in t2.
  EXPECT_FALSE(t1->Multi);
  EXPECT_TRUE(t2->Multi);
  EXPECT_TRUE(t2->ReadOnly);
  auto* ch = static_cast<TOptionChoices*>(g->Children[2]);
  EXPECT_TRUE(ch->Single);
  ASSERT_EQ(ch->Children.Count(), 2);
  EXPECT_EQ(ch->Children[0]->ClassName(), "TOptionChoice");
  EXPECT_EQ(ch->GetChoiceCaption("x"), "X");
  EXPECT_EQ(static_cast<TOptionFileExists*>(g->Children[3])->FileName, "/etc/hosts");
  // Suffixes keep their case, so ".s" and ".S" are two entries.
  EXPECT_EQ(static_cast<TOptionFileSuffixInProject*>(g->Children[4])->Suffixes.ToVector(),
            (std::vector<std::string>{".s", ".S"}));
  auto* bt = static_cast<TOptionBitfieldTest*>(g->Children[5]);
  EXPECT_EQ(bt->AssociateId, "reg");
  EXPECT_EQ(bt->Lsb, 5);
  // The input gives msb 2 and then lsb 5, and msb ends at 5, so it does not stay below lsb. In the
  // bitfield further down, lsb 1 and msb 3 are already in order and remain.
  EXPECT_EQ(bt->Msb, 5);
  EXPECT_EQ(bt->MinValue, 7);
  // Text that is no number gives 0, even though the minimum is 7.
  EXPECT_EQ(bt->MaxValue, 0);
  auto* bl = static_cast<TOptionBitfieldList*>(g->Children[6]);
  EXPECT_EQ(bl->AssociateId, "reg");
  auto* b0 = static_cast<TOptionBitfield*>(bl->Children[0]);
  EXPECT_EQ(b0->Lsb, 1);
  EXPECT_EQ(b0->Msb, 3);
  // The lsb and msb elements fill fields, while the nested bitfield and the text option become
  // children.
  ASSERT_EQ(b0->Children.Count(), 2);
  EXPECT_EQ(b0->Children[0]->ClassName(), "TOptionBitfield");
  EXPECT_EQ(b0->Children[1]->ClassName(), "TOptionText");
  auto* tab = static_cast<TOptionTableEdit*>(g->Children[7]);
  // The table has two columns, whose text options have the ids CMacro and CValue.
  EXPECT_TRUE(tab->IsMacroPair());
  TOption* sub = g->Children[8];
  EXPECT_EQ(sub->ClassName(), "TOptionSubGroup");
  // The button was read despite an unknown attribute and an unknown child. The cmdoptions element
  // likewise tolerates an unknown child, but the refusal table shows that it rejects an unknown
  // attribute.
  EXPECT_EQ(sub->Children[0]->ClassName(), "TOptionButton");
  EXPECT_EQ(sub->Children[0]->Caption, "Go");
  auto* cmd = static_cast<TOptionCmdOptions*>(g->Children[9]);
  EXPECT_EQ(cmd->ToolIdRef, "CC");
  EXPECT_EQ(cmd->Id, "cmd");
  // The group refers to the same object that is also its last child.
  EXPECT_EQ(static_cast<TOptionGroup*>(g)->CmdOptions, cmd);
  EXPECT_EQ(tc->FindOption("b00"), b0->Children[0]);
}

// Two options elements with another element between them feed one list. The option d sits inside
// the group c and so must not show up among the top-level ids.
TEST(Reader, EveryOptionsElementAddsItsTopLevelOptionsOnce) {
  auto tc = Read(Wrap("<options><text id=\"a\"/><text id=\"b\"/></options><abbrev>x</abbrev>"
                      "<options><group id=\"c\"><text id=\"d\"/></group></options>"));
  std::vector<std::string> ids;
  for (TOption* o : tc->Options->VisitRoot->Children) ids.push_back(o->Id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(tc->Options->OwnRoot->Children.Count(), 3);
  // Top-level options have OwnRoot as parent, also when reached through VisitRoot.
  EXPECT_EQ(Top(*tc, 0)->Parent, tc->Options->OwnRoot.get());
  EXPECT_EQ(Top(*tc, 2)->Children[0]->Level, 2);
}

TEST(Reader, DuplicateIdsAreReportedWhileReadingAndReadingGoesOn) {
  // Has to exist before the read, since the message box is raised during it.
  MessageRecorder boxes;
  auto tc = Read(Wrap("<options><text id=\"x\" caption=\"first\"/><group><text id=\"X\"/></group></options>"));
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text, "Option [id:X] already exists.");
  // The ids x and X count as equal. The message spells the later one, and the search still finds
  // the option read first.
  EXPECT_EQ(tc->FindOption("x")->Caption, "first");
}

TEST(Reader, CommentsBetweenEntriesAreSkipped) {
  // A comment in four places: under the root, in options, in an option and in the list of tips. A
  // place that did not skip it would make the read throw.
  auto tc = Read(Wrap("<!-- a --><options><!-- b --><text id=\"t\"><!-- c --></text></options>"
                      "<global_tool_tips><!-- d --></global_tool_tips>"));
  EXPECT_EQ(Top(*tc, 0)->Id, "t");
}

TEST(Reader, IncludeOnlyDefinitionNeedsNothingElse) {
  // Neither an object suffix nor a tool is present, and the text inside include_only does not
  // matter. The options are still read and can be found by id.
  auto tc = Read("<tool_chain><include_only>x</include_only><options><text id=\"shared\"/></options></tool_chain>");
  EXPECT_TRUE(tc->IncludeOnly);
  EXPECT_EQ(tc->FindOption("shared"), Top(*tc, 0));
}

TEST(Reader, ScriptCounterStartsAtZeroForEveryReader) {
  std::string xml = Wrap("<options><text id=\"t\" on_click=\"x\"/></options>");
  // The tool chain is a temporary that lives to the end of the whole expression, long enough for
  // the comparison. If the counter were shared between parsers, the second line would get 1.
  EXPECT_EQ(Top(*Read(xml), 0)->OnClick->Name, "tOnClick" + kMarker + "0");
  EXPECT_EQ(Top(*Read(xml), 0)->OnClick->Name, "tOnClick" + kMarker + "0");
}

// Each element on a line of its own: the root and <options> on line 1, the n-th nested element on line
// n + 1 at level n + 2.
std::string Nested(const std::string& element, int n) {
  std::string xml = "<tool_chain><obj_suffix>.o</obj_suffix><tool_definitions><tool id=\"A\"/></tool_definitions>";
  std::string open = "<" + element + ">", close = "</" + element + ">";
  // The element b goes into name, whose content is taken as plain text, so an unknown tag is no
  // reason for refusal there. Other elements go into options.
  xml += element == "b" ? "<name>" : "<options>";
  for (int i = 0; i < n; ++i) xml += "\n" + open;
  for (int i = 0; i < n; ++i) xml += close;
  return xml + (element == "b" ? "</name>" : "</options>") + "</tool_chain>";
}

TEST(Reader, NestingIsBoundedAtAThousandLevels) {
  const std::string tooDeep = "Elements nested too deeply (more than 1000 levels) (t.tcc, line 1000, column 2)";
  struct Case {
    const char* element;
    int n;
    std::string message;
  } cases[] = {
      {"subgroup", 998, "(read without error)"},  // deepest subgroup at level 1000
      {"subgroup", 999, tooDeep},
      {"subgroup", 50000, tooDeep},
      // Plain text of an element is gathered through its children as deeply.
      {"b", 998, "(read without error)"},
      {"b", 999, tooDeep},
      {"b", 200000, tooDeep},
  };
  for (const auto& c : cases) {
    bool assertion = true;
    // The flag starts at true, so false below shows that the limit raises the plain exception.
    EXPECT_EQ(Message(Nested(c.element, c.n), assertion), c.message) << c.element << " " << c.n;
    if (c.message == tooDeep) {
      EXPECT_FALSE(assertion);
    }
  }
  // Just under the limit the whole chain is there.
  auto tc = Read(Nested("subgroup", 998));
  int depth = 0;
  // Follows the first child down to a subgroup without children, counting options and not XML
  // levels: the root and options account for the other two of the 1000.
  for (TOption* o = Top(*tc, 0); o; o = o->Children.Empty() ? nullptr : o->Children[0]) ++depth;
  EXPECT_EQ(depth, 998);
}

// These refusals come as plain exceptions, unlike those for unknown tags. A tool_id without a
// reference is accepted, as option u shows, and so is a tool whose id comes from a child element.
TEST(Reader, RefusesToolsWithoutIdMacrosWithoutNameAndUnknownToolReferences) {
  struct Case {
    std::string xml;
    std::string message;  // empty: read without error
  } cases[] = {
      {"<tool_chain><obj_suffix>.o</obj_suffix>\n<tool_definitions>\n<tool><suffix_src value=\".c\"/></tool>"
       "</tool_definitions></tool_chain>",
       "The tool has no id (t.tcc, line 3)\r\nXPath:/tool_chain/tool_definitions/tool"},
      // An id that is not written exactly so is no id.
      {"<tool_chain><obj_suffix>.o</obj_suffix><tool_definitions>\n<tool ID=\"CC\"/></tool_definitions></tool_chain>",
       "The tool has no id (t.tcc, line 2)"},
      {"<tool_chain><obj_suffix>.o</obj_suffix><tool_definitions>\n<tool><tool_id id=\"\"/></tool>"
       "</tool_definitions></tool_chain>",
       "The tool has no id (t.tcc, line 2)"},
      {"<tool_chain><obj_suffix>.o</obj_suffix><tool_definitions><tool><tool_id id=\"CC\"/></tool>"
       "</tool_definitions></tool_chain>",
       ""},
      {Wrap("<tool_definitions><options>\n\n<macro value=\"'x'\"/></options></tool_definitions>"),
       "The macro has no name (t.tcc, line 3)\r\nXPath:/tool_chain/tool_definitions/options/macro"},
      {Wrap("<tool_definitions><tool id=\"LK\"><options><macro name=\"\" value=\"'x'\"/></options></tool>"
            "</tool_definitions>"),
       "The macro has no name (t.tcc, line 1)"},
      {Wrap("<options>\n<text id=\"t\">\n<tool_id id_ref=\"CX\"/></text></options>"),
       "No tool has the id \"CX\" (t.tcc, line 3)\r\nXPath:/tool_chain/options/text[@id='t']/tool_id"},
      {Wrap("<options><text id=\"t\"><tool_id id_ref=\"CC\"/></text><text id=\"u\"><tool_id/></text></options>"), ""},
      // Tool ids are compared exactly.
      {Wrap("<options>\n<text id=\"t\"><tool_id id_ref=\"cc\"/></text></options>"),
       "No tool has the id \"cc\" (t.tcc, line 2)"},
      // The tools may come from the including or an included file: only the project can tell.
      {"<tool_chain><include_only/><options><text id=\"t\"><tool_id id_ref=\"CX\"/></text></options></tool_chain>", ""},
      {Wrap("<include>other.tcc</include><options><text id=\"t\"><tool_id id_ref=\"CX\"/></text></options>"), ""},
  };
  for (const auto& c : cases) {
    bool assertion = true;
    std::string message = Message(c.xml, assertion);
    if (c.message.empty()) {
      EXPECT_EQ(message, "(read without error)") << c.xml;
    } else {
      // Some expected texts stop after the line and others go on with the path, so the comparison
      // covers the length of the expected text.
      EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.xml;
      EXPECT_FALSE(assertion) << c.xml;
    }
  }
}

TEST(SampleProduct, EveryDefinitionReadsWithoutAMessage) {
  // The examples are found relative to the test data directory, two levels up, so moving either
  // directory breaks this path.
  const std::string etc = std::string(QUILL_TEST_DATA) + "/../../examples/product/etc/";
  MessageRecorder boxes;
  for (const char* name : {"gnu_c.tcc", "gnu_common.tcc"}) {
    auto doc = LoadXmlDocument(etc + name);
    TToolchainXmlParser parser;
    // Declared outside the try block because the check after it still needs the result.
    std::unique_ptr<TToolChain> tc;
    try {
      tc = parser.ReadToolchain(*doc);
    } catch (const classlib::Exception& e) {
      // FAIL leaves the test function, so after a refusal the remaining file is not read.
      FAIL() << name << ": " << e.Message();
    }
    EXPECT_FALSE(tc->Options->VisitRoot->Children.Empty()) << name;
  }
  // Covers both files: problems reported through a box, such as a duplicate id, do not stop the
  // reading and would otherwise go unnoticed.
  EXPECT_TRUE(boxes.Boxes.empty());
}
