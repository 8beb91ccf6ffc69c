#pragma once
// The Altera Quartus II flows: an FPGA flow (project from a generated Tcl script, map, fit, timing
// analysis, raw bit file) and a CPLD flow that ends with a programming file turned into serial vectors.
// When the host's synthesizer is Quartus itself, the project and the map output come from it and the
// first two stages only check for them.

#include <functional>
#include <string>

#include "fpga/vendor_process.h"
#include "rtl/tool_locators.h"

namespace fpga {

// CurrentVersion begins with TemplateVersion (case counts).
bool HasAlteraVersion(const std::string& CurrentVersion, const std::string& TemplateVersion);
// The template line with the Quartus macros replaced. Without a project or a device their macros become
// empty text. An accepted version that is no number raises the conversion error.
std::string Altera_ReplaceLine(const std::string& ALine, TFPGAOptions* Options, rtl::IProject* Project,
                               rtl::IDeviceInformation* DeviceInfo, bool EnablePLDFlow);

// The boundary-scan figures of a Cyclone or Stratix device (A and B of the status-bit position); False
// and both 0 for an unknown base name.
bool CycloneStratixBoundaryScan(const std::string& BaseName, int32_t& A, int32_t& B);
// The configuration preamble's clock count of a family.
int32_t AlteraPreambleClocks(const std::string& FamilyName);

// ---- programming Altera devices over the host's JTAG channel ----

// The waits of the routines below go through the waiter; tests install one that records (nil: sleep).
using TAlteraWaiter = std::function<void(int32_t Milliseconds)>;
void SetAlteraWaiter(TAlteraWaiter Waiter);
void WaitMilliseconds(int32_t Milliseconds);

uint32_t CycloneStratix_ReadUserCode(rtl::IJTagChannel* JtagChannel, int32_t JTagIndex);
uint32_t MAX_ReadUserCode(rtl::IJTagChannel* JtagChannel, int32_t JTagIndex);
// The configuration-done bit, read through the bit-level channel; 0 without one or for an unknown device.
bool CycloneStratix_StatusBit(const std::string& BaseName, rtl::IJTagChannel* JtagChannel, int32_t JTagIndex);
rtl::TDeviceState CycloneStratix_GetDeviceState(const std::string& BaseName, rtl::IJTagChannel* JtagChannel,
                                                int32_t JTagIndex);
bool CycloneStratix_ResetDevice(const std::string& BaseName, rtl::IJTagChannel* JtagChannel, int32_t JTagIndex);
// Passive-serial configuration with the file's bytes; the bits of the file, 0 when nothing was sent.
int32_t CycloneStratix_Program(rtl::IOrlixDriver* OrlixDriver, const std::string& Filename,
                               rtl::IJTagChannel* JtagChannel, int32_t JTagIndex);
bool MAX_ResetDevice(rtl::IOrlixDriver* OrlixDriver, const std::string& BaseName, rtl::IJTagChannel* JtagChannel,
                     int32_t JTagIndex);
bool MAX2_ResetDevice(rtl::IOrlixDriver* OrlixDriver, const std::string& BaseName, rtl::IJTagChannel* JtagChannel,
                      int32_t JTagIndex);
// A serial-vector file played into the device: the bits shifted, 0 after an error box.
int32_t MAX_Program(rtl::IOrlixDriver* OrlixDriver, const std::string& Filename, rtl::IJTagChannel* JtagChannel,
                    int32_t JTagIndex);
int32_t MAX2_Program(rtl::IOrlixDriver* OrlixDriver, const std::string& Filename, rtl::IJTagChannel* JtagChannel,
                     int32_t JTagIndex);

class TFlowStage_Altera_Abstract : public TFlowStage_VendorProcess {
  QL_DECLARE_CLASS(TFlowStage_Altera_Abstract)
 public:
  TFlowStage_Altera_Abstract(std::string AInputExt, std::string AOutputExt, const std::string& AReportExts,
                             std::string AName, std::string ACaption, std::string ADescription,
                             const std::string& AnApplicationName, rtl::IOrlixDriver* ADriver);
  std::string ReplaceLine(const std::string& ALine) override;
  std::string ToolsPlace() override { return rtl::AlteraToolsPlace(); }

