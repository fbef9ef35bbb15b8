// How a soldier's skeleton maps onto a rag-doll's eleven bodies: one record per qualifying
// skeleton object, shared by every instance of it. A skeleton qualifies when it has exactly 44
// nodes and a bone node for each of the 16 names of the bone table. Records are made only while
// lookups are enabled (at start-up and while a level loads) and live until level shut-down.
#pragma once

#include <cstdint>

#include "Core/Quaternion.h"
#include "Core/Vector.h"

class CEnvObject;

constexpr int kRagDollBodyCount = 11;
constexpr int kRagDollRowCount = 16;
constexpr int kRagDollNodeCount = 44;
// 44 nodes less the 11 body bones: a qualifying skeleton can have this many nodes without a body.
constexpr int kRagDollMaxOtherNodes = kRagDollNodeCount - kRagDollBodyCount;
// The body number of a bone table row whose bone has no body of its own.
constexpr int kRagDollNoBody = 11;

struct RagDollBoneRow {
    int body;
    const char* name;
};
extern const RagDollBoneRow kRagDollBoneTable[kRagDollRowCount];

class CRagdollLookupList {
public:
    struct OtherNode {
        uint8_t node = 0;
        int32_t body = 0;
    };
    struct BodyNode {
        uint8_t node = 0;
        uint8_t parent = 0;  // 0 when the node has none
    };

    // 1 when the skeleton starting at this node qualifies.
    static int Qualifies(const CEnvObject* object);
    // Fills the row, other and body nodes from a qualifying skeleton.
    void Build(const CEnvObject* object);

    uint8_t rowNodes[kRagDollRowCount] = {};
    uint8_t otherCount = 0;
    OtherNode others[kRagDollMaxOtherNodes];
    BodyNode bodyNodes[kRagDollBodyCount];
    FVEC3 restOffsets[kRagDollMaxOtherNodes];
    FQUAT restRotations[kRagDollMaxOtherNodes];
    // Set once a rag-doll was placed on the skeleton's rest pose and the rest arrays filled.
    int restFilled = 0;
    const CEnvObject* object = nullptr;
    CRagdollLookupList* next = nullptr;
};

namespace ragdoll_lookups {
extern CRagdollLookupList* s_head;
}
// The list of records, newest first.
inline CRagdollLookupList* RagDollLookupHead() { return ragdoll_lookups::s_head; }
CRagdollLookupList* FindRagDollLookups(const CEnvObject* object);
// Puts a new record for the object at the head of the list.
CRagdollLookupList* AddRagDollLookups(const CEnvObject* object);
// Stores the value and returns the previous one; 1 at start-up.
int32_t SetRagDollLookupsEnabled(int32_t value);
int32_t RagDollLookupsEnabled();
// Deletes every record and clears the head (level shut-down).
void FreeRagDollLookups();
