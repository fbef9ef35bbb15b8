// The level's regions: named boxes and spheres read from the ".env" region section, which
// scripts, cut-scene triggers, cameras, switches, emitters and the AI test points against or
// draw random points from. Others hold them by pointer, by index in file order or by name hash.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Core/BSphere.h"
#include "Core/OBBox.h"

constexpr int32_t REGION_BOX = 0;
constexpr int32_t REGION_SPHERE = 1;

struct _REGION {
    int32_t kind = REGION_BOX;  // other values are never inside and have no random point
    uint32_t nameHash = 0;      // CalcHash (case matters) of the name
    uint32_t scriptWords[3] = {0, 0, 0};
    OBBOX box;
    // A sphere region's own shape; a box region's bounding sphere (the box's centre and the
    // length of its half-extent vector), so that swarms made in either kind work.
    BSPHERE sphere;
};

class CRegionManager {
public:
    CRegionManager() = default;
    CRegionManager(const CRegionManager&) = delete;
    CRegionManager& operator=(const CRegionManager&) = delete;

    // Replaces the regions by those of the section at the cursor, reading nothing at or past end.
    // Returns 1.
    int Read(const char** cursor, const char* end, int32_t version);

    int32_t Add(const _REGION& record);
    // Copies the list into the array (unless built already); freeList drops the list after.
    void ArrayFromList(int32_t freeList);

    _REGION* GetRegion(int32_t index) const;
    _REGION* FindRegion(uint32_t nameHash) const;
    _REGION* FindRegionByName(const char* name) const;
    int32_t IndexOf(uint32_t nameHash) const {
        for (size_t i = 0; i < m_list.size(); ++i)
            if (m_list[i]->nameHash == nameHash) return static_cast<int32_t>(i);
        return -1;
    }
    int32_t RandomPointIn(const _REGION* region, FVEC3& out) const;

    int32_t GetCount() const { return m_count; }
    // The array copy (null until ArrayFromList); it holds GetArrayCount records.
    const _REGION* GetArray() const { return m_array.empty() ? nullptr : m_array.data(); }
    int32_t GetArrayCount() const { return static_cast<int32_t>(m_array.size()); }
    int32_t IsArrayBuilt() const { return m_arrayBuilt; }
    int32_t HasListChanged() const { return m_listChanged; }

private:
    void Clear();

    std::vector<std::unique_ptr<_REGION>> m_list;  // file order; the records stay put
    std::vector<_REGION> m_array;
    int32_t m_count = 0;
    int32_t m_added = 0;
    int32_t m_arrayBuilt = 0;
    int32_t m_listChanged = 0;
};

// 1 when the point is inside: a box within its half extents plus the box tolerance, a sphere
// strictly nearer than its radius; 0 for any other kind or a null region.
int32_t IsPointInRegion(const _REGION* region, const FVEC3& point);

// Made by the engine root; null before and after.
extern CRegionManager* g_pRegionManager;
