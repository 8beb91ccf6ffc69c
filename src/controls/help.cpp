/*
 * Finds the help number and topic of a control and shows help pages. Numbers come from an ".id"
 * text file beside the help file; an entry there may refer to another server's help, which Lookup
 * and ResolveHelpReference follow by calling each other. Pages go to the dynamic-help panel or to
 * the host's navigation, depending on the caller's choice and the host's help system. The display
 * calls pass through HelpSink(), so a replacement set with SetHelpSink receives them instead of
 * the host.
 */
#include "controls/help.h"

#include <fstream>

#include "classlib/file_sysutils.h"
#include "rtl/client.h"
#include "rtl/folders.h"
#include "rtl/host_api.h"
#include "rtl/navigation.h"
#include "rtl/system_utils.h"

namespace controls {

using classlib::ChangeFileExt;

namespace {

// A reference may lead to a file whose map refers onward; a chain this long is a loop, not help.
constexpr int MaxReferenceDepth = 8;

THelpSink*& CurrentSink() {
  static THelpSink* sink = nullptr;
  return sink;
}

int Lookup(const std::string& key, const std::string& prefix, std::string& topic, std::string& file, THelpIdMap& map,
           int depth);

// Turns a reference into a help file by way of its server's name, then looks it up there with
// colons replaced: "A:B:1" is sought as "A_B_1". The file argument is overwritten before the
// existence check, so after a result of 0 it may name a file that does not exist; callers must go
// by the number.
int ResolveHelpReference(const std::string& reference, std::string& topic, std::string& file, int depth) {
  // The first reference arrives with depth 1, so eight in a row are followed and the ninth gives
  // 0.
  if (depth > MaxReferenceDepth) return 0;
  std::string server = HelpSink().ServerNameByPLID(reference);
  if (server.empty()) return 0;
  file = HelpSink().HelpFileToUse(ChangeFileExt(classlib::ExtractFileName(server), ".chm"));
  if (!HelpSink().FileExists(file)) return 0;
  std::string key = reference;
  for (char& c : key)
    if (c == ':') c = '_';
  THelpIdMap map;  // for this lookup only
  return Lookup(key, "", topic, file, map, depth);
}

int Lookup(const std::string& key, const std::string& prefix, std::string& topic, std::string& file, THelpIdMap& map,
           int depth) {
  // A filled map is reused without comparing it with the file, so a caller that turns to another
  // help file must bring an empty one.
  if (map.Empty()) LoadHelpIdMap(ChangeFileExt(file, ".id"), map);
  // With prefix "Main" and key "Edit" the topic is "Dlg_Main_Edit". The caller gets it even when
  // the map has no such entry.
  topic = prefix.empty() ? key : "Dlg_" + prefix + "_" + key;
  auto it = map.Ids.find(topic);
  int number = it == map.Ids.end() ? 0 : it->second;
  if (number < 0) {
    // Undoes the complement made in LoadHelpIdMap: -1 is reference 0, -3 is reference 2.
    size_t index = static_cast<size_t>(~number);
    number = index < map.References.size() ? ResolveHelpReference(map.References[index], topic, file, depth + 1) : 0;
  }
  return number;
}

}  // namespace

// Reads lines of the form key=number or key=anything,reference; lines without '=' are skipped, and
// a file that cannot be opened leaves the map empty.
void LoadHelpIdMap(const std::string& fileName, THelpIdMap& map) {
  map.Ids.clear();
  map.References.clear();
  std::ifstream in(fileName);
  std::string line;
  while (std::getline(in, line)) {
    // Needed for files with Windows line ends: a reference is stored untrimmed and would carry the
    // '\r' into the server lookup.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    size_t comma = value.find(',');
    int number;
    if (comma != std::string::npos) {
      map.References.push_back(value.substr(comma + 1));
      // The complement keeps index 0 apart from "no help": the first reference becomes -1, the
      // second -2, while 0 stays free.
      number = ~static_cast<int>(map.References.size() - 1);
    } else {
      number = classlib::StrToIntDef(classlib::Trim(value), 0);
    }
    map.Ids.emplace(key, number);
  }
}

int LookupHelpId(const std::string& key, const std::string& prefix, std::string& topic, std::string& file,
                 THelpIdMap& map) {
  return Lookup(key, prefix, topic, file, map, 0);
}

std::string THelpSink::ServerNameByPLID(const std::string& plid) {
  std::string name;
  if (auto client = rtl::Client()) client->GetServerNameByPLID(plid, name);
  return name;
}

bool THelpSink::FileExists(const std::string& fileName) {
  return classlib::FileExists(fileName);
}

std::string THelpSink::HelpFileToUse(const std::string& fileName) { return rtl::GetHelpFileToUse(fileName); }

bool THelpSink::IntegratedHelpSystem() { return rtl::ClientAPI_GetIntegratedHelpSystem(); }

void THelpSink::SendProcessMessage(const std::string& process, const std::string& parameters) {
  std::vector<char> buffer(parameters.begin(), parameters.end());
  // The terminating zero is counted in the size that is sent.
  buffer.push_back('\0');
  rtl::SendHostProcessMessage(process, buffer.data(), static_cast<int32_t>(buffer.size()), nullptr);
}

void THelpSink::NavigateToAddress(const std::string& address) { rtl::NavigateToAddress(address); }

int THelpSink::HtmlHelp(const std::string&, int, const std::string&) { return -1; }

// No context-popup viewer exists on this platform: the popup shows nothing.
void THelpSink::WinHelpPopup(const std::string&, int, int, int) {}

// The pointer is kept, not owned: the sink must outlive its use, and nullptr brings the built-in
// one back.
void SetHelpSink(THelpSink* sink) { CurrentSink() = sink; }

THelpSink& HelpSink() {
  static THelpSink host;
  return CurrentSink() ? *CurrentSink() : host;
}

std::string FormHelpFileName() { return ChangeFileExt(rtl::GetServerFileName(), ".chm"); }

std::string ControlHelpFileName() {
  std::string form = FormHelpFileName();
  // Cuts the four characters of ".chm", so "Server.chm" becomes "Serverwth.hlp".
  return form.substr(0, form.size() - 4) + "wth.hlp";
}

void SendDynamicHelpAddress(const std::string& address, bool forced) {
  std::string parameters = std::string(forced ? "ForceUpdate=True|" : "") + "Address=" + address;
  HelpSink().SendProcessMessage("Promptwell:ShowDynamicHelp", parameters);
}

int CallHtmlHelp(const std::string& file, int command, const std::string& data) {
  if (command == 0) {
    // Topics are shown in the host's dynamic-help panel, never in the viewer.
    HelpSink().SendProcessMessage("Client:CustomizeResources", "ObjectKind=Panel|Action=Show|Id=Sagewick");
    SendDynamicHelpAddress(file + "::" + data, true);
    return 0;
  }
  // Command 0 is taken by the panel above, so -1 is how a caller asks the viewer for its command
  // 0.
  return HelpSink().HtmlHelp(file, command == -1 ? 0 : command, data);
}

// Topic "intro" becomes "/intro.htm". A file name without a directory is resolved through the
// sink, one with a directory is used as given. The address then reads file::/intro.htm.
void ShowHelpTopic(const std::string& file, const std::string& topic, bool toDynamicHelp) {
  std::string page = ChangeFileExt(topic, ".htm");
  if (page.empty() || page[0] != '/') page = "/" + page;
  std::string helpFile = ChangeFileExt(file, ".chm");
  if (helpFile.find_first_of("/\\") == std::string::npos) helpFile = HelpSink().HelpFileToUse(helpFile);
  std::string address = helpFile + "::" + page;
  if (toDynamicHelp)
    SendDynamicHelpAddress(address, false);
  else if (HelpSink().IntegratedHelpSystem())
    HelpSink().NavigateToAddress(address);
  else
    CallHtmlHelp(helpFile, 0, page);
}

// The preference is switched off only while the popup call runs; the value read beforehand is put
// back on both the normal and the throwing path.
void ShowWinHelpPopup(int x, int y, const std::string& file, int context) {
  bool hide = rtl::ClientAPI_GetPrefHideFloatingPanels();
  rtl::ClientAPI_SetPrefHideFloatingPanels(false);
  try {
    HelpSink().WinHelpPopup(file, context, x, y);
  } catch (...) {
    rtl::ClientAPI_SetPrefHideFloatingPanels(hide);
    throw;
  }
  rtl::ClientAPI_SetPrefHideFloatingPanels(hide);
}

}  // namespace controls
