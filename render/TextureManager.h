// The registry of texture pages. A page is shared by name: asking for a name that is there
// counts one more user. Pages are registered first and loaded together later, so that a level
// names all its textures while its files are read; those the current catalogue lacks are then
// looked for in the character catalogue.
#pragma once

#include <cstdint>

#include "Core/ListTemp.h"
#include "render/TexturePage.h"

class CFileCache2;

class CTextureManager {
public:
    using ProgressCallback = void (*)(int, int, int);

    CTextureManager();
    ~CTextureManager();
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    // The page of the name (extension removed, case ignored); null for an empty name.
    CTexturePage* AddTexture(const char* name, uint32_t flags);
    void LoadTextures(ProgressCallback progress);
    void RemoveTexture(CTexturePage* page);
    CTexturePage* GetTexturePage(int index) const;
    CTexturePage* FindTextureByHash(uint32_t hash) const;
    CTexturePage* FindTexture(const char* name) const;
    void SetCharacterMode(int on) { m_characterMode = on; }
    int GetCharacterMode() const { return m_characterMode; }
    // A word a level script sets (row 674); nothing in the manager reads it.
    void SetScriptValue(int32_t value) { m_scriptValue = value; }
    int32_t GetScriptValue() const { return m_scriptValue; }
    // Reads the "TEXL" section of an object file; 1, or 0 on error.
    int ReadTextureList(CFileCache2* handle);

    int Count() const { return m_count; }
    bool IsDirty() const { return m_dirty != 0; }

private:
    int m_characterMode = 0;
    int32_t m_scriptValue = 0;
    int m_count = 0;
    ListNode<CTexturePage>* m_pages = nullptr;
    int m_dirty = 0;
};
