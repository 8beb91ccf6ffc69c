/*
 * Wraps an event code, and whatever data that kind of event carries, in interfaced objects the
 * host can query. TNotificationWithCode stores the code and answers INotification;
 * TNotificationWithCodeOf adds one typed interface to the same object, sharing its reference
 * count, and the concrete classes add their fields on top. A receiver can therefore start from
 * INotification and query for the typed interface. TDocumentNotification stands apart: it
 * implements its interfaces directly and is created through its factories.
 */
#pragma once
// The notification objects that the module hands to the host (IClient::BroadcastNotification), and the
// interfaced object whose counting does nothing. Every getter answers a status: on a failure it first
// empties its out-parameter.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/interfaces.h"
#include "rtl/host_interfaces.h"

namespace rtl {

// An interfaced object that its owner frees explicitly: AddRef and Release answer 0 and never free it.
class TInterfacedObjectNoRef : public classlib::TNonCountedInterfacedObject {
 protected:
  // The 0 is no real count and does not mean that the last reference is gone. Interface pointers
  // do not keep such an object alive, so its owner must outlast them.
  int32_t DoAddRef() { return 0; }
  int32_t DoRelease() { return 0; }
};

// The plain coded notification (INotification), and the base of the typed ones below.
class TNotificationWithCode : public classlib::TInterfacedObject, public INotification {
  // Each QL_DECLARE_CLASS in this header has a QL_DEFINE_CLASS in notifications.cpp that names the
  // parent; keep the two in step when adding a class.
  QL_DECLARE_CLASS(TNotificationWithCode)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, INotification)
 public:
  explicit TNotificationWithCode(int32_t Code) : FCode(Code) {}
  // For callers that hold the object itself and need no status.
  int32_t Code() const { return FCode; }
  // The typed template below forwards here, so the code is answered in one place.
  HRESULT GetCode(int32_t& Result) {
    Result = FCode;
    return classlib::S_OK;
  }

 private:
  // Set once by the constructor; there is no setter.
  int32_t FCode;
};

// A coded notification that also answers the typed notification interface I; GetCode is the first method
// of every typed notification interface. INotification stays answered by the base.
template <class I>
class TNotificationWithCodeOf : public TNotificationWithCode, public I {
 public:
  explicit TNotificationWithCodeOf(int32_t Code) : TNotificationWithCode(Code) {}
  HRESULT GetCode(int32_t& Result) override { return TNotificationWithCode::GetCode(Result); }
  HRESULT QueryInterface(const classlib::TGUID& iid, void** obj) override {
    if (obj && iid == I::IID) {
      *obj = static_cast<I*>(this);
      // The pointer handed out is a counted reference, which the receiver must release.
      AddRef();
      return classlib::S_OK;
    }
    return TNotificationWithCode::QueryInterface(iid, obj);
  }
  // Both interfaces use the base's single count, so a reference taken through one may be released
  // through the other.
  int32_t AddRef() override { return TNotificationWithCode::AddRef(); }
  int32_t Release() override { return TNotificationWithCode::Release(); }
  // Goes through QueryInterface so that both ways of asking agree; success therefore also adds a
  // reference.
  bool GetInterface(const classlib::TGUID& iid, void** obj) override {
    return QueryInterface(iid, obj) == classlib::S_OK;
  }
};

// The notifications that carry the code alone.
#define QL_CODE_ONLY_NOTIFICATION(Name, Interface)                   \
  class Name : public TNotificationWithCodeOf<Interface> {           \
    QL_DECLARE_CLASS(Name)                                           \
   public:                                                           \
    using TNotificationWithCodeOf::TNotificationWithCodeOf;          \
  };
// These classes inherit the constructor that takes the code. A kind that gains a field has to
// leave the macro and be written out like the classes below.
QL_CODE_ONLY_NOTIFICATION(TDocumentFormNotification, IDocumentFormNotification)
QL_CODE_ONLY_NOTIFICATION(TSystemNotification, ISystemNotification)
QL_CODE_ONLY_NOTIFICATION(TMessagesNotification, IMessagesNotification)
#undef QL_CODE_ONLY_NOTIFICATION

// A view notification carries the code; its text is empty.
class TViewNotification : public TNotificationWithCodeOf<IViewNotification> {
  QL_DECLARE_CLASS(TViewNotification)
 public:
  using TNotificationWithCodeOf::TNotificationWithCodeOf;
  HRESULT GetText(std::string& Result) override;
};

// A document event with at most one extra text, chosen by the factory used. It does not derive
// from TNotificationWithCode, so code that expects that class will not find it here; the code is
// reached through the interfaces.
class TDocumentNotification : public classlib::TInterfacedObject, public IDocumentNotification {
  QL_DECLARE_CLASS(TDocumentNotification)
  QL_IMPLEMENT_IINTERFACE(classlib::TInterfacedObject, IDocumentNotification, INotification)
 public:
  // The factories return an IPtr, so the object is reference-held from the start. The private
  // constructor keeps other code from placing one on the stack, where a release could not free it
  // properly.
  static IPtr<TDocumentNotification> Create(int32_t Code, IServerDocument* ServerDocument);
  static IPtr<TDocumentNotification> CreateForRename(int32_t Code, IServerDocument* ServerDocument,
                                                     const std::string& OldFileName);
  static IPtr<TDocumentNotification> CreateForVCSStatusChange(int32_t Code, IServerDocument* ServerDocument,
                                                              const std::string& VcsRevisionString);
  HRESULT GetCode(int32_t& Result) override;
  HRESULT GetServerDocument(IPtr<IServerDocument>& Result) override;
  HRESULT GetOldFileName(std::string& Result) override;
  HRESULT GetVcsRevisionString(std::string& Result) override;

