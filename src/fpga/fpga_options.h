#pragma once
// The option set of one vendor tool stage: options read from an XML definition file, filtered by the target
// device and the tool version, stored in the host project, and turned into the tool's command file and its
// command-line texts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "classlib/object.h"
#include "rtl/device_interfaces.h"
#include "rtl/workspace_interfaces.h"

namespace fpga {

enum TFPGAOptionKind : uint8_t { okString, okInteger, okBoolean, okEnum, okReal };
extern const char* const cFPGAOptionKindNames[5];

// The text a dialog row shows for an option that is to take its default.
inline constexpr const char* cUnspecified = "Unspecified";

struct TFPGAScript {
  bool IsDefault = false;
  std::string Id;
  std::string Text;
};

class TFPGAOption_Abstract : public classlib::TObject {
  QL_DECLARE_CLASS(TFPGAOption_Abstract)
 public:
  TFPGAOption_Abstract(std::string ASectionId, std::string AId, std::string AFlag, std::string ADefaultValue);

  std::vector<std::string> DeviceFamilies, DeviceBaseNames, DevicePackages, DeviceSpeedGrades;
  std::vector<std::string> ToolVersions;
  std::string DefaultValue, SectionId, Id, Flag;
  TFPGAOptionKind Kind = okString;
  std::string EditValue, Value;
  int32_t Index = -1;
  std::string Tooltip;
  bool IsSet = false;
  bool HasStoredValue = false;
  bool Advanced = false;
  bool Enabled = true;
  std::vector<std::string> Conditions;
  std::vector<TFPGAScript> Scripts, Commands;

  virtual bool IsAvailableForDevice(const std::string& DeviceName);
  virtual bool IsAvailableForToolVersion(const std::string& Version);
  virtual std::unique_ptr<TFPGAOption_Abstract> Clone() = 0;
  virtual void AssignTo(TFPGAOption_Abstract& Dest);
  virtual bool IsValidValue(const std::string& /*Text*/) { return true; }
  virtual std::string GetState() { return Id + "=" + Value; }
  virtual std::string GetMinValue() { return {}; }
  virtual std::string GetMaxValue() { return {}; }
  virtual std::string GetValues() { return {}; }
  virtual std::string GetValueText() { return Value; }
  virtual std::string GetScript();
  virtual std::string GetCommand();
  virtual std::string GetDefaultValue() { return DefaultValue; }

  // A default script or command item exists (the dialog then never shows "Unspecified").
  bool HasDefaultScriptOrCommand() const;
};

class TFPGAOption_String : public TFPGAOption_Abstract {
  QL_DECLARE_CLASS(TFPGAOption_String)
 public:
  TFPGAOption_String(std::string ASectionId, std::string AId, std::string AFlag, std::string ADefaultValue);
  std::unique_ptr<TFPGAOption_Abstract> Clone() override;
};

class TFPGAOption_AbstractNumber : public TFPGAOption_Abstract {
  QL_DECLARE_CLASS(TFPGAOption_AbstractNumber)
 public:
  using TFPGAOption_Abstract::TFPGAOption_Abstract;
  std::string MinValue = "0", MaxValue = "0";
  void AssignTo(TFPGAOption_Abstract& Dest) override;
  std::string GetMinValue() override { return MinValue; }
  std::string GetMaxValue() override { return MaxValue; }
};

class TFPGAOption_Integer : public TFPGAOption_AbstractNumber {
  QL_DECLARE_CLASS(TFPGAOption_Integer)
 public:
  TFPGAOption_Integer(std::string ASectionId, std::string AId, std::string AFlag, std::string ADefaultValue);
  std::unique_ptr<TFPGAOption_Abstract> Clone() override;
  bool IsValidValue(const std::string& Text) override;
};

class TFPGAOption_Real : public TFPGAOption_AbstractNumber {
  QL_DECLARE_CLASS(TFPGAOption_Real)
 public:
  TFPGAOption_Real(std::string ASectionId, std::string AId, std::string AFlag, std::string ADefaultValue);
  std::unique_ptr<TFPGAOption_Abstract> Clone() override;
  bool IsValidValue(const std::string& Text) override;
};

class TFPGAOption_Boolean : public TFPGAOption_Abstract {
  QL_DECLARE_CLASS(TFPGAOption_Boolean)
 public:
  TFPGAOption_Boolean(std::string ASectionId, std::string AId, std::string AFlag, std::string ADefaultValue);
  std::vector<std::string> Values;  // the texts for False and True
  std::unique_ptr<TFPGAOption_Abstract> Clone() override;
  void AssignTo(TFPGAOption_Abstract& Dest) override;
  bool IsValidValue(const std::string& Text) override;
  std::string GetValues() override;
  std::string GetValueText() override;
};

class TFPGAOption_Enum : public TFPGAOption_String {
  QL_DECLARE_CLASS(TFPGAOption_Enum)
 public:
  TFPGAOption_Enum(std::string ASectionId, std::string AId, std::string AFlag, std::string ADefaultValue);
  std::vector<std::string> Values;
  std::unique_ptr<TFPGAOption_Abstract> Clone() override;
  void AssignTo(TFPGAOption_Abstract& Dest) override;
  bool IsValidValue(const std::string& Text) override;
  std::string GetValues() override;
};

// One filter list against one name: "!name" excludes, anything else includes; empty lists match.
bool FilterListMatches(const std::vector<std::string>& List, const std::string& Name);

// How an option finds what the host knows of a device by its name; nil when it does not know it. The
// default asks the host's device manager. Tests install their own (nil restores the default).
using TDeviceLookup = std::function<classlib::IPtr<rtl::IDeviceInformation>(const std::string& DeviceName)>;
void SetDeviceLookup(TDeviceLookup Lookup);

// A text as one literal Tcl word: every character Tcl would read as syntax gets a backslash; the empty text
// is "". The text must hold no line break.
std::string TclWord(const std::string& Text);

// How a value (of an option or a template macro) goes into the text it fills.
enum class TValueForm {
  Text,      // as it is (command files that no interpreter reads)
  TclWord,   // as one literal Tcl word (Tcl command files)
  Argument,  // marked as a literal piece of a tool argument (the parameters; see SplitToolArguments)
};
// A value in the form (the empty text too: "" as a Tcl word, an empty argument).
std::string FormValue(TValueForm Form, const std::string& Value);
// A value marked as a literal piece of a tool argument: SplitToolArguments takes it whole and as it is, with
// its blanks, quotes and any other byte. Marked, even the empty text makes an argument.
std::string ArgumentLiteral(std::string_view Value);
// The arguments a parameter text gives: blanks and TABs separate, double quotes group (and go), the marked
// literals are taken as they are. Text next to a literal joins it in one argument ("-o" + literal + ".x").
std::vector<std::string> SplitToolArguments(std::string_view Text);
// Every occurrence of Macro in S (case ignored) replaced by Value, except inside marked literals: a value
// that holds a macro's name stays as it is.
std::string ReplaceMacroText(std::string_view S, std::string_view Macro, std::string_view Value);

class TFPGAOptions : public classlib::TObject {
  QL_DECLARE_CLASS(TFPGAOptions)
 public:
  TFPGAOptions() = default;
  ~TFPGAOptions() override;

