// Route-marker files (".rmd"): the reader, then the checks and queries a level start and the
// frame make of a table it accepted.
#include "FuzzSupport.h"

#include "ai/nav/RouteMarker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    std::unique_ptr<CMarkerManager> markers = ParseRouteMarkers(data, size, nullptr);
    if (!markers) return 0;
    if (markers->Validate()) markers->AddReverseLinks();
    uint16_t index = 0;
    markers->FindNearest(FVEC3{0, 0, 0}, &index);
    markers->FindNearestIndex(FVEC3{1e30f, -1e30f, 0});
    for (int i = 0; i < 3; ++i) markers->Update();
    return 0;
}
