// Small worlds for the world-query tests and benchmarks: objects with collision trees made from
// boxes and polygons by the object writer's tree builder, and two walled rooms joined by a
// doorway with portals both ways, each with its own pillars, a crate that moves, and octrees
// written by the ".OCT" writer.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/AABBox.h"
#include "Core/ByteStream.h"
#include "Core/FBSPTree.h"
#include "Core/MemTrack.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Zone.h"
#include "tools/evowriter/EvoModel.h"
#include "tools/owenv/OctWriter.h"

namespace queryworld {

class ObjectMaker {
public:
    ObjectMaker() = default;
    ObjectMaker(const ObjectMaker&) = delete;
    ObjectMaker& operator=(const ObjectMaker&) = delete;
    ~ObjectMaker() {
        for (auto& o : objects_) o->Free();
    }

    // An object whose collision tree holds the triangles (each polygon fanned), of the surface field.
    CEnvObject* Polygons(const std::vector<std::vector<FVEC3>>& polygons, uint16_t surface = 3) {
        std::vector<evo::Vertex> vertices;
        std::vector<evo::Face> faces;
        FVEC3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const auto& polygon : polygons) {
            const uint16_t base = static_cast<uint16_t>(vertices.size());
            for (const FVEC3& p : polygon) {
                evo::Vertex v;
                v.x = p.x;
                v.y = p.y;
                v.z = p.z;
                vertices.push_back(v);
                lo = FVEC3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = FVEC3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
            for (size_t i = 1; i + 1 < polygon.size(); ++i) {
                faces.push_back(
                    evo::Face{base, static_cast<uint16_t>(base + i), static_cast<uint16_t>(base + i + 1), surface});
            }
        }
        const std::vector<uint8_t> block = evo::TreeBlock(evo::BuildBsp(vertices, faces));
        MEM_OWNER("QueryWorld", "ObjectMaker::Polygons");
        auto* bytes = new uint8_t[block.size()];
        std::memcpy(bytes, block.data(), block.size());
        MEM_OWNER("QueryWorld", "ObjectMaker::Polygons");
        objects_.push_back(std::make_unique<CEnvObject>());
        CEnvObject* object = objects_.back().get();
        object->Init(nullptr);
        object->objectType = OTYPE_ENV;
        std::string error;
        object->collisionTree = CFBSPTree::Adopt(bytes, static_cast<uint32_t>(block.size()), error);
        SetBounds(*object, lo, hi);
        object->SetName(("object" + std::to_string(objects_.size())).c_str());
        return object;
    }

    // A box of the half extents around the origin, faces outwards.
    CEnvObject* Box(const FVEC3& half, uint16_t surface = 3) {
        const FVEC3 c[8] = {{-half.x, -half.y, -half.z}, {half.x, -half.y, -half.z}, {-half.x, half.y, -half.z},
                            {half.x, half.y, -half.z},   {-half.x, -half.y, half.z}, {half.x, -half.y, half.z},
                            {-half.x, half.y, half.z},   {half.x, half.y, half.z}};
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
        std::vector<std::vector<FVEC3>> polygons;
        for (const auto& q : quads) polygons.push_back({c[q[0]], c[q[1]], c[q[2]], c[q[3]]});
        return Polygons(polygons, surface);
    }

