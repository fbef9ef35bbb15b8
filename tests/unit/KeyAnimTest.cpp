// Key animations: the axis conversion, the ".kan" reader against files made by the format
// writer (including cut and lying files), the manager's loading by name and language folder,
// and the track players' timeline.
#include "FileTestSupport.h"

#include "Core/Hash.h"
#include "Core/Matrix.h"
#include "Core/RandomTables.h"
#include "media/anim/NodeOverrideList.h"
#include "media/anim/TmController.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/anim/TmTrackPlayer.h"
#include "tools/kanwriter/KanWriter.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace keyanimtest {


// Used for values computed through timeline arithmetic, so the tolerance is ten times looser than
// the one for quaternions below.
void ExpectVec(const FVEC3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation. The expected value must come out with the same sign as the one under test.
void ExpectQuat(const FQUAT& a, const FQUAT& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}

// Two tracks: a head turn over two influences, and a repeating jaw track with a skipped key.
kanwriter::Anim TwoTrackAnim() {
    // Returned by value, so a test may change its copy before handing it to the writer. The offset
    // sums in the lying-counts test depend on this layout, with the head track first and its two
    // counts side by side.
    kanwriter::Anim anim;
    kanwriter::Track head;
    head.flags = 0;
    head.nameHash = 0xABCD;
    head.influences = {CalcHash("BIP01 HEAD"), CalcHash("BIP01 NECK")};
    // The rotation bit is not set here, yet the test that reads this track back expects it in the
    // key's flags. The envelope values all differ, so two swapped slots would show up: slots 0, 1,
    // 3 and 4 come back as fade-in end, fade-out start, fade-in deceleration and fade-out
    // acceleration.
    kanwriter::Key turn;
    turn.flags = TMKEY_AXIS_ZXY | TMKEY_NEGATE_Y;
    turn.envelope[0] = 0.25f;
    turn.envelope[1] = 0.75f;
    turn.envelope[2] = 0.1f;
    turn.envelope[3] = 0.2f;
    turn.envelope[4] = 0.3f;
    turn.envelope[5] = 0.4f;
    turn.startTime = 0.5f;
    turn.duration = 2.0f;
    turn.angles[0] = 10.0f;
    turn.angles[1] = 20.0f;
    turn.angles[2] = 30.0f;
    // Only one component each of position and scale is set. The reader test expects (1, 0, 0) and
    // (1, 1, 2), which are not reordered although the key carries the z, x, y order: the axis
    // flags act on the angles alone.
    turn.position[0] = 1.0f;
    turn.scale[2] = 2.0f;
    head.keys = {turn};
    kanwriter::Track jaw;
    jaw.flags = TMTRACK_REPEAT;
    jaw.delayMin = 0.5f;
    jaw.delayMax = 1.5f;
    jaw.nameHash = 0x1234;
    jaw.influences = {CalcHash("BIP01 JAW")};
    kanwriter::Key open;
    // A skipped key is still stored: the reader test counts it among the jaw's two keys. Leaving
    // it out is up to the player at run time.
    open.flags = TMKEY_POSITION | TMKEY_SKIPPED;
    kanwriter::Key close;
    close.flags = TMKEY_POSITION;
    close.startTime = 1.0f;
    jaw.keys = {open, close};
    anim.tracks = {head, jaw};
    return anim;
}

// Reads an image into a fresh key animation; the result of ReadImage.
int ReadInto(CTmKeyAnim& anim, const std::vector<uint8_t>& image) {
    return anim.ReadImage(image.data(), image.size());
}

}  // namespace keyanimtest

