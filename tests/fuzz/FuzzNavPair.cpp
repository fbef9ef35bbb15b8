// A level's pair of navigation files through the level start's loader: the input's first four
// bytes give the length of the ".qtd" part, the rest is the ".rmd". An accepted pair is routed
// over; a refused one leaves nothing behind.
#include "FuzzSupport.h"

#include <cstring>

#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "ai/nav/RoutingData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    if (size < 4) return 0;
    uint32_t split = 0;
    std::memcpy(&split, data, 4);
    const size_t treeSize = split < size - 4 ? split : size - 4;
    fuzz::WriteFile("Fuzz.qtd", data + 4, treeSize);
    fuzz::WriteFile("Fuzz.rmd", data + 4 + treeSize, size - 4 - treeSize);
    if (loadInRoutingData("Fuzz.env")) {
        const uint32_t count = g_pMarkerManager->GetCount();
        for (int32_t mode : {0, 1}) {
            if (g_pRouter->CanSearch()) g_pRouter->Search(0, count > 0 ? count - 1 : 0, mode);
        }
        g_pQuadTree->IsClearLine(FVEC3{g_pQuadTree->minX, 0, g_pQuadTree->minZ},
                                 FVEC3{g_pQuadTree->maxX, 0, g_pQuadTree->maxZ});
    } else if (g_pQuadTree != nullptr || g_pMarkerManager != nullptr || g_pRouter != nullptr) {
        __builtin_trap();
    }
    FreeRoutingData();
    return 0;
}
