// Placeholder: textrange is not built yet.
#include "library/textrange.h"
namespace quox { RecordRange TEXTRANGE(int) { return {1, 12}; } }
