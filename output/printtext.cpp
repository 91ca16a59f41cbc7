// Placeholder: printtext is not built yet.
#include "output/printtext.h"
namespace quox { void PRINTTEXT(const TextStore&, const std::string&, const std::string&, int) {} }
