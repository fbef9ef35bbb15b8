/*
 * Reads a level's named boxes and spheres from text into a list of separately allocated records,
 * then answers lookups, random points and inside tests on them. Read empties the manager and
 * passes each parsed record to Add, so list order is file order. ArrayFromList makes a contiguous
 * copy of the list and may then drop the list, after which the lookups find nothing.
 */
#include "world/RegionManager.h"

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"
#include "Core/Vector.h"

CRegionManager* g_pRegionManager = nullptr;

namespace regionmanager {

constexpr size_t kRegionNameSize = 128;
// The shortest text a region can take ("w n 1 0 0 0 0"), which bounds a count read from a file.
constexpr size_t kShortestRegion = 13;

}  // namespace regionmanager

void CRegionManager::Clear()
{
    m_list.clear();
    // Swapping with an empty vector releases the storage, which clear() would keep. Region
    // pointers handed out earlier die with the list above.
    std::vector<_REGION>().swap(m_array);
    m_count = 0;
    m_arrayBuilt = 0;
}

int CRegionManager::Read(const char** cursor, const char* end, int32_t version)
{
    using namespace regionmanager;
    Clear();

    int32_t count = 0;
    if (*cursor < end) sscanf1(cursor, "%d", &count);
    const size_t left = *cursor < end ? static_cast<size_t>(end - *cursor) : 0;
    // Bounds the loop by the text size: 40 characters left give 40 / 13 + 1 = 4 regions at most,
    // however large the count in the file.
    const int32_t most = static_cast<int32_t>(left / kShortestRegion + 1);
    if (count < 0 || count > most) {
        DebugMessage("region section: %d regions cannot fit in the text left, %d read at most", count,
                     count < 0 ? 0 : most);
        count = count < 0 ? 0 : most;
    }

    for (int32_t i = 0; i < count; ++i) {
        if (*cursor >= end) {
            DebugMessage("region section: the text ends after %d of %d regions", i, count);
            break;
        }
        char word[64];
        char name[kRegionNameSize];
        // Made anew on each pass, so fields the text doesn't set keep their defaults rather than
        // the previous region's values.
        _REGION record;
        sscanf1(cursor, "%s", word);
        ReadLabelledString(cursor, nullptr, name, sizeof name);
        record.nameHash = CalcHash(name);
        sscanf1(cursor, "%d", &record.kind);
        if (record.kind == REGION_BOX) {
            FVEC3 angles, position, minCorner, maxCorner;
            sscanf1(cursor, "%f %f %f", &angles.x, &angles.y, &angles.z);
            sscanf1(cursor, "%f %f %f", &position.x, &position.y, &position.z);
            sscanf1(cursor, "%f %f %f", &minCorner.x, &minCorner.y, &minCorner.z);
            sscanf1(cursor, "%f %f %f", &maxCorner.x, &maxCorner.y, &maxCorner.z);
            record.box.FromBoxAndPose(minCorner, maxCorner, position, angles);
            record.sphere.centre = record.box.centre;
            // The half diagonal reaches the corners: half extents of 3, 4 and 12 give a radius of
            // 13.
            record.sphere.radius = Vec3Length(record.box.halfExtents);
        } else if (record.kind == REGION_SPHERE) {
            sscanf1(cursor, "%f %f %f %f", &record.sphere.centre.x, &record.sphere.centre.y,
                    &record.sphere.centre.z, &record.sphere.radius);
        } else {
            // The region is still added below, so its index is used up and later regions keep
            // their file positions.
            DebugMessage("region section: region \"%s\" has unknown kind %d", name, record.kind);
        }
        int32_t unused = 0;
        // These version ranges overlap: 32 to 64 carry four extra numbers, 65 to 70 carry five.
        // They must be consumed, though unused, or the next region would start reading at the
        // wrong place.
        if (version >= 32 && version <= 70) sscanf1(cursor, "%d %d %d %d", &unused, &unused, &unused, &unused);
        if (version >= 65 && version <= 70) sscanf1(cursor, "%d", &unused);
        Add(record);
    }
    if (*cursor < end) {
        char word[64];
        sscanf1(cursor, "%s", word);
    }
    // Add raised this flag for each region read; lowering it here means only later additions count
    // as a change.
    m_listChanged = 0;
    m_arrayBuilt = 0;
    return 1;
}

int32_t CRegionManager::Add(const _REGION& record)
{
    MEM_OWNER("RegionManager", "CRegionManager::Add");
    // Each record has its own allocation, so pointers from GetRegion and FindRegion survive growth
    // of the vector.
    m_list.push_back(std::make_unique<_REGION>(record));
    ++m_added;
    m_listChanged = 1;
    // Makes the next ArrayFromList copy again, since the array lacks this record.
    m_arrayBuilt = 0;
    return m_count++;
}

void CRegionManager::ArrayFromList(int32_t freeList)
{
    if (m_arrayBuilt) return;
    MEM_OWNER("RegionManager", "CRegionManager::ArrayFromList");
    // Built aside and swapped in, so a failed allocation leaves the old array whole.
    std::vector<_REGION> array;
    array.reserve(m_list.size());
    for (const std::unique_ptr<_REGION>& region : m_list) array.push_back(*region);
    m_array.swap(array);
    // Destroys the records, so pointers into the list must not be used afterwards; m_count keeps
    // its value.
    if (freeList) m_list.clear();
    m_arrayBuilt = 1;
}

_REGION* CRegionManager::GetRegion(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_list.size()) return nullptr;
    return m_list[static_cast<size_t>(index)].get();
}

_REGION* CRegionManager::FindRegion(uint32_t nameHash) const
{
    // When names share a hash, the earliest in the list wins.
    for (const std::unique_ptr<_REGION>& region : m_list)
        if (region->nameHash == nameHash) return region.get();
    return nullptr;
}

_REGION* CRegionManager::FindRegionByName(const char* name) const
{
    return FindRegion(CalcHash(name ? name : ""));
}

int32_t CRegionManager::RandomPointIn(const _REGION* region, FVEC3& out) const
{
    if (!region) return 0;
    if (region->kind == REGION_BOX) {
        region->box.RandomPoint(out);
        return 1;
    }
    if (region->kind == REGION_SPHERE) {
        region->sphere.RandomPoint(out);
        return 1;
    }
    // On a 0 result, here or for a null region, out is left untouched.
    return 0;
}

int32_t IsPointInRegion(const _REGION* region, const FVEC3& point)
{
    if (!region) return 0;
    if (region->kind == REGION_BOX) return region->box.ContainsPoint(point);
    if (region->kind == REGION_SPHERE) {
        const FVEC3 offset = Vec3Sub(point, region->sphere.centre);
        // Comparing squares avoids a root: an offset of (3, 4, 0) with radius 5 gives 25 < 25, so
        // a point on the surface is outside.
        return Vec3LengthSq(offset) < region->sphere.radius * region->sphere.radius ? 1 : 0;
    }
    return 0;
}
