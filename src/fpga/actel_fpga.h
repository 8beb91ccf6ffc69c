#pragma once
// The Actel flows: every stage runs the "designer" tool in batch mode with a Tcl script written from its
// option set. A stage's output is a marker file written after a good run (the tool's own output is the
// ACTEL output file); a project folder with a blank is refused, since the tools cannot work in one.

#include <string>

#include "fpga/vendor_process.h"
#include "rtl/tool_locators.h"

namespace fpga {

// The design states, by index: the designer's states a stage's script checks for.
extern const char* const cActelDesignStates[7];

// Copies the core's database file of the family from the host's EDIF library into the target folder; the
// copy's name, or empty when the library has no such file.
std::string CopyCoreMP7File(const std::string& ATargetFolder, const std::string& AFamilyName,
                            const std::string& ABaseName);

// The EDIF updater of the installation's System folder, loaded on first use until the library shuts down.
bool LoadPennick();
void UnloadPennick();
// The updater's answer for (folder, comma-separated EDIF files, top-level file); False when not loaded.
bool UpdateEDIFForACTELFlavor(const std::string& Folder, const std::string& Files, const std::string& TopFile);

class TFlowStage_ACTEL_VendorProcess : public TFlowStage_VendorProcess {
  QL_DECLARE_CLASS(TFlowStage_ACTEL_VendorProcess)
 public:
  TFlowStage_ACTEL_VendorProcess(std::string AInputExt, std::string AOutputExt, const std::string& AReportExts,
                                 std::string AName, std::string ACaption, std::string ADescription,
                                 std::string AnApplicationName, std::string AnApplicationPath,
                                 rtl::IOrlixDriver* ADriver);
  std::string ScriptName;
  uint8_t DesignStateA = 0, DesignStateB = 0;
  std::string DefaultOptionsFile;

  std::string DefaultOptionsFileName() override { return DefaultOptionsFile; }
  std::string ReplaceLine(const std::string& ALine) override;
  std::string ToolsPlace() override { return rtl::ACTELToolsPlace(); }
  // The marker that stands for the stage's output.
  std::string OutputFile() override;
  virtual bool PostProcess() { return true; }
  virtual bool StagePostProcess() { return true; }
  virtual std::string ACTELInputFile();
  virtual std::string ACTELOutputFile();
  // The designer's name of the driver's family ("PA" when the family does not say).
  std::string DesignerFamilyName();
  std::string BaseWithoutExt();

 protected:
  // Names the marker file of the stage: base + "_" + marker + ".out".
  std::string Marker;
  std::string DoInputDescription() override;
  std::string DoOutputDescription() override;
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_ACTEL_TranslateDesign : public TFlowStage_ACTEL_VendorProcess {
  QL_DECLARE_CLASS(TFlowStage_ACTEL_TranslateDesign)
 public:
  TFlowStage_ACTEL_TranslateDesign(rtl::IOrlixDriver* ADriver, const std::string& APath, const std::string& OutputExt);

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_ACTEL_MapDesign : public TFlowStage_ACTEL_VendorProcess {
  QL_DECLARE_CLASS(TFlowStage_ACTEL_MapDesign)
 public:
  TFlowStage_ACTEL_MapDesign(rtl::IOrlixDriver* ADriver, const std::string& APath, const std::string& OutputExt);
  bool PostProcess() override;

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_ACTEL_FitDesign : public TFlowStage_ACTEL_VendorProcess {
  QL_DECLARE_CLASS(TFlowStage_ACTEL_FitDesign)
 public:
  TFlowStage_ACTEL_FitDesign(rtl::IOrlixDriver* ADriver, const std::string& APath, const std::string& OutputExt);
  std::string ACTELOutputFile() override;
};

class TFlowStage_ACTEL_TimingRpt : public TFlowStage_ACTEL_VendorProcess {
  QL_DECLARE_CLASS(TFlowStage_ACTEL_TimingRpt)
 public:
  TFlowStage_ACTEL_TimingRpt(rtl::IOrlixDriver* ADriver, const std::string& APath, const std::string& OutputExt);
  std::string ACTELOutputFile() override;

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_ACTEL_CreateSTAPLFile : public TFlowStage_ACTEL_VendorProcess {
  QL_DECLARE_CLASS(TFlowStage_ACTEL_CreateSTAPLFile)
 public:
  TFlowStage_ACTEL_CreateSTAPLFile(rtl::IOrlixDriver* ADriver, const std::string& APath, const std::string& OutputExt);
  std::string InitSvn = "false", EfcFileName, NvmInstName;
  std::string ReplaceLine(const std::string& ALine) override;
  bool PostProcess() override;
  bool StagePostProcess() override;

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;

 private:
  TFlowRunResult MakeDataFile();
};

class TProcessFlow_ACTEL_ProASICPlus : public TProcessFlowCategory {
  QL_DECLARE_CLASS(TProcessFlow_ACTEL_ProASICPlus)
 public:
  explicit TProcessFlow_ACTEL_ProASICPlus(rtl::IOrlixDriver* ADriver);
  std::string DesignerPath;
};

class TProcessFlow_ACTELFPGA : public TProcessFlowCategory {
  QL_DECLARE_CLASS(TProcessFlow_ACTELFPGA)
 public:
  explicit TProcessFlow_ACTELFPGA(rtl::IOrlixDriver* ADriver);
  std::string DesignerPath;
};

class TProcessFlow_ACTELCPLD : public TProcessFlowCategory {
  QL_DECLARE_CLASS(TProcessFlow_ACTELCPLD)
 public:
  explicit TProcessFlow_ACTELCPLD(rtl::IOrlixDriver* ADriver);
};

}  // namespace fpga
