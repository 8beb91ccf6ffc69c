#pragma once
// The schematic routines that go through the host's schematic server and its objects: iteration over a
// container, finds by designator and name, object destruction, harness entries of pins and the on-chip bus
// system's ports and pin groups. Failing host calls raise, as host calls do.

#include <cstdint>
#include <string>
#include <vector>

#include "design/sch_interfaces.h"
#include "rtl/workspace_interfaces.h"

namespace design::sch {

// The host client's "SCH" module as a schematic server; nil without a client or such a module.
IPtr<ISch_ServerInterface> SchServer();

// Lists of objects hold each object's own address.
using TObjectList = std::vector<uintptr_t>;
// The same lists with the objects themselves, for callers that reach objects only through references (the
// script bindings: a script's integers stand for objects through the engine's handle table, never as
// addresses).
using TObjectRefs = std::vector<IPtr<ISch_BasicContainer>>;

TObjectList GetState_AllImplementations(ISch_Component* ASchComponent);
TObjectList GetState_PinsForCurrentMode(ISch_Component* ASchComponent);
TObjectList GetState_AllPins(ISch_Component* ASchComponent);
TObjectList GetState_AllComponents(ISch_Lib* ASchLib);
TObjectList GetState_AllParameters(ISch_BasicContainer* ASchObject);
// The same parameters as interfaces, for callers inside the library.
std::vector<IPtr<ISch_Parameter>> AllParameterObjects(ISch_BasicContainer* ASchObject);
void FindAllObjectsByID(ISch_BasicContainer* ASchObject, int32_t ASchObjectID, TObjectList& AResult);
void FindAllObjectsByIDAndDepth(ISch_BasicContainer* ASchObject, int32_t ASchObjectID, int32_t ADepth,
                                TObjectList& AResult);
TObjectRefs AllImplementationRefs(ISch_Component* ASchComponent);
TObjectRefs PinRefsForCurrentMode(ISch_Component* ASchComponent);
TObjectRefs AllPinRefs(ISch_Component* ASchComponent);
TObjectRefs AllComponentRefs(ISch_Lib* ASchLib);
TObjectRefs AllParameterRefs(ISch_BasicContainer* ASchObject);
void FindAllObjectsByIDAndDepth(ISch_BasicContainer* ASchObject, int32_t ASchObjectID, int32_t ADepth,
                                TObjectRefs& AResult);
IPtr<ISch_Pin> FindPinByDesignator(ISch_Component* ASchComponent, const std::string& APinDesignator);
IPtr<ISch_Parameter> FindParameterByName(ISch_BasicContainer* ASchObject, const std::string& AName);

// The caller's reference goes first, then the server destroys the object. Without a server the reference
// is dropped and Exception "No schematic server is running" is raised.
void DestroySchComponent(IPtr<ISch_Component>& A);
void DestroySchImplementation(IPtr<ISch_Implementation>& A);
void DestroySchParameter(IPtr<ISch_Parameter>& A);

int32_t GetPellivarPortKind(IPellivar_Port* APort);
IPtr<IPellivar_Port> GetLinkedPellivarPort(IPellivar_Port* APort);
enum TPellivarFindPortOption : int32_t { pvfpStopAtArbiter, pvfpIgnorePeripherals };
using TPellivarFindPortOptions = uint32_t;  // bit per option
// Each port is visited once, so a ring of connectors ends.
IPtr<IPellivar_Port> FindTerminalPellivarPort(IPellivar_Port* APort, TPellivarFindPortOptions AOptions);
IPtr<IPellivar_Component> FindTerminalPellivarComponent(IPellivar_Port* APort, TPellivarFindPortOptions AOptions);

// A file name in the form the document kind ADocKind expects, by the host client's kinds and default
// extensions; names with ";" and names of that kind stay (library kinds are always converted).
std::string ConvertFileName_VexoToQelTarv(const std::string& AOriginalName, const std::string& ADocKind);

// The device-sheet manager's path for the name; the name itself without the library module.
std::string ConvertSheetFileNameToFullPath_DeviceSheet(const std::string& ASheetFileName);
// The unit of the current document, else the editor's default unit, else eMil without a schematic editor.
int32_t GetCurrentDocumentUnit();
int32_t GetCurrentDocumentUnitSystem();
// The same for the document the object lies in.
int32_t GetSchObjectOwnerDocumentUnit(ISch_BasicContainer* AObject);
// The project of the document the object lies in; nil without the host workspace or such a document.
IPtr<rtl::IProject> Sch_GetOwnerProject(ISch_BasicContainer* AContainer);

// The sheet file name as the project has it: the name itself, or its schematic form when only that is
// among the project's documents (compared by file name, case ignored); the name itself otherwise.
std::string GetResolvedSheetFileName(const std::string& AOriginalSFN, rtl::IProject* AProject);
// The file path of the design item's device sheet; empty without the library module or such a sheet.
std::string GetDeviceSheetFullPath_DesignItem(const std::string& ADesignItemID, const std::string& ALibraryIdentifier,
                                              int32_t ALibIdentifierKind);

std::string GetState_PellivarPin_HarnessEntry(ISch_Pin* APin);
void SetState_PellivarPin_HarnessEntry(ISch_Pin* APin, const std::string& AHarnessEntryName);
std::string GetPellivarPinGroup_PortName(IPellivar_PinGroup* APinGroup);
std::string GetPellivarPinGroup_HarnessType(IPellivar_PinGroup* APinGroup);

}  // namespace design::sch
