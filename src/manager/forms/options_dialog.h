#pragma once
// TQKOptionsDialog: the option page shown modally with OK (apply, then close), "Set to Defaults" and Cancel.
// The caller owns the page and frees it before the dialog.

#include "controls/server_dialog.h"
#include "controls/xp_buttons.h"
#include "controls/xp_ext_panel.h"

namespace manager {

class TQKFormEmbOptions;

class TQKOptionsDialog : public controls::TServerDialog {
  Q_OBJECT
 public:
  TQKOptionsDialog(QWidget* owner, TQKFormEmbOptions* page);

  void Button_OKClick();
  void Button_DefaultsClick();

  controls::TXPBitBtn* Button_Cancel;
  controls::TXPBitBtn* Button_OK;
  controls::TXPBitBtn* Button_Defaults;
  controls::TXPExtPanel* Panel1;
  TQKFormEmbOptions* Page;  // not owned
};

}  // namespace manager
