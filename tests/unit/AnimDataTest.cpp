// Animation layers: stepping, loops, blends and fades, events, the remap of tracks to nodes and
// the layer's save record.
#include "FileTestSupport.h"

#include "Core/ByteStream.h"
#include "Core/CommandSwitch.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "media/anim/AnimData.h"
#include "media/anim/AnimManager.h"
#include "tools/animwriter/AnimWriter.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// An animation of frameCount frames at fps frames per second (tracks are not needed to step).
std::unique_ptr<CAnim> MakeAnim(int frameCount, float fps, uint32_t hash = 0x1234) {
    auto anim = std::make_unique<CAnim>();
    anim->nameHash = hash;
    anim->frameCount = frameCount;
    anim->frameRate = fps;
    return anim;
}

struct EventLog {
    static std::vector<int>* types;
    static void Record(AnimEvent* event, CAnimInstance*) { types->push_back(event->type); }
};
std::vector<int>* EventLog::types = nullptr;

void AddEvents(CAnim& anim, std::initializer_list<std::pair<int, float>> events) {
    for (const auto& [type, time] : events) {
        AnimEvent e;
        e.type = type;
        e.time = time;
        e.callback = &EventLog::Record;
        anim.AddAnimEvent(e);
    }
}

TEST(AnimDataTest, AdvanceCases) {
    const struct {
        const char* what;
        int frames;
        int32_t loops;
        float startFrame;
        float dt;
        int steps;
        float frame;
        bool playing;
        int result;
    } cases[] = {
        {"loops 0 stops at the last key", 10, 0, 0.0f, 0.5f, 2, 9.0f, false, 0},
        {"the count drops at every step past the end", 10, 1, 0.0f, 0.05f, 19, 9.0f, false, 0},
        {"for ever wraps many lengths in one step", 10, kAnimLoopForever, 0.0f, 3.45f, 1, 4.5f, true, 1},
        {"hold never advances by itself", 10, kAnimLoopHold, 3.0f, 1.0f, 5, 3.0f, true, 1},
        {"one frame stays at 0", 1, kAnimLoopForever, 0.0f, 0.5f, 3, 0.0f, true, 1},
        {"one frame with a count stops playing", 1, 2, 0.0f, 0.5f, 1, 0.0f, false, 1},
        {"no frames ends at frame 0, not -1", 0, 0, 0.0f, 0.5f, 1, 0.0f, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto anim = MakeAnim(c.frames, 10.0f);
        CAnimData layer;
        layer.Play(nullptr, anim.get(), c.loops, 0, 3.0f);
        layer.frame = c.startFrame;
        int result = 1, changed = 0;
        for (int i = 0; i < c.steps; ++i) result = layer.AdvanceBy(c.dt, changed);
        EXPECT_NEAR(layer.frame, c.frame, 1e-4f);
        EXPECT_EQ(layer.IsPlaying(), c.playing);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(changed, c.loops == kAnimLoopHold ? 0 : 1);
    }
}

TEST(AnimDataTest, BlendHoldsTheStartFrameAndFadeOutEndsIdle) {
    auto walk = MakeAnim(30, 30.0f);
    CAnimData layer;
    layer.Play(nullptr, walk.get(), kAnimLoopForever, 0, 3.0f);
    layer.frame = 12.0f;
    layer.PlayFrom(nullptr, walk.get(), kAnimLoopForever, 1000.0f * 30.0f + 5.0f, 1, 3.0f);
    EXPECT_EQ(layer.targetFrame, 17.0f);  // (12 + 30005) wrapped into 30 frames, in one step
    int steps = 0, changed = 0;
    while (layer.IsBlending() && steps < 100) {
        layer.AdvanceBy(1.0f / 60.0f, changed);
        ++steps;
        if (layer.IsBlending()) {
            EXPECT_EQ(layer.targetFrame, 17.0f);
        }
    }
    EXPECT_GE(steps, 20);
    EXPECT_LE(steps, 21);
    EXPECT_NEAR(layer.frame, 17.5f, 1e-4f);  // the step that ends the blend plays on from the start frame

    layer.Play(nullptr, nullptr, kAnimLoopForever, 1, 3.0f);
    EXPECT_TRUE(layer.IsFading());
    int result = 1;
    steps = 0;
    while (result == 1 && steps < 100) {
        changed = 0;
        result = layer.AdvanceBy(1.0f / 60.0f, changed);
        ++steps;
    }
    EXPECT_LE(steps, 21);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(layer.IsPlaying());
    EXPECT_EQ(layer.frame, 0.0f);
    EXPECT_EQ(layer.flags & (ANIMDATA_BLENDING | ANIMDATA_FADING), 0);

    layer.Play(nullptr, nullptr, kAnimLoopForever, 0, 3.0f);  // a stop without a blend is at once
    EXPECT_FALSE(layer.IsPlaying());
}

TEST(AnimDataTest, EventsFireBySecondsOrFramesAndReArmOnWrap) {
    std::vector<int> fired;
    EventLog::types = &fired;
    auto seconds = MakeAnim(10, 10.0f);
    AddEvents(*seconds, {{1, 0.25f}, {2, 0.5f}});
    CAnimData layer;
    layer.Play(nullptr, seconds.get(), kAnimLoopForever, 0, 3.0f);
    int changed = 0;
    layer.AdvanceBy(0.3f, changed);  // frame 3: 0.3 s
    layer.FireEvents(nullptr);
    EXPECT_EQ(fired, (std::vector<int>{1}));
    layer.AdvanceBy(2.5f, changed);  // frame 28 wraps twice to 8: events re-armed
    layer.FireEvents(nullptr);
    EXPECT_EQ(fired, (std::vector<int>{1, 1, 2}));

    // Held by the owner: the frame it sets decides; events timed in frames.
    fired.clear();
    auto frames = MakeAnim(10, 10.0f);
    frames->eventsInSeconds = 0;
    AddEvents(*frames, {{5, 3.0f}, {6, 7.0f}});
    CAnimData held;
    held.Play(nullptr, frames.get(), kAnimLoopHold, 0, 3.0f);
    held.AdvanceBy(5.0f, changed);
    held.FireEvents(nullptr);
    EXPECT_TRUE(fired.empty());
    held.frame = 4.0f;
    held.FireEvents(nullptr);
    held.frame = 9.0f;
    held.FireEvents(nullptr);
    EXPECT_EQ(fired, (std::vector<int>{5, 6}));
    held.frame = 1.0f;  // back below the last check: the list starts again
    held.FireEvents(nullptr);
    held.frame = 3.0f;
    held.FireEvents(nullptr);
    EXPECT_EQ(fired, (std::vector<int>{5, 6, 5}));

    // While a movie holds the game's events back the due ones pass unheard, and they do not all
    // sound together once it lets them go again.
    g_AnimEventsEnabled = 0;
    held.frame = 9.0f;
    held.FireEvents(nullptr);
    g_AnimEventsEnabled = 1;
    held.FireEvents(nullptr);
    EXPECT_EQ(fired, (std::vector<int>{5, 6, 5}));
    EventLog::types = nullptr;
}

TEST(AnimDataTest, RemapFindsShuffledTracksByNodeIndex) {
    // Nodes A B C D in list order with node indices 0..3; tracks C A X B.
    CEnvObject nodes[4];
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        nodes[i].nodeHash = CalcHash(names[i]);
        nodes[i].nodeIndex = i;
        nodes[i].nextNode = i < 3 ? &nodes[i + 1] : nullptr;
    }
    CAnim anim;
    for (const char* name : {"C", "A", "X", "B"}) {
        CPRSAnim track;
        track.nameHash = CalcHash(name);
        anim.tracks.push_back(track);
    }
    anim.trackCount = 4;
    CAnimData layer;
    layer.BuildRemap(nodes, 4, &anim);
    EXPECT_EQ(layer.GetTrack(0), 1);
    EXPECT_EQ(layer.GetTrack(1), 3);
    EXPECT_EQ(layer.GetTrack(2), 0);
    EXPECT_EQ(layer.GetTrack(3), 255);
    EXPECT_EQ(layer.GetTrack(4), 255);
    EXPECT_EQ(layer.GetTrack(-1), 255);

    // Node indices past 255 keep their own entries.
    nodes[3].nodeIndex = 299;
    nodes[3].nodeHash = CalcHash("X");
    layer.BuildRemap(nodes, 300, &anim);
    EXPECT_EQ(layer.RemapSize(), 300);
    EXPECT_EQ(layer.GetTrack(299), 2);
    EXPECT_EQ(layer.GetTrack(299 % 256), 255);

    // Beyond 255 tracks a byte cannot name the track: those drive nothing (reported).
    CAnim wide;
    for (int t = 0; t < 300; ++t) {
        CPRSAnim track;
        track.nameHash = CalcHash(("T" + std::to_string(t)).c_str());
        wide.tracks.push_back(track);
    }
    wide.trackCount = 300;
    nodes[0].nodeHash = CalcHash("T254");
    nodes[1].nodeHash = CalcHash("T260");
    filetest::ReportCatcher reports;
    layer.BuildRemap(nodes, 300, &wide);
    EXPECT_EQ(layer.GetTrack(0), 254);
    EXPECT_EQ(layer.GetTrack(1), 255);
    EXPECT_TRUE(reports.Contains("only the first 255"));
}

