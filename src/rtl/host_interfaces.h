/*
 * Collects the method lists, enumerations and value types from which the abstract interfaces
 * between host and module are built. The QL_ lists are only macro text until the include at the
 * end, which works with the table named by QL_INTERFACE_TABLE; the enumerations, aliases and lists
 * therefore have to stand above it. Control mostly starts at IClient, which leads to server
 * modules, records, documents and the GUI, navigation and options managers; a document in turn
 * leads to its views and its server module. Events travel the other way as INotification pointers,
 * handed to modules, views and registered handlers. Host and module must be built from the same
 * lists, since the order and parameters of the entries form the binary contract between them.
 */
#pragma once
// The host's client-side interfaces. The host implements them and the module calls them; the module also
// implements a few of them for the host (notifications, external forms).
//
// Calling form: every method answers a 32-bit status; a value result is the last parameter, by reference.
// Text is UTF-8; interfaces go in as plain pointers (the callee takes its own reference when it keeps one)
// and come out through an IPtr that the callee fills. Window handles and pointers are uintptr_t. A text
// buffer that the callee may write carries its capacity in bytes, terminating NUL included.
//
// Each interface's methods come from one list macro, QL_<Name>_METHODS(M), whose entries are
// M(MethodName, (parameters)); the interface table itself is host_interfaces.def. Methods that the module
// neither calls nor implements are not declared.

#include <cstdint>
#include <string>

#include "classlib/interfaces.h"

namespace rtl {

using classlib::HRESULT;
using classlib::IInterface;
using classlib::IPtr;

// ---- enumerations of the client-server declarations ----
enum TWebUpdate_CheckFrequency : int32_t {
  // The enumerators take their values from their position, here 0 for wucfNever up to 6 for
  // wucfEveryMonth. The other side of the interface sees just the number, so a new value belongs
  // at the end; one inserted in the middle would shift the meaning of those after it. The fixed
  // int32_t base keeps the size the same on both sides.
  wucfNever, wucfStartup, wucfEveryDay, wucfEvery3days, wucfEveryWeek, wucfEvery2Weeks, wucfEveryMonth
};
// Grouping is off at 0, so a zero-initialised variable means dbgNone.
enum TDocumentsBarGrouping : int32_t { dbgNone, dbgByDocKind, dbgByProject };
// Passed to CreateSnippetFile and CanCreateSnippet of a document. Both need the same mode,
// otherwise the check answers for a different way of creating the snippet than the one then used.
enum TSnippetCreationMode : int32_t { eSnippetCreationBySelection, eSnippetCreationByUnionIndex };
// The numbers do not rise with how often the user is asked: coNever is 0 and coAlways is 3, with
// the two asking modes between them. Compare with the names, not with less-than.
enum TConfirmationOption : int32_t { coNever, coAskFirst, coAskIfModified, coAlways };
// Selects the direction of IClient's QuerySystemFont, whose font parameters are references in both
// modes.
enum TFontQueryMode : int32_t { eGetFont, eSetFont };
// These enumerations are unscoped, so their enumerators all land in namespace rtl. The long prefix
// keeps this None apart from eFileOwnershipWarningLevel_None; a bare None in two of them would not
// compile.
enum TLiveHighlightMode : int32_t { eLiveHighlightMode_None, eLiveHighlightMode_Low, eLiveHighlightMode_High };
// Path matching is the zero value, so it is also what a zero-initialised variable selects.
enum TMatchFileNameKind : int32_t { eMatchByPath, eMatchByFileName };
// Argument of a document's WarnIfOwnedByOther, which returns its answer separately as a bool.
enum TFileOwnershipWarningLevel : int32_t {
  // Values run 0, 1, 2, from no warning through a message to a dialog.
  eFileOwnershipWarningLevel_None, eFileOwnershipWarningLevel_Message, eFileOwnershipWarningLevel_Dialog
};

// The board editor's object kinds and dimension kinds, as its server's object factory takes them.
enum TObjectId : int32_t {
  // Values count up from eNoObject at 0: eTrackObject is 4, eDimensionObject 13 and
  // eBoardOutlineObject 26. They go to the object factory and come back from GetState_ObjectId as
  // plain numbers, so reordering a name here would make the factory create another kind of object
  // without any compile error.
  eNoObject, eArcObject, ePadObject, eViaObject, eTrackObject, eTextObject, eFillObject, eConnectionObject,
  eNetObject, eComponentObject, ePolyObject, eRegionObject, eComponentBodyObject, eDimensionObject,
  eCoordinateObject, eClassObject, eRuleObject, eFromToObject, eDifferentialPairObject, eViolationObject,
  eEmbeddedObject, eEmbeddedBoardObject, eSplitPlaneObject, eTraceObject, eSpareViaObject, eBoardObject,
  eBoardOutlineObject
};
// Refines eDimensionObject for the factory, which takes an object kind and a dimension kind in
// every call.
enum TDimensionKind : int32_t {
  // Positions again give the values: eNoDimension is 0, eLinearDimension 1 and
  // eRadialDiameterDimension 10.
  eNoDimension, eLinearDimension, eAngularDimension, eRadialDimension, eLeaderDimension, eDatumDimension,
  eBaselineDimension, eCenterDimension, eOriginalDimension, eLinearDiameterDimension, eRadialDiameterDimension
};
// The factory's creation mode is passed through to the board editor as it comes.
using TObjectCreationMode = int32_t;

// Font description as the host's system-font query hands it out.
using TColor = int32_t;           // 0x00BBGGRR
using TFontCharset = uint8_t;
using TFontStyles = uint8_t;      // a set of the bits below
// Each style has its own bit, so styles combine with | and are tested with &. Bold underlined is 1
// | 4 = 5, and 5 & fsItalic is 0. The operators promote to int, so a combined value has to be
// converted back to TFontStyles where narrowing is not allowed.
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

}  // namespace rtl

