/*
 * Builds the level's switches from text, finds the one at a point and runs its movement from the
 * off state to the on state. Reading fills one record at a time, gives it its model instances and
 * copies it into the array. Operating a switch only marks it as moving and notes the time; the
 * per-frame update then blends the pose and, at the end, swaps the models, calls the callbacks and
 * turns on the switches that share a linked object. The switch kinds must be loaded before the
 * section is read, because records point into their table.
 */
#include "world/SwitchManager.h"

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/RegionManager.h"
#include "world/SwitchStats.h"
#include "world/WorldLinks.h"

#include <cstdio>
#include <cstring>

CSwitchManager* g_pSwitchManager = nullptr;

namespace switchmanager {

// Shared by all managers, unlike the completion callback, which each manager holds for itself.
SwitchLinkedObjectCallback s_linkedObjectCallback = nullptr;
constexpr size_t kNameSize = 256;
// The shortest switch record: eleven words and numbers of at least one character and a blank.
constexpr long kShortestRecord = 22;

CEnvObject* FindOrLoadModel(const char* name)
{
    // An empty name or "NONE" means that this state has no model, which callers accept as null.
    if (g_pEnvironment == nullptr || name[0] == '\0' || std::strcmp(name, "NONE") == 0) return nullptr;
    CEnvObject* object = g_pEnvironment->FindEnvObject(name);
    return object != nullptr ? object : g_pEnvironment->LoadObjectByType(-1, name);
}

}  // namespace switchmanager

// ---- One switch ----

int32_t _SWITCH::SetState(int on)
{
    CEnvInstance* shown = on ? onInstance : offInstance;
    CEnvInstance* hidden = on ? offInstance : onInstance;
    // Either state ends a movement under way, so Step leaves the switch alone from here on. The
    // pose is not touched and no callback is called.
    flags &= ~SWITCHF_MOVING;
    if (on) flags &= ~SWITCHF_OFF;
    else flags |= SWITCHF_OFF;
    const int32_t answer = shown != nullptr ? shown->Enable() : 0;
    if (hidden != nullptr) hidden->Disable();
    return answer;
}

// ---- The section ----

int CSwitchManager::Read(const char** cursor, const char* end, int32_t version)
{
    // Dropped first, so a text without the section leaves no switches. The old array stays as
    // spare room for Add.
    m_count = 0;
    if (cursor == nullptr || *cursor == nullptr || !TextLeft(*cursor, end)) return 1;
    // Reads ahead on a copy, so the caller's cursor stays put when the word is another section's.
    const char* peek = *cursor;
    char word[switchmanager::kNameSize];
    int32_t count = 0;
    sscanf1(&peek, "%s %d", word, &count);
    if (std::strcmp(word, "NUMSWITCHES") != 0) return 1;
    *cursor = peek;
    // Every record takes some text: a count larger than the text left can hold is a lie.
    const long room = (end - *cursor) / switchmanager::kShortestRecord + 1;
    // With 100 characters left, room is 100 / 22 + 1 = 5; the extra one allows for rounding down.
    if (count < 0 || count > room) {
        DebugMessage("Switch section: %d switches announced, the text holds at most %ld", count, room);
        count = count < 0 ? 0 : static_cast<int32_t>(room);
    }
    MEM_OWNER("SwitchManager", "CSwitchManager::Read");
    // Makes blank records for Add to fill. m_count grows only with records really read, so blanks
    // left by a short text are not found by the lookups.
    m_switches.assign(static_cast<size_t>(count), _SWITCH{});
    m_capacity = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!TextLeft(*cursor, end)) {
            DebugMessage("Switch section: the text ends after %d of %d switches", i, count);
            break;
        }
        _SWITCH record;
        // The record's leading word is read only to step past it.
        sscanf1(cursor, "%s", word);
        char name[switchmanager::kNameSize];
        char parentName[switchmanager::kNameSize];
        char kindName[switchmanager::kNameSize];
        char regionName[switchmanager::kNameSize];
        ReadLabelledString(cursor, nullptr, name, sizeof name);
        record.nameHash = CalcHash(name);
        ReadLabelledString(cursor, nullptr, parentName, sizeof parentName);
        sscanf1(cursor, "%f %f %f", &record.position.x, &record.position.y, &record.position.z);
        sscanf1(cursor, "%f %f %f", &record.rotation.x, &record.rotation.y, &record.rotation.z);
        ReadLabelledString(cursor, nullptr, kindName, sizeof kindName);
        // Points into the table of kinds, so loading or freeing the kinds again while switches
        // exist would leave this dangling.
        record.kind = findSwitchStats(kindName);
        ReadLabelledString(cursor, nullptr, regionName, sizeof regionName);
        record.region = g_pRegionManager != nullptr ? g_pRegionManager->FindRegionByName(regionName) : nullptr;
        int32_t idA = -1, idB = -1;
        sscanf1(cursor, "%d %d", &idA, &idB);
        record.fileObjects[0] = idA;
        record.fileObjects[1] = idB;
        // A negative identifier means no linked object.
        record.linkedA = idA >= 0 ? WorldLinks().GetHLO(idA) : nullptr;
        record.linkedB = idB >= 0 ? WorldLinks().GetHLO(idB) : nullptr;
        // Older sections lack this number; reading it regardless would take text from the next
        // record.
        if (version >= 62) sscanf1(cursor, "%d", &record.fileValue);
        if (record.kind == nullptr)
            DebugMessage("Switch \"%s\": unknown kind \"%s\"; the switch does nothing", name, kindName);
        if (record.region == nullptr)
            DebugMessage("Switch \"%s\": region \"%s\" not found; the switch cannot be operated", name, regionName);
        // Must come before Add, which stores a copy: instances made afterwards would not reach the
        // array.
        SetUp(record, parentName);
        Add(record);
    }
    return 1;
}

