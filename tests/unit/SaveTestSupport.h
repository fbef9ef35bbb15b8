// Helpers of the save-file tests: a small world of stand-in owners behind the game links (objects,
// instances, the foreign save blocks, the sound and option values), a level module that keeps a
// block of its own, and a fixture that installs all of it as the program's state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/MemBuffers.h"
#include "GameStateTestSupport.h"
#include "OsTestSupport.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "objects/HLO.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/Game.h"
#include "shell/GameLinks.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/SaveState.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"

namespace savetest {

// A real object underneath, of no kind the game knows (type 0), so that the level-state restore
// can hand it to the player: only the fake's own fields carry the test's state.
struct FakeHLO : CHLO {
    FakeHLO() : CHLO(0, 0, 0) {}
    int32_t id = 0;
    // The type the links report for this object. It is kept apart from the real object underneath,
    // which is always constructed with zeros.
    int32_t type = 0;
    bool active = true;
    // A removed object stays in the list, so pointers to it remain valid, but lookups, counts and
    // walks pass over it.
    bool removed = false;
    float life = 1.0f;
    uint32_t destroyedAt = 0;
    HLOCommonState common;
    std::vector<uint8_t> kind;      // the kind's sections as the object writes them
    // Goes up by one with each restore of the common state, so a test can tell an object that was
    // restored once from one that was skipped or restored twice.
    int restoredCount = 0;
    std::vector<std::pair<int, float>> wrecks;
};

// Not derived from CEnvInstance: its address merely travels through the links as an opaque handle.
struct FakeInstance {
    uint32_t id = 0;
    bool hasOwner = false;
    uint32_t flags = 0;
    float health = 1.0f;
    bool broken = false;
};

inline CHLO* AsHLO(FakeHLO* fake) { return fake; }
// The downcast holds only for objects made by AddHLO or otherwise known to be a FakeHLO; a plain
// CHLO passed here would be read past its end.
inline FakeHLO* AsFake(const CHLO* hlo) { return static_cast<FakeHLO*>(const_cast<CHLO*>(hlo)); }
// The result may be compared, stored and turned back with AsFake, but never dereferenced, because
// no CEnvInstance lives at that address.
inline CEnvInstance* AsInstance(FakeInstance* fake) { return reinterpret_cast<CEnvInstance*>(fake); }
inline FakeInstance* AsFake(const CEnvInstance* instance) {
    return reinterpret_cast<FakeInstance*>(const_cast<CEnvInstance*>(instance));
}

// Bytes that differ from block to block.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The step of 7 separates neighbouring bytes, and i >> 8 keeps the run from repeating after
    // 256 bytes. With seed 0x31 the bytes start 0x31, 0x38, 0x3F; at i = 256 the product wraps to
    // 0 and the shift adds 1, giving 0x32 instead of 0x31 again.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// Keeps all state in memory, with getters reading the fields that the setters write, so a test can
// save, change the values, load and compare. Calls that have no value to change are logged
// instead, as in enabledUnits, suspendCalls and the wrecks of an object.
class FakeWorld : public CGameLinks {
public:
    // ---- objects ----
    FakeHLO& AddHLO(int32_t id, int32_t type) {
        // Each object has its own allocation, so the returned reference and the pointers held by
        // the monitor, seats and players survive later growth of the vector.
        hlos.push_back(std::make_unique<FakeHLO>());
        FakeHLO& hlo = *hlos.back();
        hlo.id = id;
        hlo.type = type;
        // The owner follows from the id: 7 gives player 3, 8 gives player 0, 9 gives player 1.
        hlo.common.player = static_cast<uint8_t>(id % 4);
        hlo.common.hloFlags = 1;
        hlo.common.parentInstanceId = 1000 + static_cast<uint32_t>(id);
        hlo.common.position = FVEC3{static_cast<float>(id), 2.0f, 3.0f};
        hlo.common.scale = FVEC3{1.0f, 1.0f, 1.0f};
        const size_t size = HLORecordSize(type);
        // The kind's part is what the record leaves after the common state. The comparison comes
        // before the subtraction because size_t would wrap for a type with a smaller record or
        // none; such a type gets an empty kind. Seeding with the id gives two objects of one type
        // different bytes.
        hlo.kind = Pattern(size > kHLOCommonSize ? size - kHLOCommonSize : 0, static_cast<uint8_t>(id));
        return hlo;
    }
    FakeHLO* Find(int32_t id) const {
        for (const auto& hlo : hlos) {
            if (hlo->id == id && !hlo->removed) return hlo.get();
        }
        return nullptr;
    }

