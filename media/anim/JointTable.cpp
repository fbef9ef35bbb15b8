/*
 * Keeps joint tables in owning linked lists so that skeletons with equal values end up with one
 * table. Share searches with Equals, then either deletes the newcomer or hands it to Append; Purge
 * frees what is listed. Separately, SetJointNames turns bone names into hashes that
 * GetJointNameHashes gives out in the same order.
 */
#include "media/anim/JointTable.h"

#include "Core/Hash.h"
#include "Core/MemTrack.h"

// The position is the joint identifier: "BIP01" is 0, "BIP01 HEAD" is 21.
const char* const kJointBoneNames[kJointCount] = {
    "BIP01",           "BIP01 L TOE0",     "BIP01 R TOE0",     "BIP01 L FOOT",    "BIP01 R FOOT",
    "BIP01 L HAND",    "BIP01 R HAND",     "BIP01 L CALF",     "BIP01 R CALF",    "BIP01 L FOREARM",
    "BIP01 R FOREARM", "BIP01 L THIGH",    "BIP01 R THIGH",    "BIP01 L CLAVICLE", "BIP01 R CLAVICLE",
    "BIP01 PELVIS",    "BIP01 SPINE",      "BIP01 SPINE1",     "BIP01 SPINE2",    "BIP01 SPINE3",
    "BIP01 NECK",      "BIP01 HEAD",
};

CJointTableList g_JointTableList;
CJointTypeTableList g_JointTypeTableList;

namespace jointtable {

std::vector<uint32_t> s_jointNameHashes;

}  // namespace jointtable

bool CJointTable::Equals(const CJointTable& other) const {
    if (rootObject == other.rootObject) return true;
    return count == other.count && values == other.values;
}

// Matches only the object stored in the table: a table answered by Share keeps its first root
// object, so a second object sharing it is not found here.
CJointTable* CJointTableList::FindByObject(const CEnvObject* object) const {
    for (CJointTable* table = head; table != nullptr; table = table->next) {
        if (table->rootObject == object) return table;
    }
    return nullptr;
}

CJointTable* CJointTableList::FindEqual(const CJointTable& wanted) const {
    for (CJointTable* table = head; table != nullptr; table = table->next) {
        if (table->Equals(wanted)) return table;
    }
    return nullptr;
}

void CJointTableList::Append(CJointTable* table) {
    table->next = nullptr;
    if (tail != nullptr) tail->next = table;
    else head = table;
    tail = table;
    ++count;
}

// The caller must go on with the returned pointer, as the argument may be gone. A table already
// listed must not be passed: it would count as equal and be deleted while still linked.
CJointTable* CJointTableList::Share(CJointTable* table) {
    if (CJointTable* equal = FindEqual(*table)) {
        MEM_OWNER("JointTable", "CJointTableList::Share");
        delete table;
        return equal;
    }
    Append(table);
    return table;
}

void CJointTableList::Purge() {
    while (head != nullptr) {
        // Read before the delete, which takes the link with it.
        CJointTable* following = head->next;
        MEM_OWNER("JointTable", "CJointTableList::Purge");
        delete head;
        head = following;
    }
    tail = nullptr;
    count = 0;
}

void SetJointNames(const char* const* names, int count) {
    MEM_OWNER("JointTable", "SetJointNames");
    jointtable::s_jointNameHashes.clear();
    for (int i = 0; i < count && names != nullptr; ++i) jointtable::s_jointNameHashes.push_back(CalcHash(names[i]));
}

const std::vector<uint32_t>& GetJointNameHashes() { return jointtable::s_jointNameHashes; }