void CSwitchManager::SetUp(_SWITCH& record, const char* parentName)
{
    record.flags = SWITCHF_OFF;
    // Without a kind both poses are the same and no models are made.
    record.movedPosition = record.position;
    record.movedRotation = record.rotation;
    if (record.kind == nullptr) return;
    record.movedPosition = Vec3Add(record.position, record.kind->positionOffset);
    record.movedRotation = Vec3Add(record.rotation, record.kind->rotationOffset);
    record.duration = static_cast<uint32_t>(record.kind->duration);
    if (g_pEnvironment == nullptr) return;
    CEnvInstance* parent = g_pEnvironment->FindInstance(parentName);
    char instanceName[32];
    // Hash 0x1a2b gives "switch_1a2b"; the off and on instances share this name.
    std::snprintf(instanceName, sizeof instanceName, "switch_%x", record.nameHash);
    const FVEC3 one{1.0f, 1.0f, 1.0f};
    auto make = [&](const char* modelName) -> CEnvInstance* {
        CEnvObject* model = switchmanager::FindOrLoadModel(modelName);
        if (model == nullptr) return nullptr;
        CEnvInstance* instance = g_EnvInstancePool.New();
        instance->Init(nullptr, 0);
        instance->Setup(0, model, &one, record.position, record.rotation, instanceName);
        g_pEnvironment->AddInstance(instance);
        instance->flags |= INSTF_FIXEDLIGHT;
        if (parent != nullptr) parent->AddChild(instance);
        return instance;
    };
    record.offInstance = make(record.kind->offModel);
    record.onInstance = make(record.kind->onModel);
    // Matches the starting flag: the off model shows and the on model is hidden.
    if (record.onInstance != nullptr) record.onInstance->Disable();
    if (record.offInstance != nullptr) record.offInstance->Enable();
}

int32_t CSwitchManager::Add(const _SWITCH& record)
{
    // The capacity equals the array's size. With 3 of 3 used, the record is appended at index 3
    // and both counts become 4. Appending may move the array, so switch pointers handed out
    // earlier must not be kept across it.
    if (m_count >= m_capacity) {
        MEM_OWNER("SwitchManager", "CSwitchManager::Add");
        m_switches.push_back(record);
        ++m_capacity;
    } else {
        m_switches[static_cast<size_t>(m_count)] = record;
    }
    m_switches[static_cast<size_t>(m_count)].index = m_count;
    return m_count++;
}

// ---- Queries and operation ----

_SWITCH* CSwitchManager::GetSwitch(int32_t index)
{
    if (index < 0 || index >= m_count) {
        DebugMessage("GetSwitch: index %d is not a switch (%d switches)", index, m_count);
        return nullptr;
    }
    return &m_switches[static_cast<size_t>(index)];
}

