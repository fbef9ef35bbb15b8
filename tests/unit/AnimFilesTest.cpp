// The animation files: the text, its cache and the event list, read through the file layer as
// the game reads them, and the registry that shares them.
#include "FileTestSupport.h"

#include "Core/CommandSwitch.h"
#include "media/anim/AnimManager.h"
#include "tools/animwriter/AnimWriter.h"

#include <cstring>
#include <functional>

namespace {

using filetest::ReportCatcher;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, which create_directories would reject with an
    // error.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read back at once.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The sample is uneven on purpose: its tracks have 2, 3 and 4 keys at rates 30, 29 and 28, so a
// test can tell which track a whole-animation value came from. Tests that quote its numbers depend
// on them staying as they are.
animwriter::Anim ThreeTrackAnim() {
    animwriter::Anim anim;
    anim.version = 3;
    animwriter::Bounds b0;
    b0.minimum[0] = -10.0f; b0.minimum[1] = 0.0f; b0.minimum[2] = -5.5f;
    b0.maximum[0] = 10.0f; b0.maximum[1] = 180.25f; b0.maximum[2] = 5.5f;
    b0.centre[1] = 90.0f; b0.radius = 95.0f;
    animwriter::Bounds b1 = b0;
    b1.maximum[0] = 0.5f;  // a half extent below 1 is kept as 1
    anim.bounds = {b0, b1};
    const char* names[] = {"Bip01", "Bip01 Pelvis", "Bip01 R Hand Connector"};
    for (int t = 0; t < 3; ++t) {
        animwriter::Track track;
        track.name = names[t];
        track.frameRate = 30 - t;
        for (int k = 0; k < 2 + t; ++k) {
            animwriter::Key key;
            key.position[0] = 1.5f * k + t;
            key.position[2] = -0.125f * k;
            key.scale[1] = 1.0f + 0.25f * t;
            key.rotation[1] = 0.375f * k;  // values the text holds exactly
            key.rotation[3] = 0.9375f;
            track.keys.push_back(key);
        }
        anim.tracks.push_back(track);
    }
    // With 0 here the event times 4 and 9.5 count frames, not seconds.
    anim.eventsInSeconds = 0;
    anim.events = {{1, 4.0f, {1.0f, 2.0f, 3.0f}}, {7, 9.5f, {}}};
    return anim;
}

// The stem carries folder and base name without an extension. Leaving the event file out lets a
// test read an animation that has none.
void WriteAnim(const std::string& stem, const animwriter::Anim& anim, bool withEvents) {
    const std::string prs = animwriter::PrsText(anim);
    WriteBytes(stem + ".prs", std::vector<uint8_t>(prs.begin(), prs.end()));
    if (withEvents) {
        const std::string aed = animwriter::AedText(anim);
        WriteBytes(stem + ".aed", std::vector<uint8_t>(aed.begin(), aed.end()));
    }
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Counts are asserted before the arrays behind them are walked, since indexing past a shorter one
// would be invalid. A failed ASSERT leaves only this helper; the calling test runs on.
void ExpectSameAnim(const CAnim& a, const CAnim& b) {
    EXPECT_EQ(a.nameHash, b.nameHash);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.frameCount, b.frameCount);
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_EQ(a.eventsInSeconds, b.eventsInSeconds);
    ASSERT_EQ(a.trackCount, b.trackCount);
    for (int t = 0; t < a.trackCount; ++t) {
        const CPRSAnim& x = a.tracks[t];
        const CPRSAnim& y = b.tracks[t];
        EXPECT_EQ(x.nameHash, y.nameHash);
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(x.frameRate, y.frameRate);
        ASSERT_EQ(x.keyCount, y.keyCount);
        // Keys are compared as raw bytes, so text and cache must agree to the last bit, not just
        // closely.
        EXPECT_EQ(0, std::memcmp(x.keys.data(), y.keys.data(), sizeof(PRSKey) * x.keyCount)) << "track " << t;
    }
    ASSERT_EQ(a.boundsCount, b.boundsCount);
    EXPECT_EQ(0, std::memcmp(a.bounds.data(), b.bounds.data(), sizeof(BoundRecord) * a.bounds.size()));
    ASSERT_EQ(a.eventCount, b.eventCount);
    // The walk ends with the shorter list, which is why the event counts had to match first.
    for (const AnimEvent *x = a.events, *y = b.events; x != nullptr && y != nullptr; x = x->next, y = y->next) {
        EXPECT_EQ(x->type, y->type);
        EXPECT_EQ(x->time, y->time);
        EXPECT_EQ(x->position.x, y->position.x);
        EXPECT_EQ(x->position.z, y->position.z);
    }
}

class AnimFilesTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        SetCommandSwitch('q', 1);  // no cache writing unless a test asks for it
    }
    void TearDown() override {
        // The switches outlive a test, so both are cleared here, including the 'r' that only one
        // test sets.
        ClearCommandSwitch('q');
        ClearCommandSwitch('r');
        FileLayerTest::TearDown();
    }
};