 private:
  // MakeInterfaced calls the private constructor on behalf of the factories and needs this
  // friendship to compile.
  template <class T, class... A>
  friend IPtr<T> classlib::MakeInterfaced(A&&... args);
  TDocumentNotification(int32_t Code, IServerDocument* ServerDocument, std::string OldFileName,
                        std::string VcsRevisionString);
  int32_t FCode;
  // Holds a reference to the document for as long as the notification lives.
  IPtr<IServerDocument> FServerDocument;
  std::string FOldFileName, FVcsRevisionString;
};

class TModuleNotification : public TNotificationWithCodeOf<IModuleNotification> {
  QL_DECLARE_CLASS(TModuleNotification)
 public:
  // The name comes before the code here, the reverse of the other notifications in this header.
  TModuleNotification(const std::string& ModuleName, int32_t Code);
  HRESULT GetModuleName(std::string& Result) override;

 private:
  std::string FModuleName;
};

class TQuorinPortalNotification : public TNotificationWithCodeOf<IQuorinPortalNotification> {
  QL_DECLARE_CLASS(TQuorinPortalNotification)
 public:
  TQuorinPortalNotification(int32_t Code, const std::string& ApplicationName);
  HRESULT GetApplicationName(std::string& Result) override;

 private:
  std::string FApplicationName;
};

class TVCSNotification : public TNotificationWithCodeOf<IVCSNotification> {
  QL_DECLARE_CLASS(TVCSNotification)
 public:
  // FileNames is a single string that is stored and returned as given; this class neither splits
  // nor checks it.
  TVCSNotification(int32_t Code, const std::string& FileNames, const std::string& StatusText = {});
  // The status-change form also carries a second text.
  static IPtr<TVCSNotification> CreateForStatusChanged(int32_t Code, const std::string& FileNames,
                                                       const std::string& StatusText);
  HRESULT GetFileNames(std::string& Result) override;
  HRESULT GetStatusText(std::string& Result) override;

 private:
  std::string FFileNames, FStatusText;
};

class TDragDropNotification : public TNotificationWithCodeOf<IDragDropNotification> {
  QL_DECLARE_CLASS(TDragDropNotification)
 public:
  TDragDropNotification(int32_t Code, IInterface* DragDropObject);
  HRESULT GetDragDropObject(IPtr<IInterface>& Result) override;

 private:
  // Held as a reference, so the dragged object stays alive until the notification is freed.
  IPtr<IInterface> FDragDropObject;
};

// Carries data both ways: the sender supplies a document and an initial result, and a receiver can
// replace that result through the interface.
class TDocumentRequest : public TNotificationWithCodeOf<IDocumentRequest> {
  QL_DECLARE_CLASS(TDocumentRequest)
 public:
  TDocumentRequest(int32_t Code, int32_t RequestResult, IInterface* Document);
  HRESULT GetDocument(IPtr<IInterface>& Result) override;
  HRESULT GetRequestResult(int32_t& Result) override;
  HRESULT SetRequestResult(int32_t Value) override;

 private:
  // Starts with the constructor's value, which stands as the answer when no receiver sets another.
  int32_t FRequestResult;
  IPtr<IInterface> FDocument;
};

class TFastCrossSelectNotification : public TNotificationWithCodeOf<IFastCrossSelectNotification> {
  QL_DECLARE_CLASS(TFastCrossSelectNotification)
 public:
  // Seven of the parameters are texts of the same type, so the compiler does not notice two of
  // them swapped; follow this order exactly.
  TFastCrossSelectNotification(int32_t Code, const std::string& ObjectType, const std::string& ObjectDesignator,
                               const std::string& SourceKind, bool SelectionState,
                               const std::string& ParameterString, const std::string& LibIdentifierKind,
                               const std::string& LibIdentifier, const std::string& DesignItemId);
  // Every field but the code and the source kind empty, False or 0.
  static IPtr<TFastCrossSelectNotification> CreateBatch(int32_t Code, const std::string& SourceKind);
  HRESULT GetState_ObjectType(std::string& Result) override;
  HRESULT GetState_ObjectDesignator(std::string& Result) override;
  HRESULT GetState_SourceKind(std::string& Result) override;
  HRESULT GetState_SelectionState(bool& Result) override;
  HRESULT GetState_ParameterString(std::string& Result) override;
  HRESULT GetState_LibIdentifierKind(std::string& Result) override;
  HRESULT GetState_LibIdentifier(std::string& Result) override;
  HRESULT GetState_DesignItemId(std::string& Result) override;

 private:
  std::string FObjectType, FObjectDesignator, FSourceKind;
  // Has no initial value of its own, so a new constructor must set it.
  bool FSelectionState;
  std::string FParameterString, FLibIdentifierKind, FLibIdentifier, FDesignItemId;
};

// Starts with the code and two empty lists. The adders belong to the interface, so the lists can
// grow after construction; fill them before broadcasting if receivers are to see the entries.
class TSoftDesignNotification : public TNotificationWithCodeOf<ISoftDesignNotification> {
  QL_DECLARE_CLASS(TSoftDesignNotification)
 public:
  using TNotificationWithCodeOf::TNotificationWithCodeOf;
  HRESULT GetBoardUniqueIds(int32_t Index, std::string& Result) override;
  HRESULT GetBoardUniqueIdCount(int32_t& Result) override;
  HRESULT AddBoardUniqueId(const std::string& Value) override;
  HRESULT GetFirmwareVersions(int32_t Index, std::string& Result) override;
  HRESULT AddFirmwareVersion(const std::string& Value) override;

 private:
  // Two independent lists, each in the order of its adding calls.
  std::vector<std::string> FBoardUniqueIds, FFirmwareVersions;
};

}  // namespace rtl
