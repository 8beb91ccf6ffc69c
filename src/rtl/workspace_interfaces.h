/*
 * Declares the vocabulary shared with the host workspace: enums with a fixed 32-bit
 * representation, and method lists from which the interfaces are generated. A list is a macro
 * taking another macro M and applying it to one entry per method, a name and a parenthesised
 * parameter list. The lists are only text until declare_interfaces.inc is included at the end with
 * QL_INTERFACE_TABLE naming the table, so they may mention one another's interfaces freely and
 * stand outside the namespace. Results come back through reference parameters, while the HRESULT
 * carries the status that callers hand to OleCheck. Enum values and list order are part of the
 * agreement with the host, so changing either needs the same change on its side.
 */
#pragma once
// The design-data interfaces of the host workspace (workspace, projects, documents, parameters, variants,
// option storage, messages panel) and the enumerations they use. Same calling form and declaration scheme
// as host_interfaces.h; the interface table is workspace_interfaces.def. IDMObject's methods are inherited
// by every interface whose parent it is.

#include <cstdint>
#include <string>

#include "rtl/host_interfaces.h"

namespace rtl {

// Numbered from 0 in the order of cFlowStateTexts, so eState_Missing (3) goes with "File is
// Missing". A state added in the middle would shift the texts of those after it.
enum TFlowState : int32_t {
  eState_UpToDate, eState_OutOfDate, eState_Failed, eState_Missing, eState_Running, eState_None
};
// eComponentKind_Standard_NoBOM is 5 and stands apart from eComponentKind_Standard at 0, so
// related kinds are not neighbours. Test for them by name and not by a numeric range.
enum TComponentKind : int32_t {
  eComponentKind_Standard, eComponentKind_Mechanical, eComponentKind_Graphical, eComponentKind_NetTie_BOM,
  eComponentKind_NetTie_NoBOM, eComponentKind_Standard_NoBOM
};
// eDatabaseType_Other is last with the value 4. Putting a new type before it would renumber it,
// and with it any number already stored or passed as Other.
enum TDatabaseType : int32_t {
  eDatabaseType_SQLServer, eDatabaseType_Access, eDatabaseType_MySQL, eDatabaseType_Oracle,
  eDatabaseType_Other
};
// Read and set on a project through DM_HierarchyMode and DM_SetHierarchyMode.
// DM_HierarchyModeForCompile reports a mode of the same type separately, so the two getters should
// not be used in place of one another.
enum TFlattenMode : int32_t {
  eFlatten_Smart, eFlatten_Flat, eFlatten_Hierarchical, eFlatten_Global
};
// eVariation_None is 0, so a value-initialised kind means no variation.
enum TVariationKind : int32_t {
  eVariation_None, eVariation_NotFitted, eVariation_Alternate
};
// These are the numbers GetVariantGraphicsFromString returns as a plain int32_t: "Red Cross" gives
// 0 and "Gray Box" gives 1. The function writes them as literals, so reordering this enum would
// not be caught by the compiler.
enum TVariantGraphics : int32_t {
  eVariantGraphics_Cross, eVariantGraphics_MeshBox
};
// The values rise from local through interface to global, 0 to 2.
enum TNetScope : int32_t {
  eScopeLocal, eScopeInterface, eScopeGlobal
};
// Lines up with cPinElectricalTexts, so eElectricHiZ (5) goes with "HiZ". The same eight, in the
// same order, open TConnectionCode, so a new pin type has to be added in both enums and in both
// text tables.
enum TPinElectrical : int32_t {
  eElectricInput, eElectricIO, eElectricOutput, eElectricOpenCollector, eElectricPassive, eElectricHiZ,
  eElectricOpenEmitter, eElectricPower
};
// The kinds are generated from the same rows as cViolationTypes, so an enumerator is also the
// index of its row there, and adding a kind means adding one row. The table is declared with 98
// entries: more rows do not compile, and fewer would leave entries at the end with a null
// Description. The declared size and the bound in ViolationType must therefore follow the number
// of rows.
enum TErrorKind : int32_t {
// Only the first argument of a row is used. The level and group are dropped unread, which lets
// this enum stand before TErrorLevel and TErrorGroup.
#define QL_VIOLATION(Kind, Description, Level, Group) Kind,
#include "rtl/violation_types.def"
};
// Two plain ordinals, compiling at 0 and flattening at 1.
enum TCompilationStage : int32_t {
  eCompilationStage_Compiling, eCompilationStage_Flattening
};
// Ordered by rising severity, and two places depend on the numbers: cErrorLevelImageIndex is
// indexed by them, and GetErrorLevelColor takes the level as an int32_t. The rows of
// violation_types.def name a level by its ending, which workspace.cpp pastes onto eErrorLevel, so
// renaming an enumerator breaks each row that uses it.
enum TErrorLevel : int32_t {
  eErrorLevelNoReport, eErrorLevelWarning, eErrorLevelError, eErrorLevelFatal
};
// Like the levels, a group is named in the violation rows by its ending alone: Misc there becomes
// eErrorGroupMisc. That one is also the group reported for a kind outside the table, so it has to
// stay even if no row uses it.
enum TErrorGroup : int32_t {
  eErrorGroupDocument, eErrorGroupComponent, eErrorGroupParameters, eErrorGroupBus, eErrorGroupNet,
  eErrorGroupMisc, eErrorGroupConstraint, eErrorGroupHarnesses, eErrorGroupHighLevelCodeSymbols
};
// Lines up with the 17 texts of cConnectionCodeTexts. Values 0 to 7 are the pin types in the order
// of TPinElectrical, 8 to 11 the ports, 12 to 15 the sheet entries and 16 is unconnected. Ports
// and sheet entries list their directions in the same order, so the two differ by 4:
// eCC_PortOutput is 9 and eCC_SheetEntryOutput is 13. Inserting a code shifts these relations and
// the texts together.
enum TConnectionCode : int32_t {
  eCC_PinInput, eCC_PinIO, eCC_PinOutput, eCC_PinOpenCollector, eCC_PinPassive, eCC_PinHiZ,
  eCC_PinOpenEmitter, eCC_PinPower, eCC_PortInput, eCC_PortOutput, eCC_PortBidirectional, eCC_PortUnspecified,
  eCC_SheetEntryInput, eCC_SheetEntryOutput, eCC_SheetEntryBidirectional, eCC_SheetEntryUnspecified,
  eCC_UnConnected
};
// Tells how the text of a parameter is meant to be read. DM_Value hands out a string whatever the
// kind, so turning it into a number or a boolean is left to the caller.
enum TParameterKind : int32_t {
  eParameterKind_String, eParameterKind_Boolean, eParameterKind_Integer, eParameterKind_Float
};
// eECO_PerformAction is 0, so a mode that is merely value-initialised asks for the action itself
// and not for one of the two checks. Set it explicitly.
enum TECO_Mode : int32_t {
  eECO_PerformAction, eECO_ValidateAction, eECO_CheckSupportForAction
};
// eModification_Unknown is 0, so a value-initialised kind names no change. The kinds are not
// grouped by what they do: removals fill 1 to 7 but turn up again further down, as
// eModification_RemoveRoom and eModification_RemovePort do, and additions are scattered likewise.
// Test for kinds by name and not by range, and add new ones at the end so that the existing
// numbers stay.
enum TModificationKind : int32_t {
  eModification_Unknown, eModification_RemoveNode, eModification_RemoveComponentClassMember,
  eModification_RemoveNetClassMember, eModification_RemoveChannelClassMember, eModification_RemoveRule,
  eModification_RemoveNet, eModification_RemoveComponent, eModification_ChangeComponentFootPrint,
  eModification_ChangeComponentComment, eModification_ChangeComponentDesignator,
  eModification_ChangeComponentKind, eModification_AnnotateComponent, eModification_AddComponent,
  eModification_ChangeNetName, eModification_AddNet, eModification_AddNode,
  eModification_RemoveComponentClass, eModification_RemoveNetClass, eModification_RemoveDifferentialPair,
  eModification_RemoveChannelClass, eModification_ChangeComponentClassName, eModification_ChangeNetClassName,
  eModification_ChangeDifferentialPairPositiveNetName, eModification_ChangeDifferentialPairNegativeNetName,
  eModification_ChangeChannelClassName, eModification_AddComponentClass, eModification_AddNetClass,
  eModification_AddDifferentialPair, eModification_AddChannelClass, eModification_AddComponentClassMember,
  eModification_AddNetClassMember, eModification_AddChannelClassMember, eModification_RemoveRoom,
  eModification_ChangeRoom, eModification_AddRoom, eModification_AddParameter, eModification_RemoveParameter,
  eModification_ChangeParameterName, eModification_ChangeParameterValue, eModification_ChangeParameterType,
  eModification_AddRule, eModification_ChangeRule, eModification_FullPartUpdate,
  eModification_UpdatePartSymbol, eModification_UpdateImplementationValues, eModification_AddImplementation,
  eModification_RemoveImplementation, eModification_UpdateCurrentImplementation, eModification_ChangePinName,
  eModification_ChangePinElectrical, eModification_ChangePortElectrical, eModification_SwapPin,
  eModification_ChangePinSwapId_Pin, eModification_AddConstraintGroup, eModification_RemoveConstraintGroup,
  eModification_AddPort, eModification_RemovePort, eModification_ChangePortName,
  eModification_ChangeComponentLibRef, eModification_ChangePin, eModification_ChangePhysicalFootPrint,
  eModification_ChangeSubPartID, eModification_ChangeLibraryReference,
  eModification_AnnotatePhysicalComponent, eModification_FullDeviceSheetUpdate,
  eModification_ChangeComponentDescription, eModification_ChangeComponentLibrary
};
// Used at two levels: a project reports its style through DM_ChannelRoomNamingStyl and a document
// through DM_ChannelRoomNamingStyle. The two method names differ in their last letter and belong
// to different interfaces.
enum TChannelRoomNamingStyle : int32_t {
  eChannelRoomNamingStyle_FlatNumericWithNames, eChannelRoomNamingStyle_FlatAlphaWithNames,
  eChannelRoomNamingStyle_NumericNamePath, eChannelRoomNamingStyle_AlphaNamePath,
  eChannelRoomNamingStyle_MixedNamePath
};
// Passed to DM_RunOpenDocumentDialog to choose what may be picked. The project-source filters are
// not one unbroken run: eFilter_ECOFiles (9) lies between eFilter_ProjectSource_ILB (8) and
// eFilter_ProjectSource_SCR (10), so a range test would take it in as well.
enum TFilterKind : int32_t {
  eFilter_All, eFilter_Documents, eFilter_Projects, eFilter_Workspaces, eFilter_ProjectSource_PCB,
  eFilter_ProjectSource_FPGA, eFilter_ProjectSource_Core, eFilter_ProjectSource_EMB,
  eFilter_ProjectSource_ILB, eFilter_ECOFiles, eFilter_ProjectSource_SCR
};
// Plain ordinals and not bit flags, so methods cannot be combined with "|": zoom (1) and select
// (2) together would give 3, which is eHighlight_Graph. A set of methods has to be built from
// shifted bits.
enum THighlightMethod : int32_t {
  eHighlight_Filter, eHighlight_Zoom, eHighlight_Select, eHighlight_Graph, eHighlight_Dim, eHighlight_Thicken,
  eHighlight_ZoomCursor
};
// Ordinals from 0 to 3, one for each part of a release. As with the highlight methods, a choice of
// several parts cannot be held by or-ing the values.
enum TReleaseDistributionPart : int32_t {
  eReleaseDistributionPart_SourceDocuments, eReleaseDistributionPart_BillOfMaterials,
  eReleaseDistributionPart_AssemblyOutputs, eReleaseDistributionPart_FabricationOutputs
};
// One number space for workspace objects of very different sorts. The project ids are contiguous,
// eIdProjectBoardLevel (4) to eIdProjectFreeDocuments (10), but the document ids are not: after
// the run from eIdDocumentGeneric (12) to eIdDocumentLogicAnalyser (32), others such as
// eIdDocumentHarnessDefinitions and eIdDocumentC follow near the end. A range check for documents
// would therefore miss some.
enum TWorkspaceObjectId : int32_t {
  eIdAbstractObject, eIdConnective, eIdConnectiveList, eIdWorkspace, eIdProjectBoardLevel, eIdProjectFPGA,
  eIdProjectCore, eIdProjectEmbedded, eIdProjectLibrary, eIdProjectScript, eIdProjectFreeDocuments,
  eIdSourceDocument, eIdDocumentGeneric, eIdDocumentSCH, eIdDocumentSCHLIB, eIdDocumentPCBLIB,
  eIdDocumentFlattened, eIdDocumentEDIF, eIdDocumentVHDL, eIdDocumentVERILOG, eIdDocumentKestalNetlist,
  eIdDocumentVRIMNetlist, eIdDocumentPCB, eIdDocumentCUPL, eIdDocumentDornekModel,
  eIdDocumentDornekSubCircuit, eIdDocumentIntegratedLib, eIdDocumentConstraints, eIdDocumentVendorConstraints,
  eIdDocumentVrimPcb, eIdDocumentVrimLib, eIdDocumentWave, eIdDocumentLogicAnalyser, eIdNet, eIdBus,
  eIdConstraint, eIdConstraintGroup, eIdPart, eIdFullComponent, eIdFullComponentInstance, eIdImplementation,
  eIdParameter, eIdSheetSymbol, eIdTextFrame, eIdComponentClass, eIdNetClass, eIdDifferentialPair,
  eIdChannelClass, eIdRule, eIdRoom, eIdPin, eIdSheetEntry, eIdNetLabel, eIdPowerObject, eIdCrossSheet,
  eIdPort, eIdDifference, eIdDifferenceManager, eIdModification, eIdChangeManager, eIdViolation,
  eIdViolationManager, eIdComponentMapManager, eIdVariantManager, eIdVHDLEntity, eIdConfiguration,
  eIdDirective, eIdSpatialLine, eIdSpatialAnalyser, eIdSpatialCompileMask, eIdReaderSCH, eIdReaderSCHLIB,
  eIdReaderPCBLIB, eIdReaderEDIF, eIdReaderCUPL, eIdReaderScript, eIdReaderVHDL, eIdReaderVerific,
  eIdReaderKestalNetlist, eIdReaderVRIMNetlist, eIdReaderPCB, eIdReaderDornekLib, eIdCamOutputDoc, eIdCamView,
  eIdCamJob, eIdGeneratedPage, eIdPrintView, eIdPrinterJob, eIdPrinter, eIdSignalManager, eIdSignal,
  eIdSignalNode, eIdSignalLink, eIdSubNet, eIdEntityPort, eIdInstancePort, eIdInstance, eIdExternalObject,
  eIdHashedSCHObject, eIdHashedPCBObject, eIdPCBInstance, eIdConnector, eIdConnection, eIdConnectorMap,
  eIdMemoryConfiguration, eIdDocumentPellivar, eIdDocumentHarnessDefinitions, eIdHarnessDefinition, eIdPlugIn,
  eIdDocumentSimData, eIdDocumentC, eIdDocumentH, eIdHighLevelCodeSymbol, eIdSpatialBlanket
};
// Numbered differently from TPinElectrical, so the two must be mapped and not cast. A pin of type
// eElectricIO is 1, which here is eSignalInput, and eElectricInput is 0, which here is
// eSignalUndefined.
enum TSignalDirection : int32_t {
  eSignalUndefined, eSignalInput, eSignalOutput, eSignalInOut
};

}  // namespace rtl

