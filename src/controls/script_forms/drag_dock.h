#pragma once
// Dragging and docking the controls of script forms, as the class library does it. A control whose drag
// mode is automatic starts a drag with a left press (the list box with the first move of the pressed
// mouse); the mouse then belongs to the drag until the button is released or Escape pressed.
// A drag (drag kind dkDrag) asks the control under the mouse whether it accepts the source (its OnDragOver:
// entering, moving over and leaving it; no handler, no acceptance), drops on one that accepts (its
// OnDragDrop) and ends with the source's OnEndDrag (the target, or nil and 0, 0 when nothing took it).
// A dock (dkDock) looks for a dock site whose area (its rectangle and 10 pixels around, as its
// OnGetSiteInfo leaves it) holds the mouse, asks it with OnDockOver, and on the release moves the control
// into it (a page control gives it a sheet of its own) and runs the site's OnDockDrop and the control's
// OnEndDock; released elsewhere the control floats in a small window of its own. A site the control
// leaves is asked first with its OnUnDock, and may keep it.

#include "classlib/component.h"

class QWidget;

namespace controls {

class TControlFace;

enum TDragMode : int { dmManual, dmAutomatic };
enum TDragKind : int { dkDrag, dkDock };
enum TDragState : int { dsDragEnter, dsDragLeave, dsDragMove };

// Starts dragging the face's control, its drag kind's way; nothing while a drag is on.
void BeginDrag(TControlFace* face);
// Whether a drag or dock is on.
bool Dragging();
// Watches the widget that takes the face's mouse for the press (or the pressed move, for a face whose drag
// starts so) that starts an automatic drag.
void WatchDrags(TControlFace* face, QWidget* mouseWidget);

// What a dock's events receive as its source: the control being docked.
class TDragDockObject : public classlib::TObject {
 public:
  static const classlib::TClass* StaticClass();
  const classlib::TClass* ClassType() const override { return StaticClass(); }
  explicit TDragDockObject(TControlFace* control) : Control(control) {}
  TControlFace* Control;
};

}  // namespace controls