TEST_F(AnimFilesTest, TextAndWrittenCacheLoadTheSameAnimation) {
    const animwriter::Anim source = ThreeTrackAnim();
    WriteAnim("Walk", source, true);
    // The cache goes into another folder, yet both animations must get the same name hash, because
    // it is made from the base name alone.
    WriteBytes("cache/Walk.prb", animwriter::PrbBytes(source));

    CAnim text;
    ASSERT_EQ(text.Read("Walk.prs"), 1);
    CAnim cache;
    ASSERT_EQ(cache.ReadCache("cache\\Walk.prb"), 1);
    ExpectSameAnim(text, cache);

    EXPECT_EQ(text.nameHash, CalcHash("Walk"));
    // The longest track has 4 keys, and that sets the frame count.
    EXPECT_EQ(text.frameCount, 4);
    EXPECT_EQ(text.frameRate, 30.0f);
    // The file says "Bip01", so the hash does not depend on case.
    EXPECT_EQ(text.tracks[0].nameHash, CalcHash("BIP01"));
    EXPECT_EQ(text.tracks[1].flags, PRSANIM_RETAINED);
    // Of the sample's names only this one contains "Connector", and it gains a flag the pelvis
    // track lacks.
    EXPECT_EQ(text.tracks[2].flags, PRSANIM_RETAINED | PRSANIM_CONNECTOR);
    // Half of the distance from -10 to 0.5 is 5.25; for y, half of 180.25 is 90.125.
    EXPECT_EQ(text.bounds[1].halfExtents.x, 5.25f);
    EXPECT_EQ(text.bounds[1].halfExtents.y, 90.125f);
    EXPECT_EQ(text.bounds[0].sphere.radius, 95.0f);
    ASSERT_NE(text.events, nullptr);
    EXPECT_EQ(text.events->position.y, 2.0f);
    EXPECT_EQ(text.events->next->type, 7);
    // The game's own cache image of the text is the writer's, byte for byte.
    EXPECT_EQ(text.CacheImage(), animwriter::PrbBytes(source));
}

TEST_F(AnimFilesTest, EmptyAnimationsAndMissingEvents) {
    animwriter::Anim empty;
    WriteAnim("Empty", empty, false);
    CAnim none;
    // No event file was written for this one, and the read must still succeed.
    ASSERT_EQ(none.Read("Empty.prs"), 1);
    EXPECT_EQ(none.trackCount, 0);
    EXPECT_EQ(none.frameCount, 0);
    EXPECT_EQ(none.boundsCount, 0);
    EXPECT_EQ(none.events, nullptr);

    animwriter::Anim quiet = ThreeTrackAnim();
    quiet.events.clear();
    WriteBytes("Quiet.prb", animwriter::PrbBytes(quiet));
    CAnim cached;
    ASSERT_EQ(cached.ReadCache("Quiet.prb"), 1);
    EXPECT_EQ(cached.events, nullptr);
    EXPECT_EQ(cached.eventCount, 0);
}

TEST_F(AnimFilesTest, ManagerSharesOneAnimationPerBaseName) {
    WriteAnim("a/Idle", ThreeTrackAnim(), false);
    // The second file has the same base name but no tracks, so the track count below shows which
    // of the two the manager kept.
    WriteAnim("b/Idle", animwriter::Anim{}, false);
    CAnimManager manager;
    CAnim* first = manager.AddAnimation("a\\Idle.prs");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.AddAnimation("b\\Idle.prs"), first);
    EXPECT_EQ(first->trackCount, 3);
    EXPECT_EQ(manager.FindAnim(CalcHash("Idle")), first);
    // A failed read must leave no entry behind, so the count stays at 1.
    EXPECT_EQ(manager.AddAnimation("Missing.prs"), nullptr);
    EXPECT_EQ(manager.Count(), 1);

    // This animation lives on the stack and was never registered; the manager must leave it and
    // its own list alone.
    CAnim stranger;
    manager.RemoveAnimation(&stranger);
    EXPECT_EQ(manager.Count(), 1);

    WriteAnim("Run", ThreeTrackAnim(), true);
    CAnim* run = manager.AddAnimation("Run.prs");
    ASSERT_NE(run, nullptr);
    int calls = 0;
    // The callback is a plain function pointer, so the lambda can capture nothing and reaches the
    // local counter through this static.
    static int* s_calls = nullptr;
    s_calls = &calls;
    manager.SetEventCallback([](AnimEvent*, CAnimInstance*) { ++*s_calls; });
    for (AnimEvent* e = run->events; e != nullptr; e = e->next) e->callback(e, nullptr);
    // Idle was written without events, so the two calls are Run's.
    EXPECT_EQ(calls, 2);

    // The pointer must not be used after this; only the hash is looked up from here on.
    manager.RemoveAnimation(first);
    EXPECT_EQ(manager.Count(), 1);
    EXPECT_EQ(manager.FindAnim(CalcHash("Idle")), nullptr);
    manager.Flush();
    EXPECT_EQ(manager.Count(), 0);
}

