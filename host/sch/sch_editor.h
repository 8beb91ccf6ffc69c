#pragma once
// The stand-in schematic editor: the server module "SCH" over schematic objects in memory (sheets,
// components with display modes, pins, parameters, implementations, libraries, and the on-chip bus
// system's components, ports, links and pin groups). Tests build the objects and add the server to the
// stand-in client in-process.

#include <string>
#include <vector>

#include "design/sch_interfaces.h"
#include "host/stub/client.h"

namespace schhost {

using classlib::HRESULT;
using classlib::IPtr;
namespace sch = design::sch;

class TObjectData;

// What every schematic object keeps: its kind, text, parent (not counted) and children (counted).
class TObjectData {
 public:
  int32_t Kind = 0;
  std::string Text;
  // The display mode a primitive belongs to; -1 for all of them.
  int32_t OwnerDisplayMode = -1;
  sch::ISch_BasicContainer* Parent = nullptr;
  std::vector<IPtr<sch::ISch_BasicContainer>> Children;
};

// Counts the iterators made and handed back, so that a test sees each one returned.
struct TIteratorCounts {
  int Created = 0;
  int Destroyed = 0;
};
TIteratorCounts& IteratorCounts();

template <class I>
class TObjectOf : public classlib::TInterfacedObject, public I, public TObjectData {
 public:
  HRESULT GetState_ObjectId(int32_t& Result) override { return Answer(Kind, Result); }
  HRESULT GetState_Text(std::string& Result) override { return Answer(Text, Result); }
  HRESULT I_ObjectAddress(uintptr_t& Result) override {
    Result = reinterpret_cast<uintptr_t>(static_cast<TObjectData*>(this));
    return classlib::S_OK;
  }
  HRESULT AddSchObject(sch::ISch_BasicContainer* AObject) override;
  HRESULT RemoveSchObject(sch::ISch_BasicContainer* AObject) override;
  HRESULT SchIterator_Create(IPtr<sch::ISch_Iterator>& Result) override;
  HRESULT SchIterator_Destroy(sch::ISch_Iterator* AIterator) override;
  HRESULT GetState_SchBasicContainer(IPtr<sch::ISch_BasicContainer>& Result) override {
    Result = Parent;
    return classlib::S_OK;
  }
  HRESULT GetState_OwnerSchDocument(IPtr<sch::ISch_Document>& Result) override;
  // The display mode that the current-mode filter keeps; -1 keeps every primitive.
  virtual int32_t CurrentDisplayMode() const { return -1; }

 protected:
  template <class T>
  static HRESULT Answer(const T& V, T& Result) {
    Result = V;
    return classlib::S_OK;
  }
};

// The object data of an interface that the stand-in made.
TObjectData* DataOf(sch::ISch_BasicContainer* O);

class TContainer : public TObjectOf<sch::ISch_BasicContainer> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer)
 public:
  explicit TContainer(int32_t AKind, std::string AText = "") {
    Kind = AKind;
    Text = std::move(AText);
  }
};

// A sheet: the top of a schematic file's objects. Its text is its file name.
class TSheet : public TObjectOf<sch::ISch_Document> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::ISch_Document)
 public:
  explicit TSheet(std::string AFileName) {
    Kind = sch::eSheet;
    Text = std::move(AFileName);
  }
  HRESULT GetState_DocumentName(std::string& Result) override { return Answer(Text, Result); }
  HRESULT GetState_Unit(int32_t& Result) override { return Answer(Unit, Result); }
  HRESULT GetState_UnitSystem(int32_t& Result) override { return Answer(UnitSystem, Result); }
  int32_t Unit = sch::eMil;
  int32_t UnitSystem = sch::eImperial;
};

class TParameter : public TObjectOf<sch::ISch_Parameter> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::ISch_Parameter)
 public:
  TParameter(std::string AName = "", std::string AText = "");
  HRESULT GetState_Name(std::string& Result) override { return Answer(Name, Result); }
  HRESULT SetState_Name(const std::string& AValue) override { return Set(Name, AValue); }
  HRESULT SetState_Text(const std::string& AValue) override { return Set(Text, AValue); }
  HRESULT SetState_ReadOnlyState(int32_t AValue) override { return Set(ReadOnlyState, AValue); }
  HRESULT SetState_ParamType(int32_t AValue) override { return Set(ParamType, AValue); }
  HRESULT SetState_IsHidden(bool AValue) override { return Set(IsHidden, AValue); }
  HRESULT GetState_ReadOnlyState(int32_t& Result) override { return Answer(ReadOnlyState, Result); }
  HRESULT GetState_IsHidden(bool& Result) override { return Answer(IsHidden, Result); }
  std::string Name;
  int32_t ReadOnlyState = 0;
  int32_t ParamType = 0;
  bool IsHidden = false;

 private:
  template <class T>
  static HRESULT Set(T& Field, const T& V) {
    Field = V;
    return classlib::S_OK;
  }
};

class TPin : public TObjectOf<sch::ISch_Pin> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::ISch_Pin)
 public:
  explicit TPin(std::string ADesignator, int32_t ADisplayMode = -1);
  HRESULT GetState_Designator(std::string& Result) override { return Answer(Designator, Result); }
  std::string Designator;
};

