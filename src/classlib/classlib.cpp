/*
 * Holds the process-wide hooks for message boxes and message pumping, and fills and clears the
 * class table at start-up and shut-down. The hooks are looked up at the time of the call, so they
 * can be replaced or emptied while the program runs. With an empty hook, pumping still serves the
 * message sources and window messages.
 */
#include "classlib/classlib.h"

#include <unistd.h>

#include <cstdio>

#include "classlib/exception.h"
#include "classlib/message_box.h"
#include "classlib/message_sources.h"
#include "classlib/thread.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"

namespace classlib {

namespace {
// A function-local static is built at first use, so a caller running during static initialisation
// finds it ready.
TMessageBoxHook& Hook() {
  static TMessageBoxHook hook;
  return hook;
}
TProcessMessagesHook& Pump() {
  static TProcessMessagesHook pump;
  return pump;
}
}  // namespace

void SetProcessMessagesHook(TProcessMessagesHook hook) { Pump() = std::move(hook); }

void ProcessMessages() {
  if (Pump()) Pump()();
  ProcessMessageSources();
  // Messages for the windows of this thread (a worker's posts and sends to the main thread).
  DispatchWindowMessages();
}

void Initialize() {
  for (const TClass* c : {TObject::StaticClass(), TStrings::StaticClass(), TStringList::StaticClass(),
                          TStream::StaticClass(), TFileStream::StaticClass(), TMemoryStream::StaticClass(),
                          TStringStream::StaticClass(), Exception::StaticClass()})
    RegisterClass(c);
}

void Finalize() {
  // Emptying the hooks destroys the callables and what they captured now, not at static
  // destruction.
  Hook() = nullptr;
  Pump() = nullptr;
  ClearMessageSources();
  ClearClassTable();
}

void SetMessageBoxHook(TMessageBoxHook hook) { Hook() = std::move(hook); }

namespace {
TTestModeQuery gTestModeQuery = nullptr;
uint64_t gBoxesShown = 0;
}

uint64_t MessageBoxesShown() { return gBoxesShown; }

void SetTestModeQuery(TTestModeQuery query) { gTestModeQuery = query; }

int MessageBox(const std::string& caption, const std::string& text, TMsgDlgType type, unsigned buttons,
               int defaultButton) {
  // Counted before the branches, so boxes handed on or answered by default count too.
  ++gBoxesShown;
  // The comparison keeps this function from calling itself endlessly when it is the shared
  // routine.
  if (TMessageBoxRoutine shared = HubMessageBox(); shared != &MessageBox)
    return shared(caption, text, type, buttons, defaultButton);
  if (gTestModeQuery && gTestModeQuery()) {
    // the class of the class library's message dialog, as the modal dialogs name theirs
    std::string line = "Running modal dialog TMessageForm " + caption + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // _exit does not flush stdio buffers, so the line could be lost without this.
    std::fflush(stdout);
    _exit(1);
  }
  if (Hook()) return Hook()(caption, text, type, buttons, defaultButton);
  return defaultButton;
}

}  // namespace classlib
