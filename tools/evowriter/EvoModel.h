// A whole ".evo" object file written from a model description: node records with their names,
// type, flags, parent, name records, connectors, texture and material lists, bounds computed
// from the geometry, the geometry block by kind, collision trees compiled from the faces by a
// small BSP builder, and transform keys. Written from the format's tables, independently of the
// game's reader; shared by the object tool and the tests.
#pragma once

#include "Core/ByteStream.h"
#include "Core/Hash.h"
#include "Core/MatrixMaths.h"
#include "Core/PRSKey.h"
#include "Core/Vector.h"
#include "tools/evowriter/EvoSections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace evo {

struct Face {
    uint16_t a = 0, b = 0, c = 0;
    uint16_t surface = 0;  // kept by the face's collision polygon
};

struct TransformKeySpec {
    FVEC3 position;
    FVEC3 skipped;
    FVEC3 scale{1.0f, 1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
};

struct NameRecord {
    std::string text;
    uint32_t value = 0;
};

struct ModelNode {
    uint32_t version = 52;
    std::string recordName;
    std::string nodeName;
    std::optional<uint32_t> nodeHash;  // CalcHash of the node name unless given
    int32_t type = 0;
    uint32_t flags = 0;
    int32_t geometryKind = 0;
    uint32_t vertexAnimA = 0;
    uint32_t vertexAnimB = 0;
    int32_t fileValue = 0;
    int32_t collisionKind = 5;
    int32_t secondCollisionValue = 5;
    std::string parentName = "ROOT";
    int32_t nodeIndex = 0;
    std::vector<NameRecord> nameRecords;
    std::string secondName;
    std::string shadowName = "NOSHADOW";
    std::vector<FVEC3> connectors;
    std::array<int32_t, 5> connectorTable{-1, -1, -1, -1, -1};
    std::vector<std::string> textures;
    std::vector<MaterialSpec> materials;
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::vector<std::vector<FramePosition>> laterFrames;  // vertex animation (kind 1)
    std::optional<SkinSpec> skin;                          // skin (kind 2)
    // Collision-tree entries: 0 none; otherwise the first is the tree built from the faces and
    // later ones repeat it. A second-tree entry is marked with its flag.
    int32_t treeEntries = 1;
    bool secondTreeFlag = false;
    // A mesh node that is only struck (a hit box): its faces build the collision tree and the
    // bounds, and nothing is drawn.
    bool undrawn = false;
    std::vector<TransformKeySpec> keys;
    bool transform = false;
};

struct Model {
    std::vector<ModelNode> nodes;
};

// ---- Bounds ----

struct BoundsSpec {
    FVEC3 minimum;
    FVEC3 maximum;
    FVEC3 centre;
    float radius = 0.0f;
};

inline BoundsSpec BoundsOf(const std::vector<FVEC3>& points) {
    BoundsSpec b;
    if (points.empty()) return b;
    b.minimum = b.maximum = points[0];
    for (const FVEC3& p : points) {
        b.minimum = FVEC3{std::min(b.minimum.x, p.x), std::min(b.minimum.y, p.y), std::min(b.minimum.z, p.z)};
        b.maximum = FVEC3{std::max(b.maximum.x, p.x), std::max(b.maximum.y, p.y), std::max(b.maximum.z, p.z)};
    }
    b.centre = Vec3Scale(Vec3Add(b.minimum, b.maximum), 0.5f);
    for (const FVEC3& p : points) b.radius = std::max(b.radius, Vec3Length(Vec3Sub(p, b.centre)));
    return b;
}

// The tag, corners and six inward-facing planes (-z, +z, -x, +x, -y, +y).
inline void WriteBoundRecord(ByteWriter& w, const BoundsSpec& b) {
    Tag(w, "BNDS");
    for (float v : {b.minimum.x, b.minimum.y, b.minimum.z, b.maximum.x, b.maximum.y, b.maximum.z}) w.F32(v);
    const float planes[6][4] = {
        {0, 0, 1, -b.minimum.z}, {0, 0, -1, b.maximum.z}, {1, 0, 0, -b.minimum.x},
        {-1, 0, 0, b.maximum.x}, {0, 1, 0, -b.minimum.y}, {0, -1, 0, b.maximum.y},
    };
    for (const auto& p : planes) {
        for (float v : p) w.F32(v);
    }
}

inline void WriteSphereRecord(ByteWriter& w, const BoundsSpec& b) {
    Tag(w, "SPHR");
    w.F32(b.centre.x);
    w.F32(b.centre.y);
    w.F32(b.centre.z);
    w.F32(b.radius);
}

inline std::vector<FVEC3> PointsOf(const ModelNode& node) {
    std::vector<FVEC3> points;
    for (const Vertex& v : node.vertices) points.push_back(FVEC3{v.x, v.y, v.z});
    if (node.skin) {
        for (const auto& influences : node.skin->vertices) {
            for (const Influence& i : influences) points.push_back(FVEC3{i.px, i.py, i.pz});
        }
    }
    return points;
}

// ---- BSP builder ----

struct BspPolygon {
    std::vector<FVEC3> points;
    uint16_t surface = 0;
    FVEC3 normal;
    float d = 0.0f;
};

inline BspPolygon MakeBspPolygon(const FVEC3& a, const FVEC3& b, const FVEC3& c, uint16_t surface) {
    BspPolygon p;
    p.points = {a, b, c};
    p.surface = surface;
    p.normal = Vec3Normalize(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a)));
    p.d = -Vec3Dot(p.normal, a);
    return p;
}

