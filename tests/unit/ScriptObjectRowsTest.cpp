// The script rows that act on the world's objects, called through the game's table on the script
// world: units' speech with talking faces and the speech queues, blasts, lights, emitters,
// particles, props and their physics bodies, units thrown and shots fired, clock hands, hats and
// the face-talk table, the language mode and the scripts' maths rows.
#include <cstdio>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "Core/Angles.h"
#include "Core/Hash.h"
#include "AnimSkeletonSupport.h"
#include "Core/RandomTables.h"
#include "ParticleTestSupport.h"
#include "ScriptWorld.h"
#include "ai/ImpactEffects.h"
#include "shell/TimerPool.h"
#include "dynamics/DynDataRecord.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/SimpleDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimInstanceLink.h"
#include "world/AnimatedInstanceLink.h"
#include "media/anim/SimpleAnim.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/movie/SpeechQueue.h"
#include "objects/Boid.h"
#include "objects/Stats.h"
#include "objects/Feature.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOSeams.h"
#include "platform/os/Os.h"
#include "player/GameScriptOperations.h"
#include "player/ScriptOperations.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptLevelState.h"
#include "render/RenderDevice.h"
#include "shell/FrameRender.h"
#include "shell/LineRing.h"
#include "shell/MessageRing.h"
#include "shell/ScreenText.h"
#include "shell/TextItems.h"
#include "shell/screens/LevelPromptScreen.h"
#include "shell/screens/ScreenCtrls.h"
#include "world/BlastManager.h"
#include "world/Particle.h"

namespace scriptobjectrows {

// The level's events with their first two words.
struct Event {
    int code;
    int first;
    int second;
    bool operator==(const Event&) const = default;
};
std::vector<Event> g_events;
int RecordEvent(int code, int* block) {
    g_events.push_back({code, block ? block[0] : 0, block ? block[1] : 0});
    return 1;
}

constexpr int32_t kGuard = 1;
constexpr int32_t kSecondGuard = 2;
constexpr int32_t kDog = 3;
constexpr int32_t kTruck = 4;
constexpr int32_t kDeadGuard = 5;
constexpr int32_t kProp = 6;
constexpr int32_t kClock = 7;
constexpr int32_t kRealGuard = 8;

// The level's units come from the game's factory, made from the demo statistics on the test's box
// model and active: soldiers from the guard (with face players, so that their faces are seen on
// them, but for one plain guard; one dead), a guard dog and a truck. Records the game's own code
// makes name their statistic (a vehicle's guns, a flock's birds) and go to the factory as they are.
// The level's features (the clock, the prop) are the factory's too, made from their demo records
// as the level's creation records name them. Other objects are plain ones.
CHLO* MakeObject(_HLODEF* def) {
    if (def->StatName[0] != '\0') return NewHLO_callback(def);
    const char* stat = def->Type == HLOT_SOLDIER ? "Guard" : def->Type == HLOT_ANIMAL ? "GuardDog"
                       : def->Type == HLOT_VEHICLE ? "DemoTruck" : nullptr;
    if (stat == nullptr) return new scriptworld::Object(def->Type, def->ID);
    _HLODEF::CopyName(def->StatName, sizeof def->StatName, stat, "stat name");
    def->StatType = def->Type == HLOT_SOLDIER ? STAT_HUMAN : def->Type == HLOT_ANIMAL ? STAT_ANIMAL : STAT_MACHINE;
    if (def->ObjectName[0] == '\0') _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, "Box", "model name");
    def->Priority = 1;
    def->Flags |= HLOF_ACTIVE;
    CHLO* made = NewHLO_callback(def);
    if (CHLOGrunt* soldier = AsGrunt(made)) {
        if (def->ID != kRealGuard) soldier->AddFaceTracks();
        if (def->ID == kDeadGuard) soldier->Life = 0.0f;
    }
    return made;
}

class ScriptObjectRowsTest : public scriptworld::ScriptWorld {
protected:
    void SetUp() override {
        ScriptWorld::SetUp();
        if (HasFatalFailure()) return;
        g_events.clear();
        g_pLevelTable = &levelTable_;
        LoadStatistics();
        if (HasFatalFailure()) return;
        // The demo's clock and crate models and the crate's physics record, as the build makes them.
        for (const char* file : {"Models/Clock.evo", "Models/Crate.evo", "Dynamics/Crate.dyn"}) {
            const std::filesystem::path from = plat::ProgramDirectory() + "/data/" + file;
            std::error_code error;
            std::filesystem::copy_file(from, root_ + "/" + from.filename().string(),
                                       std::filesystem::copy_options::overwrite_existing, error);
            ASSERT_FALSE(error) << from << ": " << error.message();
        }
        RegisterGameHLOKinds();
        objects_.SetFactory(&MakeObject);
        InstallHLOSeams();
        SpeechQueueInit();
        for (const char* name : {"FaceIdleDefault", "FaceTalkDefault", "GuardTalk"}) {
            auto* face = new CTmKeyAnim;
            face->nameHash = CalcHashNoCase(name);
            (keyAnims_.tail ? keyAnims_.tail->next : keyAnims_.head) = face;
            keyAnims_.tail = face;
        }
        g_pTmKeyAnimManager = &keyAnims_;
        g_pRenderDevice = device_.device.get();
        device_.device->SetLights(lights_.get());
        blasts_.SetClock(&clocks_.game);
        ASSERT_EQ(blasts_.Create(&heap_), 1);
        g_pBlastManager = &blasts_;
        g_scriptLevelState.faceTalkTable = nullptr;
    }
    void TearDown() override {
        for (int queue = 0; queue < kSpeechQueueCount; ++queue) game_->SpeechQueueStop(queue);
        g_scriptLevelState.faceTalkTable = nullptr;
        RemoveHLOSeams();
        objects_.PurgeHLOs();
        boidManagerShutDown();
        g_pBlastManager = nullptr;
        blasts_.Forget();
        device_.device->SetLights(nullptr);
        g_pRenderDevice = nullptr;
        g_pTmKeyAnimManager = nullptr;
        ScriptWorld::TearDown();
    }
    // A frame of the game with the speech queues' step.
    void SpeechFrame(uint32_t ms) {
        Frame(ms);
        SpeechQueueUpdate();
    }
    // A feature made by the factory from the demo's feature record of the name, on that record's
    // model, with the instance flags given (the physics flag asks for a body).
    CHLOFeature* AddFeature(int32_t id, const char* stat, const char* model, uint32_t instanceFlags = 0) {
        HLODefLease def;
        def->ID = id;
        _HLODEF::CopyName(def->StatName, sizeof def->StatName, stat, "stat name");
        _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, model, "model name");
        def->StatType = STAT_FEATURE;
        def->InstanceFlags = instanceFlags;
        def->InstanceKind = -1;  // the model's own kind, as the world's reader gives it
        def->Flags |= HLOF_ACTIVE;
        return dynamic_cast<CHLOFeature*>(objects_.CreateHLO(*def));
    }
    CHLO* Add(int32_t id, int32_t type) {
        HLODefLease def;
        def->ID = id;
        def->Type = type;
        std::strcpy(def->ObjectName, "Box");
        return objects_.CreateHLO(*def);
    }
    OwSoundBank* Bank() { return ToScript(&bank_); }
    CTmKeyAnim* Face(int n) const { return keyAnims_.GetAnim(n); }
    bool Speaking(int32_t id) const { return sound_->IsSoundPlaying(objects_.GetHLO(id)->SoundKey) != 0; }
    // The face key animation a soldier plays (null: none).
    CTmKeyAnim* FaceOf(int32_t id) const {
        const CHLOGrunt* soldier = AsGrunt(objects_.GetHLO(id));
        return soldier != nullptr ? soldier->FaceAnim : nullptr;
    }
    uint32_t RegionTimers() const {
        uint32_t count = 0;
        for (uint32_t i = 0; i < pool_.Capacity(); ++i) {
            const TimerRecord* timer = pool_.Slot(i);
            if (timer->state == TIMER_ACTIVE && timer->callback == &CParticleManager::RegionEffectCallback) ++count;
        }
        return count;
    }

    LevelFuncs levelTable_{&scriptworld::NoInit, &scriptworld::NoInit, &RecordEvent, &scriptworld::NoSave,
                           &scriptworld::NoLoad, &scriptworld::NoSize};
    CTmKeyAnimManager keyAnims_;
    CBlastManager blasts_{20};
};

