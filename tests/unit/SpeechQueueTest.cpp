// The speech queues with the real sound manager on the null sound device, a hand-moved clock and
// a level that records its events: a line plays to its end, queues sharing a speaker cut each
// other short, cancels and bad indices, the tenth queue's limit and lines that never sound.
#include "GameStateTestSupport.h"
#include "SoundWriters.h"

#include <cstring>
#include <memory>
#include <vector>

#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "media/movie/SpeechQueue.h"
#include "media/sound/InformationBank.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "media/sound/WaveDataSource.h"
#include "objects/HLOGrunt.h"
#include "platform/sound/NullSound.h"
#include "player/LevelTable.h"
#include "shell/screens/HUDMessages.h"

namespace speech_queue_test {

// Half a second of silence-valued samples; the manager only needs their length.
class SpeechToneSource : public CWaveDataSource {
public:
    // The length is in bytes, not samples; the rate is fixed, so it alone decides how long a line
    // sounds.
    SpeechToneSource(uint32_t id, int64_t bytes) : m_bytes(bytes) {
        sampleId = id;
        sampleRate = 44100;
    }
    bool ReadFromSoundCache(CSoundCacheReader&) override { return false; }
    int64_t GetRemaining(CReadCursor& cursor) override { return cursor.remaining > 0 ? cursor.remaining : 0; }
    // All or nothing: a request for more than the cursor has left fails without writing or moving
    // the cursor, so the last read must ask for no more than GetRemaining gives.
    bool Read(CReadCursor& cursor, void* destination, int64_t bytes) override {
        if (bytes > cursor.remaining) return false;
        std::memset(destination, 0x11, static_cast<size_t>(bytes));
        cursor.remaining -= bytes;
        return true;
    }
    // The read position lives in the caller's cursor and not in the source, so Open must come
    // before the first Read, and several cursors can read one source independently.
    bool Open(CReadCursor& cursor) override {
        cursor.remaining = m_bytes;
        return true;
    }

private:
    int64_t m_bytes;
};

constexpr uint16_t kLineEvent = 1;
// Stands in the bank but leads to a sample that no source provides.
constexpr uint16_t kMissingEvent = 3;

// Speakers are addresses in this array; each has the sound key 100 + its index and soldiers
// (type 1) are the even ones.
char g_speakerSlots[8];
// The result is only an address to compare and must not be dereferenced: there is one byte behind
// it, not a CHLO. n must lie in 0 to 7.
CHLO* Speaker(int n) { return reinterpret_cast<CHLO*>(&g_speakerSlots[n]); }
bool IsSlot(const CHLO* hlo) {
    const char* at = reinterpret_cast<const char*>(hlo);
    return at >= g_speakerSlots && at < g_speakerSlots + sizeof(g_speakerSlots);
}
// Real soldiers (whose faces are seen on them) answer with their own key and type.
uint32_t SpeakerKey(const CHLO* hlo) {
    // Slots must be told apart before any member is read, since only real objects have a SoundKey.
    if (!IsSlot(hlo)) return hlo->SoundKey;
    return 100u + static_cast<uint32_t>(reinterpret_cast<const char*>(hlo) - g_speakerSlots);
}
int SpeakerType(const CHLO* hlo) {
    if (!IsSlot(hlo)) return hlo->Type;
    return (SpeakerKey(hlo) % 2 == 0) ? kHLOTypeSoldier : 2;
}

// Pairs of queue index and outcome: 0 when the queue ran to its end, 1 when it was cut short or
// cancelled.
std::vector<std::pair<int, int>> g_speechEvents;
int RecordSpeechEvent(int code, int* args) {
    if (code == kSpeechQueueEvent) g_speechEvents.emplace_back(args[0], args[1]);
    return 1;
}

// Swaps the globals the queues work through for test ones and puts them back afterwards. The
// queues are global too, so they are reset on both sides of each test.
class SpeechQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::NullSoundConfig config;
        // The device reads the same counter as the manager, so one clock step moves both and a
        // sound's length is measured in test time.
        config.counter = [this] { return clocks.source.counter; };
        plat::SoundDevice* created = nullptr;
        plat::CreateNullSoundDevice(config, &created);
        manager = new CSoundManager(&clocks.source);
        ASSERT_EQ(manager->InitialiseWithDevice(created, nullptr), 1);
        manager->AddSource(new SpeechToneSource(0x2001, 44100));  // 0.5 s of 16-bit mono
        // Sample 0x2001 is the tone added above; 0x7777 has no source, which makes kMissingEvent
        // silent.
        const std::vector<uint8_t> bytes = soundtest::SbkFile({}, {{kLineEvent, {{0x2001}}}, {kMissingEvent, {{0x7777}}}});
        ByteReader reader(bytes.data(), bytes.size());
        CInformationBank information;
        ASSERT_TRUE(bank.Load(reader, information));
        savedManager = g_pSoundManager;
        savedKeyAnims = g_pTmKeyAnimManager;
        g_pSoundManager = manager;
        savedLevel = g_pLevelTable;
        level.LevelOnEvent = RecordSpeechEvent;
        g_pLevelTable = &level;
        g_cutSceneObjectQueries.getSoundKey = SpeakerKey;
        g_cutSceneObjectQueries.getType = SpeakerType;
        g_speechEvents.clear();
        g_hudMessagesShown.shown.clear();
        SpeechQueueInit();
    }
    void TearDown() override {
        // The queues are reset while the test's manager and level are still installed; the manager
        // is deleted last, once the global no longer points to it.
        SpeechQueueInit();
        g_cutSceneObjectQueries = CutSceneObjectQueries{};
        g_pTmKeyAnimManager = savedKeyAnims;
        g_pLevelTable = savedLevel;
        g_pSoundManager = savedManager;
        delete manager;
    }
    // Fills a queue with one line per speaker, without subtitle or face, and leaves it unstarted.
    // An event given here applies to all its lines.
    int QueueOf(std::initializer_list<int> speakers, uint16_t event = kLineEvent) {
        const int q = SpeechQueueAlloc();
        for (int s : speakers) SpeechQueueAddLine(q, Speaker(s), &bank, event, 1000.0f, 0, nullptr, 0);
        return q;
    }
    void Frames(int count, uint32_t ms = 50) {
        for (int i = 0; i < count; ++i) {
            // The order matters: the clock moves first, the manager then sees which sounds have
            // run out, and the queues act on that within the same frame.
            clocks.Step(ms);
            FVEC3 listener{}, angles{};
            manager->Update(1, &listener, &angles);
            SpeechQueueUpdate();
        }
    }

    gamestate::TestClocks clocks;
    CSoundManager* manager = nullptr;
    CSoundManager* savedManager = nullptr;
    CTmKeyAnimManager* savedKeyAnims = nullptr;
    CSoundBank bank;
    LevelFuncs level{};
    LevelFuncs* savedLevel = nullptr;
};

