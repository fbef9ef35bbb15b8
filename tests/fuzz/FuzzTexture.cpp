// Texture files (DDS with DXT1 to DXT5 and the uncompressed masks; PNG, TGA, JPEG and BMP through
// the image library): made into textures under the load flags the input picks, from memory and as
// a texture page read through the file layer, and level 0 decoded back as the drawing code does.
#include "FuzzSupport.h"

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/image/PixelFormats.h"
#include "render/TextureDevice.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"

#include <vector>

namespace {

void DecodeLevelZero(plat::GfxTexture* texture)
{
    if (!texture) return;
    if (!texture->IsCube()) {
        plat::LockedRect locked;
        if (texture->LockRect(0, locked, nullptr, plat::LOCK_READONLY) == plat::GFX_OK) {
            const uint32_t w = texture->LevelWidth(0), h = texture->LevelHeight(0);
            const size_t bytes = static_cast<size_t>(locked.pitch) * plat::LevelRows(texture->GetFormat(), h);
            std::vector<uint32_t> argb;
            plat::DecodeLevel(texture->GetFormat(), static_cast<const uint8_t*>(locked.bits), bytes, w, h, nullptr,
                              argb);
            texture->UnlockRect(0);
        }
    }
    texture->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::NullDevice();
    fuzz::Input input(data, size);
    const uint32_t flags = input.Byte();
    const int percent = (input.Byte() & 1) ? 50 : 100;
    const uint8_t* image = input.Rest();
    const uint32_t length = static_cast<uint32_t>(input.RestSize());

    int kind = 0;
    uint32_t width = 0, height = 0;
    GetImageInfo(image, length, &kind, &width, &height);
    plat::PaletteEntry palette[256];
    DecodeLevelZero(LoadTexture(image, length, (flags & 0x80) ? palette : nullptr, 0, flags & 0x7F, percent));
    DecodeLevelZero(LoadCubeTexture(image, length, 0, flags & 0x7F, percent));

    // The game's own path: a named page loaded through the file layer.
    static const char* const kExtensions[] = {".dds", ".png", ".tga", ".bmp"};
    const std::string name = std::string("Fuzz") + kExtensions[flags % 4];
    fuzz::WriteFile(name, image, length);
    CTextureManager textures;
    if (CTexturePage* page = textures.AddTexture(name.c_str(), 0)) page->Load();
    return 0;
}
