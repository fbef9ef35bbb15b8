// The units' script orders chunk of a save, on the demo level's own units: the orders the rows
// gave come back from a whole chunk, and from a chunk of the first version all but the distracted
// word and priority, which that version did not have; a chunk that is cut, lies about its count, has another tag or
// version, or holds a value no row writes is reported and changes no unit; a record of a unit that
// is gone is skipped; a save without room for the chunk leaves it out with a report.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "DemoObjectsSupport.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "objects/HLOGrunt.h"
#include "objects/UnitScriptOrders.h"
#include "player/script/LevelModule.h"

namespace unitscriptorderstest {

constexpr int32_t kSentry = 22;
constexpr int32_t kSleeper = 23;
constexpr int32_t kPlayer = 24;
constexpr int32_t kDog = 44;
constexpr int32_t kNobody = 999;
constexpr int32_t kStartPriority = 3;

class UnitScriptOrdersTest : public demoobjects::DemoObjectsTest {
protected:
    void TearDown() override {
        SetDebugMessageSink(nullptr, nullptr);
        DemoObjectsTest::TearDown();
    }
    static GameFuncs& Game() { return *GetGameFuncs(); }
    static CHLOUnit* Unit(int32_t id) { return dynamic_cast<CHLOUnit*>(g_pHLOManager->GetHLO(id)); }
    static CHLOGrunt* Soldier(int32_t id) { return AsGrunt(g_pHLOManager->GetHLO(id)); }
    // Every unit as a level starts it: no orders.
    static void ClearOrders() {
        for (const int32_t id : {kSentry, kSleeper, kDog}) {
            CHLOUnit* unit = Unit(id);
            unit->AttackOrderWord = 0;
            unit->AttackOrderTarget = nullptr;
            unit->HoldFireWord = 0;
            unit->FireDelayTime = 0;
            unit->EngagedWord = 0;
            unit->DistractedWord = 0;
            if (unit->Brain != nullptr) unit->Brain->SetBehaviourPriority(BEHAVIOUR_DISTRACTED, kStartPriority);
            if (CHLOGrunt* soldier = AsGrunt(unit)) {
                soldier->TargetJoint = 18;
                soldier->AttackPoint = FVEC3{};
            }
        }
    }
    // The offset of the unit's record in a chunk (0 when it has none).
    static size_t RecordOf(const std::vector<uint8_t>& chunk, int32_t id) {
        for (size_t at = kUnitOrdersHeaderSize; at + kUnitOrdersRecordSize <= chunk.size(); at += kUnitOrdersRecordSize) {
            int32_t recorded;
            std::memcpy(&recorded, &chunk[at], 4);
            if (recorded == id) return at;
        }
        return 0;
    }
    static void Put(std::vector<uint8_t>& chunk, size_t at, uint32_t value) { std::memcpy(&chunk[at], &value, 4); }
    // The same chunk as the first version wrote it: each record without its distracted words.
    static void AsFirstVersion(std::vector<uint8_t>& chunk) {
        std::vector<uint8_t> old(chunk.begin(), chunk.begin() + kUnitOrdersHeaderSize);
        Put(old, 4, 1);
        for (size_t at = kUnitOrdersHeaderSize; at + kUnitOrdersRecordSize <= chunk.size(); at += kUnitOrdersRecordSize)
            old.insert(old.end(), chunk.begin() + at, chunk.begin() + at + kUnitOrdersRecordSizeV1);
        chunk = old;
    }
    void TakeReports() {
        reports_.clear();
        SetDebugMessageSink([](const char* line, void* user) { static_cast<std::string*>(user)->append(line); },
                            &reports_);
    }
    std::string reports_;
};

TEST_F(UnitScriptOrdersTest, AWholeChunkBringsTheOrdersBackAndADamagedOneChangesNoUnit) {
    StopTheSentry(Unit(kSentry));
    Game().UnitAttackFor(kSentry, kPlayer, 16);
    Game().UnitSetFlag(kDog, 1);
    const float point[3] = {10.0f, 20.0f, 30.0f};
    Game().UnitAttackPoint(kSleeper, point);
    ASSERT_NE(Unit(kSleeper)->Brain->GetBehaviour(BEHAVIOUR_DISTRACTED), nullptr);
    Game().UnitStartDistracted(kSleeper, 95);
    const uint32_t delay = Unit(kSentry)->FireDelayTime;
    ByteWriter out;
    ASSERT_TRUE(SaveUnitScriptOrders(out, 1 << 20));
    const std::vector<uint8_t> whole = out.Buffer();
    const size_t sentry = RecordOf(whole, kSentry);
    ASSERT_NE(sentry, 0u);
    ASSERT_NE(RecordOf(whole, kDog), 0u);
    ASSERT_NE(RecordOf(whole, kSleeper), 0u);

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool restored;      // the sentry's order comes back
        int32_t word;       // the sleeper's distracted word afterwards
        int32_t priority;   // and his distracted behaviour's priority
        const char* report; // part of the report, or null for none
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    const size_t sleeper = RecordOf(whole, kSleeper);
    const std::vector<Case> cases = {
        {"whole", [](std::vector<uint8_t>&) {}, true, 1, 95, nullptr},
        {"the first version", [](std::vector<uint8_t>& c) { AsFirstVersion(c); }, true, 0, kStartPriority, nullptr},
        {"no chunk (zeros)", [](std::vector<uint8_t>& c) { std::fill(c.begin(), c.end(), 0); }, false, 0, kStartPriority, nullptr},
        {"cut inside a record", [](std::vector<uint8_t>& c) { c.resize(c.size() - kUnitOrdersRecordSize / 2); }, false,
         0, kStartPriority, "more than the save holds"},
        {"cut inside the header", [](std::vector<uint8_t>& c) { c.resize(8); }, false, 0, kStartPriority, nullptr},
        {"a count past the end", [](std::vector<uint8_t>& c) { Put(c, 8, 0xFFFFFFFFu); }, false, 0, kStartPriority,
         "more than the save holds"},
        {"another tag", [](std::vector<uint8_t>& c) { Put(c, 0, 0x12345678u); }, false, 0, kStartPriority, "not readable"},
        {"a later version", [](std::vector<uint8_t>& c) { Put(c, 4, 3); }, false, 0, kStartPriority, "not readable"},
        {"a hold-fire word of 7", [sentry](std::vector<uint8_t>& c) { Put(c, sentry + 12, 7); }, false, 0, kStartPriority,
         "out of range"},
        {"joint 99", [sentry](std::vector<uint8_t>& c) { Put(c, sentry + 24, 99); }, false, 0, kStartPriority, "out of range"},
        {"a fire point not a number", [sentry, nanBits](std::vector<uint8_t>& c) { Put(c, sentry + 28, nanBits); },
         false, 0, kStartPriority, "out of range"},
        {"a distracted priority for a brain without the behaviour",
         [sleeper](std::vector<uint8_t>& c) { Put(c, sleeper + 44, static_cast<uint32_t>(-1)); }, true, 1, kStartPriority, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunk = whole;
        c.damage(chunk);
        ClearOrders();
        TakeReports();
        ByteReader in(chunk.data(), chunk.size());
        RestoreUnitScriptOrders(in);
        SetDebugMessageSink(nullptr, nullptr);
        const CHLOUnit* s = Unit(kSentry);
        EXPECT_EQ(s->AttackOrderWord, c.restored ? 1 : 0) << c.what;
        EXPECT_EQ(s->FireDelayTime, c.restored ? delay : 0u) << c.what;
        EXPECT_EQ(Unit(kDog)->HoldFireWord, c.restored ? 1 : 0) << c.what;
        const CHLOUnit* z = Unit(kSleeper);
        EXPECT_EQ(z->DistractedWord, c.word) << c.what;
        EXPECT_EQ(z->Brain->GetBehaviourPriority(BEHAVIOUR_DISTRACTED), c.priority) << c.what;
        if (c.restored) {
            EXPECT_EQ(s->AttackOrderTarget, Unit(kPlayer));
            EXPECT_EQ(s->EngagedWord, 1);
            EXPECT_EQ(Soldier(kSentry)->TargetJoint, 16);
            EXPECT_EQ(Soldier(kSleeper)->AttackPoint.y, 20.0f);
        }
        if (c.report != nullptr)
            EXPECT_NE(reports_.find(c.report), std::string::npos) << c.what << ": " << reports_;
        else
            EXPECT_EQ(reports_, "") << c.what;
    }

    // A record of a unit that is gone is skipped; the others come back.
    std::vector<uint8_t> chunk = whole;
    Put(chunk, sentry, kNobody);
    ClearOrders();
    ByteReader in(chunk.data(), chunk.size());
    RestoreUnitScriptOrders(in);
    EXPECT_EQ(Unit(kSentry)->AttackOrderWord, 0);
    EXPECT_EQ(Unit(kDog)->HoldFireWord, 1);
}

TEST_F(UnitScriptOrdersTest, ASaveWithoutRoomForTheOrdersLeavesThemOutWithAReport) {
    Game().UnitSetFlag(kDog, 1);
    ByteWriter out;
    TakeReports();
    EXPECT_TRUE(SaveUnitScriptOrders(out, kUnitOrdersHeaderSize + kUnitOrdersRecordSize - 1));
    EXPECT_EQ(out.Position(), 0u);
    EXPECT_NE(reports_.find("not saved"), std::string::npos) << reports_;
    ClearOrders();
    ByteWriter none;
    EXPECT_TRUE(SaveUnitScriptOrders(none, 1 << 20));
    EXPECT_EQ(none.Position(), 0u) << "no unit with an order: no chunk";
}

}  // namespace unitscriptorderstest
