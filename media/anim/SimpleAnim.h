// A spinning-node controller: up to ten nodes turned about x, y and z at constant rates,
// through a node-override list whose entries correspond by index.
#pragma once

#include "Core/Vector.h"
#include "media/anim/NodeOverrideList.h"

class CSimpleAnim {
public:
    CSimpleAnim() { Reset(); }

    // Zeroes rates, angles and entries, then adds two entries (inactive).
    void Reset();
    void SetRates(int i, const FVEC3& degreesPerSecond);
    void SetAngles(int i, const FVEC3& degrees);
    void GetAngles(int i, FVEC3& out) const;
    // Entry i becomes active for the node with an identity matrix.
    void Activate(int i, uint32_t nodeHash);
    // Turns every active entry by its rates over dt seconds; true when any is active.
    bool Step(float dt);

    FVEC3 rates[CNodeOverrideList::kMaxEntries];
    FVEC3 angles[CNodeOverrideList::kMaxEntries];
    CNodeOverrideList overrides;

private:
    static bool InRange(int i) { return i >= 0 && i < CNodeOverrideList::kMaxEntries; }
};
