#include "toolkit/slots.h"

#include <cstring>
#include <string>

#include "shell/scheme.h"
#include "toolkit/newscrn.h"
#include "toolkit/writeat.h"

namespace quox {

void SAVEBUF() {
  if (usePages != 0) {
    std::memcpy(videoPage(currentSlot), videoPage(0), kPageSize);
  } else {
    SAVESCRN("Save" + std::to_string(currentSlot));
  }
}

void RESTBUF() {
  if (usePages != 0) {
    std::memcpy(videoPage(0), videoPage(currentSlot), kPageSize);
    markScreenDirty();
  } else {
    LOADSCRN("Save" + std::to_string(currentSlot));
    if (currentSlot == 1) SAVESCRN("Save1");
  }
}

}  // namespace quox
