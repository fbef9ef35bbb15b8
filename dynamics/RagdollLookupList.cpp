/*
 * Turns a chain of skeleton nodes into index tables that tie nodes to rag-doll bodies, and keeps
 * the tables in one global linked list. Qualifies and Build both flatten the nextNode chain into a
 * vector, so the node indices in a record are positions in that chain. Build expects a skeleton
 * that has passed Qualifies, and AddRagDollLookups calls it without testing. The enabled switch is
 * only stored here, so callers have to ask for it before adding a record.
 */
#include "dynamics/RagdollLookupList.h"

#include <vector>

#include "Core/Hash.h"
#include "world/EnvObject.h"

// The body numbers must rise from 0 to 10 in row order, because Build fills bodyNodes with a
// running counter instead of indexing by this column. Row 4, for example, is the fourth row with a
// body and lands in bodyNodes[3].
const RagDollBoneRow kRagDollBoneTable[kRagDollRowCount] = {
    {0, "BIP01"},
    {1, "BIP01 L THIGH"},
    {2, "BIP01 L CALF"},
    {kRagDollNoBody, "BIP01 L FOOT"},
    {3, "BIP01 R THIGH"},
    {4, "BIP01 R CALF"},
    {kRagDollNoBody, "BIP01 R FOOT"},
    {5, "BIP01 SPINE3"},
    {6, "BIP01 NECK"},
    {kRagDollNoBody, "BIP01 HEAD"},
    {7, "BIP01 L UPPERARM"},
    {8, "BIP01 L FOREARM"},
    {kRagDollNoBody, "BIP01 L HAND"},
    {9, "BIP01 R UPPERARM"},
    {10, "BIP01 R FOREARM"},
    {kRagDollNoBody, "BIP01 R HAND"},
};

namespace ragdoll_lookups {

CRagdollLookupList* s_head = nullptr;
int32_t s_enabled = 1;

// The nodes in list order (their indices in the instance's matrix arrays).
std::vector<const CEnvObject*> ListNodes(const CEnvObject* object) {
    std::vector<const CEnvObject*> nodes;
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        nodes.push_back(node);
    }
    return nodes;
}

// The first bone node (kind 3) with the row's name hash, or -1.
int FindRowBone(const std::vector<const CEnvObject*>& nodes, int row) {
    const uint32_t hash = CalcHash(kRagDollBoneTable[row].name);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->geometryKind == GEOM_MESH3 && nodes[i]->nodeHash == hash) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int IndexOf(const std::vector<const CEnvObject*>& nodes, const CEnvObject* node) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == node) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace ragdoll_lookups

int CRagdollLookupList::Qualifies(const CEnvObject* object) {
    const std::vector<const CEnvObject*> nodes = ragdoll_lookups::ListNodes(object);
    // The exact count also protects Build's storage: indices up to 43 fit in a uint8_t.
    if (nodes.size() != static_cast<size_t>(kRagDollNodeCount)) {
        return 0;
    }
    for (int row = 0; row < kRagDollRowCount; ++row) {
        if (ragdoll_lookups::FindRowBone(nodes, row) < 0) {
            return 0;
        }
    }
    return 1;
}

void CRagdollLookupList::Build(const CEnvObject* skeleton) {
    object = skeleton;
    const std::vector<const CEnvObject*> nodes = ragdoll_lookups::ListNodes(skeleton);
    const int count = static_cast<int>(nodes.size());
    // The body each node stands for: -1 for a node that is no body bone.
    std::vector<int> nodeBody(nodes.size(), -1);
    std::vector<bool> isRowBone(nodes.size(), false);
    for (int row = 0; row < kRagDollRowCount; ++row) {
        const int node = ragdoll_lookups::FindRowBone(nodes, row);
        rowNodes[row] = static_cast<uint8_t>(node < 0 ? 0 : node);
        if (node < 0) {
            continue;
        }
        isRowBone[static_cast<size_t>(node)] = true;
        // Feet, head and hands keep -1 here, which is what sends them to others below.
        if (kRagDollBoneTable[row].body != kRagDollNoBody) {
            nodeBody[static_cast<size_t>(node)] = kRagDollBoneTable[row].body;
        }
    }

    otherCount = 0;
    for (int i = 0; i < count && otherCount < kRagDollMaxOtherNodes; ++i) {
        // Body bones belong in bodyNodes instead, and a bodiless node without a parent ends up in
        // neither list.
        if (nodeBody[static_cast<size_t>(i)] >= 0 || nodes[static_cast<size_t>(i)]->parentNode == nullptr) {
            continue;
        }
        // The nearest ancestor with a body; a branch that reaches none follows the pelvis.
        int body = 0;
        // A foot directly under BIP01 L CALF stops at once with body 2. A node below that foot
        // passes it, since its entry is -1, and gets 2 as well.
        for (const CEnvObject* up = nodes[static_cast<size_t>(i)]->parentNode; up != nullptr; up = up->parentNode) {
            const int index = ragdoll_lookups::IndexOf(nodes, up);
            if (index >= 0 && nodeBody[static_cast<size_t>(index)] >= 0) {
                body = nodeBody[static_cast<size_t>(index)];
                break;
            }
        }
        others[otherCount].node = static_cast<uint8_t>(i);
        others[otherCount].body = body;
        ++otherCount;
    }

    int bodyIndex = 0;
    for (int row = 0; row < kRagDollRowCount && bodyIndex < kRagDollBodyCount; ++row) {
        if (kRagDollBoneTable[row].body == kRagDollNoBody) {
            continue;
        }
        const int node = rowNodes[row];
        const CEnvObject* parent = nodes[static_cast<size_t>(node)]->parentNode;
        // This is the direct parent, whether or not it has a body, unlike the ancestor search
        // above.
        const int parentIndex = parent != nullptr ? ragdoll_lookups::IndexOf(nodes, parent) : -1;
        bodyNodes[bodyIndex].node = static_cast<uint8_t>(node);
        bodyNodes[bodyIndex].parent = static_cast<uint8_t>(parentIndex < 0 ? 0 : parentIndex);
        ++bodyIndex;
    }
}

CRagdollLookupList* FindRagDollLookups(const CEnvObject* object) {
    // Compares addresses, so two skeletons with equal nodes still need separate records.
    for (CRagdollLookupList* record = ragdoll_lookups::s_head; record != nullptr; record = record->next) {
        if (record->object == object) {
            return record;
        }
    }
    return nullptr;
}

// Does not look for an existing record, so call FindRagDollLookups first. The list owns the new
// record.
CRagdollLookupList* AddRagDollLookups(const CEnvObject* object) {
    auto* record = new CRagdollLookupList();
    record->Build(object);
    record->next = ragdoll_lookups::s_head;
    ragdoll_lookups::s_head = record;
    return record;
}

int32_t SetRagDollLookupsEnabled(int32_t value) {
    const int32_t previous = ragdoll_lookups::s_enabled;
    ragdoll_lookups::s_enabled = value;
    return previous;
}

int32_t RagDollLookupsEnabled() { return ragdoll_lookups::s_enabled; }

void FreeRagDollLookups() {
    // Freed one by one: a long list must not recurse.
    CRagdollLookupList* record = ragdoll_lookups::s_head;
    // With the head cleared first, the list already reads as empty while its records are deleted.
    // Pointers handed out earlier are invalid afterwards.
    ragdoll_lookups::s_head = nullptr;
    while (record != nullptr) {
        CRagdollLookupList* next = record->next;
        delete record;
        record = next;
    }
}
