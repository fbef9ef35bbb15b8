// A moving target (HLO type 8): slides and turns between its placed position and the end its
// stat gives when the level tells it to, and tells the level who hit it.
#pragma once

#include <cstdint>

#include "objects/HLO.h"

struct HLOKindEntry;
struct TargetStat;

class CHLOTarget : public CHLO {
public:
    static constexpr int32_t kMoving = 0x1;
    static constexpr int32_t kBack = 0x2;

    CHLOTarget(const _HLODEF& def, const StatHead* stat);

    void Process() override;
    void Hit(const FVEC3* direction, float amount, CHLO* attacker) override;
    void SliceUpdate() override;

    // 0.0 sends a resting target back to its start (unless it is in back mode already); any
    // other value sends a resting target in back mode to its end. A moving target ignores both.
    void Move(float where);

    const TargetStat* GetTargetStat() const;
    static const HLOKindEntry& KindEntry();

    int32_t TargetFlags = 0;
    FVEC3 StartPosition;
    FVEC3 StartRotation;
    FVEC3 EndPosition;
    FVEC3 EndRotation;
    uint32_t MoveStartTime = 0;
    int32_t MoveDuration = 0;
};
