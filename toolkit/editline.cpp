// Placeholder: editline is not built yet.
#include "toolkit/editline.h"
namespace quox { std::string EDITLINE(int, int, int, const std::string&) { return "\x1b"; } }
