// Sound banks and events, the sound cache and its wave sources: event choice by weight, ".sbk"
// and "BANK" reading with their faults, the chunk walk with level ids and damaged chunks, the
// source tree, streamed and interactive-music sources read from files written by the tests.
#include "FileTestSupport.h"
#include "SoundWriters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/RandomTables.h"
#include "media/sound/AdpcmDecoder.h"
#include "media/sound/InformationBank.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "media/sound/WaveDataSourceIMus.h"
#include "media/sound/WaveDataSourcePsf.h"
#include "media/sound/WaveDataSourcePsfStream.h"
#include "platform/sound/NullSound.h"
#include "platform/sound/SoundBufferCommon.h"

namespace sound_data_test {
using namespace soundtest;

CSoundEvent MakeEvent(const std::vector<float>& weights) {
    ByteWriter out;
    out.U16(static_cast<uint16_t>(weights.size()));
    uint32_t id = 100;
    for (float weight : weights) WriteEntry(out, Entry{id++, 1.0f, 0.0f, weight});
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    CSoundEvent event;
    EXPECT_TRUE(event.Load(in, 16));
    return event;
}

// How often each entry is chosen over every random draw 0..32767.
std::vector<int> Tally(const CSoundEvent& event) {
    std::vector<int> counts(event.GetEntryCount(), 0);
    for (int r = 0; r <= 32767; ++r) {
        const SoundEntry* chosen = event.ChooseWith(r);
        if (chosen) ++counts[static_cast<size_t>(chosen - event.GetEntry(0))];
    }
    return counts;
}

class SoundDataTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        manager = new CSoundManager;
        g_pSoundManager = manager;
    }
    void TearDown() override {
        g_pSoundManager = nullptr;
        delete manager;
        FileLayerTest::TearDown();
    }
    int LoadCache(const std::vector<uint8_t>& bytes) {
        filetest::WriteBytes(root_ + "/test.sch", bytes);
        plat::FlushPathCache();
        return manager->SetSoundCache("test.sch");
    }
    // The manager on a null device.
    void InitialiseOnNullDevice() {
        plat::NullSoundConfig config;
        plat::SoundDevice* device = nullptr;
        ASSERT_EQ(plat::CreateNullSoundDevice(config, &device), plat::SoundResult::Ok);
        ASSERT_EQ(manager->InitialiseWithDevice(device, nullptr), 1);
    }
    size_t CountSources() const { return Count(manager->GetSourceRoot()); }
    static size_t Count(const CWaveDataSource* node) {
        return node ? 1 + Count(node->left) + Count(node->right) : 0;
    }
    static int Height(const CWaveDataSource* node) {
        return node ? 1 + std::max(Height(node->left), Height(node->right)) : 0;
    }

    CSoundManager* manager = nullptr;
};

TEST(SoundEvent, ChoiceFollowsTheWeights) {
    struct Case {
        std::vector<float> weights;
        std::vector<double> shares;
    };
    const Case cases[] = {
        {{1.0f, 1.0f}, {0.5, 0.5}},
        {{0.5f, 1.5f}, {0.25, 0.75}},
        // Weights summing to less than N: d from 0.2 to 2 matches nothing and falls to entry 0.
        {{0.1f, 0.1f}, {0.95, 0.05}},
        {{1.0f}, {1.0}},
    };
    for (const Case& c : cases) {
        const std::vector<int> counts = Tally(MakeEvent(c.weights));
        for (size_t i = 0; i < counts.size(); ++i) {
            EXPECT_NEAR(counts[i] / 32768.0, c.shares[i], 0.001) << "entry " << i << " of " << c.weights.size();
        }
    }
    const CSoundEvent empty = MakeEvent({});
    EXPECT_EQ(empty.Choose(), nullptr);
    EXPECT_EQ(empty.ChooseWith(100), nullptr);

    // Choose draws from the random tables: the same seed gives the same picks.
    const CSoundEvent pair = MakeEvent({1.0f, 1.0f});
    SeedRandomTables(1);
    std::vector<const SoundEntry*> first;
    for (int i = 0; i < 20; ++i) first.push_back(pair.Choose());
    SeedRandomTables(1);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pair.Choose(), first[static_cast<size_t>(i)]);
}

TEST(SoundBank, ReadsSbkFilesAndFindsEventsInItsRange) {
    const std::vector<uint8_t> bytes =
        SbkFile({{7, "Click"}, {8, "Blip"}}, {{20, {{7}}}, {10, {{8, 0.5f}}}, {20, {{8}}}, {15, {}}});
    ByteReader file(bytes.data(), bytes.size());
    CSoundBank bank;
    CInformationBank names;
    ASSERT_TRUE(bank.Load(file, names));
    EXPECT_EQ(bank.GetLowestId(), 10);
    EXPECT_EQ(bank.GetHighestId(), 20);
    EXPECT_EQ(bank.GetEventCount(), 4);
    EXPECT_STREQ(names.FindName(8), "Blip");
    EXPECT_EQ(names.FindName(9), nullptr);
    ASSERT_NE(bank.FindEntry(20), nullptr);
    EXPECT_EQ(bank.FindEntry(20)->sampleId, 7u);  // the first event with the id
    EXPECT_FLOAT_EQ(bank.FindEntry(10)->volume, 0.5f);
    EXPECT_EQ(bank.FindEntry(9), nullptr);   // below the range
    EXPECT_EQ(bank.FindEntry(21), nullptr);  // above the range
    EXPECT_EQ(bank.FindEntry(12), nullptr);  // in range, no such event
    EXPECT_EQ(bank.FindEntry(15), nullptr);  // an event without entries
}

TEST(SoundBank, RefusesBrokenSbkFiles) {
    const std::vector<uint8_t> good = SbkFile({{7, "Click"}}, {{1, {{7}, {7}}}, {2, {{7}}}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"entry size 12", SbkFile({{7, "Click"}}, {{1, {{7}}}}, 12)},
        {"entry size 20", SbkFile({{7, "Click"}}, {{1, {{7}}}}, 20)},
        {"name of 256 bytes", SbkFile({{7, std::string(256, 'a')}}, {{1, {{7}}}})},
        {"empty file", {}},
    };
    // Lying counts: the sample count, a name length, the event count, an entry count.
    std::vector<uint8_t> lie = good;
    lie[2] = 0xFF, lie[3] = 0xFF, lie[4] = 0xFF;
    cases.push_back({"sample count", lie});
    lie = good;
    lie[10] = 200;  // the name length 5 becomes 200
    cases.push_back({"name length", lie});
    lie = good;
    lie[19] = 0xFF;  // event count
    cases.push_back({"event count", lie});
    lie = good;
    lie[23] = 0xFF;  // the first event's entry count
    cases.push_back({"entry count", lie});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
    }
    for (const Case& c : cases) {
        ByteReader file(c.bytes.data(), c.bytes.size());
        CSoundBank bank;
        CInformationBank names;
        EXPECT_FALSE(bank.Load(file, names)) << c.what << " (" << c.bytes.size() << " bytes)";
        EXPECT_EQ(bank.GetEventCount(), 0) << c.what;
    }
    ByteReader whole(good.data(), good.size());
    CSoundBank bank;
    CInformationBank names;
    EXPECT_TRUE(bank.Load(whole, names));
}

