#pragma once
// What scripts see of the control library where script forms run (qhost script): the colour and bitmap
// routines on a form's canvas (a control's Canvas in its paint and draw-item handlers) and pictures (a
// panel's Bitmap), the handles by which the routines that take a device context or a bitmap handle get
// them, MinimizePath, which measures a path on a canvas, and the PDF reader's warning window. Needs Qt: dsrun
// and the module go without these names, as they have no canvas or window to give them.

namespace bindings {

// After controls::RegisterScriptForms.
void RegisterFormBindings();

}  // namespace bindings
