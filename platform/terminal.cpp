// Placeholder until the ncurses terminal lands.
#include "platform/terminal.h"

namespace quox::platform {

std::unique_ptr<Device> openTerminal(std::string& error) {
  error = "quox: no terminal support built yet";
  return nullptr;
}

void closeTerminal() {}

}  // namespace quox::platform