// clang-format off
#define QL_IDMObject_METHODS(M) \
  M(DM_ObjectAdress, (uintptr_t& Result)) \
  M(DM_Parameters, (int32_t Index, IPtr<IParameter>& Result)) \
  M(DM_ParameterCount, (int32_t& Result)) \
  M(DM_IsInferredObject, (bool& Result)) \
  M(DM_LocationX, (int32_t& Result)) \
  M(DM_LocationY, (int32_t& Result)) \
  M(DM_GeneralField, (int32_t& Result)) \
  M(DM_LocationString, (std::string& Result)) \
  M(DM_LongDescriptorString, (std::string& Result)) \
  M(DM_ShortDescriptorString, (std::string& Result)) \
  M(DM_ObjectKindString, (std::string& Result)) \
  M(DM_ObjectKindStringForCrossProbe, (std::string& Result)) \
  M(DM_PrimaryCrossProbeString, (std::string& Result)) \
  M(DM_SecondaryCrossProbeString, (std::string& Result)) \
  M(DM_FullCrossProbeString, (std::string& Result)) \
  M(DM_ImageIndex, (int32_t& Result)) \
  M(DM_OwnerDocument, (IPtr<IDocument>& Result)) \
  M(DM_OwnerDocumentName, (std::string& Result)) \
  M(DM_OwnerDocumentFullPath, (std::string& Result)) \
  M(DM_CurrentSheetInstanceNumber, (int32_t& Result)) \
  M(DM_ValidForNavigation, (bool& Result)) \
  M(DM_NetIndex_Flat, (int32_t& Result)) \
  M(DM_NetIndex_Sheet, (int32_t& Result)) \
  M(DM_NetIndex_SubNet, (int32_t& Result)) \
  M(DM_SheetIndex_Logical, (int32_t& Result)) \
  M(DM_SheetIndex_Physical, (int32_t& Result)) \
  M(DM_PCBObjectHandle, (int32_t& Result)) \
  M(DM_SCHObjectHandle, (uintptr_t& Result)) \
  M(DM_VHDLEntity, (IPtr<IVHDLEntity>& Result)) \
  M(DM_GetVCSProject, (IPtr<IInterface>& Result)) \
  M(DM_SetVCSProject, (IInterface* Value)) \
  M(DM_IsFormulaString, (const std::string& AFormula, bool& Result)) \
  M(DM_CalculateParameterValue, (IParameter* AParameter, std::string& Result))