// Turns one list entry into a pure virtual method: M(Hide, ()) becomes "virtual
// ::classlib::HRESULT Hide () = 0;". The parentheses around the parameters keep their commas from
// splitting the macro argument, and the semicolon is part of the expansion, so entries follow each
// other without separators. The leading :: lets it expand in any namespace. Virtual methods get
// their table slots in declaration order, so moving an entry changes the slot that a separately
// built caller uses. Since std::string objects cross by reference, both sides also need the same
// string layout and allocator.
#define QL_HOST_PURE(Name, Params) virtual ::classlib::HRESULT Name Params = 0;
// An empty list in the same form as the others, so that an interface without declared methods can
// go through the same expansion as the rest.
#define QL_HOST_NO_METHODS(M)
// The typed notifications whose only method is the code.
#define QL_HOST_CODE_ONLY(M) M(GetCode, (int32_t & Result))

// clang-format off
#define QL_IExternalFormHolder_METHODS(M) \
  M(GetParentWindow, (uintptr_t& Result)) \
  M(SetDialogHandle, (uintptr_t AHandle))

// GetBounds and SetBounds work with left, top, width and height, not with right and bottom. A form
// at left 10 with width 300 ends at 310, so code that holds a Windows RECT has to subtract before
// SetBounds and add after GetBounds. SetParentWindow hands over the holder object, not a window;
// the form gets the handle from the holder's GetParentWindow and can report its own through
// SetDialogHandle.
#define QL_IExternalForm_METHODS(M) \
  M(SetParentWindow, (IExternalFormHolder* ParentWindow)) \
  M(ParentWindowCreated, ()) \
  M(ParentWindowDestroyed, ()) \
  M(GetBounds, (int32_t& ALeft, int32_t& ATop, int32_t& AWidth, int32_t& AHeight)) \
  M(GetCaption, (std::string& Result)) \
  M(GetHandle, (uintptr_t& Result)) \
  M(Hide, ()) \
  M(SetBounds, (int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)) \
  M(SetFocus, ()) \
  M(Show, ()) \
  M(FocusFirstTabStop, ())

// View state crosses as one text whose format is not fixed here; what a getter returned is what
// the matching setter takes. The favourites pair is not symmetrical: the getter also takes a flag,
// which comes before the result. Entries may name interfaces such as INotification whose
// declaration comes from elsewhere, because names are looked up only where the list is expanded.
#define QL_IServerView_METHODS(M) \
  M(GetIsPanel, (bool& Result)) \
  M(GetViewName, (std::string& Result)) \
  M(GetViewState, (std::string& Result)) \
  M(SetViewState, (const std::string& Astate)) \
  M(ReceiveNotification, (INotification* ANotification)) \
  M(GetFavoritesViewState, (bool AAddFavoriteView, std::string& Result)) \
  M(SetFavoritesViewState, (const std::string& Astate))

// A view leads to its document here, and a document leads to its views through GetView. If both
// sides kept counted references to each other, neither count could reach zero, so one direction
// has to be dropped explicitly or held without a count.
#define QL_IServerDocumentView_METHODS(M) \
  M(GetOwnerDocument, (IPtr<IServerDocument>& Result)) \
  M(PerformAutoZoom, ()) \
  M(UpdateStatusBar, ())

