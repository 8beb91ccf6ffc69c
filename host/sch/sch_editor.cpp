/*
 * Implements a tree of schematic objects in memory and the server that answers for it. Containers
 * hold counted references to their children while a child points back to its parent uncounted, and
 * DataOf leads from an interface to the data behind it. A caller takes an iterator from a
 * container, sets its depth and filters, then calls FirstSchObject, which gathers the matches, and
 * NextSchObject until it answers null. The server creates objects, logs and unlinks destroyed
 * ones, and finds documents among its opened sheets.
 */
#include "host/sch/sch_editor.h"

#include "classlib/sysutils.h"

namespace schhost {

using classlib::S_OK;

// One pair of counts for the whole process, never set back here, so a test should compare the
// growth of Created and Destroyed.
TIteratorCounts& IteratorCounts() {
  static TIteratorCounts counts;
  return counts;
}

// The interface and TObjectData are separate bases of one object, so their addresses can differ.
// The object itself therefore gives the address of its TObjectData part, which makes the cast back
// valid.
TObjectData* DataOf(sch::ISch_BasicContainer* O) {
  uintptr_t a = 0;
  classlib::OleCheck(O->I_ObjectAddress(a));
  return reinterpret_cast<TObjectData*>(a);
}

namespace {

class TIterator : public classlib::TInterfacedObject, public sch::ISch_Iterator {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_Iterator)
 public:
  TIterator(TObjectData* AContainer, int32_t ACurrentMode) : FContainer(AContainer), FCurrentMode(ACurrentMode) {}
  HRESULT SetState_IterationDepth(int32_t ADepth) override {
    FDepth = ADepth;
    return S_OK;
  }
  HRESULT AddFilter_ObjectSet(sch::TObjectSet ASet) override {
    FSet = ASet;
    return S_OK;
  }
  HRESULT AddFilter_CurrentDisplayModePrimitives() override {
    FCurrentModeOnly = true;
    return S_OK;
  }
  HRESULT FirstSchObject(IPtr<sch::ISch_BasicContainer>& Result) override {
    // The matches are gathered anew here, so depth and filters must be set before this call.
    // FFound holds counted references, so a caller may remove or destroy objects during the walk
    // without disturbing it.
    FFound.clear();
    Collect(FContainer);
    FNext = 0;
    return NextSchObject(Result);
  }
  HRESULT NextSchObject(IPtr<sch::ISch_BasicContainer>& Result) override {
    // The end of the walk is a null Result with S_OK, not an error; further calls keep answering
    // null.
    Result = FNext < FFound.size() ? FFound[FNext++] : nullptr;
    return S_OK;
  }

 private:
  void Collect(TObjectData* Container) {
    for (const auto& child : Container->Children) {
      TObjectData* d = DataOf(child.Get());
      // Kind picks a bit of the set: kind 3 tests the bit of value 8. The range check comes first
      // because shifting a 64-bit value by 64 or more is undefined; a kind outside 0 to 63 never
      // matches.
      bool kind = d->Kind >= 0 && d->Kind < 64 && (FSet & (sch::TObjectSet{1} << d->Kind));
      // With current mode 1, a primitive of mode 0 is dropped, while those of mode 1 and -1 stay.
      // A container whose mode is -1 filters nothing.
      bool mode = !FCurrentModeOnly || d->OwnerDisplayMode < 0 || FCurrentMode < 0 ||
                  d->OwnerDisplayMode == FCurrentMode;
      if (kind && mode) FFound.push_back(child);
      // Goes down even into a child that was filtered out, so a pin is found inside a component
      // when the set asks for pins alone. Parents come before their children.
      if (FDepth != sch::eIterateFirstLevel) Collect(d);
    }
  }

  // Not counted: the container has to outlive the iterator's last FirstSchObject.
  TObjectData* FContainer;
  int32_t FCurrentMode;
  int32_t FDepth = sch::eIterateAllLevels;
  sch::TObjectSet FSet = ~sch::TObjectSet{0};
  bool FCurrentModeOnly = false;
  std::vector<IPtr<sch::ISch_BasicContainer>> FFound;
  size_t FNext = 0;
};

class TPortCollection : public classlib::TInterfacedObject, public sch::IPellivar_PortCollection {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::IPellivar_PortCollection)
 public:
  explicit TPortCollection(std::vector<IPtr<TBusPort>> APorts) : FPorts(std::move(APorts)) {}
  HRESULT GetCount(int32_t& Result) override {
    Result = static_cast<int32_t>(FPorts.size());
    return S_OK;
  }
  HRESULT GetPortsSch(int32_t AIndex, IPtr<sch::IPellivar_Port>& Result) override {
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= FPorts.size()) return classlib::E_INVALIDARG;
    Result = FPorts[static_cast<size_t>(AIndex)].Get();
    return S_OK;
  }

 private:
  std::vector<IPtr<TBusPort>> FPorts;
};

}  // namespace

