// The demo level started headless through the game's own frame, with its game objects, for the
// tests of the objects in the running game: the level's events are recorded by a table put in
// front of the module's, and frames are stepped by a fixed time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Hash.h"
#include "Core/Input.h"
#include "ai/Behaviour.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "objects/Unit.h"
#include "objects/HLOVehicle.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"

namespace demoobjects {

struct LevelEvent {
    int code;
    std::vector<int32_t> words;
};

class DemoObjectsTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void SetUp() override {
        DemoLevelWindowTest::SetUp();
        if (IsSkipped()) return;
        UseLevelFolder();
        SetBehaviourFactory(BrainFactory());
        StartGame();
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    }
    void TearDown() override {
        DemoLevelWindowTest::TearDown();
        SetBehaviourFactory(nullptr);
        Events().clear();
    }

    // Starts (or starts again) the demo level through the frame; true when it runs. The level's
    // events are recorded from then on.
    bool StartDemoLevel() {
        StartNamedLevel();
        if (g_gameState != GS_INGAME) return false;
        Module() = g_pLevelTable;
        Recording() = *g_pLevelTable;
        Recording().LevelOnEvent = &Record;
        g_pLevelTable = &Recording();
        return true;
    }
    // The objects' tests drive their units by hand: their brains' behaviours never want the unit
    // (as before the behaviours were built). A fixture whose units think answers its own factory.
    virtual BehaviourFactory BrainFactory() const { return &CreateInertBehaviour; }
    static void Frames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    // The level's script sends the yard's sentry round his patrol on its first frame: a test that
    // takes him over by hand lets that frame run first, and one that wants him still stops him.
    static void RunTheLevelsFirstFrame() { Frames(1); }
    static void StopTheSentry(CHLOUnit* sentry) {
        RunTheLevelsFirstFrame();
        sentry->SetAction(1, HOLD_POSITION);
    }

    static CHLO* Find(const char* name) { return g_pHLOManager->FindByScriptName(CalcHashNoCase(name)); }
    static FVEC3 At(const CHLO* o) {
        FVEC3 p;
        o->GetPosition(&p);
        return p;
    }
    // Stands the object at the point facing the yaw.
    static void Place(CHLO* o, const FVEC3& at, float yaw) {
        o->SetPosition(&at, 1);
        const FVEC3 r{0.0f, yaw, 0.0f};
        o->SetRotation(&r);
    }
    template <class Kind>
    static Kind* FindAs(const char* name) {
        return static_cast<Kind*>(Find(name));
    }
    // A vehicle of a fixed kind (its statistics and model named alike) made at the place.
    // A vehicle of the stat's kind made from a record, naming the key item given (none without).
    static CHLOVehicle* MakeFixed(const char* stat, const FVEC3& at, int32_t player, const char* key = nullptr) {
        HLODefLease def;
        _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, stat, "model name");
        _HLODEF::CopyName(def->StatName, sizeof def->StatName, stat, "stat name");
        def->StatType = STAT_MACHINE;
        def->Type = HLOT_VEHICLE;
        def->Position = at;
        def->Player = player;
        def->Flags = HLOF_ACTIVE;
        def->ID = -1;
        def->StartWaypoint = -1;
        def->InstanceKind = -1;  // the model's own kind, as a level's record gives it
        if (key != nullptr) {
            def->TriggerNameCount = 1;
            _HLODEF::CopyName(def->TriggerNames[0], sizeof def->TriggerNames[0], key, "key name");
        }
        return dynamic_cast<CHLOVehicle*>(g_pHLOManager->CreateHLO(*def));
    }
    // The events of one code recorded so far.
    static std::vector<LevelEvent> EventsOf(int code) {
        std::vector<LevelEvent> found;
        for (const LevelEvent& e : Events())
            if (e.code == code) found.push_back(e);
        return found;
    }
    static std::vector<LevelEvent>& Events() {
        static std::vector<LevelEvent> events;
        return events;
    }

private:
    static LevelFuncs*& Module() {
        static LevelFuncs* module = nullptr;
        return module;
    }
    static LevelFuncs& Recording() {
        static LevelFuncs recording{};
        return recording;
    }
    static int Record(int code, int* block) {
        const int words = GetLevelEventInfo(code).wordCount;
        Events().push_back(LevelEvent{code, std::vector<int32_t>(block, block + words)});
        return Module() != nullptr && Module()->LevelOnEvent != nullptr ? Module()->LevelOnEvent(code, block) : 0;
    }

};

}  // namespace demoobjects
