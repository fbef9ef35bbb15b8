// The render device's texture operations: the kind of a texture file, textures and cube
// textures made from image files held in memory with the format rules of the game, the device
// palettes, and the builder of small DDS images in memory. They act on the device that the
// render device binds here when it is created (null before: every creation then fails).
#pragma once

#include <cstdint>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTypes.h"

class CLinearBuffer;

// File and image kinds.
enum : int { FILEKIND_UNKNOWN = 0, FILEKIND_BMP = 1, FILEKIND_PNG = 2, FILEKIND_TGA = 3, FILEKIND_DDS = 4 };

// Load flags of texture pages that the creation rules look at.
enum : uint32_t {
    TEXFLAG_MIPMAPS = 0x001,
    TEXFLAG_KEEP_ALPHA = 0x002,
    TEXFLAG_CATALOGUE_FAILED = 0x004,
    TEXFLAG_ALPHA_MAP = 0x008,
    TEXFLAG_CHARACTER = 0x010,
    TEXFLAG_CUBE = 0x020,
    TEXFLAG_FADE_GREY = 0x080,
    TEXFLAG_FADE_WHITE = 0x100,
    TEXFLAG_FADE_BLACK = 0x200,
    TEXFLAG_IMAGE_TILE = 0x400,
};

void SetTextureDevice(plat::GfxDevice* device);
plat::GfxDevice* GetTextureDevice();
// Enables the ".ddl" texture lookup (nothing in the program does).
int GetTextureListEnabled();

// By the extension, ignoring case.
int GetFileKind(const char* path);
// By the first bytes: "BM" 1, "PNG" at byte 1 2, "DDS" 4, anything else 3.
int GetImageKind(const uint8_t* image, uint32_t size);
// The kind and level-0 size from the file's header; 0 when the header is too short to hold it.
int GetImageInfo(const uint8_t* image, uint32_t size, int* kind, uint32_t* width, uint32_t* height);
// The texture format the rules give for an image kind and load flags, before the device's own
// capabilities are taken into account; FMT_UNKNOWN means the file's own format.
uint32_t TextureFormatFor(int kind, uint32_t flags, bool paletteGiven);

// A flat texture from the image (null on failure, reported). percent scales the file's size
// (100 or more: its own size). The palette, when given, receives the image's own palette.
plat::GfxTexture* LoadTexture(const uint8_t* image, uint32_t size, plat::PaletteEntry* palette, uint32_t colourKey,
                              uint32_t flags, int percent);
// A cube texture from a DDS cube image (other kinds give null).
plat::GfxTexture* LoadCubeTexture(const uint8_t* image, uint32_t size, uint32_t colourKey, uint32_t flags,
                                  int percent);

// A zeroed DDS image of the size and format (128 header bytes and the texels); its size (only
// the header for a format of no known texel size), or 0 when it cannot be made. From the linear buffer when one is given (it keeps the
// memory), else from the tracked heap (free it with FreeTextureBuffer).
uint32_t CreateTextureBuffer(uint32_t width, uint32_t height, uint32_t format, uint8_t** image,
                             CLinearBuffer* buffer);
void FreeTextureBuffer(uint8_t* image);

// Sends the 256 entries (alpha set to 255) to the device under the next palette number and
// returns the number.
int CreatePalette(plat::PaletteEntry entries[256]);
void ResetPaletteCounter();
// The byte size of all the texture's levels (and faces).
uint32_t GetTextureSize(plat::GfxTexture* texture);

// Binds the texture on the stage, with the palette first when one is given (>= 0).
void SelectTextureOnStage(uint32_t stage, plat::GfxTexture* texture, int palette);