// GetWorkspace returns this interface, and other host objects are reached from it. Lookups can
// succeed and still give nothing: workspace.cpp tests the results of DM_GetDocumentFromPath and
// DM_FreeDocumentsProject for nil after the status check. DM_CreateNewDocument returns a path and
// not a document, and an empty path is handled as no document. Lists come as an indexed getter
// with a count, such as DM_Projects with DM_ProjectCount. DM_PromptForDefaultPcbType and
// DM_RunOpenDocumentDialog have further reference parameters besides the bool Result, so those
// need variables too.
#define QL_IWorkspace_METHODS(M) \
  M(DM_WorkspaceFullPath, (std::string& Result)) \
  M(DM_WorkspaceFileName, (std::string& Result)) \
  M(DM_Projects, (int32_t Index, IPtr<IProject>& Result)) \
  M(DM_InstalledLibraries, (int32_t Index, IPtr<IDocument>& Result)) \
  M(DM_ProjectCount, (int32_t& Result)) \
  M(DM_InstalledLibraryCount, (int32_t& Result)) \
  M(DM_FocusedProject, (IPtr<IProject>& Result)) \
  M(DM_FocusedDocument, (IPtr<IDocument>& Result)) \
  M(DM_GenerateUniqueID, (std::string& Result)) \
  M(DM_ShowMessageView, ()) \
  M(DM_ShowToDoList, ()) \
  M(DM_ImageIndexForDocumentKind, (const std::string& ADocumentKind, int32_t& Result)) \
  M(DM_GetDocumentFromPath, (const std::string& DocumentPath, IPtr<IDocument>& Result)) \
  M(DM_GetProjectFromPath, (const std::string& ProjectPath, IPtr<IProject>& Result)) \
  M(DM_ViolationTypeDescription, (TErrorKind ErrorKind, std::string& Result)) \
  M(DM_ViolationTypeGroup, (TErrorKind ErrorKind, TErrorGroup& Result)) \
  M(DM_OpenProject, (const std::string& ProjectPath, bool Show, IPtr<IProject>& Result)) \
  M(DM_FreeDocumentsProject, (IPtr<IProject>& Result)) \
  M(DM_CreateNewDocument, (const std::string& ADocKind, std::string& Result)) \
  M(DM_AddDocumentToActiveProject, (const std::string& DocumentPath)) \
  M(DM_AddOutputLine, (const std::string& Line, bool Flag)) \
  M(DM_GetOutputLine, (int32_t Index, std::string& Result)) \
  M(DM_GetOutputLineCount, (int32_t& Result)) \
  M(DM_ClearOutputLines, ()) \
  M(DM_OptionsStorage, (IPtr<IOptionsStorage>& Result)) \
  M(DM_SetRecoveryParameters, (bool IsEnabled, int32_t Interval)) \
  M(DM_GetRecoveryIsEnabled, (bool& Result)) \
  M(DM_GetRecoveryInterval, (int32_t& Result)) \
  M(DM_ChangeManager, (IPtr<IChangeManager>& Result)) \
  M(DM_MessagesManager, (IPtr<IMessagesManager>& Result)) \
  M(DM_PromptForDefaultPcbType, (std::string& PcbType, bool& Result)) \
  M(DM_GetDefaultPcbType, (std::string& Result)) \
  M(DM_NavigationZoomPrecision, (int32_t& Result)) \
  M(DM_LocalHistoryManager, (IPtr<ILocalHistoryManager>& Result)) \
  M(DM_SetRightClickCompStructure, (const std::string& AProjectPath, const std::string& ALibReference, \
    const std::string& AUniqueId)) \
  M(DM_Preferences, (IPtr<IWorkspacePreferences>& Result)) \
  M(DM_FileOwnership_BulkWarnStart, ()) \
  M(DM_FileOwnership_BulkWarnEnd, (TFileOwnershipWarningLevel AWarningLevel)) \
  M(DM_FileOwnership_BulkWarnRegister, (const std::string& AFileName, bool& Result)) \
  M(DM_LoadProjectHidden, (const std::string& ProjectPath, IPtr<IProject>& Result)) \
  M(DM_RunOpenDocumentDialog, (const std::string& Caption, bool AllowMultiSelect, std::string& Path, \
    TFilterKind FilterKind, int32_t FilterIndex, IPtr<IStrings>& DocumentPaths, bool& Result)) \
  M(DM_SetNavigationZoomPrecision, (int32_t ZoomPrecision)) \
  M(DM_CreateHarnessDefinitionList_DeviceSheets, (const std::string& AFolderPath, bool ARecursive, \
    IPtr<IHarnessDefinitionList>& Result)) \
  M(DM_DestroyHarnessDefinitionList, (IHarnessDefinitionList* AHarnessDefinitionList)) \
  M(DM_IsReferencedAsDeviceSheet, (const std::string& AFilePath, bool& Result)) \
  M(DM_GetOutputCharCount, (int32_t& Result))

