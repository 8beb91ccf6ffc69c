#pragma once
// The interfaces of the host's sibling modules as far as the module calls them. Same calling form and
// declaration scheme as host_interfaces.h; the interface table is device_interfaces.def.

#include <cstdint>
#include <string>

#include "rtl/host_interfaces.h"

namespace rtl {

// The TAP controller states of IEEE 1149.1 in the order the device chain reports them.
enum TTapState : int32_t {
  TapState_Undefined, TEST_LOGIC_RESET, RUN_TEST_IDLE, SELECT_DR, CAPTURE_DR, SHIFT_DR, EXIT1_DR, PAUSE_DR,
  EXIT2_DR, UPDATE_DR, SELECT_IR, CAPTURE_IR, SHIFT_IR, EXIT1_IR, PAUSE_IR, EXIT2_IR, UPDATE_IR
};

class IProject;

enum TDeviceState : int32_t { eDeviceState_Unknown, eDeviceState_Reset, eDeviceState_Programmed };

// A programmable-logic flow node's last run and its up-to-date state.
enum TFlowRunResult : int32_t { eFlowRun_DidNotRun, eFlowRun_Cancelled, eFlowRun_Failure, eFlowRun_Success };
enum TProcessFlowState : int32_t { eFlowState_UpToDate, eFlowState_OutOfDate, eFlowState_Missing, eFlowState_None };

// The I/O standards the device library knows, indexing its tables of display and parameter names
// (IOStandardDisplayName, IOStandardParamName in device_io_standards.h).
enum TDeviceIOStandardType : int32_t {
  eIOStandard_LVTTL, eIOStandard_LVCMOS33, eIOStandard_LVCMOS25, eIOStandard_LVCMOS18, eIOStandard_LVCMOS15,
  eIOStandard_PCI33_3, eIOStandard_GTL, eIOStandard_HSTL_I, eIOStandard_SSTL2_I, eIOStandard_SSTL3_I,
  eIOStandard_LVDS_25, eIOStandard_LVPECL_25
};

}  // namespace rtl

// clang-format off
// Texts of a device, shared by drivers and devices.
#define QL_IDeviceInformation_METHODS(M) \
  M(GetDeviceIdCode, (std::string& Result)) \
  M(GetDeviceName, (std::string& Result)) \
  M(GetDeviceDescription, (std::string& Result)) \
  M(GetFamilyName, (std::string& Result)) \
  M(GetBaseName, (std::string& Result)) \
  M(GetPackageId, (std::string& Result)) \
  M(GetPackageName, (std::string& Result)) \
  M(GetSpeedGradeId, (std::string& Result)) \
  M(GetSpeedGradeName, (std::string& Result)) \
  M(GetVendorName, (std::string& Result)) \
  M(GetDeviceDisplayName, (std::string& Result)) \
  M(GetDownloadFileExtensions, (std::string& Result))

// Supports answers whether the driver handles a kind of device ("FPGA", "CPLD", ...).
#define QL_IOrlixDriver_METHODS(M) \
  M(Supports, (const std::string& AKind, bool& Result)) \
  M(GetOrlixDevice, (IPtr<IOrlixDevice>& Result)) \
  M(GetDriverDeviceState, (int32_t& Result)) \
  M(GetDeviceParameter, (const std::string& AName, std::string& Result))

#define QL_IOrlixDevice_METHODS(M) \
  M(GetIdCode, (uint32_t& Result)) \
  M(ResetDevice, (bool& Result)) \
  M(GetDeviceState, (int32_t& Result)) \
  M(ProgramDevice, (const std::string& AFileName, int32_t& Result)) \
  M(JTagIndex, (int32_t& Result)) \
  M(OrlixDriver, (IPtr<IOrlixDriver>& Result)) \
  M(JTagChannel, (IPtr<IJTagChannel>& Result))

// Bit strings are texts of "0" and "1", most significant bit first; their last character is shifted first
// and a captured string is laid out the same way. Shifts from SHIFT-DR/SHIFT-IR end in EXIT1; the other
// devices of the chain sit in BYPASS. A call from a state it does not allow fails.
#define QL_IDeviceChannel_METHODS(M) \
  M(OpenChannel, (bool& Result)) \
  M(CloseChannel, ())

#define QL_IJTagDevice_METHODS(M) \
  M(GetInstructionLength, (int32_t& Result)) \
  M(GetIdCode, (uint32_t& Result))