TEST_F(SpeechQueueTest, LinesPlayInTurnAndTheQueueReportsWhenTheLastHasEnded) {
    const int q = QueueOf({1, 3});
    SpeechQueueStart(q);
    EXPECT_EQ(SpeechQueueIsPlaying(q), 1);
    EXPECT_TRUE(manager->IsSoundPlaying(101));
    Frames(4);
    EXPECT_EQ(GetSpeechQueue(q).current, 0) << "the first line still sounds";
    // 16 frames of 50 ms make 800 ms: past the first line's 500 ms, but short of the 1000 ms that
    // both lines need.
    Frames(12);
    EXPECT_EQ(GetSpeechQueue(q).current, 1);
    EXPECT_TRUE(manager->IsSoundPlaying(103));
    EXPECT_TRUE(g_speechEvents.empty());
    // Now at 1600 ms, well past both lines; the end is reported once and the queue frees itself
    // without a cancel.
    Frames(16);
    EXPECT_EQ(g_speechEvents, (std::vector<std::pair<int, int>>{{q, 0}}));
    EXPECT_EQ(SpeechQueueIsPlaying(q), 0);
    EXPECT_EQ(GetSpeechQueue(q).used, 0);
}

// The shared speaker is 2, who has not spoken yet in the first queue: a speaker waiting in a later
// line counts as shared too.
TEST_F(SpeechQueueTest, ASharedSpeakerCutsTheOtherQueueShortAndStartingTwiceDoesNothing) {
    const int first = QueueOf({1, 2});
    const int second = QueueOf({4, 2});
    const int unrelated = QueueOf({5});
    SpeechQueueStart(first);
    SpeechQueueStart(unrelated);
    Frames(2);
    SpeechQueueStart(second);
    // The cut is reported from within the start call, before another frame runs.
    EXPECT_EQ(g_speechEvents, (std::vector<std::pair<int, int>>{{first, 1}}));
    EXPECT_EQ(GetSpeechQueue(first).used, 0);
    EXPECT_EQ(SpeechQueueIsPlaying(second), 1);
    EXPECT_EQ(GetSpeechQueue(second).current, 0);
    EXPECT_TRUE(manager->IsSoundPlaying(104)) << "the second plays its first line";
    EXPECT_FALSE(manager->IsSoundPlaying(101));
    EXPECT_EQ(SpeechQueueIsPlaying(unrelated), 1);

    // 600 ms takes the second queue past its first line. The unrelated queue also ends in this
    // time and adds its own event, hence the check of only the last event below.
    Frames(12);
    ASSERT_EQ(GetSpeechQueue(second).current, 1);
    SpeechQueueStart(second);
    EXPECT_EQ(GetSpeechQueue(second).current, 1) << "a second start does nothing";
    SpeechQueueCancel(second);
    EXPECT_EQ(g_speechEvents.back(), std::make_pair(second, 1));
    EXPECT_EQ(SpeechQueueIsPlaying(second), 0);
    EXPECT_FALSE(manager->IsSoundPlaying(102));
    const size_t events = g_speechEvents.size();
    SpeechQueueCancel(second);
    EXPECT_EQ(g_speechEvents.size(), events) << "cancelling a free queue does nothing";
}