// -1 behind, 1 in front, 0 on the plane, 2 straddling.
inline int ClassifyBspPolygon(const BspPolygon& plane, const BspPolygon& p) {
    constexpr float kEpsilon = 0.01f;
    bool front = false, back = false;
    for (const FVEC3& v : p.points) {
        const float dist = Vec3Dot(plane.normal, v) + plane.d;
        if (dist > kEpsilon) front = true;
        if (dist < -kEpsilon) back = true;
    }
    if (front && back) return 2;
    if (front) return 1;
    if (back) return -1;
    return 0;
}

// Builds the nodes of one subtree and returns its index. Polygons that straddle a plane go to
// both sides (they are not split); each step takes at least the plane's own polygon out of the
// set, so the build ends.
inline int BuildBspNode(std::vector<TreeNode>& nodes, const std::vector<BspPolygon>& set) {
    if (set.empty()) return -1;
    size_t bestIndex = 0;
    size_t bestStraddles = SIZE_MAX;
    for (size_t i = 0; i < set.size(); ++i) {
        size_t straddles = 0;
        for (const BspPolygon& p : set) straddles += ClassifyBspPolygon(set[i], p) == 2;
        if (straddles < bestStraddles) {
            bestStraddles = straddles;
            bestIndex = i;
        }
    }
    const BspPolygon& splitter = set[bestIndex];
    TreeNode node;
    node.a = splitter.normal.x;
    node.b = splitter.normal.y;
    node.c = splitter.normal.z;
    node.d = splitter.d;
    std::vector<BspPolygon> front, back;
    for (const BspPolygon& p : set) {
        const int side = ClassifyBspPolygon(splitter, p);
        if (side == 0) {
            TreePolygon tp;
            tp.surface = p.surface;
            tp.vertices = p.points;
            if (Vec3Dot(p.normal, splitter.normal) >= 0.0f) {
                node.same.push_back(tp);
            } else {
                node.opposite.push_back(tp);
            }
        } else {
            if (side == 1 || side == 2) front.push_back(p);
            if (side == -1 || side == 2) back.push_back(p);
        }
    }
    const int index = static_cast<int>(nodes.size());
    nodes.push_back(node);
    const int backIndex = BuildBspNode(nodes, back);
    const int frontIndex = BuildBspNode(nodes, front);
    nodes[static_cast<size_t>(index)].back = backIndex;
    nodes[static_cast<size_t>(index)].front = frontIndex;
    return index;
}