#define QL_IJTagChannel_METHODS(M) \
  M(GetStringForDevicesOnChain, (std::string& Result)) \
  M(GetDeviceCount, (int32_t& Result)) \
  M(GetDevice, (int32_t AIndex, IPtr<IJTagDevice>& Result)) \
  M(FlushJTAGBuffer, ()) \
  M(ShiftDR_String_In, (const std::string& ABits, int32_t ADeviceIndex)) \
  M(ShiftDR_String_InOut, (const std::string& ABits, int32_t ADeviceIndex, std::string& Result)) \
  M(ShiftIR_String_In, (const std::string& ABits, int32_t ADeviceIndex)) \
  M(ShiftIR_Word_In, (uint32_t AInstruction, int32_t ADeviceIndex)) \
  M(LoadDR_InOut, (uint32_t AData, int32_t ABitCount, int32_t ADeviceIndex, uint32_t& Result)) \
  M(LoadIR_In, (uint32_t AInstruction, int32_t ADeviceIndex)) \
  M(LoadIR_InOut, (uint32_t AInstruction, int32_t ADeviceIndex, uint32_t& Result)) \
  M(CurrentTapState, (TTapState& Result)) \
  M(MoveFromStateToState, (TTapState AFrom, TTapState ATo)) \
  M(ForceToState, (TTapState AState)) \
  M(NextState, (bool ATMS)) \
  M(ResetTAP, ()) \
  M(Shift_Word_In, (uint32_t AData, int32_t ABitCount, int32_t AFlags)) \
  M(Shift_Word_InOut, (uint32_t AData, int32_t AWordCount, int32_t AFlags, uint32_t& Result)) \
  M(Shift_String_In, (const std::string& ABits, int32_t AFlags))

// Pin levels: SetTCK/SetTDI/SetTMS prepare, Write drives them as one step, Read samples TDO for GetTDO.
#define QL_IBitLevelJTagChannel_METHODS(M) \
  M(SetTCK, (bool AValue)) \
  M(SetTDI, (bool AValue)) \
  M(SetTMS, (bool AValue)) \
  M(GetTDO, (bool& Result)) \
  M(Write, ()) \
  M(Read, ())

// GetDevice hands out a device that the caller gives back with ReleaseDevice. The catalogue: a category
// ("PROC", "SPROC") to its comma-separated device groups, a group to its comma-separated device names, and
// a device name to its texts (AFound False when the manager has no information on it).
#define QL_IDeviceManager_METHODS(M) \
  M(GetDevice, (const std::string& ALibraryReference, IPtr<IOrlixDevice>& Result)) \
  M(ReleaseDevice, (IOrlixDevice* ADevice)) \
  M(CompareIdCodes, (uint32_t AIdCodeA, uint32_t AIdCodeB, bool& Result)) \
  M(GetCategoryGroupNames, (const std::string& ACategory, std::string& Result)) \
  M(GetGroupDeviceNames, (const std::string& AGroup, std::string& Result)) \
  M(FindDeviceInformation, (const std::string& ADeviceName, std::string& AText1, std::string& AVendor, \
                            std::string& AFamily, std::string& ADisplayName, std::string& AText5, \
                            int32_t& AValue1, int32_t& AValue2, bool& AFound))

// A processor driver's toolchain: its name and the target text within it.
#define QL_IDeviceProcessorInformation_METHODS(M) \
  M(GetDeviceProcessorToolChainTargetString, (std::string& Result)) \
  M(GetDeviceProcessorToolChainString, (std::string& Result))

#define QL_IDriverManager_METHODS(M) \
  M(GetDeviceInterface, (const std::string& ADeviceName, IPtr<IOrlixDevice>& Result))

#define QL_IConfiguratorManager_METHODS(M) \
  M(GetConfigurator, (const std::string& AConfiguratorName, IPtr<IInterface>& Result))

// AParameters is the component's parameter string.
#define QL_IOrlixDeviceConfigurator_METHODS(M) \
  M(GetDeviceName, (const std::string& AParameters, std::string& Result))

#define QL_ISch_Component_METHODS(M) \
  M(GetState_ConfiguratorName, (std::string& Result)) \
  M(GetParameters, (std::string& Result)) \
  M(GetState_DesignItemId, (std::string& Result))

