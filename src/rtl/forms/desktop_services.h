#pragma once
// The desktop services of a windowed run: the wait cursor, paint messages and the keyboard's state through
// Qt. Installed by the module where a widget application runs; the windowless defaults stay elsewhere.

#include "rtl/message_dialogs.h"

namespace rtl {

class TQtDesktopServices : public TDesktopServices {
 public:
  void SetWaitCursor(bool Wait) override;
  void ProcessPaintMessages() override;
  bool KeyDown(TStateKey Key) override;
  bool FocusControl(uintptr_t Control) override;
  void DragNDropUpdateCursor(const TMessage& Msg) override;

 private:
  int FWaiting = 0;  // override cursors this object set and still owns
};

void InstallDesktopServices();
void RemoveDesktopServices();

}  // namespace rtl