TEST_F(ScriptObjectRowsTest, UnitsSpeakUnderTheirKeysAndSoldiersTalkWithTheirFaces) {
    for (auto [id, type] : {std::pair{kGuard, HLOT_SOLDIER}, {kSecondGuard, HLOT_SOLDIER}, {kDog, HLOT_ANIMAL},
                            {kTruck, HLOT_VEHICLE}, {kDeadGuard, HLOT_SOLDIER}})
        ASSERT_NE(Add(id, type), nullptr);
    // The dog and the truck are the factory's, made from their statistics.
    EXPECT_EQ(objects_.GetHLO(kDog)->Stat, getStatByName("GuardDog", STAT_ANIMAL));
    EXPECT_EQ(objects_.GetHLO(kTruck)->Stat, getStatByName("DemoTruck", STAT_MACHINE));

    // Without a face-talk table a line gets the default talking face, the second key animation.
    game_->UnitSay(kGuard, scriptworld::kBellEvent, Bank(), 600.0f, nullptr);
    EXPECT_TRUE(Speaking(kGuard));
    EXPECT_EQ(FaceOf(kGuard), Face(1));
    // A unit that is still speaking says nothing new and its face does not change.
    game_->UnitSay(kGuard, 2, Bank(), 600.0f, ToScript(Face(2)));
    EXPECT_EQ(FaceOf(kGuard), Face(1));
    // A dog and a vehicle speak without a face; a dead soldier and an unknown id say nothing.
    game_->UnitSpeakFlat(kDog, scriptworld::kBellEvent, Bank(), nullptr);
    game_->UnitSayFlat(kTruck, scriptworld::kBellEvent, Bank(), nullptr);
    game_->UnitSayDefault(kDeadGuard, scriptworld::kBellEvent, Bank(), 600.0f);
    game_->UnitSay(99, scriptworld::kBellEvent, Bank(), 600.0f, nullptr);
    EXPECT_TRUE(Speaking(kDog));
    EXPECT_TRUE(Speaking(kTruck));
    EXPECT_FALSE(Speaking(kDeadGuard));
    EXPECT_EQ(FaceOf(kDeadGuard), nullptr);
    game_->UnitStopSpeech(kGuard);
    EXPECT_FALSE(Speaking(kGuard));
    // The face plays even when the sound is refused (no such event in the bank).
    game_->UnitSay(kSecondGuard, 77, Bank(), 600.0f, ToScript(Face(2)));
    EXPECT_FALSE(Speaking(kSecondGuard));
    EXPECT_EQ(FaceOf(kSecondGuard), Face(2));

    // With a table, an id whose low 16 bits match an entry takes its face whatever its high bits.
    FaceTalkEntry table[] = {{0x4464, "GuardTalk", nullptr}, {7, "NoSuchFace", nullptr}, {-1, nullptr, nullptr}};
    game_->FaceTalkSetTable(table);
    EXPECT_EQ(ToGame(table[0].keyAnim), Face(2));
    const struct {
        int32_t speechId;
        CTmKeyAnim* face;
    } lookups[] = {{0x4464, Face(2)}, {0x70004464, Face(2)}, {0x4465, Face(1)}, {0x10000, Face(1)}};
    for (const auto& c : lookups) EXPECT_EQ(script::FaceForSpeech(c.speechId), c.face) << std::hex << c.speechId;
    // A table whose first id is negative loads nothing; one without its end entry is read no further
    // than the most a level may pass.
    FaceTalkEntry empty[] = {{-5, "GuardTalk", nullptr}, {0x4464, "GuardTalk", nullptr}};
    game_->FaceTalkSetTable(empty);
    EXPECT_EQ(empty[1].keyAnim, nullptr);
    EXPECT_EQ(script::FaceForSpeech(0x4464), Face(1));
    std::vector<FaceTalkEntry> endless(kFaceTalkTableMost, FaceTalkEntry{3, "GuardTalk", nullptr});
    game_->FaceTalkSetTable(endless.data());
    EXPECT_EQ(script::FaceForSpeech(3), Face(2));
    EXPECT_EQ(script::FaceForSpeech(4), Face(1));
}

// A soldier out cold says nothing and makes no face: stunned, groaning on the ground, or knocked
// down into a rag doll; one held in a strangle hold still cries out. Come round, he speaks again.
TEST_F(ScriptObjectRowsTest, AnUnconsciousSoldierSaysNothing) {
    CHLOGrunt* guard = AsGrunt(Add(kGuard, HLOT_SOLDIER));
    ASSERT_NE(guard, nullptr);
    const struct {
        const char* what;
        std::function<void(CHLOGrunt&)> set;
        bool speaks;
    } cases[] = {
        {"stunned", [](CHLOGrunt& g) { g.StunUntil = GameMilliseconds() + 4000; }, false},
        {"groaning", [](CHLOGrunt& g) { g.MovementState = 337; }, false},
        {"getting up", [](CHLOGrunt& g) { g.MovementState = 342; }, false},
        {"knocked down", [](CHLOGrunt& g) { g.GruntFlags |= GRUNTF_KNOCKEDDOWN; }, false},
        {"strangled", [](CHLOGrunt& g) { g.GruntFlags |= GRUNTF_STRANGLED; }, true},
        {"stun over", [](CHLOGrunt& g) { g.StunUntil = GameMilliseconds(); }, true},
    };
    for (const auto& c : cases) {
        game_->UnitStopSpeech(kGuard);
        guard->StunUntil = 0;
        guard->MovementState = 2;
        guard->GruntFlags &= ~(GRUNTF_KNOCKEDDOWN | GRUNTF_STRANGLED);
        guard->FaceAnim = nullptr;
        c.set(*guard);
        game_->UnitSay(kGuard, scriptworld::kBellEvent, Bank(), 600.0f, ToScript(Face(2)));
        EXPECT_EQ(Speaking(kGuard), c.speaks) << c.what;
        EXPECT_EQ(FaceOf(kGuard), c.speaks ? Face(2) : nullptr) << c.what;
    }
}

// The take-item task: the second unit, a soldier, is given task 2 with the item; nothing happens
// unless the item is an inventory item and the taker and the checked unit exist.
TEST_F(ScriptObjectRowsTest, TheTakeItemTaskGivesTheSoldierTheItemAsHisTask) {
    CHLOGrunt* taker = AsGrunt(Add(kGuard, HLOT_SOLDIER));
    ASSERT_NE(taker, nullptr);
    ASSERT_NE(Add(kSecondGuard, HLOT_SOLDIER), nullptr);
    constexpr int32_t kItem = 20;
    CHLO* item = Add(kItem, HLOT_INVENTORY);
    ASSERT_NE(item, nullptr);
    const struct {
        int32_t item, taker, checked;
        bool acts;
    } cases[] = {
        {kItem, kGuard, kSecondGuard, true},  {kSecondGuard, kGuard, kSecondGuard, false}, {99, kGuard, kSecondGuard, false},
        {kItem, 99, kSecondGuard, false},     {kItem, kGuard, 99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.taker << " " << c.checked);
        taker->Task = 0;
        taker->TaskObject = nullptr;
        game_->UnitTakeItemTask(c.item, c.taker, c.checked);
        EXPECT_EQ(taker->Task, c.acts ? 2 : 0);
        EXPECT_EQ(taker->TaskObject, c.acts ? item : nullptr);
    }
}

