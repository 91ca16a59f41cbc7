// Placeholder: loadtext is not built yet.
#include "library/loadtext.h"
namespace quox { int LOADTEXT(const RecordRange&, TextStore&) { return 0; } }
