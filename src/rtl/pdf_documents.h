#pragma once
// The module's help and documentation are PDF files. They open in the reader that the registry store names
// for PDF files (HKEY_CLASSES_ROOT), at a page or a named destination; readers from version 6 on also get
// a command through the reader-command channel. Without a registered reader the desktop's opener
// (xdg-open) shows the file. Every start goes through LaunchProgram (system_utils.h): the reader's command
// is split once into arguments, and the switches and the file follow as arguments of their own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rtl {

// A missing file is looked for in the installation's help folder. True when the reader was started.
bool OpenPDFFile(const std::string& AFileName, int32_t APageNumber);
// Characters of the destination other than digits and the letters a-z, A-Z become "_".
bool OpenPDFFileAtNamedDest(const std::string& APDFFileName, const std::string& ADestName);
// "file.pdf#Bookmark=Name" opens at the named destination; anything else at page 1.
bool OpenPDFLink(const std::string& APDFLink);

// The registered command without its file placeholder and without a "/u" argument; empty when no reader
// is registered.
std::string GetPDFReaderCommand();
// The same as the reader's arguments, the program first.
std::vector<std::string> GetPDFReaderArguments();
// 7, 4 or 2 to 10 from the reader's registered controls; otherwise the major file version of the
// command's program, 4 when that is 0 or cannot be read.
int32_t GetPDFReaderVersion(const std::string& ReaderCommand);

// Where reader commands ("[DocGoTo(NULL, 2)]") go: True when delivered. Without a channel a command is
// dropped, as when the reader does not answer.
using TPDFReaderCommandChannel = std::function<bool(const std::string& Text)>;
void SetPDFReaderCommandChannel(TPDFReaderCommandChannel Channel);
void SendPDFReaderCommand(const std::string& Text);

// The warning that the reader is too old for pages and destinations, shown until the user ticks
// "Don't show this again". The form shows modally and answers whether the box was ticked; without an
// installed form (no windows) nothing is shown. In test mode the form is not shown: the process reports the
// dialog and ends.
using TAcrobatReaderWarningForm = std::function<bool()>;
void SetAcrobatReaderWarningForm(TAcrobatReaderWarningForm Form);
// EnableAcrobatVersionPopup under the product's Forms key (HKEY_CURRENT_USER); True when missing.
bool AcrobatReaderWarningEnabled();
void ShowAcrobatReaderWarning();

}  // namespace rtl
