// The level's switches: levers, buttons and panels placed in the ".env" switch section with a
// kind from "Switches.txt". A unit standing in a switch's box region operates it; the switch
// moves its models from the off pose to the on pose, then opens its linked objects (doors) and
// tells the running level. Scripts address switches by their index in file order.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

class CEnvInstance;
class CHLO;
struct SwitchStats;
struct _REGION;

constexpr uint32_t SWITCHF_MOVING = 0x1;
constexpr uint32_t SWITCHF_OFF = 0x2;

struct _SWITCH {
    CEnvInstance* offInstance = nullptr;  // null when the kind's model is "NONE"
    CEnvInstance* onInstance = nullptr;
    uint32_t startTime = 0;  // game milliseconds
    uint32_t duration = 0;   // milliseconds
    uint32_t flags = SWITCHF_OFF;
    FVEC3 position;          // rest pose
    FVEC3 rotation;          // degrees
    FVEC3 movedPosition;     // on pose
    FVEC3 movedRotation;
    uint32_t nameHash = 0;   // CalcHash (case matters) of the name
    const SwitchStats* kind = nullptr;  // null: an unknown kind, the switch is inert
    _REGION* region = nullptr;          // only a box region can be operated
    int32_t index = -1;
    CHLO* linkedA = nullptr;
    CHLO* linkedB = nullptr;
    CHLO* operatorUnit = nullptr;
    int32_t fileValue = -1;
    int32_t fileObjects[2] = {-1, -1};  // the linked objects' identifiers as the file gives them

    // The yaw a unit faces to operate the switch: its rest yaw.
    float GetUseDirection() const { return rotation.y; }
    // The answer of enabling the state's instance (1 when it was disabled), 0 without one.
    int32_t SetState(int on);
};

// Told when a switch has finished moving on: (name hash, 1.0, operator).
using SwitchCompletionCallback = void (*)(uint32_t nameHash, float value, CHLO* operatorUnit);
// Told for each linked object of a switch that has finished moving on: (object, 1.0).
using SwitchLinkedObjectCallback = void (*)(CHLO* object, float value);

class CSwitchManager {
public:
    CSwitchManager() = default;
    CSwitchManager(const CSwitchManager&) = delete;
    CSwitchManager& operator=(const CSwitchManager&) = delete;

    // Replaces the switches by those of the "NUMSWITCHES" section at the cursor; without that
    // word the level has none and the cursor stays. Reads nothing at or past end. Returns 1.
    int Read(const char** cursor, const char* end, int32_t version);
    int32_t Add(const _SWITCH& record);
    // The switch at the index; null (reported) for an index outside the array.
    _SWITCH* GetSwitch(int32_t index);
    _SWITCH* FindSwitchAt(const FVEC3& point);
    int OperateSwitchAt(const FVEC3& point, CHLO* unit);
    void SetLinkedSwitches(CHLO* objectA, CHLO* objectB, int on);
    void Update();

    void SetCompletionCallback(SwitchCompletionCallback callback) { m_completion = callback; }
    static void SetLinkedObjectCallback(SwitchLinkedObjectCallback callback);
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    void SetUp(_SWITCH& record, const char* parentName);
    void Step(_SWITCH& record);

    SwitchCompletionCallback m_completion = nullptr;
    uint32_t m_clearedWord = 0;
    std::vector<_SWITCH> m_switches;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// The completion callback that the level start installs: sends level event 15 with the argument
// block {name hash, 1.0 as a float} to the running level.
void SendSwitchLevelEvent(uint32_t nameHash, float value, CHLO* operatorUnit);

// Made by the engine root; null before and after.
extern CSwitchManager* g_pSwitchManager;