// A movie event reaches the world through the game's script operations, a level through the
// table: both run the row's one body, so each leaves the same effect.
TEST_F(ScriptObjectRowsTest, AMovieEventAndALevelModuleReachTheSameBodies) {
    CHLO* guard = Add(kGuard, HLOT_SOLDIER);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(guard->Instance, nullptr) << "the factory's soldier stands on the box model";
    CScriptOperations& movie = ScriptOperations();
    _EMITTER* smoke = managers_->emitters.GetEmitter(0);
    struct Case {
        const char* name;
        std::function<void()> reset, viaMovie, viaLevel;
        std::function<std::string()> effect;
    };
    const Case cases[] = {
        {"unit speech",
         [&] { game_->UnitStopSpeech(kGuard), CHLOGrunt::PlayFaceAnim(nullptr, objects_.GetHLO(kGuard)); },
         [&] { movie.UnitSay(kGuard, scriptworld::kBellEvent, &bank_, 600.0f, nullptr); },
         [&] { game_->UnitSay(kGuard, scriptworld::kBellEvent, Bank(), 600.0f, nullptr); },
         [&] { return std::to_string(Speaking(kGuard)) + " face " + std::to_string(FaceOf(kGuard) != nullptr); }},
        {"blast at a waypoint",
         [&] { blasts_.Clear(); },
         [&] { movie.BlastAtWaypoint(1, 300.0f, 50.0f, 3); },
         [&] { game_->BlastAtWaypoint(1, 300.0f, 50.0f, 3); },
         [&] {
             const Blast* blast = blasts_.GetBlast(0);
             return std::to_string(blasts_.GetSerial()) + " " + std::to_string(blast->flags) + " " +
                    std::to_string(blast->position.x);
         }},
        {"light switched off",
         [&] { lights_->SetSwitchedOn(3, 1); },
         [&] { movie.LightSwitchOff(3); },
         [&] { game_->LightSwitchOff(3); },
         [&] { return std::to_string(lights_->IsSwitchedOn(3)); }},
        {"emitter restarted",
         [&] { smoke->flags &= ~EMITF_ACTIVE, smoke->countdown = 77.0f; },
         [&] { movie.EmitterRestart(0); },
         [&] { game_->EmitterRestart(0); },
         [&] { return std::to_string(smoke->flags & EMITF_ACTIVE) + " " + std::to_string(smoke->countdown); }},
        {"model enabled",
         [&] { guard->Instance->Disable(); },
         [&] { movie.HLOEnableModel(kGuard); },
         [&] { game_->HLOEnableModel(kGuard); },
         [&] { return std::to_string(guard->Instance->flags & INSTF_DISABLED); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reset();
        const std::string before = c.effect();
        c.viaMovie();
        const std::string byMovie = c.effect();
        c.reset();
        c.viaLevel();
        EXPECT_EQ(c.effect(), byMovie);
        EXPECT_NE(byMovie, before) << "the row did something";
    }
}

TEST_F(ScriptObjectRowsTest, SpeechQueuesPlayInTurnAndTellTheLevelHowTheyEnded) {
    ASSERT_NE(Add(kGuard, HLOT_SOLDIER), nullptr);
    ASSERT_NE(Add(kSecondGuard, HLOT_SOLDIER), nullptr);
    std::vector<int32_t> queues;
    for (int i = 0; i < kSpeechQueueCount; ++i) queues.push_back(game_->SpeechQueueCreate());
    EXPECT_EQ(queues.front(), 0);
    EXPECT_EQ(queues.back(), kSpeechQueueCount - 1);
    EXPECT_EQ(game_->SpeechQueueCreate(), -1) << "the eleventh: none is free";
    // Indices a level never made change nothing.
    for (int32_t bad : {-1, 100, kSpeechQueueNone}) {
        game_->SpeechQueueAddUnitLine(bad, kGuard, scriptworld::kBellEvent, Bank(), 600.0f, 0, 0);
        game_->SpeechQueuePlay(bad);
        game_->SpeechQueueStop(bad);
    }
    for (int32_t queue : queues) EXPECT_EQ(GetSpeechQueue(queue).lineCount, 0);
    EXPECT_TRUE(g_events.empty());
    for (int32_t queue = 2; queue < kSpeechQueueCount; ++queue) game_->SpeechQueueStop(queue);  // never started
    EXPECT_TRUE(g_events.empty());

    // Queue 0: the two guards in turn, then event 50 {0, 0}.
    game_->SpeechQueueAddUnitLine(0, kGuard, 0x10000 | scriptworld::kBellEvent, Bank(), 600.0f, 0, 1);
    game_->SpeechQueueAddUnitLine(0, kSecondGuard, scriptworld::kBellEvent, Bank(), 600.0f, 0, 0);
    game_->SpeechQueueAddUnitLine(0, 99, scriptworld::kBellEvent, Bank(), 600.0f, 0, 0);
    ASSERT_EQ(GetSpeechQueue(0).lineCount, 2) << "an unknown speaker's line is not added";
    EXPECT_EQ(GetSpeechQueue(0).lines[0].eventId, scriptworld::kBellEvent) << "the speech id's low 16 bits";
    EXPECT_EQ(GetSpeechQueue(0).lines[0].faceAnim, Face(1));
    game_->SpeechQueuePlay(0);
    EXPECT_TRUE(Speaking(kGuard));
    for (int i = 0; i < 40 && g_events.empty(); ++i) SpeechFrame(100);
    EXPECT_EQ(FaceOf(kGuard), Face(1)) << "each guard's face talked";
    EXPECT_EQ(FaceOf(kSecondGuard), Face(1));
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], (Event{EvSpeechQueueEnded::code, 0, 0}));

    // Queue 1: its speaker is stopped mid-line, event 50 {1, 1}.
    game_->SpeechQueueAddUnitLine(1, kSecondGuard, scriptworld::kBellEvent, Bank(), 600.0f, 0, 0);
    game_->SpeechQueuePlay(1);
    SpeechFrame(100);
    game_->UnitStopSpeech(kSecondGuard);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1], (Event{EvSpeechQueueEnded::code, 1, 1}));
    EXPECT_EQ(game_->SpeechQueueCreate(), 0) << "the finished queues are free again";
}

TEST_F(ScriptObjectRowsTest, BlastsTakeTheirKindsFlagsAndSpareTheUnitOnlyForKindFive) {
    CHLO* guard = Add(kGuard, HLOT_SOLDIER);
    ASSERT_NE(guard, nullptr);
    const struct {
        int32_t kind;
        uint32_t flags;
    } kinds[] = {{0, 0x25b0a}, {9, 0x25b0a}, {-3, 0x25b0a}, {1, 0x25b1a}, {2, 0x4080}, {3, 0x61b02},
                 {4, 0x170a},  {5, 0x42},    {6, 0x202},   {7, 0x82908}};
    for (const auto& c : kinds) {
        SCOPED_TRACE(c.kind);
        const int32_t index = game_->BlastAtWaypoint(1, 300.0f, 50.0f, c.kind);
        ASSERT_GE(index, 0);
        const Blast* blast = blasts_.GetBlast(static_cast<uint32_t>(index));
        EXPECT_EQ(blast->flags & ~BLASTF_LIVE, c.flags);
        EXPECT_EQ(blast->position.x, 100.0f) << "at waypoint 1";
        EXPECT_EQ(blast->owner, nullptr);
    }
    EXPECT_EQ(game_->BlastAtWaypoint(50, 300.0f, 50.0f, 1), -1) << "no such waypoint";
    EXPECT_EQ(game_->BlastAtPosition(nullptr, 300.0f, 50.0f, 1), -1);

    // On behalf of a unit: kind 5 spares the unit, other kinds spare nobody; an unknown id sets
    // off nothing.
    for (int32_t kind : {5, 1}) {
        const int32_t index = game_->BlastAtWaypointByUnit(0, kGuard, 300.0f, 50.0f, kind);
        ASSERT_GE(index, 0);
        EXPECT_EQ(blasts_.GetBlast(static_cast<uint32_t>(index))->owner, kind == 5 ? guard : nullptr) << kind;
    }
    const int32_t serial = blasts_.GetSerial();
    EXPECT_EQ(game_->BlastAtWaypointByUnit(0, 99, 300.0f, 50.0f, 5), 0);
    EXPECT_EQ(blasts_.GetSerial(), serial);
    // On the training stage a kind-7 blast is a delayed trail of particles instead.
    const StageRecord* rows = kStageTableDefaults;
    int32_t training = -1;
    for (int32_t row = 0; rows[row].group != -1; ++row)
        if ((rows[row].flags & SF_TRAINING) != 0) training = row;
    ASSERT_GE(training, 0);
    g_stageSequencer.SetStage(training);
    CTimerManager timers(4);
    ASSERT_EQ(timers.allocateStorage(&heap_), 1);
    timers.SetClocks(g_pGameClock, g_pRealClock);
    CTimerManager* const savedTimers = g_pTimerManager;
    g_pTimerManager = &timers;
    EXPECT_EQ(game_->BlastAtWaypointByUnit(1, kGuard, 120.0f, 50.0f, 7), 0);
    g_pTimerManager = savedTimers;
    EXPECT_EQ(blasts_.GetSerial(), serial);
    ASSERT_EQ(timers.Slot(0)->state, TIMER_ACTIVE) << "a trail of particles on the timer pool";
    float spread = 0.0f;
    std::memcpy(&spread, &timers.Slot(0)->extra[0], 4);
    EXPECT_EQ(spread, 120.0f);
    EXPECT_EQ(timers.Slot(0)->callback, &emitExplosionTrailParticle);
    EXPECT_GE(game_->BlastAtWaypointByUnit(1, kGuard, 120.0f, 50.0f, 1), 0) << "other kinds blast as ever";
    EXPECT_EQ(blasts_.GetBlast(static_cast<uint32_t>(game_->BlastAtWaypoint(1, 1.0f, 1.0f, 7)))->flags & ~BLASTF_LIVE,
              0x82908u)
        << "row 175 is not the training stage's exception";
}

