#pragma once
// The schematic editor's programming interfaces that the schematic routines call: containers and their
// iterators, parameters, pins, implementations, components, libraries, the server, and the on-chip bus
// system's components, ports, links and pin groups. The host calling form: a status, the result last.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"
#include "design/sch_routines.h"

namespace design::sch {

using classlib::HRESULT;
using classlib::IInterface;
using classlib::IPtr;

enum TIterationDepth : int32_t { eIterateFirstLevel, eIterateFilteredLevel, eIterateAllLevels };
enum TObjectCreationMode : int32_t { eCreate_Default, eCreate_GlobalCopy };
enum TParameterReadOnlyState : int32_t { eReadOnly_None, eReadOnly_Name, eReadOnly_Value, eReadOnly_NameAndValue };
enum TParameterType : int32_t { eParameterType_String, eParameterType_Boolean, eParameterType_Integer,
                                eParameterType_Float };

class ISch_Iterator;
class ISch_Document;

class ISch_BasicContainer : public IInterface {
 public:
  QL_INTERFACE_ID("{4B0E6C1F-7A2D-4E39-9C58-1D3F6A2B8E71}")
  virtual HRESULT GetState_ObjectId(int32_t& Result) = 0;
  virtual HRESULT GetState_Text(std::string& Result) = 0;
  // The object's own address, what lists of objects hold.
  virtual HRESULT I_ObjectAddress(uintptr_t& Result) = 0;
  virtual HRESULT AddSchObject(ISch_BasicContainer* AObject) = 0;
  // Takes the object out of this container; it is not destroyed.
  virtual HRESULT RemoveSchObject(ISch_BasicContainer* AObject) = 0;
  virtual HRESULT SchIterator_Create(IPtr<ISch_Iterator>& Result) = 0;
  virtual HRESULT SchIterator_Destroy(ISch_Iterator* AIterator) = 0;
  // The container this object belongs to; nil at the top.
  virtual HRESULT GetState_SchBasicContainer(IPtr<ISch_BasicContainer>& Result) = 0;
  // The document the object lies in; nil for an object in no document.
  virtual HRESULT GetState_OwnerSchDocument(IPtr<ISch_Document>& Result) = 0;
};

// A schematic document (sheet): its file and the unit it shows coordinates in.
class ISch_Document : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{7C3E91A5-2F64-4B8D-A0E7-5D1B9C3F6A28}")
  virtual HRESULT GetState_DocumentName(std::string& Result) = 0;
  virtual HRESULT GetState_Unit(int32_t& Result) = 0;        // TUnit
  virtual HRESULT GetState_UnitSystem(int32_t& Result) = 0;  // TUnitSystem
};

// The schematic editor's preferences that the routines read.
class ISch_Preferences : public IInterface {
 public:
  QL_INTERFACE_ID("{E25A7D40-9B1C-4F36-8E52-A4C7F0B3D916}")
  virtual HRESULT Get_DefaultUnit(int32_t& Result) = 0;
  virtual HRESULT Get_DefaultUnitSystem(int32_t& Result) = 0;
};

class ISch_Iterator : public IInterface {
 public:
  QL_INTERFACE_ID("{9E51D2A4-3B7C-4F86-A0E2-6C4D8B1F5A93}")
  virtual HRESULT SetState_IterationDepth(int32_t ADepth) = 0;
  virtual HRESULT AddFilter_ObjectSet(TObjectSet ASet) = 0;
  virtual HRESULT AddFilter_CurrentDisplayModePrimitives() = 0;
  virtual HRESULT FirstSchObject(IPtr<ISch_BasicContainer>& Result) = 0;
  virtual HRESULT NextSchObject(IPtr<ISch_BasicContainer>& Result) = 0;
};

class ISch_Parameter : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{C2A7F3E8-5D14-4B6A-8F29-7E0B3C9D1A46}")
  virtual HRESULT GetState_Name(std::string& Result) = 0;
  virtual HRESULT SetState_Name(const std::string& AValue) = 0;
  virtual HRESULT SetState_Text(const std::string& AValue) = 0;
  virtual HRESULT SetState_ReadOnlyState(int32_t AValue) = 0;
  virtual HRESULT SetState_ParamType(int32_t AValue) = 0;
  virtual HRESULT SetState_IsHidden(bool AValue) = 0;
  virtual HRESULT GetState_ReadOnlyState(int32_t& Result) = 0;
  virtual HRESULT GetState_IsHidden(bool& Result) = 0;
};