// The input (1, 2, 3) makes each output digit name the component it came from. Signs are applied
// to the source axes before the reordering: y, z, x order with x and z negated turns (1, 2, 3)
// into (-1, 2, -3) and then into (2, -3, -1).
TEST(KeyAnimAxes, EveryOrderWithAndWithoutNegations) {
    struct Row {
        uint32_t flags;
        FVEC3 out;
    };
    const Row rows[] = {
        {0, {1, 2, 3}},
        {TMKEY_AXIS_XZY, {1, 3, 2}},
        {TMKEY_AXIS_YXZ, {2, 1, 3}},
        {TMKEY_AXIS_YZX, {2, 3, 1}},
        {TMKEY_AXIS_ZXY, {3, 1, 2}},
        {TMKEY_AXIS_ZYX, {3, 2, 1}},
        {TMKEY_NEGATE_XZ, {-1, 2, -3}},
        {TMKEY_NEGATE_Y, {1, -2, 3}},
        {TMKEY_NEGATE_XZ | TMKEY_NEGATE_Y, {-1, -2, -3}},
        {TMKEY_AXIS_XZY | TMKEY_NEGATE_XZ, {-1, -3, 2}},
        {TMKEY_AXIS_YXZ | TMKEY_NEGATE_Y, {-2, 1, 3}},
        {TMKEY_AXIS_YZX | TMKEY_NEGATE_XZ, {2, -3, -1}},
        {TMKEY_AXIS_ZXY | TMKEY_NEGATE_Y, {3, 1, -2}},
        {TMKEY_AXIS_ZYX | TMKEY_NEGATE_XZ | TMKEY_NEGATE_Y, {-3, -2, -1}},
        // The first order flag in the order tested wins.
        {TMKEY_AXIS_ZYX | TMKEY_AXIS_YXZ, {2, 1, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        const FVEC3 out = TmConvertAxes(FVEC3{1, 2, 3}, row.flags);
        keyanimtest::ExpectVec(out, row.out.x, row.out.y, row.out.z);
    }
}

TEST(KeyAnimFile, ReadsTracksInfluencesAndKeysInFileOrder) {
    CTmKeyAnim anim;
    // The result is 1 when the image was accepted and 0 when it was refused. The checks on counts
    // and pointers use ASSERT because the lines after them follow those pointers.
    ASSERT_EQ(keyanimtest::ReadInto(anim, kanwriter::KanImage(keyanimtest::TwoTrackAnim())), 1);
    ASSERT_EQ(anim.trackCount, 2);
    const CTmKeyTrack* head = anim.firstTrack;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->nameHash, 0xABCDu);
    ASSERT_EQ(head->influenceCount, 2);
    EXPECT_EQ(head->influences[0], CalcHash("BIP01 HEAD"));
    EXPECT_EQ(head->influences[1], CalcHash("BIP01 NECK"));
    ASSERT_EQ(head->keyCount, 1);
    const CTmKey* turn = head->firstKey;
    // The order and sign bits stay in the flags after reading, although the angles have already
    // been converted into the stored rotation.
    EXPECT_EQ(turn->flags, TMKEY_AXIS_ZXY | TMKEY_NEGATE_Y | TMKEY_ROTATION);
    EXPECT_FLOAT_EQ(turn->envelope.GetFadeInEnd(), 0.25f);
    EXPECT_FLOAT_EQ(turn->envelope.GetFadeOutStart(), 0.75f);
    EXPECT_FLOAT_EQ(turn->envelope.GetFadeInDeceleration(), 0.2f);
    EXPECT_FLOAT_EQ(turn->envelope.GetFadeOutAcceleration(), 0.3f);
    EXPECT_FLOAT_EQ(turn->startTime, 0.5f);
    EXPECT_FLOAT_EQ(turn->duration, 2.0f);
    // (10, 20, 30) with y negated, then ordered (z, x, y): (30, 10, -20).
    FQUAT expected;
    QuaternionFromAngles(expected, FVEC3{30.0f, 10.0f, -20.0f});
    keyanimtest::ExpectQuat(turn->rotation, expected);
    keyanimtest::ExpectVec(turn->position, 1, 0, 0);
    keyanimtest::ExpectVec(turn->scale, 1, 1, 2);

    const CTmKeyTrack* jaw = head->next;
    ASSERT_NE(jaw, nullptr);
    // The track list is singly linked with a tail pointer, so with two tracks the head's next and
    // lastTrack must be the same object.
    EXPECT_EQ(jaw, anim.lastTrack);
    EXPECT_EQ(jaw->flags, TMTRACK_REPEAT);
    EXPECT_FLOAT_EQ(jaw->delayMin, 0.5f);
    EXPECT_FLOAT_EQ(jaw->delayMax, 1.5f);
    ASSERT_EQ(jaw->keyCount, 2);
    EXPECT_EQ(jaw->firstKey->flags & TMKEY_SKIPPED, TMKEY_SKIPPED);
    EXPECT_EQ(jaw->firstKey->next, jaw->lastKey);
    EXPECT_FLOAT_EQ(jaw->lastKey->startTime, 1.0f);
}

// Tries each length from 0 up to one byte short of the whole image. The full length is left out
// because that image is valid and would be accepted.
TEST(KeyAnimFile, CutAtEveryOffsetIsRefused) {
    const std::vector<uint8_t> image = kanwriter::KanImage(keyanimtest::TwoTrackAnim());
    filetest::ReportCatcher reports;
    for (size_t size = 0; size < image.size(); ++size) {
        CTmKeyAnim anim;
        // Each prefix gets a buffer of its own, so a read past the cut leaves the vector instead
        // of landing unnoticed in the rest of the full image. At size 0 data() may be null, so the
        // reader must cope with a null pointer and no bytes.
        const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(keyanimtest::ReadInto(anim, cut), 0) << "cut at " << size;
    }
}

TEST(KeyAnimFile, LyingCountsAreRefusedBeforeAllocating) {
    struct Row {
        const char* what;
        // The three values replace the track, key and influence counts in that order; -1 marks a
        // count that is written truthfully.
        kanwriter::Lies lies;
    };
    const Row rows[] = {
        {"track count beyond the file", {0x7fffffff, -1, -1}},
        {"key count beyond the file", {-1, 0x10000000, -1}},
        {"influence count beyond the file", {-1, -1, 0x7ffffff0}},
        {"three tracks for two", {3, -1, -1}},
    };
    const kanwriter::Anim source = keyanimtest::TwoTrackAnim();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        filetest::ReportCatcher reports;
        CTmKeyAnim anim;
        EXPECT_EQ(keyanimtest::ReadInto(anim, kanwriter::KanImage(source, row.lies)), 0);
    }
    // Negative counts (the writer's lies cannot be negative): the high byte of each count set.
    const size_t kTrackCountAt = 8 + 68, kKeyCountAt = 8 + 72 + 8 + 80, kInfluenceCountAt = kKeyCountAt + 4;
    // Declared outside the loop, so the check after it covers the reports of all three passes
    // together.
    filetest::ReportCatcher reports;
    for (size_t offset : {kTrackCountAt, kKeyCountAt, kInfluenceCountAt}) {
        SCOPED_TRACE(offset);
        // A new image for each pass keeps the other two counts correct, so a refusal can only come
        // from the one that was damaged.
        std::vector<uint8_t> image = kanwriter::KanImage(source);
        // Counts are little-endian, so the byte at offset 3 holds the sign bit. The track count 2,
        // for example, becomes 0x80000002, which is negative as a signed 32-bit number.
        image[offset + 3] = 0x80;
        CTmKeyAnim anim;
        EXPECT_EQ(keyanimtest::ReadInto(anim, image), 0);
    }
    EXPECT_TRUE(reports.Contains("cannot fit"));
}

