// Tables that map a skeleton to the game's joints, built once per skeleton and shared by every
// instance of it. A joint table gives, per joint identifier, the ordinal of its bone among the
// object's bone nodes; a joint type table gives, per node in list order, 1 for the upper body
// (driven by the second animation layer) and 0 otherwise. Both kinds use this record and live
// in a list of their own until the list is purged.
#pragma once

#include <cstdint>
#include <vector>

class CEnvObject;

constexpr int kJointCount = 22;
// The bone names of the joint identifiers 0 to 21, as the start-up installs them.
extern const char* const kJointBoneNames[kJointCount];

class CJointTable {
public:
    int32_t count = 0;
    const CEnvObject* rootObject = nullptr;
    std::vector<int32_t> values;
    CJointTable* next = nullptr;

    // Same root object, or the same count and values.
    bool Equals(const CJointTable& other) const;
};

class CJointTableList {
public:
    CJointTableList() = default;
    ~CJointTableList() { Purge(); }
    CJointTableList(const CJointTableList&) = delete;
    CJointTableList& operator=(const CJointTableList&) = delete;

    CJointTable* FindByObject(const CEnvObject* object) const;
    CJointTable* FindEqual(const CJointTable& table) const;
    // Takes the table over, at the tail.
    void Append(CJointTable* table);
    // Takes a new table over: the listed equal one is answered (the new one freed), else the new
    // one is appended and answered.
    CJointTable* Share(CJointTable* table);
    void Purge();

    int32_t count = 0;
    CJointTable* head = nullptr;
    CJointTable* tail = nullptr;
};

// The list of joint type tables; the same operations.
class CJointTypeTableList : public CJointTableList {};

extern CJointTableList g_JointTableList;
extern CJointTypeTableList g_JointTypeTableList;

// Installs the joint bone names used by every later joint-table build (hashed with CalcHash).
void SetJointNames(const char* const* names, int count);
// The installed names' hashes (empty until installed).
const std::vector<uint32_t>& GetJointNameHashes();