TEST_F(SoundDataTest, LoadSoundBankLoadsOnceAndNamesMissingSamples) {
    const uint32_t click = SoundSampleId("Click");
    filetest::WriteBytes(root_ + "/Interface.sbk",
                         SbkFile({{click, "Click"}, {99, "Lost"}}, {{5, {{click}, {99}}}}));
    filetest::WriteBytes(root_ + "/Broken.sbk", SbkFile({}, {{5, {{click}}}}, 12));
    LoadCache(SchFile({PfsmChunk(0, click, 22050, 4, ConstantBlock(1, 12)), EofChunk()}));
    plat::FlushPathCache();

    filetest::ReportCatcher reports;
    CSoundBank* bank = manager->LoadSoundBank("Interface", 1);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->key, CalcHashPJWBuffer("Interface", 9));
    EXPECT_TRUE(reports.Contains("Lost"));
    EXPECT_FALSE(reports.Contains("Click"));
    EXPECT_EQ(manager->LoadSoundBank("Interface", 1), bank);
    // The same file under another name is another bank; ".SBK" is not the ending.
    CSoundBank* again = manager->LoadSoundBank("Interface.sbk", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, bank);
    EXPECT_EQ(manager->LoadSoundBank("Interface.SBK", 0), nullptr);
    EXPECT_TRUE(reports.Contains("Interface.SBK.sbk"));
    EXPECT_EQ(manager->LoadSoundBank("Broken", 1), nullptr);
    EXPECT_EQ(manager->LoadSoundBank("", 1), nullptr);
    EXPECT_EQ(manager->GetBankList(), again);
}

TEST_F(SoundDataTest, ChunkWalk) {
    const std::vector<uint8_t> block = ConstantBlock(1, 12);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int result;
        std::vector<uint32_t> present;
        std::vector<uint32_t> absent;
        bool reportsCorrupt;
    };
    std::vector<uint8_t> badLength = SchFile({PfsmChunk(0, 1, 22050, 4, block)});
    badLength[8 + 8 + 8] = 0xFF;  // the data length of the first chunk
    Chunk bankLie = BankChunk(5, 1, 2, {{1, {{1}}}});
    bankLie.body[8] = 0xFF;  // the event count
    const Case cases[] = {
        {"level ids", SchFile({PfsmChunk(7, 1, 22050, 4, block), PfsmChunk(0, 2, 22050, 4, block),
                               PfsmChunk(-1, 3, 22050, 4, block), EofChunk()}),
         1, {2, 3}, {1}, false},
        {"no EOF, total used up", SchFile({PfsmChunk(0, 1, 22050, 4, block), PfsmChunk(0, 2, 22050, 4, block)}), 1,
         {1, 2}, {}, false},
        {"chunks after EOF", SchFile({PfsmChunk(0, 1, 22050, 4, block), EofChunk(), PfsmChunk(0, 2, 22050, 4, block)}),
         1, {1}, {2}, false},
        {"unknown tag", SchFile({PfsmChunk(0, 1, 22050, 4, block), Chunk{"JUNK", {1, 2, 3}},
                                 PfsmChunk(0, 2, 22050, 4, block)}),
         0, {1}, {2}, false},
        {"data length beyond the chunk", badLength, 0, {}, {1}, true},
        {"corrupt after a good one", SchFile({PfsmChunk(0, 1, 22050, 4, block), bankLie, PfsmChunk(0, 2, 22050, 4, block)}),
         0, {1}, {2}, true},
        {"chunk larger than the file", SchFile({PfsmChunk(0, 1, 22050, 4, block), Chunk{"PFSM", {0, 0, 0, 0}, 1 << 30}}),
         0, {1}, {}, true},
        {"total larger than the file", SchFile({PfsmChunk(0, 1, 22050, 4, block)}, 1 << 30), 1, {1}, {}, false},
        {"wrong magic", std::vector<uint8_t>{'S', 'C', 'X', 0, 0, 0, 0, 0}, 1, {}, {}, false},
    };
    for (const Case& c : cases) {
        manager->DeleteSources();
        filetest::ReportCatcher reports;
        EXPECT_EQ(LoadCache(c.file), c.result) << c.what;
        for (uint32_t id : c.present) EXPECT_NE(manager->FindSource(id), nullptr) << c.what << " id " << id;
        for (uint32_t id : c.absent) EXPECT_EQ(manager->FindSource(id), nullptr) << c.what << " id " << id;
        EXPECT_EQ(reports.Contains("corrupt"), c.reportsCorrupt) << c.what;
    }
    // A missing cache reads as an empty one.
    EXPECT_EQ(manager->SetSoundCache("missing.sch"), 1);
}

TEST_F(SoundDataTest, CachedBanksReplaceLoadedOnes) {
    filetest::WriteBytes(root_ + "/Interface.sbk", SbkFile({}, {{5, {{1}}}}));
    ASSERT_NE(manager->LoadSoundBank("Interface", 1), nullptr);
    ASSERT_EQ(LoadCache(SchFile({BankChunk(0xABCD, 3, 9, {{3, {{1}}}, {9, {{2, 1.0f, 0.0f, 1.0f}}}}), EofChunk()})), 1);
    CSoundBank* bank = manager->GetBankList();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->next, nullptr);  // the loaded bank went first
    EXPECT_EQ(manager->FindBank(0xABCD), bank);
    EXPECT_EQ(bank->GetLowestId(), 3);
    ASSERT_NE(bank->FindEntry(9), nullptr);
    EXPECT_EQ(bank->FindEntry(9)->sampleId, 2u);
}

TEST_F(SoundDataTest, CacheCutAtEveryByteIsReadSafely) {
    std::vector<uint8_t> whole =
        SchFile({PfsmChunk(0, 1, 22050, 4, ConstantBlock(1, 12)), PfstChunk(-1, 2, 32, 44100, 4, "s.str"),
                 ImusChunk(3, "m.mus", {{0, {0, 0, 0, 0}}}), BankChunk(4, 1, 1, {{1, {{1}}}}), EofChunk()});
    filetest::ReportCatcher reports;
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        manager->DeleteSources();
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        const int result = LoadCache(part);
        EXPECT_TRUE(result == 0 || result == 1);
    }
    manager->DeleteSources();
    EXPECT_EQ(LoadCache(whole), 1);
    EXPECT_EQ(CountSources(), 3u);
}