TEST(KeyAnimFile, NonFiniteKeysAreDroppedAndExtraInfluencesReported) {
    kanwriter::Anim source = keyanimtest::TwoTrackAnim();
    source.tracks[0].influences.push_back(CalcHash("BIP01 SPINE"));
    // One key has a NaN angle and one an infinite scale; both fall under the same "not a number"
    // report, hence the count of 2. The valid key comes last, which shows that reading goes on
    // after a dropped key and that the survivor becomes the first in the list.
    kanwriter::Key bad;
    bad.angles[1] = std::numeric_limits<float>::quiet_NaN();
    kanwriter::Key infinite;
    infinite.scale[2] = std::numeric_limits<float>::infinity();
    kanwriter::Key good;
    good.startTime = 3.0f;
    source.tracks[0].keys = {bad, infinite, good};
    filetest::ReportCatcher reports;
    CTmKeyAnim anim;
    ASSERT_EQ(keyanimtest::ReadInto(anim, kanwriter::KanImage(source)), 1);
    EXPECT_EQ(reports.Count("not a number"), 2u);
    EXPECT_TRUE(reports.Contains("only the first 2"));
    ASSERT_EQ(anim.firstTrack->keyCount, 1);
    EXPECT_FLOAT_EQ(anim.firstTrack->firstKey->startTime, 3.0f);

    // The player binds the first two influences only.
    CNodeOverrideList overrides;
    CTmTrackPlayer player;
    player.SetTarget(nullptr, &overrides);
    player.SetKeyTrack(anim.firstTrack);
    EXPECT_EQ(player.influenceCount, 2);
    EXPECT_EQ(overrides.count, 2);
}

