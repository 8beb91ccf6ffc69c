/*
 * Builds the notification objects and answers the host's questions about them. Constructors and
 * factories store the code and payload, and the getters hand out copies of those fields. Texts,
 * interface pointers and list items pass through Answer, which turns an exception into a status,
 * while integers and flags are assigned directly. The payload stays as constructed, except for the
 * result of a TDocumentRequest and the two lists of a TSoftDesignNotification, which are filled by
 * later calls.
 */
#include "rtl/notifications.h"

#include "classlib/exception.h"

namespace rtl {

// The second argument names the parent class. The typed notifications name TNotificationWithCode
// because the template between them, TNotificationWithCodeOf, has no class declaration of its own.
// TDocumentNotification is outside that chain and names TInterfacedObject.
QL_DEFINE_CLASS(TNotificationWithCode, classlib::TInterfacedObject)
QL_DEFINE_CLASS(TViewNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TDocumentFormNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TSystemNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TMessagesNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TModuleNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TQuorinPortalNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TVCSNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TDragDropNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TDocumentRequest, TNotificationWithCode)
QL_DEFINE_CLASS(TFastCrossSelectNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TSoftDesignNotification, TNotificationWithCode)
QL_DEFINE_CLASS(TDocumentNotification, classlib::TInterfacedObject)

namespace {

// Empties the out-parameter, then fills it; an exception becomes the failure status.
template <class T, class F>
HRESULT Answer(T& Result, F&& get) {
  // The reset comes before the guarded call: when get throws, the assignment never happens and the
  // caller is left with an empty text or nil pointer, not with the value it passed in.
  Result = T{};
  return classlib::SafeCall([&] { Result = get(); });
}

// Gives a copy of one list entry, counted from 0. With two entries, 0 and 1 are valid; -1 and 2
// raise EListError, which Answer turns into a failure status and an empty text. The size is cast
// to a signed type so that both sides of the comparison are signed.
std::string Item(const std::vector<std::string>& items, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(items.size()))
    throw classlib::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items[static_cast<size_t>(index)];
}

}  // namespace

// Having no text is a success, so the host sees an empty string and no error.
HRESULT TViewNotification::GetText(std::string& Result) {
  Result.clear();
  return classlib::S_OK;
}

// ---- TDocumentNotification ----

TDocumentNotification::TDocumentNotification(int32_t Code, IServerDocument* ServerDocument, std::string OldFileName,
                                             std::string VcsRevisionString)
    : FCode(Code),
      FServerDocument(ServerDocument),
      FOldFileName(std::move(OldFileName)),
      FVcsRevisionString(std::move(VcsRevisionString)) {}

// The private constructor has no default arguments, so each factory passes both texts and leaves
// empty the ones it does not use. Here both are empty.
IPtr<TDocumentNotification> TDocumentNotification::Create(int32_t Code, IServerDocument* ServerDocument) {
  return classlib::MakeInterfaced<TDocumentNotification>(Code, ServerDocument, std::string(), std::string());
}

// Fills the old file name and leaves the revision text empty.
IPtr<TDocumentNotification> TDocumentNotification::CreateForRename(int32_t Code, IServerDocument* ServerDocument,
                                                                   const std::string& OldFileName) {
  return classlib::MakeInterfaced<TDocumentNotification>(Code, ServerDocument, OldFileName, std::string());
}

// Fills the revision text and leaves the old file name empty; both are strings, so their order in
// this call matters.
IPtr<TDocumentNotification> TDocumentNotification::CreateForVCSStatusChange(int32_t Code,
                                                                            IServerDocument* ServerDocument,
                                                                            const std::string& VcsRevisionString) {
  return classlib::MakeInterfaced<TDocumentNotification>(Code, ServerDocument, std::string(), VcsRevisionString);
}

// Copying an integer cannot throw, so Answer is not needed here.
HRESULT TDocumentNotification::GetCode(int32_t& Result) {
  Result = FCode;
  return classlib::S_OK;
}
// The lambda returns a copy of the stored pointer, so the caller gets a reference of its own, or
// nil when the notification was created without a document.
HRESULT TDocumentNotification::GetServerDocument(IPtr<IServerDocument>& Result) {
  return Answer(Result, [&] { return FServerDocument; });
}
HRESULT TDocumentNotification::GetOldFileName(std::string& Result) {
  return Answer(Result, [&] { return FOldFileName; });
}
HRESULT TDocumentNotification::GetVcsRevisionString(std::string& Result) {
  return Answer(Result, [&] { return FVcsRevisionString; });
}

// ---- notifications with one field ----

TModuleNotification::TModuleNotification(const std::string& ModuleName, int32_t Code)
    : TNotificationWithCodeOf(Code), FModuleName(ModuleName) {}
HRESULT TModuleNotification::GetModuleName(std::string& Result) {
  return Answer(Result, [&] { return FModuleName; });
}

TQuorinPortalNotification::TQuorinPortalNotification(int32_t Code, const std::string& ApplicationName)
    : TNotificationWithCodeOf(Code), FApplicationName(ApplicationName) {}
HRESULT TQuorinPortalNotification::GetApplicationName(std::string& Result) {
  return Answer(Result, [&] { return FApplicationName; });
}

TVCSNotification::TVCSNotification(int32_t Code, const std::string& FileNames, const std::string& StatusText)
    : TNotificationWithCodeOf(Code), FFileNames(FileNames), FStatusText(StatusText) {}