// The first seven getters are read by index, with their counts following in the same order after
// DM_Outputers, which takes a name and has no count. Callers here run the index from 0 to count -
// 1 and skip nil entries. The adding methods for documents and search paths return a status only,
// whereas DM_AddConfiguration and DM_AddProjectVariant hand back the new object. DM_CompileEx
// reports cancelling apart from its result, which DM_Compile cannot do. IsFreeDocument uses
// DM_ProjectFullPath to decide whether two projects are the same one.
#define QL_IProject_METHODS(M) \
  M(DM_ProjectVariants, (int32_t Index, IPtr<IProjectVariant>& Result)) \
  M(DM_GeneratedDocuments, (int32_t Index, IPtr<IDocument>& Result)) \
  M(DM_LogicalDocuments, (int32_t Index, IPtr<IDocument>& Result)) \
  M(DM_PhysicalDocuments, (int32_t Index, IPtr<IDocument>& Result)) \
  M(DM_SearchPaths, (int32_t Index, IPtr<ISearchPath>& Result)) \
  M(DM_DeviceSheetFolders, (int32_t Index, IPtr<IDeviceSheetFolder>& Result)) \
  M(DM_Configurations, (int32_t Index, IPtr<IConfiguration>& Result)) \
  M(DM_Outputers, (const std::string& Name, IPtr<IOutputer>& Result)) \
  M(DM_ProjectVariantCount, (int32_t& Result)) \
  M(DM_GeneratedDocumentCount, (int32_t& Result)) \
  M(DM_LogicalDocumentCount, (int32_t& Result)) \
  M(DM_PhysicalDocumentCount, (int32_t& Result)) \
  M(DM_SearchPathCount, (int32_t& Result)) \
  M(DM_DeviceSheetFolderCount, (int32_t& Result)) \
  M(DM_ConfigurationCount, (int32_t& Result)) \
  M(DM_IndexOfSourceDocument, (const std::string& Filename, int32_t& Result)) \
  M(DM_MoveSourceDocument, (const std::string& Filename, int32_t NewIndex)) \
  M(DM_AddConfigurationParam, (const std::string& Configuration)) \
  M(DM_AddConfigurationParameters_Physical, (const std::string& Configuration)) \
  M(DM_AddGeneratedDocument, (const std::string& Filename)) \
  M(DM_AddSourceDocument, (const std::string& Filename)) \
  M(DM_AddControlPanel, (const std::string& Filename)) \
  M(DM_RemoveSourceDocument, (const std::string& Filename)) \
  M(DM_AddSearchPath, (const std::string& SearchPath, bool IncludeSubFolders)) \
  M(DM_AddDeviceSheetFolder, (const std::string& FolderPath, bool IncludeSubFolders)) \
  M(DM_ProjectFullPath, (std::string& Result)) \
  M(DM_ProjectFileName, (std::string& Result)) \
  M(DM_HierarchyMode, (TFlattenMode& Result)) \
  M(DM_TopLevelLogicalDocument, (IPtr<IDocument>& Result)) \
  M(DM_TopLevelPhysicalDocument, (IPtr<IDocument>& Result)) \
  M(DM_ComponentMappings, (const std::string& AnImplementationDocument, IPtr<IComponentMappings>& Result)) \
  M(DM_DocumentFlattened, (IPtr<IDocument>& Result)) \
  M(DM_PrimaryImplementationDocument, (IPtr<IDocument>& Result)) \
  M(DM_CurrentProjectVariant, (IPtr<IProjectVariant>& Result)) \
  M(DM_ViolationCount, (int32_t& Result)) \
  M(DM_Violations, (int32_t Index, IPtr<IViolation>& Result)) \
  M(DM_ClearViolations, ()) \
  M(DM_ErrorLevels, (TErrorKind AErrorKind, TErrorLevel& Result)) \
  M(DM_SetErrorLevels, (TErrorKind AErrorKind, TErrorLevel AErrorLevel)) \
  M(DM_GetDocumentFromPath, (const std::string& DocumentPath, IPtr<IDocument>& Result)) \
  M(DM_ChannelDesignatorFormat, (std::string& Result)) \
  M(DM_ChannelRoomLevelSeperator, (std::string& Result)) \
  M(DM_ChannelRoomNamingStyl, (TChannelRoomNamingStyle& Result)) \
  M(DM_UserID, (std::string& Result)) \
  M(DM_StartNavigation, ()) \
  M(DM_StartCrossProbing, (bool CtrlDoesSwitch)) \
  M(DM_DoCrossSelection, ()) \
  M(DM_InitializeOutputPath, (const std::string& AnOutputType, std::string& Result)) \
  M(DM_SetOutputPath, (const std::string& AnOutputPath)) \
  M(DM_GetOutputPath, (std::string& Result)) \
  M(DM_Compile, (bool& Result)) \
  M(DM_CompileEx, (bool All, bool& Cancelled, bool& Result)) \
  M(DM_EditOptions, (const std::string& DefaultPage, bool& Result)) \
  M(DM_UpdateConstraints, (bool& Result)) \
  M(GetNavigationHistory, (IPtr<INavigationHistory>& Result)) \
  M(DM_OptionsStorage, (IPtr<IOptionsStorage>& Result)) \
  M(DM_ToDoManager, (IPtr<IToDoManager>& Result)) \
  M(DM_SetAsCurrentProject, ()) \
  M(DM_GetAllowPortNetNames, (bool& Result)) \
  M(DM_GetAllowSheetEntryNetNames, (bool& Result)) \
  M(DM_GetAppendSheetNumberToLocalNets, (bool& Result)) \
  M(DM_SetAllowPortNetNames, (bool AAllow)) \
  M(DM_SetAllowSheetEntryNetNames, (bool AAllow)) \
  M(DM_SetAppendSheetNumberToLocalNets, (bool AAppend)) \
  M(DM_SetHierarchyMode, (TFlattenMode AFlatten)) \
  M(DM_GetScrapDocument, (const std::string& DocumentPath, IPtr<IDocument>& Result)) \
  M(DM_GetConfigurationByName, (const std::string& Configuration, IPtr<IConfiguration>& Result)) \
  M(DM_AddConfiguration, (const std::string& Configuration, IPtr<IConfiguration>& Result)) \
  M(DM_RemoveConfigurationByName, (const std::string& Configuration, bool& Result)) \
  M(DM_RemoveAllConfigurations, (bool& Result)) \
  M(DM_GetDefaultConfiguration, (IPtr<IConfiguration>& Result)) \
  M(DM_GetDefaultConfigurationName, (std::string& Result)) \
  M(DM_SetDefaultConfigurationName, (const std::string& Configuration)) \
  M(DM_GetDefaultPcbType, (std::string& Result)) \
  M(DM_SetDefaultPcbType, (const std::string& PcbType)) \
  M(DM_HierarchyModeForCompile, (TFlattenMode& Result)) \
  M(DM_RefreshInWorkspaceForm, ()) \
  M(DM_DocumentBackups, (IPtr<IDocumentBackups>& Result)) \
  M(DM_GetTopLevelDocumentStructure, (IPtr<IDocumentStructure>& Result)) \
  M(DM_OwnedProjectCount, (int32_t& Result)) \
  M(DM_OwnedProjects, (int32_t Index, IPtr<IProject>& Result)) \
  M(DM_GetPinSwapBy_Netlabel, (bool& Result)) \
  M(DM_GetPinSwapBy_Pin, (bool& Result)) \
  M(DM_SetPinSwapBy_Netlabel, (bool AAllow)) \
  M(DM_SetPinSwapBy_Pin, (bool AAllow)) \
  M(DM_AddProjectVariant, (IPtr<IProjectVariant>& Result)) \
  M(DM_RemoveProjectVariant, (int32_t Index))

