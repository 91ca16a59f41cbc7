// Placeholder: mainloop is not built yet.
#include "shell/mainloop.h"
#include "library/pickgame.h"
namespace quox {
int GameCode, SolutionCode;
std::string gameName, gameSubtitle;
void MAINLOOP() { for (;;) GameCode = PICKGAME(gameName, gameSubtitle); }
}