    CHLO* GetHLO(int32_t id) const override {
        // An id of -1 means no object and is answered without a search, even if some object
        // carries that id.
        FakeHLO* hlo = id == -1 ? nullptr : Find(id);
        return hlo ? AsHLO(hlo) : nullptr;
    }
    int32_t GetHLOId(const CHLO* hlo) const override { return AsFake(hlo)->id; }
    int32_t GetHLOType(const CHLO* hlo) const override { return AsFake(hlo)->type; }
    bool IsHLOActive(const CHLO* hlo) const override { return AsFake(hlo)->active; }
    float GetHLOLife(const CHLO* hlo) const override { return AsFake(hlo)->life; }
    int32_t CountHLOs(int32_t type) const override {
        int32_t count = 0;
        for (const auto& hlo : hlos) count += (!hlo->removed && hlo->type == type) ? 1 : 0;
        return count;
    }
    // Visits in the order of adding and stops at the first visitor that returns false, passing
    // that false on. With no matching object the result is true. The filter is the same as in
    // CountHLOs, so a full walk makes as many visits as the count says.
    bool ForEachSavedHLO(int32_t type, HLOVisitor visit, void* user) override {
        for (const auto& hlo : hlos) {
            if (hlo->removed || hlo->type != type) continue;
            if (!visit(AsHLO(hlo.get()), user)) return false;
        }
        return true;
    }
    CHLO* FirstActiveSoldier(int32_t player) const override {
        for (const auto& hlo : hlos) {
            // Type 1 is the soldier. With several for one player, the one added first wins.
            if (!hlo->removed && hlo->type == 1 && hlo->active && hlo->common.player == player) return AsHLO(hlo.get());
        }
        return nullptr;
    }
    void GetHLOCommonState(const CHLO* hlo, HLOCommonState& state) const override { state = AsFake(hlo)->common; }
    void RestoreHLOCommonState(CHLO* hlo, const HLOCommonState& state) override {
        AsFake(hlo)->common = state;
        ++AsFake(hlo)->restoredCount;
    }
    bool SaveHLOKind(const CHLO* hlo, int32_t, ByteWriter& out) override {
        const std::vector<uint8_t>& kind = AsFake(hlo)->kind;
        // The bytes go out without a length, so the reader has to know the size by itself.
        return out.Bytes(kind.data(), kind.size());
    }
    void RestoreHLOKind(CHLO* hlo, int32_t, ByteReader& in) override {
        std::vector<uint8_t>& kind = AsFake(hlo)->kind;
        // Reads as many bytes as the object's kind holds now. A test that wipes the kind before
        // loading must overwrite its bytes and keep its size, or the reader ends up at the wrong
        // place for whatever follows.
        in.Bytes(kind.data(), kind.size());
    }
    void EnableRestoredPlayerUnit(CHLO* unit) override { enabledUnits.push_back(AsFake(unit)->id); }
    bool ForEachActiveVehicle(HLOVisitor visit, void* user) override {
        for (const auto& hlo : hlos) {
            // Type 0 is the vehicle. The visitor stands last in the condition, so it is called
            // only for objects that pass the other checks.
            if (!hlo->removed && hlo->type == 0 && hlo->active && !visit(AsHLO(hlo.get()), user)) return false;
        }
        return true;
    }
    uint32_t GetVehicleDestructionTime(const CHLO* vehicle) const override { return AsFake(vehicle)->destroyedAt; }
    void StartWreckEffect(CHLO* vehicle, int which, float seconds) override {
        AsFake(vehicle)->wrecks.emplace_back(which, seconds);
    }

