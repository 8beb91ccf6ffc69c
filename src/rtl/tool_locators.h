#pragma once
// Finding the command-line tools of the FPGA vendors' installations (Xilinx, Altera, Actel, Lattice) from
// their environment variables, their registry keys (read only) and their files. Each answers the tool's
// full path, or an empty text when it is not installed; nothing is cached.
//
// The vendors' Windows folder names are tried as they are named, then their counterparts in the vendors'
// Linux installations (bin/nt64 -> bin/lin64, bin/nt -> bin/lin, bin64 -> linux64, bin -> linux). Tool files
// are matched with case ignored (the exact name first), and "x.exe" is also found as "x".

#include <memory>
#include <string>

namespace platform {
class TRegistry;
}

namespace rtl {

// Folder + Name when such a file exists, else the file of the folder whose name equals Name with case
// ignored; a Name ending in ".exe" (any case) is then tried without it in the same way. Empty when none.
std::string FindFileInFolder(const std::string& Folder, const std::string& Name);

std::string FindXilinxExecutable(const std::string& ToolName);
// Empty, after an error box naming the file, when the core file is missing.
std::string FindXilinxSPICoreFile(const std::string& TargetFamilyName, const std::string& TargetFileName);
std::string FindAlteraExecutable(const std::string& ToolName);
std::string FindACTELExecutable(const std::string& ToolName);
// The administration folder with a trailing "/", empty when it does not exist.
std::string FindACTELAdminPath();
std::string FindLatticeExecutable(const std::string& ToolName);
// Where the tools of each vendor are looked for, for the message that one was not found: the variable or
// registry keys that would find it, with what the variable holds now.
std::string XilinxToolsPlace();
std::string AlteraToolsPlace();
std::string ACTELToolsPlace();
// Every digit of the name adds its value divided by 10 to the power of its rank: lsc_8_0_1.ini gives 8.01.
double ExtractVersionFromLatticeIniFileName(const std::string& TargetFileName);
// The value of Key in the newest lsc_*.ini of $LSC_INI_PATH (the first line containing Key + "=", case
// ignored); empty when none. Versions compare by their digit groups as integers (8_0 before 10_0).
std::string ReadLatticeIniValue(const std::string& Key);

class TActelInstallManager {
 public:
  explicit TActelInstallManager(const std::string& AToolName);
  ~TActelInstallManager();
  const std::string& ToolName() const { return FToolName; }
  // The last sub-key of Software\Actel\Libero in natural order; empty when there is none.
  const std::string& LiberoVersion() const { return FLiberoVersion; }
  std::string FindFullPath();

 private:
  std::string SearchRegistry(const std::string& RootKey);
  std::string SearchInstallDef();

  std::string FToolName;
  std::unique_ptr<platform::TRegistry> FRegistry;
  std::string FLiberoVersion;
};

}  // namespace rtl
