#include "shell/trap.h"

#include "shell/helpscrn.h"
#include "toolkit/writeat.h"

namespace quox {

namespace {
bool held = false;
}

void TRAPCHECK() {
  PUMPINPUT();
  if (held) return;
  held = true;
  while (f1Pending()) {
    clearF1();
    try {
      HELPSCRN();
    } catch (...) {
      held = false;
      throw;
    }
  }
  held = false;
}

std::string WAITKEY() {
  for (;;) {
    TRAPCHECK();
    std::string key = READKEY();
    if (!key.empty()) return key;
  }
}

}  // namespace quox