TEST_F(SoundDataTest, SourceTreeKeepsDuplicatesAndStaysBalanced) {
    auto source = [](uint32_t id, uint32_t rate) {
        auto* s = new CWaveDataSourcePsf;
        s->sampleId = id;
        s->sampleRate = rate;
        return s;
    };
    manager->AddSource(source(50, 1));
    manager->AddSource(source(20, 1));
    manager->AddSource(source(50, 2));
    manager->AddSource(source(70, 1));
    EXPECT_EQ(CountSources(), 4u);
    ASSERT_NE(manager->FindSource(50), nullptr);
    // Walking from the root, the first 50 met is the one inserted first (the second went right).
    EXPECT_EQ(manager->FindSource(50)->sampleRate, 1u);
    EXPECT_EQ(manager->FindSource(60), nullptr);
    filetest::ReportCatcher reports;
    EXPECT_FALSE(manager->HasSample(60));
    EXPECT_TRUE(reports.Contains("0000003C"));

    manager->DeleteSources();
    for (uint32_t id = 1; id <= 1000; ++id) manager->AddSource(source(id, id));
    EXPECT_EQ(CountSources(), 1000u);
    EXPECT_LE(Height(manager->GetSourceRoot()), static_cast<int>(1.5 * std::log2(1000.0) + 2.0));
    for (uint32_t id = 1; id <= 1000; ++id) {
        ASSERT_NE(manager->FindSource(id), nullptr) << id;
        EXPECT_EQ(manager->FindSource(id)->sampleRate, id);
    }
}

// The tree as the loader's description builds it: leaf insertion, then a full bottom-up pass
// with true heights at every insertion. The manager skips the parts a pass would leave alone;
// the trees must come out the same node for node, so that a duplicated id finds the same sample.
namespace reference_tree {
struct Node {
    uint32_t id = 0;
    uint32_t tag = 0;
    Node* left = nullptr;
    Node* right = nullptr;
};
int Height(const Node* n) { return n ? 1 + std::max(Height(n->left), Height(n->right)) : 0; }
Node* RotateRight(Node* n) {
    Node* top = n->left;
    n->left = top->right;
    top->right = n;
    return top;
}
Node* RotateLeft(Node* n) {
    Node* top = n->right;
    n->right = top->left;
    top->left = n;
    return top;
}
int Rebalance(Node*& n) {
    if (!n) return 0;
    int l = Rebalance(n->left);
    int r = Rebalance(n->right);
    if (l - r >= 2) {
        if (Height(n->left->right) > Height(n->left->left)) n->left = RotateLeft(n->left);
        n = RotateRight(n);
        --l;
        ++r;
    } else if (r - l >= 2) {
        if (Height(n->right->left) > Height(n->right->right)) n->right = RotateRight(n->right);
        n = RotateLeft(n);
        ++l;
        --r;
    }
    return 1 + std::max(l, r);
}
}  // namespace reference_tree

// The tree's shape in preorder: each node's key, a mark for each missing child.
template <class Node, class Key>
void Shape(const Node* n, Key key, std::vector<uint64_t>& out) {
    if (!n) {
        out.push_back(~uint64_t{0});
        return;
    }
    out.push_back(key(n));
    Shape(n->left, key, out);
    Shape(n->right, key, out);
}

struct TreeCase {
    const char* name;
    int count;
    uint32_t (*id)(int i, uint32_t random);
};
const TreeCase kTreeCases[] = {
    {"ascending", 300, [](int i, uint32_t) { return static_cast<uint32_t>(i); }},
    {"descending", 300, [](int i, uint32_t) { return static_cast<uint32_t>(1000 - i); }},
    {"zig-zag", 300, [](int i, uint32_t) { return static_cast<uint32_t>(i % 2 ? 1000 + i : 1000 - i); }},
    {"few ids, many duplicates", 400, [](int, uint32_t r) { return r % 7; }},
    {"random with duplicates", 600, [](int, uint32_t r) { return r % 150; }},
    {"random", 600, [](int, uint32_t r) { return r; }},
    {"runs of one id", 300, [](int i, uint32_t) { return static_cast<uint32_t>(i / 25); }},
};

// The case's ids in order, and the reference tree after inserting the first `upTo` of them.
std::vector<uint32_t> TreeCaseIds(const TreeCase& c) {
    std::vector<uint32_t> ids;
    uint32_t seed = 99;
    for (int i = 0; i < c.count; ++i) {
        seed = seed * 214013u + 2531011u;
        ids.push_back(c.id(i, seed >> 8));
    }
    return ids;
}

void ReferenceInsert(reference_tree::Node*& root, reference_tree::Node* node) {
    reference_tree::Node** link = &root;
    while (*link) link = node->id < (*link)->id ? &(*link)->left : &(*link)->right;
    *link = node;
    reference_tree::Rebalance(root);
}

std::vector<uint64_t> ReferenceShape(const reference_tree::Node* root) {
    std::vector<uint64_t> shape;
    Shape(root, [](const reference_tree::Node* n) { return uint64_t{n->id} << 32 | n->tag; }, shape);
    return shape;
}

// Sources tell duplicates apart by their rate, which holds their place in the order.
std::vector<uint64_t> ManagerShape(const CSoundManager& manager) {
    std::vector<uint64_t> shape;
    Shape(manager.GetSourceRoot(), [](const CWaveDataSource* n) { return uint64_t{n->sampleId} << 32 | n->sampleRate; },
          shape);
    return shape;
}

TEST_F(SoundDataTest, SourceTreeComesOutAsTheFullRebalanceMakesIt) {
    for (const TreeCase& c : kTreeCases) {
        manager->DeleteSources();
        const std::vector<uint32_t> ids = TreeCaseIds(c);
        std::vector<reference_tree::Node> nodes(ids.size());
        reference_tree::Node* root = nullptr;
        for (size_t i = 0; i < ids.size(); ++i) {
            auto* source = new CWaveDataSourcePsf;
            source->sampleId = ids[i];
            source->sampleRate = static_cast<uint32_t>(i);
            manager->AddSource(source);
            nodes[i].id = ids[i];
            nodes[i].tag = static_cast<uint32_t>(i);
            ReferenceInsert(root, &nodes[i]);
            ASSERT_EQ(ManagerShape(*manager), ReferenceShape(root)) << c.name << " after " << i + 1 << " insertions";
        }
    }
}

