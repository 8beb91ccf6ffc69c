/*
 * Reads and edits the objects of a running schematic server through its interfaces: collecting
 * pins, parameters and components, tracing bus links from port to port, and working out units,
 * file names and harness names. The object searches go through Walk, which sets up an iterator,
 * hands the objects to a callback and gives the iterator back; the Refs variants return references
 * and the GetState_ variants turn these into addresses. Interface results pass through OleCheck,
 * which raises on a failure code, while an absent server, document or owner mostly gives an empty
 * or default answer. The server is looked up afresh at each use and not cached.
 */
#include "design/sch_server.h"

#include <functional>
#include <set>

#include "classlib/exception.h"
#include "classlib/file_sysutils.h"
#include "classlib/sysutils.h"
#include "design/library_accessors.h"
#include "rtl/client.h"
#include "rtl/workspace.h"

namespace design::sch {

using classlib::OleCheck;
using classlib::Supports;

namespace {

// The address serves as the object's identity: comparisons here use it and not the interface
// pointers, since one object can be reached through pointers of different interface types.
uintptr_t AddressOf(ISch_BasicContainer* O) {
  uintptr_t a = 0;
  OleCheck(O->I_ObjectAddress(a));
  return a;
}

// Walks the iterator made by Create over the objects of one kind; Take answers false to stop. The iterator
// goes back to the container however the walk ends.
void Walk(ISch_BasicContainer* Container, const std::function<HRESULT(IPtr<ISch_Iterator>&)>& Create,
          int32_t Kind, int32_t Depth, bool CurrentModeOnly,
          const std::function<bool(const IPtr<ISch_BasicContainer>&)>& Take) {
  IPtr<ISch_Iterator> it;
  OleCheck(Create(it));
  // With no iterator there is nothing to give back, so this return must come before the guard is
  // set up.
  if (!it) return;
  struct Giver {
    ISch_BasicContainer* C;
    ISch_Iterator* I;
    // The guard is declared after the reference it uses, so it is destroyed first and the iterator
    // is still held when it goes back to the container. This also covers an exception from
    // OleCheck or from Take.
    ~Giver() { C->SchIterator_Destroy(I); }
  } giver{Container, it.Get()};
  // Depth and filters are set before the first object is fetched, so that the whole walk runs
  // under them.
  OleCheck(it->SetState_IterationDepth(Depth));
  OleCheck(it->AddFilter_ObjectSet(MkSet(static_cast<TObjectId>(Kind))));
  if (CurrentModeOnly) OleCheck(it->AddFilter_CurrentDisplayModePrimitives());
  IPtr<ISch_BasicContainer> o;
  OleCheck(it->FirstSchObject(o));
  while (o) {
    if (!Take(o)) return;
    // Clearing the reference first means the loop ends even if the call at the end of the walk
    // leaves its argument untouched.
    o = nullptr;
    OleCheck(it->NextSchObject(o));
  }
}

std::function<HRESULT(IPtr<ISch_Iterator>&)> ContainerIterator(ISch_BasicContainer* C) {
  return [C](IPtr<ISch_Iterator>& R) { return C->SchIterator_Create(R); };
}

// Every first-level object of Kind offering I, up to the first that does not.
template <class I>
TObjectRefs AllOf(ISch_BasicContainer* C, int32_t Kind, bool CurrentModeOnly = false) {
  TObjectRefs r;
  if (!C) return r;
  Walk(C, ContainerIterator(C), Kind, eIterateFirstLevel, CurrentModeOnly, [&](const IPtr<ISch_BasicContainer>& o) {
    if (!Supports<I>(o)) return false;
    r.push_back(o);
    return true;
  });
  return r;
}

// Keeps the order of the references. The numbers hold no reference themselves, so they do not keep
// the objects alive.
TObjectList Addresses(const TObjectRefs& Objects) {
  TObjectList r;
  r.reserve(Objects.size());
  for (const IPtr<ISch_BasicContainer>& o : Objects) r.push_back(AddressOf(o.Get()));
  return r;
}

std::string DesignatorText(IPellivar_Component* C) {
  IPtr<ISch_BasicContainer> d;
  OleCheck(C->GetState_Designator(d));
  std::string s;
  if (d) OleCheck(d->GetState_Text(s));
  return s;
}

// Empty when the port's owner is not a bus component; callers have to test for that.
IPtr<IPellivar_Component> OwnerComponent(IPellivar_Port* P) {
  IPtr<ISch_BasicContainer> owner;
  OleCheck(P->GetState_SchOwner(owner));
  return Supports<IPellivar_Component>(owner);
}

template <class I>
void Destroy(IPtr<I>& A) {
  // The caller's reference is moved out and cleared before anything can raise, so A is empty
  // afterwards even when no server runs or the call fails. The local reference keeps the object
  // valid until DestroySchObject has returned.
  IPtr<I> object = std::move(A);
  A = nullptr;
  IPtr<ISch_ServerInterface> server = SchServer();
  if (!server) throw classlib::Exception("No schematic server is running");
  OleCheck(server->DestroySchObject(object.Get()));
}

// Follows the link from P to the port at its other end and, where that port sits on a component
// that merely passes the bus on, continues from that component's ports of another type. Example: P
// is linked to a slave port of a connector whose master port is linked to a processor; the search
// goes on from the master port and returns the processor's port. Visited is shared by the whole
// recursion, so a ring of connectors cannot make it run for ever.
IPtr<IPellivar_Port> FindTerminal(IPellivar_Port* P, TPellivarFindPortOptions Options, std::set<uintptr_t>& Visited) {
  Visited.insert(AddressOf(P));
  IPtr<IPellivar_Port> link = GetLinkedPellivarPort(P);
  // An unlinked port is its own terminal. Within the recursion this means that a connector with
  // nothing on its far side answers with its own far port.
  if (!link) return IPtr<IPellivar_Port>(P);
  IPtr<IPellivar_Component> c = OwnerComponent(link.Get());
  if (!c) return link;
  int32_t kind = 0;
  OleCheck(c->GetState_Kind(kind));
  // The empty answer marks a dead end and not a failure: the loop of the calling level goes on to
  // its next port. It is tested before the pass-through rule. Options is a bit set indexed by the
  // option's value.
  if ((Options & (1u << pvfpIgnorePeripherals)) && kind == pvckPeripheral) return {};
  // Connectors are always passed through, arbiters unless the option forbids it; at other kinds
  // the search ends with the linked port.
  bool through = kind == pvckConnector || (kind == pvckArbiter && !(Options & (1u << pvfpStopAtArbiter)));
  if (!through) return link;
  uintptr_t linkAddress = AddressOf(link.Get());
  int32_t linkType = 0;
  OleCheck(link->GetState_PortType(linkType));
  IPtr<IPellivar_PortCollection> ports;
  OleCheck(c->GetState_SchPorts(ports));
  int32_t count = 0;
  if (ports) OleCheck(ports->GetCount(count));
  // Stands when the component has no port to continue from. Once a branch has been tried, its
  // answer replaces this one, so the result is empty if all the branches tried ended at ignored
  // peripherals.
  IPtr<IPellivar_Port> result = link;
  for (int32_t i = 0; i < count; ++i) {
    IPtr<IPellivar_Port> q;
    OleCheck(ports->GetPortsSch(i, q));
    if (!q) continue;
    uintptr_t a = AddressOf(q.Get());
    int32_t type = 0;
    OleCheck(q->GetState_PortType(type));
    // Ports of the same type as the one entered by lie on the same side of the component and are
    // skipped, as are ports the search has already started from.
    if (a == linkAddress || type == linkType || Visited.count(a)) continue;
    result = FindTerminal(q.Get(), Options, Visited);
    if (result) break;
  }
  return result;
}

}  // namespace

IPtr<ISch_ServerInterface> SchServer() {
  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return {};
  IPtr<rtl::IServerModule> module;
  // A failed lookup counts as no server here and does not raise; callers choose between a default
  // and an exception.
  if (classlib::Failed(client->GetServerModuleByName("SCH", module)) || !module) return {};
  return Supports<ISch_ServerInterface>(module);
}

TObjectRefs AllImplementationRefs(ISch_Component* C) { return AllOf<ISch_Implementation>(C, eImplementation); }
TObjectRefs PinRefsForCurrentMode(ISch_Component* C) { return AllOf<ISch_Pin>(C, ePin, true); }
TObjectRefs AllPinRefs(ISch_Component* C) { return AllOf<ISch_Pin>(C, ePin); }
TObjectRefs AllParameterRefs(ISch_BasicContainer* C) { return AllOf<ISch_Parameter>(C, eParameter); }

TObjectList GetState_AllImplementations(ISch_Component* C) { return Addresses(AllImplementationRefs(C)); }
TObjectList GetState_PinsForCurrentMode(ISch_Component* C) { return Addresses(PinRefsForCurrentMode(C)); }
TObjectList GetState_AllPins(ISch_Component* C) { return Addresses(AllPinRefs(C)); }
TObjectList GetState_AllParameters(ISch_BasicContainer* C) { return Addresses(AllParameterRefs(C)); }

std::vector<IPtr<ISch_Parameter>> AllParameterObjects(ISch_BasicContainer* C) {
  std::vector<IPtr<ISch_Parameter>> r;
  // The conversion cannot come out empty, because AllParameterRefs kept just the objects that
  // offer this interface.
  for (const IPtr<ISch_BasicContainer>& o : AllParameterRefs(C)) r.push_back(Supports<ISch_Parameter>(o));
  return r;
}

TObjectRefs AllComponentRefs(ISch_Lib* L) {
  TObjectRefs r;
  if (!L) return r;
  // A library makes its iterator through its own call, while Walk still returns it through the
  // common SchIterator_Destroy.
  Walk(L, [L](IPtr<ISch_Iterator>& R) { return L->SchLibIterator_Create(R); }, eSchComponent, eIterateFirstLevel,
       false, [&](const IPtr<ISch_BasicContainer>& o) {
         if (!Supports<ISch_Component>(o)) return false;
         r.push_back(o);
         return true;
       });
  return r;
}

TObjectList GetState_AllComponents(ISch_Lib* L) { return Addresses(AllComponentRefs(L)); }

void FindAllObjectsByID(ISch_BasicContainer* O, int32_t Id, TObjectList& AResult) {
  FindAllObjectsByIDAndDepth(O, Id, eIterateFirstLevel, AResult);
}

// Appends to AResult without clearing it, and takes objects of the kind whatever interfaces they
// offer, unlike AllOf.
void FindAllObjectsByIDAndDepth(ISch_BasicContainer* O, int32_t Id, int32_t ADepth, TObjectRefs& AResult) {
  if (!O) return;
  Walk(O, ContainerIterator(O), Id, ADepth, false, [&](const IPtr<ISch_BasicContainer>& o) {
    AResult.push_back(o);
    return true;
  });
}

void FindAllObjectsByIDAndDepth(ISch_BasicContainer* O, int32_t Id, int32_t ADepth, TObjectList& AResult) {
  // The walk fills a local list first, so AResult is unchanged if it raises.
  TObjectRefs found;
  FindAllObjectsByIDAndDepth(O, Id, ADepth, found);
  const TObjectList addresses = Addresses(found);
  AResult.insert(AResult.end(), addresses.begin(), addresses.end());
}

IPtr<ISch_Pin> FindPinByDesignator(ISch_Component* C, const std::string& APinDesignator) {
  IPtr<ISch_Pin> found;
  if (!C) return found;
  Walk(C, ContainerIterator(C), ePin, eIterateFirstLevel, false, [&](const IPtr<ISch_BasicContainer>& o) {
    IPtr<ISch_Pin> pin = Supports<ISch_Pin>(o);
    if (!pin) return false;
    std::string d;
    OleCheck(pin->GetState_Designator(d));
    // In this callback true means no match, go on; false stops the walk, both on a hit and on an
    // object that is no pin. The first match in iterator order wins, with case ignored.
    if (!classlib::SameText(d, APinDesignator)) return true;
    found = pin;
    return false;
  });
  return found;
}

IPtr<ISch_Parameter> FindParameterByName(ISch_BasicContainer* O, const std::string& AName) {
  IPtr<ISch_Parameter> found;
  if (!O) return found;
  Walk(O, ContainerIterator(O), eParameter, eIterateFirstLevel, false, [&](const IPtr<ISch_BasicContainer>& o) {
    IPtr<ISch_Parameter> p = Supports<ISch_Parameter>(o);
    if (!p) return false;
    std::string n;
    OleCheck(p->GetState_Name(n));
    if (!classlib::SameText(n, AName)) return true;
    found = p;
    return false;
  });
  return found;
}

void DestroySchComponent(IPtr<ISch_Component>& A) { Destroy(A); }
void DestroySchImplementation(IPtr<ISch_Implementation>& A) { Destroy(A); }
void DestroySchParameter(IPtr<ISch_Parameter>& A) { Destroy(A); }

int32_t GetPellivarPortKind(IPellivar_Port* APort) {
  int32_t type = 0;
  OleCheck(APort->GetState_PortType(type));
  // Anything that is not a master counts as a slave, an unspecified port included.
  bool master = type == pvptMaster;
  IPtr<IPellivar_Component> c = OwnerComponent(APort);
  // No enumeration value is -1, so a port without a bus component falls to the default branch,
  // together with processors, memories and peripherals. A master port on a processor thus gives
  // pvpkPeripheralMaster.
  int32_t kind = -1;
  if (c) OleCheck(c->GetState_Kind(kind));
  switch (kind) {
    case pvckArbiter: return master ? pvpkArbiterMaster : pvpkArbiterSlave;
    case pvckInterconnect: return master ? pvpkInterconMaster : pvpkInterconSlave;
    case pvckConnector:
    case pvckTerminator: return master ? pvpkConnectorMaster : pvpkConnectorSlave;
    default: return master ? pvpkPeripheralMaster : pvpkPeripheralSlave;
  }
}

// Returns the port at the other end of the link, whichever end APort is. Empty when there is no
// link or the opposite end is not attached. APort must not be null.
IPtr<IPellivar_Port> GetLinkedPellivarPort(IPellivar_Port* APort) {
  IPtr<IPellivar_Link> link;
  OleCheck(APort->GetState_SchLink(link));
  if (!link) return {};
  IPtr<IPellivar_Port> in;
  OleCheck(link->GetState_PortIn(in));
  if (in && AddressOf(in.Get()) == AddressOf(APort)) {
    IPtr<IPellivar_Port> out;
    OleCheck(link->GetState_PortOut(out));
    return out;
  }
  return in;
}

IPtr<IPellivar_Port> FindTerminalPellivarPort(IPellivar_Port* APort, TPellivarFindPortOptions AOptions) {
  if (!APort) return {};
  // A fresh set for each search; ports seen in an earlier one must not block this one.
  std::set<uintptr_t> visited;
  return FindTerminal(APort, AOptions, visited);
}

IPtr<IPellivar_Component> FindTerminalPellivarComponent(IPellivar_Port* APort, TPellivarFindPortOptions AOptions) {
  IPtr<IPellivar_Port> p = FindTerminalPellivarPort(APort, AOptions);
  return p ? OwnerComponent(p.Get()) : IPtr<IPellivar_Component>();
}

// Works out the name a file would have as a document of kind ADocKind, without checking that such
// a file exists. If the default extension for SCH were "SchDoc", "Main.s01" would become
// "Main_s01.SchDoc" in the same folder. Names holding a semicolon come back unchanged.
std::string ConvertFileName_VexoToQelTarv(const std::string& AOriginalName, const std::string& ADocKind) {
  if (AOriginalName.find(';') != std::string::npos) return AOriginalName;
  IPtr<rtl::IClient> client = rtl::Client();
  if (!client) return AOriginalName;
  std::string kind;
  OleCheck(client->GetDocumentKindFromDocumentPath(AOriginalName, kind));
  bool library = classlib::SameText(kind, "PCBLIB") || classlib::SameText(kind, "SCHLIB");
  // Libraries do not take this shortcut: even when their kind already matches, they go on to the
  // extension test below.
  if (!library && classlib::SameText(kind, ADocKind)) return AOriginalName;
  std::string extension = classlib::ExtractFileExt(AOriginalName);
  std::string defaultExtension;
  OleCheck(client->GetDefaultExtensionForDocumentKind(ADocKind, defaultExtension));
  // The host gives the default extension without its dot.
  if (classlib::SameText(extension, "." + defaultExtension)) return AOriginalName;
  std::string name = classlib::ExtractFileName(AOriginalName);
  // The extension includes its dot, so "Main.s01" loses 4 of its 8 characters and leaves "Main".
  std::string base = name.substr(0, name.size() - extension.size());
  // A schematic keeps its former extension in its name, so that two sheets of one name stay apart.
  if (classlib::SameText(ADocKind, "SCH") && !extension.empty()) base += "_" + extension.substr(1);
  return classlib::ExtractFilePath(AOriginalName) + base + "." + defaultExtension;
}

namespace {

// The document's value, else the preferences' default, else 0.
int32_t UnitOf(ISch_Document* Document, HRESULT (ISch_Document::*OfDocument)(int32_t&),
               HRESULT (ISch_Preferences::*Default)(int32_t&)) {
  // The two member pointers let one routine serve both units and unit systems. The final 0
  // corresponds to eMil in the one enumeration and eImperial in the other.
  int32_t unit = 0;
  if (Document) {
    OleCheck((Document->*OfDocument)(unit));
    return unit;
  }
  IPtr<ISch_ServerInterface> server = SchServer();
  if (!server) return 0;
  IPtr<ISch_Preferences> preferences;
  OleCheck(server->GetPreferences(preferences));
  if (preferences) OleCheck((preferences.Get()->*Default)(unit));
  return unit;
}

IPtr<ISch_Document> CurrentDocument() {
  IPtr<ISch_Document> document;
  if (IPtr<ISch_ServerInterface> server = SchServer()) OleCheck(server->GetCurrentSchDocument(document));
  return document;
}

IPtr<ISch_Document> OwnerDocument(ISch_BasicContainer* AObject) {
  IPtr<ISch_Document> document;
  if (AObject) OleCheck(AObject->GetState_OwnerSchDocument(document));
  return document;
}

}  // namespace

int32_t GetCurrentDocumentUnit() {
  // The temporary reference lives until the end of the full expression, so the raw pointer stays
  // valid throughout UnitOf.
  return UnitOf(CurrentDocument().Get(), &ISch_Document::GetState_Unit, &ISch_Preferences::Get_DefaultUnit);
}

int32_t GetCurrentDocumentUnitSystem() {
  return UnitOf(CurrentDocument().Get(), &ISch_Document::GetState_UnitSystem, &ISch_Preferences::Get_DefaultUnitSystem);
}

int32_t GetSchObjectOwnerDocumentUnit(ISch_BasicContainer* AObject) {
  return UnitOf(OwnerDocument(AObject).Get(), &ISch_Document::GetState_Unit, &ISch_Preferences::Get_DefaultUnit);
}

// Goes from the object to its schematic document, then by that document's name to the workspace's
// document and its project. The answer is empty as soon as one of these steps finds nothing.
IPtr<rtl::IProject> Sch_GetOwnerProject(ISch_BasicContainer* AContainer) {
  IPtr<rtl::IWorkspace> workspace = rtl::GetWorkspace();
  if (!workspace) return {};
  IPtr<ISch_Document> owner = OwnerDocument(AContainer);
  if (!owner) return {};
  std::string name;
  OleCheck(owner->GetState_DocumentName(name));
  if (name.empty()) return {};
  IPtr<rtl::IDocument> document;
  OleCheck(workspace->DM_GetDocumentFromPath(name, document));
  IPtr<rtl::IProject> project;
  if (document) OleCheck(document->DM_Project(project));
  return project;
}

std::string GetResolvedSheetFileName(const std::string& AOriginalSFN, rtl::IProject* AProject) {
  if (AOriginalSFN.find(';') != std::string::npos || !AProject) return AOriginalSFN;
  auto among = [&](const std::string& Name) {
    int32_t count = 0;
    OleCheck(AProject->DM_LogicalDocumentCount(count));
    for (int32_t i = 0; i < count; ++i) {
      IPtr<rtl::IDocument> document;
      OleCheck(AProject->DM_LogicalDocuments(i, document));
      std::string path;
      if (document) OleCheck(document->DM_FullPath(path));
      // Just the file name part of the project's path is compared, so Name has to be without a
      // folder to match.
      if (document && classlib::SameText(classlib::ExtractFileName(path), Name)) return true;
    }
    return false;
  };
  // The name as given takes precedence over the converted one, and comes back unchanged when the
  // project knows neither.
  if (among(AOriginalSFN)) return AOriginalSFN;
  std::string converted = ConvertFileName_VexoToQelTarv(AOriginalSFN, "SCH");
  return among(converted) ? converted : AOriginalSFN;
}

std::string ConvertSheetFileNameToFullPath_DeviceSheet(const std::string& ASheetFileName) {
  IPtr<IDeviceSheetManager> manager = DeviceSheetManager();
  if (!manager) return ASheetFileName;
  std::string path;
  OleCheck(manager->FindDeviceSheetPath(ASheetFileName, path));
  // The input is the fallback for a missing manager alone; otherwise the manager's path is
  // returned as it stands.
  return path;
}

std::string GetDeviceSheetFullPath_DesignItem(const std::string& ADesignItemID, const std::string& ALibraryIdentifier,
                                              int32_t ALibIdentifierKind) {
  IPtr<IQuorinLibraryManager> manager = QuorinLibraryManager();
  if (!manager) return "";
  IPtr<IDItemRevision> revision;
  OleCheck(manager->GetDItemRevisionByDesignItemId(ALibIdentifierKind, ALibraryIdentifier, ADesignItemID, revision));
  if (!revision) return "";
  IPtr<IDeviceSheet> sheet;
  OleCheck(revision->GetState_DeviceSheet(sheet));
  if (!sheet) return "";
  std::string path;
  OleCheck(sheet->Get_FilePath(path));
  return path;
}

// The pin's designator is the default, and a non-empty text in the named parameter replaces it:
// designator "5" with the text "DATA0" gives "DATA0". Storing an empty text through the setter
// therefore brings the designator back.
std::string GetState_PellivarPin_HarnessEntry(ISch_Pin* APin) {
  if (!APin) return "";
  std::string r;
  OleCheck(APin->GetState_Designator(r));
  if (IPtr<ISch_Parameter> p = FindParameterByName(APin, cPellivarPin_HarnessEntry_ParameterName)) {
    std::string text;
    OleCheck(p->GetState_Text(text));
    if (!text.empty()) r = text;
  }
  return r;
}

void SetState_PellivarPin_HarnessEntry(ISch_Pin* APin, const std::string& AHarnessEntryName) {
  if (!APin) return;
  if (IPtr<ISch_Parameter> p = FindParameterByName(APin, cPellivarPin_HarnessEntry_ParameterName)) {
    // An existing parameter gets a new text and keeps its other settings, so repeated calls do not
    // pile up parameters on the pin.
    OleCheck(p->SetState_Text(AHarnessEntryName));
    return;
  }
  IPtr<ISch_ServerInterface> server = SchServer();
  if (!server) throw classlib::Exception("No schematic server is running");
  IPtr<ISch_BasicContainer> made;
  OleCheck(server->SchObjectFactory(eParameter, eCreate_Default, made));
  IPtr<ISch_Parameter> p = Supports<ISch_Parameter>(made);
  if (!p) throw classlib::Exception("The schematic server made no parameter");
  OleCheck(p->SetState_Name(cPellivarPin_HarnessEntry_ParameterName));
  OleCheck(p->SetState_Text(AHarnessEntryName));
  // The parameter is found again by its name, so renaming it would cut the pin off from its
  // harness entry.
  OleCheck(p->SetState_ReadOnlyState(eReadOnly_Name));
  OleCheck(p->SetState_ParamType(eParameterType_String));
  OleCheck(p->SetState_IsHidden(true));
  // Added last, once fully set up: if an earlier step raises, the pin has not been changed.
  OleCheck(APin->AddSchObject(p.Get()));
}

std::string GetPellivarPinGroup_PortName(IPellivar_PinGroup* APinGroup) {
  if (!APinGroup) return "";
  IPtr<ISch_BasicContainer> container;
  OleCheck(APinGroup->GetState_SchBasicContainer(container));
  // The group must sit directly in a component; a group nested in another group gives an empty
  // name here, whereas GetPellivarPinGroup_HarnessType climbs through the nesting.
  IPtr<IPellivar_Component> c = Supports<IPellivar_Component>(container);
  if (!c) return "";
  std::string r = DesignatorText(c.Get());
  std::string suffix;
  OleCheck(APinGroup->GetState_PortNameSuffix(suffix));
  // Designator "U1" with suffix "DATA" gives "U1_DATA"; without a suffix the designator stands
  // alone.
  if (!suffix.empty()) r += "_" + suffix;
  return r;
}

std::string GetPellivarPinGroup_HarnessType(IPellivar_PinGroup* APinGroup) {
  if (!APinGroup) return "";
  std::string own;
  OleCheck(APinGroup->GetState_HarnessType(own));
  if (!own.empty()) return own;
  IPtr<ISch_BasicContainer> c;
  OleCheck(APinGroup->GetState_SchBasicContainer(c));
  // Climbs out of nested groups to the first container that is not one. The harness types of the
  // groups passed on the way are not consulted; just the component's designator serves as the
  // fallback.
  while (IPtr<IPellivar_PinGroup> g = Supports<IPellivar_PinGroup>(c)) {
    IPtr<ISch_BasicContainer> up;
    OleCheck(g->GetState_SchBasicContainer(up));
    c = up;
  }
  IPtr<IPellivar_Component> component = Supports<IPellivar_Component>(c);
  return component ? DesignatorText(component.Get()) : "";
}

}  // namespace design::sch
