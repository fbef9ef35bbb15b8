// The world pass of one viewport on the null device: the zone walk through portals, one
// instance's draw and lights, the light glows, the late pass's order, the fog record, and the
// sway of grass and shrubs.
#include "OcTreeReference.h"
#include "QueryTestSupport.h"

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "GameStateTestSupport.h"
#include "shell/TimerPool.h"
#include "render/LateRenderer.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/DecalManager.h"
#include "render/RenderCamera.h"
#include "render/SpriteRender.h"
#include "render/TexturePage.h"
#include "world/AnimatedInstanceLink.h"
#include "world/FogController.h"
#include "world/GrassEffect.h"
#include "world/Portal.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"
#include "world/SwarmManager.h"
#include "world/TrailManager.h"
#include "world/Weather.h"
#include "world/WorldRenderPass.h"
#include "world/WorldRenderStats.h"
#include "world/ZoneFrustum.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace {

using queryworld::ObjectMaker;
using queryworld::TwoRooms;

// Yaw that looks along +x (from room A through the doorway into room B) and along -x.
constexpr float kLookIntoB = 90.0f;
constexpr float kLookAway = 270.0f;

class WorldRenderPassTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        ASSERT_EQ(table_.AllocBuckets(nullptr), 1);
        ASSERT_EQ(heap_.AllocPool(nullptr), 1);
        lights_.CreateStandardLights();
        device_.device->SetLights(&lights_);
        RenderObjects objects;
        objects.device = device_.device.get();
        objects.camera = &camera_;
        objects.textures = textures_.get();
        objects.materials = materials_.get();
        objects.orderHeap = &heap_;
        objects.orderTable = &table_;
        objects.lights = &lights_;
        objects.lateRenderer = &late_;
        MEM_OWNER("WorldRenderPassTest", "SetUp");
        renderContext_ = std::make_unique<CRenderContext>(objects);
        SetWorldRenderContext(renderContext_.get());
        MEM_OWNER("WorldRenderPassTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(device_.device.get(), textures_.get(), materials_.get(), &heap_, &table_,
                                              &late_, &lights_, nullptr, &realClock_);
        g_pEnvironment = env_.get();
        env_->SetLevelName("Rooms");
        env_->SetRenderFlags(kEnvRenderFlagsEngine);
        camera_.SetProjection(60.0f, 8.0f, 10000.0f);
        camera_.SetFarDistance(10000.0f);
    }
    void TearDown() override {
        env_.reset();
        g_pEnvironment = nullptr;
        CRenderCamera::ClearCurrent();
        device_.device->SetLights(nullptr);
        SetWorldRenderContext(savedContext_);
        WorldFileTest::TearDown();
    }

    void BuildRooms() {
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        worldtest::WriteFile("Rooms.OCT", queryworld::OctFileOf(*env_));
        ASSERT_EQ(env_->LoadOcTrees(), 1);
        env_->BuildZoneList();
        env_->ComputeWorldBox();
        env_->SetZoneMode(1);
        env_->SetViewInstance(rooms_.roomA);
    }

    void Look(const FVEC3& eye, float yaw) {
        camera_.SetView(eye, FVEC3{0.0f, yaw, 0.0f});
        camera_.UpdateFrustum();
        camera_.MakeCurrent();
    }

    // In the rooms, from room A looking into room B: the camera's volume, and the volume the
    // doorway narrows it to.
    void LookThroughTheDoorway(ZoneFrustum& camera, ZoneFrustum& narrowed, PortalClipBlock* block) {
        BuildRooms();
        Look(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
        camera.CopyFrom(*camera_.GetFrustum());
        ASSERT_EQ(rooms_.portalAB->IsVisible(camera, &narrowed, block), 1);
    }

    void Pass(const FVEC3& eye, float yaw) {
        camera_.SetView(eye, FVEC3{0.0f, yaw, 0.0f});
        RenderWorldViewport(*env_, 0, camera_);
    }

    bool DrawnThisFrame(const CEnvInstance* instance) const {
        // The late pass has advanced the counter past the frame that drew it.
        return instance->renderStamp + 1 == CEnvInstance::s_renderFrame;
    }

    ObjectMaker maker_;
    TwoRooms rooms_;
    CRenderCamera camera_;
    CLights lights_{32, 0};
    COrderTable table_{100, device_.device.get(), &camera_, &lights_};
    COrderTableHeap heap_{COrderTableHeap::kWorldEntries};
    CLateRenderer late_;
    CClock realClock_;
    std::unique_ptr<CRenderContext> renderContext_;
    std::unique_ptr<CEnvironment> env_;
};

// ---- Zones and portals ----

TEST_F(WorldRenderPassTest, TheDoorwayShowsTheNextRoomAndLookingAwayDoesNot) {
    BuildRooms();
    Pass(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
    EXPECT_EQ(g_WorldRenderStats.zonesDrawn, 2u);
    EXPECT_EQ(g_WorldRenderStats.portalsPassed, 1u);
    EXPECT_TRUE(DrawnThisFrame(rooms_.pillarB));

    Pass(FVEC3{-500.0f, 150.0f, 0.0f}, kLookAway);
    EXPECT_EQ(g_WorldRenderStats.zonesDrawn, 1u);
    EXPECT_EQ(g_WorldRenderStats.portalsPassed, 0u);
    EXPECT_FALSE(DrawnThisFrame(rooms_.pillarB));
}

// The zone drawing written out plainly, to hold the pass's draws against: the zones seen through
// each portal first (with the volume the portal narrows the view to), then the zone's octree
// leaves as a full test of every node finds them, each instance at its first leaf, tested against
// the volume when that leaf crosses its edge (unless it is never culled), then the zone's movers
// (a linked one after its parent).
struct PlainZoneDraw {
    std::vector<const CEnvInstance*> order;
    std::set<const CEnvInstance*> drawn;
    size_t straddling = 0, inside = 0;

    void Instance(CEnvInstance* instance, const ZoneFrustum& volume, bool test) {
        if (drawn.count(instance) != 0 || (instance->flags & INSTF_DISABLED) != 0) return;
        if (test && (instance->stateFlags & INSTS_NOCULL) == 0) {
            const FVEC4& s = instance->GetWorldSphere();
            if (volume.TestSphere(BSPHERE{FVEC3{s.x, s.y, s.z}, s.w}) == 0) return;
        }
        drawn.insert(instance);
        order.push_back(instance);
    }
    void Zone(CEnvInstance* root, const ZoneFrustum& volume, int depth = 0) {
        for (CPortal* portal = root->zone->portalList; portal != nullptr; portal = portal->nextPortal) {
            ZoneFrustum narrowed;
            if (depth < CPortal::kMaxPasses && portal->target != nullptr && portal->IsVisible(volume, &narrowed, nullptr)) {
                Zone(portal->target, narrowed, depth + 1);
            }
        }
        FVEC4 planes[ZoneFrustum::kMaxPlanes];
        for (int i = 0; i < volume.count; ++i) {
            const FPLANE& p = volume.planes[i];
            planes[i] = FVEC4{p.normal.x, p.normal.y, p.normal.z, p.d};
        }
        octreereference::Visits leaves;
        if (root->zone->octree != nullptr) octreereference::WalkFrustum(root->zone->octree, planes, volume.count, leaves);
        std::set<const CEnvInstance*> seen;
        for (const auto& [node, straddles] : leaves) {
            (straddles != 0 ? straddling : inside) += 1;
            for (uint32_t k = 0; k < node->GetLeaf()->count; ++k) {
                CEnvInstance* instance = node->GetLeaf()->instances[k];
                if (instance != nullptr && seen.insert(instance).second) Instance(instance, volume, straddles != 0);
            }
        }
        for (CEnvInstance* mover = root->zone->movingList; mover != nullptr; mover = mover->nextMover) {
            if (mover->linkMode != TRANSFORMMODE_ABSOLUTE && mover->parent != nullptr) Instance(mover->parent, volume, true);
            Instance(mover, volume, true);
        }
    }
};

std::vector<const CEnvInstance*> g_drawOrder;
void RecordDraw(_RENDERINFO*, CEnvInstance* instance) { g_drawOrder.push_back(instance); }

// Every third instance of the main list records its draw (the others are drawn in runs between
// them); each is drawn whatever its size (the walk is under test, not the size cut).
std::vector<CEnvInstance*> RecordEveryThird(CEnvironment& env) {
    std::vector<CEnvInstance*> placed;
    for (CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        i->flags |= INSTF_ALWAYSDRAW;
        i->renderCallback = placed.size() % 3 == 0 ? RecordDraw : nullptr;
        placed.push_back(i);
    }
    return placed;
}

// One view of the pass from room A against the plain zone drawing: the recorded instances in its
// order, and the whole set drawn (read from the render stamps). Answers the plain drawing.
PlainZoneDraw PassAgainstPlain(CEnvironment& env, CRenderCamera& camera, CEnvInstance* roomA,
                               const std::vector<CEnvInstance*>& placed, const FVEC3& eye, const FVEC3& angles) {
    g_drawOrder.clear();
    camera.SetView(eye, angles);
    RenderWorldViewport(env, 0, camera);
    ZoneFrustum volume;
    volume.CopyFrom(*camera.GetFrustum());
    PlainZoneDraw plain;
    plain.Zone(roomA, volume);
    std::vector<const CEnvInstance*> recorded;
    for (const CEnvInstance* i : plain.order)
        if (i->renderCallback != nullptr) recorded.push_back(i);
    EXPECT_EQ(g_drawOrder, recorded);
    std::set<const CEnvInstance*> drawn;
    for (const CEnvInstance* i : placed)
        if (i->renderStamp == CEnvInstance::s_renderFrame - 1) drawn.insert(i);
    EXPECT_EQ(drawn, plain.drawn);
    return plain;
}

// From random places and directions in cluttered room A, the pass draws exactly the instances the
// plain zone drawing finds, in its order. Between views crates are switched off and on and moved
// through the game's own calls, and the doorway is now and then shut.
TEST_F(WorldRenderPassTest, TheZoneWalkDrawsWhatAPlainWalkFinds) {
    rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
    std::set<const CEnvInstance*> rooms;
    for (CEnvInstance* i = env_->GetFirstInstance(); i != nullptr; i = i->nextInstance) rooms.insert(i);
    uint32_t seed = 77;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    };
    queryworld::ClutterAndZone(*env_, maker_, rooms_, 60, next);
    const std::vector<CEnvInstance*> placed = RecordEveryThird(*env_);
    std::vector<CEnvInstance*> crates;
    for (CEnvInstance* i : placed)
        if (rooms.count(i) == 0) crates.push_back(i);
    auto pick = [&](const std::vector<CEnvInstance*>& from) {
        return from[static_cast<size_t>(next(0.0f, static_cast<float>(from.size() - 1)))];
    };
    size_t drawnInAll = 0, straddling = 0, inside = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        for (CEnvInstance* i : crates) i->Enable();
        for (int k = 0; k < 10; ++k) pick(crates)->Disable();
        for (int k = 0; k < 3; ++k) {
            CEnvInstance* crate = pick(crates);
            FVEC3 at;
            crate->GetPosition(at);
            crate->SetPosition(Vec3Add(at, FVEC3{next(-60.0f, 60.0f), 0.0f, next(-60.0f, 60.0f)}), 1);
        }
        rooms_.portalAB->closed = round % 7 == 0 ? 1 : 0;
        const FVEC3 eye{next(-980.0f, -20.0f), next(10.0f, 390.0f), next(-480.0f, 480.0f)};
        const FVEC3 angles{next(-40.0f, 40.0f), next(0.0f, 360.0f), 0.0f};
        const PlainZoneDraw plain = PassAgainstPlain(*env_, camera_, rooms_.roomA, placed, eye, angles);
        if (HasFailure()) return;
        drawnInAll += plain.order.size();
        straddling += plain.straddling;
        inside += plain.inside;
    }
    // The views drew many instances, through leaves that cross the volume's edge and leaves inside it.
    EXPECT_GT(drawnInAll, 3000u);
    EXPECT_GT(straddling, 1000u);
    EXPECT_GT(inside, 100u);
}

