#pragma once
// Following an address the way the host's own links do: a web address, a help PDF page, a host document or
// view, or a host task-page address.

#include <string>

#include "rtl/host_interfaces.h"

namespace rtl {

// "http", "ftp" or "https", case ignored.
bool IsWebProtocol(const std::string& Protocol);
// Hands the target to the desktop's opener (a program started without a shell; the target is one
// argument); False when there is no opener.
bool ShellOpen(const std::string& Target);

// A web address is opened outside the host when the host prefers an external browser: True then.
bool NavigateExternal(const std::string& Address);
// NavigateExternal, else a new task-page document of the host navigates to the address.
bool NavigateInTaskPage(const std::string& Address);
// "<file>.pdf#PAGE=<n>" (marker case ignored): Address becomes the help file to use for the file, Page the
// number (-1 when none); False and nothing changed for any other address.
bool SplitPdfPageAddress(std::string& Address, int32_t& Page);
bool ViewMatchesAddress(IServerDocumentView* View, const std::string& Address);
// The address of a view: its document's own, or the file name with the view's name and state.
std::string GetViewAddress(IServerDocumentView* View);
// The first view of all servers' documents that matches the address; nil when none does.
IPtr<IServerDocumentView> FindViewByAddress(const std::string& Address);
// Goes to the address; True when it was handled by opening something outside the host or a PDF page, or
// by a navigator that answered True.
bool NavigateToAddress(const std::string& Address);

}  // namespace rtl