// ---- The manager ----

class KeyAnimManagerTest : public filetest::FileLayerTest {
protected:
    // The start time of the head's key serves as a marker: reading it back from a loaded animation
    // tells which of the files was opened.
    static void WriteKan(const std::string& path, float startTime) {
        kanwriter::Anim anim = keyanimtest::TwoTrackAnim();
        anim.tracks[0].keys[0].startTime = startTime;
        filetest::WriteBytes(path, kanwriter::KanImage(anim));
    }
};

TEST_F(KeyAnimManagerTest, LoadsOnceByNameWithLanguageFallback) {
    WriteKan("Data/Characters/KeyAnims/Blink.kan", 1.0f);
    WriteKan("Data/Characters/KeyAnims/English/Talk.kan", 2.0f);
    WriteKan("Data/Characters/KeyAnims/French/Nod.kan", 3.0f);
    CTmKeyAnimManager manager;
    CTmKeyAnim* blink = manager.LoadAnim("Blink");
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->nameHash, CalcHashNoCase("blink"));
    // The extension and the case of the name make no difference to the lookup, and getting the
    // same pointer back shows that no second copy was loaded.
    EXPECT_EQ(manager.LoadAnim("blink.kan"), blink);
    EXPECT_EQ(manager.LoadAnim("BLINK"), blink);

    // Only in the current language's folder (English when no locale is made).
    CTmKeyAnim* talk = manager.LoadAnim("Talk");
    ASSERT_NE(talk, nullptr);
    EXPECT_FLOAT_EQ(talk->firstTrack->firstKey->startTime, 2.0f);
    // Indices follow the order of loading, and an index outside the list gives null instead of
    // failing.
    EXPECT_EQ(manager.GetAnim(0), blink);
    EXPECT_EQ(manager.GetAnim(1), talk);
    EXPECT_EQ(manager.GetAnim(2), nullptr);
    EXPECT_EQ(manager.GetAnim(-1), nullptr);
    EXPECT_EQ(manager.FindAnim(CalcHashNoCase("TALK")), talk);

    // Another language's folder, or no folder at all: null, and nothing is appended.
    EXPECT_EQ(manager.LoadAnim("Nod"), nullptr);
    EXPECT_EQ(manager.LoadAnim("Missing"), nullptr);
    EXPECT_EQ(manager.GetAnim(2), nullptr);

    // A damaged file is reported and not kept.
    filetest::WriteBytes("Data/Characters/KeyAnims/Cut.kan", std::vector<uint8_t>(40, 0));
    filetest::ReportCatcher reports;
    // Forty bytes end before the track count, which sits at offset 76 in a written image, so this
    // file is too short to hold even that. The report has to name the animation.
    EXPECT_EQ(manager.LoadAnim("Cut"), nullptr);
    EXPECT_TRUE(reports.Contains("Cut"));

    // Empties both ways of finding an animation, by index and by hash. The blink and talk pointers
    // are not used after this point.
    manager.Purge();
    EXPECT_EQ(manager.GetAnim(0), nullptr);
    EXPECT_EQ(manager.FindAnim(CalcHashNoCase("Blink")), nullptr);
}