    // ---- instances ----
    FakeInstance& AddInstance(uint32_t id, uint32_t flags, float health, bool hasOwner = false) {
        instances.push_back(std::make_unique<FakeInstance>());
        FakeInstance& instance = *instances.back();
        instance.id = id;
        instance.flags = flags;
        instance.health = health;
        instance.hasOwner = hasOwner;
        return instance;
    }
    uint32_t GetInstanceId(const CEnvInstance* instance) const override { return AsFake(instance)->id; }
    // Returns the first match, so a second instance with the same id can never be reached this
    // way.
    CEnvInstance* FindInstanceById(uint32_t id) const override {
        for (const auto& instance : instances) {
            if (instance->id == id) return AsInstance(instance.get());
        }
        return nullptr;
    }
    int32_t GetDamageableCount() const override { return static_cast<int32_t>(instances.size()); }
    bool GetDamageable(int32_t index, DamageableInfo& info) const override {
        // The index is not checked: it must lie between 0 and GetDamageableCount() - 1. Instances
        // with an owner or with the not-saved flag are reported like the others, which leaves the
        // choice to the caller.
        const FakeInstance& instance = *instances[static_cast<size_t>(index)];
        info.instance = AsInstance(const_cast<FakeInstance*>(&instance));
        info.instanceId = instance.id;
        info.hasOwner = instance.hasOwner;
        info.flags = instance.flags;
        info.health = instance.health;
        return true;
    }
    void SetInstanceHealth(CEnvInstance* instance, float health) override { AsFake(instance)->health = health; }
    // Sets the mark alone and leaves health as it was, so a test can tell breaking from a change
    // of health.
    void BreakInstance(CEnvInstance* instance) override { AsFake(instance)->broken = true; }

    // ---- foreign blocks ----
    bool SaveBlock(ForeignSaveBlock block, ByteWriter& out, uint32_t count) override {
        savedCounts[block] = count;
        // Indexing the map creates a missing entry, so a block the test never filled is saved as
        // zero bytes.
        const std::vector<uint8_t>& bytes = blocks[block];
        return out.Bytes(bytes.data(), bytes.size());
    }
    void RestoreBlock(ForeignSaveBlock block, ByteReader& in, uint32_t count) override {
        restoredCounts[block] = count;
        std::vector<uint8_t>& bytes = restored[block];
        // The length comes from the bytes set up for saving, not from the stream, so blocks must
        // keep its sizes between save and load. The result goes to a separate map, which lets a
        // test compare the two.
        bytes.assign(blocks[block].size(), 0);
        in.Bytes(bytes.data(), bytes.size());
    }

    // ---- values of the header ----
    float GetSoundVolume() const override { return soundVolume; }
    float GetMusicVolume() const override { return musicVolume; }
    void SetVolumes(float sound, float music) override {
        soundVolume = sound;
        musicVolume = music;
        ++setterCalls;
    }
    // The index is used unchecked and must be below 50, the size of the array.
    int IsEnvSoundOn(int index) const override { return envSounds[static_cast<size_t>(index)]; }
    void EnableEnvSound(int index, int on) override { envSounds[static_cast<size_t>(index)] = on; }
    void SetSoundSuspended(int suspended) override { suspendCalls.push_back(suspended); }
    float GetTimeOfDay() const override { return timeOfDay; }
    float GetTimeRate() const override { return timeRate; }
    void SetTimeOfDay(float hours) override { timeOfDay = hours; }
    void SetTimeRate(float rate) override { timeRate = rate; }
    MouseOptions GetMouseOptions() const override { return mouse; }
    void SetMouseOptions(const MouseOptions& options) override {
        mouse = options;
        ++setterCalls;
    }
    int32_t GetDifficulty() const override { return difficulty; }
    void SetDifficulty(int32_t level) override {
        difficulty = level;
        ++setterCalls;
    }
    bool GetOnScreenTimer(uint32_t& duration, uint32_t& start) const override {
        duration = timerDuration;
        start = timerStart;
        // A duration of 0 means no timer is shown. Both outputs are written in either case.
        return timerDuration != 0;
    }
    void SetOnScreenTimer(uint32_t duration, uint32_t start) override {
        timerDuration = duration;
        timerStart = start;
        ++setterCalls;
    }

