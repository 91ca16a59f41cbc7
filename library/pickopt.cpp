// Placeholder: pickopt is not built yet.
#include "library/pickopt.h"
namespace quox { int PICKOPT(const std::string&, const std::string&) { return 0; } }