class ISch_Pin : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{71F8B0D5-2C6E-4A93-B4D7-E3A95C1F082B}")
  virtual HRESULT GetState_Designator(std::string& Result) = 0;
};

class ISch_Implementation : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{5A3D9E27-8B41-4C0F-96E5-2F7A1B8C4D60}")
  virtual HRESULT GetState_ModelName(std::string& Result) = 0;
  virtual HRESULT GetState_ModelType(std::string& Result) = 0;
};

class ISch_Component : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{E8C41B6A-0F3D-4729-A5B8-93D2E7F16C04}")
  virtual HRESULT GetState_DisplayMode(int32_t& Result) = 0;
};

class ISch_Lib : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{2D9F6A83-C5E1-47B0-8A34-B1E7D0F9C258}")
  virtual HRESULT SchLibIterator_Create(IPtr<ISch_Iterator>& Result) = 0;
};

class ISch_ServerInterface : public IInterface {
 public:
  QL_INTERFACE_ID("{B6E02F94-1A7C-4D58-9E31-5C8A4F2D7B19}")
  virtual HRESULT SchObjectFactory(int32_t AObjectId, int32_t ACreationMode,
                                   IPtr<ISch_BasicContainer>& Result) = 0;
  virtual HRESULT DestroySchObject(ISch_BasicContainer* AObject) = 0;
  // Nil when no document is open (current) or none has that path (case ignored).
  virtual HRESULT GetCurrentSchDocument(IPtr<ISch_Document>& Result) = 0;
  virtual HRESULT GetSchDocumentByPath(const std::string& APath, IPtr<ISch_Document>& Result) = 0;
  virtual HRESULT GetPreferences(IPtr<ISch_Preferences>& Result) = 0;
};

class IPellivar_Link;
class IPellivar_PortCollection;

class IPellivar_Port : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{8F7C3A15-D2B6-4E09-A1C4-6B9E0D3F7A82}")
  virtual HRESULT GetState_PortType(int32_t& Result) = 0;
  virtual HRESULT GetState_SchLink(IPtr<IPellivar_Link>& Result) = 0;
  virtual HRESULT GetState_SchOwner(IPtr<ISch_BasicContainer>& Result) = 0;
};

class IPellivar_Link : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{03B5E8D7-6F1A-4C92-B7E4-A8C2F5D0193E}")
  virtual HRESULT GetState_PortIn(IPtr<IPellivar_Port>& Result) = 0;
  virtual HRESULT GetState_PortOut(IPtr<IPellivar_Port>& Result) = 0;
};

class IPellivar_PortCollection : public IInterface {
 public:
  QL_INTERFACE_ID("{D4A16F3B-92E8-4B75-8C0D-1E6F7A3B5C29}")
  virtual HRESULT GetCount(int32_t& Result) = 0;
  virtual HRESULT GetPortsSch(int32_t AIndex, IPtr<IPellivar_Port>& Result) = 0;
};

class IPellivar_Component : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{6C2E9B40-A7F3-4D18-B5C6-0F8D3E2A9B74}")
  virtual HRESULT GetState_Kind(int32_t& Result) = 0;
  virtual HRESULT GetState_SchPorts(IPtr<IPellivar_PortCollection>& Result) = 0;
  // The designator object; its text is the designator.
  virtual HRESULT GetState_Designator(IPtr<ISch_BasicContainer>& Result) = 0;
};

class IPellivar_PinGroup : public ISch_BasicContainer {
 public:
  QL_INTERFACE_ID("{A9D83C71-4E2F-4B06-97A5-C3E1F8B2D650}")
  virtual HRESULT GetState_PortNameSuffix(std::string& Result) = 0;
  virtual HRESULT GetState_HarnessType(std::string& Result) = 0;
};

}  // namespace design::sch