// Loading and saving report twice: the status tells whether the call itself worked, the bool
// Result what the operation answered, so a caller has to look at both. SetFileName is a setter
// that also returns a text. Argument order needs care, as two strings swapped still compile:
// DoSafeChangeFileNameAndSave takes the new file name before the kind, while CreateDocument and
// OpenDocument take the kind first. Many entries have no parameters, such as the acquire and
// release calls, so exchanging two of them would not be caught by the compiler either.
#define QL_IServerDocument_METHODS(M) \
  M(AddView, (IServerDocumentView* AView)) \
  M(SetModified, (bool Value)) \
  M(SetIsShown, (bool Value)) \
  M(SetBeingClosed, (bool Value)) \
  M(Focus, ()) \
  M(DoFileLoad, (bool& Result)) \
  M(DoFileSave, (const std::string& AKind, bool& Result)) \
  M(SupportsReload, (bool& Result)) \
  M(GetCanClose, (bool& Result)) \
  M(GetCount, (int32_t& Result)) \
  M(GetFileName, (std::string& Result)) \
  M(SetFileName, (const std::string& AFileName, std::string& Result)) \
  M(GetKind, (std::string& Result)) \
  M(GetModified, (bool& Result)) \
  M(GetIsShown, (bool& Result)) \
  M(GetBeingClosed, (bool& Result)) \
  M(GetFileModifiedDate, (double& Result)) \
  M(UpdateModifiedDate, ()) \
  M(GetServerModule, (IPtr<IServerModule>& Result)) \
  M(GetView, (int32_t Index, IPtr<IServerDocumentView>& Result)) \
  M(GetViewByName, (const std::string& ViewName, IPtr<IServerDocumentView>& Result)) \
  M(NotifyViews, (INotification* ANotification)) \
  M(GetSupportsOwnSave, (bool& Result)) \
  M(GetContextHelpTopicName, (std::string& Result)) \
  M(SetFileModifiedDate, (double AValue)) \
  M(WarnIfOwnedByOther, (TFileOwnershipWarningLevel AWarningLevel, bool& Result)) \
  M(AcquireFileOwnership, ()) \
  M(ReleaseFileOwnership, ()) \
  M(ReleaseDataFileHandle, ()) \
  M(AcquireDataFileHandle, ()) \
  M(OwnsFile, (bool& Result)) \
  M(DoSafeFileSave, (const std::string& AKind, bool& Result)) \
  M(DoSafeChangeFileNameAndSave, (const std::string& ANewFileName, const std::string& AKind, bool& Result)) \
  M(CreateSnippetFile, (IServerDocumentView* AView, const std::string& ASnippetFilePath, \
                        TSnippetCreationMode AMode, bool AContextSensitive, bool& Result)) \
  M(ZoomSnippetContents, ()) \
  M(GetSnippetView, (IPtr<IServerDocumentView>& Result)) \
  M(PlaceSnippet, (const std::string& ASnippetAddress, IServerDocumentView* AView)) \
  M(CanPlaceSnippet, (const std::string& ASnippetPath, bool& Result)) \
  M(CanCreateSnippet, (IServerDocumentView* AView, TSnippetCreationMode AMode, bool AContextSensitive, \
                       bool& Result))

// Documents and views are each reached by a count and an index getter, and each count belongs to
// its own list only. CreateDocumentShowOrHide is CreateDocument with AShowInTree placed before the
// result. Created objects come back through an IPtr, whereas the destroy, add and remove calls
// take a plain pointer, so a caller must keep its own reference alive for the whole call.
#define QL_IServerModule_METHODS(M) \
  M(ApplicationIdle, ()) \
  M(ReceiveNotification, (INotification* ANotification)) \
  M(CreateDocument, (const std::string& AKind, const std::string& AFileName, IPtr<IServerDocument>& Result)) \
  M(DestroyDocument, (IServerDocument* ADocument)) \
  M(GetClient, (IPtr<IClient>& Result)) \
  M(GetCommandLauncher, (IPtr<ICommandLauncher>& Result)) \
  M(GetDocumentCount, (int32_t& Result)) \
  M(GetDocuments, (int32_t Index, IPtr<IServerDocument>& Result)) \
  M(GetHandle, (uintptr_t& Result)) \
  M(GetModuleName, (std::string& Result)) \
  M(GetProcessControl, (IPtr<IProcessControl>& Result)) \
  M(GetViewCount, (int32_t& Result)) \
  M(GetViews, (int32_t Index, IPtr<IServerView>& Result)) \
  M(CreateOptionsView, (const std::string& AName, IPtr<IDocumentOptionsView>& Result)) \
  M(CreateServerView, (const std::string& AName, IPtr<IServerView>& Result)) \
  M(CreateServerDocView, (const std::string& AName, IServerDocument* ADocument, \
                          IPtr<IServerDocumentView>& Result)) \
  M(RemoveServerView, (IServerView* AView)) \
  M(AddServerView, (IServerView* AView)) \
  M(CreateDocumentShowOrHide, (const std::string& AKind, const std::string& AFileName, bool AShowInTree, \
                               IPtr<IServerDocument>& Result))