// ---- The players' timeline ----

namespace keyanimtest {

// A key moving position x to target over the duration with a straight-line envelope.
std::unique_ptr<CTmKey> LineKey(float start, float duration, float target, uint32_t extraFlags = 0) {
    // With the fade-in ending at 1 and the fade-out starting at 1, the whole duration is one rise
    // with no fall, and zero easing keeps it linear. A target of 10 over one second therefore
    // gives 5 after half a second.
    auto key = std::make_unique<CTmKey>();
    key->flags = TMKEY_POSITION | extraFlags;
    key->envelope.SetFadeInEnd(1.0f);
    key->envelope.SetFadeOutStart(1.0f);
    key->envelope.SetFadeInEase(0.0f, 0.0f);
    key->envelope.SetFadeOutEase(0.0f, 0.0f);
    key->startTime = start;
    key->duration = duration;
    key->position = FVEC3{target, 0.0f, 0.0f};
    return key;
}

// A track over one node whose keys are owned by the test.
struct TrackFixture {
    // The default negative minimum delay means that a repeating track restarts without a pause.
    explicit TrackFixture(uint32_t flags, float delayMin = -1.0f, float delayMax = 0.0f) {
        track.flags = flags;
        track.delayMin = delayMin;
        track.delayMax = delayMax;
        track.influenceCount = 1;
        track.influences = new uint32_t[1]{CalcHash("BIP01 JAW")};
    }
    // Members are destroyed in reverse order, so the keys go before the track. Without clearing
    // the pointers here, the track would be left pointing at freed keys while it is destroyed.
    ~TrackFixture() {
        // The keys belong to the fixture's list, not to the track.
        track.firstKey = nullptr;
        track.lastKey = nullptr;
    }
    void Add(std::unique_ptr<CTmKey> key) {
        // The raw pointer must be taken before the move, which leaves key empty. It stays valid
        // when the vector grows, because only the unique_ptrs are moved and not the keys
        // themselves.
        track.AppendKey(key.get());
        keys.push_back(std::move(key));
    }
    CTmKeyTrack track;
    std::vector<std::unique_ptr<CTmKey>> keys;
};

struct Step {
    uint32_t clock;
    float x;            // the position written into the override entry
    uint32_t flagsSet;  // player flag bits expected set (0: none checked)
    uint32_t stateSet;  // player state bits expected set
    // Player state bits expected to be unset; 0 checks none.
    uint32_t stateClear;
};

// The steps build on each other: the player keeps its state between them, so the clocks must
// ascend, and a later call continues where the previous one stopped. Clocks are in milliseconds,
// while key times are in seconds. Flags are compared through their masks, so other bits may be set
// without failing a step.
void RunSteps(CTmController& controller, CTmTrackPlayer& player, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.clock);
        controller.Update(step.clock);
        // Read after the update, which writes the matrix; _41 is its x translation. The entry is
        // found through the player's own index for its first influence, not by assuming a position
        // in the list.
        const CNodeOverride& entry = controller.overrides.entries[player.listIndices[0]];
        EXPECT_EQ(entry.active, 1);
        EXPECT_NEAR(entry.matrix._41, step.x, 1e-4f);
        EXPECT_EQ(player.flags & step.flagsSet, step.flagsSet);
        EXPECT_EQ(player.state & step.stateSet, step.stateSet);
        EXPECT_EQ(player.state & step.stateClear, 0u);
    }
}

// The target list is set before the key track, because binding the track claims an entry in that
// list for each influence. The player keeps pointing at the track, so callers declare the fixture
// before the controller and the track outlives the player.
CTmTrackPlayer& BoundPlayer(CTmController& controller, CTmKeyTrack& track) {
    CTmTrackPlayer* player = controller.AddTrack("Jaw");
    player->SetTarget(nullptr, &controller.overrides);
    player->SetKeyTrack(&track);
    return *player;
}

}  // namespace keyanimtest