// A zone's draw keeps its octree laid out for the walk; whatever changes between views, the
// instances (switched, moved, hidden, never culled) or the octrees themselves (linked again or read
// again with more crates, removed, made empty), the pass draws what the plain drawing finds from the octrees
// as they are then.
TEST_F(WorldRenderPassTest, TheZoneDrawFollowsEveryChangeBetweenViews) {
    rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
    uint32_t seed = 31;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    };
    queryworld::ClutterAndZone(*env_, maker_, rooms_, 30, next);
    std::vector<CEnvInstance*> placed = RecordEveryThird(*env_);
    std::vector<CEnvInstance*> crates;
    for (CEnvInstance* i : placed)
        if (i->parent != nullptr && i->object != nullptr && i->GetWorldSphere().w < 30.0f) crates.push_back(i);
    ASSERT_GT(crates.size(), 40u);
    auto addCrates = [&] {
        for (CEnvInstance* room : {rooms_.roomA, rooms_.roomB}) {
            const float x0 = room == rooms_.roomA ? -900.0f : 100.0f;
            for (int k = 0; k < 12; ++k) {
                const FVEC3 at{next(x0, x0 + 800.0f), next(0.0f, 300.0f), next(-400.0f, 400.0f)};
                queryworld::PlaceBox(*env_, maker_, room, nullptr, Vec3Sub(at, FVEC3{10, 10, 10}),
                                     Vec3Add(at, FVEC3{10, 10, 10}));
            }
        }
        placed = RecordEveryThird(*env_);
    };
    // Linked again without being read: the same nodes and leaf records, other instances in them
    // (the new crates at the list's head move every index).
    auto linkAgain = [&] {
        env_->BuildInstanceTable();
        rooms_.roomA->LinkZoneOcTree();
        rooms_.roomB->LinkZoneOcTree();
        env_->FreeInstanceTable();
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        int drawsPillarB;  // through the doorway (1 seen, 0 not, -1 either: the leaves name others)
    };
    const Step steps[] = {
        {"as read", [] {}, 1},
        {"crates switched off, moved, hidden and never culled",
         [&] {
             for (size_t k = 0; k < crates.size(); k += 4) crates[k]->Disable();
             for (size_t k = 1; k < crates.size(); k += 4) {
                 FVEC3 at;
                 crates[k]->GetPosition(at);
                 crates[k]->SetPosition(Vec3Add(at, FVEC3{next(-80.0f, 80.0f), 0.0f, next(-80.0f, 80.0f)}), 1);
             }
             for (size_t k = 2; k < crates.size(); k += 4) crates[k]->SetVisible(0, 0);
             for (size_t k = 3; k < crates.size(); k += 4) crates[k]->stateFlags |= INSTS_NOCULL;
         },
         1},
        {"crates switched on again", [&] { for (CEnvInstance* c : crates) c->Enable(); }, 1},
        {"more crates, the octrees linked again", [&] { addCrates(); linkAgain(); }, -1},
        {"more crates, the octrees read again", [&] { addCrates(); queryworld::ReadZoneOcTrees(*env_); }, 1},
        {"room B's octree removed", [&] { rooms_.roomB->zone->RemoveOcTree(); }, 0},
        {"room B's octree made without instances", [&] { rooms_.roomB->zone->MakeOcTree(1); }, 0},
        {"the octrees read once more", [&] { queryworld::ReadZoneOcTrees(*env_); }, 1},
    };
    const FVEC3 eyes[] = {{-800.0f, 150.0f, 0.0f}, {-300.0f, 150.0f, 0.0f}, {-600.0f, 350.0f, 300.0f}};
    const FVEC3 angles[] = {{0.0f, kLookIntoB, 0.0f}, {0.0f, kLookAway, 0.0f}, {20.0f, 120.0f, 0.0f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (size_t v = 0; v < std::size(eyes); ++v) {
            SCOPED_TRACE(v);
            const PlainZoneDraw plain = PassAgainstPlain(*env_, camera_, rooms_.roomA, placed, eyes[v], angles[v]);
            if (HasFailure()) return;
            EXPECT_GT(plain.order.size(), 10u);
            if (v == 0 && step.drawsPillarB >= 0) EXPECT_EQ(DrawnThisFrame(rooms_.pillarB), step.drawsPillarB == 1);
        }
    }
}

CEnvInstance* g_otherInstance = nullptr;
void SwitchOtherOff(_RENDERINFO*, CEnvInstance*) { g_otherInstance->Disable(); }
void SwitchOtherOn(_RENDERINFO*, CEnvInstance*) { g_otherInstance->Enable(); }

// A zone's instances are drawn in runs whose needs are read at the run's start; a draw that runs
// other code ends its run, so a render callback or an animated object's draw that switches off (or
// on) the instance drawn next is seen, as when each instance is looked at in its turn.
TEST_F(WorldRenderPassTest, ARenderCallbackThatSwitchesTheNextInstanceIsSeen) {
    rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
    uint32_t seed = 5;
    queryworld::ClutterAndZone(*env_, maker_, rooms_, 40, [&seed](float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    });
    const FVEC3 eye{-300.0f, 150.0f, 0.0f};
    for (CEnvInstance* i = env_->GetFirstInstance(); i != nullptr; i = i->nextInstance) i->renderCallback = RecordDraw;
    g_drawOrder.clear();
    Pass(eye, kLookAway);
    std::vector<CEnvInstance*> order;  // the room's own roots would switch everything in it
    for (const CEnvInstance* i : g_drawOrder)
        if (i != rooms_.roomA && i != rooms_.roomB) order.push_back(const_cast<CEnvInstance*>(i));
    ASSERT_GE(order.size(), 2u);
    CEnvInstance* first = order[0];
    CEnvInstance* second = order[1];
    for (CEnvInstance* i = env_->GetFirstInstance(); i != nullptr; i = i->nextInstance) i->renderCallback = nullptr;
    g_otherInstance = second;
    // An animated object's draw (its link's) is other code as well.
    struct SwitchingLink : CAnimatedInstanceLink {
        InstanceRenderCallback then = nullptr;
        void Render(CEnvInstance* instance, CTexturePage*) override { then(nullptr, instance); }
    } link;
    SetAnimatedInstanceLink(&link);
    const int32_t objectType = first->object->objectType;
    struct Case {
        const char* name;
        InstanceRenderCallback callback;
        bool animated;
        bool offBefore;
        bool drawn;
    };
    const Case cases[] = {
        {"switched off by the draw before it", SwitchOtherOff, false, false, false},
        {"switched on by the draw before it", SwitchOtherOn, false, true, true},
        {"switched off by the animated object's draw before it", SwitchOtherOff, true, false, false},
        {"switched on by the animated object's draw before it", SwitchOtherOn, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.offBefore) second->flags |= INSTF_DISABLED;
        else second->flags &= ~INSTF_DISABLED;
        first->renderCallback = c.animated ? nullptr : c.callback;
        link.then = c.callback;
        first->object->objectType = c.animated ? OTYPE_TRANSFORMANIM : objectType;
        Pass(eye, kLookAway);
        EXPECT_TRUE(DrawnThisFrame(first));
        EXPECT_EQ(DrawnThisFrame(second), c.drawn);
    }
    first->object->objectType = objectType;
    SetAnimatedInstanceLink(nullptr);
}

