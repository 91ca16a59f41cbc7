// Placeholder help screen: saves, waits for a key, restores.
#include "shell/helpscrn.h"

#include "shell/scheme.h"
#include "shell/trap.h"
#include "toolkit/slots.h"
#include "toolkit/writeat.h"

namespace quox {

void HELPSCRN() {
  int saved = currentSlot;
  currentSlot = 2;
  SAVEBUF();
  WRITEAT(" HELP ", 1, 1, 0x70);
  WAITKEY();
  RESTBUF();
  currentSlot = saved;
}

}  // namespace quox
