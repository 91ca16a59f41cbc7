// Placeholder: showtitle is not built yet.
#include "shell/showtitle.h"
namespace quox { void SHOWTITLE() {} }
