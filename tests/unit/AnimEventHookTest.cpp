// The level start's animation event hook: every event of every loaded animation gets the game's
// handler, which hands it to the instance's owning object (its animation-event operation).
#include "FileTestSupport.h"

#include "Core/CommandSwitch.h"
#include "media/anim/AnimManager.h"
#include "media/anim/AnimPRS.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLO.h"
#include "objects/HLOSeams.h"
#include "shell/LevelStart.h"
#include "tools/animwriter/AnimWriter.h"

#include <fstream>
#include <string>
#include <vector>

namespace animeventhooktest {

// An object that keeps the events its instance hands it.
class ListeningObject : public CHLO {
public:
    ListeningObject() : CHLO(HLOT_FEATURE, 0, 7) {}
    void OnAnimEvent(AnimEvent* event) override { heard.push_back(event); }
    std::vector<AnimEvent*> heard;
};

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

    // Fired, the handler hands the event to the instance's owner; an instance without one, or
    // no instance, hands it to nobody.
    AnimEvent* step = manager.First()->events->next;
    ListeningObject owner;
    CAnimInstance instance;
    step->callback(step, &instance);
    step->callback(step, nullptr);
    instance.owner = &owner;
    step->callback(step, &instance);
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0], step);
    instance.owner = nullptr;

    // Without an animation manager the hook does nothing.
    g_pAnimManager = nullptr;
    installAnimEventHook();
}

}  // namespace animeventhooktest
