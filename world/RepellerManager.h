// Spherical places that ground units keep out of: a unit within an active repeller's radius
// counts as repelled. One manager (256 entries) is made at start-up and emptied when a level
// shuts down; a script operation switches every repeller off.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

constexpr uint32_t REPELLER_ACTIVE = 0x1;

struct Repeller {
    uint32_t flags = 0;
    FVEC3 centre{};
    float radius = 0.0f;  // 1.5 x the size given when added
};

class CRepellerManager {
public:
    explicit CRepellerManager(int32_t capacity);
    ~CRepellerManager();
    CRepellerManager(const CRepellerManager&) = delete;
    CRepellerManager& operator=(const CRepellerManager&) = delete;

    // Adds an active repeller of radius 1.5 x size: 1, or 0 (reported) when the array is full.
    int AddRepeller(const FVEC3& centre, float size);
    // Every repeller inactive and none in use (level shut-down).
    void Clear();
    // Sets or clears the active bit of repeller index (in use); other indices are ignored.
    void SetActive(int32_t index, int active) {
        if (index < 0 || index >= m_count) return;
        if (active != 0) {
            m_repellers[index].flags |= REPELLER_ACTIVE;
        } else {
            m_repellers[index].flags &= ~REPELLER_ACTIVE;
        }
    }
    // Clears the active bit of every repeller in use (the script operation).
    void DeactivateAll() {
        for (int32_t i = 0; i < m_count; ++i) m_repellers[i].flags &= ~REPELLER_ACTIVE;
    }
    // 1 when an active repeller contains the point: each offset from the centre at most the
    // radius and the distance below it.
    int IsRepelled(const FVEC3& point) const;
    static int Contains(const Repeller& repeller, const FVEC3& point);

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    const Repeller* Get(int32_t index) const { return index >= 0 && index < m_count ? &m_repellers[index] : nullptr; }

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    Repeller* m_repellers = nullptr;
};

// The program's repeller manager (made by the game initialiser); null before.
extern CRepellerManager* g_pRepellerManager;