// A cache's load links its tree once at the end: the tree, and so the sample each duplicated id
// finds, are those of inserting the samples one by one, also on top of a tree already loaded.
TEST_F(SoundDataTest, LoadedCacheFindsWhatInsertingOneByOneFinds) {
    const std::vector<uint8_t> block = ConstantBlock(1, 12);
    for (const TreeCase& c : kTreeCases) {
        for (const bool onTopOfAnother : {false, true}) {
            manager->DeleteSources();
            const std::vector<uint32_t> ids = TreeCaseIds(c);
            std::vector<reference_tree::Node> nodes(ids.size());
            reference_tree::Node* root = nullptr;
            const size_t half = onTopOfAnother ? ids.size() / 2 : 0;
            for (size_t part = 0; part < 2; ++part) {
                std::vector<Chunk> chunks;
                for (size_t i = part ? half : 0; i < (part ? ids.size() : half); ++i) {
                    chunks.push_back(PfsmChunk(-1, ids[i], static_cast<uint16_t>(i), 4, block));
                    nodes[i].id = ids[i];
                    nodes[i].tag = static_cast<uint32_t>(i);
                    ReferenceInsert(root, &nodes[i]);
                }
                if (chunks.empty()) continue;
                chunks.push_back(EofChunk());
                ASSERT_EQ(LoadCache(SchFile(chunks)), 1) << c.name;
            }
            ASSERT_EQ(ManagerShape(*manager), ReferenceShape(root)) << c.name << (onTopOfAnother ? " in two loads" : "");
            for (const uint32_t id : ids) {
                const reference_tree::Node* expected = root;
                while (expected->id != id) expected = id < expected->id ? expected->left : expected->right;
                ASSERT_NE(manager->FindSource(id), nullptr);
                EXPECT_EQ(manager->FindSource(id)->sampleRate, expected->tag) << c.name << " id " << id;
            }
            EXPECT_EQ(manager->GetSourceCount(), static_cast<int>(ids.size()));
        }
    }
}

TEST_F(SoundDataTest, InMemorySampleDecodesItsData) {
    std::vector<uint8_t> data = ConstantBlock(3, 12);
    const std::vector<uint8_t> second = ConstantBlock(5, 12);
    data.insert(data.end(), second.begin(), second.end());
    ASSERT_EQ(LoadCache(SchFile({PfsmChunk(0, 9, 22050, 4, data), PfsmChunk(0, 10, 11025, 1, data)})), 1);
    CWaveDataSource* psf = manager->FindSource(9);
    ASSERT_NE(psf, nullptr);
    EXPECT_EQ(psf->sampleRate, 22050u);
    CReadCursor cursor;
    ASSERT_TRUE(psf->Open(cursor));
    EXPECT_EQ(psf->GetRemaining(cursor), 120);
    std::vector<int16_t> pcm(60, 0);
    ASSERT_TRUE(psf->Read(cursor, pcm.data(), 120));
    EXPECT_EQ(pcm[0], 3);
    EXPECT_EQ(pcm[59], 5);
    EXPECT_EQ(psf->GetRemaining(cursor), 0);
    // Any format byte but 4 is 8-bit: 32 bytes decode to 60 bytes.
    CWaveDataSource* eight = manager->FindSource(10);
    ASSERT_NE(eight, nullptr);
    ASSERT_TRUE(eight->Open(cursor));
    EXPECT_EQ(cursor.mode, kAdpcmMode8Bit);
    EXPECT_EQ(eight->GetRemaining(cursor), 60);
}

TEST_F(SoundDataTest, StreamReadAcrossThePieceBoundaryEqualsOneDecode) {
    // 3000 left and right block pairs of varied filters and nibbles: 360000 decoded bytes.
    std::vector<uint8_t> blocks(6000 * 16);
    uint32_t state = 12345;
    for (size_t i = 0; i < blocks.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        blocks[i] = static_cast<uint8_t>(state >> 24);
        if (i % 16 == 0) blocks[i] = static_cast<uint8_t>(((state >> 8) % 5) << 4 | (4 + (state >> 12) % 8));
    }
    ByteWriter file;
    file.Zeros(8);
    file.Bytes(blocks.data(), blocks.size());
    filetest::WriteBytes(root_ + "/Music/Ambience.str", file.Buffer());
    ASSERT_EQ(LoadCache(SchFile({PfstChunk(0, 4, 48000, 44100, 4, "music\\AMBIENCE.STR")})), 1);

    CWaveDataSource* stream = manager->FindSource(4);
    ASSERT_NE(stream, nullptr);
    CReadCursor cursor;
    ASSERT_TRUE(stream->Open(cursor));
    EXPECT_EQ(stream->GetRemaining(cursor), 360000);
    std::vector<int16_t> read(180000, 0);
    ASSERT_TRUE(stream->Read(cursor, read.data(), 360000));
    EXPECT_EQ(stream->GetRemaining(cursor), 0);
    stream->Close(cursor);
    EXPECT_EQ(cursor.file, nullptr);

    CReadCursor whole;
    whole.data = blocks.data();
    whole.dataEnd = blocks.data() + blocks.size();
    std::vector<int16_t> expected(180000, 1);
    SharedAdpcmDecoder().Decode(whole, 180000, expected.data(), true);
    EXPECT_EQ(read, expected);

    // A file shorter than the chunk says fails the read.
    filetest::WriteBytes(root_ + "/Music/Ambience.str", std::vector<uint8_t>(8 + 1000));
    ASSERT_TRUE(stream->Open(cursor));
    EXPECT_FALSE(stream->Read(cursor, read.data(), 360000));
    stream->Close(cursor);
}

TEST_F(SoundDataTest, MusicContinuesWithTheNextIndexOfTheIntensity) {
    // Nine segments; segment s holds one ADPCM block pair whose samples all read s.
    ByteWriter music;
    std::vector<Segment> segments;
    for (int s = 0; s < 9; ++s) {
        segments.push_back({static_cast<uint32_t>(music.Position()),
                            {static_cast<uint16_t>((s + 1) % 9), static_cast<uint16_t>((s + 2) % 9),
                             static_cast<uint16_t>((s + 3) % 9), static_cast<uint16_t>((s + 4) % 9)}});
        music.Zeros(3);
        music.U8(0x01);  // 4-bit ADPCM, layout marker 1
        music.U32(1);    // one block per channel
        const std::vector<uint8_t> block = ConstantBlock(s % 8, 12);
        music.Bytes(block.data(), 16);
        music.Bytes(block.data(), 16);
    }
    filetest::WriteBytes(root_ + "/Tune.mus", music.Buffer());
    ASSERT_EQ(LoadCache(SchFile({ImusChunk(77, "Tune.mus", segments)})), 1);
    CWaveDataSource* source = manager->FindSource(77);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->sampleRate, 44100u);

    CReadCursor cursor;
    manager->SetSegmentIndex(2);
    manager->GetMusicIntensity().Set(3.7f);
    ASSERT_TRUE(source->Open(cursor));
    EXPECT_EQ(manager->GetSegmentIndex(), 5u);  // segment 2's third next index
    EXPECT_EQ(source->GetRemaining(cursor), 120);
    std::vector<int16_t> pcm(60, -1);
    ASSERT_TRUE(source->Read(cursor, pcm.data(), 120));
    EXPECT_EQ(pcm[0], 5);
    EXPECT_EQ(pcm[59], 5);
    // The rewind at the segment's end moves on from segment 5.
    manager->GetMusicIntensity().Set(1.0f);
    ASSERT_TRUE(source->Open(cursor));
    EXPECT_EQ(manager->GetSegmentIndex(), 6u);

    // The older layout's mode bits move down one place.
    EXPECT_EQ(CWaveDataSourceIMus::ConvertOldFormat(0x20), 0x10);
    EXPECT_EQ(CWaveDataSourceIMus::ConvertOldFormat(0xE5), 0xB5);
    source->Close(cursor);
}

