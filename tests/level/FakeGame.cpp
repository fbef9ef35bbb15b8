/*
 * Stands in for the game beneath a level under test: a table of row functions that read and change
 * a plain world of sets, maps and queues and answer from it. Each fake updates or reads the world
 * and then passes the call to the recording row it replaced, so the call and its answer land in
 * the log. Tests drive the other direction, sending events, advancing the clock and ending speech,
 * and those events are noted in the same log between the calls. The rows are free functions and
 * find their world through one global pointer, so a fake game has to exist while a row runs. The
 * log is turned into text on demand, and the ids named by the calls are gathered from it before it
 * is cleared.
 */
#include "tests/level/FakeGame.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "player/LevelTable.h"
#include "player/LevelEvents.h"
#include "player/script/LevelTables.h"
#include "player/script/RowCalls.h"

namespace fakegame {

// The fake game the rows act on. The constructor points it at the new object and the destructor
// puts the former one back, so fake games may nest as long as the inner one is destroyed first.
CFakeGame* g_current = nullptr;

// Dereferences without a check, as World() does: a row may only be called between the construction
// and destruction of a CFakeGame.
CFakeGame& Fake() { return *g_current; }
FakeWorld& World() { return g_current->world; }

// The row a member of the table stands for.
template <auto Member>
int32_t RowOf() {
    // The row number is the member's byte offset in the table divided by the size of a pointer: a
    // member 24 bytes in, with 8-byte pointers, is row 3. This holds only while the table is made
    // of nothing but pointer-sized entries in row order.
    static const GameFuncs probe{};
    const char* base = reinterpret_cast<const char*>(&probe);
    const char* member = reinterpret_cast<const char*>(&(probe.*Member));
    return static_cast<int32_t>((member - base) / static_cast<ptrdiff_t>(sizeof(void*)));
}

// Records the call through the recording row with the world's answer.
template <auto Member, typename V, typename... A>
auto Answered(V answer, A... args) {
    using R = decltype((std::declval<GameFuncs&>().*Member)(args...));
    // The answer has to be set before the recording row is called, because that call logs it and
    // hands it back. The cast to the row's own return type R comes first, so a plain 0 or 1 is
    // kept as the type the row declares.
    Fake().Recording().SetAnswer(RowOf<Member>(), RowValueOf(static_cast<R>(answer)));
    return (Fake().Recorders().*Member)(args...);
}

// Records a call that answers nothing.
template <auto Member, typename... A>
void Recorded(A... args) {
    (Fake().Recorders().*Member)(args...);
}

// K is deduced from the set alone when a caller writes a braced key, which is what lets {unit,
// region} turn into the set's pair type.
template <typename K>
bool Has(const std::set<K>& set, const K& key) {
    return set.find(key) != set.end();
}

// Sends an event from inside a row, when the test lets rows do so.
void RowEvent(int code, std::initializer_list<int32_t> words) {
    // With the flag off a row changes the world and logs its call but the level hears nothing of
    // it, and the test sends the event itself if it wants one.
    if (!Fake().sendEventsFromRows) return;
    // The zeroed block makes words the caller leaves out read as 0. The list is copied without a
    // bounds check, so it must fit the block; the rows here pass three words at most.
    int block[kLevelEventMostWords + 1] = {};
    int i = 0;
    for (const int32_t w : words) block[i++] = w;
    Fake().SendEvent(code, block);
}

// An objective's key is its index in the order of adding. A key outside the list gives null, and
// the mission rows then leave the world alone but still record the call, so a level's wrong key
// stays visible in the log.
FakeObjective* ObjectiveAt(int32_t key) {
    auto& list = World().objectives;
    return key >= 0 && key < static_cast<int32_t>(list.size()) ? &list[static_cast<size_t>(key)] : nullptr;
}

// Writes three floats in every case: an id that is not in the map, or whose vector does not have
// exactly three values, gives 0, 0, 0.
void CopyVector(float* out, const std::map<int32_t, std::vector<float>>& positions, int32_t id) {
    const auto found = positions.find(id);
    for (int i = 0; i < 3; ++i) out[i] = found != positions.end() && found->second.size() == 3 ? found->second[static_cast<size_t>(i)] : 0.0f;
}

// ---- Clocks and random answers ------------------------------------------------------------------

uint32_t GetGameTime() { return Answered<&GameFuncs::GetGameTime>(World().gameTime); }
// Answers the seconds since the stored time and moves that time up to now. With the clock at 5000
// and 3500 stored the answer is 1.5 and 5000 is stored, so a second call in the same frame answers
// 0. A null pointer answers 0 and stores nothing.
float TimeSince(uint32_t* stored) {
    const uint32_t now = World().gameTime;
    const float seconds = stored ? static_cast<float>(now - *stored) * 0.001f : 0.0f;
    const float answer = Answered<&GameFuncs::TimeSince>(seconds, stored);
    if (stored) *stored = now;
    return answer;
}
// This row and GetFrameTime answer from the same world value, so a test cannot give them different
// frame lengths.
float GetGameFrameTime() { return Answered<&GameFuncs::GetGameFrameTime>(World().frameSeconds); }
float GetFrameTime() { return Answered<&GameFuncs::GetFrameTime>(World().frameSeconds); }
// Answers 1 while clockStopped is set and 0 otherwise, the reverse of what the row's name
// suggests. The flag is only an answer: AdvanceClock moves the time whether or not it is set.
int32_t TimeIsRunning() { return Answered<&GameFuncs::TimeIsRunning>(World().clockStopped ? 1 : 0); }
// Takes the next answer the test queued, and lo once the queue is empty, so a run is repeatable. A
// queued answer is not held to lo and hi: a test may queue 7 for a range of 0 to 3 and the level
// gets 7.
int32_t RandomInt(int32_t lo, int32_t hi) {
    int32_t answer = lo;
    if (!World().randomInts.empty()) {
        answer = World().randomInts.front();
        World().randomInts.pop_front();
    }
    return Answered<&GameFuncs::RandomInt>(answer, lo, hi);
}
// Works like RandomInt but from a queue of its own, so drawing floats does not use up the queued
// integers.
float RandomFloat(float lo, float hi) {
    float answer = lo;
    if (!World().randomFloats.empty()) {
        answer = World().randomFloats.front();
        World().randomFloats.pop_front();
    }
    return Answered<&GameFuncs::RandomFloat>(answer, lo, hi);
}
// One shared item for all timers, there only to give LevelTimerStart a pointer that is not null.
// The timer's real state is in the world's levelTimers.
OwTimerItem g_timerItem{};
OwTimerItem* LevelTimerStart(int32_t id, float delay, uint32_t interval, uint32_t duration) {
    FakeLevelTimer timer;
    timer.id = id;
    // The first firing comes after the delay and one full interval: started at 1000 with a delay
    // of 500 and an interval of 200, the timer is due at 1700. The cast drops any fraction of the
    // delay.
    timer.due = World().gameTime + static_cast<uint32_t>(delay) + interval;
    timer.interval = interval;
    // The end is counted from the start, not from the first firing. A duration of 0 stores 0,
    // which AdvanceClock reads as a timer that fires once.
    timer.endsAt = duration ? World().gameTime + duration : 0;
    World().levelTimers.push_back(timer);
    return Answered<&GameFuncs::LevelTimerStart>(&g_timerItem, id, delay, interval, duration);
}

// ---- The mission --------------------------------------------------------------------------------

int32_t MissionAddObjective(uint32_t textId, int32_t region, int32_t secondRegion, int32_t overlay, int32_t a, float b) {
    // Only the text id is kept in the objective; the regions, overlay and other arguments go to
    // the log alone. The key is the new index, so the first objective after StartMission has key
    // 0.
    FakeObjective objective;
    objective.textId = textId;
    World().objectives.push_back(objective);
    const int32_t key = static_cast<int32_t>(World().objectives.size()) - 1;
    return Answered<&GameFuncs::MissionAddObjective>(key, textId, region, secondRegion, overlay, a, b);
}
void MissionAddObjectiveNote(int32_t key, uint32_t textId) {
    if (FakeObjective* o = ObjectiveAt(key)) o->noteId = textId;
    Recorded<&GameFuncs::MissionAddObjectiveNote>(key, textId);
}
void MissionShowObjective(int32_t key, int32_t notify) {
    if (FakeObjective* o = ObjectiveAt(key)) o->shown = true;
    Recorded<&GameFuncs::MissionShowObjective>(key, notify);
}
void MissionHideObjective(int32_t key) {
    if (FakeObjective* o = ObjectiveAt(key)) o->shown = false;
    Recorded<&GameFuncs::MissionHideObjective>(key);
}
void MissionCompleteObjective(int32_t key) {
    if (FakeObjective* o = ObjectiveAt(key)) o->completed = true;
    Recorded<&GameFuncs::MissionCompleteObjective>(key);
}
void MissionUncompleteObjective(int32_t key) {
    if (FakeObjective* o = ObjectiveAt(key)) o->completed = false;
    Recorded<&GameFuncs::MissionUncompleteObjective>(key);
}
int32_t MissionCheckObjective(int32_t key, int32_t shown, int32_t completed) {
    const FakeObjective* o = ObjectiveAt(key);
    // Both states must match, so this is not a test for "at least shown": asking with 1, 0 matches
    // an objective that is shown and still open, and fails once it is completed. Any non-zero
    // argument counts as 1, and an unknown key answers 0.
    const bool match = o && o->shown == (shown != 0) && o->completed == (completed != 0);
    return Answered<&GameFuncs::MissionCheckObjective>(match ? 1 : 0, key, shown, completed);
}
void MissionSetObjectiveValue(int32_t key, int32_t value) {
    if (FakeObjective* o = ObjectiveAt(key)) o->value = value;
    Recorded<&GameFuncs::MissionSetObjectiveValue>(key, value);
}
// The answer is a null pointer even when the unit was stored, so the stored objective, not the
// answer, tells whether the key was good.
OwHLO* MissionSetObjectiveUnit(int32_t key, int32_t unit) {
    if (FakeObjective* o = ObjectiveAt(key)) o->unit = unit;
    return Answered<&GameFuncs::MissionSetObjectiveUnit>(static_cast<OwHLO*>(nullptr), key, unit);
}
OwRegion* MissionSetObjectiveRegion(int32_t key, int32_t region) {
    if (FakeObjective* o = ObjectiveAt(key)) o->region = region;
    return Answered<&GameFuncs::MissionSetObjectiveRegion>(static_cast<OwRegion*>(nullptr), key, region);
}
void MissionEnd(int32_t result, int32_t delayed) {
    // Only a change of result touches the world. A second MissionEnd with the same result keeps
    // the first one's endDelayed, yet it is recorded below like the first, which lets a test count
    // repeated endings.
    if (result != World().endState) {
        World().endState = result;
        World().endDelayed = delayed == 1;
    }
    Recorded<&GameFuncs::MissionEnd>(result, delayed);
}
int32_t MissionGetEndState() { return Answered<&GameFuncs::MissionGetEndState>(World().endState); }
void MissionSetNameId(uint32_t id) {
    World().nameId = id;
    Recorded<&GameFuncs::MissionSetNameId>(id);
}

// ---- Where things are ---------------------------------------------------------------------------

int32_t UnitInRegion(int32_t unit, int32_t region) {
    return Answered<&GameFuncs::UnitInRegion>(Has(World().unitInRegion, {unit, region}) ? 1 : 0, unit, region);
}
int32_t PlayerInRegion(int32_t region) {
    return Answered<&GameFuncs::PlayerInRegion>(Has(World().playerRegions, region) ? 1 : 0, region);
}
float* WaypointGetPosition(float* out, int32_t waypoint) {
    if (out) CopyVector(out, World().waypointPositions, waypoint);
    // The answer is the caller's own buffer, null included, so the level can use the call as an
    // expression.
    return Answered<&GameFuncs::WaypointGetPosition>(out, out, waypoint);
}
float* HLOGetPosition(float* out, int32_t hlo) {
    if (out) CopyVector(out, World().unitPositions, hlo);
    return Answered<&GameFuncs::HLOGetPosition>(out, out, hlo);
}
// The pair is looked up in the order given, so a distance set for {a, b} is unknown to a call with
// b, a. When it is unknown the answer is 0 and out keeps whatever it held.
int32_t UnitsDistance(int32_t a, int32_t b, float* out, int32_t activeOnly) {
    const auto found = World().distances.find({a, b});
    const bool known = found != World().distances.end();
    if (known && out) *out = found->second;
    return Answered<&GameFuncs::UnitsDistance>(known ? 1 : 0, a, b, out, activeOnly);
}
// The radius is recorded but not used: the test decides who is near by putting the pair in
// nearWaypoint. UnitInViewCone and UnitCanSee treat their extra arguments the same way.
int32_t UnitNearWaypoint(int32_t unit, int32_t waypoint, float radius) {
    return Answered<&GameFuncs::UnitNearWaypoint>(Has(World().nearWaypoint, {unit, waypoint}) ? 1 : 0, unit, waypoint,
                                                   radius);
}
int32_t UnitInViewCone(int32_t a, int32_t b, int32_t value, float range, int32_t value2, int32_t mutual) {
    return Answered<&GameFuncs::UnitInViewCone>(Has(World().inViewCone, {a, b}) ? 1 : 0, a, b, value, range, value2,
                                                 mutual);
}
int32_t UnitCanSee(int32_t observer, int32_t target, int32_t rayTest, int32_t extra) {
    return Answered<&GameFuncs::UnitCanSee>(Has(World().canSee, {observer, target}) ? 1 : 0, observer, target, rayTest,
                                             extra);
}

// ---- Objects ------------------------------------------------------------------------------------

void HLOActivate(int32_t hlo) {
    World().active.insert(hlo);
    Recorded<&GameFuncs::HLOActivate>(hlo);
}
void HLODeactivate(int32_t hlo) {
    // Objects in keepActive stay active through this call, which lets a test show a level an
    // object that did not go away when told to.
    if (!Has(World().keepActive, hlo)) World().active.erase(hlo);
    Recorded<&GameFuncs::HLODeactivate>(hlo);
}
int32_t HLOIsActive(int32_t hlo) { return Answered<&GameFuncs::HLOIsActive>(Has(World().active, hlo) ? 1 : 0, hlo); }
int32_t CountActiveUnits() {
    // An override of 0 or more wins over the real count, so 0 can be forced while objects are
    // active; a negative value means count the active set.
    const int32_t count = World().activeUnitsOverride >= 0 ? World().activeUnitsOverride
                                                            : static_cast<int32_t>(World().active.size());
    return Answered<&GameFuncs::CountActiveUnits>(count);
}
int32_t UnitKill(int32_t hlo) {
    World().dead.insert(hlo);
    // The unit is already in dead and the call already logged when the event goes out. A handler
    // that asks UnitIsDead gets 1, and the calls it makes appear in the log after the kill that
    // caused them. The answer is kept because that handler runs before the return.
    const int32_t answer = Answered<&GameFuncs::UnitKill>(1, hlo);
    RowEvent(EvUnitKilled::code, {hlo, -1});
    return answer;
}
int32_t UnitIsDead(int32_t hlo) { return Answered<&GameFuncs::UnitIsDead>(Has(World().dead, hlo) ? 1 : 0, hlo); }
// Vehicles, buildings and units share the one dead set, so UnitIsDead answers 1 for a destroyed
// vehicle or building as well. None of these rows takes the object out of active.
void VehicleDestroy(int32_t vehicle) {
    World().dead.insert(vehicle);
    Recorded<&GameFuncs::VehicleDestroy>(vehicle);
    RowEvent(EvVehicleDestroyed::code, {vehicle});
}
void BuildingDestroy(int32_t hlo) {
    World().dead.insert(hlo);
    Recorded<&GameFuncs::BuildingDestroy>(hlo);
    RowEvent(EvBuildingDamaged::code, {hlo, -1});
}
// Does not change the health that UnitGetHealth answers; a test that needs the new value sets it
// in the world.
void UnitApplyValue(int32_t unit, float amount) {
    Recorded<&GameFuncs::UnitApplyValue>(unit, amount);
    RowEvent(EvUnitHealed::code, {unit});
}
int32_t GruntGiveItem(int32_t unit, int32_t item) {
    World().inventory[unit].insert(item);
    return Answered<&GameFuncs::GruntGiveItem>(1, unit, item);
}
int32_t GruntRemoveItemById(int32_t unit, int32_t item) {
    // The item leaves the inventory before the answer is made: erase counts what it removed, so
    // the row answers 1 for an item the unit had and 0 otherwise.
    const bool had = World().inventory[unit].erase(item) > 0;
    return Answered<&GameFuncs::GruntRemoveItemById>(had ? 1 : 0, unit, item);
}
int32_t GruntHasItem(int32_t unit, int32_t item) {
    return Answered<&GameFuncs::GruntHasItem>(Has(World().inventory[unit], item) ? 1 : 0, unit, item);
}
int32_t GruntDropItemByKey(int32_t unit, int32_t item) {
    // An item the unit does not carry ends the matter here with the answer 0, and no drop query is
    // sent.
    if (!Has(World().inventory[unit], item)) return Answered<&GameFuncs::GruntDropItemByKey>(0, unit, item);
    const int32_t answer = Answered<&GameFuncs::GruntDropItemByKey>(1, unit, item);
    // Without events there is nobody to ask, so the drop simply happens.
    if (!Fake().sendEventsFromRows) {
        World().inventory[unit].erase(item);
        return answer;
    }
    int block[3] = {unit, item, 0};
    // The handlers may write their answer into the block. The item goes, and EvItemDropped
    // follows, only if the answer word is non-zero afterwards; a refusal leaves the item in the
    // inventory although the row answers 1.
    Fake().SendEvent(EvDropQuery::code, block);
    if (block[EvDropQuery::answer] != 0) {
        World().inventory[unit].erase(item);
        RowEvent(EvItemDropped::code, {unit, item});
    }
    return answer;
}
void GruntReleaseCarried(int32_t unit, int32_t object) {
    // Clears the same set UnitHasFlag26 reads, and does so before the event, so a handler already
    // finds the unit no longer pushing.
    World().pushing.erase(unit);
    Recorded<&GameFuncs::GruntReleaseCarried>(unit, object);
    RowEvent(EvBigObjectReleased::code, {object});
}

// ---- Seats and doors ------------------------------------------------------------------------------

int32_t SeatAdd(int32_t seat) {
    World().seats.insert(seat);
    return Answered<&GameFuncs::SeatAdd>(1, seat);
}
int32_t SeatRemove(int32_t seat) {
    World().seats.erase(seat);
    // Whoever sat there is dropped along with the seat; otherwise UnitIsSeated would go on
    // answering 1 for a seat that is gone.
    World().seated.erase(seat);
    return Answered<&GameFuncs::SeatRemove>(1, seat);
}
int32_t SeatSitDown(int32_t seat, int32_t unit, int32_t mode) {
    // Replaces anyone already on the seat, and does not ask whether SeatAdd was ever called for
    // it.
    World().seated[seat] = unit;
    return Answered<&GameFuncs::SeatSitDown>(1, seat, unit, mode);
}
int32_t SeatStandUp(int32_t unit, int32_t force) {
    int32_t stood = 0;
    for (auto it = World().seated.begin(); it != World().seated.end(); ++it) {
        if (it->second != unit) continue;
        // The erase ends the use of this iterator, so the loop must break here. Only the first
        // matching seat in id order is freed: a unit placed on seats 3 and 8 is still on 8 after
        // one call.
        World().seated.erase(it);
        stood = 1;
        break;
    }
    return Answered<&GameFuncs::SeatStandUp>(stood, unit, force);
}
int32_t UnitIsSeated(int32_t unit) {
    int32_t seated = 0;
    for (const auto& entry : World().seated) seated |= entry.second == unit ? 1 : 0;
    return Answered<&GameFuncs::UnitIsSeated>(seated, unit);
}
int32_t DoorIsOpen(int32_t door) { return Answered<&GameFuncs::DoorIsOpen>(Has(World().openDoors, door) ? 1 : 0, door); }
// Open and locked are kept apart: a locked door opens here all the same, and DoorLock does not
// close an open one.
int32_t DoorOpen(int32_t door) {
    World().openDoors.insert(door);
    return Answered<&GameFuncs::DoorOpen>(1, door);
}
int32_t DoorClose(int32_t door, int32_t parameter) {
    World().openDoors.erase(door);
    return Answered<&GameFuncs::DoorClose>(1, door, parameter);
}
int32_t DoorLock(int32_t door) {
    World().lockedDoors.insert(door);
    const int32_t answer = Answered<&GameFuncs::DoorLock>(1, door);
    // Sent after the lock is in place. The second word tells the two door rows apart: 4 from
    // DoorLock and 5 from DoorUnlock.
    RowEvent(EvDoorChanged::code, {door, 4, -1});
    return answer;
}
int32_t DoorUnlock(int32_t door) {
    World().lockedDoors.erase(door);
    const int32_t answer = Answered<&GameFuncs::DoorUnlock>(1, door);
    RowEvent(EvDoorChanged::code, {door, 5, -1});
    return answer;
}

// ---- Spawn points, routes, clocks, lights ---------------------------------------------------------

int32_t SpawnPointGetLiveCount(int32_t waypoint) {
    const auto found = World().spawnLiveCounts.find(waypoint);
    return Answered<&GameFuncs::SpawnPointGetLiveCount>(found != World().spawnLiveCounts.end() ? found->second : 0,
                                                         waypoint);
}
void RouteAddLink(int32_t a, int32_t b) {
    // Links have a direction: adding a to b leaves b to a unconnected, and RouteIsConnected asks
    // for one direction only.
    World().routeLinks.insert({a, b});
    Recorded<&GameFuncs::RouteAddLink>(a, b);
}
void RouteRemoveLink(int32_t a, int32_t b) {
    World().routeLinks.erase({a, b});
    Recorded<&GameFuncs::RouteRemoveLink>(a, b);
}
int32_t RouteDisconnect(int32_t a, int32_t b, int32_t twoWay) {
    // The answer speaks only for the link from a to b. If just the link 2 to 1 exists, a two-way
    // disconnect of 1 and 2 removes it and still answers 0.
    const bool had = World().routeLinks.erase({a, b}) > 0;
    if (twoWay) World().routeLinks.erase({b, a});
    return Answered<&GameFuncs::RouteDisconnect>(had ? 1 : 0, a, b, twoWay);
}
int32_t RouteIsConnected(int32_t a, int32_t b) {
    return Answered<&GameFuncs::RouteIsConnected>(Has(World().routeLinks, {a, b}) ? 1 : 0, a, b);
}
void ClockSetHands(int32_t feature, uint32_t hours, uint32_t minutes) {
    World().clockHands[feature] = {static_cast<int32_t>(hours), static_cast<int32_t>(minutes)};
    Recorded<&GameFuncs::ClockSetHands>(feature, hours, minutes);
}
void ClockGetHands(int32_t feature, int32_t* hours, int32_t* minutes) {
    const auto found = World().clockHands.find(feature);
    // Either pointer may be null and is then skipped. A clock whose hands were never set reads 0
    // and 0.
    if (hours) *hours = found != World().clockHands.end() ? found->second.first : 0;
    if (minutes) *minutes = found != World().clockHands.end() ? found->second.second : 0;
    Recorded<&GameFuncs::ClockGetHands>(feature, hours, minutes);
}
// Answers the flag the test set for the light, 0 if there is none. The wanted state is only
// recorded and does not change the flag, so a repeated call answers the same.
int32_t LightSwapSecondSwitch(int32_t light, int32_t on) {
    const auto found = World().lightFlags.find(light);
    return Answered<&GameFuncs::LightSwapSecondSwitch>(found != World().lightFlags.end() ? found->second : 0, light, on);
}

// ---- Speech ---------------------------------------------------------------------------------------

// A line starts only for a unit that is not speaking (the game drops it otherwise).
void Speak(int32_t unit) { World().speaking.insert(unit); }

// The unit stays in speaking until UnitStopSpeech or the test's EndSpeech takes it out; advancing
// the clock does not finish a line. The other three say rows work the same way.
void UnitSay(int32_t unit, int32_t id, OwSoundBank* bank, float range, OwKeyAnim* face) {
    Speak(unit);
    Recorded<&GameFuncs::UnitSay>(unit, id, bank, range, face);
}
void UnitSayFlat(int32_t unit, int32_t id, OwSoundBank* bank, OwKeyAnim* face) {
    Speak(unit);
    Recorded<&GameFuncs::UnitSayFlat>(unit, id, bank, face);
}
void UnitSayDefault(int32_t unit, int32_t id, OwSoundBank* bank, float range) {
    Speak(unit);
    Recorded<&GameFuncs::UnitSayDefault>(unit, id, bank, range);
}
void UnitSayFlatDefault(int32_t unit, int32_t id, OwSoundBank* bank) {
    Speak(unit);
    Recorded<&GameFuncs::UnitSayFlatDefault>(unit, id, bank);
}
// Silences the unit without sending EvSpeechEnded. A test that wants the level told calls
// EndSpeech.
void UnitStopSpeech(int32_t unit) {
    World().speaking.erase(unit);
    Recorded<&GameFuncs::UnitStopSpeech>(unit);
}
int32_t UnitIsSpeaking(int32_t unit) {
    return Answered<&GameFuncs::UnitIsSpeaking>(Has(World().speaking, unit) ? 1 : 0, unit);
}
// Guards the world's ten queue slots, so a level that uses the -1 of a failed SpeechQueueCreate
// does not reach outside them.
bool QueueIndex(int32_t queue) { return queue >= 0 && queue < 10; }
// Hands out the lowest free slot: with 0 and 2 in use the answer is 1. With all ten in use it
// answers -1 and changes nothing.
int32_t SpeechQueueCreate() {
    int32_t found = -1;
    for (int32_t i = 0; i < 10 && found < 0; ++i) {
        if (!World().queues[i].used) found = i;
    }
    // The slot is replaced whole, so lines left from an earlier use do not carry over.
    if (found >= 0) World().queues[found] = FakeSpeechQueue{true, false, {}};
    return Answered<&GameFuncs::SpeechQueueCreate>(found);
}
void SpeechQueueAddUnitLine(int32_t queue, int32_t unit, int32_t id, OwSoundBank* bank, float range, int32_t value,
                            int32_t mode) {
    if (QueueIndex(queue)) World().queues[queue].lines.push_back({unit, id});
    Recorded<&GameFuncs::SpeechQueueAddUnitLine>(queue, unit, id, bank, range, value, mode);
}
void SpeechQueuePlay(int32_t queue) {
    // Only marks the queue as started. The units of its lines are not put in speaking, and the
    // queue ends when the level stops it or the test calls EndSpeechQueue.
    if (QueueIndex(queue)) World().queues[queue].started = true;
    Recorded<&GameFuncs::SpeechQueuePlay>(queue);
}
void SpeechQueueStop(int32_t queue) {
    // The reset also frees the slot, so the next SpeechQueueCreate may give out the same number
    // again. No end event is sent.
    if (QueueIndex(queue)) World().queues[queue] = FakeSpeechQueue{};
    Recorded<&GameFuncs::SpeechQueueStop>(queue);
}

// ---- Cut-scenes, flags, the player ------------------------------------------------------------------

bool SameNameNoCase(const std::string& a, const char* b) {
    // A null name matches nothing. Comparing the lengths first also keeps the loop below within
    // both strings.
    if (!b || a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds only the letters A to Z, by adding 32 to the character code, so the result does
        // not depend on the locale.
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
// A cut-scene is accepted only if the test put its name in the world's movies; otherwise the
// answer is 0, which is how a refused one is played out. No end event comes from here, even for an
// accepted one.
int32_t TriggerEMovie(const char* name, int32_t value) {
    bool known = false;
    for (const std::string& movie : World().movies) known = known || SameNameNoCase(movie, name);
    return Answered<&GameFuncs::TriggerEMovie>(known ? 1 : 0, name, value);
}
int32_t LevelIntroMoviePlaying() { return Answered<&GameFuncs::LevelIntroMoviePlaying>(World().introMoviePlaying ? 1 : 0); }
int32_t GameGetRestoreFlag() { return Answered<&GameFuncs::GameGetRestoreFlag>(World().restoreFlag); }
int32_t LevelAnimsKept() { return Answered<&GameFuncs::LevelAnimsKept>(World().animsKept); }
int32_t DetectionMonitorIsEnabled() { return Answered<&GameFuncs::DetectionMonitorIsEnabled>(World().detectionMonitor); }
void DetectionMonitorClearFlag() {
    World().detectionMonitor = 0;
    Recorded<&GameFuncs::DetectionMonitorClearFlag>();
}
int32_t GetPlayerSide() { return Answered<&GameFuncs::GetPlayerSide>(World().playerSide); }
int32_t PlayerSetControl(int32_t on) {
    World().playerControl = on;
    return Answered<&GameFuncs::PlayerSetControl>(1, on);
}
int32_t PlayerIsNotBusy() { return Answered<&GameFuncs::PlayerIsNotBusy>(World().playerNotBusy); }
int32_t InputIsControlPressed(int32_t control) {
    return Answered<&GameFuncs::InputIsControlPressed>(Has(World().controlsPressed, control) ? 1 : 0, control);
}
int32_t PlayerTimedActionDone() {
    // The world keeps this answer in a map but reads only the entry with key 0; with no such entry
    // the action is not done.
    const auto found = World().timedAction.find(0);
    return Answered<&GameFuncs::PlayerTimedActionDone>(found != World().timedAction.end() ? found->second : 0);
}

// ---- Units ------------------------------------------------------------------------------------------

int32_t MapValue(const std::map<int32_t, int32_t>& map, int32_t key, int32_t otherwise) {
    const auto found = map.find(key);
    return found != map.end() ? found->second : otherwise;
}
int32_t UnitIsMovementMode0(int32_t unit) {
    // The default of -1 puts an undescribed unit in neither mode, so this row and
    // UnitIsMovementMode1 both answer 0 for it.
    return Answered<&GameFuncs::UnitIsMovementMode0>(MapValue(World().movementMode, unit, -1) == 0 ? 1 : 0, unit);
}
int32_t UnitIsMovementMode1(int32_t unit) {
    return Answered<&GameFuncs::UnitIsMovementMode1>(MapValue(World().movementMode, unit, -1) == 1 ? 1 : 0, unit);
}
int32_t UnitGetMovementState(int32_t unit) {
    return Answered<&GameFuncs::UnitGetMovementState>(MapValue(World().movementState, unit, -1), unit);
}
void UnitSetAIState(int32_t unit, int32_t state) {
    World().aiState[unit] = state;
    Recorded<&GameFuncs::UnitSetAIState>(unit, state);
}
int32_t UnitGetAIState(int32_t unit) {
    // A unit with no stored state answers 13, and UnitGetAlertness below answers 1 in the same
    // case. What the level sets through UnitSetAIState is read back here.
    return Answered<&GameFuncs::UnitGetAIState>(MapValue(World().aiState, unit, 13), unit);
}
void UnitSetAlertness(int32_t unit, int32_t level) {
    World().alertness[unit] = level;
    Recorded<&GameFuncs::UnitSetAlertness>(unit, level);
}
int32_t UnitGetAlertness(int32_t unit) {
    return Answered<&GameFuncs::UnitGetAlertness>(MapValue(World().alertness, unit, 1), unit);
}
int32_t UnitHasFlag26(int32_t unit) {
    return Answered<&GameFuncs::UnitHasFlag26>(Has(World().pushing, unit) ? 1 : 0, unit);
}
int32_t GruntIsHeld(int32_t unit) { return Answered<&GameFuncs::GruntIsHeld>(Has(World().held, unit) ? 1 : 0, unit); }
int32_t UnitStateHasAnimInSet(int32_t unit, int32_t set) {
    return Answered<&GameFuncs::UnitStateHasAnimInSet>(Has(World().canTakeAction, unit) ? 1 : 0, unit, set);
}

// ---- Sound banks ----------------------------------------------------------------------------------

OwSoundBank* SoundLoadBank(const char* file) {
    // Sound and music banks share one list of names, so loading the same file through either row
    // gives the same address.
    return Answered<&GameFuncs::SoundLoadBank>(Fake().LoadBank(file), file);
}
OwSoundBank* SoundLoadMusicBank(const char* file) {
    return Answered<&GameFuncs::SoundLoadMusicBank>(Fake().LoadBank(file), file);
}
OwSoundBank* SoundGetInterfaceBank() {
    return Answered<&GameFuncs::SoundGetInterfaceBank>(Fake().LoadBank("Interface.sbk"));
}

// ---- LevelA ------------------------------------------------------------------------------------------

int32_t UnitRequestAction(int32_t unit, int32_t request) {
    // The or is worked out before the choice of 1 or 0, so grantEveryRequest accepts any request
    // and without it the exact pair of unit and request must be listed.
    return Answered<&GameFuncs::UnitRequestAction>(World().grantEveryRequest || Has(World().acceptedRequests, {unit, request}) ? 1 : 0, unit, request);
}
// A unit with no health set answers 0, but that does not make it dead: UnitIsDead looks only at
// the dead set.
float UnitGetHealth(int32_t unit) {
    const auto found = World().health.find(unit);
    return Answered<&GameFuncs::UnitGetHealth>(found != World().health.end() ? found->second : 0.0f, unit);
}
int32_t GruntIsHolding(int32_t unit, int32_t item) {
    return Answered<&GameFuncs::GruntIsHolding>(Has(World().holding, {unit, item}) ? 1 : 0, unit, item);
}
int32_t GruntIsInVehicle(int32_t unit) {
    return Answered<&GameFuncs::GruntIsInVehicle>(Has(World().inVehicle, unit) ? 1 : 0, unit);
}
// Answers 0 for every angle unless the test turns realSine on, which keeps values a level swings
// by a sine still and easy to compare.
float ScriptFastSin(float angle) {
    return Answered<&GameFuncs::ScriptFastSin>(World().realSine ? std::sin(angle) : 0.0f, angle);
}

// ---- Level10 -------------------------------------------------------------------------------------

int32_t GruntWearsItem(int32_t unit, int32_t item) {
    // Reads the same holding set as GruntIsHolding, so for the fake an item in hand is also worn.
    return Answered<&GameFuncs::GruntWearsItem>(Has(World().holding, {unit, item}) ? 1 : 0, unit, item);
}
int32_t PlayerNearUnit(int32_t unit, float radius) {
    const auto found = World().playerDistances.find(unit);
    // The radius itself counts as near: a distance of 5 is near for a radius of 5. A unit with no
    // distance set is never near.
    const bool near = found != World().playerDistances.end() && found->second <= radius;
    return Answered<&GameFuncs::PlayerNearUnit>(near ? 1 : 0, unit, radius);
}
void SoundEnvOn(int32_t sound) {
    World().envSoundsOn.insert(sound);
    Recorded<&GameFuncs::SoundEnvOn>(sound);
}
void SoundEnvOff(int32_t sound) {
    World().envSoundsOn.erase(sound);
    Recorded<&GameFuncs::SoundEnvOff>(sound);
}
int32_t SoundEnvIsOn(int32_t sound) {
    return Answered<&GameFuncs::SoundEnvIsOn>(Has(World().envSoundsOn, sound) ? 1 : 0, sound);
}

// ---- Level14 --------------------------------------------------------------------------------------

int32_t UnitGetCurrentBehaviour(int32_t unit) {
    return Answered<&GameFuncs::UnitGetCurrentBehaviour>(MapValue(World().currentBehaviour, unit, 0), unit);
}
int32_t UnitRayHitsFlaggedInstance(int32_t unit, float distance) {
    return Answered<&GameFuncs::UnitRayHitsFlaggedInstance>(Has(World().lowStanceHits, unit) ? 1 : 0, unit, distance);
}
float* HLOGetRotation(float* out, int32_t hlo) {
    if (out) CopyVector(out, World().rotations, hlo);
    return Answered<&GameFuncs::HLOGetRotation>(out, out, hlo);
}
int32_t UnitIsFacing(int32_t a, int32_t b, float angle) {
    return Answered<&GameFuncs::UnitIsFacing>(Has(World().facing, {a, b}) ? 1 : 0, a, b, angle);
}
void UnitRespawn(int32_t unit, int32_t zone) {
    // Only takes the unit out of dead. Whether it is active and where it stands stay as they were.
    World().dead.erase(unit);
    Recorded<&GameFuncs::UnitRespawn>(unit, zone);
}
int32_t HLOModelSetTransform(int32_t hlo, float x, float y, float z) {
    // Stored where HLOGetPosition looks, so the level reads back the place it has just set.
    World().unitPositions[hlo] = {x, y, z};
    return Answered<&GameFuncs::HLOModelSetTransform>(1, hlo, x, y, z);
}

// Stable addresses for the banks, the same in every fake game of the run, so that logs of two runs
// compare equal.
char g_bankSlots[256];  // one slot per bank name loaded in the whole test run
// The name at index i belongs to slot i, and entries are only added, so an address keeps its
// meaning for later fake games. The addresses serve as identities: their difference from the first
// slot gives the index back.
std::vector<std::string> g_bankNames;

// ---- Level05 ------------------------------------------------------------------------------------

int32_t UnitsWithinRange(int32_t a, int32_t b, float radius, int32_t activeOnly) {
    // Here a known distance counts in either order, unlike in UnitsDistance. The withinRange set
    // still needs the order given, and a distance equal to the radius is within it.
    auto found = World().distances.find({a, b});
    if (found == World().distances.end()) found = World().distances.find({b, a});
    const bool within = World().everyoneWithinRange || Has(World().withinRange, {a, b}) ||
                        (found != World().distances.end() && found->second <= radius);
    return Answered<&GameFuncs::UnitsWithinRange>(within ? 1 : 0, a, b, radius, activeOnly);
}
int32_t VehicleGetDriver(int32_t vehicle) {
    return Answered<&GameFuncs::VehicleGetDriver>(MapValue(World().vehicleDrivers, vehicle, -1), vehicle);
}
int32_t GetAlarmLevel() { return Answered<&GameFuncs::GetAlarmLevel>(World().alarmLevel); }
int32_t GruntIsCaptured(int32_t unit) {
    return Answered<&GameFuncs::GruntIsCaptured>(Has(World().captured, unit) ? 1 : 0, unit);
}
int32_t CritterCreateGroup(int32_t species, int32_t count, int32_t region, float range) {
    // Each group gets the next number, so two groups made by one level can be told apart.
    return Answered<&GameFuncs::CritterCreateGroup>(World().nextCritterGroup++, species, count, region, range);
}

// ---- Level07 ------------------------------------------------------------------------------------

int32_t UnitDistanceToWaypoint(int32_t unit, int32_t waypoint, float* out) {
    const auto found = World().waypointDistances.find({unit, waypoint});
    const bool known = found != World().waypointDistances.end();
    if (known && out) *out = found->second;
    return Answered<&GameFuncs::UnitDistanceToWaypoint>(known ? 1 : 0, unit, waypoint, out);
}
int32_t PlayerUnitInRegion(int32_t region) {
    return Answered<&GameFuncs::PlayerUnitInRegion>(Has(World().playerRegions, region) ? 1 : 0, region);
}
// The time is what the test set, 0 by default; AdvanceClock does not make it grow.
uint32_t UnitTimeInState(int32_t unit) {
    const auto found = World().timeInState.find(unit);
    return Answered<&GameFuncs::UnitTimeInState>(found != World().timeInState.end() ? found->second : 0u, unit);
}
int32_t MissionAddDistraction(int32_t id, const char* label, int32_t waypoint, int32_t flag) {
    // The mission keeps its own copy of the label.
    World().distractions.push_back(label ? label : "");
    // The handle is the index of the new label unless the test forces one: the first distraction
    // gets 0. The label is stored in either case.
    const int32_t handle = World().distractionAnswer >= 0 ? World().distractionAnswer
                                                          : static_cast<int32_t>(World().distractions.size()) - 1;
    return Answered<&GameFuncs::MissionAddDistraction>(handle, id, label, waypoint, flag);
}
uint32_t SoundStartEmitter(OwSoundBank* bank, int32_t soundEvent, const float* position, float range) {
    // Handles only count up and are not reused after a release, so the emitters set holds exactly
    // the started sounds not yet released.
    const uint32_t handle = World().nextEmitter++;
    World().emitters.insert(handle);
    return Answered<&GameFuncs::SoundStartEmitter>(handle, bank, soundEvent, position, range);
}
void SoundReleaseEmitter(uint32_t* emitter) {
    // Recorded before the handle is erased and zeroed. The zero written back keeps the level from
    // going on with a handle that has been released.
    Recorded<&GameFuncs::SoundReleaseEmitter>(emitter);
    if (!emitter) return;
    World().emitters.erase(*emitter);
    *emitter = 0;
}

// ---- Level08 ------------------------------------------------------------------------------------

int32_t UnitHasSeenTarget(int32_t unit, int32_t other) {
    return Answered<&GameFuncs::UnitHasSeenTarget>(Has(World().hasSeen, {unit, other}) ? 1 : 0, unit, other);
}

// ---- Level21 ------------------------------------------------------------------------------------

int32_t GruntGetVehicle(int32_t unit) {
    return Answered<&GameFuncs::GruntGetVehicle>(MapValue(World().unitVehicle, unit, -1), unit);
}
int32_t GruntIsDriving(int32_t unit, int32_t vehicle) {
    // Both must hold: the unit is listed as driving and its vehicle is this one. A passenger of
    // the same vehicle answers 0.
    const bool drives = Has(World().driving, unit) && MapValue(World().unitVehicle, unit, -1) == vehicle;
    return Answered<&GameFuncs::GruntIsDriving>(drives ? 1 : 0, unit, vehicle);
}
int32_t VehicleHasActiveDriver(int32_t vehicle) {
    return Answered<&GameFuncs::VehicleHasActiveDriver>(Has(World().activeDrivers, vehicle) ? 1 : 0, vehicle);
}
int32_t UnitOnScreen(int32_t unit, float angle) {
    return Answered<&GameFuncs::UnitOnScreen>(Has(World().onScreen, unit) ? 1 : 0, unit, angle);
}
// The world is a square around the origin in x and z, edges included, and the height p[1] is
// ignored: with a half size of 100, the point 100, 500, -100 is inside. A null point is outside.
int32_t WorldPointInside(const float* p) {
    const float half = World().worldHalfSize;
    const bool inside = p != nullptr && std::fabs(p[0]) <= half && std::fabs(p[2]) <= half;
    return Answered<&GameFuncs::WorldPointInside>(inside ? 1 : 0, p);
}
int32_t WorldRayHit(const float* from, const float* to, float* out) {
    // The hit is the one point the test set, whatever the ray. On a miss, with no three-value
    // point set or no place to write it, out is left untouched.
    const bool hit = World().rayHit.size() == 3 && out != nullptr;
    if (hit) {
        for (int i = 0; i < 3; ++i) out[i] = World().rayHit[i];
    }
    return Answered<&GameFuncs::WorldRayHit>(hit ? 1 : 0, from, to, out);
}
// Yaw in degrees about the vertical: 0 faces +z, 90 faces +x.
void ScriptAnglesToDirection(const float* angles, float* out) {
    if (angles && out) {
        // Only the second angle is used, so a pitch or roll does not tilt the direction and its
        // vertical part stays 0.
        const float yaw = angles[1] * 3.14159265f / 180.0f;
        out[0] = std::sin(yaw);
        out[1] = 0.0f;
        out[2] = std::cos(yaw);
    }
    Recorded<&GameFuncs::ScriptAnglesToDirection>(angles, out);
}
// The first push makes the body a rag doll (0); later pushes throw it (1).
int32_t GruntRagDollPush(int32_t unit) {
    // The insert succeeds only for a body not yet in the set, so its negation is true from the
    // second push on.
    const bool thrown = !World().ragDolls.insert(unit).second;
    return Answered<&GameFuncs::GruntRagDollPush>(thrown ? 1 : 0, unit);
}

}  // namespace fakegame

using namespace fakegame;

// The former game is saved in the initialiser, before the body overwrites g_current; in the other
// order the destructor would have nothing to go back to.
CFakeGame::CFakeGame() : m_previous(g_current) {
    g_current = this;
    // Copies the table while it still holds the plain recording rows. The fakes call through this
    // copy; without it each fake would find itself in the table and call itself without end.
    m_recorders = m_recording.Table();
    // A reference, so the lines below change the table in use. A row not listed there keeps its
    // recording function: its calls are still logged, but no world stands behind its answer.
    GameFuncs& t = m_recording.Table();
// The assignment compiles only if the fake's signature equals the table member's, so a changed row
// is caught at build time. A new fake needs its line here, or it is never called.
#define FAKE_ROW(name) t.name = &fakegame::name;
    FAKE_ROW(GetGameTime) FAKE_ROW(TimeSince) FAKE_ROW(GetGameFrameTime) FAKE_ROW(GetFrameTime) FAKE_ROW(TimeIsRunning)
    FAKE_ROW(RandomInt) FAKE_ROW(RandomFloat) FAKE_ROW(LevelTimerStart)
    FAKE_ROW(MissionAddObjective) FAKE_ROW(MissionAddObjectiveNote) FAKE_ROW(MissionShowObjective)
    FAKE_ROW(MissionHideObjective) FAKE_ROW(MissionCompleteObjective) FAKE_ROW(MissionUncompleteObjective)
    FAKE_ROW(MissionCheckObjective) FAKE_ROW(MissionSetObjectiveValue) FAKE_ROW(MissionSetObjectiveUnit)
    FAKE_ROW(MissionSetObjectiveRegion) FAKE_ROW(MissionEnd) FAKE_ROW(MissionGetEndState) FAKE_ROW(MissionSetNameId)
    FAKE_ROW(UnitInRegion) FAKE_ROW(PlayerInRegion) FAKE_ROW(WaypointGetPosition) FAKE_ROW(HLOGetPosition)
    FAKE_ROW(UnitsDistance) FAKE_ROW(UnitNearWaypoint) FAKE_ROW(UnitInViewCone) FAKE_ROW(UnitCanSee)
    FAKE_ROW(HLOActivate) FAKE_ROW(HLODeactivate) FAKE_ROW(HLOIsActive) FAKE_ROW(CountActiveUnits) FAKE_ROW(UnitKill)
    FAKE_ROW(UnitIsDead) FAKE_ROW(VehicleDestroy) FAKE_ROW(BuildingDestroy) FAKE_ROW(UnitApplyValue)
    FAKE_ROW(GruntGiveItem) FAKE_ROW(GruntRemoveItemById) FAKE_ROW(GruntHasItem) FAKE_ROW(GruntDropItemByKey)
    FAKE_ROW(GruntReleaseCarried)
    FAKE_ROW(SeatAdd) FAKE_ROW(SeatRemove) FAKE_ROW(SeatSitDown) FAKE_ROW(SeatStandUp) FAKE_ROW(UnitIsSeated)
    FAKE_ROW(DoorIsOpen) FAKE_ROW(DoorOpen) FAKE_ROW(DoorClose) FAKE_ROW(DoorLock) FAKE_ROW(DoorUnlock)
    FAKE_ROW(SpawnPointGetLiveCount) FAKE_ROW(RouteAddLink) FAKE_ROW(RouteRemoveLink) FAKE_ROW(RouteDisconnect)
    FAKE_ROW(RouteIsConnected) FAKE_ROW(ClockSetHands) FAKE_ROW(ClockGetHands) FAKE_ROW(LightSwapSecondSwitch)
    FAKE_ROW(UnitSay) FAKE_ROW(UnitSayFlat) FAKE_ROW(UnitSayDefault) FAKE_ROW(UnitSayFlatDefault)
    FAKE_ROW(UnitStopSpeech) FAKE_ROW(UnitIsSpeaking) FAKE_ROW(SpeechQueueCreate) FAKE_ROW(SpeechQueueAddUnitLine)
    FAKE_ROW(SpeechQueuePlay) FAKE_ROW(SpeechQueueStop)
    FAKE_ROW(TriggerEMovie) FAKE_ROW(LevelIntroMoviePlaying) FAKE_ROW(GameGetRestoreFlag) FAKE_ROW(LevelAnimsKept)
    FAKE_ROW(DetectionMonitorIsEnabled) FAKE_ROW(DetectionMonitorClearFlag) FAKE_ROW(GetPlayerSide)
    FAKE_ROW(PlayerSetControl) FAKE_ROW(PlayerIsNotBusy) FAKE_ROW(InputIsControlPressed) FAKE_ROW(PlayerTimedActionDone)
    FAKE_ROW(UnitIsMovementMode0) FAKE_ROW(UnitIsMovementMode1) FAKE_ROW(UnitGetMovementState) FAKE_ROW(UnitSetAIState)
    FAKE_ROW(UnitGetAIState) FAKE_ROW(UnitSetAlertness) FAKE_ROW(UnitGetAlertness) FAKE_ROW(UnitHasFlag26)
    FAKE_ROW(GruntIsHeld) FAKE_ROW(UnitStateHasAnimInSet)
    FAKE_ROW(SoundLoadBank) FAKE_ROW(SoundLoadMusicBank) FAKE_ROW(SoundGetInterfaceBank)
    // LevelA
    FAKE_ROW(UnitRequestAction) FAKE_ROW(UnitGetHealth) FAKE_ROW(GruntIsHolding) FAKE_ROW(GruntIsInVehicle)
    FAKE_ROW(ScriptFastSin)
    // Level05
    FAKE_ROW(UnitsWithinRange) FAKE_ROW(VehicleGetDriver)
    FAKE_ROW(GetAlarmLevel) FAKE_ROW(GruntIsCaptured) FAKE_ROW(CritterCreateGroup)
    // Level07
    FAKE_ROW(UnitDistanceToWaypoint) FAKE_ROW(PlayerUnitInRegion) FAKE_ROW(UnitTimeInState)
    FAKE_ROW(MissionAddDistraction) FAKE_ROW(SoundStartEmitter) FAKE_ROW(SoundReleaseEmitter)
    // Level08
    FAKE_ROW(UnitHasSeenTarget)
    // Level10
    FAKE_ROW(GruntWearsItem) FAKE_ROW(PlayerNearUnit) FAKE_ROW(SoundEnvOn) FAKE_ROW(SoundEnvOff) FAKE_ROW(SoundEnvIsOn)
    // Level14
    FAKE_ROW(UnitGetCurrentBehaviour) FAKE_ROW(UnitRayHitsFlaggedInstance) FAKE_ROW(HLOGetRotation) FAKE_ROW(UnitIsFacing)
    FAKE_ROW(UnitRespawn) FAKE_ROW(HLOModelSetTransform)
    // Level21
    FAKE_ROW(GruntGetVehicle) FAKE_ROW(GruntIsDriving) FAKE_ROW(VehicleHasActiveDriver) FAKE_ROW(UnitOnScreen)
    FAKE_ROW(WorldPointInside) FAKE_ROW(WorldRayHit) FAKE_ROW(ScriptAnglesToDirection) FAKE_ROW(GruntRagDollPush)
#undef FAKE_ROW
}

CFakeGame::~CFakeGame() {
    // If another game has been made current since, it is left in place.
    if (g_current == this) g_current = m_previous;
}

CFakeGame* CFakeGame::Current() { return g_current; }

// Gives one address per file name, compared exactly, case included; a null name is treated as an
// empty one. A new name takes the next slot.
OwSoundBank* CFakeGame::LoadBank(const char* fileName) {
    const std::string name = fileName ? fileName : "";
    for (size_t i = 0; i < g_bankNames.size(); ++i) {
        if (g_bankNames[i] == name) return reinterpret_cast<OwSoundBank*>(&g_bankSlots[i]);
    }
    // The slots are single characters, so their size in bytes is their number: after 256 different
    // names a new one gets null, while known names still get their address.
    if (g_bankNames.size() >= sizeof g_bankSlots) return nullptr;
    g_bankNames.push_back(name);
    return reinterpret_cast<OwSoundBank*>(&g_bankSlots[g_bankNames.size() - 1]);
}

// Only looks, and does not add the name. The list covers the whole test run, so a bank loaded by
// an earlier fake game is found too.
OwSoundBank* CFakeGame::Bank(const std::string& fileName) const {
    for (size_t i = 0; i < g_bankNames.size(); ++i) {
        if (g_bankNames[i] == fileName) return reinterpret_cast<OwSoundBank*>(&g_bankSlots[i]);
    }
    return nullptr;
}

std::string CFakeGame::BankName(const void* bank) const {
    const char* at = static_cast<const char*>(bank);
    // The upper bound is the number of names, not of slots, so an address that no bank has been
    // given yet also yields no name.
    if (at < g_bankSlots || at >= g_bankSlots + g_bankNames.size()) return "";
    return g_bankNames[static_cast<size_t>(at - g_bankSlots)];
}

// Stores how many row calls had been made, which is the event's place in the log: one noted after
// three calls comes before the fourth.
void CFakeGame::NoteEvent(const std::string& text) { m_events.push_back({m_recording.Calls().size(), text}); }

int CFakeGame::SendEvent(int code, int* block) {
    // The text is built before the event is sent because a handler may write into the block; the
    // log shows the words as they went in.
    std::string text = "event " + std::to_string(code);
    const LevelEventInfo& info = GetLevelEventInfo(code);
    // This event's block carries a cut-scene's name rather than plain words, so it must be read
    // through its own structure. The name may be null.
    if (code == EvMovieEnded::code && block) {
        const char* name = LevelMovieEndFromBlock(block)->name;
        text += std::string(" ") + (name ? name : "null");
    } else if (block && info.wordCount > 0) {
        text += " (";
        for (int i = 0; i < info.wordCount; ++i) text += (i ? ", " : "") + std::to_string(block[i]);
        text += ")";
    }
    // Noted before the dispatch, so the rows the level calls in response follow the event in the
    // log.
    NoteEvent(text);
    return SendLevelEvent(code, block);
}

void CFakeGame::AdvanceClock(uint32_t milliseconds) {
    // The clock moves first and in one step: a handler of a timer that fell due halfway already
    // sees the final time.
    world.gameTime += milliseconds;
    // Timers that fall due fire in the order they were started; a repeating one keeps going.
    for (size_t i = 0; i < world.levelTimers.size();) {
        FakeLevelTimer& timer = world.levelTimers[i];
        if (timer.due > world.gameTime) {
            ++i;
            continue;
        }
        // Copied out because the timer may be erased below, and the handler may start new timers,
        // which can move the list's storage.
        const int32_t id = timer.id;
        // A timer goes on only if its next firing lies before its end. Started at 0 with an
        // interval of 100 and a duration of 250, it fires at 100 and 200 and is then removed, as
        // 300 is past the end. An interval of 0 does not repeat.
        const bool again = timer.endsAt != 0 && timer.due + timer.interval < timer.endsAt && timer.interval > 0;
        if (again) {
            timer.due += timer.interval;
            // Moving on means a repeating timer fires at most once per call, however far the clock
            // jumped; a test that wants every firing advances in steps no longer than the
            // interval.
            ++i;
        } else {
            // The index stays where it is, since the next timer has moved into this place.
            world.levelTimers.erase(world.levelTimers.begin() + static_cast<ptrdiff_t>(i));
        }
        int block[1] = {id};
        // Sent last, when the list is consistent again. Timers the handler starts are added at the
        // end and looked at in this same pass.
        SendEvent(EvLevelTimerExpired::code, block);
    }
}

void CFakeGame::EndSpeech(int32_t unit, int32_t stopped) {
    // Cleared before the event, so a handler that asks finds the unit silent, and a new line it
    // starts is not wiped afterwards.
    world.speaking.erase(unit);
    int block[2] = {unit, stopped};
    SendEvent(EvSpeechEnded::code, block);
}

void CFakeGame::EndSpeechQueue(int32_t queue, int32_t stopped) {
    // The slot is free before the event goes out, so a handler can create its next queue in it. A
    // number outside the ten slots is still sent to the level.
    if (queue >= 0 && queue < 10) world.queues[queue] = FakeSpeechQueue{};
    int block[2] = {queue, stopped};
    SendEvent(EvSpeechQueueEnded::code, block);
}

// Resets the objectives and the ending only. Units, doors, timers and the rest of the world stay
// as the test set them up.
void CFakeGame::StartMission() {
    world.objectives.clear();
    world.endState = 0;
    world.endDelayed = false;
}

std::string FormatFakeArgument(const CFakeGame& game, RowArgKind kind, const RowValue& value) {
    // A pointer is written as null, as its bank's name or as the bare word ptr, so the log text
    // holds no raw address and two runs can be compared.
    if (value.kind == RowValue::RV_POINTER) {
        if (!value.address) return "null";
        const std::string bank = game.BankName(reinterpret_cast<const void*>(value.address));
        if (!bank.empty()) return "bank " + bank;
        // Other addresses differ from run to run.
        return "ptr";
    }
    return FormatRowValueOfKind(kind, value);
}

// Returns a copy that stays as it is, whereas the list Entries refers to grows or is emptied by
// later calls.
std::vector<FakeLogEntry> CFakeGame::Log() const { return Entries(); }

// Row calls and events are only ever appended (until ClearLog), and a bank's name never changes
// once its slot is given, so the entries made so far stay true: only what came since is
// formatted. A long run's tests count lines after every step, and formatting the whole log again
// each time cost them most of their time.
const std::vector<FakeLogEntry>& CFakeGame::Entries() const {
    // How a pointer is written depends on the bank names known. If names were added since the last
    // call, the finished lines are dropped and the whole log is formatted again.
    if (m_entriesBanks != g_bankNames.size()) {
        m_entries.clear();
        m_entriesCalls = 0;
        m_entriesEvents = 0;
        m_entriesBanks = g_bankNames.size();
    }
    const auto& calls = m_recording.Calls();
    size_t event = m_entriesEvents;
    // Runs one step past the last call, so that events noted after it are placed too. With two
    // calls and events noted at 0 and 2, the order is event, call, call, event.
    for (size_t i = m_entriesCalls; i <= calls.size(); ++i) {
        while (event < m_events.size() && m_events[event].first == i) {
            m_entries.push_back(FakeLogEntry{true, -1, m_events[event].second});
            ++event;
        }
        if (i == calls.size()) break;
        const RecordedRowCall& call = calls[i];
        RowArgKind kinds[kRowArgsMost] = {};
        const int32_t count = GameRowArgumentKinds(call.row, kinds, kRowArgsMost);
        std::string text = std::string(GameRow(call.row).name) + "(";
        for (size_t a = 0; a < call.arguments.size(); ++a) {
            // An argument beyond those the row describes gets no kind and is formatted by its
            // value alone.
            const RowArgKind kind = static_cast<int32_t>(a) < count ? kinds[a] : RAK_NONE;
            text += (a ? ", " : "") + FormatFakeArgument(*this, kind, call.arguments[a]);
        }
        text += ")";
        // A dash marks a row that answers nothing, and its line ends at the bracket. Any address
        // in an answer is cut down to ptr, even a bank's, so a bank shows by name only as an
        // argument.
        if (call.answer != "-") text += " -> " + ((call.answer.rfind("0x", 0) == 0 || call.answer == "ptr") ? std::string("ptr") : call.answer);
        m_entries.push_back(FakeLogEntry{false, call.row, text});
    }
    // Both marks are saved so that the next call resumes here; an event noted later with the same
    // call count is still picked up, because the loop starts again at that count.
    m_entriesCalls = calls.size();
    m_entriesEvents = event;
    return m_entries;
}

// Adds what the calls since the last visit name and returns everything gathered so far. The set
// outlives ClearLog, and an id named twice by the same row appears once.
const std::set<FakeNamedId>& CFakeGame::NamedIds() {
    const auto& calls = m_recording.Calls();
    for (size_t i = m_namedUpTo; i < calls.size(); ++i) {
        const RecordedRowCall& call = calls[i];
        const GameRowInfo& info = GameRow(call.row);
        RowArgKind kinds[kRowArgsMost] = {};
        const int32_t count = GameRowArgumentKinds(call.row, kinds, kRowArgsMost);
        // The bank is looked for in a pass of its own because it can follow the id it belongs to:
        // UnitSay takes the line's id before the bank.
        std::string bank;
        for (size_t a = 0; a < call.arguments.size() && static_cast<int32_t>(a) < count; ++a) {
            if (kinds[a] == RAK_BANK && call.arguments[a].kind == RowValue::RV_POINTER) {
                bank = BankName(reinterpret_cast<const void*>(call.arguments[a].address));
            }
        }
        for (size_t a = 0; a < call.arguments.size() && static_cast<int32_t>(a) < count; ++a) {
            const RowValue& value = call.arguments[a];
            FakeNamedId named;
            named.kind = kinds[a];
            named.row = info.name;
            // Plain values, banks and slots are not ids to be collected; a bank only serves to
            // qualify a sound below.
            if (named.kind == RAK_NONE || named.kind == RAK_BANK || named.kind == RAK_SLOT) continue;
            if (value.kind == RowValue::RV_TEXT || value.kind == RowValue::RV_TEXT16) {
                if (value.text.empty()) continue;
                named.name = value.text;
            } else if (value.kind == RowValue::RV_INT || value.kind == RowValue::RV_UINT) {
                // A text's hash is 32 bits whatever its type; a negative id means "none" to every
                // row that takes one.
                if (named.kind == RAK_TEXT_HASH) {
                    // The mask makes a signed and an unsigned spelling of one hash equal: -1 and
                    // 4294967295 both become 4294967295. Without it the same text could be listed
                    // twice.
                    named.id = value.integer & 0xFFFFFFFFll;
                } else if (value.integer < 0) {
                    continue;
                } else {
                    named.id = value.integer;
                }
                // A sound's id is kept together with its bank's name, so the same number in two
                // banks gives two entries.
                if (named.kind == RAK_SOUND) named.name = bank;
            } else {
                continue;
            }
            m_named.insert(named);
        }
        // The tables a level hands over, read within their bounds while the module is loaded.
        const std::string name = info.name;
        // The call holds only the table's address, so the files are read from the level's own
        // memory here, and entries that name no slot are passed over.
        if (name == "AnimLoadTable" && !call.arguments.empty() && call.arguments[0].address) {
            const auto* table = reinterpret_cast<const AnimTableEntry*>(call.arguments[0].address);
            const int32_t length = AnimTableLength(table);
            for (int32_t e = 0; e < length; ++e) {
                if (AnimTableEntrySlot(table[e])) m_named.insert({RAK_FILE, 0, table[e].fileName, name});
            }
        } else if (name == "FaceTalkSetTable" && !call.arguments.empty() && call.arguments[0].address) {
            const auto* table = reinterpret_cast<const FaceTalkEntry*>(call.arguments[0].address);
            const int32_t length = FaceTalkTableLength(table);
            for (int32_t e = 0; e < length; ++e) {
                // A usable entry names two things: the face animation's file and the speech line
                // it belongs to. The line is listed without a bank, as the table entry gives none
                // here.
                if (!FaceTalkEntryUsable(table[e])) continue;
                m_named.insert({RAK_FILE, 0, table[e].fileName, name});
                m_named.insert({RAK_SOUND, table[e].speechId, "", name});
            }
        }
    }
    m_namedUpTo = calls.size();
    return m_named;
}

void CFakeGame::ClearLog() {
    // Gathers the ids from the calls about to be dropped; after the clear they could no longer be
    // read.
    NamedIds();
    // Positions count from the start of the list of calls, so this mark and the ones below go back
    // to 0 along with it. A mark left behind would make the next calls be skipped.
    m_namedUpTo = 0;
    m_recording.ClearCalls();
    // Has to go together with the calls: an event's place is a number of calls, which means
    // nothing once the count starts again.
    m_events.clear();
    m_entries.clear();
    m_entriesCalls = 0;
    m_entriesEvents = 0;
}
