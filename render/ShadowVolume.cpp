/*
 * Builds shadow volumes from the silhouettes of meshes, draws them, and darkens the screen where
 * the stencil buffer is marked. Triangles are linked beforehand across shared edges; Build or
 * BuildSkinned then extrudes a quad from each edge between a lit and an unlit triangle. The quads
 * go into one buffer shared by all casters, so each volume must be rendered before the next build
 * replaces it. Build takes the light last stored, and BuildSkinned stores its own.
 * RenderShadowStencilPass belongs after the volumes of the view.
 */
#include "render/ShadowVolume.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/VectorUtil.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "render/SceneWorld.h"

namespace {

// The direction in which the light travels, in the same space as the caster's positions. It is not
// a point, although its setter speaks of a position: the builds take its dot product with face
// normals and extrude along it.
FVEC3 g_light;
FVEC3 g_extrusion;
FVEC3* g_vertices = nullptr;
uint16_t* g_indices = nullptr;
// Counted in quads: the buffers hold four vertices and six indices for each.
uint32_t g_capacity = 0;
uint32_t g_quads = 0;
// Grows with each rendered volume until ResetFrameQuadCount; a volume counts once although it is
// drawn twice.
uint32_t g_frameQuads = 0;

// Compares positions axis by axis within a tolerance. Vertices split for different normals or
// texture coordinates have different indices but the same place, and their edges must still match.
bool Near(const FVEC3& a, const FVEC3& b)
{
    return std::fabs(a.x - b.x) < CShadowVolume::kWeldTolerance && std::fabs(a.y - b.y) < CShadowVolume::kWeldTolerance &&
           std::fabs(a.z - b.z) < CShadowVolume::kWeldTolerance;
}

bool SameEdge(const FVEC3& a0, const FVEC3& a1, const FVEC3& b0, const FVEC3& b1)
{
    return (Near(a0, b0) && Near(a1, b1)) || (Near(a0, b1) && Near(a1, b0));
}

bool CheckList(uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount)
{
    // Neighbours are stored as int16_t with -1 for none, so a larger triangle count would wrap
    // into wrong or negative numbers.
    if (!indices || indexCount / 3 > CShadowVolume::kMaxFaces) {
        DebugMessage("Shadow caster has %u indices; at most %u triangles can be linked", indexCount,
                     CShadowVolume::kMaxFaces);
        return false;
    }
    // Indices left over after the last whole triangle are not checked, since no face uses them: of
    // 10 indices the first 9 are read.
    for (uint32_t i = 0; i < indexCount - indexCount % 3; ++i) {
        if (indices[i] >= vertexCount) {
            DebugMessage("Shadow caster index %u names vertex %u of %u", i, indices[i], vertexCount);
            return false;
        }
    }
    return true;
}

// Links the triangles across shared edges: for each edge still open, the first other triangle
// with a matching edge (either direction) becomes the neighbour of both.
template <class Face, class Position>
void LinkFaces(Face* faces, uint32_t faceCount, const uint16_t* indices, Position position)
{
    // Faces must arrive with their neighbours at -1, because any other value counts as already
    // linked. Edge e runs from corner e to corner (e + 1) % 3, so edge 2 closes the triangle back
    // to corner 0. The search compares each open edge with the other triangles, so its cost grows
    // with the square of the face count.
    for (uint32_t j = 0; j < faceCount; ++j) {
        for (int e = 0; e < 3; ++e) {
            if (faces[j].neighbour[e] != -1) continue;
            const FVEC3& a0 = position(indices[j * 3 + e]);
            const FVEC3& a1 = position(indices[j * 3 + (e + 1) % 3]);
            bool linked = false;
            for (uint32_t k = 0; k < faceCount && !linked; ++k) {
                if (k == j) continue;
                for (int f = 0; f < 3; ++f) {
                    const FVEC3& b0 = position(indices[k * 3 + f]);
                    const FVEC3& b1 = position(indices[k * 3 + (f + 1) % 3]);
                    if (SameEdge(a0, a1, b0, b1)) {
                        faces[k].neighbour[f] = static_cast<int16_t>(j);
                        faces[j].neighbour[e] = static_cast<int16_t>(k);
                        linked = true;
                        break;
                    }
                }
            }
        }
    }
}


}  // namespace