TEST_F(SoundDataTest, MusicFormatsAndBrokenSegments) {
    ByteWriter music;
    // Segment 0 (old layout, 8-bit), 1 (raw PCM), 2 (claims 1000 blocks: past the end).
    music.Zeros(3);
    music.U8(0x20);
    music.U32(1);
    music.Zeros(32);
    const uint32_t raw = static_cast<uint32_t>(music.Position());
    music.Zeros(3);
    music.U8(0x31);
    music.U32(0);
    music.U32(8);
    for (int16_t v : {100, -100, 200, -200}) music.I16(v);
    const uint32_t past = static_cast<uint32_t>(music.Position());
    music.Zeros(3);
    music.U8(0x01);
    music.U32(1000);
    music.Zeros(32);
    filetest::WriteBytes(root_ + "/Parts.mus", music.Buffer());
    const std::vector<Segment> segments = {{0, {0, 1, 2, 3}}, {raw, {0, 0, 0, 0}}, {past, {0, 0, 0, 0}},
                                           {1u << 30, {0, 0, 0, 0}}};
    ASSERT_EQ(LoadCache(SchFile({ImusChunk(1, "Parts.mus", segments), ImusChunk(2, "/etc/passwd", segments),
                                 ImusChunk(3, "..\\outside.mus", segments), ImusChunk(4, "Missing.mus", segments)})),
              1);
    CWaveDataSource* source = manager->FindSource(1);
    ASSERT_NE(source, nullptr);
    CReadCursor cursor;
    manager->SetSegmentIndex(0);

    manager->GetMusicIntensity().Set(1.0f);  // next index 0: the old layout segment
    ASSERT_TRUE(source->Open(cursor));
    EXPECT_EQ(cursor.mode, kAdpcmMode8Bit);
    EXPECT_EQ(source->GetRemaining(cursor), 60);

    manager->SetSegmentIndex(0);
    manager->GetMusicIntensity().Set(2.0f);  // raw PCM
    ASSERT_TRUE(source->Open(cursor));
    EXPECT_EQ(cursor.mode, kRawPcmMode);
    EXPECT_EQ(source->GetRemaining(cursor), 8);
    int16_t pcm[4] = {};
    ASSERT_TRUE(source->Read(cursor, pcm, 8));
    EXPECT_EQ(pcm[3], -200);
    EXPECT_EQ(source->GetRemaining(cursor), 0);

    filetest::ReportCatcher reports;
    for (float intensity : {3.0f, 4.0f}) {  // past the end; beyond the file
        manager->SetSegmentIndex(0);
        manager->GetMusicIntensity().Set(intensity);
        EXPECT_FALSE(source->Open(cursor)) << intensity;
    }
    EXPECT_TRUE(reports.Contains("past the file's end"));
    EXPECT_TRUE(reports.Contains("outside the file"));
    source->Close(cursor);

    for (uint32_t id : {2u, 3u, 4u}) {
        CReadCursor other;
        manager->SetSegmentIndex(0);
        EXPECT_FALSE(manager->FindSource(id)->Open(other)) << id;
        EXPECT_EQ(other.file, nullptr);
    }
    EXPECT_TRUE(reports.Contains("leaves the data folder"));
    EXPECT_TRUE(reports.Contains("I-Music file Missing.mus not found!"));
}

TEST_F(SoundDataTest, HostileMusicAndStreamChunksAreRefused) {
    const std::vector<Segment> two = {{0, {0, 1, 1, 1}}, {0, {0, 0, 0, 0}}};
    const std::vector<Segment> badNext = {{0, {0, 1, 2, 1}}, {0, {0, 0, 0, 0}}};
    struct Case {
        const char* what;
        Chunk chunk;
    };
    const Case cases[] = {
        {"next index beyond the count", ImusChunk(1, "a.mus", badNext)},
        {"unterminated name", ImusChunk(1, "a.mus", two, false)},
        {"no segments", ImusChunk(1, "a.mus", {})},
        {"more segments than written", ImusChunk(1, "a.mus", two, true, 3)},
        {"stream name beyond the chunk", [] {
             Chunk c = PfstChunk(0, 1, 16, 44100, 4, "abc");
             c.body[15] = 200;  // the name length
             return c;
         }()},
    };
    for (const Case& c : cases) {
        manager->DeleteSources();
        filetest::ReportCatcher reports;
        EXPECT_EQ(LoadCache(SchFile({PfsmChunk(0, 9, 22050, 4, ConstantBlock(1, 12)), c.chunk, EofChunk()})), 0)
            << c.what;
        EXPECT_NE(manager->FindSource(9), nullptr) << c.what;
        EXPECT_EQ(manager->FindSource(1), nullptr) << c.what;
        EXPECT_TRUE(reports.Contains("corrupt")) << c.what;
    }
    EXPECT_TRUE(IsSafeSoundFileName("Music\\Tune.mus"));
    EXPECT_TRUE(IsSafeSoundFileName("a..b"));
    for (const char* bad : {"", "\\abs", "/abs", "C:\\x", "c:x", "..", "a\\..\\b", "a/../b", "a\\.."}) {
        EXPECT_FALSE(IsSafeSoundFileName(bad)) << bad;
    }
}

TEST(SoundSampleIds, BothNameFormsHashTheirBytes) {
    EXPECT_EQ(SoundSampleId("Click"), CalcHashPJWBuffer("Click", 5));
    EXPECT_EQ(SoundEnvironmentSampleId("Sounds\\Env\\Wind.wav"), CalcHashPJWBuffer("\\Wind", 5));
    EXPECT_EQ(SoundEnvironmentSampleId("Wind.wav"), CalcHashPJWBuffer("Wind", 4));
    EXPECT_EQ(SoundEnvironmentSampleId("a.b\\Wind"), CalcHashPJWBuffer("\\Wind", 5));
    EXPECT_NE(SoundSampleId("click"), SoundSampleId("Click"));
}

