#pragma once
// Script forms on the control library. A form file names controls by their class names; each control has a
// component face here (a class of the class table with a factory and published members) that makes and
// drives the control's widget, so that the form-file reader builds the form and scripts reach its controls
// by name. The events a face publishes are linked to the script routines the file names; each fires with
// the parameters scripts expect. The script's form gets its window (a dialog base, with the test mode of
// the dialog bases) through the engine's window hook. Only where a QApplication exists.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "classlib/component.h"
#include "script/variant.h"

namespace controls {

class TControlEvents;

// Enters the faces in the class table and the engine, and installs the form window hook.
void RegisterScriptForms();
// Takes the faces out of the class table and the hook away again.
void UnregisterScriptForms();

// How the next modal run of a script form is answered without a person (tests, qhost --modal-answer):
// 0 shows the form as usual; another value ends the run with it at once.
void SetScriptFormModalAnswer(int modalResult);
int ScriptFormModalAnswer();

// The widget behind a form or control component; nullptr for others.
QWidget* WidgetOf(classlib::TComponent* component);

namespace face {

// The handler types of the events a form file links, as scripts receive them: the sender first; a mouse
// button as its ordinal (mbLeft 0, mbRight 1, mbMiddle 2); a shift state as its set's bit mask (ssShift 1,
// ssAlt 2, ssCtrl 4, ssLeft 8, ssRight 16, ssMiddle 32, ssDouble 64); a key as its virtual-key code, a
// character as its code; references are var parameters the script may change.
using TObj = classlib::TObject*;
using TNotifyEvent = std::function<void(TObj sender)>;
using TMouseEvent = std::function<void(TObj sender, int32_t button, int32_t shift, int32_t x, int32_t y)>;
using TMouseMoveEvent = std::function<void(TObj sender, int32_t shift, int32_t x, int32_t y)>;
using TKeyEvent = std::function<void(TObj sender, uint16_t& key, int32_t shift)>;
using TKeyPressEvent = std::function<void(TObj sender, char16_t& key)>;
using TTabChangingEvent = std::function<void(TObj sender, bool& allowChange)>;
using TScrollEvent = std::function<void(TObj sender, int32_t scrollCode, int32_t& scrollPos)>;
using TCanResizeEvent = std::function<void(TObj sender, int32_t& newWidth, int32_t& newHeight, bool& resize)>;
using TConstrainedResizeEvent =
    std::function<void(TObj sender, int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth, int32_t& maxHeight)>;
// The item's rectangle as a TRect record; the state as its set's bit mask (odSelected 1, odDisabled 4,
// odChecked 8, odFocused 16, odHotLight 512). The handler paints on the control's Canvas.
using TDrawItemEvent = std::function<void(TObj control, int32_t index, script::Variant rect, int32_t state)>;
// Tree-list nodes reach scripts as objects; a column as its index.
using TNodeEvent = std::function<void(TObj sender, TObj node)>;
using TChangeNodeEvent = std::function<void(TObj sender, TObj oldNode, TObj node)>;
using TNodeAllowEvent = std::function<void(TObj sender, TObj node, int32_t column, bool& allow)>;
using TAllowEvent = std::function<void(TObj sender, bool& allow)>;
using TReadCellEvent = std::function<void(TObj sender, TObj node, int32_t column, std::string& cellData)>;
using TWriteCellEvent = std::function<void(TObj sender, TObj node, int32_t column, std::string cellData)>;
using TUpdateNodeEvent = std::function<void(TObj sender, TObj node, TObj columnItems, int32_t targetColumn)>;
// Dragging: the source is the dragged control (a dock's source its TDragDockObject), the state its ordinal
// (dsDragEnter 0, dsDragLeave 1, dsDragMove 2), points in the receiving control's coordinates; a point or a
// rectangle as its record, a rectangle in screen coordinates.
using TStartDragEvent = std::function<void(TObj sender, TObj& dragObject)>;
using TDragOverEvent = std::function<void(TObj sender, TObj source, int32_t x, int32_t y, int32_t state, bool& accept)>;
using TDragDropEvent = std::function<void(TObj sender, TObj source, int32_t x, int32_t y)>;
using TEndDragEvent = std::function<void(TObj sender, TObj target, int32_t x, int32_t y)>;
using TGetSiteInfoEvent = std::function<void(TObj sender, TObj dockClient, script::Variant& influenceRect,
                                             script::Variant mousePos, bool& canDock)>;
using TUnDockEvent = std::function<void(TObj sender, TObj client, TObj newTarget, bool& allow)>;
// The mouse position in the control's coordinates; (-1, -1) when asked for by the keyboard.
using TContextPopupEvent = std::function<void(TObj sender, script::Variant mousePos, bool& handled)>;
using TStartDockEvent = TStartDragEvent;
using TDockOverEvent = TDragOverEvent;
using TDockDropEvent = TDragDropEvent;

}  // namespace face

// Every event a face may publish: one line per event, its handler type. A face publishes those of them
// its control has.
#define QUILL_FACE_EVENTS(X)                             \
  X(OnClick, TNotifyEvent)                               \
  X(OnDblClick, TNotifyEvent)                            \
  X(OnMouseDown, TMouseEvent)                            \
  X(OnMouseUp, TMouseEvent)                              \
  X(OnMouseMove, TMouseMoveEvent)                        \
  X(OnMouseEnter, TNotifyEvent)                          \
  X(OnMouseLeave, TNotifyEvent)                          \
  X(OnKeyDown, TKeyEvent)                                \
  X(OnKeyPress, TKeyPressEvent)                          \
  X(OnKeyUp, TKeyEvent)                                  \
  X(OnEnter, TNotifyEvent)                               \
  X(OnExit, TNotifyEvent)                                \
  X(OnResize, TNotifyEvent)                              \
  X(OnCanResize, TCanResizeEvent)                        \
  X(OnConstrainedResize, TConstrainedResizeEvent)        \
  X(OnChange, TNotifyEvent)                              \
  X(OnChanging, TTabChangingEvent)                       \
  X(OnDropDown, TNotifyEvent)                            \
  X(OnCloseUp, TNotifyEvent)                             \
  X(OnSelect, TNotifyEvent)                              \
  X(OnButtonClick, TNotifyEvent)                         \
  X(OnButton2Click, TNotifyEvent)                        \
  X(OnDropFiles, TNotifyEvent)                           \
  X(OnUpClick, TNotifyEvent)                             \
  X(OnDownClick, TNotifyEvent)                           \
  X(OnClickCheck, TNotifyEvent)                          \
  X(OnSelectionChanged, TNotifyEvent)                    \
  X(OnDrawItem, TDrawItemEvent)                          \
  X(OnScroll, TScrollEvent)                              \
  X(OnShow, TNotifyEvent)                                \
  X(OnHide, TNotifyEvent)                                \
  X(OnPaint, TNotifyEvent)                               \
  X(OnChangeNode, TChangeNodeEvent)                      \
  X(OnEditedAndChanged, TNodeEvent)                      \
  X(OnCanChangeCellContents, TNodeAllowEvent)            \
  X(OnCanDeleteSelection, TAllowEvent)                   \
  X(OnCanOverwriteSelection, TAllowEvent)                \
  X(OnReadCellData, TReadCellEvent)                      \
  X(OnWriteCellData, TWriteCellEvent)                    \
  X(OnUpdateNodeFromColumnStrings, TUpdateNodeEvent)    \
  X(OnStartDrag, TStartDragEvent)                        \
  X(OnDragOver, TDragOverEvent)                          \
  X(OnDragDrop, TDragDropEvent)                          \
  X(OnEndDrag, TEndDragEvent)                            \
  X(OnStartDock, TStartDockEvent)                        \
  X(OnEndDock, TEndDragEvent)                            \
  X(OnDockOver, TDockOverEvent)                          \
  X(OnDockDrop, TDockDropEvent)                          \
  X(OnGetSiteInfo, TGetSiteInfoEvent)                    \
  X(OnUnDock, TUnDockEvent)                              \
  X(OnContextPopup, TContextPopupEvent)                  \
  X(OnMoved, TNotifyEvent)

// A control's face: the component a form file reads, with the widget it stands for.
class TControlFace : public classlib::TControl {
 public:
  static const classlib::TClass* StaticClass();
  // The face's class is the control's descriptor it was made from.
  const classlib::TClass* ClassType() const override { return FClass ? FClass : StaticClass(); }
  void SetFaceClass(const classlib::TClass* cls) { FClass = cls; }
  explicit TControlFace(QWidget* widget);
  ~TControlFace() override;
  QWidget* Widget() const { return FWidget; }
  void SetParentComponent(classlib::TComponent* parent) override;
  classlib::TComponent* GetParentComponent() const override { return FParent; }
  void Loaded() override;
  // Moves and sizes the widget; a size change outside loading asks OnCanResize and OnConstrainedResize.
  void SetBounds(int left, int top, int width, int height);

#define QUILL_FACE_EVENT_MEMBER(Name, Type) face::Type Name;
  QUILL_FACE_EVENTS(QUILL_FACE_EVENT_MEMBER)
#undef QUILL_FACE_EVENT_MEMBER

