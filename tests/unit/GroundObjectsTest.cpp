// Ladders, noise events and repellers: the world's records of game objects, with the objects
// answered by a links stand-in that maps opaque object pointers to model instances and hearing.
#include <gtest/gtest.h>

#include "QueryTestSupport.h"

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "world/LadderList.h"
#include "world/NoiseEventManager.h"
#include "world/RepellerManager.h"
#include "world/WorldLinks.h"

#include <map>
#include <memory>
#include <vector>

namespace groundobjectstest {

// Opaque game objects: addresses that are never dereferenced.
CHLO* Object(int n) {
    static char slots[64];
    return reinterpret_cast<CHLO*>(&slots[n]);
}

class FakeLinks : public CWorldLinks {
public:
    CEnvInstance* GetModelInstance(const CHLO* object) override {
        auto found = models.find(object);
        return found != models.end() ? found->second : nullptr;
    }
    int AcceptsNoise(CHLO* listener, const NoiseEvent&) override { return refusing.count(listener) != 0 ? 0 : 1; }
    float GetHearingFactor(CHLO* listener) override {
        auto found = hearing.find(listener);
        return found != hearing.end() ? found->second : 1.0f;
    }
    void HearNoise(CHLO* listener, const NoiseEvent& noise) override { heard.push_back({listener, noise.valueA}); }

    std::map<const CHLO*, CEnvInstance*> models;
    std::map<const CHLO*, float> hearing;
    std::map<const CHLO*, int> refusing;
    std::vector<std::pair<CHLO*, uint32_t>> heard;
};

class GroundObjectsTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        SetWorldLinks(&links_);
        savedClock_ = g_pGameClock;
        g_pGameClock = &clock_;
    }
    void TearDown() override {
        g_pGameClock = savedClock_;
        SetWorldLinks(nullptr);
        QueryWorldTest::TearDown();
    }
    // A ladder model placed at the position: connector 3 at the foot (origin), connector 4 at
    // the head offset; head -1 leaves connector 4 out, foot false both.
    CEnvInstance* LadderModel(const char* name, const FVEC3& at, const FVEC3& head, bool withHead = true,
                              bool withFoot = true) {
        CEnvObject* object = maker_.Box(FVEC3{20, 20, 20});
        MEM_OWNER("GroundObjectsTest", "LadderModel");
        object->connectorPoints = new FVEC3[2]{FVEC3{0, 0, 0}, head};
        object->connectorCount = 2;
        MEM_OWNER("GroundObjectsTest", "LadderModel");
        object->connectorTable = new int32_t[kConnectorTableSize]{-1, -1, -1, withFoot ? 0 : -1, withHead ? 1 : -1};
        return env_->CreateInstance(name, object, nullptr, at, FVEC3{}, 0, 0);
    }

    FakeLinks links_;
    CHandTimeSource source_;
    CClock clock_{&source_};
    CClock* savedClock_ = nullptr;
};

