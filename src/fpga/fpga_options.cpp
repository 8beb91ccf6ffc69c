/*
 * Keeps the options of a vendor tool stage and turns them into command lines or a script.
 * LoadFromXmlText fills the set from a definition, LoadFromProject puts in the project's values,
 * and Build picks each option's template, joins it with the head and tail texts and replaces the
 * value macros. Values can be inserted plain, as Tcl words or as marked literals;
 * SplitToolArguments turns a line with such literals into separate arguments. Conditions between
 * options are evaluated on the values being edited, not on the stored ones.
 */
#include "fpga/fpga_options.h"

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "rtl/host_modules.h"
#include "rtl/parameter_list.h"

namespace fpga {

using classlib::IPtr;
using classlib::OleCheck;
using classlib::SameText;
using namespace rtl;

const char* const cFPGAOptionKindNames[5] = {"String", "Integer", "Boolean", "Enum", "Real"};

QL_DEFINE_CLASS(TFPGAOption_Abstract, classlib::TObject)
QL_DEFINE_CLASS(TFPGAOption_String, TFPGAOption_Abstract)
QL_DEFINE_CLASS(TFPGAOption_AbstractNumber, TFPGAOption_Abstract)
QL_DEFINE_CLASS(TFPGAOption_Integer, TFPGAOption_AbstractNumber)
QL_DEFINE_CLASS(TFPGAOption_Real, TFPGAOption_AbstractNumber)
QL_DEFINE_CLASS(TFPGAOption_Boolean, TFPGAOption_Abstract)
QL_DEFINE_CLASS(TFPGAOption_Enum, TFPGAOption_String)
QL_DEFINE_CLASS(TFPGAOptions, classlib::TObject)

namespace {

// Shared by all option sets. While it is empty, devices are looked up through the device manager.
TDeviceLookup gDeviceLookup;

// A failure in the device manager comes back as null, not as an error. IsAvailableForDevice then
// offers the option, so a device that cannot be found does not hide options.
IPtr<IDeviceInformation> LookUpDevice(const std::string& DeviceName) {
  if (gDeviceLookup) return gDeviceLookup(DeviceName);
  IPtr<IDeviceManager> manager;
  if (classlib::Failed(GetDeviceManager(manager)) || !manager) return {};
  IPtr<IOrlixDevice> device;
  if (classlib::Failed(manager->GetDevice(DeviceName, device))) return {};
  return device;
}

std::vector<std::string> CommaList(const std::string& Text) {
  classlib::TStringList list;
  list.SetCommaText(Text);
  return list.ToVector();
}

std::string CommaText(const std::vector<std::string>& Items) {
  classlib::TStringList list;
  list.AddStrings(Items);
  return list.CommaText();
}

bool ContainsIgnoringCase(const std::vector<std::string>& List, const std::string& Text) {
  for (const auto& item : List)
    if (SameText(item, Text)) return true;
  return false;
}

std::vector<std::string> SplitLines(const std::string& Text) {
  classlib::TStringList list;
  list.SetText(Text);
  return list.ToVector();
}

// Every occurrence of What in S, found with case ignored, replaced by With.
std::string ReplaceIgnoringCase(const std::string& S, const std::string& What, const std::string& With) {
  if (What.empty()) return S;
  // The upper-case copies serve only to find the positions; the kept pieces are cut from S and
  // retain their case. The search goes on behind each match, so text that came in through With is
  // not searched again in this call.
  std::string upper = classlib::UpperCase(S), what = classlib::UpperCase(What), result;
  size_t from = 0;
  for (size_t at; (at = upper.find(what, from)) != std::string::npos; from = at + what.size())
    result += S.substr(from, at - from) + With;
  return result + S.substr(from);
}

// Picks the template for a value; an empty value picks none. With a stored value, an item whose id
// matches wins over a default item wherever the two stand in the list, and the last match wins
// among several. Take a default item "A" and an item "B" with the id "fast": a stored "Fast" gives
// "B" and a stored "slow" gives "A". Without a stored value only default items count, so the
// result is "A" even when the value is "fast".
std::string Chosen(const std::vector<TFPGAScript>& Items, bool HasStoredValue, const std::string& ValueText) {
  std::string result;
  if (ValueText.empty()) return result;
  for (const auto& item : Items) {
    if (HasStoredValue) {
      if (!item.IsDefault && SameText(item.Id, ValueText))
        result = item.Text;
      else if (item.IsDefault && result.empty())
        result = item.Text;
    } else if (item.IsDefault) {
      result = item.Text;
    }
  }
  return result;
}

}  // namespace

// Passing an empty function brings back the lookup through the device manager.
void SetDeviceLookup(TDeviceLookup Lookup) { gDeviceLookup = std::move(Lookup); }

// The first entry that names Name decides. If none does, a list made only of exclusions lets the
// name through: {"!A", "!B"} refuses "A" and accepts "C", while {"A", "!B"} refuses "C". An empty
// list accepts any name.
bool FilterListMatches(const std::vector<std::string>& List, const std::string& Name) {
  if (List.empty()) return true;
  bool allExclusions = true;
  for (const auto& entry : List) {
    bool exclude = !entry.empty() && entry[0] == '!';
    if (!exclude) allExclusions = false;
    if (SameText(exclude ? entry.substr(1) : entry, Name)) return !exclude;
  }
  return allExclusions;
}

std::string TclWord(const std::string& Text) {
  if (Text.empty()) return "\"\"";
  std::string result;
  for (char c : Text) {
    switch (c) {
      case '\\': case '"': case '[': case ']': case '$': case '{': case '}': case ';': case ' ': case '\t':
      case '#':
        result += '\\';
        [[fallthrough]];
      default: result += c;
    }
  }
  return result;
}

namespace {
// A marked literal runs from cLiteralOpen to cLiteralClose; a DEL inside is doubled. DEL, not a control
// character: the templates' lines are trimmed, and trimming takes the bytes 0 to 32.
constexpr char cDel = '\x7F';
// The doubling keeps a value from ending its own literal: a DEL followed by a closing bracket
// inside the value is written as two DELs and the bracket, which the readers below take as
// content.
constexpr std::string_view cLiteralOpen = "\x7F(", cLiteralClose = "\x7F)";
}  // namespace

std::string FormValue(TValueForm Form, const std::string& Value) {
  switch (Form) {
    case TValueForm::TclWord: return TclWord(Value);
    case TValueForm::Argument: return ArgumentLiteral(Value);
    default: return Value;
  }
}

// SplitToolArguments undoes this: a value with blanks or quotes comes back as one argument with
// those characters unchanged, and an empty value comes back as an empty argument.
std::string ArgumentLiteral(std::string_view Value) {
  std::string result(cLiteralOpen);
  for (char c : Value) {
    if (c == cDel) result += cDel;
    result += c;
  }
  return result += cLiteralClose;
}

// Splits at blanks and tabs outside quotes. Pieces that touch form one argument: -D"a b" gives -Da
// b. The started flag tells an empty argument from none, so a bare pair of quotes yields an empty
// argument while a run of blanks yields nothing. An unclosed quote runs to the end of the text.
std::vector<std::string> SplitToolArguments(std::string_view Text) {
  std::vector<std::string> args;
  std::string arg;
  bool started = false, quoted = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    // Literals are recognised before quotes and blanks, inside a quoted part as well, so nothing
    // in a value can act as a separator.
    if (Text.substr(i, 2) == cLiteralOpen) {
      started = true;
      for (i += 2; i < Text.size(); ++i) {
        if (Text[i] != cDel) {
          arg += Text[i];
        } else if (i + 1 < Text.size() && Text[i + 1] == cDel) {
          arg += cDel;
          ++i;
        } else {
          // This leaves i on the second character of the close; the outer loop's increment steps
          // past it.
          ++i;  // the close
          break;
        }
      }
    } else if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (started) args.push_back(std::move(arg));
      // A moved-from string has no defined content, so it is cleared before the next argument is
      // collected.
      arg.clear();
      started = false;
    } else {
      arg += c;
      started = true;
    }
  }
  if (started) args.push_back(std::move(arg));
  return args;
}

