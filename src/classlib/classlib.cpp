#include "classlib/classlib.h"

#include "classlib/exception.h"
#include "classlib/stream.h"
#include "classlib/string_list.h"

namespace classlib {

namespace {
TMessageBoxHook& Hook() {
  static TMessageBoxHook hook;
  return hook;
}
}  // namespace

void Initialize() {
  for (const TClass* c : {TObject::StaticClass(), TStrings::StaticClass(), TStringList::StaticClass(),
                          TStream::StaticClass(), TFileStream::StaticClass(), TMemoryStream::StaticClass(),
                          TStringStream::StaticClass(), Exception::StaticClass()})
    RegisterClass(c);
}

void Finalize() {
  Hook() = nullptr;
  ClearClassTable();
}

void SetMessageBoxHook(TMessageBoxHook hook) { Hook() = std::move(hook); }

int MessageBox(const std::string& caption, const std::string& text, TMsgDlgType type, unsigned buttons,
               int defaultButton) {
  if (Hook()) return Hook()(caption, text, type, buttons, defaultButton);
  return defaultButton;
}

}  // namespace classlib
