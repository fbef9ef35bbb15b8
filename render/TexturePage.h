// One texture of the program, shared by name through its texture manager and loaded on demand
// from a ".dds", ".png", ".bmp" or ".tga" file (or from an image held in memory).
#pragma once

#include <cstdint>

#include "platform/gfx/GfxResources.h"

class CTexturePage {
public:
    enum SourceKind : int { SOURCE_BMP = 0, SOURCE_PNG = 1, SOURCE_TGA = 2, SOURCE_DDS = 3, SOURCE_NONE = 4 };
    static constexpr int kNameSize = 260;

    CTexturePage() = default;
    ~CTexturePage();
    CTexturePage(const CTexturePage&) = delete;
    CTexturePage& operator=(const CTexturePage&) = delete;

    // Binds the texture on the stage (its palette first); a page without a texture binds none.
    void Select(uint32_t stage) const;
    // Releases the texture and loads it again from its file or image; 1, or 0 without one.
    int Load();
    int EnsureLoaded();
    // Copies the name without its extension and takes its hash.
    void SetTextureName(const char* name);
    void SetMipFade(int firstLevel, int levelCount, uint32_t flagsToAdd);
    void ReleaseTexture();
    // Holds an image file in memory to load from instead of a file (not owned; the caller
    // clears it after the load).
    void SetImage(const uint8_t* image, uint32_t size);

    int sourceKind = SOURCE_NONE;
    uint32_t nameHash = 0;
    char name[kNameSize] = {};
    int palette = -1;
    plat::GfxTexture* texture = nullptr;
    int fadeFirstLevel = 1;
    int fadeLevels = 4;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    int users = 0;
    uint32_t hasAlpha = 0;
    uint32_t flags = 0;
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;

private:
    int LoadFromImage(const uint8_t* data, uint32_t size, int fileKind);
    int LoadBmp(const char* path);
    void ApplyMipFade();
    void TakeLevelSize();
};

// Finds the texture file of a name: ".ddl" (when enabled), ".dds", ".png", ".bmp" and ".tga" in
// this order; 1 with the resolved path in out, else 0.
int FindTextureFile(const char* name, char* out, size_t outSize);
