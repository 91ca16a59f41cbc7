// Placeholder: listmenu is not built yet.
#include "toolkit/listmenu.h"
namespace quox {
void LISTMENU(std::string&, int&, int, const std::vector<std::string>&, int, int, int, int,
              const std::string&, IntRef, int, const std::vector<std::string>&, int& selection) { selection = 0; }
}