// A cache that fails a check is refused before anything is made, and the text is read instead.
TEST_F(AnimFilesTest, HostileCachesAreRefusedAndTheTextRead) {
    const animwriter::Anim source = ThreeTrackAnim();
    const std::vector<uint8_t> good = animwriter::PrbBytes(source);
    // The track offset table follows a 32-byte header, two bounds records of 160 bytes and two
    // events of 40, so it starts at 432. A change to the sample's bounds or events must be carried
    // over here.
    const size_t table = 32 + 160 * 2 + 40 * 2;
    // The bytes come in by value, so every case damages its own copy and the good image stays
    // whole. The value is stored lowest byte first.
    auto patch32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    // The first table entry is the position of the first track's record, whose key count sits 8
    // bytes in.
    const uint32_t firstTrack = LoadLE32(&good[table]);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"negative track count", patch32(good, 4, 0xFFFFFFFFu)},
        {"huge bounds count", patch32(good, 8, 0x7FFFFFFFu)},
        {"negative event count", patch32(good, 12, 0x80000000u)},
        {"negative frame count", patch32(good, 16, 0xFFFFFFF0u)},
        {"track offset inside the header", patch32(good, table, 8)},
        {"track offset inside the offset table", patch32(good, table, static_cast<uint32_t>(table))},
        {"track offset past the end", patch32(good, table + 4, static_cast<uint32_t>(good.size()))},
        {"key count beyond the file", [&] {
             std::vector<uint8_t> bytes = good;
             // Two bytes of 0xFF turn a count of 2 into 65535 keys, far more than the file holds.
             bytes[firstTrack + 8] = 0xFF;
             bytes[firstTrack + 9] = 0xFF;
             return bytes;
         }()},
    };
    ReportCatcher quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAnim anim;
        // A refusal must leave the object as empty as a new one, with no half-filled arrays.
        EXPECT_EQ(anim.ParseCache(c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(anim.trackCount, 0);
        EXPECT_TRUE(anim.tracks.empty());
        EXPECT_TRUE(anim.bounds.empty());
        EXPECT_EQ(anim.events, nullptr);
    }
    // Every shorter length, 0 included, must fail: each byte of the image is needed, and the
    // parser has to go by the size it is given, as the full data still lies behind the cut.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        CAnim anim;
        ASSERT_EQ(anim.ParseCache(good.data(), cut), 0) << "cut at " << cut;
        EXPECT_TRUE(anim.tracks.empty());
    }

    // Through the read: with the cache option the lying cache is reported and the text read.
    WriteAnim("Sit", source, false);
    // Index 4 is the track offset inside the header, the case that matches the report expected
    // below, so the order of the table matters.
    WriteBytes("Sit.prb", cases[4].bytes);
    // This switch makes the read try the cache before the text.
    SetCommandSwitch('r', 1);
    ReportCatcher reports;
    CAnim anim;
    ASSERT_EQ(anim.Read("Sit.prs"), 1);
    EXPECT_TRUE(reports.Contains("lies outside the file"));
    EXPECT_EQ(anim.trackCount, 3);
}