// ---- The manager on its data: level ends and music restarts ---------------------------------

// A level's sounds: an in-memory sample under event 1 of "Level.sbk", and music (event 23) of
// four segments whose next indices differ by segment, so where a restart begins can be seen.
class SoundLevelTest : public SoundDataTest {
protected:
    void SetUp() override {
        SoundDataTest::SetUp();
        ByteWriter music;
        const uint16_t nexts[4][4] = {{1, 2, 3, 3}, {1, 2, 3, 3}, {1, 2, 3, 3}, {2, 2, 2, 2}};
        std::vector<Segment> segments;
        for (const auto& next : nexts) {
            segments.push_back({static_cast<uint32_t>(music.Position()), {next[0], next[1], next[2], next[3]}});
            music.Zeros(3);
            music.U8(0x01);
            // A little over two seconds, so that filling the ring does not reach the next segment.
            music.U32(3000);
            for (int b = 0; b < 6000; ++b) music.Bytes(ConstantBlock(1, 12).data(), 16);
        }
        filetest::WriteBytes(root_ + "/Level.mus", music.Buffer());
        std::vector<uint8_t> samples;
        for (int b = 0; b < 3000; ++b) {
            const std::vector<uint8_t> block = ConstantBlock(2, 12);
            samples.insert(samples.end(), block.begin(), block.end());
        }
        filetest::WriteBytes(root_ + "/Level.sbk", SbkFile({}, {{1, {{kSampleId}}}, {23, {{kMusicId}}}}));
        ASSERT_EQ(LoadCache(SchFile({PfsmChunk(-1, kSampleId, 22050, 4, samples),
                                     ImusChunk(kMusicId, "Level.mus", segments), EofChunk()})),
                  1);
        InitialiseOnNullDevice();
        bank = manager->LoadSoundBank("Level", 1);
        ASSERT_NE(bank, nullptr);
    }
    // What a level start asks of the manager once its sounds are loaded.
    void StartLevel() {
        ASSERT_EQ(manager->LoadSoundBank("Level", 1), bank);
        ASSERT_EQ(manager->PlaySound3D(bank, 1, nullptr, 1000.0f, manager->NewSoundKey(), 7), 1);
        const FVEC3 at{10.0f, 0.0f, 0.0f};
        emitter = manager->StartEmitter(bank, 1, &at, 1000.0f);
        ASSERT_NE(emitter, 0u);
        manager->GetMusicIntensity().Set(1.0f);
        manager->PlayMusic(bank, 23, 0, 1);
        const FVEC3 listener{};
        manager->Update(1, &listener, &listener);
    }

    static constexpr uint32_t kSampleId = 0x5151;
    static constexpr uint32_t kMusicId = 0x6161;
    CSoundBank* bank = nullptr;
    SoundEmitterHandle emitter = 0;
};

TEST_F(SoundLevelTest, ResetVoicesKeepsTheSoundsForTheSameLevel) {
    EXPECT_EQ(manager->GetSourceCount(), 2);
    EXPECT_EQ(manager->GetBankCount(), 1);
    StartLevel();
    EXPECT_EQ(manager->GetSoundsStarted(), 3u) << "the sound, the emitter and the music";
    EXPECT_TRUE(manager->GetVoice(kSoundFirstOrdinaryVoice).IsActive());
    EXPECT_TRUE(manager->GetVoice(kSoundFirstEmitterVoice).IsActive());
    EXPECT_TRUE(manager->GetVoice(kSoundMusicVoice).IsActive());

    manager->ResetVoices();
    for (int i = 0; i < manager->GetVoiceCount(); ++i) EXPECT_FALSE(manager->GetVoice(i).IsActive()) << i;
    EXPECT_EQ(manager->FindEmitter(emitter), nullptr);
    EXPECT_EQ(manager->GetEmitterVoiceSlot(0), -1);
    // The same level again: banks and samples are there, no cache or bank file is read.
    const uint32_t opened = FileOpenCount();
    StartLevel();
    EXPECT_EQ(FileOpenCount(), opened);
    EXPECT_TRUE(manager->GetVoice(kSoundFirstOrdinaryVoice).IsActive());
    EXPECT_TRUE(manager->GetVoice(kSoundFirstEmitterVoice).IsActive());

    // After a purge the bank is gone and loading it reads its file again.
    manager->Purge();
    EXPECT_EQ(manager->FindSource(kSampleId), nullptr);
    EXPECT_EQ(manager->GetSourceCount(), 0);
    EXPECT_EQ(manager->GetBankCount(), 0);
    EXPECT_NE(manager->LoadSoundBank("Level", 1), nullptr);
    EXPECT_EQ(FileOpenCount(), opened + 1);
}

TEST_F(SoundLevelTest, PlayMusicAgainStartsFromTheEntrySegment) {
    manager->GetMusicIntensity().Set(3.7f);
    manager->PlayMusic(bank, 23, 0, 1);
    EXPECT_EQ(manager->GetSegmentIndex(), 3u) << "segment 0's third next index";
    // Continuing from segment 3 would go to segment 2; a second PlayMusic goes back to 0.
    manager->PlayMusic(bank, 23, 0, 1);
    EXPECT_EQ(manager->GetSegmentIndex(), 3u);
    EXPECT_TRUE(manager->GetVoice(kSoundMusicVoice).IsActive());
    CReadCursor cursor;
    ASSERT_TRUE(manager->FindSource(kMusicId)->Open(cursor));
    EXPECT_EQ(manager->GetSegmentIndex(), 2u);
    manager->FindSource(kMusicId)->Close(cursor);
    // A missing event plays nothing and keeps the music.
    manager->PlayMusic(bank, 99, 0, 1);
    EXPECT_TRUE(manager->GetVoice(kSoundMusicVoice).IsActive());
}

// ---- Starts on decoding sources: the ring's head at once, the rest later --------------------

// Blocks of random filters, shifts and nibbles: every sample leans on the ones before it, so a
// block decoded out of turn, twice or from another pass shows in all that follows.
std::vector<uint8_t> RandomBlocks(size_t count, uint32_t seed) {
    std::vector<uint8_t> blocks(count * 16);
    for (size_t i = 0; i < blocks.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        blocks[i] = static_cast<uint8_t>(seed >> 24);
        if (i % 16 == 0) blocks[i] = static_cast<uint8_t>(((seed >> 8) % 5) << 4 | (4 + (seed >> 12) % 8));
    }
    return blocks;
}

