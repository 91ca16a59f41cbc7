// Placeholder: pickgame is not built yet.
#include "library/pickgame.h"
#include "shell/startup.h"
namespace quox {
int PICKGAME(std::string&, std::string&) { EXITPROGRAM(); }
void EXITPROGRAM() { throw ProgramExit{0}; }
}