_SWITCH* CSwitchManager::FindSwitchAt(const FVEC3& point)
{
    // The box is tested 100 units above the given point, not at the point itself.
    const FVEC3 raised{point.x, point.y + 100.0f, point.z};
    for (int32_t i = 0; i < m_count; ++i) {
        _SWITCH& record = m_switches[static_cast<size_t>(i)];
        // The first match in array order wins where boxes overlap.
        if (record.region != nullptr && record.region->kind == REGION_BOX && record.region->box.ContainsPoint(raised))
            return &record;
    }
    return nullptr;
}

int CSwitchManager::OperateSwitchAt(const FVEC3& point, CHLO* unit)
{
    _SWITCH* record = FindSwitchAt(point);
    if (record == nullptr || record->kind == nullptr) return 0;
    // Only a switch at rest in the off state starts, so operating it again neither restarts the
    // movement nor replaces the operator.
    if ((record->flags & SWITCHF_OFF) == 0 || (record->flags & SWITCHF_MOVING) != 0) return 0;
    // Moving with the off flag cleared is the state that Step carries through to on.
    record->flags &= ~SWITCHF_OFF;
    record->flags |= SWITCHF_MOVING;
    record->startTime = GameMilliseconds();
    record->operatorUnit = unit;
    return 1;
}

void CSwitchManager::SetLinkedSwitches(CHLO* objectA, CHLO* objectB, int on)
{
    for (int32_t i = 0; i < m_count; ++i) {
        _SWITCH& record = m_switches[static_cast<size_t>(i)];
        // The null checks matter: without them a null argument would match every switch that has
        // an empty link.
        const bool linked = (objectA != nullptr && (record.linkedA == objectA || record.linkedB == objectA)) ||
                            (objectB != nullptr && (record.linkedA == objectB || record.linkedB == objectB));
        if (linked) record.SetState(on);
    }
}

void CSwitchManager::SetLinkedObjectCallback(SwitchLinkedObjectCallback callback)
{
    switchmanager::s_linkedObjectCallback = callback;
}

void CSwitchManager::Update()
{
    for (int32_t i = 0; i < m_count; ++i) Step(m_switches[static_cast<size_t>(i)]);
}

void CSwitchManager::Step(_SWITCH& record)
{
    if ((record.flags & SWITCHF_MOVING) == 0) return;
    float g = 1.0f;
    // Fraction of the movement done: 500 of 2000 milliseconds gives 0.25. A duration of 0 keeps g
    // at 1 and finishes on the first step.
    if (record.duration != 0)
        g = static_cast<float>(GameMilliseconds() - record.startTime) / static_cast<float>(record.duration);
    if ((record.flags & SWITCHF_OFF) == 0 && g >= 1.0f) {
        g = 1.0f;
        // Clears the moving flag before the callbacks run, so they see the switch already on and
        // completion is told once. They must not add switches, since record refers into the array.
        record.SetState(1);
        if (switchmanager::s_linkedObjectCallback != nullptr) {
            if (record.linkedA != nullptr) switchmanager::s_linkedObjectCallback(record.linkedA, 1.0f);
            if (record.linkedB != nullptr) switchmanager::s_linkedObjectCallback(record.linkedB, 1.0f);
        }
        if (m_completion != nullptr) m_completion(record.nameHash, 1.0f, record.operatorUnit);
        // This switch matches its own links and is set on again; the others change state without
        // callbacks, so linked switches cannot set each other off in a loop.
        if (record.linkedA != nullptr || record.linkedB != nullptr)
            SetLinkedSwitches(record.linkedA, record.linkedB, 1);
    }
    const FVEC3 position = Vec3Lerp(record.position, record.movedPosition, g);
    const FVEC3 rotation = Vec3Lerp(record.rotation, record.movedRotation, g);
    // The hidden model moves too, so the on model is already in place when it appears.
    for (CEnvInstance* instance : {record.offInstance, record.onInstance}) {
        if (instance == nullptr) continue;
        instance->SetPosition(position, 1);
        instance->SetRotation(rotation);
    }
}

// The operator is not used, but the parameter must stay to fit the completion callback's type.
void SendSwitchLevelEvent(uint32_t nameHash, float value, CHLO* /*operatorUnit*/)
{
    TellLevelSwitchChanged(nameHash, value);
}