TEST_F(AnimFilesTest, BrokenTextFailsAndLeavesNothing) {
    const std::string good = animwriter::PrsText(ThreeTrackAnim());
    auto without = [&](const std::string& word) {
        std::string text = good;
        // Only the first occurrence is replaced. The word has to be in the text, or replace throws
        // on the position find returns.
        text.replace(text.find(word), word.size(), "Other");
        return text;
    };
    std::string unclosed = good;
    // Without its last brace the text ends while a section is still open.
    unclosed.erase(unclosed.rfind('}'));
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no BoundsData", without("BoundsData")},
        {"no BoundsInfo", without("BoundsInfo")},
        {"no PRSInfo", without("PRSInfo")},
        {"no closing brace", unclosed},
        {"a Name label that is not Name", without("Name")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportCatcher reports;
        CAnim anim;
        EXPECT_EQ(anim.ParseText(c.text.c_str()), 0);
        EXPECT_TRUE(reports.Contains("Error reading end section in PI2 file "));
        EXPECT_TRUE(anim.tracks.empty());
        EXPECT_TRUE(anim.bounds.empty());
    }
    // Each text claims a count that is negative or beyond what its few characters could hold. It
    // must be refused on the claim itself, before room is made for it.
    const char* lying[] = {
        "Version 1 Tracks 99999999 BoundsData {",
        "Version 1 Tracks -2",
        "Version 1 Tracks 1 BoundsData { Count 2000000000 BoundsInfo {",
        "Version 1 Tracks 1 BoundsData { Count 0 BoundsInfo { } } T { Name a Parent b Keys 70000 Rate 3 PRSInfo {",
    };
    for (const char* text : lying) {
        SCOPED_TRACE(text);
        ReportCatcher reports;
        CAnim anim;
        EXPECT_EQ(anim.ParseText(text), 0);
        EXPECT_TRUE(reports.Contains("cannot fit"));
        EXPECT_TRUE(anim.tracks.empty());
    }
    // A track of 0 keys reads (it drives nothing later).
    CAnim keyless;
    // The shortened labels pass because only BoundsData, BoundsInfo, Name and PRSInfo need their
    // exact words here. One track without keys still counts as 1 frame, while an animation without
    // tracks has 0.
    EXPECT_EQ(keyless.ParseText("V 1 T 1 BoundsData { C 0 BoundsInfo { } } T { Name a Parent b K 0 R 5 PRSInfo { } }"), 1);
    EXPECT_EQ(keyless.frameCount, 1);
    EXPECT_EQ(keyless.tracks[0].keyCount, 0);
}

TEST_F(AnimFilesTest, EventFilesReplaceTheEventsOrKeepThemWhenTheyLie) {
    CAnim anim;
    // After the leading number come the seconds flag and the event count. The event of type 1
    // carries a position after its time; the one of type 4 does not.
    ASSERT_EQ(anim.ParseEvents("0 1 2  1 0.5 1 2 3  4 0.75"), 1);
    ASSERT_EQ(anim.eventCount, 2);
    EXPECT_EQ(anim.events->position.z, 3.0f);
    EXPECT_EQ(anim.events->next->time, 0.75f);

    ReportCatcher reports;
    // 500 events are claimed but the text ends after two more numbers.
    EXPECT_EQ(anim.ParseEvents("0 0 500 1 2"), 0);
    EXPECT_EQ(anim.ParseEvents("0 0 -1"), 0);
    EXPECT_EQ(anim.eventCount, 2);
    // Both refused texts had 0 for this flag, so the 1 shows that nothing is stored until the
    // count has been accepted.
    EXPECT_EQ(anim.eventsInSeconds, 1);
    EXPECT_EQ(reports.Count("cannot fit"), 2u);

    EXPECT_EQ(anim.ReadAnimEvents("NoSuch.aed"), 1);  // no file: unchanged
    EXPECT_EQ(anim.eventCount, 2);
}

TEST_F(AnimFilesTest, TheTextWritesItsCacheUnlessTold) {
    const animwriter::Anim source = ThreeTrackAnim();
    WriteAnim("Wave", source, true);
    CAnim quiet;
    ASSERT_EQ(quiet.Read("Wave.prs"), 1);
    // The fixture's 'q' is still set, so the read succeeds without writing a cache.
    EXPECT_FALSE(std::filesystem::exists("data/characters/anims/Wave.prb"));

    ClearCommandSwitch('q');
    {
        ReportCatcher reports;
        CAnim noFolder;
        ASSERT_EQ(noFolder.Read("Wave.prs"), 1);  // the cache folder is missing: reported, read goes on
    }
    // The read does not make the folder itself, so it has to exist before the cache can appear.
    std::filesystem::create_directories("data/characters/anims");
    CAnim anim;
    ASSERT_EQ(anim.Read("Wave.prs"), 1);
    EXPECT_EQ(Bytes(filetest::ReadWhole("data/characters/anims/Wave.prb")), animwriter::PrbBytes(source));
    // The temporary name must be gone once the cache is complete.
    EXPECT_FALSE(std::filesystem::exists("data/characters/anims/Wave.prb.tmp"));
}

}  // namespace