// ProcessFlowRunner: the workbench's runner of programmable-logic flows (nil when it has none).
#define QL_IOrlixWorkbench_METHODS(M) \
  M(GetOrlixPortCount, (int32_t& Result)) \
  M(GetOrlixPort, (int32_t Index, IPtr<IOrlixPort>& Result)) \
  M(ProcessFlowRunner, (IPtr<IProcessFlowRunner>& Result))

// A pin's I/O standard: its names and the slew rates and drive strengths it offers (indexes from 0).
#define QL_IDeviceIOStandard_METHODS(M) \
  M(GetDisplayName, (std::string& Result)) \
  M(GetParamName, (std::string& Result)) \
  M(GetSlewCount, (int32_t& Result)) \
  M(GetSlewValue, (int32_t Index, std::string& Result)) \
  M(GetDriveCount, (int32_t& Result)) \
  M(GetDriveStrength, (int32_t Index, std::string& Result))

// A pin of a programmable-logic device: its number and bank, what kind of pin it is, the I/O standards it
// takes and its place in a differential pair.
#define QL_IDevicePin_METHODS(M) \
  M(GetPinNumber, (std::string& Result)) \
  M(GetIOBank, (std::string& Result)) \
  M(GetIsIOPin, (bool& Result)) \
  M(GetIsCLKPin, (bool& Result)) \
  M(GetIsVREFPin, (bool& Result)) \
  M(GetIsSpecialPin, (bool& Result)) \
  M(GetIOStandardCount, (int32_t& Result)) \
  M(GetIOStandard, (int32_t Index, IPtr<IDeviceIOStandard>& Result)) \
  M(GetIsInputOnlyPin, (bool& Result)) \
  M(GetIsDCIP_Pin, (bool& Result)) \
  M(GetIsDCIN_Pin, (bool& Result)) \
  M(GetIsDiffP_Pin, (bool& Result)) \
  M(GetIsDiffN_Pin, (bool& Result)) \
  M(GetIsHDiffP_Pin, (bool& Result)) \
  M(GetIsHDiffN_Pin, (bool& Result)) \
  M(GetIsTransmitDiffPin, (bool& Result)) \
  M(GetIsReceiveDiffPin, (bool& Result)) \
  M(GetIsClkDiffP_Pin, (bool& Result)) \
  M(GetIsClkDiffN_Pin, (bool& Result)) \
  M(GetIsDLLPin, (bool& Result)) \
  M(GetDifferentialId, (std::string& Result)) \
  M(GetClkDifferentialId, (std::string& Result)) \
  M(GetUniqueDifferentialID, (std::string& Result)) \
  M(GetIsPosPinOfDiffPair, (bool& Result)) \
  M(GetIsNegPinOfDiffPair, (bool& Result))

// The host's runner of a flow (also the session of a build command). Times are TDateTime day counts.
#define QL_IProcessFlowRunner_METHODS(M) \
  M(FlowStageStarting, (IProcessFlow* AStage)) \
  M(RunStarted, ()) \
  M(RunEnded, ()) \
  M(AddSummaryLine, (const std::string& ASection, const std::string& AKey, const std::string& AValue, \
    const std::string& AReportPath)) \
  M(GetCurrentHardDevice, (IPtr<IInterface>& Result)) \
  M(FlowRunning, (bool& Result))

// The project's current synthesizer by name, and the extension (without its dot) of what it makes of a
// configuration.
#define QL_IVHDLSynthesizer_METHODS(M) \
  M(VHDL_GetCurrentSynthesizer, (IProject* AProject, std::string& Result)) \
  M(VHDL_GetOutputFileExtension, (IProject* AProject, const std::string& AConfiguration, std::string& Result))

// The host's device data per family; the device manager answers this interface too.
#define QL_IDeviceFamilyManager_METHODS(M) \
  M(GetFamily, (const std::string& AFamilyName, IPtr<IDeviceFamily>& Result))

// Keys of a device family ("NameUsedByVendor", "SVFSpeed", "ND_ProgramBitsToIgnore", ...). A key that is
// not valid for the kind asked reads as empty, False or 0.
#define QL_IDeviceFamily_METHODS(M) \
  M(GetStringValueByKey, (const std::string& AKey, std::string& Result)) \
  M(GetBooleanValueByKey, (const std::string& AKey, bool& Result)) \
  M(GetIntegerValueByKey, (const std::string& AKey, int32_t& Result)) \
  M(IsKeyValidForString, (const std::string& AKey, bool& Result)) \
  M(IsKeyValidForInteger, (const std::string& AKey, bool& Result))