TEST_F(GroundObjectsTest, LaddersRegisterTheirEndsAndAnswerTheNearest) {
    CLadderList list;
    queryworld::QueryReportLog log;
    links_.models[Object(1)] = LadderModel("ladder1", FVEC3{100, 0, 0}, FVEC3{0, 300, 40});
    links_.models[Object(2)] = LadderModel("noHead", FVEC3{0, 0, 0}, FVEC3{}, false);
    links_.models[Object(3)] = LadderModel("noFoot", FVEC3{0, 0, 0}, FVEC3{}, true, false);
    EXPECT_EQ(list.Register(Object(1)), 1);
    ASSERT_EQ(list.GetCount(), 1);
    const Ladder& ladder = list.Get(0);
    EXPECT_NEAR(ladder.foot.x, 100.0f, 1e-4f);
    EXPECT_NEAR(ladder.head.y, 300.0f, 1e-4f);
    EXPECT_NEAR(ladder.head.z, 40.0f, 1e-4f);
    EXPECT_NEAR(ladder.heading, 0.0f, 1e-3f);  // foot to head runs along +z
    EXPECT_EQ(ladder.owner, Object(1));
    EXPECT_EQ(ladder.flags, 0u);
    EXPECT_EQ(list.Register(Object(2)), 0);  // connector 3 without 4
    EXPECT_EQ(list.Register(Object(3)), 1);  // no connector 3: not a ladder
    // Objects the links cannot resolve are skipped with a report.
    EXPECT_EQ(list.Register(nullptr), 1);
    EXPECT_EQ(list.Register(Object(9)), 1);
    EXPECT_TRUE(log.Has("Ladders"));
    EXPECT_EQ(list.GetCount(), 1);

    // Heading: yaw from foot to head.
    links_.models[Object(4)] = LadderModel("east", FVEC3{-500, 0, 0}, FVEC3{-30, 300, 0});
    ASSERT_EQ(list.Register(Object(4)), 1);
    EXPECT_NEAR(list.Get(1).heading, 270.0f, 1e-3f);

    // Standing 100 below the head point of ladder 1: the raised head (261.5 away in y) is
    // farther than the foot (200 up, 40 along z), so the foot wins; from 100 above the head the
    // raised head is nearer.
    int index = -2;
    int end = -2;
    float d = list.FindNearestEnd(FVEC3{100, 200, 40}, &index, &end);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(end, 0);
    EXPECT_NEAR(d, Vec3Length(FVEC3{0, 200, 40}), 1e-3f);
    d = list.FindNearestEnd(FVEC3{100, 400, 40}, &index, &end);
    EXPECT_EQ(end, 1);
    EXPECT_NEAR(d, 61.5f, 1e-3f);
    // A switched-off ladder is never the nearest.
    list.SetEnabled(Object(1), 0);
    list.FindNearestEnd(FVEC3{100, 0, 0}, &index, &end);
    EXPECT_EQ(index, 1);
    list.SetEnabled(Object(4), 0);
    EXPECT_EQ(list.FindNearestEnd(FVEC3{100, 0, 0}, &index, &end), 0.0f);
    EXPECT_EQ(index, -1);
    list.SetEnabled(Object(1), 1);
    list.FindNearestEnd(FVEC3{100, 0, 0}, &index, &end);
    EXPECT_EQ(index, 0);

    // The twenty-first is not registered, yet the answer is 1.
    for (int i = list.GetCount(); i < CLadderList::kCapacity; ++i) ASSERT_EQ(list.Add(Ladder{}), 1);
    EXPECT_EQ(list.Register(Object(1)), 1);
    EXPECT_EQ(list.GetCount(), CLadderList::kCapacity);
    EXPECT_EQ(list.Add(Ladder{}), 0);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

class NoiseTest : public GroundObjectsTest {
protected:
    void SetUp() override {
        GroundObjectsTest::SetUp();
        ASSERT_EQ(noises_.Create(&heap_), 1);
        clock_.AdvanceMs(10);
    }
    static NoiseEventRequest Noise(int32_t kind, uint32_t value, float radius = 500.0f, uint32_t duration = 1000,
                                   CHLO* source = nullptr) {
        NoiseEventRequest r;
        r.kind = kind;
        r.valueA = value;
        r.radius = radius;
        r.duration = duration;
        r.source = source;
        return r;
    }
    CLinearBuffer heap_{16384, "Noise heap"};
    CNoiseEventManager noises_{20};
};

TEST(NoiseEventRingTest, CallsBeforeTheRingExistsDoNothing) {
    CNoiseEventManager noises(20);
    NoiseEventRequest r;
    EXPECT_EQ(noises.AddEvent(r), 0);
    noises.Update();
    noises.Clear();
    noises.NotifyListener(Object(1));
    EXPECT_FALSE(noises.HasRing());
    CLinearBuffer tiny(64, "tiny");
    EXPECT_EQ(noises.Create(&tiny), 0);
    EXPECT_EQ(noises.Create(nullptr), 0);
}

TEST_F(NoiseTest, AFullRingKeepsLouderNoisesExceptForBlasts) {
    for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(noises_.AddEvent(Noise(5, i)), 1);
    EXPECT_EQ(noises_.GetNext(), 0u);
    EXPECT_EQ(noises_.AddEvent(Noise(4, 100)), 0);
    EXPECT_EQ(noises_.AddEvent(Noise(5, 101)), 1);  // equal kind: replaces the record at next
    EXPECT_EQ(noises_.GetEvent(0)->valueA, 101u);
    EXPECT_EQ(noises_.GetNext(), 1u);
    // Raise every record above the blast's kind: kind 3 still replaces the record at next.
    for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(noises_.AddEvent(Noise(6, 200 + i)), 1);
    EXPECT_EQ(noises_.AddEvent(Noise(NOISE_KIND_BLAST, 300)), 1);
    EXPECT_EQ(noises_.GetEvent(1)->valueA, 300u);
    EXPECT_EQ(noises_.GetEvent(1)->kind, NOISE_KIND_BLAST);
    EXPECT_EQ(noises_.GetEvent(1)->spread, 0.0f);
    EXPECT_EQ(noises_.GetNext(), 2u);

    // The search passes louder records and wraps from the last record to the first.
    noises_.Clear();
    for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(noises_.AddEvent(Noise(i == 2 ? 1 : 9, i)), 1);
    // next is 0; records 0 and 1 are louder, record 2 is quieter and is taken.
    EXPECT_EQ(noises_.AddEvent(Noise(5, 77)), 1);
    EXPECT_EQ(noises_.GetEvent(2)->valueA, 77u);
    EXPECT_EQ(noises_.GetNext(), 3u);
    // From next = 19 (a louder record) the search wraps to record 0.
    noises_.Clear();
    for (uint32_t i = 0; i < 20; ++i) ASSERT_EQ(noises_.AddEvent(Noise(i == 19 ? 9 : 1, i)), 1);
    for (uint32_t i = 0; i < 19; ++i) ASSERT_EQ(noises_.AddEvent(Noise(1, 500 + i)), 1);
    ASSERT_EQ(noises_.GetNext(), 19u);
    EXPECT_EQ(noises_.AddEvent(Noise(5, 900)), 1);
    EXPECT_EQ(noises_.GetEvent(0)->valueA, 900u);
    EXPECT_EQ(noises_.GetEvent(19)->kind, 9);
    EXPECT_EQ(noises_.GetNext(), 1u);
}

TEST_F(NoiseTest, UpdatesRetireAndSpreadNoises) {
    ASSERT_EQ(noises_.AddEvent(Noise(5, 1, 4000.0f, 0)), 1);
    ASSERT_EQ(noises_.AddEvent(Noise(5, 2, 4000.0f, 10000)), 1);
    noises_.Update();  // same millisecond: still live
    EXPECT_EQ(noises_.GetEvent(0)->state, NOISE_LIVE);
    float spread = noises_.GetEvent(1)->spread;
    for (int frame = 0; frame < 4; ++frame) {
        clock_.AdvanceMs(50);
        noises_.Update();
        if (frame == 0) {
            EXPECT_EQ(noises_.GetEvent(0)->state, NOISE_FREE);  // duration 0: freed after its millisecond
            EXPECT_NEAR(noises_.GetEvent(1)->spread - spread, 1500.0f, 0.01f);
        }
    }
    EXPECT_EQ(noises_.GetEvent(1)->spread, 4000.0f);  // stops exactly at the radius
    EXPECT_EQ(noises_.GetEvent(1)->state, NOISE_LIVE);
}

TEST_F(NoiseTest, ListenersHearTheFirstReachingNoiseNotTheirOwn) {
    CEnvInstance* model = env_->CreateInstance("guard", nullptr, nullptr, FVEC3{0, 0, 0}, FVEC3{}, 0, 0);
    CHLO* guard = Object(1);
    links_.models[guard] = model;
    NoiseEventRequest own = Noise(5, 1, 1000.0f, 1000, guard);
    ASSERT_EQ(noises_.AddEvent(own), 1);
    NoiseEventRequest far = Noise(5, 2, 600.0f);
    far.x = 1000.0f;
    ASSERT_EQ(noises_.AddEvent(far), 1);
    noises_.NotifyListener(guard);
    EXPECT_TRUE(links_.heard.empty());  // its own noise, and one out of reach
    links_.hearing[guard] = 2.0f;       // doubles the reach: 1200 > 1000
    noises_.NotifyListener(guard);
    ASSERT_EQ(links_.heard.size(), 1u);
    EXPECT_EQ(links_.heard[0].second, 2u);
    NoiseEventRequest near = Noise(5, 3, 600.0f);
    ASSERT_EQ(noises_.AddEvent(near), 1);
    noises_.NotifyListener(guard);  // one noise a call, the first in ring order
    ASSERT_EQ(links_.heard.size(), 2u);
    EXPECT_EQ(links_.heard[1].second, 2u);
    links_.refusing[guard] = 1;
    noises_.NotifyListener(guard);
    EXPECT_EQ(links_.heard.size(), 2u);
    // A listener the links cannot resolve is skipped with a report.
    queryworld::QueryReportLog log;
    noises_.NotifyListener(Object(7));
    noises_.NotifyListener(nullptr);
    EXPECT_EQ(links_.heard.size(), 2u);
    EXPECT_TRUE(log.Has("Noise events"));
}

TEST(RepellerTest, ContainmentCapacityClearAndSwitching) {
    CRepellerManager repellers(256);
    ASSERT_EQ(repellers.AddRepeller(FVEC3{0, 0, 0}, 100.0f), 1);  // radius 150
    struct Case {
        const char* what;
        FVEC3 point;
        int inside;
    };
    const Case cases[] = {
        {"centre", {0, 0, 0}, 1},
        {"inside", {100, 50, -50}, 1},
        {"on the radius", {150, 0, 0}, 0},
        {"an offset beyond the radius on one axis", {0, 0, 151}, 0},
        {"within every offset but too far", {120, 120, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(repellers.IsRepelled(c.point), c.inside);
    }
    repellers.SetActive(0, 0);
    EXPECT_EQ(repellers.IsRepelled(FVEC3{}), 0);
    repellers.SetActive(0, 1);
    EXPECT_EQ(repellers.IsRepelled(FVEC3{}), 1);
    repellers.SetActive(5, 0);  // not in use: ignored
    repellers.DeactivateAll();
    EXPECT_EQ(repellers.IsRepelled(FVEC3{}), 0);
    for (int i = 1; i < 256; ++i) ASSERT_EQ(repellers.AddRepeller(FVEC3{}, 1.0f), 1);
    queryworld::QueryReportLog log;
    EXPECT_EQ(repellers.AddRepeller(FVEC3{}, 1.0f), 0);  // the 257th
    EXPECT_TRUE(log.Has("Repellers"));
    EXPECT_EQ(repellers.GetCount(), 256);
    repellers.Clear();
    EXPECT_EQ(repellers.GetCount(), 0);
    EXPECT_EQ(repellers.IsRepelled(FVEC3{}), 0);
    CRepellerManager none(0);
    EXPECT_EQ(none.AddRepeller(FVEC3{}, 1.0f), 0);
}

}  // namespace groundobjectstest