// The getters from DM_ChildDocuments to DM_ConstraintGroups take an index, and their counts follow
// as a second block in the same order; a new list needs an entry in both. The harness and blanket
// lists further down have their count right beside them. DM_PhysicalDocumentCount has no getter
// here, as the physical documents are listed by the project. DM_Project may give nil, which
// IsFreeDocument reads as a free document. MakeUniqueDocumentName compares DM_FileName with a bare
// file name, so the path with its folder has to come from DM_FullPath.
#define QL_IDocument_METHODS(M) \
  M(DM_FullPath, (std::string& Result)) \
  M(DM_FileName, (std::string& Result)) \
  M(DM_DocumentIsLoaded, (bool& Result)) \
  M(DM_LoadDocument, (bool& Result)) \
  M(DM_DocumentKind, (std::string& Result)) \
  M(DM_IsPrimaryImplementationDocument, (bool& Result)) \
  M(DM_LogicalDocument, (IPtr<IDocument>& Result)) \
  M(DM_Project, (IPtr<IProject>& Result)) \
  M(DM_IsPhysicalDocument, (bool& Result)) \
  M(DM_PhysicalInstancePath, (std::string& Result)) \
  M(DM_PhysicalInstanceName, (std::string& Result)) \
  M(DM_PhysicalRoomName, (std::string& Result)) \
  M(DM_PhysicalDocumentParent, (IPtr<IDocument>& Result)) \
  M(DM_PhysicalDocumentCount, (int32_t& Result)) \
  M(DM_CurrentInstanceNumber, (int32_t& Result)) \
  M(DM_ChannelIndex, (int32_t& Result)) \
  M(DM_ChannelPrefix, (std::string& Result)) \
  M(DM_ChannelRoomNamingStyle, (TChannelRoomNamingStyle& Result)) \
  M(DM_ChildDocuments, (int32_t Index, IPtr<IDocument>& Result)) \
  M(DM_ParentDocuments, (int32_t Index, IPtr<IDocument>& Result)) \
  M(DM_ParentSheetSymbols, (int32_t Index, IPtr<ISheetSymbol>& Result)) \
  M(DM_Ports, (int32_t Index, IPtr<INetItem>& Result)) \
  M(DM_CrossSheetConnectors, (int32_t Index, IPtr<ICrossSheet>& Result)) \
  M(DM_Components, (int32_t Index, IPtr<IComponent>& Result)) \
  M(DM_UniqueComponents, (int32_t Index, IPtr<IComponent>& Result)) \
  M(DM_Buses, (int32_t Index, IPtr<IBus>& Result)) \
  M(DM_UniqueParts, (int32_t Index, IPtr<IPart>& Result)) \
  M(DM_Parts, (int32_t Index, IPtr<IPart>& Result)) \
  M(DM_SheetSymbols, (int32_t Index, IPtr<ISheetSymbol>& Result)) \
  M(DM_Nets, (int32_t Index, IPtr<INet>& Result)) \
  M(DM_TextFrames, (int32_t Index, IPtr<ITextFrame>& Result)) \
  M(DM_Rules, (int32_t Index, IPtr<IRule>& Result)) \
  M(DM_ChannelClasses, (int32_t Index, IPtr<IChannelClass>& Result)) \
  M(DM_ComponentClasses, (int32_t Index, IPtr<IComponentClass>& Result)) \
  M(DM_NetClasses, (int32_t Index, IPtr<INetClass>& Result)) \
  M(DM_DifferentialPairs, (int32_t Index, IPtr<IDifferentialPair>& Result)) \
  M(DM_Rooms, (int32_t Index, IPtr<IRoom>& Result)) \
  M(DM_VHDLEntities, (int32_t Index, IPtr<IVHDLEntity>& Result)) \
  M(DM_ConstraintGroups, (int32_t Index, IPtr<IConstraintGroup>& Result)) \
  M(DM_ChildDocumentCount, (int32_t& Result)) \
  M(DM_ParentDocumentCount, (int32_t& Result)) \
  M(DM_ParentSheetSymbolCount, (int32_t& Result)) \
  M(DM_PortCount, (int32_t& Result)) \
  M(DM_CrossSheetConnectorCount, (int32_t& Result)) \
  M(DM_ComponentCount, (int32_t& Result)) \
  M(DM_UniqueComponentCount, (int32_t& Result)) \
  M(DM_BusCount, (int32_t& Result)) \
  M(DM_UniquePartCount, (int32_t& Result)) \
  M(DM_PartCount, (int32_t& Result)) \
  M(DM_SheetSymbolCount, (int32_t& Result)) \
  M(DM_NetCount, (int32_t& Result)) \
  M(DM_TextFrameCount, (int32_t& Result)) \
  M(DM_RuleCount, (int32_t& Result)) \
  M(DM_ChannelClassCount, (int32_t& Result)) \
  M(DM_ComponentClassCount, (int32_t& Result)) \
  M(DM_NetClassCount, (int32_t& Result)) \
  M(DM_DifferentialPairCount, (int32_t& Result)) \
  M(DM_RoomCount, (int32_t& Result)) \
  M(DM_VHDLEntityCount, (int32_t& Result)) \
  M(DM_ConstraintGroupCount, (int32_t& Result)) \
  M(DM_ModelKind, (std::string& Result)) \
  M(DM_IndentLevel, (int32_t& Result)) \
  M(DM_UpdateDateModified, ()) \
  M(DM_Compile, (bool& Result)) \
  M(DM_ScrapCompile, (bool ForceCompile, bool& Result)) \
  M(DM_CreateViolation, (TErrorKind AErrorKind, const std::string& AErrorString, IPtr<IViolation>& Result)) \
  M(DM_DocumentIsTextual, (bool& Result)) \
  M(DM_SignalManager, (IPtr<ISignalManager>& Result)) \
  M(DM_SpatialAnalysisForTest, (int32_t& Result)) \
  M(DM_HarnessNets, (int32_t Index, IPtr<INet>& Result)) \
  M(DM_HarnessNetCount, (int32_t& Result)) \
  M(DM_HarnessConnectors, (int32_t Index, IPtr<ISheetSymbol>& Result)) \
  M(DM_HarnessConnectorCount, (int32_t& Result)) \
  M(DM_ScrapCompileWithOptions, (bool ForceCompile, const std::string& AOptions, bool& Result)) \
  M(DM_GetDItemRevisionGUID, (std::string& Result)) \
  M(DM_SetDItemRevisionGUID, (const std::string& S)) \
  M(DM_Blankets, (int32_t Index, IPtr<IBlanket>& Result)) \
  M(DM_BlanketCount, (int32_t& Result))