// Parameter buffers: the host may write its answer into AParameters, at most MaxParameterSize bytes with the
// terminating NUL; AParameters may be null when MaxParameterSize is 0. Caption and ImageFile are filled the
// same way, within their sizes.
#define QL_ICommandLauncher_METHODS(M) \
  M(LaunchCommand, (const std::string& ACommandName, char* AParameters, int32_t MaxParameterSize, \
                    IServerDocumentView* AContext)) \
  M(GetCommandState, (const std::string& ACommandName, const std::string& AParameters, \
                      IServerDocumentView* AContext, bool& Enabled, bool& Checked, bool& Visible, \
                      char* Caption, int32_t CaptionSize, char* ImageFile, int32_t ImageFileSize))

// PostMessage and SendMessage use AParameters for input and output at once. Pass a writable
// buffer, never a string literal, and give its full size: a char[256] goes with 256 and holds at
// most 255 bytes of text. GetCommandState has the same parameters as in ICommandLauncher; there
// AParameters is a const string and is only read, and the answer comes back in three flags and two
// buffers, each followed by its own size.
#define QL_IProcessLauncher_METHODS(M) \
  M(PostMessage, (const std::string& AProcess, char* AParameters, int32_t MaxParameterSize, \
                  IServerDocumentView* AContext)) \
  M(SendMessage, (const std::string& AProcess, char* AParameters, int32_t MaxParameterSize, \
                  IServerDocumentView* AContext)) \
  M(GetCommandState, (const std::string& AProcess, const std::string& AParameters, \
                      IServerDocumentView* AContext, bool& Enabled, bool& Checked, bool& Visible, \
                      char* Caption, int32_t CaptionSize, char* ImageFile, int32_t ImageFileSize))

// Load descriptions, save descriptions and window kind classes are three separate lists, each with
// its own count; the first two counts carry no Get in their names. IsOfWindowKindClass answers for
// one class name without a walk over the class list. GetServerRecord leads back to the record,
// whose GetWindowKind leads here.
#define QL_IServerWindowKind_METHODS(M) \
  M(GetServerRecord, (IPtr<IServerRecord>& Result)) \
  M(GetName, (std::string& Result)) \
  M(GetNewWindowCaption, (std::string& Result)) \
  M(GetNewWindowExtension, (std::string& Result)) \
  M(GetWindowKindDescription, (std::string& Result)) \
  M(GetIconName, (std::string& Result)) \
  M(GetIsDomain, (bool& Result)) \
  M(GetIsDocumentEditor, (bool& Result)) \
  M(FileLoadDescriptionCount, (int32_t& Result)) \
  M(FileSaveDescriptionCount, (int32_t& Result)) \
  M(GetFileLoadDescription, (int32_t Index, std::string& Result)) \
  M(GetFileSaveDescription, (int32_t Index, std::string& Result)) \
  M(GetWindowKindClassCount, (int32_t& Result)) \
  M(GetWindowKindClass, (int32_t Index, std::string& Result)) \
  M(IsOfWindowKindClass, (const std::string& AClass, bool& Result))

// A comment between the entries has to use the slash-star form. Backslash line ends are joined
// before comments are removed, so a double-slash comment would swallow the rest of the list.
// Commands, window kinds and panels each have a count for their index getter, and window kinds and
// panels can also be found by name. GetCommand returns an IServerProcess.
#define QL_IServerRecord_METHODS(M) \
  M(GetVersion, (std::string& Result)) \
  /* the notice text is not used */ \
  M(GetDate, (std::string& Result)) \
  M(GetGeneralInfo, (std::string& Result)) \
  M(GetSupportsDDBRead, (bool& Result)) \
  M(GetSupportsDDBWrite, (bool& Result)) \
  M(GetSystemExtension, (bool& Result)) \
  M(GetName, (std::string& Result)) \
  M(GetInsPath, (std::string& Result)) \
  M(GetExePath, (std::string& Result)) \
  M(GetDescription, (std::string& Result)) \
  M(GetServerFileExist, (bool& Result)) \
  M(GetIsDocumentWizard, (bool& Result)) \
  M(GetRCSFilePath, (std::string& Result)) \
  M(GetWindowKindCount, (int32_t& Result)) \
  M(GetCommandCount, (int32_t& Result)) \
  M(GetPanelInfoCount, (int32_t& Result)) \
  M(GetCommand, (int32_t Index, IPtr<IServerProcess>& Result)) \
  M(GetWindowKind, (int32_t Index, IPtr<IServerWindowKind>& Result)) \
  M(GetWindowKindByName, (const std::string& Name, IPtr<IServerWindowKind>& Result)) \
  M(GetPanelInfo, (int32_t Index, IPtr<IServerPanelInfo>& Result)) \
  M(GetPanelInfoByName, (const std::string& Name, IPtr<IServerPanelInfo>& Result))

