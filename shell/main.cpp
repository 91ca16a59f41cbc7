// The program entry: take the terminal, run start-up, the title screen and
// the main loop; every way out gives the terminal back.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "shell/mainloop.h"
#include "shell/options.h"
#include "shell/showtitle.h"
#include "shell/startup.h"
#include "toolkit/slots.h"

int main(int argc, char** argv) {
  using namespace quox;
  ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (!parsed.run) {
    std::FILE* out = parsed.exitStatus == 0 ? stdout : stderr;
    std::fwrite(parsed.output.data(), 1, parsed.output.size(), out);
    return parsed.exitStatus;
  }
  commandLine = parsed.options;
  std::string error;
  auto terminal = platform::openTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  platform::setDevice(terminal.get());
  // A signal that the main flow cannot answer in time still removes our slot files.
  platform::setEmergencyCleanup(deleteOwnSlotFiles);
  // A way out that skips the handlers below (std::exit) still restores.
  std::atexit([] { platform::closeTerminal(); });
  int status = 0;
  try {
    STARTUP();
    SHOWTITLE();
    MAINLOOP();
  } catch (const ProgramExit& exit) {
    platform::closeTerminal();
    status = exit.status;
  } catch (const RuntimeError& e) {
    platform::closeTerminal();
    writeFatalError(e);
    status = e.number() & 0xFF;
  } catch (const platform::Terminated& t) {
    // Ended by a signal or a lost terminal: clean up as the normal exit would.
    deleteOwnSlotFiles();
    platform::closeTerminal();
    // End as the signal would have ended us, so that a shell sees why;
    // SIGQUIT just exits, as no core dump is wanted.
    if (t.signal != SIGQUIT) {
      std::signal(t.signal, SIG_DFL);
      std::raise(t.signal);
    }
    status = 128 + t.signal;
  } catch (const std::exception& e) {
    platform::closeTerminal();
    std::fprintf(stderr, "quox: %s\n", e.what());
    status = 70;
  }
  return status;
}