// Replaces the macro only outside marked literals. Build calls this once per option on the same
// line, so a value inserted for one option may itself contain "$x.Value" without being changed by
// the turn of the next.
std::string ReplaceMacroText(std::string_view S, std::string_view Macro, std::string_view Value) {
  std::string result;
  size_t from = 0;
  while (from < S.size()) {
    size_t open = S.find(cLiteralOpen, from);
    std::string_view plain = S.substr(from, open == std::string_view::npos ? std::string_view::npos : open - from);
    result += classlib::StringReplace(plain, Macro, Value, classlib::rfReplaceAll | classlib::rfIgnoreCase);
    if (open == std::string_view::npos) break;
    // The literal goes over as it is, up to its close (a doubled DEL is no close).
    size_t end = open + cLiteralOpen.size();
    while (end < S.size()) {
      if (S[end] != cDel) {
        ++end;
      } else if (end + 1 < S.size() && S[end + 1] == cDel) {
        end += 2;
      } else {
        end += cLiteralClose.size();
        break;
      }
    }
    // An unclosed literal runs to the end of the text, and the step over a cut-off close can land
    // beyond it; hence the limit.
    end = std::min(S.size(), end);
    result += S.substr(open, end - open);
    from = end;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// options

TFPGAOption_Abstract::TFPGAOption_Abstract(std::string ASectionId, std::string AId, std::string AFlag,
                                           std::string ADefaultValue)
    : DefaultValue(std::move(ADefaultValue)),
      SectionId(std::move(ASectionId)),
      Id(std::move(AId)),
      Flag(std::move(AFlag)),
      Value(DefaultValue) {}

bool TFPGAOption_Abstract::IsAvailableForDevice(const std::string& DeviceName) {
  // An unknown device leaves the option available. Otherwise family, base name, package and speed
  // grade must all pass, and the first refusal ends the questions.
  IPtr<IDeviceInformation> device = LookUpDevice(DeviceName);
  if (!device) return true;
  std::string text;
  OleCheck(device->GetFamilyName(text));
  if (!FilterListMatches(DeviceFamilies, text)) return false;
  OleCheck(device->GetBaseName(text));
  if (!FilterListMatches(DeviceBaseNames, text)) return false;
  OleCheck(device->GetPackageName(text));
  if (!FilterListMatches(DevicePackages, text)) return false;
  OleCheck(device->GetSpeedGradeName(text));
  return FilterListMatches(DeviceSpeedGrades, text);
}

bool TFPGAOption_Abstract::IsAvailableForToolVersion(const std::string& Version) {
  // Versions are compared as whole texts with case ignored. A leading "!" has no special meaning
  // here, unlike in the device lists.
  return ToolVersions.empty() || ContainsIgnoringCase(ToolVersions, Version);
}

// Copies the common fields, including Kind, Index and the state flags. The overrides add the
// limits or the list of values only where Dest is of a fitting class; for another class the common
// fields are all it gets. A new field has to be added here, or copies will lack it.
void TFPGAOption_Abstract::AssignTo(TFPGAOption_Abstract& Dest) {
  Dest.DeviceFamilies = DeviceFamilies;
  Dest.DeviceBaseNames = DeviceBaseNames;
  Dest.DevicePackages = DevicePackages;
  Dest.DeviceSpeedGrades = DeviceSpeedGrades;
  Dest.ToolVersions = ToolVersions;
  Dest.DefaultValue = DefaultValue;
  Dest.SectionId = SectionId;
  Dest.Id = Id;
  Dest.Flag = Flag;
  Dest.Kind = Kind;
  Dest.EditValue = EditValue;
  Dest.Value = Value;
  Dest.Index = Index;
  Dest.Tooltip = Tooltip;
  Dest.IsSet = IsSet;
  Dest.HasStoredValue = HasStoredValue;
  Dest.Advanced = Advanced;
  Dest.Enabled = Enabled;
  Dest.Conditions = Conditions;
  Dest.Scripts = Scripts;
  Dest.Commands = Commands;
}

// Items are matched against GetValueText, not Value. For a Boolean with two display texts, the ids
// in the definition must therefore be those texts and not True or False.
std::string TFPGAOption_Abstract::GetScript() { return Chosen(Scripts, HasStoredValue, GetValueText()); }
std::string TFPGAOption_Abstract::GetCommand() { return Chosen(Commands, HasStoredValue, GetValueText()); }

bool TFPGAOption_Abstract::HasDefaultScriptOrCommand() const {
  for (const auto* items : {&Scripts, &Commands})
    for (const auto& item : *items)
      if (item.IsDefault) return true;
  return false;
}

TFPGAOption_String::TFPGAOption_String(std::string ASectionId, std::string AId, std::string AFlag,
                                       std::string ADefaultValue)
    : TFPGAOption_Abstract(std::move(ASectionId), std::move(AId), std::move(AFlag), std::move(ADefaultValue)) {
  Kind = okString;
}
// Gives a new option built from the constructor's four texts, with the current value as both its
// default and its value. Filters, templates, flags, limits and value lists are not carried over;
// AssignTo copies those. The Clone methods of the other kinds work the same way.
std::unique_ptr<TFPGAOption_Abstract> TFPGAOption_String::Clone() {
  return std::make_unique<TFPGAOption_String>(SectionId, Id, Flag, Value);
}

void TFPGAOption_AbstractNumber::AssignTo(TFPGAOption_Abstract& Dest) {
  TFPGAOption_Abstract::AssignTo(Dest);
  if (auto* number = dynamic_cast<TFPGAOption_AbstractNumber*>(&Dest)) {
    number->MinValue = MinValue;
    number->MaxValue = MaxValue;
  }
}

TFPGAOption_Integer::TFPGAOption_Integer(std::string ASectionId, std::string AId, std::string AFlag,
                                         std::string ADefaultValue)
    : TFPGAOption_AbstractNumber(std::move(ASectionId), std::move(AId), std::move(AFlag), std::move(ADefaultValue)) {
  Kind = okInteger;
}
std::unique_ptr<TFPGAOption_Abstract> TFPGAOption_Integer::Clone() {
  return std::make_unique<TFPGAOption_Integer>(SectionId, Id, Flag, Value);
}
// An empty text is valid and stands for no number. The check covers only the form of the text;
// MinValue and MaxValue are not consulted.
bool TFPGAOption_Integer::IsValidValue(const std::string& Text) {
  int32_t value;
  return Text.empty() || classlib::TryStrToInt(Text, value);
}

TFPGAOption_Real::TFPGAOption_Real(std::string ASectionId, std::string AId, std::string AFlag,
                                   std::string ADefaultValue)
    : TFPGAOption_AbstractNumber(std::move(ASectionId), std::move(AId), std::move(AFlag), std::move(ADefaultValue)) {
  Kind = okReal;
}
std::unique_ptr<TFPGAOption_Abstract> TFPGAOption_Real::Clone() {
  return std::make_unique<TFPGAOption_Real>(SectionId, Id, Flag, Value);
}
bool TFPGAOption_Real::IsValidValue(const std::string& Text) {
  double value;
  return Text.empty() || classlib::TryStrToFloat(Text, value);
}

TFPGAOption_Boolean::TFPGAOption_Boolean(std::string ASectionId, std::string AId, std::string AFlag,
                                         std::string ADefaultValue)
    : TFPGAOption_Abstract(std::move(ASectionId), std::move(AId), std::move(AFlag), std::move(ADefaultValue)) {
  Kind = okBoolean;
}
std::unique_ptr<TFPGAOption_Abstract> TFPGAOption_Boolean::Clone() {
  return std::make_unique<TFPGAOption_Boolean>(SectionId, Id, Flag, Value);
}
void TFPGAOption_Boolean::AssignTo(TFPGAOption_Abstract& Dest) {
  TFPGAOption_Abstract::AssignTo(Dest);
  if (auto* b = dynamic_cast<TFPGAOption_Boolean*>(&Dest)) b->Values = CommaList(GetValues());
}
// Unlike the number kinds, a Boolean does not accept an empty text.
bool TFPGAOption_Boolean::IsValidValue(const std::string& Text) {
  return SameText(Text, "TRUE") || SameText(Text, "FALSE");
}
std::string TFPGAOption_Boolean::GetValues() { return CommaText(Values); }
// The first text stands for False and the second for True: with the values "off,on", True gives
// "on" and any other value gives "off". With fewer than two texts the raw value is used.
std::string TFPGAOption_Boolean::GetValueText() {
  if (Values.size() < 2) return Value;
  return SameText(Value, "True") ? Values[1] : Values[0];
}

TFPGAOption_Enum::TFPGAOption_Enum(std::string ASectionId, std::string AId, std::string AFlag,
                                   std::string ADefaultValue)
    : TFPGAOption_String(std::move(ASectionId), std::move(AId), std::move(AFlag), std::move(ADefaultValue)) {
  Kind = okEnum;
}
std::unique_ptr<TFPGAOption_Abstract> TFPGAOption_Enum::Clone() {
  return std::make_unique<TFPGAOption_Enum>(SectionId, Id, Flag, Value);
}
void TFPGAOption_Enum::AssignTo(TFPGAOption_Abstract& Dest) {
  TFPGAOption_Abstract::AssignTo(Dest);
  if (auto* e = dynamic_cast<TFPGAOption_Enum*>(&Dest)) e->Values = CommaList(GetValues());
}
// An empty text is valid only when the list itself holds an empty entry.
bool TFPGAOption_Enum::IsValidValue(const std::string& Text) { return ContainsIgnoringCase(Values, Text); }
std::string TFPGAOption_Enum::GetValues() { return CommaText(Values); }

// ---------------------------------------------------------------------------------------------------------
// the set

TFPGAOptions::~TFPGAOptions() = default;

void TFPGAOptions::SetState(const std::string& Text) {
  TParameterList params;
  // An option whose id is absent from the text keeps its value. Only Value changes here; EditValue
  // and HasStoredValue stay as they were.
  params.SetState_FromString(Text);
  for (auto& option : FOptions) {
    std::string value;
    // Taken whole, never cut to a short string's 255 characters: a longer value (a path, a list of
    // files) would otherwise lose its end without a word, and that end goes to the tool.
    if (params.GetState_ParameterAsString(option->Id, value)) option->Value = value;
  }
}

std::string TFPGAOptions::GetState() {
  std::string result;
  // Each option's part begins with a bar, so a text for a set that is not empty starts with one.
  for (auto& option : FOptions) result += "|" + option->GetState();
  return result;
}

// The set owns the option, and the returned pointer is valid until Clear or the next load of a
// definition. Indexes come from a counter that Clear does not reset, so they are not used twice
// within one set.
TFPGAOption_Abstract* TFPGAOptions::Add(std::unique_ptr<TFPGAOption_Abstract> Option) {
  Option->Index = FNextIndex++;
  FOptions.push_back(std::move(Option));
  return FOptions.back().get();
}

void TFPGAOptions::SaveToProject(IProject* Project, const std::string& Section) {
  if (!Project) return;
  IPtr<IOptionsStorage> storage;
  OleCheck(Project->DM_OptionsStorage(storage));
  if (!storage) return;
  // An option without IsSet has its entry removed, so the next load gives it the default.
  // LoadFromProject does not change IsSet; the caller has to mark the options whose entries are to
  // stay before saving.
  for (auto& option : FOptions) {
    if (option->IsSet)
      OleCheck(storage->AddExternalParameter(Section, option->Id, option->Value));
    else
      OleCheck(storage->DeleteExternalParameter(Section, option->Id));
  }
  // The flag is written again only where reading it back would give another answer: a set never shown with
  // advanced options reads False without the entry, and an entry a person wrote ("true") keeps its form.
  std::string advanced;
  OleCheck(storage->GetExternalParameterValue(Section, "AdvancedOptionsEnabled", "", advanced));
  // With no entry the text is empty and reads as False, so a False flag returns here and writes
  // nothing.
  if (SameText(advanced, "True") == AdvancedOptionsEnabled) return;
  OleCheck(storage->DeleteExternalParameter(Section, "AdvancedOptionsEnabled"));
  OleCheck(storage->AddExternalParameter(Section, "AdvancedOptionsEnabled", AdvancedOptionsEnabled ? "True" : "False"));
}

void TFPGAOptions::LoadFromProject(IProject* Project, const std::string& Section) {
  if (!Project) return;
  IPtr<IOptionsStorage> storage;
  OleCheck(Project->DM_OptionsStorage(storage));
  if (!storage) return;
  for (auto& option : FOptions) {
    option->HasStoredValue = false;
    std::string value;
    OleCheck(storage->GetExternalParameterValue(Section, option->Id, "", value));
    // An empty entry cannot be told from a missing one, so both give the default. HasStoredValue
    // records the difference between a default and a stored value, even where the two texts are
    // equal, because Chosen selects templates by it.
    if (!value.empty()) {
      option->Value = value;
      option->HasStoredValue = true;
    } else {
      option->Value = option->GetDefaultValue();
    }
    // Editing starts from the loaded value, which also gives the conditions something to compare.
    option->EditValue = option->Value;
  }
  std::string advanced;
  OleCheck(storage->GetExternalParameterValue(Section, "AdvancedOptionsEnabled", "", advanced));
  AdvancedOptionsEnabled = SameText(advanced, "True");
}

TFPGAOption_Abstract* TFPGAOptions::AddBooleanOption(const std::string& SectionId, const std::string& Id,
                                                     const std::string& Flag, const std::string& DefaultValue,
                                                     const std::string& Values) {
  auto option = std::make_unique<TFPGAOption_Boolean>(SectionId, Id, Flag, DefaultValue);
  option->Values = CommaList(Values);
  return Add(std::move(option));
}

TFPGAOption_Abstract* TFPGAOptions::AddStringOption(const std::string& SectionId, const std::string& Id,
                                                    const std::string& Flag, const std::string& DefaultValue) {
  return Add(std::make_unique<TFPGAOption_String>(SectionId, Id, Flag, DefaultValue));
}

TFPGAOption_Abstract* TFPGAOptions::AddEnumOption(const std::string& SectionId, const std::string& Id,
                                                  const std::string& Flag, const std::string& DefaultValue,
                                                  const std::string& Values) {
  auto option = std::make_unique<TFPGAOption_Enum>(SectionId, Id, Flag, DefaultValue);
  option->Values = CommaList(Values);
  return Add(std::move(option));
}

TFPGAOption_Abstract* TFPGAOptions::AddIntegerOption(const std::string& SectionId, const std::string& Id,
                                                     const std::string& Flag, const std::string& DefaultValue,
                                                     const std::string& MinValue, const std::string& MaxValue) {
  auto option = std::make_unique<TFPGAOption_Integer>(SectionId, Id, Flag, DefaultValue);
  option->MinValue = MinValue;
  option->MaxValue = MaxValue;
  return Add(std::move(option));
}

TFPGAOption_Abstract* TFPGAOptions::AddRealOption(const std::string& SectionId, const std::string& Id,
                                                  const std::string& Flag, const std::string& DefaultValue,
                                                  const std::string& MinValue, const std::string& MaxValue) {
  auto option = std::make_unique<TFPGAOption_Real>(SectionId, Id, Flag, DefaultValue);
  option->MinValue = MinValue;
  option->MaxValue = MaxValue;
  return Add(std::move(option));
}

// Ids are compared with case ignored and the first match wins, so a second option with the same id
// cannot be reached this way.
TFPGAOption_Abstract* TFPGAOptions::FindById(const std::string& Id) const {
  for (const auto& option : FOptions)
    if (SameText(option->Id, Id)) return option.get();
  return nullptr;
}

// Pointers from Add and FindById end here. The head and tail texts, the comment marker and the
// command file name are left alone.
void TFPGAOptions::Clear() { FOptions.clear(); }

// ---- the definition file ----

namespace {

bool Named(const pugi::xml_node& Node, const char* Name) { return SameText(Node.name(), Name); }

// Attribute names are matched with case ignored, so "id" and "Id" in a definition are the same. A
// missing attribute reads as an empty text.
std::string Attribute(const pugi::xml_node& Node, const char* Name) {
  for (auto a : Node.attributes())
    if (SameText(a.name(), Name)) return a.value();
  return {};
}

// Joins the plain and CDATA text directly inside the element. Text in nested elements is left out.
std::string TextOf(const pugi::xml_node& Node) {
  std::string text;
  for (auto child : Node.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  return text;
}

// Collects an option's child elements, which may come in any order, before the option is created,
// because its kind decides the class. The initial values apply where an element is missing: an
// option without a kind is Boolean.
struct TOptionElement {
  std::string Kind = "boolean", Flag, Default, Min = "0", Max = "0", Values, Tooltip;
  std::string Families, BaseNames, Packages, SpeedGrades, ToolVersions;
  bool Advanced = false;
  std::vector<std::string> Conditions;
  std::vector<TFPGAScript> Scripts, Commands;
};

}  // namespace

void TFPGAOptions::LoadFromXmlFile(const std::string& FileName) {
  // A missing file is no error and leaves the set as it was.
  if (!classlib::FileExists(FileName)) return;
  LoadFromXmlText(classlib::ReadRegularFile(FileName), FileName);
}

void TFPGAOptions::LoadFromXmlText(const std::string& Text, const std::string& FileName) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(Text.data(), Text.size());
  // The text is parsed before Clear, so a definition that cannot be parsed leaves the present
  // options in place.
  if (!parsed) {
    int line = 1, column = 1;
    for (ptrdiff_t i = 0; i < parsed.offset && i < static_cast<ptrdiff_t>(Text.size()); ++i) {
      if (Text[static_cast<size_t>(i)] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw classlib::Exception(classlib::Format("%s(%d,%d): %s", {FileName, line, column, parsed.description()}));
  }
  Clear();
  pugi::xml_node root = document.document_element();
  for (auto element : root.children()) {
    if (element.type() != pugi::node_element) continue;
    std::string pos = Attribute(element, "pos");
    if (Named(element, "script")) {
      if (SameText(pos, "head")) ScriptHead = TextOf(element);
      else if (SameText(pos, "tail")) ScriptTail = TextOf(element);
    } else if (Named(element, "command")) {
      if (SameText(pos, "head")) CommandHead = TextOf(element);
      else if (SameText(pos, "tail")) CommandTail = TextOf(element);
    } else if (Named(element, "comment")) {
      CommentMarker = TextOf(element);
    } else if (Named(element, "command_filename")) {
      CommandFileName = TextOf(element);
    } else if (Named(element, "section")) {
      std::string sectionId = Attribute(element, "Id");
      for (auto node : element.children()) {
        if (node.type() != pugi::node_element || !Named(node, "option")) continue;
        TOptionElement o;
        for (auto child : node.children()) {
          if (child.type() != pugi::node_element) continue;
          // Repeated elements differ: conditions, scripts and commands pile up in document order,
          // while for the single texts the last one counts.
          std::string text = TextOf(child);
          const char* n = child.name();
          if (SameText(n, "kind")) o.Kind = text;
          else if (SameText(n, "advanced")) o.Advanced = true;
          else if (SameText(n, "flag")) o.Flag = text;
          else if (SameText(n, "default_value")) o.Default = text;
          else if (SameText(n, "min_value")) o.Min = text;
          else if (SameText(n, "max_value")) o.Max = text;
          else if (SameText(n, "values")) o.Values = text;
          else if (SameText(n, "device_family")) o.Families = text;
          else if (SameText(n, "device_base_name")) o.BaseNames = text;
          else if (SameText(n, "device_package")) o.Packages = text;
          else if (SameText(n, "device_speedgrade")) o.SpeedGrades = text;
          else if (SameText(n, "tool_version")) o.ToolVersions = text;
          else if (SameText(n, "tooltip")) o.Tooltip = text;
          else if (SameText(n, "option_if")) o.Conditions.push_back(text);
          else if (SameText(n, "script")) o.Scripts.push_back({false, Attribute(child, "id"), text});
          else if (SameText(n, "command")) o.Commands.push_back({false, Attribute(child, "id"), text});
          else if (SameText(n, "script_default")) o.Scripts.push_back({true, Attribute(child, "id"), text});
          else if (SameText(n, "command_default")) o.Commands.push_back({true, Attribute(child, "id"), text});
        }
        std::string id = Attribute(node, "id");
        TFPGAOption_Abstract* option;
        // An unknown kind becomes a string option, so its value can still be edited as free text.
        if (SameText(o.Kind, "integer"))
          option = AddIntegerOption(sectionId, id, o.Flag, o.Default, o.Min, o.Max);
        else if (SameText(o.Kind, "real"))
          option = AddRealOption(sectionId, id, o.Flag, o.Default, o.Min, o.Max);
        else if (SameText(o.Kind, "boolean"))
          option = AddBooleanOption(sectionId, id, o.Flag, o.Default, o.Values);
        else if (SameText(o.Kind, "enum"))
          option = AddEnumOption(sectionId, id, o.Flag, o.Default, o.Values);
        else
          option = AddStringOption(sectionId, id, o.Flag, o.Default);
        option->Advanced = o.Advanced;
        option->DeviceFamilies = CommaList(o.Families);
        option->DeviceBaseNames = CommaList(o.BaseNames);
        option->DevicePackages = CommaList(o.Packages);
        option->DeviceSpeedGrades = CommaList(o.SpeedGrades);
        option->ToolVersions = CommaList(o.ToolVersions);
        option->Conditions = std::move(o.Conditions);
        option->Scripts = std::move(o.Scripts);
        option->Commands = std::move(o.Commands);
        option->Tooltip = o.Tooltip;
        // The constructor sets only Value from the default. Without this copy, conditions would
        // compare against an EditValue that does not hold the default.
        option->EditValue = option->Value;
      }
    }
  }
}

// ---- generation ----

bool TFPGAOptions::Build(std::vector<std::string>& Lines, const std::string& DeviceName, bool Script,
                         TValueForm Values) {
  // The order of the steps matters: templates are gathered, comments cut, values inserted, and
  // empty lines removed last.
  const std::string& head = Script ? ScriptHead : CommandHead;
  const std::string& tail = Script ? ScriptTail : CommandTail;
  auto append = [&](const std::string& text) {
    for (auto& line : SplitLines(text)) Lines.push_back(line);
  };
  std::vector<TFPGAOption_Abstract*> available;
  // The device filter also limits the macros: an option that is not available adds no template,
  // and its macro stays unreplaced in the lines of others.
  for (auto& option : FOptions)
    if (option->IsAvailableForDevice(DeviceName)) available.push_back(option.get());

  if (!head.empty()) append(head);
  for (auto* option : available) {
    if (Script) {
      // A script template goes in as one entry with its own line breaks, while a command template
      // is trimmed and split into separate lines.
      std::string text = option->GetScript();
      if (!text.empty()) Lines.push_back(text);
    } else {
      std::string text = classlib::Trim(option->GetCommand());
      if (!text.empty()) append(text);
    }
  }
  if (!tail.empty()) append(tail);

  // Comments are cut from the templates before values go in, so that a value holding the marker stays whole.
  if (!CommentMarker.empty()) {
    for (auto& line : Lines) {
      size_t at = line.find(CommentMarker);
      if (at != std::string::npos) line = classlib::Trim(line.substr(0, at));
    }
  }
  // Commands that go into a Tcl file are read by Tcl, so the form the caller asked for gives way
  // to Tcl words. The script side keeps the caller's form.
  if (!Script && SameText(classlib::ExtractFileExt(CommandFileName), ".tcl")) Values = TValueForm::TclWord;
  for (auto& line : Lines) {
    for (auto* option : available) {
      // With the flag "effort" and the value "high", "-e $effort.Value" becomes "-e high". The
      // case of the macro does not matter.
      std::string macro = "$" + option->Flag + ".Value";
      if (classlib::UpperCase(line).find(classlib::UpperCase(macro)) == std::string::npos) continue;
      // A line break would make two commands out of one. The check comes after the search for the
      // macro, so such a value raises an error only where it would be inserted.
      if (option->Value.find_first_of("\r\n") != std::string::npos)
        throw classlib::Exception("The value of option \"" + option->Id + "\" holds a line break");
      line = Values == TValueForm::Argument ? ReplaceMacroText(line, macro, FormValue(Values, option->Value))
                                            : ReplaceIgnoringCase(line, macro, FormValue(Values, option->Value));
    }
  }
  // Lines can become empty when a comment is cut or an empty value is inserted. If nothing
  // remains, the result is False.
  std::erase_if(Lines, [](const std::string& line) { return line.empty(); });
  return !Lines.empty();
}

bool TFPGAOptions::BuildCommandLines(std::vector<std::string>& Commands, const std::string& DeviceName,
                                     TValueForm Values) {
  // Commands is not cleared, unlike the list in BuildScript. Lines already in it go through the
  // same comment cutting and macro replacement, and they count towards the result.
  return Build(Commands, DeviceName, false, Values);
}

bool TFPGAOptions::BuildScript(std::vector<std::string>& Lines, const std::string& DeviceName, TValueForm Values) {
  Lines.clear();
  return Build(Lines, DeviceName, true, Values);
}

// ---- conditions ----

bool TFPGAOptions::ConditionsHold(const TFPGAOption_Abstract& Option) const {
  // All conditions must hold, and an option without conditions passes. A condition that has no
  // operator or names an unknown option counts as not met.
  for (const auto& condition : Option.Conditions) {
    bool unequal;
    // "!=" is looked for first because it contains "=", which would otherwise be found and leave
    // the "!" on the name.
    size_t at = condition.find("!=");
    size_t width = 2;
    if (at != std::string::npos) {
      unequal = true;
    } else {
      at = condition.find('=');
      width = 1;
      unequal = false;
      if (at == std::string::npos) return false;
    }
    std::string left = classlib::Trim(condition.substr(0, at)), right = classlib::Trim(condition.substr(at + width));
    TFPGAOption_Abstract* other = FindById(left);
    if (!other) return false;
    // An edit value of cUnspecified stands for the default, so the comparison uses the value that
    // would take effect.
    std::string value = other->EditValue == cUnspecified ? other->GetDefaultValue() : other->EditValue;
    // With the edit value "fast", "Mode=Fast" compares True against unequal False and holds;
    // "Mode!=Fast" compares True against True and fails.
    if (SameText(value, right) == unequal) return false;
  }
  return true;
}

void TFPGAOptions::EvaluateConditions() {
  // Conditions read the edit values of other options and not their Enabled flags, so the order of
  // this loop does not matter and disabling one option does not by itself disable those that refer
  // to it.
  for (auto& option : FOptions) option->Enabled = ConditionsHold(*option);
}

}  // namespace fpga