TEST_F(SoundDataTest, DecodedStartsFillTheRingAsOneWholeReadWould) {
    // 4-bit mono at 44100: 1.5 s, shorter than a voice's two-second ring, and 3 s, longer.
    // Music: two segments of the same length (0.19 s) but other data, each going on to the
    // other, so the ring holds ten and a bit passes that alternate.
    constexpr uint32_t kShortId = 0x71, kLongId = 0x72, kMusicId = 0x73;
    const std::vector<uint8_t> shortData = RandomBlocks(2205, 1);
    const std::vector<uint8_t> longData = RandomBlocks(4410, 2);
    ByteWriter music;
    std::vector<Segment> segments;
    for (uint16_t s = 0; s < 2; ++s) {
        const uint16_t other = static_cast<uint16_t>(1 - s);
        segments.push_back({static_cast<uint32_t>(music.Position()), {other, other, other, other}});
        music.Zeros(3);
        music.U8(0x01);
        music.U32(276);  // blocks per channel: 33120 decoded bytes
        const std::vector<uint8_t> blocks = RandomBlocks(552, 10 + s);
        music.Bytes(blocks.data(), blocks.size());
    }
    filetest::WriteBytes(root_ + "/Loop.mus", music.Buffer());
    filetest::WriteBytes(root_ + "/Level.sbk", SbkFile({}, {{1, {{kShortId}}}, {2, {{kLongId}}}, {23, {{kMusicId}}}}));
    ASSERT_EQ(LoadCache(SchFile({PfsmChunk(-1, kShortId, 44100, 4, shortData), PfsmChunk(-1, kLongId, 44100, 4, longData),
                                 ImusChunk(kMusicId, "Loop.mus", segments), EofChunk()})),
              1);
    InitialiseOnNullDevice();
    CSoundBank* bank = manager->LoadSoundBank("Level", 1);
    ASSERT_NE(bank, nullptr);
    const auto ring = [this](int voice) {
        return dynamic_cast<plat::SoundBufferCommon*>(manager->GetVoice(voice).buffer)->Ring();
    };
    // What one read of the whole ring (or of all the data, then silence) gives.
    const auto wholeRead = [this](uint32_t id, uint32_t bytes, CReadCursor& cursor) {
        std::vector<uint8_t> expected(kSoundVoiceRingBytes, 0);
        CWaveDataSource* source = manager->FindSource(id);
        EXPECT_TRUE(source->Open(cursor));
        EXPECT_TRUE(source->Read(cursor, expected.data(), bytes));
        return expected;
    };

    ASSERT_EQ(manager->PlaySound3D(bank, 1, nullptr, 1000.0f, 1, 7), 1);
    ASSERT_EQ(manager->PlaySound3D(bank, 2, nullptr, 1000.0f, 2, 7), 1);
    CReadCursor shortCursor, longCursor;
    const std::vector<uint8_t> shortRing = wholeRead(kShortId, 132300, shortCursor);
    const std::vector<uint8_t> longRing = wholeRead(kLongId, kSoundVoiceRingBytes, longCursor);
    // What a device reads when play starts (0.4 s) is there at once; the end is known at once.
    for (const int voice : {10, 11}) {
        const std::vector<uint8_t>& expected = voice == 10 ? shortRing : longRing;
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 35280, ring(voice).begin())) << voice;
        EXPECT_GT(manager->GetVoice(voice).owedBytes, 0u) << voice;
    }
    EXPECT_EQ(manager->GetVoice(10).stopOffset, 132300);

    // The short one read on in slices, the long one by its first refill: the same ring as one read.
    while (manager->GetVoice(10).owedBytes > 0) manager->PayOwedFill(10, 4800);
    EXPECT_EQ(ring(10), shortRing);
    manager->FillVoice(11, 0);
    EXPECT_EQ(manager->GetVoice(11).owedBytes, 0u);
    std::vector<uint8_t> refilled(88200, 0);
    ASSERT_TRUE(manager->FindSource(kLongId)->Read(longCursor, refilled.data(), 88200));
    EXPECT_TRUE(std::equal(refilled.begin(), refilled.end(), ring(11).begin()));
    EXPECT_TRUE(std::equal(longRing.begin() + 88200, longRing.end(), ring(11).begin() + 88200));
    EXPECT_EQ(manager->GetVoice(11).cursor.remaining, longCursor.remaining);
    EXPECT_EQ(std::memcmp(manager->GetVoice(11).cursor.history, longCursor.history, sizeof longCursor.history), 0);

    // The music: passes of the same segment are copied, the others decoded; the ring is what
    // opening and reading segment after segment gives.
    manager->GetMusicIntensity().Set(1.0f);
    manager->PlayMusic(bank, 23, 0, 1);
    ASSERT_TRUE(manager->GetVoice(kSoundMusicVoice).IsActive());
    std::vector<uint8_t> expected(kSoundMusicRingBytes, 0);
    manager->SetSegmentIndex(0);
    CReadCursor cursor;
    CWaveDataSource* tune = manager->FindSource(kMusicId);
    for (uint32_t at = 0; at < kSoundMusicRingBytes;) {
        ASSERT_TRUE(tune->Open(cursor));
        const uint32_t take = std::min<uint32_t>(33120, kSoundMusicRingBytes - at);
        ASSERT_TRUE(tune->Read(cursor, expected.data() + at, take));
        at += take;
    }
    EXPECT_EQ(ring(kSoundMusicVoice), expected);
    EXPECT_NE(std::memcmp(expected.data(), expected.data() + 33120, 33120), 0) << "the two segments differ";
    EXPECT_EQ(manager->GetVoice(kSoundMusicVoice).cursor.remaining, cursor.remaining);
    tune->Close(cursor);

    // Started again, on the entry segment or from wherever the music stands (either segment
    // first), a start whose first pass an earlier start read whole copies it: the ring and the
    // cursor are still those of opening and reading segment after segment.
    const auto readFrom = [&](uint32_t segment, CReadCursor& reader) {
        std::vector<uint8_t> bytes(kSoundMusicRingBytes, 0);
        manager->SetSegmentIndex(segment);
        for (uint32_t at = 0; at < kSoundMusicRingBytes;) {
            EXPECT_TRUE(tune->Open(reader));
            const uint32_t take = std::min<uint32_t>(33120, kSoundMusicRingBytes - at);
            EXPECT_TRUE(tune->Read(reader, bytes.data() + at, take));
            at += take;
        }
        tune->Close(reader);
        return bytes;
    };
    for (const uint32_t segment : {0u, 1u, 0u, 1u}) {
        SCOPED_TRACE(segment);
        CReadCursor reader;
        const std::vector<uint8_t> again = readFrom(segment, reader);
        manager->SetSegmentIndex(segment);
        manager->PlayMusicSampleLooped(kMusicId);
        ASSERT_TRUE(manager->GetVoice(kSoundMusicVoice).IsActive());
        EXPECT_EQ(ring(kSoundMusicVoice), again);
        EXPECT_EQ(manager->GetVoice(kSoundMusicVoice).cursor.remaining, reader.remaining);
        EXPECT_EQ(manager->GetSegmentIndex(), (segment + 11) % 2) << "eleven opens, as a start that decodes makes";
    }
    manager->GetMusicIntensity().Set(1.0f);
    manager->PlayMusic(bank, 23, 0, 1);
    EXPECT_EQ(ring(kSoundMusicVoice), expected);
}

