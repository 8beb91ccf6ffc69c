#pragma once
// Script forms on the control library. A form file names controls by their class names; each control has a
// component face here (a class of the class table with a factory and published members) that makes and
// drives the control's widget, so that the form-file reader builds the form and scripts reach its controls
// by name. The script's form gets its window (a dialog base, with the test mode of the dialog bases)
// through the engine's window hook. Only where a QApplication exists.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "classlib/component.h"

namespace controls {

// Enters the faces in the class table and the engine, and installs the form window hook.
void RegisterScriptForms();
// Takes the faces out of the class table and the hook away again.
void UnregisterScriptForms();

// How the next modal run of a script form is answered without a person (tests, qhost --modal-answer):
// 0 shows the form as usual; another value ends the run with it at once.
void SetScriptFormModalAnswer(int modalResult);

// The widget behind a form or control component; nullptr for others.
QWidget* WidgetOf(classlib::TComponent* component);

// A control's face: the component a form file reads, with the widget it stands for.
class TControlFace : public classlib::TComponent {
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
  std::function<void(classlib::TObject*)> OnClick;

 protected:
  // Puts the widget into its parent's widget (a sheet joins its page control instead).
  virtual void PlaceOn(QWidget* parent);

 private:
  QPointer<QWidget> FWidget;
  classlib::TComponent* FParent = nullptr;
  const classlib::TClass* FClass = nullptr;
};

}  // namespace controls
