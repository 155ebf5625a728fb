// The signals that concern the terminal. Handlers only note what happened
// (the console acts on it at its next poll), except where waiting would be
// wrong: a second quit signal restores the terminal and ends the process at
// once, and a stop request (Ctrl-Z) restores the terminal before stopping.
#pragma once

// Installs the handlers: SIGHUP, SIGTERM, SIGINT and SIGQUIT ask to quit,
// SIGWINCH notes a resize, SIGTSTP and SIGCONT stop and continue; SIGXFSZ
// is ignored.
void InstallTermSignals();

// Ends the process by `sig` with its default action, so the parent sees
// which signal ended it (async-signal-safe; the terminal must be restored
// and the files cleaned up before).
[[noreturn]] void EndBySignal(int sig);
// The quit signal received (0: none).
int QuitSignalNumber();
// Marks the process as ending: from now on any quit signal restores the
// terminal and exits at once.
void MarkQuitting();
// True once after each terminal resize.
bool TakeResize();
// True once after the process was continued from a stop.
bool TakeContinue();
// While a child program owns the terminal, a stop must not touch it.
void SetTerminalHandedOver(bool handed_over);
// A descriptor that becomes readable when any of these signals arrives (-1
// before InstallTermSignals), so a wait for input can watch it too; drained
// by DrainSignalWake.
int SignalWakeFd();
void DrainSignalWake();
// While on, a child program's end (SIGCHLD) also makes SignalWakeFd
// readable: the wait for a child where the kernel has no pidfd.
void WakeOnChildEnd(bool on);