inline std::vector<TreeNode> BuildBsp(const std::vector<Vertex>& vertices, const std::vector<Face>& faces) {
    std::vector<BspPolygon> polygons;
    for (const Face& f : faces) {
        if (f.a >= vertices.size() || f.b >= vertices.size() || f.c >= vertices.size()) continue;
        auto at = [&](uint16_t i) { return FVEC3{vertices[i].x, vertices[i].y, vertices[i].z}; };
        const BspPolygon p = MakeBspPolygon(at(f.a), at(f.b), at(f.c), f.surface);
        if (Vec3LengthSq(p.normal) > 0.5f) polygons.push_back(p);
    }
    std::vector<TreeNode> nodes;
    BuildBspNode(nodes, polygons);
    return nodes;
}

// ---- The node record ----

inline void WriteModelNode(ByteWriter& w, const ModelNode& n, const BoundsSpec& objectBounds, bool last) {
    Tag(w, "EOBJ");
    w.U32(n.version);
    w.FixedString(n.recordName, 64);
    w.FixedString(n.nodeName, 64);
    w.U32(n.nodeHash ? *n.nodeHash : CalcHash(n.nodeName.c_str()));
    w.I32(n.type);
    w.U32(n.flags);
    w.I32(n.geometryKind);
    w.U32(n.vertexAnimA);
    w.U32(n.vertexAnimB);
    w.I32(n.fileValue);
    w.I32(n.collisionKind);
    w.I32(n.secondCollisionValue);
    w.FixedString(n.parentName, 64);
    w.I32(n.nodeIndex);
    w.U32(static_cast<uint32_t>(n.nameRecords.size()));
    for (const NameRecord& r : n.nameRecords) {
        w.FixedString(r.text, 128);
        w.U32(r.value);
    }
    w.U32(n.transform ? 1 : 0);
    w.FixedString(n.secondName, 128);
    w.FixedString(n.shadowName, 128);
    w.I32(n.treeEntries);
    w.U32(static_cast<uint32_t>(n.connectors.size()));
    if (!n.connectors.empty()) {
        for (const FVEC3& p : n.connectors) {
            w.F32(p.x);
            w.F32(p.y);
            w.F32(p.z);
        }
        for (int32_t entry : n.connectorTable) w.I32(entry);
    }
    WriteTextureList(w, n.textures);
    WriteMaterialList(w, n.materials);
    const BoundsSpec nodeBounds = BoundsOf(PointsOf(n));
    WriteBoundRecord(w, nodeBounds);
    WriteSphereRecord(w, nodeBounds);
    WriteBoundRecord(w, objectBounds);
    WriteSphereRecord(w, objectBounds);

    std::vector<uint16_t> list;
    for (const Face& f : n.faces) list.insert(list.end(), {f.a, f.b, f.c});
    // The geometry names its texture by the case-insensitive hash of the first listed name.
    const uint32_t textureHash = n.textures.empty() ? 0 : CalcHashNoCase(n.textures[0].c_str());
    if (n.geometryKind == 1) {
        VertexAnimSpec anim;
        anim.frame0 = n.vertices;
        anim.laterFrames = n.laterFrames;
        anim.listIndices = list;
        anim.textureHash = textureHash;
        WriteVAnimObject(w, {anim}, static_cast<uint32_t>(1 + n.laterFrames.size()));
    } else if (n.geometryKind == 2) {
        // A skin without a texture of its own draws with its node's first listed one.
        SkinSpec skin = n.skin ? *n.skin : SkinSpec{};
        if (skin.textureHash == 0) skin.textureHash = textureHash;
        WriteSkin(w, skin);
    } else {
        std::vector<VertexBufferSpec> buffers;
        if (!n.vertices.empty() && !n.undrawn) {
            VertexBufferSpec buffer;
            buffer.vertices = n.vertices;
            buffer.listIndices = list;
            buffer.textureHash = textureHash;
            buffers.push_back(buffer);
        }
        WriteVBufferObject(w, buffers);
    }

    const std::vector<uint8_t> tree = TreeBlock(BuildBsp(n.vertices, n.faces));
    for (int32_t t = 0; t < n.treeEntries; ++t) {
        const bool present = !n.faces.empty();
        w.U32(present ? 1 : 0);
        w.U32(n.secondTreeFlag ? 1 : 0);
        if (present) WriteTreeSection(w, tree);
    }
    if (n.transform) {
        Tag(w, "TRNS");
        w.U32(static_cast<uint32_t>(n.keys.size()));
        for (const TransformKeySpec& k : n.keys) {
            for (const FVEC3* v : {&k.position, &k.skipped, &k.scale}) {
                w.F32(v->x);
                w.F32(v->y);
                w.F32(v->z);
            }
            for (float q : k.rotation) w.F32(q);
        }
    }
    Tag(w, last ? "DONE" : "NEXT");
}