// Uses the same constructor as the plain form, so an empty StatusText gives an object no different
// from one built without it.
IPtr<TVCSNotification> TVCSNotification::CreateForStatusChanged(int32_t Code, const std::string& FileNames,
                                                                const std::string& StatusText) {
  return classlib::MakeInterfaced<TVCSNotification>(Code, FileNames, StatusText);
}
HRESULT TVCSNotification::GetFileNames(std::string& Result) {
  return Answer(Result, [&] { return FFileNames; });
}
HRESULT TVCSNotification::GetStatusText(std::string& Result) {
  return Answer(Result, [&] { return FStatusText; });
}

TDragDropNotification::TDragDropNotification(int32_t Code, IInterface* DragDropObject)
    : TNotificationWithCodeOf(Code), FDragDropObject(DragDropObject) {}
// The object is handed out as plain IInterface; the receiver has to query it for the interface it
// wants to work with.
HRESULT TDragDropNotification::GetDragDropObject(IPtr<IInterface>& Result) {
  return Answer(Result, [&] { return FDragDropObject; });
}

TDocumentRequest::TDocumentRequest(int32_t Code, int32_t RequestResult, IInterface* Document)
    : TNotificationWithCodeOf(Code), FRequestResult(RequestResult), FDocument(Document) {}
HRESULT TDocumentRequest::GetDocument(IPtr<IInterface>& Result) {
  return Answer(Result, [&] { return FDocument; });
}
// Gives the value passed to the constructor until SetRequestResult replaces it.
HRESULT TDocumentRequest::GetRequestResult(int32_t& Result) {
  Result = FRequestResult;
  return classlib::S_OK;
}
// The last value written wins. A sender that still holds the object can read the receiver's answer
// through GetRequestResult afterwards.
HRESULT TDocumentRequest::SetRequestResult(int32_t Value) {
  FRequestResult = Value;
  return classlib::S_OK;
}

// ---- TFastCrossSelectNotification ----

TFastCrossSelectNotification::TFastCrossSelectNotification(
    int32_t Code, const std::string& ObjectType, const std::string& ObjectDesignator, const std::string& SourceKind,
    bool SelectionState, const std::string& ParameterString, const std::string& LibIdentifierKind,
    const std::string& LibIdentifier, const std::string& DesignItemId)
    : TNotificationWithCodeOf(Code),
      FObjectType(ObjectType),
      FObjectDesignator(ObjectDesignator),
      FSourceKind(SourceKind),
      FSelectionState(SelectionState),
      FParameterString(ParameterString),
      FLibIdentifierKind(LibIdentifierKind),
      FLibIdentifier(LibIdentifier),
      FDesignItemId(DesignItemId) {}

// The arguments are positional: two empty texts for type and designator, then SourceKind, then
// False for the selection state, then four more empty texts. A parameter added to the constructor
// has to be matched here.
IPtr<TFastCrossSelectNotification> TFastCrossSelectNotification::CreateBatch(int32_t Code,
                                                                            const std::string& SourceKind) {
  return classlib::MakeInterfaced<TFastCrossSelectNotification>(Code, "", "", SourceKind, false, "", "", "", "");
}

// In this and the following text getters an empty string is a valid answer, as a batch
// notification shows; only the status tells a failure from an empty field.
HRESULT TFastCrossSelectNotification::GetState_ObjectType(std::string& Result) {
  return Answer(Result, [&] { return FObjectType; });
}
HRESULT TFastCrossSelectNotification::GetState_ObjectDesignator(std::string& Result) {
  return Answer(Result, [&] { return FObjectDesignator; });
}
HRESULT TFastCrossSelectNotification::GetState_SourceKind(std::string& Result) {
  return Answer(Result, [&] { return FSourceKind; });
}
HRESULT TFastCrossSelectNotification::GetState_SelectionState(bool& Result) {
  Result = FSelectionState;
  return classlib::S_OK;
}
HRESULT TFastCrossSelectNotification::GetState_ParameterString(std::string& Result) {
  return Answer(Result, [&] { return FParameterString; });
}
HRESULT TFastCrossSelectNotification::GetState_LibIdentifierKind(std::string& Result) {
  return Answer(Result, [&] { return FLibIdentifierKind; });
}
HRESULT TFastCrossSelectNotification::GetState_LibIdentifier(std::string& Result) {
  return Answer(Result, [&] { return FLibIdentifier; });
}
HRESULT TFastCrossSelectNotification::GetState_DesignItemId(std::string& Result) {
  return Answer(Result, [&] { return FDesignItemId; });
}

// ---- TSoftDesignNotification ----

HRESULT TSoftDesignNotification::GetBoardUniqueIds(int32_t Index, std::string& Result) {
  // An index out of range comes back as a failure status, not as an exception crossing into the
  // host.
  return Answer(Result, [&] { return Item(FBoardUniqueIds, Index); });
}
// Counts the board ids alone. The firmware versions are a separate list, and nothing here keeps
// the two at the same length.
HRESULT TSoftDesignNotification::GetBoardUniqueIdCount(int32_t& Result) {
  Result = static_cast<int32_t>(FBoardUniqueIds.size());
  return classlib::S_OK;
}
// Appends at the end without looking for duplicates, so indexes already handed out stay valid. If
// memory runs out, the list is unchanged and the status reports the failure.
HRESULT TSoftDesignNotification::AddBoardUniqueId(const std::string& Value) {
  return classlib::SafeCall([&] { FBoardUniqueIds.push_back(Value); });
}
HRESULT TSoftDesignNotification::GetFirmwareVersions(int32_t Index, std::string& Result) {
  return Answer(Result, [&] { return Item(FFirmwareVersions, Index); });
}
// Appends independently of AddBoardUniqueId; a caller that wants entries to correspond by index
// must add to both lists in the same order.
HRESULT TSoftDesignNotification::AddFirmwareVersion(const std::string& Value) {
  return classlib::SafeCall([&] { FFirmwareVersions.push_back(Value); });
}

}  // namespace rtl