// The pass puts the live trails in front of the camera into the order table before drawing it.
TEST_F(WorldRenderPassTest, ThePassQueuesTheTrailsBeforeTheOrderTableDraws) {
    BuildRooms();
    MEM_OWNER("WorldRenderPassTest", "trails");
    CLinearBuffer arena(CTrailManager::kDefaultCapacity * sizeof(CTrail) + 64, "trails");
    CHandTimeSource source;
    CClock clock(&source);
    clock.AdvanceMs(1000);
    CTrailManager trails(CTrailManager::kDefaultCapacity, &clock);
    ASSERT_TRUE(trails.Allocate(&arena));
    CTrailManager* saved = g_pTrailManager;
    g_pTrailManager = &trails;
    Pass(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
    EXPECT_EQ(g_WorldRenderStats.trailsQueued, 0u);
    CTrail* trail = trails.AddTrail(0, 1.0f, 1.0f, 1.0f, 1.0f, nullptr);
    ASSERT_NE(trail, nullptr);
    for (int i = 0; i < 6; ++i) {
        clock.AdvanceMs(20);  // a trail takes one point a frame
        trail->AddPoint(FVEC3{-300.0f + 20.0f * static_cast<float>(i), 150.0f, 0.0f});
    }
    Pass(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
    EXPECT_EQ(g_WorldRenderStats.trailsQueued, 1u);
    g_pTrailManager = saved;
}

TEST_F(WorldRenderPassTest, AnInstanceIsDrawnOncePerRenderFrame) {
    BuildRooms();
    Look(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
    ZoneFrustum frustum;
    frustum.CopyFrom(*camera_.GetFrustum());
    g_WorldRenderStats = WorldRenderStats{};
    rooms_.pillarB->Render(&frustum, CEnvInstance::kRenderTestFrustum);
    rooms_.pillarB->Render(&frustum, CEnvInstance::kRenderTestFrustum);
    EXPECT_EQ(g_WorldRenderStats.instancesDrawn, 1u);
}

TEST_F(WorldRenderPassTest, CullingSizeAndLateDrawing) {
    BuildRooms();
    Look(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
    ZoneFrustum frustum;
    frustum.CopyFrom(*camera_.GetFrustum());
    struct Case {
        const char* name;
        FVEC3 lo, hi;
        uint32_t flags, stateFlags;
        uint32_t drawn, late;
    };
    const Case cases[] = {
        {"behind the camera", {-900, 0, -10}, {-880, 20, 10}, 0, 0, 0, 0},
        {"behind, never culled", {-900, 0, -10}, {-880, 20, 10}, 0, INSTS_NOCULL, 1, 0},
        {"a speck far away", {5000, 0, 0}, {5001, 1, 1}, 0, 0, 0, 0},
        {"a speck always drawn", {5000, 0, 0}, {5001, 1, 1}, INSTF_ALWAYSDRAW, 0, 1, 0},
        {"held back for later", {-200, 0, -10}, {-180, 20, 10}, 0, INSTS_LATEDRAW, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEnvInstance* instance = queryworld::PlaceBox(*env_, maker_, nullptr, c.name, c.lo, c.hi, c.stateFlags);
        instance->flags |= c.flags;
        g_WorldRenderStats = WorldRenderStats{};
        const int lateBefore = late_.GetCount();
        instance->Render(&frustum, CEnvInstance::kRenderTestFrustum);
        EXPECT_EQ(g_WorldRenderStats.instancesDrawn, c.drawn);
        EXPECT_EQ(static_cast<uint32_t>(late_.GetCount() - lateBefore), c.late);
    }
}

TEST_F(WorldRenderPassTest, PortalViewDistanceEdgeOnBehindAndClosed) {
    BuildRooms();
    CPortal& portal = *rooms_.portalAB;  // plane x = 0, room A in front
    struct Case {
        const char* name;
        FVEC3 eye;
        float yaw;
        int closed;
        float expected;
    };
    const Case cases[] = {
        {"in front", {-50, 150, 0}, kLookIntoB, 0, 50.0f},
        {"edge-on", {0, 150, 300}, 180.0f, 0, 0.0f},
        {"behind", {50, 150, 0}, kLookIntoB, 0, -1.0f},
        {"closed", {-50, 150, 0}, kLookIntoB, 1, -1.0f},
        {"far and looking away", {-500, 150, 0}, kLookAway, 0, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Look(c.eye, c.yaw);
        portal.closed = c.closed;
        EXPECT_FLOAT_EQ(portal.ViewDistance(camera_), c.expected);
    }
}

TEST_F(WorldRenderPassTest, NarrowedFrustumKeepsWhatTheDoorwayFrames) {
    ZoneFrustum camera;
    ZoneFrustum narrowed;
    PortalClipBlock block;
    ASSERT_NO_FATAL_FAILURE(LookThroughTheDoorway(camera, narrowed, &block));
    EXPECT_EQ(narrowed.count, block.pointCount + 2);
    BSPHERE inDoorway{FVEC3{500.0f, 120.0f, 0.0f}, 5.0f};
    BSPHERE besideDoorway{FVEC3{500.0f, 120.0f, 450.0f}, 5.0f};
    BSPHERE beforeDoorway{FVEC3{-100.0f, 120.0f, 0.0f}, 5.0f};
    EXPECT_EQ(narrowed.TestSphere(inDoorway), 1);
    EXPECT_EQ(narrowed.TestSphere(besideDoorway), 0);
    EXPECT_EQ(narrowed.TestSphere(beforeDoorway), 0);

    // A repeated point makes an edge of no length, which gets no plane.
    PortalClipBlock doubled = block;
    doubled.points[doubled.pointCount] = doubled.points[doubled.pointCount - 1];
    ++doubled.pointCount;
    CPortal::NarrowFrustum(narrowed, camera_, camera_.position, doubled, 9999.0f);
    EXPECT_EQ(narrowed.count, block.pointCount + 2);
    EXPECT_EQ(narrowed.TestSphere(inDoorway), 1);
}

// A zone's draw tests its spheres against the planes laid out four by four; the answers must be
// the plain test's, also for spheres that touch a plane, lie just past one, or sit on the
// tolerance, and for plane counts that do not fill the last four.
TEST_F(WorldRenderPassTest, PlanesLaidOutFourByFourGiveThePlainTestsAnswers) {
    ZoneFrustum camera;
    ZoneFrustum narrowed;
    ASSERT_NO_FATAL_FAILURE(LookThroughTheDoorway(camera, narrowed, nullptr));
    ZoneFrustum three = camera;
    three.count = 3;
    uint32_t seed = 7;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (const ZoneFrustum* frustum : {&camera, &narrowed, &three}) {
        const ZoneFrustumSpheres spheres(*frustum);
        std::vector<BSPHERE> cases;
        for (int i = 0; i < 400; ++i) {
            cases.push_back(BSPHERE{FVEC3{next(-1200.0f, 1200.0f), next(-100.0f, 500.0f), next(-600.0f, 600.0f)},
                                    next(0.0f, 60.0f)});
        }
        // On each plane: touching it from behind and from in front, and just past the tolerance.
        for (int p = 0; p < frustum->count; ++p) {
            const FPLANE& plane = frustum->planes[p];
            const FVEC3 on = Vec3Scale(plane.normal, -plane.d);
            for (float offset : {-10.0f, -10.0f - CFrustum::kTolerance, -10.0f - 2.0f * CFrustum::kTolerance, 10.0f,
                                 0.0f, -CFrustum::kTolerance, CFrustum::kTolerance}) {
                cases.push_back(BSPHERE{Vec3Add(on, Vec3Scale(plane.normal, offset)), 10.0f});
                cases.push_back(BSPHERE{Vec3Add(on, Vec3Scale(plane.normal, offset)), 0.0f});
            }
        }
        for (const BSPHERE& sphere : cases) {
            int plainCrossing = 0, laidOutCrossing = 0;
            const int plain = frustum->TestSphere(sphere, &plainCrossing);
            EXPECT_EQ(spheres.TestSphere(sphere, &laidOutCrossing), plain)
                << sphere.centre.x << " " << sphere.centre.y << " " << sphere.centre.z << " r " << sphere.radius;
            EXPECT_EQ(laidOutCrossing, plainCrossing);
        }
    }
}

TEST_F(WorldRenderPassTest, ClippedOutlinesOfThreePointsAreVisibleAndOfTwoAreNot) {
    BuildRooms();
    Look(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
    // A view volume of one plane that keeps z >= y: the doorway (y 0..250, z -100..100) keeps
    // a triangle.
    ZoneFrustum frustum;
    frustum.count = 1;
    frustum.planes[0].Set(Vec3Normalize(FVEC3{0.0f, -1.0f, 1.0f}), 0.0f);
    PortalClipBlock block;
    EXPECT_EQ(rooms_.portalAB->IsVisible(frustum, nullptr, &block), 1);
    EXPECT_EQ(block.pointCount, 3);
    // Cut down to two points the outline shows nothing.
    CPortal& portal = *rooms_.portalAB;
    portal.polygon.pointCount = 2;
    EXPECT_EQ(portal.IsVisible(frustum, nullptr, nullptr), 0);
    portal.polygon.pointCount = 4;
    // Wholly outside the volume: nothing.
    frustum.planes[0].Set(FVEC3{0.0f, 0.0f, 1.0f}, -101.0f);
    EXPECT_EQ(portal.IsVisible(frustum, nullptr, nullptr), 0);
}

TEST_F(WorldRenderPassTest, APortalIsPassedAtMostEightTimesUnderOneStamp) {
    CPortal portal(nullptr, nullptr, nullptr);
    for (int pass = 1; pass <= CPortal::kMaxPasses; ++pass) EXPECT_EQ(portal.AcceptPass(7), 1) << pass;
    EXPECT_EQ(portal.AcceptPass(7), 0);
    EXPECT_EQ(portal.AcceptPass(8), 1);
    EXPECT_EQ(portal.passCount, 1);
}

TEST_F(WorldRenderPassTest, SwitchLightsFollowsTheWatchedLight) {
    BuildRooms();
    const int watched = lights_.AddPointLight(FVEC3{-50, 100, 0}, CColour(1, 1, 1, 1), CColour(), 300.0f, "w", CLights::kNone);
    const int far = lights_.AddPointLight(FVEC3{-5000, 100, 0}, CColour(1, 1, 1, 1), CColour(), 300.0f, "f", CLights::kNone);
    const int controlled = lights_.AddPointLight(FVEC3{50, 100, 0}, CColour(1, 1, 1, 1), CColour(), 300.0f, "c", CLights::kNone);
    CPortal& portal = *rooms_.portalAB;
    ASSERT_EQ(portal.AddIdPair(static_cast<uint8_t>(watched), static_cast<uint8_t>(controlled)), 1);
    lights_.SetSwitchedOn(watched, 1);
    lights_.SetSwitchedOn(controlled, 0);
    portal.SwitchLights(lights_);
    EXPECT_EQ(lights_.IsSwitchedOn(controlled), 1);
    lights_.SetSwitchedOn(watched, 0);
    portal.SwitchLights(lights_);
    EXPECT_EQ(lights_.IsSwitchedOn(controlled), 0);
    // A watched light that is on but does not reach the doorway leaves the controlled one off.
    portal.lightPairs[0] = static_cast<uint8_t>(far);
    lights_.SetSwitchedOn(far, 1);
    portal.SwitchLights(lights_);
    EXPECT_EQ(lights_.IsSwitchedOn(controlled), 0);
}

// ---- Lights of one draw ----

TEST_F(WorldRenderPassTest, SetupLightsPathsAndDeviceLighting) {
    BuildRooms();
    Look(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
    CEnvInstance* pillar = rooms_.pillarA;
    const int lamp = lights_.AddPointLight(FVEC3{-600, 200, 200}, CColour(1, 1, 1, 1), CColour(), 500.0f, "lamp", CLights::kNone);
    pillar->activeLightCount = 0;
    pillar->AddActiveLight(static_cast<uint8_t>(lamp));

    auto objectLights = [&] {
        return std::vector<uint8_t>(lights_.GetObjectLights(), lights_.GetObjectLights() + lights_.GetObjectLightCount());
    };
    pillar->SetupLights();
    EXPECT_EQ(objectLights(), std::vector<uint8_t>{static_cast<uint8_t>(lamp)});
    EXPECT_EQ(device_.device->GetLighting(), 1u);

    // Without render flag 0x80 the device stays unlit even with a light.
    env_->SetRenderFlags(kEnvRenderFlagsEngine & ~0x80u);
    pillar->SetupLights();
    EXPECT_EQ(device_.device->GetLighting(), 0u);
    env_->SetRenderFlags(kEnvRenderFlagsEngine);

    // The fixed-light path: only the light set's fixed light, unless the lighting override is on.
    pillar->flags |= INSTF_FIXEDLIGHT;
    pillar->SetupLights();
    EXPECT_EQ(objectLights(), std::vector<uint8_t>{lights_.GetNonDirectionalSlot()});
    env_->SetFlags(env_->GetFlags() | 0x1u);
    pillar->SetupLights();
    EXPECT_EQ(objectLights(), std::vector<uint8_t>{static_cast<uint8_t>(lamp)});
    env_->SetFlags(env_->GetFlags() & ~0x1u);
    pillar->flags &= ~INSTF_FIXEDLIGHT;

    // No active lights: the default light (the sun).
    pillar->activeLightCount = 0;
    pillar->SetupLights();
    EXPECT_EQ(objectLights(), std::vector<uint8_t>{lights_.GetSunSlot()});
}

TEST_F(WorldRenderPassTest, RankingOnlyForShadowCastersAndRuntimeInstances) {
    BuildRooms();
    Look(FVEC3{-500.0f, 150.0f, 0.0f}, kLookIntoB);
    CEnvInstance* pillar = rooms_.pillarA;
    pillar->activeLightCount = 0;
    pillar->strongestLights[kStrongestLights - 1] = kNoLight;
    pillar->SetupLights();
    EXPECT_EQ(pillar->strongestLights[kStrongestLights - 1], kNoLight);
    pillar->flags |= INSTF_SHADOW;
    pillar->SetupLights();
    EXPECT_EQ(pillar->strongestLights[kStrongestLights - 1], lights_.GetSunSlot());
    EXPECT_EQ(pillar->litBySun, lights_.GetSunSlot() == 0 ? 1 : 0);
}

// ---- Glows ----

class GlowTest : public WorldRenderPassTest {
protected:
    void SetUp() override {
        WorldRenderPassTest::SetUp();
        MEM_OWNER("GlowTest", "SetUp");
        sprites_ = std::make_unique<CSpriteRender>(device_.device.get(), &camera_, textures_.get());
        env_->SetEffectSpriteSheet(sprites_.get());
        // Looking along +z from well away from the origin, where the lights' cached occlusion
        // answers start.
        Look(FVEC3{0, 0, -1000}, 0.0f);
    }
    void TearDown() override {
        env_->SetEffectSpriteSheet(nullptr);
        sprites_.reset();
        WorldRenderPassTest::TearDown();
    }
    int GlowLight(const FVEC3& at) {
        const int slot = lights_.AddPointLight(at, CColour(1, 0.5f, 0.25f, 1), CColour(), 100.0f, nullptr, CLights::kNone);
        lights_.GetLight(slot)->flags |= LIGHT_GLOW;
        return slot;
    }
    // Marks the light as drawn in the previous render frame.
    void DrawnLastFrame(int slot) { lights_.GetLight(slot)->objectFrame = CLights::GetRenderFrame() - 1; }
    void Frame(uint32_t milliseconds) {
        realClock_.AdvanceMs(milliseconds);
        env_->UpdateLightGlows(camera_.position, 0);
    }
    std::unique_ptr<CSpriteRender> sprites_;
};

TEST_F(GlowTest, AGlowLeavingTheViewLosesItsBitAtOnceAndFadesOverAQuarterSecond) {
    const int slot = GlowLight(FVEC3{0, 0, 500});
    CLights::AdvanceRenderFrame();
    DrawnLastFrame(slot);
    Frame(250);
    LightRecord& light = *lights_.GetLight(slot);
    EXPECT_NE(light.flags & LIGHT_GLOW_VISIBLE0, 0u);
    EXPECT_FLOAT_EQ(light.glowLevel[0], 1.0f);

    Look(FVEC3{0, 0, -1000}, 180.0f);  // the light is now behind
    Frame(125);
    EXPECT_EQ(light.flags & LIGHT_GLOW_VISIBLE0, 0u);
    EXPECT_NEAR(light.glowLevel[0], 0.5f, 1e-4f);
    Frame(125);
    EXPECT_NEAR(light.glowLevel[0], 0.0f, 1e-4f);
}

TEST_F(GlowTest, OneRayAFrameAndTheCursorResumes) {
    const int a = GlowLight(FVEC3{0, 0, 500});
    const int b = GlowLight(FVEC3{100, 0, 500});
    CLights::AdvanceRenderFrame();
    DrawnLastFrame(a);
    DrawnLastFrame(b);
    g_WorldRenderStats = WorldRenderStats{};
    Frame(10);
    EXPECT_EQ(g_WorldRenderStats.glowRays, 1u);
    EXPECT_EQ(env_->GetGlowCursor(0), a + 1);
    EXPECT_NE(lights_.GetLight(a)->flags & LIGHT_GLOW_VISIBLE0, 0u);
    EXPECT_EQ(lights_.GetLight(b)->flags & LIGHT_GLOW_VISIBLE0, 0u);
    Frame(10);
    EXPECT_EQ(g_WorldRenderStats.glowRays, 2u);
    EXPECT_NE(lights_.GetLight(b)->flags & LIGHT_GLOW_VISIBLE0, 0u);
}

TEST_F(GlowTest, AddGlowClampsFadesAndColours) {
    Look(FVEC3{0, 0, 0}, 0.0f);
    auto queued = [&] {
        std::vector<const GlowEntry*> out;
        for (uint32_t b = 0; b < table_.GetBucketCount(); ++b) {
            for (const OrderEntry* e = table_.GetBucketHead(b); e != nullptr; e = e->next) {
                if (e->kind == ORDER_GLOW) out.push_back(static_cast<const GlowEntry*>(e));
            }
        }
        return out;
    };
    // Beyond the far distance: nothing.
    env_->AddGlow(FVEC3{0, 0, 20000}, camera_.position, 10.0f, 1, 1, 1, 1, 3);
    EXPECT_TRUE(queued().empty());

    // A size larger than the distance less 16 is cut to it; near glows are not faded.
    env_->AddGlow(FVEC3{0, 0, 66}, camera_.position, 100.0f, 1.0f, 0.5f, 0.0f, 1.0f, 3);
    ASSERT_EQ(queued().size(), 1u);
    const GlowEntry& glow = *queued()[0];
    EXPECT_FLOAT_EQ(glow.position.z, 16.0f);
    EXPECT_FLOAT_EQ(glow.halfSize, 50.0f * 4.0f);
    EXPECT_EQ(glow.colour, 0xFFFF7F00u);
    table_.Clear();
    heap_.Reset();

    // Glow mode 1: grey by the depth fade, alpha from the light.
    device_.device->SetGlowMode(1);
    env_->AddGlow(FVEC3{0, 0, 4000}, camera_.position, 10.0f, 1.0f, 0.0f, 0.0f, 0.5f, 3);
    ASSERT_EQ(queued().size(), 1u);
    // The point lies in bucket 39, so F = 1 - 38 / 100 x 1.25 = 0.525.
    EXPECT_EQ(queued()[0]->colour, 0x7F858585u);
    device_.device->SetGlowMode(0);
}

// ---- Decals ----

TEST_F(WorldRenderPassTest, DecalsFollowTheirSizeAndTheInstanceFlags) {
    BuildRooms();
    CEnvironment::DecalDescription decal;
    decal.target = rooms_.pillarA;
    decal.position = FVEC3{-640.0f, 150.0f, 200.0f};  // beside pillar A (x -620..-580, z 180..220)
    decal.direction = FVEC3{1.0f, 0.0f, 0.0f};
    decal.depth = 60.0f;
    decal.size = 10.0f;
    auto placedOnPillar = [&] {
        CDecalClipVolume volume;
        volume.Build(decal.position, decal.direction, decal.size, decal.depth, 0.0f);
        const int all = env_->AddDecalToInstances(rooms_.roomA, decal, volume);
        const uint32_t saved = rooms_.pillarA->flags;
        rooms_.pillarA->flags |= INSTF_NODECALS;
        const int without = env_->AddDecalToInstances(rooms_.roomA, decal, volume);
        rooms_.pillarA->flags = saved;
        return all - without;
    };
    EXPECT_GT(env_->AddDecal(decal), 0);
    EXPECT_EQ(placedOnPillar(), 1);

    decal.size = 0.0f;
    EXPECT_EQ(env_->AddDecal(decal), 0);
    decal.size = 10.0f;

    // Flag 0x2000 takes a decal only when the last value asks for it.
    rooms_.pillarA->flags |= INSTF_DECALBYVALUE;
    EXPECT_EQ(placedOnPillar(), 0);
    decal.byValue = 1;
    EXPECT_EQ(placedOnPillar(), 1);
    rooms_.pillarA->flags &= ~INSTF_DECALBYVALUE;

    // Flag 0x100000 on the zone root keeps its whole subtree clean.
    rooms_.roomA->flags |= INSTF_NODECALS;
    EXPECT_EQ(env_->AddDecal(decal), 0);
}

// ---- The late pass and the fog ----

TEST_F(WorldRenderPassTest, TheLatePassRunsInItsOrderAndAdvancesTheFrame) {
    CRenderDevice& device = *device_.device;
    device.SetLighting(1);
    device.SetZWriteEnable(1);
    device.SetZEnable(0);
    device.SetSpecularEnable(1);
    device_.ClearTrace();
    const uint32_t frame = CEnvInstance::s_renderFrame;
    const uint32_t lightFrame = CLights::GetRenderFrame();
    env_->Render();
    std::vector<std::string> states;
    for (const std::string& line : device_.Lines("SetRenderState ")) {
        for (uint32_t state : {plat::RS_LIGHTING, plat::RS_ZWRITEENABLE, plat::RS_ZENABLE, plat::RS_SPECULARENABLE}) {
            if (line.rfind(RenderStateLine(state, 0), 0) == 0 || line.rfind(RenderStateLine(state, 1), 0) == 0) {
                states.push_back(line);
            }
        }
    }
    const std::vector<std::string> expected = {
        RenderStateLine(plat::RS_LIGHTING, 0),       RenderStateLine(plat::RS_ZWRITEENABLE, 0),
        RenderStateLine(plat::RS_ZWRITEENABLE, 1),   RenderStateLine(plat::RS_ZENABLE, 1),
        RenderStateLine(plat::RS_SPECULARENABLE, 0), RenderStateLine(plat::RS_ZWRITEENABLE, 0),
        RenderStateLine(plat::RS_ZWRITEENABLE, 1),
    };
    EXPECT_EQ(states, expected);
    EXPECT_EQ(device.GetShaderMode(), 2);
    EXPECT_EQ(CEnvInstance::s_renderFrame, frame + 1);
    EXPECT_EQ(CLights::GetRenderFrame(), lightFrame + 1);
}

TEST_F(WorldRenderPassTest, SetFogGivesTheDeviceTheNoonColourAndTheCameraItsFar) {
    SkySetup record;
    record.fogNear = 300.0f;
    record.fogFar = 4200.0f;
    record.colours[3][2] = CColour(1.0f, 0.5f, 0.25f, 1.0f);
    record.colours[3][0] = CColour(0.0f, 0.0f, 1.0f, 1.0f);
    env_->SetFog(record);
    uint32_t colour = 0;
    float start = 0, end = 0, density = 0;
    device_.device->GetFog(colour, start, end, density);
    EXPECT_EQ(colour, 0xFFFF7F3Fu);
    EXPECT_FLOAT_EQ(start, 300.0f);
    EXPECT_FLOAT_EQ(end, 4200.0f);
    EXPECT_FLOAT_EQ(density, 1.0f);
    EXPECT_FLOAT_EQ(camera_.GetFarDistance(), 4200.0f);
}

// A fog layer a level sets is a stack of sheets between its heights around the camera: through
// all of them a view loses the layer's density of what lies behind, in the layer's colour. Layers
// that are off draw nothing, and a new level starts with none.
TEST_F(WorldRenderPassTest, FogLayersAreDrawnAroundTheCameraByTheLatePass) {
    const struct {
        float bottom, top, density;
        bool on;
    } cases[] = {{0.0f, 200.0f, 0.6f, true}, {-50.0f, 50.0f, 2.0f, true}, {200.0f, 200.0f, 0.5f, false},
                 {300.0f, 100.0f, 0.5f, false}, {0.0f, 200.0f, 0.0f, false}};
    for (const auto& c : cases) {
        const FogLayerValues layer{{c.bottom, c.top, c.density}, {1.0f, 0.5f, 0.0f}};
        SpriteVertex3D sheets[CFogController::kLayerVertices];
        const uint32_t count = CFogController::BuildSheets(layer, FVEC3{100.0f, 40.0f, -300.0f}, 5000.0f, sheets);
        ASSERT_EQ(count, c.on ? CFogController::kLayerVertices : 0u) << c.bottom << " " << c.top << " " << c.density;
        if (!c.on) continue;
        float lowest = 1e9f, highest = -1e9f;
        for (uint32_t i = 0; i < count; ++i) {
            lowest = std::min(lowest, sheets[i].y);
            highest = std::max(highest, sheets[i].y);
            EXPECT_EQ(sheets[i].colour & 0xFFFFFFu, 0xFF8000u);
            EXPECT_TRUE(sheets[i].x == -4900.0f || sheets[i].x == 5100.0f) << sheets[i].x;
            EXPECT_TRUE(sheets[i].z == -5300.0f || sheets[i].z == 4700.0f) << sheets[i].z;
        }
        EXPECT_GT(lowest, c.bottom);
        EXPECT_LT(highest, c.top);
        const float sheetAlpha = static_cast<float>(sheets[0].colour >> 24) / 255.0f;
        const float through = 1.0f - std::pow(1.0f - sheetAlpha, static_cast<float>(CFogController::kSheets));
        EXPECT_NEAR(through, std::min(c.density, 1.0f), 0.03f);
    }

    // The row's layers are the environment's: drawn in the late pass, out-of-range ones ignored.
    CFogController& fog = env_->GetFogController();
    EXPECT_EQ(fog.GetLayer(CFogController::kLayers), nullptr);
    EXPECT_EQ(fog.GetLayer(-1), nullptr);
    *fog.GetLayer(5) = FogLayerValues{{0.0f, 120.0f, 0.5f}, {0.8f, 0.8f, 0.9f}};
    Look(FVEC3{0.0f, 150.0f, 0.0f}, 0.0f);
    device_.ClearTrace();
    env_->Render();
    EXPECT_EQ(device_.Lines("DrawPrimitiveUP 4 16 24").size(), 1u);
    EXPECT_EQ(device_.device->GetShaderMode(), 2) << "the late pass's state is given back";
    // A new level clears them.
    env_->ResetOnLoading(device_.device.get(), textures_.get(), materials_.get(), &heap_, &table_, &late_, &lights_,
                         nullptr, &realClock_);
    EXPECT_FALSE(CFogController::IsOn(*fog.GetLayer(5)));
    device_.ClearTrace();
    env_->Render();
    EXPECT_TRUE(device_.Lines("DrawPrimitiveUP 4 16 24").empty());
}

// ---- The sky's time and fog ----

TEST_F(WorldRenderPassTest, SkyTimeRunsWrapsAndTellsNight) {
    CSky sky(textures_.get());
    sky.SetTimeOfDay(10.0f);
    sky.SetTimeRate(24.0f);
    sky.StepTimeOfDay(150.0f);
    EXPECT_NEAR(sky.GetTimeOfDay(), 11.0f, 1e-4f);
    sky.SetTimeOfDay(23.9f);
    sky.StepTimeOfDay(150.0f);  // 24.9 passes midnight: the clock starts again at 0
    EXPECT_FLOAT_EQ(sky.GetTimeOfDay(), 0.0f);
    sky.SetTimeOfDay(10.0f);
    sky.StopTimeAt(10.5f);
    sky.StepTimeOfDay(150.0f);
    EXPECT_FLOAT_EQ(sky.GetTimeRate(), 0.0f);

    const struct {
        float hours;
        int night;
    } hours[] = {{5.99f, 1}, {6.0f, 0}, {12.0f, 0}, {18.0f, 0}, {18.01f, 1}};
    for (const auto& h : hours) {
        sky.SetTimeOfDay(h.hours);
        EXPECT_EQ(sky.IsNight(), h.night) << h.hours;
    }
}

// The dimming cycle on a real timer pool and hand-moved clocks: a gap of 1 s, changes of 2 s and
// a strength of 0.5 (each range a single value, so the draws are known).
TEST_F(WorldRenderPassTest, SkyDimmingRunsOnKeyedTimersAndStopsWithApply) {
    gamestate::TestClocks clocks;
    CLinearBuffer arena(64 * 1024, "Dimming Heap");
    CTimerManager pool;
    pool.SetClocks(&clocks.game, &clocks.real);
    ASSERT_EQ(pool.allocateStorage(&arena), 1);
    CTimerManager* savedPool = g_pTimerManager;
    g_pTimerManager = &pool;
    clocks.Step(1000);
    {
        CSky sky(textures_.get());
        SkySetup setup;
        setup.fogNear = 100.0f;
        setup.fogFar = 2000.0f;
        setup.startTime = 12.0f;
        setup.dimmingEnabled = 1;
        setup.gapFrom = setup.gapTo = 1.0f;
        setup.changeFrom = setup.changeTo = 2.0f;
        setup.strengthFrom = setup.strengthTo = 0.5f;
        sky.Apply(setup);
        EXPECT_EQ(sky.GetDimmingState(), 0);
        auto frame = [&](uint32_t ms) {
            clocks.Step(ms);
            pool.Update();
        };
        auto pending = [&]() {
            std::vector<const TimerRecord*> timers;
            for (uint32_t i = 0; i < pool.Capacity(); ++i) {
                const TimerRecord* t = pool.Slot(i);
                if (t->state == TIMER_ACTIVE) timers.push_back(t);
            }
            return timers;
        };

        sky.UpdateLights(FVEC3{});  // an enabled, idle cycle starts waiting
        EXPECT_EQ(sky.GetDimmingState(), 1);
        ASSERT_EQ(pending().size(), 1u);
        EXPECT_EQ(pending()[0]->flags, 0x26u);
        EXPECT_EQ(pending()[0]->key, sky.GetDimmingTimerKey());
        EXPECT_NE(sky.GetDimmingTimerKey(), 0u);
        frame(900);
        EXPECT_EQ(sky.GetDimmingState(), 1);
        frame(200);  // the gap has passed: dimming, with its change time and strength drawn
        EXPECT_EQ(sky.GetDimmingState(), 2);
        EXPECT_FLOAT_EQ(sky.GetChangeTime(), 2.0f);
        EXPECT_FLOAT_EQ(sky.GetDimmingStrength(), 0.5f);
        const uint32_t start = sky.GetChangeStart();
        EXPECT_NEAR(sky.DimmingValue(start + 1000), 0.25f, 1e-5f);
        EXPECT_NEAR(sky.DimmingValue(start + 2000), 0.5f, 1e-5f);
        ASSERT_EQ(pending().size(), 1u) << "the one-shot timer went and the next one waits";
        frame(1100);  // brightening after the next gap
        EXPECT_EQ(sky.GetDimmingState(), 3);
        EXPECT_NEAR(sky.DimmingValue(sky.GetChangeStart()), 0.5f, 1e-5f);
        EXPECT_NEAR(sky.DimmingValue(sky.GetChangeStart() + 2000), 0.0f, 1e-5f);
        sky.SetTimeOfDay(20.0f);
        EXPECT_FLOAT_EQ(sky.DimmingValue(sky.GetChangeStart() + 1000), 0.0f) << "no dimming at night";
        frame(1100);
        EXPECT_EQ(sky.GetDimmingState(), 2);

        sky.Apply(setup);  // a new atmosphere stops the cycle and releases its timer
        EXPECT_EQ(sky.GetDimmingState(), 0);
        EXPECT_TRUE(pending().empty());
        sky.UpdateLights(FVEC3{});
        EXPECT_EQ(pending().size(), 1u);
    }
    // A sky that goes takes its timers with it.
    for (uint32_t i = 0; i < pool.Capacity(); ++i) EXPECT_NE(pool.Slot(i)->state, TIMER_ACTIVE) << i;
    g_pTimerManager = savedPool;
}

TEST_F(WorldRenderPassTest, SkyFogFadesAndKeyColours) {
    CSky sky(textures_.get());
    sky.SetFogDistances(100.0f, 2000.0f);
    EXPECT_FLOAT_EQ(camera_.GetFarDistance(), 2000.0f);
    sky.FadeFogFar(3000.0f, 0.0f);
    EXPECT_FLOAT_EQ(sky.GetFogFar(), 3000.0f);
    EXPECT_FLOAT_EQ(camera_.GetFarDistance(), 3000.0f);
    sky.FadeFogNear(600.0f, 2.0f);
    sky.StepTimeOfDay(1.0f);
    EXPECT_FLOAT_EQ(sky.GetFogNear(), 350.0f);
    sky.StepTimeOfDay(1.0f);
    EXPECT_FLOAT_EQ(sky.GetFogNear(), 600.0f) << "there exactly at 2 s";
    sky.StepTimeOfDay(1.0f);
    EXPECT_FLOAT_EQ(sky.GetFogNear(), 600.0f) << "and stays";

    // The built-in diffuse group: 00:00 blue, 06:00 yellow, 12:00 white, 18:00 red; 03:00 halfway.
    const struct {
        float hours;
        CColour colour;
    } keys[] = {{0.0f, {0.15f, 0.15f, 0.7f, 1}}, {6.0f, {1, 1, 0, 1}}, {12.0f, {1, 1, 1, 1}},
                {18.0f, {1, 0, 0, 1}},       {3.0f, {0.575f, 0.575f, 0.35f, 1}}, {21.0f, {0.575f, 0.075f, 0.35f, 1}}};
    for (const auto& k : keys) {
        const CColour c = sky.KeyColour(1, k.hours);
        EXPECT_NEAR(c.red, k.colour.red, 1e-4f) << k.hours;
        EXPECT_NEAR(c.green, k.colour.green, 1e-4f) << k.hours;
        EXPECT_NEAR(c.blue, k.colour.blue, 1e-4f) << k.hours;
    }
}

TEST_F(WorldRenderPassTest, SkyLightsSteerTheSunColourTheFogAndGlare) {
    CSky sky(textures_.get());
    const int sun = lights_.GetSunSlot();
    struct Case {
        float hours, pitch;
    } cases[] = {{6.0f, 0.0f}, {12.0f, 90.0f}, {15.0f, 135.0f}, {21.0f, 45.0f}, {3.0f, 135.0f}};
    for (const Case& c : cases) {
        sky.SetTimeOfDay(c.hours);
        sky.UpdateLights(FVEC3{});
        EXPECT_NEAR(lights_.GetAngles(sun).x, c.pitch, 1e-3f) << c.hours;
    }
    // Noon: the fog and the clear colour are group 3's noon grey, the diffuse group 2's white.
    sky.SetTimeOfDay(12.0f);
    sky.UpdateLights(FVEC3{});
    const CColour fog(sky.GetFogColour());
    EXPECT_NEAR(fog.red, 0.7f, 0.01f);
    EXPECT_NEAR(fog.blue, 0.7f, 0.01f);
    EXPECT_EQ(device_.device->GetClearColour(), sky.GetFogColour());
    EXPECT_NEAR(lights_.GetDiffuse(sun).green, 1.0f, 1e-4f);
    const float level = lights_.GetAmbient(sun).red;
    EXPECT_NEAR(level, 0.5f, 1e-4f);
    // Looking straight at the sun (up or down, whichever way the pitch turns) lowers the ambient.
    sky.UpdateLights(FVEC3{90.0f, 0.0f, 0.0f});
    const float a = lights_.GetAmbient(sun).red;
    sky.UpdateLights(FVEC3{-90.0f, 0.0f, 0.0f});
    const float b = lights_.GetAmbient(sun).red;
    EXPECT_LT(std::min(a, b), level - 0.1f);
    EXPECT_NEAR(std::max(a, b), level, 1e-4f);
}

TEST_F(WorldRenderPassTest, SkyLayersDrawInTheirOrderAroundTheSun) {
    CTexturePage plain, sunBehind;
    sunBehind.flags = 0x1;
    struct Case {
        const char* name;
        CTexturePage* first;
        CTexturePage* second;
        int order[3];  // 0 layer 1, 1 layer 2, 2 the sun, -1 nothing
    };
    const Case cases[] = {
        {"layer 1 hides layer 2", &plain, &plain, {0, 2, -1}},
        {"layer 1 lets layer 2 and the sun through", &sunBehind, &plain, {1, 2, 0}},
        {"only layer 2, the sun behind it", nullptr, &sunBehind, {2, 1, -1}},
        {"no layers", nullptr, nullptr, {2, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSky sky(textures_.get());
        SkySetup setup;
        setup.fogNear = 100.0f;
        setup.fogFar = 1000.0f;
        setup.layers[0].texture = c.first;
        setup.layers[0].repeat = 4.0f;
        setup.layers[0].height = 300.0f;
        setup.layers[0].curvature = 1.0f;
        setup.layers[1].texture = c.second;
        sky.Apply(setup);
        int order[3];
        sky.DrawOrder(order);
        EXPECT_EQ(std::vector<int>(order, order + 3), std::vector<int>(c.order, c.order + 3));
    }
    // The dome: 32 x 32 around the viewer, the strip's index count, highest in the middle.
    CSky sky(textures_.get());
    SkySetup setup;
    setup.fogFar = 1000.0f;
    setup.layers[0].texture = &plain;
    setup.layers[0].height = 300.0f;
    setup.layers[0].curvature = 1.0f;
    sky.Apply(setup);
    const CSkyLayer& layer = sky.GetLayer(0);
    ASSERT_EQ(layer.vertices.size(), 32u * 32u);
    EXPECT_EQ(static_cast<int>(layer.indices.size()), CSky::DomeIndexCount(32));
    EXPECT_FLOAT_EQ(layer.domeSize, 8.0f * 2000.0f);
    EXPECT_NEAR(layer.vertices[0].y, 0.0f, 1e-3f);  // a corner lies beyond the half side: k = 1
    EXPECT_FLOAT_EQ(layer.vertices[0].x, -8000.0f);
    Look(FVEC3{0, 0, 0}, 0.0f);
    device_.device->SetCullMode(plat::CULL_CCW);
    device_.ClearTrace();
    sky.Render(FVEC3{0, 0, 0}, 0);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitiveUP").size(), 1u);
    // Seen from below the dome's strip faces away: it is drawn without culling, which is then
    // put back.
    const std::string cullNone = RenderStateLine(plat::RS_CULLMODE, plat::CULL_NONE);
    const std::string cullBack = RenderStateLine(plat::RS_CULLMODE, plat::CULL_CCW);
    std::vector<std::string> order;
    for (const std::string& line : device_.Lines("")) {
        if (line == cullNone || line == cullBack) order.push_back(line);
        if (line.rfind("DrawIndexedPrimitiveUP", 0) == 0) order.push_back("draw");
    }
    const std::vector<std::string> expected = {cullNone, "draw", cullBack};
    EXPECT_EQ(order, expected);

    // The dome follows the viewer; with the layer's keep-height flag it stays at height 0.
    for (const uint32_t flags : {0u, SKYLAYER_KEEPHEIGHT}) {
        const_cast<CSkyLayer&>(sky.GetLayer(0)).flags = flags;
        sky.Render(FVEC3{100, 500, -200}, 0);
        FVEC3 origin;
        device_.device->GetWorldMatrix().TransformPoint(FVEC3{0, 0, 0}, origin);
        EXPECT_NEAR(origin.x, 100.0f, 1e-3f);
        EXPECT_NEAR(origin.y, flags != 0 ? 0.0f : 500.0f, 1e-3f);
        EXPECT_NEAR(origin.z, -200.0f, 1e-3f);
    }
}

TEST(SkyDomeTest, StripIndicesAndSunSprite) {
    EXPECT_EQ(CSky::DomeIndexCount(CSky::DomeGridSize(1)), 124);
    EXPECT_EQ(CSky::DomeIndexCount(CSky::DomeGridSize(0)), 2044);
    EXPECT_FLOAT_EQ(CSky::SunSpriteSize(0.0f), 2500.0f);
    EXPECT_EQ(CSky::SunSpriteColour(0.0f), 0x99FF0000u);
    EXPECT_NEAR(CSky::SunSpriteSize(-1.0f), 2000.0f, 0.5f);
    EXPECT_EQ(CSky::SunSpriteColour(-1.0f) & 0xFFFF00FFu, 0x99FF00FFu);
}

// ---- Weather ----

class WeatherTest : public WorldRenderPassTest {
protected:
    void SetUp() override {
        WorldRenderPassTest::SetUp();
        SeedRandomTables(1);
        BuildRooms();  // the world's floor: y = -20
        Look(FVEC3{0.0f, 150.0f, 0.0f}, kLookIntoB);
        weather_.SetKindAndIntensity(2, 0.5f);
    }
    float Floor() const { return env_->GetWorldMin().y; }
    CWeather weather_;
};

TEST_F(WeatherTest, IntensityIsClampedAndThePoolTopsUpTowardsItsShare) {
    for (const auto& [given, kept] : {std::pair{1.2f, 1.0f}, {-0.1f, 0.0f}, {0.5f, 0.5f}}) {
        weather_.SetIntensity(given);
        EXPECT_FLOAT_EQ(weather_.GetIntensity(), kept) << given;
    }
    weather_.Step(0.0f, 0);
    EXPECT_EQ(weather_.GetLiveDrops(), 60u);  // (600 x 0.5 - 0) x 0.2
    // The next frame's far cull looks at drops 0 and 30; then (300 - live) x 0.2 more start.
    weather_.Step(0.0f, 0);
    EXPECT_GE(weather_.GetLiveDrops(), 106u);
    EXPECT_LE(weather_.GetLiveDrops(), 108u);
    for (int frame = 0; frame < 200; ++frame) {
        weather_.Step(0.0f, 0);
        EXPECT_LE(weather_.GetLiveDrops(), 300u);
    }
    EXPECT_GE(weather_.GetLiveDrops(), 250u);
}

TEST_F(WeatherTest, SnowPatternsAndLowStarts) {
    const struct {
        float a, b;
        uint8_t pattern;
    } cases[] = {{0.1f, 0.9f, 0}, {0.5f, 0.7f, 3}, {0.8f, 0.9f, 6}, {-0.8f, -0.9f, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(CWeather::SnowPattern(c.a, c.b), c.pattern) << c.a << " " << c.b;
    }

    // From a camera far below the floor every drop would start within 100 of the ground.
    Look(FVEC3{0.0f, Floor() - 1200.0f, 0.0f}, kLookIntoB);
    weather_.Step(0.0f, 0);
    EXPECT_EQ(weather_.GetLiveDrops(), 0u);
    Look(FVEC3{0.0f, Floor() - 900.0f, 0.0f}, kLookIntoB);
    weather_.Step(0.0f, 0);
    ASSERT_GT(weather_.GetLiveDrops(), 0u);
    for (uint32_t i = 0; i < CWeather::kPoolSize; ++i) {
        const WeatherDrop& drop = weather_.GetDrop(i);
        if (drop.dropKind != 0) {
            EXPECT_GT(drop.position.y - Floor(), 100.0f);
        }
    }
}

TEST_F(WeatherTest, RainLandsOnTheFloorAndEveryTwelfthVisibleLandingSplashes) {
    // The drops drift towards -x as they fall: a camera looking that way sees most landings.
    Look(FVEC3{0.0f, 150.0f, 0.0f}, kLookAway);
    weather_.SetIntensity(1.0f);
    weather_.Step(0.0f, 0);
    ASSERT_EQ(weather_.GetLiveDrops(), 120u);
    // Count the landings the camera will see, with the far cull of the next step.
    const float seconds = 10.0f;
    uint32_t visible = 0;
    std::vector<uint32_t> landing;
    for (uint32_t i = 0; i < CWeather::kPoolSize; ++i) {
        const WeatherDrop& drop = weather_.GetDrop(i);
        if (drop.dropKind == 0) continue;
        if (i % CWeather::kCullStride == 0 && Vec3LengthSq(Vec3Sub(drop.position, camera_.position)) > 5440100.0f) {
            continue;
        }
        landing.push_back(i);
        FVEC3 ground = Vec3Add(drop.position, Vec3Scale(weather_.GetDirection(), seconds * drop.speed));
        ground.y = Floor();
        if (camera_.IsInFront(ground)) ++visible;
    }
    ASSERT_GE(visible, CWeather::kSplashEvery);
    weather_.SetKind(0);  // no new drops: the live ones finish their fall
    weather_.Step(seconds, 0);
    EXPECT_EQ(weather_.GetLiveDrops(), 0u);
    EXPECT_EQ(weather_.GetSplashes(), visible / CWeather::kSplashEvery);
    ASSERT_FALSE(landing.empty());
    for (uint32_t i : landing) EXPECT_FLOAT_EQ(weather_.GetDrop(i).position.y, Floor()) << i;
}

TEST_F(WeatherTest, ASlantedDropFallsPastTheCameraItWasStartedOver) {
    // A drop started over the middle of the square (a = b = 0, 1200 above the camera) is moved
    // up the slant, so that at the camera's height it is where the camera is.
    weather_.SetDirection(FVEC3{-1.0f, -2.0f, 1.0f});
    const FVEC3 eye{300.0f, 150.0f, -400.0f};
    WeatherDrop drop;
    ASSERT_EQ(weather_.StartDrop(drop, eye, 0.0f, 0.0f), 1);
    const FVEC3 direction = weather_.GetDirection();
    const FVEC3 level = Vec3Add(drop.position, Vec3Scale(direction, (drop.position.y - eye.y) / -direction.y));
    EXPECT_NEAR(level.x, eye.x, 0.01f);
    EXPECT_NEAR(level.z, eye.z, 0.01f);
    EXPECT_NEAR(drop.position.x, eye.x + 600.0f, 0.01f);  // up the slant: against the fall's x
}

TEST_F(WeatherTest, RainAndSnowDrawInAtMostTwoWalks) {
    weather_.Step(0.0f, 0);
    weather_.Render();
    EXPECT_EQ(weather_.GetWalkCount(), 1u);
    EXPECT_EQ(weather_.GetDrawCount(), 1u);
    weather_.SetRainValue(3.0f);  // new drops are snow
    weather_.Step(0.0f, 0);
    weather_.Render();
    EXPECT_EQ(weather_.GetWalkCount(), 2u);
    EXPECT_EQ(weather_.GetDrawCount(), 2u);
}

TEST_F(WeatherTest, ADirectionWithoutAVerticalPartIsRefused) {
    const FVEC3 before = weather_.GetDirection();
    weather_.SetDirection(FVEC3{1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(weather_.GetDirection().x, before.x);
    EXPECT_FLOAT_EQ(weather_.GetDirection().y, before.y);
    weather_.SetDirection(FVEC3{0.0f, -3.0f, 0.0f});
    EXPECT_FLOAT_EQ(weather_.GetDirection().y, -1.0f);
}

// ---- Swarms ----

class SwarmTest : public WorldRenderPassTest {
protected:
    void SetUp() override {
        WorldRenderPassTest::SetUp();
        SeedRandomTables(1);
        Look(FVEC3{0, 0, 0}, kLookIntoB);
    }
    int Make(const FVEC3& centre, int members) {
        SwarmDescription d;
        d.centre = centre;
        d.radius = 200.0f;
        d.memberCount = members;
        d.topSpeed = 100.0f;
        return swarms_.CreateSwarm(d);
    }
    SwarmMember& Member(int swarm, int i) { return const_cast<Swarm*>(swarms_.GetSwarm(swarm))->members[i]; }
    CSwarmManager swarms_;
};

TEST_F(SwarmTest, AFarSwarmNeitherStepsNorDrawsAndALargeOneDrawsInPieces) {
    const int far = Make(FVEC3{2100, 0, 0}, 4);
    const int big = Make(FVEC3{500, 0, 0}, 1500);
    ASSERT_GE(far, 0);
    ASSERT_GE(big, 0);
    const FVEC3 before = Member(far, 0).position;
    swarms_.Step(0.1f, 1000);
    EXPECT_FLOAT_EQ(Member(far, 0).position.x, before.x);
    swarms_.Render();
    EXPECT_EQ(swarms_.GetDrawCalls(), 2u);  // 1,024 and 476 members; the far swarm draws nothing
    swarms_.SetActive(big, 0);
    swarms_.Render();
    EXPECT_EQ(swarms_.GetDrawCalls(), 0u);
}

TEST_F(SwarmTest, MembersCoastNearTheCentreAndFleeInModeOne) {
    const int s = Make(FVEC3{500, 0, 0}, 1);
    SwarmMember& m = Member(s, 0);
    m.position = FVEC3{500, 0, 70};  // within 0.4 x 200 of the centre
    m.speed = 100.0f;
    swarms_.Step(0.01f, 5000);
    EXPECT_EQ(m.coastUntil, 7000u);  // 1000 x 200 / 100 ms
    EXPECT_FLOAT_EQ(m.speed, 100.0f);
    swarms_.Step(0.01f, 6000);
    EXPECT_EQ(m.coastUntil, 7000u);

    // Between 0.4 and sqrt(1.5) radii: mode 0 pulls the member in, mode 1 pushes it away.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        swarms_.SetMode(s, mode);
        m.position = FVEC3{500, 0, 200};
        m.coastUntil = 0;
        m.speed = 100.0f;
        m.angles = FVEC3{0, 90, 0};  // heading along +x, across the line to the centre
        swarms_.Step(0.5f, 10000);
        const float distance = Vec3Length(Vec3Sub(m.position, FVEC3{500, 0, 0}));
        if (mode == 0) {
            EXPECT_LT(distance, 200.0f);
        } else {
            EXPECT_GT(distance, 200.0f);
        }
        EXPECT_FLOAT_EQ(m.speed, 60.0f);  // slowed to 0.6 of the top speed while turning
    }
}

TEST_F(SwarmTest, SixteenSlotsThenRefused) {
    for (int i = 0; i < CSwarmManager::kSlots; ++i) EXPECT_EQ(Make(FVEC3{500, 0, 0}, 2), i);
    EXPECT_EQ(Make(FVEC3{500, 0, 0}, 2), -1);
    // Only Init (at creation) empties the slots: nothing of a level's end touches them.
    swarms_.Init();
    EXPECT_EQ(swarms_.GetSwarm(0)->members, nullptr);
}

// ---- Grass and shrubs ----

TEST(SwayTest, GrassCallbackOutputAndPhase) {
    GrassSway sway;
    sway.phase = 30.0f;  // a = pi sin 30 = pi / 2, sin a = 1
    sway.rate = 100.0f;
    sway.amplitude = 2.0f;
    sway.axis = FVEC3{0.5f, 0.0f, 0.5f};
    StepGrassSway(sway, 0.5f);
    EXPECT_NEAR(sway.output.x, 0.5f * 1.0f * 2.0f * 0.1f, 1e-3f);
    EXPECT_NEAR(sway.output.z, 0.1f, 1e-3f);
    EXPECT_FLOAT_EQ(sway.phase, 80.0f);
    sway.phase = 330.0f;  // passes 360 once
    StepGrassSway(sway, 0.5f);
    EXPECT_FLOAT_EQ(sway.phase, 20.0f);
    // a = pi sin 270 = -pi, brought up to pi: sin a = 0.
    EXPECT_NEAR(SwayBend(270.0f, 1.0f), 0.0f, 1e-3f);
}

TEST_F(WorldRenderPassTest, ShrubsFadeWithDistanceAndCarryTheirLights) {
    // One list: shrubs at x = 100 (lit), 2900, 3000 (the draw distance) and 3100, kind draw
    // distance 3000, seen from the origin with a far distance of 10000 over 100 buckets.
    const std::string text =
        "GARDEN 1 1\nTuft 3000\n4\n"
        "100 0 0 1073741824 0 0 0 1 0\n2900 0 0 0 0 0 0 1 0\n3000 0 0 0 0 0 0 1 0\n3100 0 0 0 0 0 0 1 0\n"
        "ENDGARDEN END\n";
    CShrubbery garden;
    garden.SetDensity(1.0f);
    const char* cursor = text.c_str();
    garden.Read(&cursor, text.c_str() + text.size(), 99, 8000.0f);
    ASSERT_EQ(garden.GetListCount(), 1);
    ASSERT_EQ(garden.GetList(0)->count, 4);
    Look(FVEC3{0, 0, 0}, kLookIntoB);
    const int lamp = lights_.AddPointLight(FVEC3{0, 0, 0}, CColour(1, 1, 1, 1), CColour(), 500.0f, "lamp", CLights::kNone);
    lights_.DisableObjectLights();
    lights_.EnableObjectLight(lamp);
    CEnvInstance* holder = env_->CreateInstance("holder", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    garden.DrawZone(0, holder);
    garden.DrawZone(5, holder);  // a list number outside the lists draws nothing

    std::vector<const ShrubEntry*> entries;
    for (uint32_t b = 0; b < table_.GetBucketCount(); ++b) {
        for (const OrderEntry* e = table_.GetBucketHead(b); e != nullptr; e = e->next) {
            if (e->kind == ORDER_SHRUB) entries.push_back(static_cast<const ShrubEntry*>(e));
        }
    }
    ASSERT_EQ(entries.size(), 2u);
    std::sort(entries.begin(), entries.end(), [](const ShrubEntry* a, const ShrubEntry* b) { return a->alpha > b->alpha; });
    EXPECT_NEAR(entries[0]->alpha, 1.0f - 10000.0f / 3000.0f * 0.01f, 1e-4f);
    ASSERT_EQ(entries[0]->lights.count, 1);
    EXPECT_EQ(entries[0]->lights.ids[0], lamp);
    EXPECT_NEAR(entries[1]->alpha, 1.0f - 10000.0f / 3000.0f * 0.29f, 1e-4f);
    ASSERT_EQ(entries[1]->lights.count, 1);
    EXPECT_EQ(entries[1]->lights.ids[0], lights_.GetNonDirectionalSlot());
    // The entry keeps its own copy of the lights: the light set moves on to the next instance.
    lights_.DisableObjectLights();
    EXPECT_EQ(entries[0]->lights.ids[0], lamp);

    // The sway update: the phase moves on, the offset is the axis times the bend.
    SwayMotion motion;
    motion.phase = 350.0f;
    motion.rate = 20.0f;
    motion.amplitude = 3.0f;
    motion.axis = FVEC3{1.0f, 0.0f, 0.0f};
    CShrubbery::StepSway(motion, 1.0f);
    EXPECT_FLOAT_EQ(motion.phase, 10.0f);
    EXPECT_NEAR(motion.offset.x, SwayBend(10.0f, 3.0f), 1e-6f);
    EXPECT_NEAR(motion.offset.x, std::sin(3.14159265f * std::sin(10.0f * 3.14159265f / 180.0f)) * 0.3f, 2e-3f);
}

TEST_F(WorldRenderPassTest, ASwayingShrubIsShearedInProportionToItsHeight) {
    SwayMotion& motion = const_cast<SwayMotion&>(CShrubbery::GetSwayMotion(3));
    const SwayMotion saved = motion;
    motion.offset = FVEC3{0.2f, 0.0f, -0.1f};
    MEM_OWNER("WorldRenderPassTest", "Shrub");
    CEnvObject* object = maker_.Box(FVEC3{1, 1, 1});
    ShrubKind kind;
    kind.object = object;
    kind.drawDistance = 1000.0f;
    CShrub shrub;
    shrub.kind = &kind;
    shrub.position = FVEC3{10, 0, 20};
    shrub.flags = SHRUBF_SWAYS | 3u;
    shrub.Draw(1.0f);
    FVEC3 top, bottom;
    device_.device->GetWorldMatrix().TransformPoint(FVEC3{0, 10, 0}, top);
    device_.device->GetWorldMatrix().TransformPoint(FVEC3{0, 0, 0}, bottom);
    EXPECT_NEAR(top.x - bottom.x, 2.0f, 1e-4f);
    EXPECT_NEAR(top.z - bottom.z, -1.0f, 1e-4f);
    EXPECT_NEAR(bottom.x, 10.0f, 1e-4f);
    shrub.flags = 3u;
    shrub.Draw(1.0f);
    device_.device->GetWorldMatrix().TransformPoint(FVEC3{0, 10, 0}, top);
    EXPECT_NEAR(top.x, 10.0f, 1e-4f);
    motion = saved;
}

}  // namespace