TEST(KeyAnimPlayer, KeysApplyInTimeAndHoldOrRestartWhenDone) {
    using keyanimtest::Step;
    // A key at 0 applies on the first update after Start; beyond its duration it holds.
    {
        keyanimtest::TrackFixture fixture(0);
        fixture.Add(keyanimtest::LineKey(0.0f, 1.0f, 10.0f));
        CTmController controller;
        CTmTrackPlayer& player = keyanimtest::BoundPlayer(controller, fixture.track);
        controller.Start(1000);
        // Completion takes two updates to settle. At 2500 the key is past its end and is marked
        // completed; the finished state is only required at the next update, 2600, and the 2500
        // row leaves it unchecked.
        keyanimtest::RunSteps(controller, player,
                              {{1000, 0.0f, TMPLAY_POSITION, 0, TMSTATE_FINISHED},
                               {1500, 5.0f, 0, 0, TMSTATE_FINISHED},
                               {2500, 10.0f, TMPLAY_COMPLETED, 0, 0},
                               {2600, 10.0f, TMPLAY_COMPLETED, TMSTATE_FINISHED, 0}});
        EXPECT_EQ(player.currentKey, fixture.keys[0].get());

        // Reset eases back to rest over its duration (plain rise: halfway is half).
        player.Reset(3000, 2.0f);
        // The reset starts at clock 3000 and lasts 2 seconds, so 4000 is halfway from 10 to 0, and
        // 5100 lies past the end. Resetting also has to clear the finished state reached at 2600.
        keyanimtest::RunSteps(controller, player,
                              {{3000, 10.0f, 0, 0, TMSTATE_FINISHED},
                               {4000, 5.0f, 0, 0, TMSTATE_FINISHED},
                               {5100, 0.0f, TMPLAY_COMPLETED, 0, 0}});
    }
    // Key flag 0x10: past its end the transition starts again from rest.
    {
        keyanimtest::TrackFixture fixture(0);
        fixture.Add(keyanimtest::LineKey(0.0f, 1.0f, 10.0f, TMKEY_RESTART));
        CTmController controller;
        CTmTrackPlayer& player = keyanimtest::BoundPlayer(controller, fixture.track);
        controller.Start(0);
        // The new run counts from the update that noticed the end, not from the end itself. At
        // 1200 x is back at 0, where counting from 1000 would give 2; at 1700, half a second
        // later, it is 5.
        keyanimtest::RunSteps(controller, player, {{0, 0.0f, TMPLAY_HOLD, 0, 0}, {1200, 0.0f, 0, 0, 0}, {1700, 5.0f, 0, 0, 0}});
        EXPECT_EQ(player.flags & TMPLAY_COMPLETED, 0u);
    }
    // Keys marked 0x8000 are never applied; a key of duration 0 completes at once.
    {
        keyanimtest::TrackFixture fixture(0);
        // The target 99 would show at once if a skipped key were applied. One stands before the
        // real key and one after it, so the search must pass over both, and the track must still
        // finish with the last one unplayed.
        fixture.Add(keyanimtest::LineKey(0.0f, 1.0f, 99.0f, TMKEY_SKIPPED));
        fixture.Add(keyanimtest::LineKey(0.0f, 0.0f, 10.0f));
        fixture.Add(keyanimtest::LineKey(0.5f, 1.0f, 99.0f, TMKEY_SKIPPED));
        CTmController controller;
        CTmTrackPlayer& player = keyanimtest::BoundPlayer(controller, fixture.track);
        controller.Start(0);
        keyanimtest::RunSteps(controller, player, {{0, 10.0f, TMPLAY_COMPLETED, 0, 0}, {2000, 10.0f, 0, TMSTATE_FINISHED, 0}});
        EXPECT_EQ(player.currentKey, fixture.keys[1].get());
        // With a duration of 0, dividing the elapsed time by the duration would be 0 / 0 at clock
        // 0 and put a NaN into the matrix.
        EXPECT_TRUE(std::isfinite(controller.overrides.entries[0].matrix._41));
    }
}

