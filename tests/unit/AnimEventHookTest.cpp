// The level start's animation event hook: every event of every loaded animation gets the game's
// handler, which hands it to the instance's owner (the objects' stand-in records the call).
#include "FileTestSupport.h"

#include "Core/CommandSwitch.h"
#include "Core/ServiceTrace.h"
#include "media/anim/AnimManager.h"
#include "media/anim/AnimPRS.h"
#include "objects/ObjectsStandIn.h"
#include "shell/LevelStart.h"
#include "tools/animwriter/AnimWriter.h"

#include <fstream>
#include <string>

namespace animeventhooktest {

class AnimEventHookTest : public filetest::FileLayerTest {
protected:
    void TearDown() override {
        g_pAnimManager = saved_;
        SetCommandSwitch('q', 0);
        FileLayerTest::TearDown();
    }
    CAnimManager* saved_ = g_pAnimManager;
};

TEST_F(AnimEventHookTest, EveryEventOfEveryLoadedAnimationReachesTheOwnerHandler) {
    SetCommandSwitch('q', 1);
    animwriter::Anim source;
    animwriter::Track track;
    track.name = "BIP01";
    track.frameRate = 30;
    track.keys.resize(30);
    source.tracks.push_back(track);
    source.events = {{1, 0.0f, {-10, 0, 0}}, {1, 0.5f, {10, 0, 0}}};
    for (const char* name : {"Walk", "Run"}) {
        std::ofstream(std::string(name) + ".prs") << animwriter::PrsText(source);
        std::ofstream(std::string(name) + ".aed") << animwriter::AedText(source);
    }
    CAnimManager manager;
    g_pAnimManager = &manager;
    ASSERT_NE(manager.AddAnimation("Walk.prs"), nullptr);
    ASSERT_NE(manager.AddAnimation("Run.prs"), nullptr);

    installAnimEventHook();
    int events = 0;
    for (const CAnim* anim = manager.First(); anim != nullptr; anim = anim->next) {
        for (const AnimEvent* event = anim->events; event != nullptr; event = event->next, ++events) {
            EXPECT_EQ(event->callback, &AnimEventToOwner);
        }
    }
    EXPECT_EQ(events, 4);

    // Fired, the handler hands the event on (here to the objects' stand-in, which names itself).
    ServiceTraceStart();
    AnimEvent* step = manager.First()->events->next;
    step->callback(step, nullptr);
    ServiceTraceStop();
    EXPECT_GE(ServiceTraceFind("AnimEventToOwner 1 0.500 owner 0"), 0);
    EXPECT_NE(StandInsInUse().find("objects"), std::string::npos);

    // Without an animation manager the hook does nothing.
    g_pAnimManager = nullptr;
    installAnimEventHook();
}

}  // namespace animeventhooktest