TEST_F(ScriptObjectRowsTest, ALevelHoldsALightAtItsOwnColoursAndGivesItBack) {
    const int slot = 3;  // the world's light
    ASSERT_NE(lights_->GetLight(slot)->flags & LIGHT_IN_USE, 0u);
    const LightRecord before = *lights_->GetLight(slot);
    // The level's colour, black ambient, and the glow switch taken away with its answer kept.
    game_->LightSetDiffuse(slot, 0.1f, 0.1f, 0.3f, 0.0f);
    game_->LightSetColour(slot, 0.0f, 0.0f, 0.0f, 12345);
    const int32_t kept = game_->LightSwapSecondSwitch(slot, 0);
    EXPECT_EQ(lights_->GetLight(slot)->deviceDiffuse.blue, 0.3f);
    EXPECT_EQ(lights_->GetLight(slot)->deviceAmbient.red, 0.0f);
    EXPECT_EQ(lights_->GetLight(slot)->flags & LIGHT_GLOW, 0u);
    // Given back: the colours it had, and flag 0x10 as it was; the answer is the device's (0, accepted).
    EXPECT_EQ(game_->LightRestoreColours(slot), plat::GFX_OK);
    EXPECT_EQ(game_->LightSwapSecondSwitch(slot, kept), 0);
    const LightRecord& after = *lights_->GetLight(slot);
    EXPECT_EQ(std::memcmp(&after.deviceDiffuse, &before.deviceDiffuse, sizeof(CColour)), 0);
    EXPECT_EQ(std::memcmp(&after.deviceAmbient, &before.deviceAmbient, sizeof(CColour)), 0);
    EXPECT_EQ(after.flags & LIGHT_GLOW, before.flags & LIGHT_GLOW);
    for (int32_t on : {1, 0}) {
        const uint32_t flags = lights_->GetLight(slot)->flags;
        game_->LightSwapSecondSwitch(slot, game_->LightSwapSecondSwitch(slot, on));
        EXPECT_EQ(lights_->GetLight(slot)->flags, flags) << on;
    }
    // Only the low byte names the light; a light past the set's end is ignored.
    game_->LightSwitchOff(slot);
    game_->LightSetSwitchedOn(0x100 + slot, 1);
    EXPECT_EQ(lights_->IsSwitchedOn(slot), 1);
    game_->LightSetSwitchedOn(0xFF, 0);
    game_->LightSetColour(200, 1.0f, 1.0f, 1.0f, 0);
    EXPECT_EQ(game_->LightRestoreColours(200), 0);
    // The second switch: mode 1 sets it and clears its four levels; mode 0 keeps the levels.
    lights_->GetLight(slot)->glowLevel[2] = 0.5f;
    game_->LightSetSecondSwitch(slot, 0, 40);
    EXPECT_EQ(lights_->GetLight(slot)->glowLevel[2], 0.5f);
    game_->LightSetSecondSwitch(slot, 1, 40);
    EXPECT_NE(lights_->GetLight(slot)->flags & LIGHT_GLOW, 0u);
    EXPECT_EQ(lights_->GetLight(slot)->glowLevel[2], 0.0f);
    EXPECT_EQ(lights_->GetLight(slot)->glowSize, 40.0f);
}

TEST_F(ScriptObjectRowsTest, EmittersParticlesRegionEffectsAndRandomRows) {
    TestParticleRing ring;
    _EMITTER* smoke = managers_->emitters.GetEmitter(0);
    ASSERT_NE(smoke, nullptr);
    CParticle* made = ring->AddParticle(FVEC3{}, 6);
    ASSERT_NE(made, nullptr);
    made->emitterIndex = 0;
    // Stopped without removing: its particle lives on; with removing, it goes.
    game_->EmitterStop(0, 0);
    EXPECT_EQ(smoke->flags & EMITF_ACTIVE, 0u);
    EXPECT_TRUE(made->IsLive());
    game_->EmitterStop(0, 2);
    EXPECT_FALSE(made->IsLive());
    // Restarted by its low byte: active, its life and countdown as loaded, attached to nothing.
    smoke->activeTimeLeft = -1.0f;
    smoke->countdown = 99.0f;
    smoke->attached = reinterpret_cast<CEnvInstance*>(smoke);
    EXPECT_EQ(game_->EmitterRestart(0x300), 1);
    EXPECT_NE(smoke->flags & EMITF_ACTIVE, 0u);
    EXPECT_EQ(smoke->activeTimeLeft, smoke->activeTime);
    EXPECT_EQ(smoke->countdown, smoke->startDelay);
    EXPECT_EQ(smoke->attached, nullptr);
    EXPECT_EQ(game_->EmitterRestart(200), 0) << "past the emitters' array";
    game_->EmitterKeepRunning(0);
    EXPECT_NE(smoke->flags & EMITF_ALWAYS, 0u);

    // A single particle with the level's colour, sizes and life.
    const float at[3] = {1, 2, 3};
    const float velocity[3] = {0, 10, 0};
    EXPECT_EQ(game_->ParticleSpawnAt(at, velocity, 6, 3.0f, 0x80FF0000u, 20.0f, 40.0f, 1500), 1500u);
    const CParticle* spawned = nullptr;
    for (uint32_t i = 0; i < ring->GetCapacity(); ++i)
        if (ring->Particle(i)->IsLive() && ring->Particle(i)->lifetime == 1500) spawned = ring->Particle(i);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->direction.y, 10.0f);
    EXPECT_EQ(spawned->speed, 3.0f);
    EXPECT_NE(spawned->flags & CParticle::FLAG_MOVING, 0u);
    EXPECT_NE(spawned->flags & CParticle::FLAG_COLOUR_SET, 0u);
    EXPECT_EQ(spawned->lifetime, 1500u);
    EXPECT_EQ(game_->ParticleSpawnAt(nullptr, velocity, 6, 3.0f, 0, 1.0f, 1.0f, 10), 0u);

    // The region effect: one timer when a particle is due every 100 ms, three at every 10 ms;
    // nothing for a count below 1 or a life below 200 ms.
    const struct {
        uint32_t lifetime;
        int32_t count;
        uint32_t timers;
    } effects[] = {{1000, 10, 1}, {1000, 100, 3}, {1000, 0, 0}, {1000, -4, 0}, {199, 10, 0}};
    for (const auto& c : effects) {
        const uint32_t before = RegionTimers();
        game_->RegionAddEffect(0, c.lifetime, c.count, 6);
        EXPECT_EQ(RegionTimers() - before, c.timers) << c.lifetime << " " << c.count;
    }

    // The random rows draw from the shared tables; an empty range answers its low end.
    EXPECT_EQ(game_->RandomInt(5, 4), 5);
    EXPECT_EQ(game_->RandomInt(7, 7), 7);
    SeedRandomTables(11);
    const int32_t drawn = game_->RandomInt(-3, 3);
    SeedRandomTables(11);
    EXPECT_EQ(drawn, RandIntRange(-3, 3));
    const float f = game_->RandomFloat(2.0f, 4.0f);
    EXPECT_TRUE(f >= 2.0f && f <= 4.0f);
}