    std::vector<std::unique_ptr<FakeHLO>> hlos;
    std::vector<std::unique_ptr<FakeInstance>> instances;
    std::map<ForeignSaveBlock, std::vector<uint8_t>> blocks;
    std::map<ForeignSaveBlock, std::vector<uint8_t>> restored;
    std::map<ForeignSaveBlock, uint32_t> savedCounts;
    std::map<ForeignSaveBlock, uint32_t> restoredCounts;
    std::vector<int32_t> enabledUnits;
    std::vector<int> suspendCalls;
    float soundVolume = 0.75f;
    float musicVolume = 0.5f;
    int envSounds[50] = {};
    float timeOfDay = 13.5f;
    float timeRate = 2.0f;
    MouseOptions mouse{150.0f, 175.0f, 1, 0};
    int32_t difficulty = 1;
    uint32_t timerDuration = 0;
    uint32_t timerStart = 0;
    // Shared by the setters of volumes, mouse options, difficulty and the on-screen timer. The
    // setters of the time of day, time rate and environment sounds do not count here.
    int setterCalls = 0;
};

// A level module whose block is a fixed run of bytes.
struct FakeLevel {
    // The level table holds plain function pointers with no object behind them, so the state they
    // share has to be static. It outlives a test, which is why SetUp clears it.
    static std::vector<uint8_t>& State() {
        static std::vector<uint8_t> state;
        return state;
    }
    static int& Events77() {
        static int events = 0;
        return events;
    }
    // The caller must provide room for State().size() bytes. The return value points just past the
    // last byte written: a 24-byte state gives dst + 24.
    static char* Save(char* dst) {
        for (uint8_t byte : State()) *dst++ = static_cast<char>(byte);
        return dst;
    }
    // Fills the state at its present size, so a test has to size State() before loading; an empty
    // state consumes nothing and returns src unchanged.
    static const char* Load(const char* src) {
        for (uint8_t& byte : State()) byte = static_cast<uint8_t>(*src++);
        return src;
    }
    static int OnEvent(int code, int*) {
        if (code == 77) ++Events77();
        return 1;
    }
    // The most the level says its block takes; -1: the block's own size.
    static int& DeclaredSize() {
        static int size = -1;
        return size;
    }
    // A declared 0 counts as a size of its own; only negative values fall back. With 24 bytes of
    // state, -1 gives 24 and 10 gives 10, while Save still writes all 24.
    static int SaveSize() { return DeclaredSize() >= 0 ? DeclaredSize() : static_cast<int>(State().size()); }
    static LevelFuncs& Table() {
        static LevelFuncs table{nullptr, nullptr, &OnEvent, &Save, &Load, &SaveSize};
        return table;
    }
};

// Empty on purpose of use: the timers need only its address, which SetUp enters in the callback
// table.
inline void RecordTimer(TimerRecord*) {}

// Installs the program's game state: a game object, a mission on a running level, the timer pool,
// the monitor, the seat table, one local player and the fake world, and puts every global back
// afterwards.
class SaveWorldTest : public ostest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        ResetStageTable(g_stageTable);
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCampaignComplete(0);
        g_stageSequencer.SetRequest(SR_NONE);
        g_interfaceMode = 0;
        g_guiHidden = 0;
        // The links are in place before the game and the mission are constructed, and TearDown
        // takes them away first.
        SetGameLinks(&world);
        game = std::make_unique<CGame>();
        mission = std::make_unique<CMission>();
        g_pGame = game.get();
        g_pMission = mission.get();
        timers = std::make_unique<CTimerManager>();
        timerHeap = std::make_unique<CLinearBuffer>(64 * 1024, "Test Heap");
        timers->SetClocks(&clocks.game, &clocks.real);
        timers->SetConverters(&timerCodeFromCallback, &timerCallbackFromCode);
        // The manager draws its storage from timerHeap, so the heap must have been made by this
        // point.
        timers->allocateStorage(timerHeap.get());
        // Entry 2 of the callback table belongs to these tests while they run; TearDown empties it
        // again.
        SetTimerCallbackEntry(2, &RecordTimer);
        g_pTimerManager = timers.get();
        g_pDetectionMonitor = &monitor;
        seatTableClear(&seats);
        g_pSeatTable = &seats;
        g_localPlayerCount = 0;
        // The players are globals, and controlledUnit may point into the world of a test that has
        // ended.
        for (CLocalPlayer& player : g_localPlayers) player = CLocalPlayer{};
        FakeLevel::State().clear();
        FakeLevel::DeclaredSize() = -1;
        FakeLevel::Events77() = 0;
        g_pLevelTable = nullptr;
        clocks.Step(2000);
    }
    // Runs while the fixture's members still exist, so no global is left pointing at one of them
    // once they are destroyed. The base class comes last, mirroring SetUp.
    void TearDown() override {
        SetGameLinks(nullptr);
        g_pGame = nullptr;
        g_pMission = nullptr;
        g_pTimerManager = nullptr;
        g_pDetectionMonitor = nullptr;
        g_pSeatTable = nullptr;
        g_pLevelTable = nullptr;
        g_localPlayerCount = 0;
        for (CLocalPlayer& player : g_localPlayers) player = CLocalPlayer{};
        SetTimerCallbackEntry(2, nullptr);
        g_stageSequencer.ClearStage();
        g_stageSequencer.SetCampaignComplete(0);
        ResetStageTable(g_stageTable);
        TempHomeTest::TearDown();
    }

    // A running level with something in every block of the chain.
    void BuildLevel() {
        // A failed ASSERT returns from this function alone, not from the test that called it.
        ASSERT_TRUE(g_stageSequencer.FindStageByName("Level05.dll", false));
        g_pLevelTable = &FakeLevel::Table();
        FakeLevel::State() = Pattern(24, 0x31);
        mission->StartMission("Level05");
        mission->AddObjective(0x1111, nullptr, nullptr, nullptr, 0, 0.0f);
        mission->AddObjective(0x2222, nullptr, nullptr, nullptr, 0, 0.0f);
        mission->ShowObjective(1, true);
        mission->missionWords[1] = 42;

        // The two soldiers belong to different players, 3 and 0, by the rule in AddHLO, so
        // FirstActiveSoldier finds one for each of these and none for players 1 and 2.
        world.AddHLO(7, 1);   // soldier
        world.AddHLO(8, 1);
        world.AddHLO(9, 9);   // guard dog
        world.AddHLO(20, 0);  // vehicle
        world.AddHLO(30, 6);  // weapon
        world.AddHLO(31, 4);  // a bird: no record
        world.AddHLO(40, 7);  // door
        // 501 and 504 differ only in id and health; 502 adds the not-saved flag, and 503 has an
        // owner and a negative health.
        world.AddInstance(501, kInstanceBreakable, 0.5f);
        world.AddInstance(502, kInstanceBreakable | kInstanceNotSaved, 0.5f);
        world.AddInstance(503, kInstanceBreakable, -1.0f, true);
        world.AddInstance(504, kInstanceBreakable, 0.25f);
        // Sizes and seeds all differ, so a block read from the wrong place or with another's
        // length shows up in a comparison. The emitters' 300 bytes also pass the 256 mark: byte 0
        // is 4 and byte 256 is 5.
        world.blocks[FSB_TRAILS] = Pattern(96, 1);
        world.blocks[FSB_PARTICLES] = Pattern(40, 2);
        world.blocks[FSB_PROJECTILES] = Pattern(52, 3);
        world.blocks[FSB_EMITTERS] = Pattern(300, 4);
        world.blocks[FSB_MOVIES] = Pattern(64, 5);
        world.blocks[FSB_CAMERAS] = Pattern(36, 6);
        world.envSounds[3] = 1;
        world.envSounds[27] = 1;
        world.timerDuration = 90000;
        world.timerStart = 1500;

        TimerRequest request;
        request.callback = &RecordTimer;
        request.interval = 500;
        request.parameters[0] = 99;
        timers->AddTimer(request);
        // The second timer repeats the first apart from its flags, so a test can see that flag's
        // effect by itself.
        request.flags = TF_NOTSAVED;
        timers->AddTimer(request);

        monitor.side[CDetectionMonitor::SOLDIERS] = 1;
        // The pointers set from here on come from GetHLO, so the objects must have been added
        // first; otherwise they would be null.
        monitor.cursor[CDetectionMonitor::SOLDIERS] = world.GetHLO(7);
        monitor.alarmStartTime = 4321;
        seats.keys[4] = 12;
        seats.pending[4] = 1;
        // Index 4 is used in keys, pending and occupants alike, since the three arrays describe
        // the same seat.
        seats.occupants[4] = world.GetHLO(8);

        g_localPlayerCount = 1;
        g_localPlayers[0].controlledUnit = world.GetHLO(7);
    }

    // Returns a copy, so a test can hold one save's bytes while a later save overwrites the game's
    // buffer.
    std::vector<uint8_t> Buffer() const { return {game->saveBuffer, game->saveBuffer + kSaveFileSize}; }

    // Members are destroyed in reverse order, so the clocks and the world declared here outlive
    // the game, the mission and the timers that were set up with them.
    gamestate::TestClocks clocks;
    FakeWorld world;
    std::unique_ptr<CGame> game;
    std::unique_ptr<CMission> mission;
    std::unique_ptr<CTimerManager> timers;
    std::unique_ptr<CLinearBuffer> timerHeap;
    CDetectionMonitor monitor;
    SeatTable seats;
};

}  // namespace savetest