// A device of the chain as a project sees it (the flow runner's hard device may be one; a port's soft
// devices are), with the core it holds (nil when none).
#define QL_IDeviceLink_METHODS(M) \
  M(GetOrlixDevice, (IPtr<IOrlixDevice>& Result)) \
  M(GetProject, (IPtr<IProject>& Result)) \
  M(GetConfiguration, (std::string& Result)) \
  M(GetOrlixCore, (IPtr<IOrlixCore>& Result))

#define QL_IOrlixCore_METHODS(M) \
  M(GetComponentDesignator, (std::string& Result)) \
  M(GetLibraryReference, (std::string& Result))

#define QL_IOrlixPort_METHODS(M) \
  M(GetSoftDeviceCount, (int32_t& Result)) \
  M(GetSoftDevice, (int32_t Index, IPtr<IDeviceLink>& Result))

#define QL_IProcessFlow_METHODS(M) \
  M(StageName, (std::string& Result)) \
  M(StageCaption, (std::string& Result)) \
  M(StageDescription, (std::string& Result)) \
  M(InputDescription, (std::string& Result)) \
  M(OutputDescription, (std::string& Result)) \
  M(CanRun, (bool& Result)) \
  M(IsCategory, (bool& Result)) \
  M(Run, (IProcessFlowRunner* ARunner, TFlowRunResult& Result)) \
  M(RunIfOutOfDate, (IProcessFlowRunner* ARunner, TFlowRunResult& Result)) \
  M(RunAll, (IProcessFlowRunner* ARunner, TFlowRunResult& Result)) \
  M(RunWholeStage, (IProcessFlowRunner* ARunner, TFlowRunResult& Result)) \
  M(Stop, ()) \
  M(UpdateFlowState, (bool& Result)) \
  M(FlowState, (TProcessFlowState& Result)) \
  M(IsRunning, (bool& Result)) \
  M(RunningStage, (IPtr<IProcessFlow>& Result)) \
  M(LastRunResult, (TFlowRunResult& Result)) \
  M(ClearLastRunResult, ()) \
  M(ProjectChanged, (const std::string& AProjectPath)) \
  M(SetBasePath, (const std::string& aPath)) \
  M(GetBasePath, (std::string& Result)) \
  M(CanEditProperties, (bool& Result)) \
  M(EditProperties, ()) \
  M(ReportCount, (int32_t& Result)) \
  M(ReportPath, (int32_t AIndex, std::string& Result)) \
  M(GetParentStage, (IPtr<IProcessFlow>& Result)) \
  M(SetParentStage, (IProcessFlow* AStage)) \
  M(GetChildStageCount, (int32_t& Result)) \
  M(GetChildStage, (int32_t AIndex, IPtr<IProcessFlow>& Result)) \
  M(ClearChildren, ()) \
  M(AddChildStage, (IProcessFlow* AStage)) \
  M(GetDependenciesCount, (int32_t& Result)) \
  M(GetDependency, (int32_t AIndex, IPtr<IProcessFlow>& Result)) \
  M(ClearDependencies, ()) \
  M(AddDependency, (IProcessFlow* AStage))

#define QL_IProcessFlow_Internal_METHODS(M) \
  M(RunFlow, (bool ForceThis, bool ForceChildren, bool ForceDependencies, IProcessFlowRunner* Runner, \
    TFlowRunResult& Result)) \
  M(BeginRunAtRoot, ()) \
  M(EndRunAtRoot, ()) \
  M(ResetRunState, ()) \
  M(FinishRun, ()) \
  M(SetLastRunResult, (TFlowRunResult AResult)) \
  M(OutputExists, (bool& Result)) \
  M(OutputTime, (double& Result)) \
  M(RunDependencies, (bool ForceDependencies, IProcessFlowRunner* Runner, TFlowRunResult& Result)) \
  M(DependenciesAvailable, (bool& Result)) \
  M(LatestInputTime, (double& Result)) \
  M(DependenciesUpToDate, (bool& Result))
// clang-format on

#define QL_INTERFACE_TABLE "rtl/device_interfaces.def"
#include "rtl/declare_interfaces.inc"
#undef QL_INTERFACE_TABLE