TEST_F(SpeechQueueTest, AnEleventhQueueAndBadIndicesTouchNothing) {
    std::vector<int> queues;
    // The modulo keeps to the eight slots, so queues 8 and 9 reuse speakers 0 and 1; that cuts
    // nothing short, as none of the queues is started.
    for (int i = 0; i < kSpeechQueueCount; ++i) queues.push_back(QueueOf({i % 8}));
    EXPECT_EQ(queues.front(), 0);
    EXPECT_EQ(queues.back(), 9);
    const int none = SpeechQueueAlloc();
    EXPECT_EQ(none, kSpeechQueueNone);
    SpeechQueueAddLine(none, Speaker(1), &bank, kLineEvent, 1000.0f, 0, nullptr, 0);
    SpeechQueueStart(none);
    SpeechQueueCancel(none);
    // One below the first index, one past the last, and the value a full pool returns.
    for (int bad : {-1, 10, kSpeechQueueNone}) {
        SpeechQueueStart(bad);
        EXPECT_EQ(SpeechQueueIsPlaying(bad), 0);
    }
    for (int i = 0; i < kSpeechQueueCount; ++i) {
        EXPECT_EQ(GetSpeechQueue(i).lineCount, 1) << i;
        EXPECT_EQ(GetSpeechQueue(i).started, 0) << i;
    }
    EXPECT_TRUE(g_speechEvents.empty());

    gamestate::ReportCatcher reports;
    // Queue 0 already holds a line, so of these kSpeechQueueLines additions all but the last fit;
    // the last is dropped with a report.
    for (int i = 1; i < kSpeechQueueLines + 1; ++i) SpeechQueueAddLine(0, Speaker(0), &bank, kLineEvent, 1000.0f, 0, nullptr, 0);
    EXPECT_EQ(GetSpeechQueue(0).lineCount, kSpeechQueueLines);
    EXPECT_TRUE(reports.Contains("dropped"));
}

TEST_F(SpeechQueueTest, ALineThatNeverSoundsStillLetsTheQueueFinish) {
    const int q = QueueOf({1}, kMissingEvent);
    SpeechQueueStart(q);
    EXPECT_FALSE(manager->IsSoundPlaying(101));
    // A single update is enough, and the outcome is 0, a normal end rather than a cut.
    Frames(1);
    EXPECT_EQ(g_speechEvents, (std::vector<std::pair<int, int>>{{q, 0}}));
}

TEST_F(SpeechQueueTest, SubtitlesAndTalkingFaces) {
    // The manager's second key animation in load order is the default talking face.
    CTmKeyAnimManager keyAnims;  // owns and frees both
    keyAnims.head = new CTmKeyAnim;
    keyAnims.head->next = keyAnims.tail = new CTmKeyAnim;
    g_pTmKeyAnimManager = &keyAnims;
    CTmKeyAnim* defaultFace = keyAnims.tail;
    // Declared before the soldiers, so it is destroyed after them and their FaceAnim pointers stay
    // valid.
    CTmKeyAnim ownFace;
    // Two soldiers with face players, under the keys of speakers 2 and 4.
    std::unique_ptr<CHLOGrunt> first(CHLOGrunt::MakeBare(0, 2, 100.0f)), second(CHLOGrunt::MakeBare(0, 4, 100.0f));
    first->SoundKey = 102;
    second->SoundKey = 104;
    first->AddFaceTracks();
    second->AddFaceTracks();
    const int q = SpeechQueueAlloc();
    // No animation of its own, but a last argument of 1: the default face is chosen as the line is
    // added, before the queue starts.
    SpeechQueueAddLine(q, first.get(), &bank, kLineEvent, 1000.0f, 0x1234, nullptr, 1);  // a soldier
    SpeechQueueAddLine(q, Speaker(3), &bank, kLineEvent, 1000.0f, 0, &ownFace, 0);      // not one
    SpeechQueueAddLine(q, second.get(), &bank, kLineEvent, 1000.0f, 0, &ownFace, 0);    // a soldier
    EXPECT_EQ(GetSpeechQueue(q).lines[0].faceAnim, defaultFace);
    SpeechQueueStart(q);
    ASSERT_EQ(g_hudMessagesShown.shown.size(), 1u);
    EXPECT_EQ(g_hudMessagesShown.shown[0].stringId, 0x1234u);
    EXPECT_EQ(g_hudMessagesShown.shown[0].time, 0.0f);
    // 2000 ms, enough for three lines of 500 ms.
    Frames(40);
    EXPECT_EQ(g_hudMessagesShown.shown.size(), 1u) << "lines without a subtitle show none";
    EXPECT_EQ(first->FaceAnim, defaultFace);
    EXPECT_EQ(second->FaceAnim, &ownFace);
    EXPECT_EQ(g_speechEvents, (std::vector<std::pair<int, int>>{{q, 0}}));
}

}  // namespace speech_queue_test
