#include "shell/errtone.h"

#include "shell/scheme.h"
#include "toolkit/writeat.h"

namespace quox {

void ERRTONE() {
  if (soundOn == 1) TONE(400, 0.05);
}

}  // namespace quox