// Key methods with modifiers take them in the order Alt, Shift, Ctrl; Ctrl+Shift with a key is
// false, true, true. Three neighbouring bools can be swapped without a compile error. Panel
// questions differ in scope: some ask about the current form, others about any form, so a panel
// may be absent from the current form and still visible in another. A floating window has to be
// unregistered with the same object that was registered. GetAllAvailableHotkeys fills two texts in
// one call.
#define QL_IGUIManager_METHODS(M) \
  M(LaunchCurrentHotkey, ()) \
  M(AddKeyStrokeAndLaunch, (uint16_t AKey, bool& Result)) \
  M(AddKeyToBuffer, (int32_t KeyId, bool Alt, bool Shift, bool Ctrl, bool& Result)) \
  M(ShowTreeAsPopup, (const std::string& TreeID)) \
  M(DoneTransparentToolbars, ()) \
  M(UpdateTransparentToolbars, ()) \
  M(StatusBar_GetState, (int32_t Index, std::string& Result)) \
  M(StatusBar_SetState, (int32_t Index, const std::string& S)) \
  M(IsPanelVisibleInCurrentForm, (const std::string& AViewName, bool& Result)) \
  M(IsPanelValidInCurrentForm, (const std::string& AViewName, bool& Result)) \
  M(SetPanelVisibleInCurrentForm, (const std::string& AViewName, bool IsVisible)) \
  M(SetPanelActiveInCurrentForm, (const std::string& AViewName)) \
  M(GetPanelIsOpen, (const std::string& AViewName, bool& Result)) \
  M(CanResizePanel, (const std::string& AViewName, bool& Result)) \
  M(ResizePanel, (const std::string& AViewName, int32_t AWidth, int32_t AHeight)) \
  M(IsSysLevelHotKey, (int32_t KeyId, bool Alt, bool Shift, bool Ctrl, bool& Result)) \
  M(RegisterFloatingWindow, (IFloatingWindow* FloatingWindow)) \
  M(UnregisterFloatingWindow, (IFloatingWindow* FloatingWindow)) \
  M(UpdateInterfaceState, ()) \
  M(SetFocusLock, (bool Locked)) \
  M(GetFocusedPanelName, (std::string& Result)) \
  M(BeginDragDrop, (IInterface* ADragDropInfo)) \
  M(GetProcessLauncherInfoByID, (const std::string& PLID, IPtr<IProcessLauncherInfo>& Result)) \
  M(GetActivePLByCommand, (const std::string& DocumentKind, const std::string& ACommand, \
                           const std::string& AParams, IPtr<IProcessLauncherInfo>& Result)) \
  M(CurrentProcessLauncherAvailable, (bool& Result)) \
  M(ShowCurrentProcessLauncherHelp, (bool& Result)) \
  M(GetShortcutTextForPLID, (const std::string& PLID, std::string& Result)) \
  M(GetAllAvailableHotkeys, (std::string& Hotkeys, std::string& Descriptions)) \
  M(GetPanelIsOpenInAnyForm, (const std::string& AViewName, bool& Result)) \
  M(GetPanelIsVisibleInAnyForm, (const std::string& AViewName, bool& Result)) \
  M(HasTreeShownAsPopup, (bool& Result)) \
  M(ShowDragImage, ()) \
  M(HideDragImage, ()) \
  M(Dragging, (bool& Result)) \
  M(SetTitleBarErrorMessage, (const std::string& ErrorMessage))

// Registering a provider yields a handle that unregistering needs together with the protocol name,
// so the caller has to store it. NavigateTo and ExpandTargets take their text by non-const
// reference: the callee may rewrite it, so pass a copy if the original is still needed.
// ValidatedTarget leaves its input alone and answers in a separate string. NavigateTo returns both
// a target view and a bool; check the bool and the pointer before using the view.
#define QL_INavigationSystem_METHODS(M) \
  M(RegisterNavigationProvider, (const std::string& ProtocolName, INavigationProvider* NavigationProvider, \
                                 uintptr_t& Result)) \
  M(UnregisterNavigationProtocol, (const std::string& Protocol, uintptr_t Handle)) \
  M(ParseDestinationString, (const std::string& Destination, std::string& Protocol, std::string& Target, \
                             std::string& Parameters)) \
  M(NavigateTo, (IExternalForm* CurrentView, std::string& Destination, IPtr<IExternalForm>& TargetView, \
                 bool& Result)) \
  M(ExpandTargets, (std::string& Target)) \
  M(ValidatedTarget, (const std::string& Target, std::string& Result)) \
  M(DisableHistory, ()) \
  M(EnableHistory, ()) \
  M(IsHistoryEnabled, (bool& Result))

// The bool is the answer to the navigation itself and is separate from the status of the call.
#define QL_INavigator_METHODS(M) M(Navigate, (const std::string& Address, bool& Result))