// A parameter search needs DM_Name and DM_Value only, as GetVariantParameterValue shows, and it
// compares names with case ignored. DM_Value and DM_RawText are separate texts, as are DM_NewName
// and DM_NewValue beside the present name and value, so take care which one is shown or stored.
// DM_Kind says how the text is to be read.
#define QL_IParameter_METHODS(M) \
  M(DM_Name, (std::string& Result)) \
  M(DM_ConfigurationName, (std::string& Result)) \
  M(DM_Kind, (TParameterKind& Result)) \
  M(DM_Value, (std::string& Result)) \
  M(DM_RawText, (std::string& Result)) \
  M(DM_UniqueId, (std::string& Result)) \
  M(DM_Description, (std::string& Result)) \
  M(DM_NewName, (std::string& Result)) \
  M(DM_NewValue, (std::string& Result)) \
  M(DM_OriginalOwner, (IPtr<IDMObject>& Result)) \
  M(DM_Visible, (bool& Result))

// The parameters of a variant are not in this list: DM_ParameterCount and DM_Parameters, which
// GetVariantParameterValue calls on a variant, are inherited from IDMObject. The entries here
// cover the name, the description and the component variations. A variation can be fetched by
// index, by unique id or by designator, but it is removed by index only, so a caller that found
// one by id still has to learn its position.
#define QL_IProjectVariant_METHODS(M) \
  M(DM_Project, (IPtr<IProject>& Result)) \
  M(DM_Name, (std::string& Result)) \
  M(DM_Description, (std::string& Result)) \
  M(DM_VariationCount, (int32_t& Result)) \
  M(DM_Variations, (int32_t Index, IPtr<IComponentVariation>& Result)) \
  M(DM_SetName, (const std::string& Value)) \
  M(DM_SetDescription, (const std::string& Value)) \
  M(DM_AddComponentVariation, (IPtr<IComponentVariation>& Result)) \
  M(DM_RemoveComponentVariation, (int32_t Index)) \
  M(DM_FindComponentVariationByUniqueId, (const std::string& AUniqueId, IPtr<IComponentVariation>& Result)) \
  M(DM_FindComponentVariationByDesignator, (const std::string& ADesignator, IPtr<IComponentVariation>& Result))