// Returns one face per whole triangle, or null for missing vertices, a rejected index list or no
// whole triangle. The caller owns the array and releases it with FreeFaces.
ShadowFace* CShadowVolume::GenerateFaceConnectivity(const MeshVertex* vertices, uint32_t vertexCount,
                                                    const uint16_t* indices, uint32_t indexCount)
{
    if (!vertices || !CheckList(vertexCount, indices, indexCount)) return nullptr;
    const uint32_t faceCount = indexCount / 3;
    if (faceCount == 0) return nullptr;
    MEM_OWNER("ShadowVolume", "CVBufferObject::GenerateObjectFaceConnectivity");
    ShadowFace* faces = new ShadowFace[faceCount];
    for (uint32_t j = 0; j < faceCount; ++j) {
        const FVEC3& a = vertices[indices[j * 3]].position;
        const FVEC3& b = vertices[indices[j * 3 + 1]].position;
        const FVEC3& c = vertices[indices[j * 3 + 2]].position;
        // The winding decides which way the normal points: corners (0,0,0), (1,0,0), (0,1,0) give
        // (0,0,1). Reversing the order of the corners would swap lit and unlit in Build.
        const FVEC3 normal = Vec3Normalize(Vec3Cross(Vec3Sub(a, b), Vec3Sub(a, c)));
        faces[j].packedNormal = PackNormal(normal.x, normal.y, normal.z);
    }
    LinkFaces(faces, faceCount, indices, [vertices](uint16_t i) -> const FVEC3& { return vertices[i].position; });
    return faces;
}

void CShadowVolume::FreeFaces(ShadowFace* faces)
{
    MEM_OWNER("ShadowVolume", "CVBufferObject::FreeShadowFaceConnectivity");
    delete[] faces;
}

void CShadowVolume::FreeSkinFaces(SkinShadowFace* faces)
{
    MEM_OWNER("ShadowVolume", "CSkinObject::FreeSkinFaceConnectivity");
    delete[] faces;
}

// Copies the positions alone into a tight array of the form Build reads. The caller owns it and
// returns it through FreeShadowVertexList.
FVEC3* CShadowVolume::CreateShadowVertexList(const MeshVertex* vertices, uint32_t vertexCount)
{
    if (!vertices || vertexCount == 0) return nullptr;
    MEM_OWNER("ShadowVolume", "CVertexBuffer::CreateShadowVertexList");
    FVEC3* positions = new FVEC3[vertexCount];
    for (uint32_t i = 0; i < vertexCount; ++i) positions[i] = vertices[i].position;
    return positions;
}

void CShadowVolume::FreeShadowVertexList(FVEC3* positions)
{
    MEM_OWNER("ShadowVolume", "CVBufferObject::FreeShadowFaceConnectivity");
    delete[] positions;
}

bool CShadowVolume::Reserve(uint32_t quads)
{
    if (quads <= g_capacity) return true;
    // A quad's indices reach 4 x quads - 1, which must fit a 16-bit index.
    if (quads > 16384) return false;
    // The old buffers go before the new ones are made and nothing is copied, so growth has to
    // happen before the first quad of a volume is added.
    ReleaseBuffers();
    MEM_OWNER("ShadowVolume", "CShadowVolume::Reserve");
    g_vertices = new FVEC3[quads * 4];
    MEM_OWNER("ShadowVolume", "CShadowVolume::Reserve");
    g_indices = new uint16_t[quads * 6];
    g_capacity = quads;
    return true;
}

void CShadowVolume::ReleaseBuffers()
{
    MEM_OWNER("ShadowVolume", "CShadowVolume::ReleaseBuffers");
    delete[] g_vertices;
    MEM_OWNER("ShadowVolume", "CShadowVolume::ReleaseBuffers");
    delete[] g_indices;
    g_vertices = nullptr;
    g_indices = nullptr;
    g_capacity = 0;
    g_quads = 0;
}

// Writes without checking the capacity, so the caller must have reserved room. The two triangles
// share the diagonal from start to the extruded end and wind the same way; the second quad of a
// volume gets indices 4, 5, 6, 6, 5, 7.
void CShadowVolume::AddQuad(const FVEC3& start, const FVEC3& end, const FVEC3& extrusion)
{
    const uint32_t q = g_quads * 4;
    g_vertices[q] = end;
    g_vertices[q + 1] = start;
    g_vertices[q + 2] = Vec3Add(end, extrusion);
    g_vertices[q + 3] = Vec3Add(start, extrusion);
    uint16_t* index = g_indices + g_quads * 6;
    index[0] = static_cast<uint16_t>(q);
    index[1] = static_cast<uint16_t>(q + 1);
    index[2] = static_cast<uint16_t>(q + 2);
    index[3] = static_cast<uint16_t>(q + 2);
    index[4] = static_cast<uint16_t>(q + 1);
    index[5] = static_cast<uint16_t>(q + 3);
    ++g_quads;
}

