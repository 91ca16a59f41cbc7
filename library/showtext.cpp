// Placeholder: showtext is not built yet.
#include "library/showtext.h"
namespace quox { void SHOWTEXT(int, const std::string&, const std::string&) {} }