template <class I>
HRESULT TObjectOf<I>::AddSchObject(sch::ISch_BasicContainer* AObject) {
  if (!AObject) return classlib::E_INVALIDARG;
  DataOf(AObject)->Parent = this;
  Children.emplace_back(AObject);
  return S_OK;
}

// Matches by interface pointer among the direct children only; an object deeper down gives
// E_INVALIDARG.
template <class I>
HRESULT TObjectOf<I>::RemoveSchObject(sch::ISch_BasicContainer* AObject) {
  for (auto it = Children.begin(); it != Children.end(); ++it)
    if (it->Get() == AObject) {
      // Cleared before the erase, which may release the last reference to the object.
      DataOf(AObject)->Parent = nullptr;
      Children.erase(it);
      return S_OK;
    }
  return classlib::E_INVALIDARG;
}

template <class I>
HRESULT TObjectOf<I>::SchIterator_Create(IPtr<sch::ISch_Iterator>& Result) {
  // The display mode is read once, here; changing the component's mode later affects only
  // iterators created afterwards.
  Result = classlib::MakeInterfaced<TIterator>(static_cast<TObjectData*>(this), CurrentDisplayMode());
  ++IteratorCounts().Created;
  return S_OK;
}

// Only counts the return; the iterator itself goes with its last reference.
template <class I>
HRESULT TObjectOf<I>::SchIterator_Destroy(sch::ISch_Iterator* AIterator) {
  if (AIterator) ++IteratorCounts().Destroyed;
  return S_OK;
}

// Up the parents to the sheet, which is its own document.
template <class I>
HRESULT TObjectOf<I>::GetState_OwnerSchDocument(IPtr<sch::ISch_Document>& Result) {
  Result = nullptr;
  sch::ISch_BasicContainer* o = this;
  // Begins with the object itself, so a sheet answers itself. Without a sheet above, the loop ends
  // at a null Parent and leaves Result null with S_OK.
  while (o && !Result) {
    Result = classlib::Supports<sch::ISch_Document>(o);
    o = DataOf(o)->Parent;
  }
  return S_OK;
}

// The member bodies above are visible only in this source, so a class built on TObjectOf with
// another interface needs its own line here to link.
template class TObjectOf<sch::ISch_BasicContainer>;
template class TObjectOf<sch::ISch_Document>;
template class TObjectOf<sch::ISch_Parameter>;
template class TObjectOf<sch::ISch_Pin>;
template class TObjectOf<sch::ISch_Implementation>;
template class TObjectOf<sch::ISch_Component>;
template class TObjectOf<sch::ISch_Lib>;
template class TObjectOf<sch::IPellivar_Component>;
template class TObjectOf<sch::IPellivar_Port>;
template class TObjectOf<sch::IPellivar_Link>;
template class TObjectOf<sch::IPellivar_PinGroup>;

TParameter::TParameter(std::string AName, std::string AText) : Name(std::move(AName)) {
  Kind = sch::eParameter;
  Text = std::move(AText);
}

TPin::TPin(std::string ADesignator, int32_t ADisplayMode) : Designator(std::move(ADesignator)) {
  Kind = sch::ePin;
  OwnerDisplayMode = ADisplayMode;
}

TImplementation::TImplementation(std::string AModelName, std::string AModelType)
    : ModelName(std::move(AModelName)), ModelType(std::move(AModelType)) {
  Kind = sch::eImplementation;
}

TComponent::TComponent(std::string ADesignator) {
  Kind = sch::eSchComponent;
  Text = std::move(ADesignator);
}

TLib::TLib(std::string AName) {
  Kind = sch::eSchLib;
  Text = std::move(AName);
}

TBusComponent::TBusComponent(std::string ADesignator, int32_t AKind) : BusKind(AKind) {
  Kind = sch::ePellivarComponent;
  // The designator is kept apart from Children, so iterators over the component don't meet it.
  FDesignator = classlib::MakeInterfaced<TContainer>(sch::ePellivarDesignator, std::move(ADesignator));
}

HRESULT TBusComponent::GetState_SchPorts(IPtr<sch::IPellivar_PortCollection>& Result) {
  // The collection gets a copy of the list, so ports added later don't show in it.
  Result = classlib::MakeInterfaced<TPortCollection>(FPorts);
  return S_OK;
}

HRESULT TBusComponent::GetState_Designator(IPtr<sch::ISch_BasicContainer>& Result) {
  Result = FDesignator.Get();
  return S_OK;
}

