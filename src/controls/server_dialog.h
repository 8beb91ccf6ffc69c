#pragma once
// The bases of every dialog (TServerDialog) and every view the host embeds (TServerViewForm), both on
// TFormWithHelp: the host's system font, form-text translation through the host, help from the module's
// help files (F1, the caption-bar help button, the host's dynamic-help panel), placement on the active
// window's monitor, remembered bounds of sizeable dialogs, the host's main window as owner, the themed
// frame of the emulated look, Tab into embedded external forms, and the automated-test mode in which
// showing a modal dialog ends the process.
//
// Forms are built in code here: a dialog's constructor makes its controls, and Loaded() then does what
// reading the designed form did (use TServerDialog::Create, which calls it).

#include <QFont>
#include <exception>
#include <memory>
#include <string>

#include "controls/form.h"
#include "classlib/exception.h"
#include "controls/help.h"

namespace controls {

class TFormWithHelp : public TForm {
  Q_OBJECT
 public:
  explicit TFormWithHelp(QWidget* parent = nullptr);
  ~TFormWithHelp() override;

  virtual int GetHelpTopic(QWidget* control, std::string& topic, std::string& file);
  virtual std::string GetHelpKeyName(QWidget* control);
  virtual void ShowControlHelp(QWidget* control);
  virtual bool HostFontEnabled();
  virtual bool TranslationEnabled();
  virtual void ApplyHostFont(QFont& font);
  void Loaded() override;
  int ShowModal() override;

  bool HelpKeysEnabled = true;
  bool HostFontInUse() const { return FHostFontInUse; }
  bool TranslationInUse() const { return FTranslationEnabled; }
  const QFont& HostFont() const { return FHostFont; }

  // F1 from the form or any of its controls: help for that control (Shift, Ctrl or Alt: the host's hotkeys).
  bool HandleHelpKey(QWidget* sender, int key, TShiftState shift);
  // Caption-bar help for the control at a screen point.
  void ShowContextHelp(QWidget* control, TPoint position);
  void ApplyHostFontToTree(QWidget* control);
  void PushHelpTopic(QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool FilterEvent(QObject* watched, QEvent* event);
  bool HelpEvent(QEvent* event);
  void SelectHelpMaps(QWidget* control, THelpIdMap*& map, std::string& file);
  int LookupContextHelpId(const std::string& name, QWidget* container);
  void WatchChildren(QObject* object);
  THelpIdMap FFormMap, FControlMap;
  bool FF1Handled = false;
  bool FHostFontInUse = false;
  bool FTranslationEnabled = false;
  QFont FHostFont;
};

class TServerDialog : public TFormWithHelp {
  Q_OBJECT
 public:
  explicit TServerDialog(QWidget* parent = nullptr);

  // Makes a dialog of class T and finishes it as reading its form would.
  template <class T, class... A>
  static std::unique_ptr<T> Create(A&&... args) {
    auto dialog = std::make_unique<T>(std::forward<A>(args)...);
    dialog->Loaded();
    return dialog;
  }

  void Loaded() override;
  virtual int SpareIntegerQuery() { return 0; }
  virtual TBorderIcons DialogBorderIcons() { return biSystemMenu | biHelp; }
  virtual bool RemembersBounds() { return true; }
  virtual bool OwnedByHostWindow() { return true; }
  virtual bool ShowsContextHelpButton() { return true; }
  virtual bool SpareFlagQuery() { return true; }

  bool Sizeable() const { return FSizeable; }
  bool CloseQuery() override;
  void CentreOnActiveMonitor();
  void RestoreDialogBounds();
  void StoreDialogBounds();

 protected:
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  bool BoundsRemembered() const;
  bool FSizeable = false;
};

class TServerViewForm : public TFormWithHelp {
  Q_OBJECT
 public:
  explicit TServerViewForm(QWidget* parent = nullptr);
  virtual void SpareHookFirst(int) {}
  virtual void SpareHookSecond(int) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// ---- the host's side of keys, translation and exceptions ----

// F1 with a modifier, and other keys a view does not use, go to the host's hotkey handling. A host that
// refuses the key (or fails to run its hot key) raises nothing: the key just has no hot key. True when the
// host took the key.
bool ForwardKeyToHostHotkeys(int key, TShiftState shift);

// A streamed text of a component: with localized dialogs on, its translation replaces it; with them off,
// a "Caption" keeps its text and gets the translation as its tooltip.
std::string TranslateStreamedText(const std::string& context, const std::string& propertyName,
                                  const std::string& text, QWidget* instance);
void TranslateToHint(QWidget* instance, const std::string& context, const std::string& name, const std::string& text);
void TranslateFormTexts(TForm* form);
bool HostHasTranslationData();

// "Access Violation" and the other names of system exception codes; "Error (XXXXXXXX)" otherwise.
std::string ExceptionCodeName(uint32_t code);
bool IsHostReportedException(const classlib::Exception& e);
// The application's exception handler: the listed classes go to the host's error reporting, anything
// else to an error box. Never ends the process.
void HandleApplicationException(const std::exception& e);
void ReportExceptionToHost(const std::string& message, const std::string& report, uintptr_t address);

// Unit start and end of the dialog bases (nested calls count).
void InitializeDialogBases();
void FinalizeDialogBases();

}  // namespace controls
