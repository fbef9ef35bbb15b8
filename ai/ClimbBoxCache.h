// The climb boxes of the running level: the environment instances flagged as boxes a soldier can
// climb onto, in the order of the instance list, ended by a null entry. Filled at every level
// start so that a climb search never walks the whole instance list.
#pragma once

#include <cstdint>
#include <memory>

class CEnvironment;
class CEnvInstance;

constexpr uint32_t kClimbBoxInstanceFlag = 0x40000000u;

class CClimbBoxCache {
public:
    CClimbBoxCache();
    ~CClimbBoxCache();
    CClimbBoxCache(const CClimbBoxCache&) = delete;
    CClimbBoxCache& operator=(const CClimbBoxCache&) = delete;

    void UpdateCache(const CEnvironment* environment);
    // The boxes up to and including the null entry.
    CEnvInstance* const* GetBoxes() const { return m_boxes.get(); }
    int32_t GetCount() const { return m_count; }

private:
    std::unique_ptr<CEnvInstance*[]> m_boxes;
    int32_t m_count = 0;
};

extern CClimbBoxCache* g_pClimbBoxCache;

// The game's start-up, level start and shut-down.
void CreateClimbBoxCache();
void RebuildClimbBoxCache();
void DeleteClimbBoxCache();
