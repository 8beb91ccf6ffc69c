#pragma once
// TForm: the class library's form as the controls and the dialog bases see it: a caption, a border style
// and border icons, a modal result that ends the modal loop, CloseQuery, a help context, and the dialog
// keys (Enter, Escape and accelerators) offered to the form's buttons.

#include <QWidget>
#include <functional>
#include <string>

#include "controls/xp_control.h"

class QEventLoop;

namespace controls {

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;

// Reads a control's help context (the "HelpContext" property; 0 when none).
int HelpContextOf(const QWidget* widget);
void SetHelpContext(QWidget* widget, int context);
// Shows a help context through the application (the dialog bases install the handler).
void SetApplicationHelpHandler(std::function<void(int)> handler);
void ApplicationHelpContext(int context);

class TForm : public QWidget {
  Q_OBJECT
 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  // The form's class name as the class library names it (the dynamic type, without namespaces).
  virtual std::string FormClassName() const;
  std::string Caption() const { return windowTitle().toStdString(); }
  void SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  virtual void SetBorderStyle(TFormBorderStyle value) { FBorderStyle = value; }
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  virtual void SetBorderIcons(TBorderIcons value) { FBorderIcons = value; }
  bool Maximized() const { return isMaximized(); }
  // Forms are built in code; Loaded() finishes them and ends their controls' loading state.
  virtual void Loaded();
  bool IsLoaded() const { return FLoaded; }

  int ModalResult() const { return FModalResult; }
  // A result that ends a modal run (after CloseQuery).
  void SetModalResult(int value);
  // A result noted only: a button's click notes its own before its OnClick, which may change it, and then
  // sets what stands.
  void StoreModalResult(int value) { FModalResult = value; }
  virtual int ShowModal();
  bool InModalLoop() const { return FLoop != nullptr; }
  virtual bool CloseQuery();
  std::function<bool()> OnCloseQuery;
  void Close();

  // Enter, Escape and accelerators for the form's buttons; true when a control took the key.
  virtual bool DialogKey(int key, TShiftState shift);
  bool DialogChar(QChar ch);

 protected:
  // Every form's events end here: nothing thrown by a handler leaves it.
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  int FModalResult = 0;
  QEventLoop* FLoop = nullptr;
  bool FLoaded = false;
};

// The form a control sits on, or nullptr.
TForm* ParentForm(const QWidget* control);

}  // namespace controls