// Makes the side quads of a rigid caster's volume and returns their number, 0 also when input is
// missing or the buffers cannot hold the worst case. The light must have been set before the call.
int CShadowVolume::Build(const ShadowFace* faces, const FVEC3* positions, uint32_t vertexCount,
                         const uint16_t* indices, uint32_t indexCount)
{
    g_quads = 0;
    if (!faces || !positions || !indices) return 0;
    const uint32_t faceCount = indexCount / 3;
    // Each triangle could give up to three quads. With the limit of 16384 quads, a caster of more
    // than 5461 triangles gets no volume.
    if (!Reserve(faceCount * 3)) return 0;
    g_extrusion = Vec3Scale(g_light, kExtrusion);
    auto lit = [&](uint32_t face) {
        FVEC3 normal;
        UnpackNormal(faces[face].packedNormal, normal);
        // A face is lit when its normal points against the light's travel, and a face exactly
        // edge-on counts as lit.
        return Vec3Dot(normal, g_light) <= 0.0f;
    };
    for (uint32_t j = 0; j < faceCount; ++j) {
        if (!lit(j)) continue;
        for (int e = 0; e < 3; ++e) {
            const int neighbour = faces[j].neighbour[e];
            // Only the lit side of a silhouette edge adds the quad, so an edge is not extruded
            // twice and its direction follows the lit face's winding. If the dot products are -0.7
            // here and 0.3 for the neighbour, the shared edge gets one quad; an edge without a
            // neighbour gets none.
            if (neighbour < 0 || static_cast<uint32_t>(neighbour) >= faceCount || lit(static_cast<uint32_t>(neighbour))) {
                continue;
            }
            const uint16_t i0 = indices[j * 3 + e], i1 = indices[j * 3 + (e + 1) % 3];
            if (i0 >= vertexCount || i1 >= vertexCount) continue;
            AddQuad(positions[i0], positions[i1], g_extrusion);
        }
    }
    return static_cast<int>(g_quads);
}

// Skinned positions move, so the facing is worked out afresh from them and not read from stored
// normals. The results are written into the caller's faces.
int CShadowVolume::BuildSkinned(SkinShadowFace* faces, const FVEC3& light, const FVEC3* positions,
                                uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount)
{
    g_quads = 0;
    if (!faces || !positions || !indices) return 0;
    const uint32_t faceCount = indexCount / 3;
    if (!Reserve(faceCount * 3)) return 0;
    // This also replaces the light that a later Build would use.
    g_light = light;
    for (uint32_t j = 0; j < faceCount; ++j) {
        const uint16_t ia = indices[j * 3], ib = indices[j * 3 + 1], ic = indices[j * 3 + 2];
        if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) {
            // A triangle with a bad index counts as unlit, so a lit neighbour still extrudes the
            // edge they share.
            faces[j].lit = 0;
            continue;
        }
        const FVEC3 cross = Vec3Cross(Vec3Sub(positions[ia], positions[ib]), Vec3Sub(positions[ia], positions[ic]));
        // Only the sign matters, so the cross product is not normalised. The test is strict here:
        // a triangle edge-on to the light or without area is unlit, unlike in Build.
        faces[j].lit = Vec3Dot(cross, light) < 0.0f ? 1 : 0;
    }
    g_extrusion = Vec3Scale(light, kExtrusion);
    // A second pass is needed because it reads the neighbours' lit flags, which must all be up to
    // date first.
    for (uint32_t j = 0; j < faceCount; ++j) {
        if (!faces[j].lit) continue;
        for (int e = 0; e < 3; ++e) {
            const int neighbour = faces[j].neighbour[e];
            if (neighbour < 0 || static_cast<uint32_t>(neighbour) >= faceCount || faces[neighbour].lit) continue;
            const uint16_t i0 = indices[j * 3 + e], i1 = indices[j * 3 + (e + 1) % 3];
            if (i0 >= vertexCount || i1 >= vertexCount) continue;
            AddQuad(positions[i0], positions[i1], g_extrusion);
        }
    }
    return static_cast<int>(g_quads);
}

int ShadowsAvailable()
{
    CRenderDevice* device = ReadyRenderDevice();
    return device && (device->GetEffectMask() & EFFECT_SHADOWS) ? 1 : 0;
}

