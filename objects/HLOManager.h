// Stand-in for the HLO manager's object creation until the objects issue: CreateHLO keeps a short
// record of each creation record it is given and creates no object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Vector.h"

class CHLO;
struct _HLODEF;

class CHLOManager {
public:
    // What the stand-in keeps of one creation record.
    struct Created {
        int32_t identifier = 0;
        uint32_t nameHash = 0;
        std::string modelName;
        FVEC3 position;
    };

    // The object made from the record; the stand-in records it and answers null.
    CHLO* CreateHLO(const _HLODEF& record);
    const std::vector<Created>& GetCreated() const { return m_created; }
    void Clear() { m_created.clear(); }

private:
    std::vector<Created> m_created;
};

// The stand-in manager the level start and the tools hand their records to.
CHLOManager& HLOManagerStandIn();
// The object-factory callback of CEnvironment::Read: CreateHLO on the stand-in manager.
CHLO* CreateHLOFromRecord(_HLODEF* record);