// The prop is the demo's crate with the physics flag: the factory gives it its body from the
// crate's physics record, on a world without ground, where nothing steps it.
TEST_F(ScriptObjectRowsTest, PropsSlideTurnAndTheirBodiesRestOnlyThreeSecondsAfterSwitchingOff) {
    CDynamicsManager dynamics(100);
    CDynamicDataManager records;
    CDynamicsManager* const savedDynamics = g_pDynamicsManager;
    CDynamicDataManager* const savedRecords = g_pDynamicDataManager;
    g_pDynamicsManager = &dynamics;
    g_pDynamicDataManager = &records;
    CHLOFeature* prop = AddFeature(kProp, "Crate", "Crate", CHLOFeature::kPhysicalFlag);
    g_pDynamicDataManager = savedRecords;
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(prop->Instance, nullptr);
    EXPECT_EQ(prop->Stat, getStatByName("Crate", STAT_FEATURE));
    ASSERT_NE(prop->Dynamics, nullptr) << "the factory's crate has its body";
    EXPECT_EQ(prop->HasDynamics, 1);

    // The slide's heading, measured from +z towards +x.
    const struct {
        float dx, dz, heading;
    } slides[] = {{0, -10, kPi}, {0, 10, 0.0f}, {-10, 0, 1.5f * kPi}, {10, 0, 0.5f * kPi},
                  {10, 10, 0.25f * kPi}, {10, -10, 0.75f * kPi}};
    const float start[3] = {100, 0, 100};
    for (const auto& c : slides) {
        const float end[3] = {100 + c.dx, 0, 100 + c.dz};
        game_->FeatureSetSlide(kProp, start, end, 40.0f, 2.0f, Bank(), 0x10001, 3, 1);
        EXPECT_NEAR(prop->TrackAngle, c.heading, 1e-5f) << c.dx << " " << c.dz;
    }
    EXPECT_EQ(prop->PushFlag, 3);
    EXPECT_EQ(prop->ScrapeSound, 1) << "the sound event's low 16 bits";
    EXPECT_EQ(prop->Probe.spheres[0].radius, 40.0f);
    FVEC3 placed;
    prop->Instance->GetPosition(placed);
    EXPECT_EQ(placed.x, 100.0f) << "placed at the start";
    game_->FeatureSetMode(kProp, 9);
    EXPECT_EQ(prop->PushFlag, 9);
    game_->FeatureSetSlide(kGuard, start, start, 1.0f, 0.0f, nullptr, 0, 1, 1);  // no such prop: nothing
    game_->FeatureTurnToWaypoint(kProp, -1, 1000);
    EXPECT_EQ(prop->RotateStartTime, -1);
    game_->FeatureTurnToWaypoint(kProp, 1, 1000);
    EXPECT_EQ(prop->RotateEndTime - prop->RotateStartTime, 1000);

    // Its body: switched off it answers 1 only after 3 s, and only while it is still.
    game_->FeatureDynamicsDisable(kProp);
    EXPECT_NE(prop->Dynamics->GetFlags() & CSimpleDynObject::kFlagStatic, 0u);
    EXPECT_EQ(game_->FeatureDynamicsGetState(kProp), 0);
    clocks_.Step(2900);
    EXPECT_EQ(game_->FeatureDynamicsGetState(kProp), 0) << "not before 3 s";
    clocks_.Step(200);
    EXPECT_EQ(game_->FeatureDynamicsGetState(kProp), 1);
    game_->FeatureDynamicsDisable(kProp);
    EXPECT_EQ(game_->FeatureDynamicsGetState(kProp), 1) << "already off: the time stays";
    game_->FeatureDynamicsEnable(kProp);
    EXPECT_EQ(prop->Dynamics->GetFlags() & CSimpleDynObject::kFlagStatic, 0u);
    const float force[3] = {0, 0, 0};
    const float offset[3] = {0, 0, 0};
    game_->FeatureDynamicsPush(kProp, force, offset);
    plat::PhysBodySetLinearVelocity(prop->Dynamics->GetBody(), plat::PhysVec3{1.0f, 0.0f, 0.0f});
    game_->FeatureDynamicsDisable(kProp);
    clocks_.Step(3100);
    EXPECT_EQ(game_->FeatureDynamicsGetState(kProp), 0) << "moving faster than the rest limit";
    EXPECT_EQ(game_->FeatureDynamicsGetState(kGuard), 0);
    objects_.PurgeHLOs();
    g_pDynamicsManager = savedDynamics;
}

