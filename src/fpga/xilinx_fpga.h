#pragma once
// The Xilinx ISE flows: an FPGA flow (translate, map, place and route, timing analysis, bit file, PROM file)
// and a CPLD flow (translate, fit, JEDEC file, serial-vector file), each stage one ISE command-line tool.

#include <string>

#include "fpga/vendor_process.h"
#include "rtl/tool_locators.h"

namespace fpga {

// The family name the ISE project file knows: CoolRunner parts go by their short names.
std::string GetInternalXilinxFamilyName(const std::string& AFamily);

class TFlowStage_Xilinx_Abstract : public TFlowStage_VendorProcess {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_Abstract)
 public:
  // The tool is looked up in the ISE installation by ApplicationName.
  TFlowStage_Xilinx_Abstract(std::string AInputExt, std::string AOutputExt, const std::string& AReportExts,
                             std::string AName, std::string ACaption, std::string ADescription,
                             const std::string& AnApplicationName, rtl::IOrlixDriver* ADriver);
  bool ShouldIgnoreLine(const std::string& ALine) override;
  std::string ReplaceLine(const std::string& ALine) override;
  virtual std::string ConstraintParameters() { return {}; }
  std::string ToolsPlace() override { return rtl::XilinxToolsPlace(); }

  // The device's name as the FPGA tools (by tool version) and the CPLD tools want it; empty without a driver.
  std::string FPGADeviceName();
  std::string CPLDDeviceName();
  // The base path without its extension.
  std::string BaseWithoutExt();

 protected:
  // A path as one word of the line ReplaceLine fills: a literal argument in the parameters, else in double
  // quotes.
  std::string PathWord(const std::string& Path);
};

class TFlowStage_Xilinx_Build : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_Build)
 public:
  explicit TFlowStage_Xilinx_Build(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_NGBuild.xml"; }
  void LoadProjectOptions() override;
  std::string ConstraintParameters() override;
  // The ISE project file's lines.
  std::vector<std::string> ProjectFileLines();

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Xilinx_Fit : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_Fit)
 public:
  explicit TFlowStage_Xilinx_Fit(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_CPLDFit.xml"; }
};

class TFlowStage_Xilinx_MakeJedec : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_MakeJedec)
 public:
  explicit TFlowStage_Xilinx_MakeJedec(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override;
};

class TFlowStage_Xilinx_Map : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_Map)
 public:
  explicit TFlowStage_Xilinx_Map(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_MAP.xml"; }
  std::string OutputFile() override { return BaseWithoutExt() + "_map.ncd"; }

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Xilinx_PlaceAndRoute : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_PlaceAndRoute)
 public:
  explicit TFlowStage_Xilinx_PlaceAndRoute(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_PAR.xml"; }
  std::string InputFile() override { return BaseWithoutExt() + "_map.ncd"; }
  std::string ConstraintParameters() override;
};

class TFlowStage_Xilinx_Trace : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_Trace)
 public:
  explicit TFlowStage_Xilinx_Trace(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_Trace.xml"; }
  std::string InputFile() override { return BaseWithoutExt() + ".ncd"; }
  std::string ConstraintParameters() override;

 protected:
  bool DoCanRun() override;
  void DoProjectChanged(const std::string& AProjectPath) override;
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Xilinx_GenerateProgrammingFile : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_GenerateProgrammingFile)
 public:
  explicit TFlowStage_Xilinx_GenerateProgrammingFile(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_Bitgen.xml"; }
  std::string OutputFile() override;
  std::string GetUserID() override { return "0xFFFFFFFF"; }
  // The output file of the run under way; empty outside a run.
  std::string BitFileOverride;

 protected:
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Xilinx_GeneratePromFile : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_GeneratePromFile)
 public:
  explicit TFlowStage_Xilinx_GeneratePromFile(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_PROM.xml"; }
  std::string InputFile() override { return BaseWithoutExt() + "_cclk.bit"; }
  std::string OutputFile() override;
  // A PROM file is made when a PROM is chosen, or a PROM size was stored with the project.
  bool GenerationOn();

 protected:
  bool DoCanRun() override;
  bool DoUpdateFlowState() override;
  void DoProjectChanged(const std::string& AProjectPath) override;
  TFlowRunResult ExecuteStage(IProcessFlowRunner* Runner) override;
};

class TFlowStage_Xilinx_GenerateSerialVectorFile : public TFlowStage_Xilinx_Abstract {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_GenerateSerialVectorFile)
 public:
  explicit TFlowStage_Xilinx_GenerateSerialVectorFile(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_SVF.xml"; }
};

class TFlowStage_Xilinx_McsToSVF : public TFlowStage_Xilinx_GenerateSerialVectorFile {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_McsToSVF)
 public:
  using TFlowStage_Xilinx_GenerateSerialVectorFile::TFlowStage_Xilinx_GenerateSerialVectorFile;
  // The constructor, then the project's options.
  static classlib::IPtr<TFlowStage_Xilinx_McsToSVF> CreateWithOptions(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_MCS2SVF.xml"; }
  std::string InputFile() override { return BaseWithoutExt() + ".mcs"; }
};

class TFlowStage_Xilinx_MakeEraseSVF : public TFlowStage_Xilinx_GenerateSerialVectorFile {
  QL_DECLARE_CLASS(TFlowStage_Xilinx_MakeEraseSVF)
 public:
  using TFlowStage_Xilinx_GenerateSerialVectorFile::TFlowStage_Xilinx_GenerateSerialVectorFile;
  static classlib::IPtr<TFlowStage_Xilinx_MakeEraseSVF> CreateWithOptions(rtl::IOrlixDriver* ADriver);
  std::string DefaultOptionsFileName() override { return "DefaultOptions_Xilinx_EraseSVF.xml"; }
  std::string InputFile() override { return BaseWithoutExt() + ".xyz"; }
};

class TProcessFlow_XilinxFPGA : public TProcessFlowCategory {
  QL_DECLARE_CLASS(TProcessFlow_XilinxFPGA)
 public:
  explicit TProcessFlow_XilinxFPGA(rtl::IOrlixDriver* ADriver);
};

class TProcessFlow_XilinxCPLD : public TProcessFlowCategory {
  QL_DECLARE_CLASS(TProcessFlow_XilinxCPLD)
 public:
  explicit TProcessFlow_XilinxCPLD(rtl::IOrlixDriver* ADriver);
};

}  // namespace fpga
