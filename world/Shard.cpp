/*
 * Moves the triangular shards of a glass pane and fills the thin prism that stands for each.
 * BuildMesh reserves the vertices and indices, FillPrism then writes the real shape into them, and
 * Step moves the shard until it sets pane to -1, which ends it. Step looks up the owning pane on
 * each call for its flags, floor heights and plane normal.
 */
#include "world/Shard.h"

#include "Core/Angles.h"
#include "Core/CrtRandom.h"
#include "Core/MatrixMaths.h"
#include "render/VertexBuffer.h"
#include "world/EnvInstance.h"
#include "world/Glass.h"

// Drawn through the order table.
constexpr uint32_t kMeshFlags = 0x84;

// Eight triangles: one for each cap and two for each of the three sides, numbered to match the
// order of positions in FillPrism.
const uint16_t CShard::kPrismIndexList[kPrismIndices] = {2,  1,  0,  5,  4,  3,  8,  7,  6,  9,  8,  6,
                                                         12, 11, 10, 13, 12, 10, 16, 15, 14, 17, 16, 14};

namespace shard {

constexpr float kGravity = 980.0f;
constexpr float kWeakestBounce = -50.0f;

// The normal of a side over the edge from a to b, normalised (a zero vector for an edge of no
// length).
FVEC3 SideNormal(const FVEC2& a, const FVEC2& b) { return Vec3Normalize(FVEC3{b.y - a.y, a.x - b.x, 0.0f}); }

}  // namespace shard

float GlassRandomFraction() { return static_cast<float>(CrtRand()) / static_cast<float>(CRT_RAND_MAX); }

