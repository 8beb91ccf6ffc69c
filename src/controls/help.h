#pragma once
// Help of the module's dialogs: the ".id" maps beside the help files (topic key to help number, or to a
// reference into another server's help), topic lookup, and the ways a topic is shown (the host's
// dynamic-help panel, the host's navigation, the help viewer, the context popup). What reaches the host
// goes through a sink that tests can replace. No Qt here.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classlib/sysutils.h"

namespace controls {

// A help-id map: keys (case ignored) to a help number, or to a reference (a negative number: the bitwise
// complement of the reference's index).
struct THelpIdMap {
  struct TLess {
    bool operator()(const std::string& a, const std::string& b) const { return classlib::CompareText(a, b) < 0; }
  };
  std::map<std::string, int, TLess> Ids;
  std::vector<std::string> References;
  bool Empty() const { return Ids.empty(); }
};

// Reads "key=value" lines: a value with "," is a reference (the text after the first ","), any other value
// a decimal help number (0 when it does not parse). Lines without "=" are skipped; a missing file leaves
// the map empty.
void LoadHelpIdMap(const std::string& fileName, THelpIdMap& map);

// The help number of key (or of "Dlg_" + prefix + "_" + key) in the map beside file, loading the map when it
// is empty; a reference is resolved in its server's own help file. topic receives the key looked up.
int LookupHelpId(const std::string& key, const std::string& prefix, std::string& topic, std::string& file,
                 THelpIdMap& map);

// What help needs of the host; the default asks the host client. Tests install their own.
class THelpSink {
 public:
  virtual ~THelpSink() = default;
  virtual std::string ServerNameByPLID(const std::string& plid);
  virtual bool FileExists(const std::string& fileName);
  virtual std::string HelpFileToUse(const std::string& fileName);  // the help folders' copy of a file
  virtual bool IntegratedHelpSystem();
  virtual void SendProcessMessage(const std::string& process, const std::string& parameters);
  virtual void NavigateToAddress(const std::string& address);
  // The help viewer; -1 when there is none (nothing on this platform opens the compiled help format).
  virtual int HtmlHelp(const std::string& file, int command, const std::string& data);
  virtual void WinHelpPopup(const std::string& file, int context, int x, int y);
};
void SetHelpSink(THelpSink* sink);  // not owned; nil restores the default
THelpSink& HelpSink();

std::string FormHelpFileName();     // the module's file with ".chm"
std::string ControlHelpFileName();  // the form-level file less ".chm" plus "wth.hlp"

void SendDynamicHelpAddress(const std::string& address, bool forced);
int CallHtmlHelp(const std::string& file, int command, const std::string& data);
void ShowHelpTopic(const std::string& file, const std::string& topic, bool toDynamicHelp);
void ShowWinHelpPopup(int x, int y, const std::string& file, int context);

}  // namespace controls