// IsSameAddress leaves the comparison to the implementer, so callers should use it instead of
// comparing the text of GetAddress, which may be written in more than one way.
#define QL_INavigateAttributes_METHODS(M) \
  M(GetAddress, (std::string& Result)) \
  M(GetCaption, (std::string& Result)) \
  M(IsSameAddress, (const std::string& AnAddress, bool& Result))

#define QL_INavigatorView_METHODS(M) \
  M(GetAddress, (std::string& Result)) \
  M(Refresh, ()) \
  M(Stop, ())

// One method receives notifications of every kind. The argument is the general INotification, so a
// handler asks it for the typed interface it understands and ignores the call when that is not
// supported. IClient registers and unregisters handlers by pointer, so the same object has to be
// passed to both.
#define QL_INotificationHandler_METHODS(M) M(HandleNotification, (INotification* ANotification))

// Each read takes the section, the value name and a default of the same type as the result. A
// result equal to the default does not show whether the value was stored: with a default of 5,
// reading 5 fits both cases. ValueExists is there to tell them apart. ReadSection returns the
// section as a single string.
#define QL_IOptionsReader_METHODS(M) \
  M(ReadBoolean, (const std::string& SectionName, const std::string& ValueName, bool DefaultValue, bool& Result)) \
  M(ReadDouble, (const std::string& SectionName, const std::string& ValueName, double DefaultValue, \
                 double& Result)) \
  M(ReadInteger, (const std::string& SectionName, const std::string& ValueName, int32_t DefaultValue, \
                  int32_t& Result)) \
  M(ReadString, (const std::string& SectionName, const std::string& ValueName, const std::string& DefaultValue, \
                 std::string& Result)) \
  M(ReadSection, (const std::string& SectionName, std::string& Result)) \
  M(SectionExists, (const std::string& SectionName, bool& Result)) \
  M(ValueExists, (const std::string& SectionName, const std::string& ValueName, bool& Result))

// The typed writes mirror the typed reads, so a value should be read back with the method of the
// type it was written with. When a section is rewritten as a whole, EraseSection has to come
// before the writes, or it would remove the new values as well.
#define QL_IOptionsWriter_METHODS(M) \
  M(EraseSection, (const std::string& SectionName)) \
  M(WriteBoolean, (const std::string& SectionName, const std::string& ValueName, bool Value)) \
  M(WriteDouble, (const std::string& SectionName, const std::string& ValueName, double Value)) \
  M(WriteInteger, (const std::string& SectionName, const std::string& ValueName, int32_t Value)) \
  M(WriteString, (const std::string& SectionName, const std::string& ValueName, const std::string& Value))

// The reader and OptionsExist take the same pair of strings, so pass identical arguments to both
// when one guards the other. The writer takes no old settings path.
#define QL_IOptionsManager_METHODS(M) \
  M(GetOptionsReader, (const std::string& ServerName, const std::string& OldSettingsPath, \
                       IPtr<IOptionsReader>& Result)) \
  M(GetOptionsWriter, (const std::string& ServerName, IPtr<IOptionsWriter>& Result)) \
  M(OptionsExist, (const std::string& ServerName, const std::string& OldSettingsPath, bool& Result))

// GetTranslatedProperty returns a text and a bool; use OutValue only when the call succeeded and
// Result is true, and keep the untranslated text otherwise.
#define QL_ITranslationManager_METHODS(M) \
  M(GetTranslatedProperty, (const std::string& ComponentName, const std::string& PropName, \
                            std::string& OutValue, bool& Result)) \
  M(SetComponentToTranslate, (const std::string& ComponentName)) \
  M(HasTranslationData, (bool& Result))

