#pragma once
// Signals reach zvt's main loop through a pipe: SIGCHLD wakes it when a command ends; SIGINT, SIGTERM,
// SIGHUP and SIGPIPE ask it to stop, end its commands and leave.

namespace zvt {

void InstallSignalHandlers();
// The descriptor that becomes readable when a signal came; Drain empties it.
int SignalDescriptor();
void DrainSignals();
// The stop signal received, 0 while none came.
int StopSignal();
// Ends the process by the signal that stopped it, as if zvt had not caught it.
[[noreturn]] void DieBySignal(int signal);

}  // namespace zvt