void CShadowVolume::Render(void (*drawPart)(void* part), void* part)
{
    CRenderDevice* device = ReadyRenderDevice();
    if (!device || !ShadowsAvailable() || g_quads == 0) return;
    g_frameQuads += g_quads;
    device->SetZBias(4);
    device->ClearTexture(0);
    // The setters for blending and shader mode return the earlier value, which is put back at the
    // end. The other states end at fixed values whatever they were before.
    const int blend = device->SetAlphaBlend(1);
    device->SetZEnable(1);
    const int mode = device->SetShaderMode(9);
    device->SetLighting(0);
    device->SetVertexShader(plat::FVF_XYZ);
    device->DrawIndexedTrianglesUP(g_quads * 2, g_quads * 4, g_vertices, g_indices, sizeof(FVEC3));
    device->SetShaderMode(10);
    device->DrawIndexedTrianglesUP(g_quads * 2, g_quads * 4, g_vertices, g_indices, sizeof(FVEC3));
    device->SetCullMode(plat::CULL_CCW);
    // The optional callback draws the caster's part while shader mode 10 and blending are still in
    // force.
    if (drawPart) drawPart(part);
    device->SetAlphaBlend(blend);
    device->SetCullMode(plat::CULL_CCW);
    device->SetShadeMode(plat::SHADE_GOURAUD);
    device->SetZWriteEnable(1);
    device->SetShaderMode(mode);
    device->SetLighting(1);
    device->SetZBias(0);
}

// Draws the same two passes as Render but without the depth bias or a callback, and it turns depth
// writes off itself and on again at the end.
void CShadowVolume::RenderSkinned()
{
    CRenderDevice* device = ReadyRenderDevice();
    if (!device || !ShadowsAvailable() || g_quads == 0) return;
    g_frameQuads += g_quads;
    device->ClearTexture(0);
    const int blend = device->SetAlphaBlend(1);
    device->SetZEnable(1);
    const int mode = device->SetShaderMode(9);
    device->SetZWriteEnable(0);
    device->SetLighting(0);
    device->SetVertexShader(plat::FVF_XYZ);
    device->DrawIndexedTrianglesUP(g_quads * 2, g_quads * 4, g_vertices, g_indices, sizeof(FVEC3));
    device->SetShaderMode(10);
    device->DrawIndexedTrianglesUP(g_quads * 2, g_quads * 4, g_vertices, g_indices, sizeof(FVEC3));
    device->SetAlphaBlend(blend);
    device->SetShadeMode(plat::SHADE_GOURAUD);
    device->SetCullMode(plat::CULL_CCW);
    device->SetZWriteEnable(1);
    device->SetShaderMode(mode);
}

int CShadowVolume::QuadCount() { return static_cast<int>(g_quads); }
// The pointer holds only until a larger build or ReleaseBuffers frees the buffer; a later build
// that fits overwrites its contents in place.
const FVEC3* CShadowVolume::Vertices() { return g_vertices; }
const uint16_t* CShadowVolume::Indices() { return g_indices; }
uint32_t CShadowVolume::FrameQuadCount() { return g_frameQuads; }
void CShadowVolume::ResetFrameQuadCount() { g_frameQuads = 0; }
uint32_t CShadowVolume::Capacity() { return g_capacity; }

void SetShadowLightPosition(const FVEC3& light) { g_light = light; }
const FVEC3& GetShadowLight() { return g_light; }

// Strength climbs from 0 at 5 hours to 1 at noon and falls back to 0 at 18. At 9 it is 1 - 3/7,
// about 0.57, and at 15 it is 0.5. Night gives a fixed 0.4 whatever the hour, and flag 0x8 takes a
// quarter off: 0.5 becomes 0.375.
float ShadowStrengthAt(float hours, int night, uint32_t environmentFlags)
{
    float strength;
    if (night) {
        strength = 0.4f;
    } else if (hours < 12.0f) {
        strength = 12.0f - hours <= 7.0f ? 1.0f - (12.0f - hours) / (12.0f - 5.0f) : 0.0f;
    } else {
        const float past = hours - 12.0f;
        strength = 1.0f - (past < 6.0f ? past : 6.0f) / 6.0f;
    }
    if (environmentFlags & 0x8) strength *= 0.75f;
    return strength;
}

float ShadowStrength()
{
    const CSceneWorld* world = GetSceneWorld();
    return ShadowStrengthAt(world->GetTimeOfDay(), world->IsNight(), world->GetFlags());
}

