// Stand-in for the key-animation manager (CTmKeyAnimManager) until the key-animation issue lands:
// no key animation is loaded, so GetAnim answers null unless a test sets the table.
#pragma once

#include <vector>

class CTmKeyAnim;

class CTmKeyAnimManager {
public:
    // The n-th loaded key animation in load order (1: the default talking face), or null.
    static CTmKeyAnim* GetAnim(int n);
};

struct TmKeyAnimManagerStandIn {
    std::vector<CTmKeyAnim*> anims;
};
extern TmKeyAnimManagerStandIn g_tmKeyAnimManagerStandIn;
