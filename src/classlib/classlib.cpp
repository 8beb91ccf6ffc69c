#include "classlib/classlib.h"

#include "classlib/exception.h"
#include "classlib/message_sources.h"
#include "classlib/thread.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"

namespace classlib {

namespace {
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
  Hook() = nullptr;
  Pump() = nullptr;
  ClearMessageSources();
  ClearClassTable();
}

void SetMessageBoxHook(TMessageBoxHook hook) { Hook() = std::move(hook); }

int MessageBox(const std::string& caption, const std::string& text, TMsgDlgType type, unsigned buttons,
               int defaultButton) {
  if (Hook()) return Hook()(caption, text, type, buttons, defaultButton);
  return defaultButton;
}

}  // namespace classlib