// The port goes into Children, where iterators find it, and into FPorts, which keeps the port
// order for the collection.
IPtr<TBusPort> TBusComponent::AddPort(int32_t APortType) {
  auto port = classlib::MakeInterfaced<TBusPort>(APortType);
  AddSchObject(port.Get());
  FPorts.push_back(port);
  return port;
}

TBusPort::TBusPort(int32_t APortType) : PortType(APortType) { Kind = sch::ePellivarPort; }

// Ties both ends to the link, where either port may be null. These pointers are uncounted in both
// directions; a port given to a second link points to the later one.
TBusLink::TBusLink(TBusPort* AIn, TBusPort* AOut) : PortIn(AIn), PortOut(AOut) {
  Kind = sch::ePellivarLink;
  if (AIn) AIn->Link = this;
  if (AOut) AOut->Link = this;
}

HRESULT TBusLink::GetState_PortIn(IPtr<sch::IPellivar_Port>& Result) {
  Result = PortIn;
  return S_OK;
}

HRESULT TBusLink::GetState_PortOut(IPtr<sch::IPellivar_Port>& Result) {
  Result = PortOut;
  return S_OK;
}

TPinGroup::TPinGroup(std::string ASuffix, std::string AHarnessType)
    : PortNameSuffix(std::move(ASuffix)), HarnessType(std::move(AHarnessType)) {
  Kind = sch::ePellivarPinGroup;
}

TServer::TServer(host::TClient* Client) : TServerModule(Client, "SCH") {}

// A parameter needs its own class for its name and state setters; other kinds in range become
// plain containers that carry just the kind. The creation mode is ignored.
HRESULT TServer::SchObjectFactory(int32_t AObjectId, int32_t, IPtr<sch::ISch_BasicContainer>& Result) {
  Result = nullptr;
  if (AObjectId == sch::eParameter)
    Result = classlib::MakeInterfaced<TParameter>();
  else if (AObjectId >= sch::eFirstObjectID && AObjectId <= sch::eLastObjectId)
    Result = classlib::MakeInterfaced<TContainer>(AObjectId);
  else
    return classlib::E_INVALIDARG;
  return S_OK;
}

HRESULT TServer::DestroySchObject(sch::ISch_BasicContainer* AObject) {
  if (!AObject) return classlib::E_INVALIDARG;
  TObjectData* d = DataOf(AObject);
  // Logged before unlinking, since the erase below may free the object and d with it. Kind 5 with
  // text "R1" is logged as "5:R1".
  FDestroyed.push_back(classlib::IntToStr(d->Kind) + ":" + d->Text);
  if (d->Parent) {
    auto& siblings = DataOf(d->Parent)->Children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->Get() == AObject) {
        siblings.erase(it);
        break;
      }
  }
  return S_OK;
}

HRESULT TServer::GetCurrentSchDocument(IPtr<sch::ISch_Document>& Result) {
  Result = FDocuments.empty() ? nullptr : FDocuments.back().Get();
  return S_OK;
}

// Compares without regard to case and runs through the whole list, so of two sheets with the same
// name the one opened last wins. No match is null with S_OK.
HRESULT TServer::GetSchDocumentByPath(const std::string& APath, IPtr<sch::ISch_Document>& Result) {
  Result = nullptr;
  for (const auto& d : FDocuments)
    if (classlib::SameText(d->Text, APath)) Result = d.Get();
  return S_OK;
}

namespace {
// Reads the server's fields at each call, so a unit changed later shows through preferences
// already handed out; the counted reference keeps the server alive meanwhile.
class TPreferences : public classlib::TInterfacedObject, public sch::ISch_Preferences {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_Preferences)
 public:
  explicit TPreferences(IPtr<TServer> AServer) : FServer(std::move(AServer)) {}
  HRESULT Get_DefaultUnit(int32_t& Result) override {
    Result = FServer->DefaultUnit;
    return S_OK;
  }
  HRESULT Get_DefaultUnitSystem(int32_t& Result) override {
    Result = FServer->DefaultUnitSystem;
    return S_OK;
  }

 private:
  IPtr<TServer> FServer;
};
}  // namespace

HRESULT TServer::GetPreferences(IPtr<sch::ISch_Preferences>& Result) {
  Result = classlib::MakeInterfaced<TPreferences>(IPtr<TServer>(this));
  return S_OK;
}

IPtr<TServer> AddSchematicEditor(host::TClient& Client) {
  auto server = classlib::MakeInterfaced<TServer>(&Client);
  Client.AddServerModule(server);
  return server;
}

}  // namespace schhost
