/*
 * Opens PDF documents in the registered reader and steers it to a page or a named destination.
 * Each opening reads the registered command anew and splits it into arguments; when none are left,
 * xdg-open gets the file. From version 6 on the target travels twice, as a command-line switch
 * and, once the program has started, as a command to the installed channel. Below 6 only the file
 * is passed, after a warning when a destination or a page other than 1 was asked for. Channel and
 * warning form are module-wide and empty until set.
 */
#include "rtl/pdf_documents.h"

#include <cstdio>

#include "classlib/file_sysutils.h"
#include "classlib/string_list.h"
#include "classlib/sysutils.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "rtl/folders.h"
#include "rtl/message_dialogs.h"
#include "rtl/system_utils.h"

namespace rtl {

namespace {

TPDFReaderCommandChannel gChannel;
TAcrobatReaderWarningForm gWarningForm;

const char* const kWarningValue = "EnableAcrobatVersionPopup";

std::string WarningKey() { return SpecialKey_SoftwareQuorinAppQel() + "\\Forms"; }

// The registered command line with its file placeholder removed, as text.
std::string RegisteredCommand() {
  platform::TRegistry reg(platform::HKEY_CLASSES_ROOT);
  std::string command;
  // A direct entry for the reader wins over the file type. Otherwise the default value of the .PDF
  // key names a type whose own open command is read; a break in that chain leaves the command
  // empty.
  if (reg.OpenKeyReadOnly("\\acrobat\\Shell\\Open\\Command")) {
    command = reg.ReadString("");
  } else if (reg.OpenKeyReadOnly("\\.PDF")) {
    std::string type = reg.ReadString("");
    if (!type.empty() && reg.OpenKeyReadOnly("\\" + type + "\\Shell\\Open\\Command")) command = reg.ReadString("");
  }
  // The quoted placeholder goes first: taking out %1 alone would leave its pair of quotes behind
  // in the command.
  command = classlib::StringReplace(command, "\"%1\"", "", classlib::rfReplaceAll);
  return classlib::StringReplace(command, "%1", "", classlib::rfReplaceAll);
}

// "/u" only where it stands as an argument of its own: a path such as /usr/bin/reader keeps its letters.
bool IsUnregisterSwitch(const std::string& arg) { return classlib::SameText(arg, "/u"); }

bool Start(std::vector<std::string> argv, std::initializer_list<std::string> more) {
  argv.insert(argv.end(), more);
  return LaunchProgram(argv);
}

int32_t ReaderVersion() { return GetPDFReaderVersion(GetPDFReaderCommand()); }

std::string InHelpFolder(const std::string& fileName) {
  return SpecialFolder_QuorinHelp() + classlib::ExtractFileName(fileName);
}

}  // namespace

std::vector<std::string> GetPDFReaderArguments() {
  std::vector<std::string> argv = platform::SplitCommandLine(RegisteredCommand());
  std::erase_if(argv, IsUnregisterSwitch);
  // An empty program name counts as no reader, so the open functions need to test only for an
  // empty list.
  if (!argv.empty() && argv[0].empty()) argv.clear();
  return argv;
}

std::string GetPDFReaderCommand() {
  // The registered text without the blank-separated words "/u".
  std::string command = RegisteredCommand(), result;
  // Blanks are copied one by one and a word is dropped only when it equals the switch, so the
  // spacing inside a quoted path survives.
  for (size_t i = 0; i < command.size();) {
    size_t end = command.find_first_of(" \t", i);
    if (end == std::string::npos) end = command.size();
    if (end == i) {
      result += command[i++];
      continue;
    }
    std::string word = command.substr(i, end - i);
    if (!IsUnregisterSwitch(word)) result += word;
    i = end;
  }
  return classlib::Trim(result);
}

int32_t GetPDFReaderVersion(const std::string& ReaderCommand) {
  platform::TRegistry reg(platform::HKEY_CLASSES_ROOT);
  if (reg.KeyExists("\\AcroPDF.PDF.1")) return 7;
  if (reg.KeyExists("\\PDF.PdfCtrl.1")) return 4;
  // The lowest registered number wins: with controls 5 and 6 both present the answer is 5.
  for (int n = 2; n <= 10; ++n)
    if (reg.KeyExists("\\PDF.PdfCtrl." + std::to_string(n))) return n;
  // The program's own version; a command whose program cannot be read counts as the oldest reader.
  std::vector<std::string> argv = platform::SplitCommandLine(ReaderCommand);
  int32_t major = 0;
  if (!argv.empty() && !argv[0].empty()) {
    try {
      // The major number is taken from the top 16 bits: 0x0009000200000000 gives 9.
      major = static_cast<int32_t>((GetFileVersion(argv[0]) >> 48) & 0xFFFF);
    } catch (const classlib::Exception&) {
      major = 0;
    }
  }
  return major == 0 ? 4 : major;
}

void SetPDFReaderCommandChannel(TPDFReaderCommandChannel Channel) { gChannel = std::move(Channel); }

void SendPDFReaderCommand(const std::string& Text) {
  if (gChannel) gChannel(Text);
}

void SetAcrobatReaderWarningForm(TAcrobatReaderWarningForm Form) { gWarningForm = std::move(Form); }

bool AcrobatReaderWarningEnabled() {
  platform::TRegistry reg(platform::HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(WarningKey())) return true;
  switch (reg.GetDataType(kWarningValue)) {
    case platform::rdInteger:
      return reg.ReadInteger(kWarningValue) != 0;
    case platform::rdString:
      return !classlib::SameText(reg.ReadString(kWarningValue), "False") && reg.ReadString(kWarningValue) != "0";
    default:
      return true;
  }
}

void ShowAcrobatReaderWarning() {
  // These tests come before the test-mode exit, so an unattended run ends only where a dialog
  // would really have appeared.
  if (!gWarningForm || !AcrobatReaderWarningEnabled()) return;
  if (InTestMode()) {
    // An unattended run must never wait for a click.
    std::fputs("Running modal dialog TAcrobatReaderWarning Warning\n", stdout);
    TerminateWithExitCode(1);
  }
  if (!gWarningForm()) return;
  platform::TRegistry reg(platform::HKEY_CURRENT_USER);
  if (reg.OpenKey(WarningKey(), true)) reg.WriteInteger(kWarningValue, 0);
}

bool OpenPDFFile(const std::string& AFileName, int32_t APageNumber) {
  std::string file = AFileName;
  if (!classlib::FileExists(file)) {
    file = InHelpFolder(AFileName);
    if (!classlib::FileExists(file)) return false;
  }
  std::vector<std::string> reader = GetPDFReaderArguments();
  if (reader.empty()) return LaunchProgram({"xdg-open", file});
  if (ReaderVersion() < 6) {
    if (APageNumber != 1) ShowAcrobatReaderWarning();
    return Start(reader, {file});
  }
  if (!Start(reader, {"/a", "pagemode=bookmarks&page=" + std::to_string(APageNumber), file})) return false;
  // The switch counts pages from 1 and this command from 0: page 3 is sent as page=3 and as
  // DocGoTo(NULL, 2). The channel's answer is not used; the result tells only that the program
  // started.
  SendPDFReaderCommand("[DocGoTo(NULL, " + std::to_string(APageNumber - 1) + ")]");
  return true;
}

bool OpenPDFFileAtNamedDest(const std::string& APDFFileName, const std::string& ADestName) {
  std::vector<std::string> reader = GetPDFReaderArguments();
  std::string file = classlib::FileExists(APDFFileName) ? APDFFileName : InHelpFolder(APDFFileName);
  if (reader.empty()) return LaunchProgram({"xdg-open", file});
  if (ReaderVersion() < 6) {
    if (!ADestName.empty()) ShowAcrobatReaderWarning();
    return Start(reader, {file});
  }
  std::string dest = ADestName;
  // Cleaned before both uses, so switch and command name the same destination and no quote or "&"
  // can end either early: "Chapter 2.1" becomes "Chapter_2_1".
  for (char& c : dest)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) c = '_';
  if (!Start(reader, {"/A", "pagemode=bookmarks&nameddest=" + dest, file})) return false;
  SendPDFReaderCommand("[DocGoToNameDest(NULL,\"" + dest + "\")]");
  return true;
}

bool OpenPDFLink(const std::string& APDFLink) {
  // The upper-cased copy serves only the search; the parts are cut from the original.
  // "Guide.pdf#Bookmark=Intro" gives at = 5, the file "Guide.pdf" (9 characters) and the text from
  // index 10, "Bookmark=Intro".
  size_t at = classlib::UpperCase(APDFLink).find(".PDF#");
  if (at == std::string::npos) return OpenPDFFile(APDFLink, 1);
  std::string file = APDFLink.substr(0, at + 4);
  classlib::TStringList values;
  values.SetText(APDFLink.substr(at + 5));
  std::string bookmark = values.Values("Bookmark");
  if (!bookmark.empty()) return OpenPDFFileAtNamedDest(file, bookmark);
  return OpenPDFFile(file, 1);
}

}  // namespace rtl
