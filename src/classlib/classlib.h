#pragma once
// Start-up and shut-down of the class library, and the hooks through which higher layers take over its
// user-facing behaviour (a lower layer never calls up; it calls a hook that a higher layer installed).

#include <functional>
#include <string>

namespace classlib {

void Initialize();
void Finalize();

// A modal question asked by a low layer (the script engine's "Continue execution?" box). The hook answers
// with the pressed button. Without a hook the default button is taken.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };
using TMessageBoxHook = std::function<int(const std::string& caption, const std::string& text, TMsgDlgType type,
                                          unsigned buttons, int defaultButton)>;
// Button flags for `buttons`.
constexpr unsigned mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64;

void SetMessageBoxHook(TMessageBoxHook hook);
int MessageBox(const std::string& caption, const std::string& text, TMsgDlgType type, unsigned buttons,
               int defaultButton);

}  // namespace classlib

namespace classlib {

// Processing of pending window messages. The host installs its pump (Qt's event processing in qhost); a
// long-running loop on the main thread (a console tool's polling loop) calls ProcessMessages so that the
// host stays responsive. ProcessMessages runs the pump, then the registered message sources
// (message_sources.h), which stand for the windows that would receive messages.
using TProcessMessagesHook = std::function<void()>;
void SetProcessMessagesHook(TProcessMessagesHook hook);
void ProcessMessages();

}  // namespace classlib