FVEC2 CShard::RandomPoint() const {
    float u = GlassRandomFraction();
    float v = GlassRandomFraction();
    // Folds the half of the unit square that lies outside the triangle back into it, which keeps
    // the points evenly spread: 0.8 and 0.6 become 0.2 and 0.4, leaving w = 0.4.
    if (u + v > 1.0f) {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    const float w = 1.0f - (u + v);
    return FVEC2{u * corners[0].x + v * corners[1].x + w * corners[2].x,
                 u * corners[0].y + v * corners[1].y + w * corners[2].y};
}

void CShard::RandomSpin() {
    // Each rate lies between -180 and 180 and is multiplied by dt in Step.
    for (float& s : spin) s = GlassRandomFraction() * 360.0f - 180.0f;
}

void CShard::UpdateMatrix(const CGlazier& glazier) {
    matrix.FromDirectionRoll(Vec3Scale(facing, -1.0f), roll);
    matrix.SetTranslation(position);
    const CPane* owner = glazier.GetPaneConst(pane);
    if (owner != nullptr && (owner->flags & PANEF_ATTACHED) != 0 && owner->attached != nullptr) {
        // Copied first, so that the matrix being written is not also one being read.
        _MATRIX local = matrix;
        MatrixMultiply(matrix, local, owner->attached->worldMatrix);
    }
}

void CShard::Step(CGlazier& glazier, float dt) {
    CPane* owner = glazier.GetPane(pane);
    if (owner == nullptr) {
        pane = -1;
        return;
    }
    UpdateMatrix(glazier);
    FVEC3 world[3];
    for (int i = 0; i < 3; ++i) matrix.TransformPoint(FVEC3{corners[i].x, corners[i].y, 0.0f}, world[i]);
    // Shards of a timed pane are not tested against a floor; they end once floorBehind is below 0.
    if ((owner->flags & PANEF_TIMED) != 0) {
        if (owner->floorBehind < 0.0f) {
            pane = -1;
            return;
        }
    } else {
        const float floor = (owner->flags & 0x3u) == 2 ? owner->floorBehind : owner->floorFront;
        for (const FVEC3& corner : world) {
            if (!(corner.y < floor)) continue;
            position.y += floor - corner.y;
            // A positive fallSpeed is downwards, so the bounce reverses it and keeps at most half.
            // With a random 0.5, 400 becomes -100 and the shard goes on, while 150 becomes -37.5,
            // weaker than -50, and the shard ends.
            fallSpeed = -(GlassRandomFraction() * 0.5f * fallSpeed);
            if (fallSpeed > shard::kWeakestBounce) {
                pane = -1;
                return;
            }
            for (float& s : spin) s = -(GlassRandomFraction() * s * 1.3f);
            // The first corner found below the floor settles it, so the shard is lifted and
            // bounced at most once per step.
            break;
        }
    }
    _MATRIX turn;
    turn.SetRotationZX(dt * spin[0], dt * spin[1]);
    roll = AddAngle(roll, dt * spin[2]);
    FVEC3 turned;
    turn.TransformNormal(facing, turned);
    facing = turned;
    position = Vec3Add(position, Vec3Scale(owner->polygon.plane.normal, dt * speed));
    position.y -= dt * fallSpeed;
    fallSpeed += shard::kGravity * dt;
}

// The six corners take eighteen vertices because each is repeated for the three faces it touches,
// every face having its own normal. The prism array is filled even without a mesh; the copy to the
// mesh needs a buffer of the expected size that can be locked.
void CShard::FillPrism(float thickness, uint32_t colour) {
    const FVEC2& k1 = corners[0];
    const FVEC2& k2 = corners[1];
    const FVEC2& k3 = corners[2];
    auto front = [](const FVEC2& k) { return FVEC3{k.x, k.y, 0.0f}; };
    auto back = [thickness](const FVEC2& k) { return FVEC3{k.x, k.y, thickness}; };
    const FVEC3 frontNormal{0.0f, 0.0f, -1.0f};
    const FVEC3 backNormal{0.0f, 0.0f, 1.0f};
    const FVEC3 side23 = shard::SideNormal(k2, k3);
    const FVEC3 side31 = shard::SideNormal(k3, k1);
    const FVEC3 side12 = shard::SideNormal(k1, k2);
    const FVEC3 positions[kPrismVertices] = {front(k1), front(k2), front(k3), back(k3), back(k2), back(k1),
                                             front(k3), front(k2), back(k2),  back(k3), back(k3), back(k1),
                                             front(k1), front(k3), front(k1), back(k1), back(k2), front(k2)};
    const FVEC3 normals[kPrismVertices] = {frontNormal, frontNormal, frontNormal, backNormal, backNormal, backNormal,
                                           side23,      side23,      side23,      side23,     side31,     side31,
                                           side31,      side31,      side12,      side12,     side12,     side12};
    for (int i = 0; i < kPrismVertices; ++i) {
        prism[i].position = positions[i];
        prism[i].normal = normals[i];
        prism[i].colour = colour;
        prism[i].u = static_cast<float>(i);
        prism[i].v = static_cast<float>(i);
    }
    if (mesh == nullptr || mesh->vertexCount != kPrismVertices) return;
    MeshVertex* vertices = mesh->Lock();
    if (vertices == nullptr) return;
    for (int i = 0; i < kPrismVertices; ++i) vertices[i] = prism[i];
    mesh->Unlock();
}

int CShard::BuildMesh(CVertexBuffer& buffer) {
    for (int i = 0; i < kPrismVertices; ++i) {
        MeshVertex placeholder;
        // Distinct u and v keep the placeholders from being equal to each other; the count check
        // after Close refuses a buffer that does not hold them all.
        placeholder.u = static_cast<float>(i);
        placeholder.v = static_cast<float>(i);
        prism[i] = placeholder;
        if (buffer.AddVertex(placeholder) < 0) {
            CVertexBuffer::ClearStaging();
            return 0;
        }
    }
    for (uint16_t index : kPrismIndexList) buffer.AddIndex(index);
    if (buffer.Close(0) == 0 || buffer.vertexCount != kPrismVertices) return 0;
    buffer.flags = kMeshFlags;
    // Set only on success, and a pointer to the caller's buffer, which must stay alive as long as
    // FillPrism may write to it.
    mesh = &buffer;
    return 1;
}