  // How a press drags the control (dmManual 0: never, dmAutomatic 1), what the drag does (dkDrag 0: drops
  // it on a control, dkDock 1: docks it), and whether controls dock into this one.
  int DragMode = 0, DragKind = 0;
  bool DockSite = false;
  // Its place in its parent: alNone 0 (where it was put), alTop 1, alBottom 2, alLeft 3, alRight 4,
  // alClient 5; writing it lines up the parent's aligned controls again.
  int Align() const { return FAlign; }
  void SetAlign(int value);

  // Whether an automatic drag starts with the first move of the pressed mouse rather than the press.
  bool DragStartsOnMove() const { return FDragOnMove; }

  // The face of a widget; nullptr for a widget that has none.
  static TControlFace* OfWidget(QWidget* widget);

 protected:
  // Puts the widget into its parent's widget (a sheet joins its page control instead).
  virtual void PlaceOn(QWidget* parent);
  // The widget's usual events; a control with a click or double click of its own gives them itself.
  TControlEvents& Events() const { return *FEvents; }
  bool FDragOnMove = false;

 private:
  QPointer<QWidget> FWidget;
  classlib::TComponent* FParent = nullptr;
  const classlib::TClass* FClass = nullptr;
  TControlEvents* FEvents = nullptr;
  int FAlign = 0;
};

}  // namespace controls
