// Signals while the terminal is ours. Handlers only record the signal and
// write a byte to a self-pipe that the key wait polls; the main flow then
// redraws, stops or ends. Crash signals put the terminal back first, with
// bytes and modes prepared in advance (nothing but async-safe calls).
#pragma once

#include <termios.h>

#include <string>

namespace quox::platform {

struct PendingSignals {
  bool resized = false;    // SIGWINCH
  bool stopRequest = false;  // SIGTSTP
  bool continued = false;  // SIGCONT
  int terminate = 0;       // SIGINT, SIGTERM, SIGHUP or SIGQUIT, 0 for none
};

// Install the handlers. `restore` is written to `fd` and `modes` set on it
// when a crash signal arrives; `stderrCopy` (or -1) goes back to fd 2.
void installSignals(int fd, const std::string& restore, const termios& modes, int stderrCopy);

// A function a crash calls before the terminal is put back (async-signal-
// safe only; null for none).
void setCrashHook(void (*hook)());

// Put back the handlers that were there before installSignals.
void removeSignals();

// Read end of the self-pipe, readable when a signal arrived.
int signalWakeFd();

// The signals that arrived since the last call; empties the pipe.
PendingSignals takeSignals();

// Stop the process as SIGTSTP would, handlers aside; returns once continued.
void stopSelf();

}  // namespace quox::platform