// The Begin and End calls for document loading, interface disabling and recovery saving form
// pairs, so an End has to run on every way out, early returns and exceptions included.
// EndDocumentLoad also takes a flag. QuerySystemFont uses one set of references for reading and
// setting: give all of them values before a call with eSetFont. OpenNewDocument takes three
// strings in a row, kind, file name and new name, whose order the compiler cannot check. Server
// records and option sets each have their own count for their index getter.
#define QL_IClient_METHODS(M) \
  M(BeginDocumentLoad, ()) \
  M(BroadcastNotification, (INotification* ANotification)) \
  M(CloseDocument, (IServerDocument* ADocument)) \
  M(DispatchNotification, (IServerModule* AServerModule, INotification* ANotification)) \
  M(EndDocumentLoad, (bool AShow)) \
  M(SetCurrentView, (IServerDocumentView* Value)) \
  M(GetApplicationHandle, (uintptr_t& Result)) \
  M(GetCommandLauncher, (IPtr<ICommandLauncher>& Result)) \
  M(GetCount, (int32_t& Result)) \
  M(GetServerRecordCount, (int32_t& Result)) \
  M(GetCurrentView, (IPtr<IServerDocumentView>& Result)) \
  M(GetDocumentByPath, (const std::string& AFilePath, IPtr<IServerDocument>& Result)) \
  M(GetMainWindowHandle, (uintptr_t& Result)) \
  M(GetProcessControl, (IPtr<IProcessControl>& Result)) \
  M(GetGUIManager, (IPtr<IGUIManager>& Result)) \
  M(GetServerModule, (int32_t Index, IPtr<IServerModule>& Result)) \
  M(GetServerModuleByName, (const std::string& AModuleName, IPtr<IServerModule>& Result)) \
  M(GetServerRecord, (int32_t Index, IPtr<IServerRecord>& Result)) \
  M(GetServerRecordByName, (const std::string& AModuleName, IPtr<IServerRecord>& Result)) \
  M(GetWindowKindByName, (const std::string& AWindowKindName, IPtr<IServerWindowKind>& Result)) \
  M(GetPanelInfoByName, (const std::string& APanelName, IPtr<IServerPanelInfo>& Result)) \
  M(GetOptionsSetCount, (int32_t& Result)) \
  M(GetOptionsSet, (int32_t Index, IPtr<IDocumentOptionsSet>& Result)) \
  M(GetOptionsSetByName, (const std::string& AName, IPtr<IDocumentOptionsSet>& Result)) \
  M(IsQuitting, (bool& Result)) \
  M(IsDocumentOpen, (const std::string& AFilePath, bool& Result)) \
  M(OpenDocument, (const std::string& AKind, const std::string& AFileName, IPtr<IServerDocument>& Result)) \
  M(StartServer, (const std::string& AModuleName, bool& Result)) \
  M(StopServer, (const std::string& AModuleName, bool UnloadDLL, bool& Result)) \
  M(GetDocumentKindFromDocumentPath, (const std::string& Path, std::string& Result)) \
  M(GetDefaultExtensionForDocumentKind, (const std::string& DocumentKind, std::string& Result)) \
  M(AddServerView, (IServerView* AView)) \
  M(GetServerViewFromName, (const std::string& ViewName, IPtr<IServerView>& Result)) \
  M(ShowDocument, (IServerDocument* ADocument)) \
  M(ShowDocumentDontFocus, (IServerDocument* ADocument)) \
  M(HideDocument, (IServerDocument* ADocument)) \
  M(LastActiveDocumentOfType, (const std::string& AType, IPtr<IServerDocument>& Result)) \
  M(BeginDisableInterface, ()) \
  M(EndDisableInterface, ()) \
  M(BeginRecoverySave, ()) \
  M(EndRecoverySave, ()) \
  M(InRecoverySave, (bool& Result)) \
  M(GetServerNameByPLID, (const std::string& APLID, std::string& Result)) \
  M(QuerySystemFont, (TFontQueryMode QueryMode, bool& AUseSysFont, std::string& AFontName, int32_t& AFontSize, \
                      TFontStyles& AFontStyle, TColor& AFontColor, TFontCharset& AFontCharset)) \
  M(GetNavigationSystem, (IPtr<INavigationSystem>& Result)) \
  M(RegisterNotificationHandler, (INotificationHandler* Handler)) \
  M(UnregisterNotificationHandler, (INotificationHandler* Handler)) \
  M(ApplicationIdle, ()) \
  M(GetRealMainWindowHandle, (uintptr_t& Result)) \
  M(GetTimerManager, (IPtr<ITimerManager>& Result)) \
  M(RemoveServerView, (IServerView* AView)) \
  M(GetOptionsManager, (IPtr<IOptionsManager>& Result)) \
  M(IsInitialized, (bool& Result)) \
  M(GetDocumentKindFromDocumentFileName, (const std::string& Path, bool CheckForTextFiles, std::string& Result)) \
  M(HandleException, (const std::string& AMessage)) \
  M(OpenNewDocument, (const std::string& AKind, const std::string& AFileName, const std::string& ANewName, \
                      bool ReuseExisting, IPtr<IServerDocument>& Result)) \
  M(OpenDocumentShowOrHide, (const std::string& AKind, const std::string& AFileName, bool AShowInTree, \
                             IPtr<IServerDocument>& Result)) \
  M(AddViewToFavorites, (IServerDocumentView* AView, bool AIsSnippet, bool& Result)) \
  M(GetDynamicHelpManager, (IPtr<IDynamicHelpManager>& Result)) \
  M(GetState_AccessFeaturesInDevelopment, (bool& Result)) \
  M(GetQelQuorinPortal, (IPtr<IQelQuorinPortal>& Result)) \
  M(GetDocumentPreviewManager, (IPtr<IDocumentPreviewManager>& Result)) \
  M(GetDocumentPreviewHint, (IPtr<IDocumentPreviewHint>& Result)) \
  M(GetVersion, (std::string& Result)) \
  M(GetProductName, (std::string& Result)) \
  M(DisplayDocsTogetherForCompare, ()) \
  M(GetUpdatesManager, (IPtr<IUpdatesManager>& Result)) \
  M(GetLabsManager, (IPtr<ILabsManager>& Result))

