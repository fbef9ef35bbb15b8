// The registry of device materials, shared by value: asking for a material equal to one already
// there gives that one. Meshes name materials by their key; material 0 is plain white.
#pragma once

#include <cstdint>

#include "Core/ListTemp.h"
#include "render/Material.h"

class CFileCache2;

class CMaterialManager {
public:
    CMaterialManager();
    ~CMaterialManager();
    CMaterialManager(const CMaterialManager&) = delete;
    CMaterialManager& operator=(const CMaterialManager&) = delete;

    // colour, specular and emissive are four floats each (r, g, b, a).
    CMaterial* AddMaterial(const float colour[4], const float specular[4], float power, const float emissive[4]);
    CMaterial* GetMaterial(int index) const;
    // Null when no material has the key.
    CMaterial* FindMaterialByKey(uint32_t key) const;
    // Reads the "MATL" section of an object file; 1, or 0 on error.
    int ReadMaterialList(CFileCache2* handle);

    int Count() const { return m_count; }

private:
    int m_count = 0;
    ListNode<CMaterial>* m_list = nullptr;
};
