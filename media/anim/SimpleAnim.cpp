/*
 * Adds rate times elapsed seconds to the stored angles on each step and rebuilds the matrix of
 * every active override entry from the totals. Activate has to switch an entry on before Step
 * touches it.
 */
#include "media/anim/SimpleAnim.h"

void CSimpleAnim::Reset() {
    for (int i = 0; i < CNodeOverrideList::kMaxEntries; ++i) {
        rates[i] = FVEC3{};
        angles[i] = FVEC3{};
        overrides.entries[i] = CNodeOverride{};
    }
    overrides.count = 0;
    overrides.Add();
    overrides.Add();
}

void CSimpleAnim::SetRates(int i, const FVEC3& degreesPerSecond) {
    if (InRange(i)) rates[i] = degreesPerSecond;
}

void CSimpleAnim::SetAngles(int i, const FVEC3& degrees) {
    if (InRange(i)) angles[i] = degrees;
}

void CSimpleAnim::GetAngles(int i, FVEC3& out) const {
    out = InRange(i) ? angles[i] : FVEC3{};
}

void CSimpleAnim::Activate(int i, uint32_t nodeHash) {
    if (!InRange(i)) return;
    CNodeOverride& entry = overrides.entries[i];
    entry.active = 1;
    entry.nodeHash = nodeHash;
    entry.matrix.Identity();
}

// Each matrix starts from identity and takes the whole accumulated angle, so rounding does not
// build up in it from step to step. At 90 degrees per second and a dt of 0.5, an angle grows by
// 45.
bool CSimpleAnim::Step(float dt) {
    bool any = false;
    for (int i = 0; i < CNodeOverrideList::kMaxEntries; ++i) {
        CNodeOverride& entry = overrides.entries[i];
        if (entry.active == 0) continue;
        any = true;
        angles[i].x += rates[i].x * dt;
        angles[i].y += rates[i].y * dt;
        angles[i].z += rates[i].z * dt;
        entry.matrix.Identity();
        entry.matrix.RotateX(angles[i].x);
        entry.matrix.RotateY(angles[i].y);
        entry.matrix.RotateZ(angles[i].z);
    }
    return any;
}