  std::string ScriptHead, ScriptTail, CommandHead, CommandTail;
  std::string CommentMarker;
  std::string CommandFileName;
  bool AdvancedOptionsEnabled = false;

  // Every option whose Id is a parameter of the text gets its value, whole.
  virtual void SetState(const std::string& Text);
  virtual std::string GetState();
  virtual TFPGAOption_Abstract* Add(std::unique_ptr<TFPGAOption_Abstract> Option);
  virtual void SaveToProject(rtl::IProject* Project, const std::string& Section);
  virtual void LoadFromProject(rtl::IProject* Project, const std::string& Section);
  virtual TFPGAOption_Abstract* AddBooleanOption(const std::string& SectionId, const std::string& Id,
                                                 const std::string& Flag, const std::string& DefaultValue,
                                                 const std::string& Values);
  virtual TFPGAOption_Abstract* AddStringOption(const std::string& SectionId, const std::string& Id,
                                                const std::string& Flag, const std::string& DefaultValue);
  virtual TFPGAOption_Abstract* AddEnumOption(const std::string& SectionId, const std::string& Id,
                                              const std::string& Flag, const std::string& DefaultValue,
                                              const std::string& Values);
  virtual TFPGAOption_Abstract* AddIntegerOption(const std::string& SectionId, const std::string& Id,
                                                 const std::string& Flag, const std::string& DefaultValue,
                                                 const std::string& MinValue, const std::string& MaxValue);
  virtual TFPGAOption_Abstract* AddRealOption(const std::string& SectionId, const std::string& Id,
                                              const std::string& Flag, const std::string& DefaultValue,
                                              const std::string& MinValue, const std::string& MaxValue);

  int Count() const { return static_cast<int>(FOptions.size()); }
  TFPGAOption_Abstract* Items(int Index) const { return FOptions.at(static_cast<size_t>(Index)).get(); }
  TFPGAOption_Abstract* FindById(const std::string& Id) const;
  void Clear();

  // Nothing when the file does not exist; a malformed file raises with the file and its place.
  void LoadFromXmlFile(const std::string& FileName);
  // The same over a text already read (FileName names it in errors).
  void LoadFromXmlText(const std::string& Text, const std::string& FileName);

  // The command file's lines. Into a command file named *.tcl, or when Values says so, every value goes as one
  // literal Tcl word. A value holding a line break raises, naming the option.
  bool BuildCommandLines(std::vector<std::string>& Commands, const std::string& DeviceName,
                         TValueForm Values = TValueForm::Text);
  // The parameter texts; Values says how the option values go in (TValueForm::Argument for a tool's
  // argument vector).
  bool BuildScript(std::vector<std::string>& Lines, const std::string& DeviceName,
                   TValueForm Values = TValueForm::Text);

  // Sets every option's Enabled from its conditions.
  void EvaluateConditions();
  bool ConditionsHold(const TFPGAOption_Abstract& Option) const;

 private:
  bool Build(std::vector<std::string>& Lines, const std::string& DeviceName, bool Script, TValueForm Values);

  std::vector<std::unique_ptr<TFPGAOption_Abstract>> FOptions;
  int32_t FNextIndex = 1;
};

}  // namespace fpga