TEST_F(ScriptObjectRowsTest, UnitsThrownShotsFiredAndModelsHandedOver) {
    CHLO* guard = Add(kGuard, HLOT_SOLDIER);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(guard->Instance, nullptr) << "the factory's soldier stands on the box model";
    auto* unit = static_cast<CHLOUnit*>(guard);
    // The side code picks the sideways push; any other code pushes along z only.
    const struct {
        int32_t side;
        float x;
    } knocks[] = {{0, 0.0f}, {1, -300.0f}, {2, 300.0f}, {0x102, 300.0f}, {9, 0.0f}};
    for (const auto& c : knocks) {
        unit->Probe.ClearVelocity();
        Frame(100);
        game_->UnitKnockSideways(kGuard, c.side, 300.0f);
        EXPECT_EQ(unit->Probe.velocity.x, c.x) << c.side;
        EXPECT_EQ(unit->Probe.velocity.z, -5000.0f);
        EXPECT_NE(unit->UnitStateFlags & 0x80000000u, 0u);
        EXPECT_EQ(unit->ThrowTime, GameMilliseconds()) << "the throw is stamped now";
    }
    game_->UnitKnockSideways(kProp, 1, 300.0f);  // nobody: nothing

    // The shot raises the level's own vector by 100 and plays at the raised point.
    float at[3] = {10.0f, 20.0f, 30.0f};
    EXPECT_NE(game_->EffectFireAt(kGuard, 90.0f, 0.0f, at, Bank(), scriptworld::kBellEvent), 0);
    EXPECT_EQ(at[1], 120.0f);
    EXPECT_EQ(at[0], 10.0f);
    EXPECT_EQ(game_->EffectFireAt(99, 0.0f, 0.0f, at, Bank(), scriptworld::kBellEvent), 0);
    EXPECT_EQ(at[1], 120.0f) << "an unknown id changes nothing";

    OwEnvInstance* model = nullptr;
    game_->HLOGetModel(kGuard, &model);
    EXPECT_EQ(ToGame(model), guard->Instance);
    game_->HLOGetModel(kGuard, nullptr);
    OwEnvInstance* untouched = ToScript(reinterpret_cast<CEnvInstance*>(&at));
    game_->HLOGetModel(99, &untouched);
    EXPECT_EQ(ToGame(untouched), reinterpret_cast<CEnvInstance*>(&at));
    // Models enabled and disabled; an id of no object answers 0.
    guard->Instance->Disable();
    EXPECT_EQ(game_->HLOEnableModel(kGuard), 1);
    EXPECT_EQ(guard->Instance->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(game_->HLOEnableModel(kGuard), 0) << "already enabled";
    guard->Instance->Disable();
    EXPECT_EQ(game_->EnvInstanceEnable(ToScript(guard->Instance)), 1);
    EXPECT_EQ(game_->EnvInstanceEnable(ToScript(guard->Instance)), 0) << "already enabled";
    game_->HLODisableModel(kGuard);
    EXPECT_NE(guard->Instance->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(game_->HLOEnableModel(99), 0);
    game_->HLODisableModel(99);
    EXPECT_EQ(game_->UnitRayHitsFlaggedInstance(99, 100.0f), 0);
    unit->MoveMode = 1;
    EXPECT_EQ(game_->UnitRayHitsFlaggedInstance(kGuard, 100.0f), 0) << "standing still";
}

TEST_F(ScriptObjectRowsTest, FlocksAreStartledAndTheStartlerMakesANoiseOnlyWithARadius) {
    ASSERT_NE(Add(kGuard, HLOT_SOLDIER), nullptr);
    // The statistics' bird record, the only one of the feature table while the test runs; the
    // factory makes its birds on the box model.
    FeatureStat bird;
    bird.type = STAT_FEATURE;
    bird.featureType = 8;
    char name[] = "Bird";
    bird.name = name;
    std::snprintf(bird.modelName, sizeof bird.modelName, "Box");
    const StatTable<FeatureStat> saved = g_featureStats;
    g_featureStats = StatTable<FeatureStat>{&bird, 1};
    game_->BoidsPutInRegion(0, 3, 0);
    CBoidBox* flock = findBoidBox(0);
    ASSERT_NE(flock, nullptr);
    EXPECT_EQ(flock->State, 0);
    EXPECT_EQ(flock->BoidCount, 10u) << "at least 10 birds";
    EXPECT_NE(dynamic_cast<CBoid*>(objects_.GetActiveList(0, HLOT_BIRD)), nullptr) << "the factory's birds";
    game_->BoidsPutInRegion(42, 20, 0);
    EXPECT_EQ(findBoidBox(42), nullptr) << "no such region";
    const float from[3] = {50, 0, 50};
    const auto* guard = static_cast<const CHLOUnit*>(objects_.GetHLO(kGuard));
    game_->BoidsStartle(0, from, kGuard, 0.0f);
    EXPECT_EQ(flock->State, 1) << "startled, the flock flies";
    EXPECT_EQ(guard->LastNoiseTime, 0u) << "radius 0: no noise";
    flock->State = 0;
    game_->BoidsStartle(5, from, kGuard, 500.0f);
    EXPECT_EQ(flock->State, 0) << "no flock in that region";
    boidManagerShutDown();
    g_featureStats = saved;
}

// The demo's clock feature, made by the factory: an animated model whose hands are its node
// controllers.
TEST_F(ScriptObjectRowsTest, ClockHandsShowTheTimeAndReadItBack) {
    // The world places hierarchical models as animated instances once the animation link is in.
    InstallAnimInstanceLink();
    struct LinkOut {
        ~LinkOut() { SetAnimatedInstanceLink(nullptr); }
    } linkOut;
    CHLOFeature* clock = AddFeature(kClock, "Clock", "Clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->Stat, getStatByName("Clock", STAT_FEATURE));
    CAnimInstance* model = CAnimInstanceLink::AsAnimated(clock->Instance);
    ASSERT_NE(model, nullptr) << "the clock's model is hierarchical";

    int32_t hours = -1;
    int32_t minutes = -1;
    game_->ClockGetHands(kClock, &hours, &minutes);
    EXPECT_EQ(hours, 0);
    EXPECT_EQ(minutes, 0);
    const struct {
        uint32_t hours, minutes;
        float hourAngle, minuteAngle;
        int32_t readHours, readMinutes;
    } times[] = {{3, 30, -105.0f, -180.0f, 3, 30}, {12, 0, -360.0f, 0.0f, 12, 0}, {23, 59, -719.5f, -354.0f, 11, 59},
                 {0, 0, 0.0f, 0.0f, 0, 0}};
    for (const auto& c : times) {
        SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes);
        game_->ClockSetHands(kClock, c.hours, c.minutes);
        ASSERT_NE(model->simpleAnim, nullptr);
        FVEC3 angles;
        model->simpleAnim->GetAngles(0, angles);
        EXPECT_NEAR(angles.z, c.hourAngle, 1e-3f);
        model->simpleAnim->GetAngles(1, angles);
        EXPECT_NEAR(angles.z, c.minuteAngle, 1e-3f);
        game_->ClockGetHands(kClock, &hours, &minutes);
        EXPECT_EQ(hours, c.readHours);
        EXPECT_EQ(minutes, c.readMinutes);
    }
    EXPECT_EQ(model->simpleAnim->overrides.entries[0].nodeHash, GetNameHash("CLOCK_HOURHAND"));
    EXPECT_EQ(model->simpleAnim->overrides.entries[1].nodeHash, GetNameHash("CLOCK_MINHAND"));
    EXPECT_EQ(model->simpleAnim->overrides.count, 2) << "setting the time again takes no new controllers";

    // Without a model, or for an object that is not a feature, both read 0.
    AddObject(8, HLOT_FEATURE);
    game_->ClockSetHands(8, 3, 30);
    hours = minutes = -1;
    game_->ClockGetHands(8, &hours, &minutes);
    EXPECT_EQ(hours, 0);
    EXPECT_EQ(minutes, 0);
    game_->ClockGetHands(kClock, nullptr, nullptr);
    objects_.PurgeHLOs();
}

TEST_F(ScriptObjectRowsTest, HatsLanguageModesAndTheScriptsMaths) {
    // A hat on a soldier's connector; an empty or unknown name changes nothing.
    CHLO* sentry = AddObject(kGuard, HLOT_SOLDIER);
    animtest::Skeleton figure({{"BIP01", -1, 0, 0, 0, GEOM_MESH3, 0},
                               {"BIP01 HAT CONNECTOR", 0, 0, 180, 0, GEOM_MESH3, OBJF_CONNECTOR}});
    figure.Root()->objectType = OTYPE_TRANSFORMANIM;
    CAnimInstance* model = NewAnimInstance(nullptr, 0);
    model->Create(0, figure.Root(), nullptr, nullptr, FVEC3{}, FVEC3{}, "Sentry");
    CEnvInstance* const own = sentry->Instance;
    sentry->Instance = model;
    const int connector = model->FindConnector(GetNameHash("BIP01 HAT CONNECTOR"));
    ASSERT_GE(connector, 0);
    CEnvObject*& hat = model->connectors[static_cast<size_t>(connector)].attachment;
    game_->UnitSetHat(kGuard, "");
    game_->UnitSetHat(kGuard, "NoSuchHat");
    game_->UnitSetBackpack(kGuard, "Box");  // no backpack connector: no change
    game_->UnitSetHat(99, "Box");
    EXPECT_EQ(hat, nullptr);
    game_->UnitSetHat(kGuard, "Box");
    EXPECT_EQ(hat, env_->FindEnvObject("Box"));
    sentry->Instance = own;
    DeleteAnimInstance(&model);

    // The language mode: the locale keeps any value, the sound manager only 1 to 4.
    const struct {
        int32_t mode, sound;
    } modes[] = {{7, 0}, {3, 3}, {0, 0}, {-1, 0}, {4, 4}};
    for (const auto& c : modes) {
        EXPECT_EQ(game_->SetLanguageSoundMode(c.mode), c.sound) << c.mode;
        EXPECT_EQ(locale_.GetLanguageMode(), c.mode);
        EXPECT_EQ(sound_->GetLanguageMode(), c.sound);
        EXPECT_EQ(game_->GetLanguageMode(), c.mode);
    }

    // A yaw of 90 looks along +x; turning it by the same angle brings it back to +z.
    const float angles[3] = {0, 90, 0};
    float direction[3] = {};
    game_->ScriptAnglesToDirection(angles, direction);
    FVEC3 expected;
    AnglesToDirection(FVEC3{0, 90, 0}, expected);
    EXPECT_NEAR(direction[0], std::sin(90.0f * kDegreesToRadians), 1e-6f);
    EXPECT_NEAR(direction[2], 0.0f, 1e-6f);
    EXPECT_EQ(direction[0], expected.x);
    float back[3] = {};
    game_->VecRotate(direction, 90.0f, back);
    EXPECT_NEAR(back[0], 0.0f, 1e-6f);
    EXPECT_NEAR(back[1], 0.0f, 1e-6f);
    EXPECT_NEAR(back[2], 1.0f, 1e-6f);
    game_->VecRotate(direction, 90.0f, direction);
    EXPECT_NEAR(direction[2], 1.0f, 1e-6f) << "in and out may be one vector";
    game_->ScriptAnglesToDirection(nullptr, back);
    game_->VecRotate(nullptr, 1.0f, back);
    EXPECT_NEAR(game_->ScriptFastSin(kPi / 2.0f), 1.0f, 1e-3f);
    game_->ScriptDebugPrintf("%s %d", "ignored", 1);

    // Face key animations by index: a negative index blends the face out, one past the list is
    // ignored; non-soldiers have no face.
    game_->GruntSetFaceAnimByIndex(kGuard, 2);
    EXPECT_EQ(FaceOf(kGuard), Face(2));
    game_->GruntSetFaceAnimByIndex(kGuard, -1);
    EXPECT_EQ(FaceOf(kGuard), nullptr);
    game_->GruntSetFaceAnimByIndex(kGuard, 3);
    EXPECT_EQ(FaceOf(kGuard), nullptr) << "one past the list is ignored";
    game_->GruntSetFaceAnim(kGuard, ToScript(Face(0)));
    EXPECT_EQ(FaceOf(kGuard), Face(0));
    AddObject(kDog, HLOT_ANIMAL);
    game_->GruntSetFaceAnim(kDog, ToScript(Face(0)));
    game_->GruntSetFaceAnimByIndex(kDog, 1);
}

TEST_F(ScriptObjectRowsTest, TextItemsTheHudsBoxAndTheLevelsWords) {
    // Text items 0..7 take a localised text and a position; other indices change nothing.
    ClearTextItems();
    const struct {
        int32_t item;
        int32_t answer;
    } items[] = {{0, 1}, {7, 1}, {8, 0}, {-1, 0}};
    for (const auto& c : items) {
        EXPECT_EQ(game_->TextSetLocalised(scriptworld::kMessageText, c.item), c.answer) << c.item;
        EXPECT_EQ(game_->TextSetPosition(c.item, 0.25f, 0.5f, 2.0f), c.answer) << c.item;
    }
    EXPECT_EQ(std::u16string(GetTextItem(7)->text), u"Hello");
    EXPECT_EQ(GetTextItem(7)->position.y, 0.5f);
    EXPECT_EQ(GetTextItem(7)->position.w, 1.0f);
    EXPECT_EQ(GetTextItem(3)->text[0], u'\0');
    // Drawn through a screen-text list: the items with a text, at their places.
    CScreenText list(20);
    EXPECT_EQ(AddTextItemsTo(list), 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(std::u16string(list.Item(1).text), u"Hello");
    EXPECT_EQ(list.Item(1).x, 0.25f);
    EXPECT_EQ(list.Item(1).y, 0.5f);
    // A movie's end clears the typed line rings and the message ring with them.
    CScreenText ringTarget(20);
    CLineRing ring(&ringTarget, 0);
    CMessageRing messages(40);
    CLineRing* const savedRing = g_pLineRings[0];
    CMessageRing* const savedMessages = g_pMessageRing;
    g_pLineRings[0] = &ring;
    g_pMessageRing = &messages;
    ring.AddText(u"typed");
    messages.AddMessage(u"said", 0xFFFFFFFFu);
    ASSERT_EQ(messages.MessageCount(), 1);
    game_->MovieEnd(nullptr, nullptr);
    g_pLineRings[0] = savedRing;
    g_pMessageRing = savedMessages;
    EXPECT_EQ(ring.Held(), 0);
    EXPECT_EQ(ring.Visible(), 0);
    EXPECT_EQ(messages.MessageCount(), 0);
    EXPECT_EQ(GetTextItem(7)->text[0], u'\0') << "a movie's end clears them";
    EXPECT_EQ(AddTextItemsTo(list), 0);

    // The level-prompt box opens only when the in-game screen has it.
    EXPECT_EQ(game_->HudOpenBox(), 0);
    auto* prompt = new CGUICustomCtrl;
    prompt->SetId(152697970u);
    HideScreenCtrl(prompt);
    hud_->AddCtrl(prompt);
    EXPECT_EQ(game_->HudOpenBox(), 1);
    EXPECT_TRUE(Visible(prompt));
    // With the level's prompt screen loaded, the box is that screen: it is made current, so that
    // its answer reaches the level.
    auto* promptScreen = new CLevelPromptScreen;
    promptScreen->SetId(152697970u);
    gui_.Screens().AddScreen(promptScreen);
    ASSERT_EQ(gui_.Screens().GetCurrentScreen(), hud_);
    EXPECT_EQ(game_->HudOpenBox(), 1);
    EXPECT_EQ(gui_.Screens().GetCurrentScreen(), promptScreen);
    // Answered, it gives the game its screen back (it does not stay to answer the next ACTION).
    promptScreen->OnEvent(GUI_EVENT_ACTION, nullptr);
    EXPECT_EQ(gui_.Screens().GetCurrentScreen(), hud_);
    EXPECT_EQ(game_->HudOpenBox(), 1);
    promptScreen->OnEvent(GUI_EVENT_CANCEL, nullptr);
    EXPECT_EQ(gui_.Screens().GetCurrentScreen(), hud_);

    // The words levels set for others to read.
    game_->MissionSetFlag(0);
    EXPECT_EQ(mission_.scriptFlag, 0);
    game_->HudSetValue(0);
    EXPECT_EQ(hud_->GetActionBar(), 0);
    game_->SetGlobalValueA(0);
    EXPECT_EQ(g_scriptGameWords.playerActionSwitch, 0);
    game_->SetWorldRendering(0);
    EXPECT_EQ(g_renderOn, 0);
    game_->SetWorldRendering(1);
    g_scriptGameWords = ScriptGameWords{};
}

TEST_F(ScriptObjectRowsTest, TheAnimationTableBindsItsEntriesThroughTheSlotRow) {
    filetest::ReportCatcher reports;
    AnimTableEntry table[4] = {};
    std::strcpy(table[0].slotName, "NO_SUCH_SLOT");
    table[0].fileName = "Idle";
    std::memset(table[1].slotName, 'Q', sizeof table[1].slotName);  // no end in its field
    table[1].fileName = "Walk";
    table[3].fileName = "NeverRead";
    std::strcpy(table[3].slotName, "AFTER_THE_END");
    game_->AnimLoadTable(table);
    EXPECT_TRUE(reports.Contains("Anim 'NO_SUCH_SLOT' slot name not defined in code!"));
    // A name that fills its whole field is reported and skipped, never read past its field.
    EXPECT_TRUE(reports.Contains("slot name of " + std::to_string(kAnimSlotNameSize) + " characters or more is skipped"));
    EXPECT_FALSE(reports.Contains("Anim 'QQQQ"));
    EXPECT_FALSE(reports.Contains("AFTER_THE_END")) << "the table ends at the first empty name";
    game_->AnimLoadTable(nullptr);
}

// A soldier's blend value (the fade his frame runs down) is set at once (other ids: the table below).
TEST_F(ScriptObjectRowsTest, ASoldiersBlendValueIsSetAtOnce) {
    CHLOGrunt* const guard = AsGrunt(Add(kRealGuard, HLOT_SOLDIER));
    ASSERT_NE(guard, nullptr);
    game_->GruntSetBlend(kRealGuard, 1.0f);
    EXPECT_FLOAT_EQ(guard->BlendTimer, 1.0f);
    game_->GruntSetBlend(kRealGuard, 0.0f);
    EXPECT_FLOAT_EQ(guard->BlendTimer, 0.0f);
}

// Every row that looks an object up, handed an id that names nothing and one of another kind (an
// item without a model): nothing is read or written and the row answers its failure value.
TEST_F(ScriptObjectRowsTest, IdsOfNoObjectOrOfAnotherKindDoNothing) {
    constexpr int32_t kItem = 10;
    ASSERT_NE(AddObject(kItem, HLOT_INVENTORY), nullptr);
    float at[3] = {1.0f, 2.0f, 3.0f};
    const float rotation[3] = {0, 0, 1};
    OwEnvInstance* model = nullptr;
    int32_t hours = -1;
    int32_t minutes = -1;
    const std::function<int32_t(int32_t)> rows[] = {
        [&](int32_t id) { return game_->UnitSay(id, 1, Bank(), 600.0f, nullptr), 0; },
        [&](int32_t id) { return game_->UnitSpeakFlat(id, 1, Bank(), nullptr), 0; },
        [&](int32_t id) { return game_->UnitStopSpeech(id), 0; },
        [&](int32_t id) { return game_->HLOEnableModel(id); },
        [&](int32_t id) { return game_->HLODisableModel(id), 0; },
        [&](int32_t id) { return game_->FeatureSetSlide(id, at, at, 1.0f, 0.0f, Bank(), 1, 1, 1), 0; },
        [&](int32_t id) { return game_->FeatureSetMode(id, 4), 0; },
        [&](int32_t id) { return game_->FeatureTurnToWaypoint(id, 0, 100), 0; },
        [&](int32_t id) { return game_->FeatureDynamicsPush(id, at, at), 0; },
        [&](int32_t id) { return game_->FeatureDynamicsEnable(id), 0; },
        [&](int32_t id) { return game_->FeatureDynamicsDisable(id), 0; },
        [&](int32_t id) { return game_->FeatureDynamicsGetState(id); },
        [&](int32_t id) { return game_->VehicleDynamicsEnable(id), 0; },
        [&](int32_t id) { return game_->VehicleDynamicsDisable(id), 0; },
        [&](int32_t id) { return game_->UnitKnockSideways(id, 3, 10.0f), 0; },
        [&](int32_t id) { return game_->UnitRayHitsFlaggedInstance(id, 100.0f); },
        [&](int32_t id) { return game_->HLOGetModel(id, &model), model != nullptr ? 1 : 0; },
        [&](int32_t id) { return game_->EffectFireAt(id, 0.0f, 0.0f, nullptr, Bank(), 1); },
        [&](int32_t id) { return game_->GruntSetFaceAnimByIndex(id, 1), 0; },
        [&](int32_t id) { return game_->GruntSetFaceAnim(id, ToScript(Face(1))), 0; },
        [&](int32_t id) { return game_->GruntSetBlend(id, 1.0f), 0; },
        [&](int32_t id) { return game_->ClockSetHands(id, 3, 30), 0; },
        [&](int32_t id) { return game_->ClockGetHands(id, &hours, &minutes), hours + minutes; },
        [&](int32_t id) { return game_->FeatureSetPartRotation(id, rotation, "CLOCK_HOURHAND"), 0; },
        [&](int32_t id) { return game_->UnitSetHat(id, "Box"), 0; },
        [&](int32_t id) { return game_->UnitSetBackpack(id, "Box"), 0; },
        [&](int32_t id) { return game_->SpeechQueueAddUnitLine(0, id, 1, Bank(), 1.0f, 0, 0), 0; },
    };
    for (int32_t id : {99, -1, kItem}) {
        for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i](id), 0) << "row case " << i << " id " << id;
    }
    // A blast on behalf of an object takes any object, but none for an id of nothing.
    for (int32_t id : {99, -1}) {
        EXPECT_EQ(game_->BlastAtWaypointByUnit(0, id, 100.0f, 1.0f, 5), 0);
        EXPECT_EQ(game_->BlastAtWaypointOnModel(0, id, 100.0f, 1.0f, 0x42), 0);
    }
    EXPECT_EQ(blasts_.GetSerial(), 0);
    EXPECT_EQ(g_events.size(), 0u);
    EXPECT_EQ(at[1], 2.0f);
}

// The low-stance check casts from 180 above a moving soldier, 35 ahead, along z: it answers 1 only
// when the nearest thing met is a flagged (not solid) instance that no unit owns. The ray starts
// inside the soldier's own body; it and the other units are left out of a first cast and brought
// back when that cast would answer 1: the answers and the body's flags must be those of one plain
// cast.
TEST_F(ScriptObjectRowsTest, LowStanceCheckAnswersForTheNearestThingMetWithTheWalkersOwnBodyTakenIntoAccount) {
    CHLO* guard = Add(kGuard, HLOT_SOLDIER);
    CHLO* other = Add(kSecondGuard, HLOT_SOLDIER);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(guard->Instance, nullptr);
    CEnvInstance* zone = env_->FindInstance("yard");
    ASSERT_NE(zone, nullptr);
    guard->AttachToInstance(zone);
    other->AttachToInstance(zone);
    static_cast<CHLOUnit*>(guard)->MoveMode = 2;
    guard->Instance->SetPosition(FVEC3{0, 0, 0}, 1);
    other->Instance->SetPosition(FVEC3{0, 2000, 0}, 1);  // out of the way
    CEnvObject* box = env_->FindEnvObject("Box");
    ASSERT_NE(box, nullptr);
    CEnvInstance* block = env_->CreateInstance("block", box, nullptr, FVEC3{0, 180, 300}, FVEC3{}, 0, 0);
    ASSERT_NE(block, nullptr);
    block->stateFlags |= INSTS_MOVABLE;  // in the zone's moving list, which the cast walks
    zone->AddChild(block);
    // Both soldiers shown and switched on, as the riders are.
    for (CHLO* soldier : {guard, other}) soldier->Instance->flags &= ~(INSTF_HIDDEN | INSTF_DISABLED);
    CEnvInstance* body = guard->Instance;
    const uint32_t bodyFlags = body->flags;
    // The body as a long bar tipped forward across the ray (from below behind to above ahead): the
    // ray starts outside it and meets its near face at about z = 166, before the block's.
    const FVEC3 bar{1, 30, 1};
    const struct Case {
        const char* what;
        uint32_t blockFlags;
        float distance;
        bool otherInFront;  // the second soldier stands between the walker and the block
        bool bodyReaches;   // the walker's own body lies across the ray
        bool bodyOut;       // the walker's body already switched out of collision
        int answer;
    } cases[] = {
        {"a flagged block ahead", INSTF_NOTSOLID, 400.0f, false, false, false, 1},
        {"a plain block ahead", 0, 400.0f, false, false, false, 0},
        {"the flagged block out of reach", INSTF_NOTSOLID, 200.0f, false, false, false, 0},
        {"the ray cast backwards", INSTF_NOTSOLID, -400.0f, false, false, false, 0},
        {"a soldier before the flagged block", INSTF_NOTSOLID, 400.0f, true, false, false, 0},
        {"the walker's own body met first", INSTF_NOTSOLID, 400.0f, false, true, false, 0},
        {"the walker's body out of collision", INSTF_NOTSOLID, 400.0f, false, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        block->flags = c.blockFlags;
        other->Instance->SetPosition(c.otherInFront ? FVEC3{0, 180, 200} : FVEC3{0, 2000, 0}, 1);
        body->scale = c.bodyReaches ? bar : FVEC3{1, 1, 1};
        body->SetRotation(c.bodyReaches ? FVEC3{45, 0, 0} : FVEC3{});
        body->flags = c.bodyOut ? (bodyFlags | INSTF_NOCOLLIDE) : bodyFlags;
        EXPECT_EQ(game_->UnitRayHitsFlaggedInstance(kGuard, c.distance), c.answer);
        EXPECT_EQ(body->flags, c.bodyOut ? (bodyFlags | INSTF_NOCOLLIDE) : bodyFlags) << "the body's flags as they were";
        // Casts made afterwards meet the soldiers again.
        _HITINFO hit;
        env_->CastRayThroughZones(zone, FVEC3{0, 180, 35}, FVEC3{0, 180, 435}, hit, 0x800, nullptr);
        EXPECT_EQ(hit.instance, c.otherInFront ? other->Instance : c.bodyReaches && !c.bodyOut ? body : block);
    }
}

}  // namespace scriptobjectrows
