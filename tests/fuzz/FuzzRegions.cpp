// The region section at the version the first byte picks, then the array and the point queries.
#include "FuzzSupport.h"

#include "world/RegionManager.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int version = input.Byte() % 100;
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());
    CRegionManager regions;
    const char* cursor = text.c_str();
    regions.Read(&cursor, text.c_str() + text.size(), version);
    regions.ArrayFromList(0);
    for (int32_t i = 0; i < regions.GetCount() && i < 64; ++i) {
        const _REGION* region = regions.GetRegion(i);
        FVEC3 point;
        regions.RandomPointIn(region, point);
        IsPointInRegion(region, point);
    }
    return 0;
}