class AnimDataSaveTest : public filetest::FileLayerTest {};

TEST_F(AnimDataSaveTest, RoundTripAndBadRecords) {
    SetCommandSwitch('q', 1);
    animwriter::Anim source;
    animwriter::Track track;
    track.name = "Bip01";
    track.frameRate = 15;
    track.keys.resize(20);
    source.tracks.push_back(track);
    const std::string text = animwriter::PrsText(source);
    std::ofstream("Walk.prs") << text;
    CAnimManager manager;
    g_pAnimManager = &manager;
    CAnim* walk = manager.AddAnimation("Walk.prs");
    ASSERT_NE(walk, nullptr);

    CAnimData layer;
    layer.Play(nullptr, walk, 3, 1, 2.5f);
    layer.targetFrame = 6.0f;
    layer.frame = 0.25f;
    layer.prevEventTime = 0.125f;
    ByteWriter out;
    EXPECT_EQ(layer.Save(out), kAnimDataSaveBytes);
    std::vector<uint8_t> record = out.Buffer();
    EXPECT_EQ(LoadLE32(record.data()), CalcHash("ANIMDATA_SAVE"));
    EXPECT_EQ(LoadLE32(record.data() + 4), CalcHash("Walk"));
    EXPECT_EQ(record[36], ANIMDATA_BLENDING | ANIMDATA_PLAYING);
    EXPECT_EQ(record[37] | record[38] | record[39], 0);

    CAnimData restored;
    ByteReader in(record.data(), record.size());
    EXPECT_EQ(restored.Load(in), kAnimDataSaveBytes);
    EXPECT_EQ(restored.anim, walk);
    EXPECT_EQ(restored.speed, 15.0f);
    EXPECT_EQ(restored.targetFrame, 6.0f);
    EXPECT_EQ(restored.frame, 0.25f);
    EXPECT_EQ(restored.loops, 3);
    EXPECT_EQ(restored.blendRate, 2.5f);
    EXPECT_EQ(restored.prevEventTime, 0.125f);
    EXPECT_EQ(restored.flags, ANIMDATA_BLENDING | ANIMDATA_PLAYING);

    // An animation that is not loaded: the fields come back without it.
    manager.Flush();
    CAnimData unknown;
    ByteReader again(record.data(), record.size());
    unknown.Load(again);
    EXPECT_EQ(unknown.anim, nullptr);
    EXPECT_EQ(unknown.loops, 3);

    // A wrong tag: reported, idle, and the read still moves 40 bytes.
    record[0] ^= 0xFF;
    record.resize(record.size() + 4, 0xAB);
    filetest::ReportCatcher reports;
    CAnimData bad;
    bad.Play(nullptr, nullptr, 0, 1, 3.0f);
    ByteReader wrong(record.data(), record.size());
    EXPECT_EQ(bad.Load(wrong), kAnimDataSaveBytes);
    EXPECT_FALSE(bad.IsPlaying());
    EXPECT_EQ(bad.loops, 0);
    EXPECT_TRUE(reports.Contains("wrong tag"));

    // No animation: everything after the tag is zero.
    CAnimData idle;
    ByteWriter empty;
    idle.Save(empty);
    EXPECT_EQ(std::vector<uint8_t>(empty.Buffer().begin() + 4, empty.Buffer().end()), std::vector<uint8_t>(36, 0));
    g_pAnimManager = nullptr;
    ClearCommandSwitch('q');
}

}  // namespace
