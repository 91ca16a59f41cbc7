// Placeholder: asciifile is not built yet.
#include "output/asciifile.h"
namespace quox { int openFailed = 0; void ASCIIFILE(const TextStore&, int) {} }