// Typed notifications: the code first, then their own getters.
#define QL_IDocumentNotification_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetServerDocument, (IPtr<IServerDocument>& Result)) \
  M(GetOldFileName, (std::string& Result)) \
  M(GetVcsRevisionString, (std::string& Result))

// Handlers that only need to know which event occurred can stop after GetCode; the text is a
// separate call.
#define QL_IViewNotification_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetText, (std::string& Result))

#define QL_IModuleNotification_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetModuleName, (std::string& Result))

#define QL_IQuorinPortalNotification_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetApplicationName, (std::string& Result))

// The dragged object comes as a plain IInterface, as BeginDragDrop of the GUI manager takes it.
// The receiver has to ask it for the interface it needs and allow for the answer being no.
#define QL_IDragDropNotification_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetDragDropObject, (IPtr<IInterface>& Result))

// The file names arrive together in one string, not as a count and an index.
#define QL_IVCSNotification_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetFileNames, (std::string& Result)) \
  M(GetStatusText, (std::string& Result))

// This one carries an answer back: the receiver stores a number with SetRequestResult, and the
// sender reads it with GetRequestResult once the notification has been delivered. Reading it
// earlier gives a value that no receiver has set.
#define QL_IDocumentRequest_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetDocument, (IPtr<IInterface>& Result)) \
  M(GetRequestResult, (int32_t& Result)) \
  M(SetRequestResult, (int32_t Value))

// The selected object is described by texts rather than by an interface pointer, so the receiver
// has to look up its own matching object. The library identifier is to be read together with its
// kind.
#define QL_IFastCrossSelectNotification_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetState_ObjectType, (std::string& Result)) \
  M(GetState_ObjectDesignator, (std::string& Result)) \
  M(GetState_SourceKind, (std::string& Result)) \
  M(GetState_SelectionState, (bool& Result)) \
  M(GetState_ParameterString, (std::string& Result)) \
  M(GetState_LibIdentifierKind, (std::string& Result)) \
  M(GetState_LibIdentifier, (std::string& Result)) \
  M(GetState_DesignItemId, (std::string& Result))

// GetBoardUniqueIdCount belongs to the index of GetBoardUniqueIds. The Add methods change the
// notification object itself, so fill it before it is sent.
#define QL_ISoftDesignNotification_METHODS(M) \
  M(GetCode, (int32_t& Result)) \
  M(GetBoardUniqueIds, (int32_t Index, std::string& Result)) \
  M(GetBoardUniqueIdCount, (int32_t& Result)) \
  M(AddBoardUniqueId, (const std::string& Value)) \
  M(GetFirmwareVersions, (int32_t Index, std::string& Result)) \
  M(AddFirmwareVersion, (const std::string& Value))

// The host's extra option texts of an embedded project's stack, for the compiler ("CC") and the linker ("LK").
// The board editor's server and its objects: the factory, the lookup of an object by handle and the
// current board (which the caller asks for the board interface of the design library).
#define QL_IPCB_Primitive_METHODS(M) \
  M(GetState_ObjectId, (TObjectId& Result)) \
  M(GetState_Handle, (uintptr_t& Result))

// The factory takes a dimension kind even for objects that are no dimension. A track goes in as
// eTrackObject (4) with eNoDimension (0), a linear dimension as eDimensionObject (13) with
// eLinearDimension (1). The number from GetState_Handle of a primitive is what GetObjectByHandle
// takes to find it again; it is a plain integer and keeps no reference to the object.
#define QL_IPCB_ServerInterface_METHODS(M) \
  M(PCBObjectFactory, (TObjectId AObjectId, TDimensionKind ADimensionKind, TObjectCreationMode ACreationMode, \
                       IPtr<IPCB_Primitive>& Result)) \
  M(GetObjectByHandle, (uintptr_t AHandle, IPtr<IPCB_Primitive>& Result)) \
  M(GetCurrentPCBBoard, (IPtr<IInterface>& Result))

// Compiler and linker options are separate texts because they go to different tools; joining them
// would hand each tool options meant for the other.
#define QL_IEmbeddedStack_METHODS(M) \
  M(GetExtraCompilerOptions, (std::string& Result)) \
  M(GetExtraLinkerOptions, (std::string& Result))
// clang-format on

#define QL_INTERFACE_TABLE "rtl/host_interfaces.def"
#include "rtl/declare_interfaces.inc"
#undef QL_INTERFACE_TABLE