// Gives the unit direction of the light's travel in the caster's space. On 0 the output is left as
// it was: the shadow is too faint, or the slot has no light. Without the flag, the 0.08 limit ends
// afternoon shadows at about 17.5 hours.
int CalcShadowLightVector(int lightSlot, FVEC3& out, const _MATRIX& inverseWorld)
{
    if (ShadowStrength() < 0.08f) return 0;
    CLights* lights = g_pRenderDevice ? g_pRenderDevice->GetLights() : nullptr;
    const LightRecord* light = lights ? lights->GetLight(lightSlot) : nullptr;
    if (!light) return 0;
    if (light->light.type == plat::LIGHT_DIRECTIONAL) {
        FVEC3 angles = lights->GetDirectionAngles(lightSlot);
        // Works on a local copy, so the light itself keeps its angles: 4 becomes 15 for the
        // shadow, and 40 stays.
        if (angles.x < 15.0f) angles.x = 15.0f;
        FVEC3 direction;
        AnglesToDirection(angles, direction);
        inverseWorld.TransformNormal(direction, out);
    } else {
        const FVEC3 position{light->light.position.x, light->light.position.y, light->light.position.z};
        FVEC3 local;
        inverseWorld.TransformPoint(position, local);
        // Spot and point lights use the line from the light to the caster's origin as one
        // direction for the whole caster. A light at local (0, 10, 0) gives (0, -1, 0) once
        // normalised.
        out = Vec3Scale(local, -1.0f);
    }
    out = Vec3Normalize(out);
    return 1;
}

void RenderShadowStencilPass()
{
    CRenderDevice* device = ReadyRenderDevice();
    if (!device || !ShadowsAvailable()) return;
    // Fog is read first because it is put back to this value at the end; it would otherwise tint
    // the darkening quad.
    const int fog = device->GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
    device->SetFogEnable(0);
    device->ClearTexture(0);
    device->SetZEnable(0);
    device->SetStencilEnable(1);
    device->SetAlphaBlend(1);
    device->SetState(plat::RS_SRCBLEND, plat::BLEND_SRCALPHA);
    device->SetState(plat::RS_DESTBLEND, plat::BLEND_INVSRCALPHA);
    device->SetState(plat::RS_STENCILREF, 1);
    device->SetState(plat::RS_STENCILMASK, 0xFFFFFFFF);
    // The reference stands on the left of the comparison, so a pixel passes when 1 is at most its
    // stencil value: 0 is left alone, 1 and 3 are darkened. Keeping the value on a pass means this
    // quad does not alter the marks.
    device->SetState(plat::RS_STENCILFUNC, plat::CMP_LESSEQUAL);
    device->SetState(plat::RS_STENCILPASS, plat::STENCILOP_KEEP);
    device->SetShadeMode(plat::SHADE_FLAT);
    device->SetZWriteEnable(0);
    if (plat::GfxDevice* gfx = device->GetGfxDevice()) gfx->SetTextureStageState(0, plat::TSS_COLOROP, plat::TOP_DISABLE);
    const plat::Viewport& viewport = device->GetCurrentViewport();
    // Full strength gives alpha 96 of 255, so a shadow darkens the picture by at most about 38
    // percent; strength 0.5 gives 48, about 19 percent.
    const uint32_t alpha = static_cast<uint32_t>(ShadowStrength() * 96.0f);
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    // The vertices are already in screen pixels with rhw 1, so no transform applies. The colour is
    // black, and only its alpha varies.
    Vertex strip[4] = {{0.0f, 0.0f, 0.0f, 1.0f, alpha << 24, 0.0f, 0.0f},
                       {w, 0.0f, 0.0f, 1.0f, alpha << 24, 0.0f, 0.0f},
                       {0.0f, h, 0.0f, 1.0f, alpha << 24, 0.0f, 0.0f},
                       {w, h, 0.0f, 1.0f, alpha << 24, 0.0f, 0.0f}};
    device->SetVertexShader(CRenderDevice::kScreenFvf);
    device->DrawStripUP(2, strip, sizeof(Vertex));
    device->SetZEnable(1);
    // The stencil test stays enabled, so the comparison must go back to always passing or later
    // draws would be masked by the shadow marks.
    device->SetState(plat::RS_STENCILFUNC, plat::CMP_ALWAYS);
    device->SetShadeMode(plat::SHADE_GOURAUD);
    device->SetZWriteEnable(1);
    device->SetFogEnable(fog);
    // The stage was disabled behind the shader mode's back: apply the mode afresh so that the
    // next draw in it gets its own stage set-up.
    const int mode = device->GetShaderMode();
    if (mode != 0) {
        // The detour through a different mode makes the second call a real change: mode 1 goes by
        // way of 2, and any other non-zero mode by way of 1.
        device->SetShaderMode(mode == 1 ? 2 : 1);
        device->SetShaderMode(mode);
    }
}