// GetSectionText: one line per key, "key=value", with backslashes and line breaks in keys and values
// escaped as EscapeLineText (rtl/line_text.h) does, so that a value never reads as a further key.
#define QL_IOptionsStorage_METHODS(M) \
  M(AddExternalParameter, (const std::string& ASection, const std::string& AName, const std::string& AValue)) \
  M(ClearExternalParameters, (const std::string& ASection)) \
  M(GetExternalParameterValue, (const std::string& ASection, const std::string& AName, \
    const std::string& DefaultValue, std::string& Result)) \
  M(DeleteExternalParameter, (const std::string& ASection, const std::string& AName)) \
  M(GetSectionText, (const std::string& ASection, std::string& Result)) \
  M(SectionExists, (const std::string& ASection, bool& Result)) \
  M(GetFileName, (std::string& Result)) \
  M(BeginUpdate, ()) \
  M(EndUpdate, ()) \
  M(ModifyExternalParameter, (const std::string& ASection, const std::string& AName, const std::string& ANewValue))

// AddMessage takes two callbacks, each a process name with its own parameter text, and the second
// pair comes after the replace flag, so the arguments are easy to misplace: most are strings and
// the compiler will not notice a swap. BeginUpdate and EndUpdate bracket a batch of changes and
// have to be paired on every way out, including when OleCheck raises in between. MessagesCount
// gives the bound for the index of Messages.
#define QL_IMessagesManager_METHODS(M) \
  M(AddMessage, (const std::string& MessageClass, const std::string& MessageText, \
    const std::string& MessageSource, const std::string& MessageDocument, \
    const std::string& MessageCallBackProcess, const std::string& MessageCallBackParameters, int32_t ImageIndex, \
    bool ReplaceLastMessageIfSameClass, const std::string& MessageCallBackProcess2, \
    const std::string& MessageCallBackParameters2)) \
  M(AddMessageParametric, (const std::string& MessageParams, const std::string& MessageCallBackParameters)) \
  M(ClearMessages, ()) \
  M(ClearMessagesOfClass, (const std::string& AMsgClass)) \
  M(ClearMessagesForDocument, (const std::string& DocumentPath)) \
  M(ClearMessageByIndex, (int32_t AIndex)) \
  M(BeginUpdate, ()) \
  M(EndUpdate, ()) \
  M(MessagesCount, (int32_t& Result)) \
  M(Messages, (int32_t Index, IPtr<IMessageItem>& Result))

