// The light section of an environment file at the version the input picks, then the set used
// as a frame uses it: updated for a camera, selected and ranked for an object.
#include "FuzzSupport.h"

#include "render/Lights.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int version = input.Byte() % 40;
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());

    CLights lights(32, 0);
    lights.CreateStandardLights();
    const char* cursor = text.c_str();
    lights.Read(&cursor, version);
    const FVEC3 camera{0.0f, 100.0f, -50.0f};
    const FVEC3 angles{0.1f, 0.2f, 0.0f};
    lights.Update(camera, angles);
    BSPHERE sphere;
    sphere.centre = FVEC3{0.0f, 0.0f, 0.0f};
    sphere.radius = 50.0f;
    lights.SelectObjectLights(sphere);
    uint8_t ids[CLights::kRankedLights];
    float intensities[CLights::kRankedLights];
    int first = 0;
    lights.RankObjectLights(sphere, ids, intensities, &first);
    for (int slot = -1; slot < 40; ++slot) lights.Influences(slot, sphere);
    return 0;
}