  // The accepted Quartus version, empty when none is.
  std::string QuartusVersion;
  bool PLDFlow = false;
  // Quartus 3 to 5 name their files differently.
  bool OldQuartus() const;
  std::string ProjectFileExtension() const;
  // The Quartus project's name: the base path's file name without extension.
  std::string ProjectName();
  // The base path without its extension.
  std::string BaseWithoutExt();
  // The host's synthesizer is Quartus itself (never without a project).
  bool QuartusSynthesizes();
};

class TFlowStage_Altera_MakeScriptFile : public TFlowStage_Altera_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Altera_MakeScriptFile)
 public:
  TFlowStage_Altera_MakeScriptFile(rtl::IOrlixDriver* ADriver, bool APLDFlow);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Quartus.xml"; }
  std::string ConstraintsFile_Merged() override { return BaseWithoutExt() + "_UserConstraints" + ".TCL"; }

 protected:
  std::string DoInputDescription() override { return {}; }
  std::string DoOutputDescription() override;
  bool DoOutputExists() override;
  TDateTime DoOutputTime() override { return FileTimeOrZero(OutputFile()); }
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Altera_QuartusMap : public TFlowStage_Altera_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Altera_QuartusMap)
 public:
  explicit TFlowStage_Altera_QuartusMap(rtl::IOrlixDriver* ADriver);
  std::vector<std::string> Arguments() override { return {ProjectName()}; }

 protected:
  bool DoUpdateFlowState() override;
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Altera_QuartusFit : public TFlowStage_Altera_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Altera_QuartusFit)
 public:
  explicit TFlowStage_Altera_QuartusFit(rtl::IOrlixDriver* ADriver);
  std::vector<std::string> Arguments() override { return {ProjectName()}; }

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Altera_QuartusTan : public TFlowStage_Altera_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Altera_QuartusTan)
 public:
  TFlowStage_Altera_QuartusTan(rtl::IOrlixDriver* ADriver, TFlowStage_Altera_MakeScriptFile* AScriptStage);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Quartus_Tan.xml"; }
  std::vector<std::string> Arguments() override;
  // The TimeQuest analyser: for ArriaGX devices, or when the project script asks for it.
  bool UsesTimeQuest();
  TFlowStage_Altera_MakeScriptFile* ScriptStage;  // of the same flow, which keeps it alive

 protected:
  bool DoCanRun() override;
  void DoProjectChanged(const std::string& AProjectPath) override;
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Altera_QuartusAsm : public TFlowStage_Altera_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Altera_QuartusAsm)
 public:
  explicit TFlowStage_Altera_QuartusAsm(rtl::IOrlixDriver* ADriver);
  std::vector<std::string> Arguments() override { return {ProjectName()}; }
};

class TFlowStage_Altera_GeneratePofFile : public TFlowStage_Altera_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Altera_GeneratePofFile)
 public:
  explicit TFlowStage_Altera_GeneratePofFile(rtl::IOrlixDriver* ADriver);
  std::vector<std::string> Arguments() override { return {"-f", InputFile()}; }
};

class TFlowStage_Altera_QuartusSVF : public TFlowStage_Altera_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Altera_QuartusSVF)
 public:
  explicit TFlowStage_Altera_QuartusSVF(rtl::IOrlixDriver* ADriver);
  std::vector<std::string> Arguments() override { return {ProjectName()}; }

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;

 private:
  bool ConvertProgrammingFile();
};

class TProcessFlow_AlteraFPGA : public TProcessFlowCategory {
  QL_DECLARE_CLASS(TProcessFlow_AlteraFPGA)
 public:
  explicit TProcessFlow_AlteraFPGA(rtl::IOrlixDriver* ADriver);
};

class TProcessFlow_AlteraCPLD : public TProcessFlowCategory {
  QL_DECLARE_CLASS(TProcessFlow_AlteraCPLD)
 public:
  explicit TProcessFlow_AlteraCPLD(rtl::IOrlixDriver* ADriver);
};

}  // namespace fpga