TEST(KeyAnimPlayer, AFallingEaseTakesRestAsItsFrom) {
    keyanimtest::TrackFixture fixture(0);
    fixture.Add(keyanimtest::LineKey(0.0f, 1.0f, 10.0f));
    // Up and back: rises to 1 at the middle, falls to 0 at the end.
    std::unique_ptr<CTmKey> peak = keyanimtest::LineKey(1.5f, 1.0f, 20.0f);
    // The rise ends where the fall begins, so the peak lasts a single instant. The key starts at
    // 1.5 s on a track started at 1000, which puts its start at clock 2500 and its peak at 3000.
    peak->envelope.SetFadeInEnd(0.5f);
    peak->envelope.SetFadeOutStart(0.5f);
    fixture.Add(std::move(peak));
    CTmController controller;
    CTmTrackPlayer& player = keyanimtest::BoundPlayer(controller, fixture.track);
    controller.Start(1000);
    // At 3250 the key is at 0.75 of its duration and the envelope has fallen to (1 - 0.75) / 0.5 =
    // 0.5. Falling towards the previous key's 10 would give 15; falling towards rest gives 10.
    keyanimtest::RunSteps(controller, player,
                          {{1000, 0.0f, 0, 0, 0},
                           {2200, 10.0f, TMPLAY_COMPLETED, 0, 0},
                           {2500, 10.0f, 0, 0, 0},    // the peak key starts from 10
                           {2750, 15.0f, 0, 0, 0},    // rising: 10 + (20 - 10) x 0.5
                           {3000, 20.0f, 0, 0, 0},
                           {3250, 10.0f, 0, 0, 0}});  // falling: 0 + 20 x 0.5, not 15
}

TEST(KeyAnimPlayer, RepeatsAfterARandomPauseOrAtOnce) {
    struct Row {
        float delayMin, delayMax;
    };
    // In the first row the negative minimum turns the pause off, whatever the maximum of 5 says.
    // The second draws a pause between 0.5 and 1.5 seconds.
    for (const Row row : {Row{-1.0f, 5.0f}, Row{0.5f, 1.5f}}) {
        SCOPED_TRACE(row.delayMin);
        keyanimtest::TrackFixture fixture(TMTRACK_REPEAT, row.delayMin, row.delayMax);
        fixture.Add(keyanimtest::LineKey(0.0f, 1.0f, 10.0f));
        CTmController controller;
        CTmTrackPlayer& player = keyanimtest::BoundPlayer(controller, fixture.track);
        controller.Start(1000);
        controller.Update(1000);
        controller.Update(2200);  // completed
        // Seeding just before the restart makes the pause the first number drawn. Seeding with 7
        // again further down lets the test draw the same number and compare it exactly.
        SeedRandomTables(7);
        controller.Update(2300);  // restarts
        // After the restart no key is playing and the first one is waiting again; trackStart, in
        // seconds, is the moment from which key times count.
        EXPECT_EQ(player.currentKey, nullptr);
        EXPECT_EQ(player.nextKey, fixture.keys[0].get());
        EXPECT_EQ(player.state & TMSTATE_FINISHED, 0u);
        if (row.delayMin < 0.0f) {
            EXPECT_FLOAT_EQ(player.trackStart, 2.3f);
        } else {
            EXPECT_GE(player.trackStart, 2.3f + row.delayMin - 1e-4f);
            EXPECT_LE(player.trackStart, 2.3f + row.delayMax + 1e-4f);
            SeedRandomTables(7);
            EXPECT_FLOAT_EQ(player.trackStart, 2.3f + RandFloatRange(row.delayMin, row.delayMax));
            // No key is due during the pause.
            controller.Update(static_cast<uint32_t>((2.3f + row.delayMin) * 1000.0f) - 10);
            EXPECT_EQ(player.currentKey, nullptr);
        }
        // The conversion to milliseconds truncates and could land just before the start; the extra
        // millisecond makes sure that the key at 0 is due.
        controller.Update(static_cast<uint32_t>(player.trackStart * 1000.0f) + 1);
        EXPECT_EQ(player.currentKey, fixture.keys[0].get());
    }
}