class TImplementation : public TObjectOf<sch::ISch_Implementation> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::ISch_Implementation)
 public:
  TImplementation(std::string AModelName, std::string AModelType);
  HRESULT GetState_ModelName(std::string& Result) override { return Answer(ModelName, Result); }
  HRESULT GetState_ModelType(std::string& Result) override { return Answer(ModelType, Result); }
  std::string ModelName, ModelType;
};

class TComponent : public TObjectOf<sch::ISch_Component> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::ISch_Component)
 public:
  explicit TComponent(std::string ADesignator);
  HRESULT GetState_DisplayMode(int32_t& Result) override { return Answer(DisplayMode, Result); }
  int32_t CurrentDisplayMode() const override { return DisplayMode; }
  int32_t DisplayMode = 0;
};

class TLib : public TObjectOf<sch::ISch_Lib> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::ISch_Lib)
 public:
  explicit TLib(std::string AName);
  HRESULT SchLibIterator_Create(IPtr<sch::ISch_Iterator>& Result) override { return SchIterator_Create(Result); }
};

class TBusPort;

class TBusComponent : public TObjectOf<sch::IPellivar_Component> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::IPellivar_Component)
 public:
  TBusComponent(std::string ADesignator, int32_t AKind);
  HRESULT GetState_Kind(int32_t& Result) override { return Answer(BusKind, Result); }
  HRESULT GetState_SchPorts(IPtr<sch::IPellivar_PortCollection>& Result) override;
  HRESULT GetState_Designator(IPtr<sch::ISch_BasicContainer>& Result) override;
  // A new port of this component, in port order.
  IPtr<TBusPort> AddPort(int32_t APortType);
  int32_t BusKind = 0;

 private:
  IPtr<TContainer> FDesignator;
  std::vector<IPtr<TBusPort>> FPorts;
};

class TBusPort : public TObjectOf<sch::IPellivar_Port> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::IPellivar_Port)
 public:
  explicit TBusPort(int32_t APortType);
  HRESULT GetState_PortType(int32_t& Result) override { return Answer(PortType, Result); }
  HRESULT GetState_SchLink(IPtr<sch::IPellivar_Link>& Result) override {
    Result = Link;
    return classlib::S_OK;
  }
  HRESULT GetState_SchOwner(IPtr<sch::ISch_BasicContainer>& Result) override {
    Result = Parent;
    return classlib::S_OK;
  }
  int32_t PortType = 0;
  sch::IPellivar_Link* Link = nullptr;  // the sheet holds the link
};

class TBusLink : public TObjectOf<sch::IPellivar_Link> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::IPellivar_Link)
 public:
  TBusLink(TBusPort* AIn, TBusPort* AOut);
  HRESULT GetState_PortIn(IPtr<sch::IPellivar_Port>& Result) override;
  HRESULT GetState_PortOut(IPtr<sch::IPellivar_Port>& Result) override;
  TBusPort* PortIn;
  TBusPort* PortOut;
};

class TPinGroup : public TObjectOf<sch::IPellivar_PinGroup> {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, sch::ISch_BasicContainer, sch::IPellivar_PinGroup)
 public:
  TPinGroup(std::string ASuffix, std::string AHarnessType);
  HRESULT GetState_PortNameSuffix(std::string& Result) override { return Answer(PortNameSuffix, Result); }
  HRESULT GetState_HarnessType(std::string& Result) override { return Answer(HarnessType, Result); }
  std::string PortNameSuffix, HarnessType;
};

// Adds Child to Parent (any stand-in object) and answers Child.
template <class T, class P>
IPtr<T> Add(const IPtr<P>& Parent, IPtr<T> Child) {
  classlib::OleCheck(Parent->AddSchObject(static_cast<sch::ISch_BasicContainer*>(Child.Get())));
  return Child;
}

class TServer : public host::TServerModule, public sch::ISch_ServerInterface {
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, rtl::IServerModule, rtl::IWSM_ServerInterface,
                          sch::ISch_ServerInterface)
 public:
  explicit TServer(host::TClient* Client);
  HRESULT SchObjectFactory(int32_t AObjectId, int32_t ACreationMode,
                           IPtr<sch::ISch_BasicContainer>& Result) override;
  HRESULT DestroySchObject(sch::ISch_BasicContainer* AObject) override;
  HRESULT GetCurrentSchDocument(IPtr<sch::ISch_Document>& Result) override;
  HRESULT GetSchDocumentByPath(const std::string& APath, IPtr<sch::ISch_Document>& Result) override;
  HRESULT GetPreferences(IPtr<sch::ISch_Preferences>& Result) override;
  // "Kind:Text" of every object destroyed, in order.
  const std::vector<std::string>& Destroyed() const { return FDestroyed; }

  // The open documents; the last one opened is the current one.
  void OpenDocument(IPtr<TSheet> ASheet) { FDocuments.push_back(std::move(ASheet)); }
  int32_t DefaultUnit = sch::eMil;
  int32_t DefaultUnitSystem = sch::eImperial;

 private:
  std::vector<std::string> FDestroyed;
  std::vector<IPtr<TSheet>> FDocuments;
};

// Adds a running "SCH" module to the client and answers it.
IPtr<TServer> AddSchematicEditor(host::TClient& Client);

}  // namespace schhost