TEST_F(SoundDataTest, AShortStartOnAReusedVoiceLeavesSilenceAfterItsDataWhateverTheRingHeld) {
    // 4-bit mono at 44100: 1.5 s and 0.5 s (shorter than the two-second ring) and 3 s (longer).
    // One voice plays them in turn; after each short start is read, the ring is its data and
    // then silence to the end, as a whole fill over any earlier contents gives.
    constexpr uint32_t kShortId = 0x91, kTinyId = 0x92, kLongId = 0x93;
    filetest::WriteBytes(root_ + "/Level.sbk", SbkFile({}, {{1, {{kShortId}}}, {2, {{kTinyId}}}, {3, {{kLongId}}}}));
    ASSERT_EQ(LoadCache(SchFile({PfsmChunk(-1, kShortId, 44100, 4, RandomBlocks(2205, 4)),
                                 PfsmChunk(-1, kTinyId, 44100, 4, RandomBlocks(735, 5)),
                                 PfsmChunk(-1, kLongId, 44100, 4, RandomBlocks(4410, 6)), EofChunk()})),
              1);
    InitialiseOnNullDevice();
    CSoundBank* bank = manager->LoadSoundBank("Level", 1);
    ASSERT_NE(bank, nullptr);
    // The ring and, once all the data is read, where the cursor stands.
    std::map<uint32_t, int64_t> remainingAfter;
    const auto expectedRing = [&](uint32_t id, uint32_t bytes) {
        std::vector<uint8_t> expected(kSoundVoiceRingBytes, 0);
        CReadCursor cursor;
        CWaveDataSource* source = manager->FindSource(id);
        EXPECT_TRUE(source->Open(cursor));
        EXPECT_TRUE(source->Read(cursor, expected.data(), bytes));
        remainingAfter[id] = cursor.remaining;
        source->Close(cursor);
        return expected;
    };
    const std::vector<uint8_t> shortRing = expectedRing(kShortId, 132300);
    const std::vector<uint8_t> tinyRing = expectedRing(kTinyId, 44100);
    const std::vector<uint8_t> longRing = expectedRing(kLongId, kSoundVoiceRingBytes);
    constexpr int kVoice = 10;
    const auto ring = [this] { return dynamic_cast<plat::SoundBufferCommon*>(manager->GetVoice(kVoice).buffer)->Ring(); };
    // Plays the event on the voice and reads what its start owes; false when another voice took it.
    uint32_t key = 0;
    const auto play = [&](int event) {
        if (key != 0) manager->HaltVoice(kVoice);
        ++key;
        if (manager->PlaySound3D(bank, event, nullptr, 1000.0f, key, 7) != 1) return false;
        if (!manager->GetVoice(kVoice).IsActive() || manager->GetVoice(kVoice).key != key) return false;
        while (manager->GetVoice(kVoice).owedBytes > 0) manager->PayOwedFill(kVoice, 4800);
        return true;
    };
    struct Step {
        int event;
        uint32_t id;
        const std::vector<uint8_t>* ring;
        const char* what;
    };
    // The 0.5 s sample is read whole by its start (its head): its later starts copy the pass
    // the first one kept, and must leave the same ring and cursor.
    const Step steps[] = {
        {1, kShortId, &shortRing, "1.5 s on a ring never written"},
        {2, kTinyId, &tinyRing, "0.5 s after 1.5 s: the rest of the longer sample is silenced"},
        {1, kShortId, &shortRing, "1.5 s after 0.5 s"},
        {3, kLongId, &longRing, "3 s fills the whole ring"},
        {2, kTinyId, &tinyRing, "0.5 s after a ring full of data"},
        {2, kTinyId, &tinyRing, "0.5 s again"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(play(step.event)) << step.what;
        EXPECT_EQ(ring(), *step.ring) << step.what;
        if (step.id != kLongId) {
            EXPECT_EQ(manager->GetVoice(kVoice).cursor.remaining, remainingAfter[step.id]) << step.what;
        }
    }
    EXPECT_EQ(manager->FindSource(kTinyId)->keptPass.bytes.size(), 44100u) << "the short sample's pass is kept";
    EXPECT_TRUE(manager->FindSource(kShortId)->keptPass.bytes.empty()) << "a start that reads only its head keeps none";
}

TEST_F(SoundDataTest, AStreamCutShortStopsItsVoiceWhenTheOwedPartIsRead) {
    // The chunk promises 3000 block pairs (360000 decoded bytes); the file holds 400.
    const std::vector<uint8_t> blocks = RandomBlocks(800, 3);
    ByteWriter file;
    file.Zeros(8);
    file.Bytes(blocks.data(), blocks.size());
    filetest::WriteBytes(root_ + "/Cut.str", file.Buffer());
    filetest::WriteBytes(root_ + "/Level.sbk", SbkFile({}, {{1, {{0x81}}}}));
    ASSERT_EQ(LoadCache(SchFile({PfstChunk(-1, 0x81, 48000, 44100, 4, "Cut.str"), EofChunk()})), 1);
    InitialiseOnNullDevice();
    CSoundBank* bank = manager->LoadSoundBank("Level", 1);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(manager->PlaySound3D(bank, 1, nullptr, 1000.0f, 1, 7), 1);
    const CSoundVoice& voice = manager->GetVoice(10);
    ASSERT_TRUE(voice.IsActive());
    EXPECT_FALSE(voice.IsStopping()) << "the head was read";
    while (voice.owedBytes > 0) manager->PayOwedFill(10, 44160);
    EXPECT_TRUE(voice.IsStopping()) << "the failed read stops the voice as a whole fill would";
    const std::vector<uint8_t>& ring = dynamic_cast<plat::SoundBufferCommon*>(voice.buffer)->Ring();
    EXPECT_TRUE(std::all_of(ring.begin() + 44160, ring.end(), [](uint8_t b) { return b == 0; }))
        << "silence from the slice that failed on";
    EXPECT_EQ(manager->IsSoundPlaying(1), 0);
}

}  // namespace sound_data_test
