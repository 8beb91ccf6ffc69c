// The stand-in EDIF updater ("Pennick"), loaded by the Actel flows from the installation's System folder.
// It changes no netlist: it appends the three texts it was given, one line "folder|files|top file", to
// pennick_calls.log in the folder, and answers True.

#include <cstdio>
#include <string>

extern "C" __attribute__((visibility("default"))) bool UpdateEDIFForACTELFlavor(const char* Folder, const char* Files,
                                                                               const char* TopFile) {
  std::string folder = Folder ? Folder : "";
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::FILE* log = std::fopen((folder + "pennick_calls.log").c_str(), "a");
  if (!log) return false;
  std::fprintf(log, "%s|%s|%s\n", Folder ? Folder : "", Files ? Files : "", TopFile ? TopFile : "");
  std::fclose(log);
  return true;
}