// The compile methods have two outcomes: the HRESULT tells whether the call went through, and the
// bool Result carries the answer of the compile, so both need checking. The toolchain and the
// device are set and read back by name.
#define QL_IEmbeddedProject_METHODS(M) \
  M(DM_CompileASP, (bool& Result)) \
  M(DM_SetToolchain, (const std::string& AToolchainName)) \
  M(DM_CompileAspWithParameters, (const std::string& Parameters, bool& Result)) \
  M(DM_GetToolchain, (std::string& Result)) \
  M(DM_SetDeviceName, (const std::string& ADeviceName)) \
  M(DM_GetDeviceName, (std::string& Result)) \
  M(DM_InvalidateToolchain, ()) \
  M(DM_GetEmbeddedStack, (IPtr<IEmbeddedStack>& Result)) \
  M(DM_Abort, ()) \
  M(DM_ISRunning, (bool& Result))

// WSMServer obtains this by asking the server module "Brackwold" for it with Supports, so it is
// nil when the module does not offer it. GetReleaseManager in workspace.cpp passes on whatever
// manager comes back, nil included.
#define QL_IWSM_ServerInterface_METHODS(M) \
  M(GetOutputJobDocumentByPath, (const std::string& aPath, IPtr<IWSM_OutputJobDocument>& Result)) \
  M(GetReleaseManager, (IPtr<IReleaseManager>& Result))

// GetAllReleasesBasePath takes the project as a plain pointer, so the caller has to keep its own
// reference to the project during the call.
#define QL_IReleaseManager_METHODS(M) \
  M(IsReleaseRunning, (bool& Result)) \
  M(Log_OutputerMessage, (const std::string& AMessage)) \
  M(GetAllReleasesBasePath, (IProject* AProject, std::string& Result))

// A read-only view of a string list, with no entry that changes it. TStringsAdapter implements it
// over a classlib list and shows what an entry turns into: M(GetCount, (int32_t& Result)) is
// overridden there as HRESULT GetCount(int32_t& Result). Changing a signature here therefore means
// changing the adapter too. In that implementation IndexOf reports -1 when the list raises, so a
// caller should look at the status before taking -1 for "not in the list". The parameter lists are
// parenthesised so that their commas do not split them into several macro arguments.
#define QL_IStrings_METHODS(M) \
  M(GetCount, (int32_t& Result)) \
  M(GetItem, (int32_t Index, std::string& Result)) \
  M(IndexOf, (const std::string& Value, int32_t& Result))
// clang-format on

#define QL_INTERFACE_TABLE "rtl/workspace_interfaces.def"
#include "rtl/declare_interfaces.inc"
#undef QL_INTERFACE_TABLE
