#pragma once
// The desktop services of a windowed run: the wait cursor, paint messages, the user's abort key and the
// keyboard's state through Qt. Installed by the module where a widget application runs; the windowless
// defaults stay elsewhere.
//
// The keys held are the application's own record, kept from the key presses and releases it receives (as
// the system's key state is the record of the key messages a thread has taken), so Escape counts as well
// as the modifiers. ProcessUserAbortMessages takes the key events waiting in the event queue: every key
// event is delivered, and the answer is whether Escape went down among them; mouse, wheel, touch and paint
// events that come meanwhile are held back and put back into the queue in their order afterwards, so a
// long operation that asks for the abort key is not re-entered by a click or a repaint. Timers and socket
// notifiers do not run meanwhile; other posted events run as they would for a key's handler.

#include <QObject>
#include <set>

#include "rtl/message_dialogs.h"

namespace rtl {

class TQtDesktopServices : public TDesktopServices {
 public:
  void SetWaitCursor(bool Wait) override;
  void ProcessPaintMessages() override;
  bool ProcessUserAbortMessages() override;
  bool KeyDown(TStateKey Key) override;
  bool FocusControl(uintptr_t Control) override;
  void DragNDropUpdateCursor(const TMessage& Msg) override;
  // The primary screen's depth.
  int32_t ColorResolution() override;

  // Watches the application's events (the record of keys held); Stop forgets the record.
  void Start();
  void Stop();

 private:
  int FWaiting = 0;  // override cursors this object set and still owns
};

void InstallDesktopServices();
void RemoveDesktopServices();

}  // namespace rtl