    static void SetBounds(CEnvObject& object, const FVEC3& lo, const FVEC3& hi) {
        const AABBOX box(lo, hi);
        BoundRecord bounds;
        bounds.minimum = lo;
        bounds.maximum = hi;
        for (int i = 0; i < 6; ++i) bounds.planes[i] = box.planes[i];
        bounds.Derive();
        bounds.sphere.centre = bounds.centre;
        bounds.sphere.radius = Vec3Length(bounds.halfExtents);
        object.nodeBounds = bounds;
        object.objectBounds = bounds;
    }

private:
    std::vector<std::unique_ptr<CEnvObject>> objects_;
};

// Places a box instance whose world box is lo..hi under the parent (a zone root).
inline CEnvInstance* PlaceBox(CEnvironment& env, ObjectMaker& maker, CEnvInstance* parent, const char* name,
                              const FVEC3& lo, const FVEC3& hi, uint32_t stateFlags = 0) {
    CEnvObject* object = maker.Box(Vec3Scale(Vec3Sub(hi, lo), 0.5f));
    CEnvInstance* instance =
        env.CreateInstance(name, object, nullptr, Vec3Scale(Vec3Add(lo, hi), 0.5f), FVEC3{}, 0, 0);
    instance->stateFlags |= stateFlags;
    if (parent != nullptr) parent->AddChild(instance);
    return instance;
}

constexpr float kWall = 20.0f;
constexpr float kHeight = 400.0f;
constexpr float kDoorHalf = 100.0f;
constexpr float kDoorTop = 250.0f;

// A room with walls, floor and ceiling around x0..x1, 0..kHeight, -500..500; the wall at
// doorX (x0 or x1), inside the room, has a doorway of z -100..100 and height 250.
inline void BuildRoom(CEnvironment& env, ObjectMaker& maker, CEnvInstance* root, const std::string& name, float x0,
                      float x1, float doorX) {
    const float t = kWall;
    auto box = [&](const char* part, FVEC3 lo, FVEC3 hi) { PlaceBox(env, maker, root, (name + part).c_str(), lo, hi); };
    box("Floor", {x0 - t, -t, -500 - t}, {x1 + t, 0, 500 + t});
    box("Ceiling", {x0 - t, kHeight, -500 - t}, {x1 + t, kHeight + t, 500 + t});
    box("North", {x0 - t, 0, 500}, {x1 + t, kHeight, 500 + t});
    box("South", {x0 - t, 0, -500 - t}, {x1 + t, kHeight, -500});
    const bool doorAtMax = doorX == x1;
    // The doorway's wall stands just inside the room, so each room's own wall faces the other.
    const float wx0 = doorAtMax ? x1 - t : x0;
    const float wx1 = doorAtMax ? x1 : x0 + t;
    const float ox0 = doorAtMax ? x0 - t : x1;
    const float ox1 = doorAtMax ? x0 : x1 + t;
    box("Back", {ox0, 0, -500}, {ox1, kHeight, 500});
    box("DoorLeft", {wx0, 0, -500}, {wx1, kHeight, -kDoorHalf});
    box("DoorRight", {wx0, 0, kDoorHalf}, {wx1, kHeight, 500});
    box("DoorTop", {wx0, kDoorTop, -kDoorHalf}, {wx1, kHeight, kDoorHalf});
}

// Two rooms: A (x -1000..0) and B (x 0..1000), a doorway at x = 0 with a portal each way.
struct TwoRooms {
    CEnvInstance* roomA = nullptr;
    CEnvInstance* roomB = nullptr;
    CEnvInstance* pillarA = nullptr;
    CEnvInstance* pillarB = nullptr;
    CEnvInstance* crate = nullptr;  // a mover in room A
    CPortal* portalAB = nullptr;
    CPortal* portalBA = nullptr;
};

inline TwoRooms BuildTwoRooms(CEnvironment& env, ObjectMaker& maker) {
    TwoRooms w;
    w.roomB = env.CreateInstance("roomB", nullptr, nullptr, FVEC3{500, 0, 0}, FVEC3{}, 0, 0);
    w.roomB->CreateZone();
    w.roomA = env.CreateInstance("roomA", nullptr, nullptr, FVEC3{-500, 0, 0}, FVEC3{}, 0, 0);
    w.roomA->CreateZone();
    BuildRoom(env, maker, w.roomA, "A", -1000, 0, 0);
    BuildRoom(env, maker, w.roomB, "B", 0, 1000, 0);
    w.pillarA = PlaceBox(env, maker, w.roomA, "pillarA", {-620, 0, 180}, {-580, 300, 220});
    PlaceBox(env, maker, w.roomA, "pillarA2", {-320, 0, -260}, {-280, 300, -220});
    w.pillarB = PlaceBox(env, maker, w.roomB, "pillarB", {380, 0, -20}, {420, 300, 20});
    PlaceBox(env, maker, w.roomB, "crateB", {650, 0, 250}, {750, 80, 350});
    w.crate = PlaceBox(env, maker, w.roomA, "crate", {-800, 0, -330}, {-720, 80, -250}, INSTS_MOVABLE);
    const FVEC3 door[4] = {{0, 0, -kDoorHalf}, {0, 0, kDoorHalf}, {0, kDoorTop, kDoorHalf}, {0, kDoorTop, -kDoorHalf}};
    const FVEC3 doorBack[4] = {door[3], door[2], door[1], door[0]};
    FPLANE intoB;
    intoB.Set(FVEC3{-1, 0, 0}, 0.0f);  // room A lies in front
    FPLANE intoA;
    intoA.Set(FVEC3{1, 0, 0}, 0.0f);
    w.portalAB = w.roomA->AddPortal(w.roomB, intoB, 4, door, nullptr, 0, 1, 1);
    w.portalBA = w.roomB->AddPortal(w.roomA, intoA, 4, doorBack, nullptr, 0, 2, 1);
    return w;
}

// Writes the environment's ".OCT" (as named by its level name) with the writer's parameters.
inline std::vector<uint8_t> OctFileOf(const CEnvironment& env) { return octwriter::WriteLevel(env, octwriter::Params{}); }

// Writes the environment's octrees and reads them back into its zones as the loader does
// (without a file), replacing any the zones had.
inline void ReadZoneOcTrees(CEnvironment& env) {
    const std::vector<uint8_t> file = OctFileOf(env);
    ByteReader reader(file.data(), file.size());
    reader.U32();
    env.BuildInstanceTable();
    for (CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (i->IsStaticRoot() && !i->IsMover()) i->ReadOcTree(reader);
    }
    for (CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (i->IsStaticRoot() && !i->IsMover()) i->LinkZoneOcTree();
    }
    env.FreeInstanceTable();
}

// Fills both rooms with crates of half size 5 to 15 at places next(lo, hi) draws, reads the zone
// octrees as the loader does (without a file), and turns zones on with room A as the view zone.
template <class Next>
void ClutterAndZone(CEnvironment& env, ObjectMaker& maker, const TwoRooms& rooms, int cratesPerRoom, Next&& next) {
    for (CEnvInstance* room : {rooms.roomA, rooms.roomB}) {
        const float x0 = room == rooms.roomA ? -960.0f : 60.0f;
        for (int i = 0; i < cratesPerRoom; ++i) {
            const FVEC3 at{next(x0, x0 + 880.0f), next(0.0f, 300.0f), next(-460.0f, 460.0f)};
            const float s = next(5.0f, 15.0f);
            PlaceBox(env, maker, room, nullptr, Vec3Sub(at, FVEC3{s, s, s}), Vec3Add(at, FVEC3{s, s, s}));
        }
    }
    ReadZoneOcTrees(env);
    env.BuildZoneList();
    env.ComputeWorldBox();
    env.SetZoneMode(1);
    env.SetViewInstance(rooms.roomA);
}

}  // namespace queryworld