TEST(KeyAnimPlayer, DisabledTrackBindsNothingAndDirectControlsReapply) {
    keyanimtest::TrackFixture fixture(TMTRACK_DISABLED);
    fixture.Add(keyanimtest::LineKey(0.0f, 1.0f, 10.0f));
    CTmController controller;
    CTmTrackPlayer& player = keyanimtest::BoundPlayer(controller, fixture.track);
    // A disabled track takes no entry in the override list, so its player has nothing to write to
    // and stays without a key when updated.
    EXPECT_EQ(controller.overrides.count, 0);
    EXPECT_EQ(player.influenceCount, 0);
    controller.Start(0);
    controller.Update(100);
    EXPECT_EQ(player.currentKey, nullptr);

    CTmTrackPlayer* head = controller.AddControlTrack("HEAD_CONTROL");
    EXPECT_EQ(head->nameHash, CalcHashNoCase("head_control"));
    EXPECT_EQ(controller.firstTrack->next, head);
    EXPECT_EQ(controller.lastTrack, head);
    // A control track has no key track to bind from, so the steps are done by hand: the list, then
    // the number of influences, then the entry for each one. The disabled track claimed nothing,
    // so the entry added here is the first, which is why entries[0] is read below.
    head->SetTarget(nullptr, &controller.overrides);
    head->SetInfluenceCount(1);
    head->SetInfluence(0, controller.overrides.Add(), CalcHash("BIP01 HEAD"));
    // Both passes update at the same clock, so the second only succeeds if a new rotation is
    // applied even though no time has passed.
    for (float yaw : {30.0f, -45.0f}) {
        head->SetRotation(FVEC3{0.0f, yaw, 0.0f}, 0);
        controller.Update(200);
        FQUAT q;
        QuaternionFromAngles(q, FVEC3{0.0f, yaw, 0.0f});
        _MATRIX expected;
        expected.FromQuaternion(q);
        const CNodeOverride& entry = controller.overrides.entries[0];
        EXPECT_EQ(entry.nodeHash, CalcHash("BIP01 HEAD"));
        EXPECT_EQ(entry.active, 1);
        // In a turn about y these two elements carry the sine with opposite signs, so going from
        // 30 to -45 degrees flips both, and a matrix left over from the first pass would not
        // match.
        EXPECT_NEAR(entry.matrix._13, expected._13, 1e-5f);
        EXPECT_NEAR(entry.matrix._31, expected._31, 1e-5f);
    }
}

TEST(KeyAnimPlayer, RebindingReusesEntriesAndAFullListIsReported) {
    keyanimtest::TrackFixture fixture(0);
    CTmController controller;
    CTmTrackPlayer& player = keyanimtest::BoundPlayer(controller, fixture.track);
    // Binding the same track again must find the entry already held for that node; adding a new
    // one each time would fill the list after enough rebinds.
    player.SetKeyTrack(&fixture.track);
    player.SetKeyTrack(&fixture.track);
    EXPECT_EQ(controller.overrides.count, 1);

    // Starts at 1 because the jaw already holds one entry, so the loop fills the list exactly to
    // its limit.
    for (int i = 1; i < CNodeOverrideList::kMaxEntries; ++i) controller.overrides.Add();
    keyanimtest::TrackFixture other(0);
    // A node not yet in the list, so the late player needs an entry of its own and cannot share
    // the jaw's.
    other.track.influences[0] = CalcHash("BIP01 TONGUE");
    filetest::ReportCatcher reports;
    CTmTrackPlayer* late = controller.AddTrack("Late");
    late->SetTarget(nullptr, &controller.overrides);
    late->SetKeyTrack(&other.track);
    // When no entry can be had, the influence is left out of the player's count, so it holds no
    // index into the list that was never assigned.
    EXPECT_EQ(late->influenceCount, 0);
    EXPECT_EQ(controller.overrides.count, CNodeOverrideList::kMaxEntries);
    EXPECT_FALSE(reports.lines.empty());
}
