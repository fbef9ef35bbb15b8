// The surface-property records of the world, known by number: collision masks, sounds and hit
// effects read them, and the renderer adds to each a table of decal textures and the debris a
// hit throws. Read from the level's surface file; the decal table from "Default.sdl".
#pragma once

#include <cstdint>

#include "Core/ListTemp.h"
#include "Core/TextScan.h"
#include "render/SurfaceProp.h"

class CLinearBuffer;
class CTextureManager;
class CTexturePage;

struct SurfaceDecal {
    CTexturePage* texture = nullptr;
    float size = 0.0f;
};

class CSurfaceManager {
public:
    // Loads a sound bank by name for the surfaces (the sound manager's LoadSoundBank with its
    // flag); null when the bank cannot be had.
    using SoundBankLoader = void* (*)(const char* name, int flag);

    static constexpr uint32_t kSurfaceMask = 0x1FF;

    CSurfaceManager();
    ~CSurfaceManager();
    CSurfaceManager(const CSurfaceManager&) = delete;
    CSurfaceManager& operator=(const CSurfaceManager&) = delete;

    // Reads a surface-property file from the text cursor, replacing every surface. 1, or 0
    // when the text ended before the surfaces it announced (those read are kept).
    int Read(const char** cursor);
    // Reads the decal file into a table of kindsPerSurface kinds for each surface; 1, or 0
    // when the file is missing.
    int ReadDecals(const char* fileName, CTextureManager* textures, int kindsPerSurface, CLinearBuffer* buffer);
    void ArrayFromList(int dropList);
    // The record of surface id & 0x1FF, null when there is none.
    _SURFACEPROP* GetSurface(uint32_t id) const;
    // Null when the surface or kind has no table entry.
    const SurfaceDecal* GetDecal(uint32_t id, int kind) const;
    void Add(const _SURFACEPROP& record);
    void CountSoundSurfaces(int* total, int* marked) const;
    int LoadSurfaceSoundBanks();

    void SetSpriteNames(const KeywordEntry* table) { m_spriteNames = table; }
    const KeywordEntry* GetSpriteNames() const { return m_spriteNames; }
    void SetSoundBankLoader(SoundBankLoader loader) { m_soundBankLoader = loader; }
    int Count() const { return m_count; }
    bool IsArray() const { return m_isArray != 0; }
    int KindsPerSurface() const { return m_kindsPerSurface; }

private:
    void DeleteAll();
    void ComputeDerivedFlags();

    int m_count = 0;
    ListNode<_SURFACEPROP>* m_list = nullptr;
    _SURFACEPROP* m_array = nullptr;
    int m_arrayCount = 0;
    int m_isArray = 0;
    const KeywordEntry* m_spriteNames = nullptr;
    SurfaceDecal* m_decals = nullptr;
    int m_decalSurfaces = 0;
    int m_kindsPerSurface = 0;
    SoundBankLoader m_soundBankLoader = nullptr;
};

// The program's surface manager (made by the engine root); null when there is none.
CSurfaceManager* GetSurfaceManager();
void SetSurfaceManager(CSurfaceManager* manager);
