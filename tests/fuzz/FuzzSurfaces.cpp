// The level's surface-property file, then the decal table ("Default.sdl") read through the file
// layer, and the surfaces and decals looked up as hits do.
#include "FuzzSupport.h"

#include "Core/TextScan.h"
#include "render/SurfaceManager.h"
#include "render/TextureManager.h"

#include <string>

namespace {

const KeywordEntry kFuzzSprites[] = {{0, "IMAGE_DIRT0"}, {1, "IMAGE_DIRT1"}, {7, "IMAGE_SPARK"}, {0, nullptr}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int kinds = input.Byte() % 5;
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());
    fuzz::WriteFile("Default.sdl", text);

    CSurfaceManager surfaces;
    surfaces.SetSpriteNames(kFuzzSprites);
    const char* cursor = text.c_str();
    surfaces.Read(&cursor);
    CTextureManager textures;
    surfaces.ReadDecals("Default.sdl", &textures, kinds, nullptr);
    for (uint32_t id : {0u, 1u, 2u, 0x201u, 0xFFFFFFFFu}) {
        surfaces.GetSurface(id);
        for (int kind = -1; kind < 5; ++kind) surfaces.GetDecal(id, kind);
    }
    return 0;
}