// The rest placement of each node of a hierarchical model in the object's space, by node index:
// the first node that carries transform keys gives every node's key, chained through the parents
// (as the game builds the rest matrices). Empty when no node carries keys.
inline std::vector<_MATRIX> RestPlacements(const Model& model) {
    const ModelNode* skeleton = nullptr;
    for (const ModelNode& n : model.nodes) {
        if (n.transform && !n.keys.empty()) {
            skeleton = &n;
            break;
        }
    }
    if (skeleton == nullptr) return {};
    std::vector<_MATRIX> placements(model.nodes.size());
    for (_MATRIX& m : placements) m.Identity();
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& n = model.nodes[i];
        if (n.nodeIndex < 0 || static_cast<size_t>(n.nodeIndex) >= placements.size()) continue;
        _MATRIX local;
        local.Identity();
        if (static_cast<size_t>(n.nodeIndex) < skeleton->keys.size()) {
            const TransformKeySpec& spec = skeleton->keys[static_cast<size_t>(n.nodeIndex)];
            PRSKey key;
            key.position = spec.position;
            key.scale = spec.scale;
            key.rotation = FQUAT{spec.rotation[0], spec.rotation[1], spec.rotation[2], spec.rotation[3]};
            MatrixFromPRS(key, local);
        }
        for (size_t p = 0; p < i; ++p) {
            const ModelNode& parent = model.nodes[p];
            if (parent.nodeName != n.parentName || parent.nodeIndex < 0 ||
                static_cast<size_t>(parent.nodeIndex) >= placements.size()) {
                continue;
            }
            MatrixMultiply(local, local, placements[static_cast<size_t>(parent.nodeIndex)]);
            break;
        }
        placements[static_cast<size_t>(n.nodeIndex)] = local;
    }
    return placements;
}

// A node's points in the object's space: its vertices placed by its own rest placement, its skin
// influences by their bones' (as the skin is drawn at rest).
inline std::vector<FVEC3> ObjectPointsOf(const ModelNode& node, const std::vector<_MATRIX>& placements) {
    auto placed = [&](size_t index, const FVEC3& p) {
        FVEC3 out = p;
        if (index < placements.size()) placements[index].TransformPoint(p, out);
        return out;
    };
    std::vector<FVEC3> points;
    const size_t own = node.nodeIndex >= 0 ? static_cast<size_t>(node.nodeIndex) : placements.size();
    for (const Vertex& v : node.vertices) points.push_back(placed(own, FVEC3{v.x, v.y, v.z}));
    if (node.skin) {
        for (const auto& influences : node.skin->vertices) {
            for (const Influence& i : influences) points.push_back(placed(i.bone, FVEC3{i.px, i.py, i.pz}));
        }
    }
    return points;
}

inline std::vector<uint8_t> WriteModel(const Model& model) {
    // A hierarchical model's object bounds hold its pieces where they stand at rest.
    const std::vector<_MATRIX> placements = RestPlacements(model);
    std::vector<FVEC3> all;
    for (const ModelNode& n : model.nodes) {
        const std::vector<FVEC3> points = placements.empty() ? PointsOf(n) : ObjectPointsOf(n, placements);
        all.insert(all.end(), points.begin(), points.end());
    }
    const BoundsSpec objectBounds = BoundsOf(all);
    ByteWriter w;
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        WriteModelNode(w, model.nodes[i], objectBounds, i + 1 == model.nodes.size());
    }
    return w.Buffer();
}

}  // namespace evo
