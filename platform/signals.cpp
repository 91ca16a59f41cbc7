// installSignals and friends: signal handlers that only note the signal.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quox::platform {

namespace {

constexpr int kWatched[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t resized = 0, stopRequest = 0, continued = 0, terminateSignal = 0;
struct sigaction previous[64];

// Prepared for the crash handler.
char restoreBytes[512];
std::size_t restoreLength = 0;
int restoreFd = -1;
int stderrBack = -1;
termios restoreModes;
void (*volatile crashHook)() = nullptr;

void wake() {
  int saved = errno;
  char b = 1;
  [[maybe_unused]] ssize_t n = write(pipeFds[1], &b, 1);
  errno = saved;
}

void onSignal(int sig) {
  switch (sig) {
    case SIGWINCH: resized = 1; break;
    case SIGTSTP: stopRequest = 1; break;
    case SIGCONT: continued = 1; break;
    default:
      if (!terminateSignal) terminateSignal = sig;
      break;
  }
  wake();
}

void onCrash(int sig) {
  if (crashHook != nullptr) crashHook();
  if (restoreFd >= 0) {
    [[maybe_unused]] ssize_t n = write(restoreFd, restoreBytes, restoreLength);
    tcsetattr(restoreFd, TCSAFLUSH, &restoreModes);
  }
  if (stderrBack >= 0) dup2(stderrBack, 2);
  signal(sig, SIG_DFL);
  raise(sig);
}

void handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, &previous[sig]);
}

}  // namespace

void installSignals(int fd, const std::string& restore, const termios& modes, int stderrCopy) {
  if (pipeFds[0] < 0 && pipe(pipeFds) == 0) {
    for (int f : pipeFds) {
      fcntl(f, F_SETFL, fcntl(f, F_GETFL) | O_NONBLOCK);
      fcntl(f, F_SETFD, FD_CLOEXEC);
    }
  }
  restoreLength = std::min(restore.size(), sizeof restoreBytes);
  std::memcpy(restoreBytes, restore.data(), restoreLength);
  restoreFd = fd;
  restoreModes = modes;
  stderrBack = stderrCopy;
  for (int sig : kWatched) handle(sig, onSignal, SA_RESTART);
  for (int sig : kCrashes) handle(sig, onCrash, SA_RESETHAND);
  handle(SIGXFSZ, SIG_IGN, 0);  // a file-size limit fails the write (EFBIG), as a full disk
}

void setCrashHook(void (*hook)()) { crashHook = hook; }

void removeSignals() {
  for (int sig : kWatched) sigaction(sig, &previous[sig], nullptr);
  for (int sig : kCrashes) sigaction(sig, &previous[sig], nullptr);
  restoreFd = -1;
}

int signalWakeFd() { return pipeFds[0]; }

PendingSignals takeSignals() {
  char buffer[64];
  while (pipeFds[0] >= 0 && read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
  PendingSignals p;
  p.resized = resized;
  p.stopRequest = stopRequest;
  p.continued = continued;
  p.terminate = terminateSignal;
  resized = 0;
  stopRequest = 0;
  continued = 0;
  return p;
}

void stopSelf() {
  struct sigaction sa {}, old{};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, &old);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &old, nullptr);
}

}  // namespace quox::platform
