/*
 * Parses the glass section into panes and builds the meshes that panes and shards are drawn with.
 * CGlazier::Read empties the pane array, fills it record by record through CPane::Read, puts the
 * generic pane behind the last one kept, then builds a mesh per pane and hands out the default
 * reflection. CreateGeometry makes the shard ring separately. Panes and shards hold plain pointers
 * to meshes that the glazier's two mesh vectors own, so those pointers are dropped before the
 * meshes are destroyed.
 */
#include "world/Glass.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"
#include "render/RenderContext.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "render/VertexBuffer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

#include <algorithm>
#include <cstring>

namespace glass {

constexpr size_t kWordSize = 64;
constexpr size_t kNameSize = 256;
// The device's environment-map capability.
constexpr uint32_t kEnvironmentMapCapability = 0x2;
constexpr uint32_t kTextureKindPlain = 1;
constexpr uint32_t kTextureKindCube = 33;

// At the end of the text the word stays empty. It then matches none of the tags the callers
// compare with, so the pane loop ends there.
void Word(const char** cursor, const char* end, char (&word)[kWordSize])
{
    word[0] = '\0';
    if (TextLeft(*cursor, end)) sscanf1(cursor, "%s", word);
}

}  // namespace glass

// ---- One pane ----

int CPane::Read(const char** cursor, const char* end, int32_t version, int keep)
{
    // The fields have no labels, so the order of these reads is the format. A record that will be
    // dropped is still read in full, which leaves the cursor at the next one.
    sscanf1(cursor, "%f %f %f %f", &colour.alpha, &colour.red, &colour.green, &colour.blue);
    specular.alpha = 1.0f;
    sscanf1(cursor, "%f %f %f %f", &specular.red, &specular.green, &specular.blue, &power);
    sscanf1(cursor, "%d %d", &reserved, &splitCount);
    sscanf1(cursor, "%f %f", &floorBehind, &floorFront);
    sscanf1(cursor, "%f %f", &speedBehind, &speedFront);
    sscanf1(cursor, "%f", &thickness);
    // These four numbers are read only to move the cursor to the vertex count.
    float ignored[4];
    sscanf1(cursor, "%f %f %f %f", &ignored[0], &ignored[1], &ignored[2], &ignored[3]);
    int32_t count = 0;
    sscanf1(cursor, "%d", &count);
    polygon.vertexCount = 0;
    // Vertices past the array's room are read but not stored, so the cursor still reaches the
    // light count. With a count of 40, 40 triples are read and 32 stored, and the test on count
    // further down drops the pane.
    for (int32_t i = 0; i < count && TextLeft(*cursor, end); ++i) {
        FVEC3 v;
        sscanf1(cursor, "%f %f %f", &v.x, &v.y, &v.z);
        if (polygon.vertexCount < static_cast<uint32_t>(kPaneMaxVertices)) polygon.vertices[polygon.vertexCount++] = v;
    }
    int32_t lightCount = 0;
    sscanf1(cursor, "%d", &lightCount);
    lights.clear();
    for (int32_t i = 0; i < lightCount && TextLeft(*cursor, end); ++i) {
        int32_t light = 0;
        sscanf1(cursor, "%d", &light);
        // Light numbers are kept in bytes and 254 is the largest taken. A number outside the range
        // is reported and left out, and the pane itself stays.
        if (light >= 0 && light < 255) {
            lights.push_back(static_cast<uint8_t>(light));
        } else {
            DebugMessage("Glass section: pane light %d is no light number", light);
        }
    }
    reflection = nullptr;
    // The factor and the name stand in the text from version 57 on and are read even when the pane
    // is not kept. A reflection left null here can later be filled by SetDefaultReflection.
    if (version >= 57) {
        char name[glass::kNameSize];
        sscanf1(cursor, "%f", &reflectionFactor);
        ReadLabelledString(cursor, nullptr, name, sizeof name);
        const CRenderContext* context = GetWorldRenderContext();
        CTextureManager* textures = context != nullptr ? context->textures : nullptr;
        const CRenderDevice* device = context != nullptr ? context->device : nullptr;
        if (keep && !StrEqualNoCase(name, "NOTEXTURE") && textures != nullptr && device != nullptr &&
            (device->GetEffectMask() & glass::kEnvironmentMapCapability) != 0) {
            // The page is added under both kinds, and the pane holds the answer for the second.
            textures->AddTexture(name, glass::kTextureKindPlain);
            reflection = textures->AddTexture(name, glass::kTextureKindCube);
        }
    }
    int32_t fileFlags = 0;
    if (version >= 75) sscanf1(cursor, "%d", &fileFlags);
    // The file's value replaces all flags. Before version 75 it is 0, so such a pane is neither
    // timed nor attached.
    flags = static_cast<uint32_t>(fileFlags);
    // The instance name follows only when the attached bit is set, so reading it in other cases
    // would swallow the closing tag. The hash is kept because ResetPanes uses it to find the
    // instance again.
    if ((flags & PANEF_ATTACHED) != 0) {
        char name[glass::kNameSize];
        ReadLabelledString(cursor, nullptr, name, sizeof name);
        attached = g_pEnvironment != nullptr ? g_pEnvironment->FindInstance(name) : nullptr;
        attachedHash = attached != nullptr ? attached->nameHash : 0u;
        if (attached == nullptr && keep) {
            DebugMessage("Glass pane attached to \"%s\": no such instance; the pane stays in place", name);
            flags &= ~PANEF_ATTACHED;
        }
    }
    char word[glass::kWordSize];
    glass::Word(cursor, end, word);
    // The 0 makes CGlazier::Read stop, since the place of the next record is no longer known.
    if (std::strcmp(word, "</PANE>") != 0) {
        DebugMessage("Glass section: a pane record ends with \"%s\", not \"</PANE>\"", word);
        return 0;
    }
    // The record was well formed, so the answer is 1 and reading goes on; dropped tells the caller
    // to reuse the slot. The test takes the file's count and not the stored one, so a pane of 33
    // vertices is dropped instead of being cut to 32.
    if (count < 3 || count > kPaneMaxVertices) {
        DebugMessage("Glass section: a pane of %d vertices is dropped (3 to %d fit)", count, kPaneMaxVertices);
        dropped = 1;
        return 1;
    }
    // A light must already be in use when the pane is read, or its number is taken off the list.
    // Without level lights the list stays as read.
    const CLights* levelLights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    if (levelLights != nullptr) {
        std::vector<uint8_t> named;
        for (uint8_t light : lights) {
            const LightRecord* record = levelLights->GetLight(light);
            if (record != nullptr && (record->flags & LIGHT_IN_USE) != 0) {
                named.push_back(light);
            } else {
                DebugMessage("Glass section: pane light %d names no light", light);
            }
        }
        lights.swap(named);
    }
    // The first three vertices alone fix the plane, and their order decides which side is the
    // front.
    polygon.plane.FromPoints(polygon.vertices[0], polygon.vertices[1], polygon.vertices[2]);
    // The centre is the plain mean of the vertices. The count test above keeps the divisor at 3 or
    // more.
    FVEC3 sum;
    for (uint32_t i = 0; i < polygon.vertexCount; ++i) sum = Vec3Add(sum, polygon.vertices[i]);
    centre = Vec3Scale(sum, 1.0f / static_cast<float>(polygon.vertexCount));
    // A pane starts whole whatever the file says, while its other bits stay: 0xE becomes 0xD.
    flags = (flags & ~PANEF_BROKEN) | PANEF_INTACT;
    return 1;
}

// Sets up the pane that loose shards take their colour, thickness and light from. It has no
// vertices and no mesh, so it is not drawn itself. The release comes first because it would empty
// the light list filled below.
void CPane::InitialiseAsGeneric()
{
    FreeDynamicMemory();
    colour = CColour(0xFFC0C0FFu);
    thickness = 1.0f;
    polygon = PanePolygon{};
    polygon.plane.normal = FVEC3{0.0f, 0.0f, 1.0f};
    polygon.plane.d = 0.0f;
    lights.assign(1, 0);
    centre = FVEC3{};
    flags = PANEF_INTACT;
}

// Stages the front ring of vertices, then the back ring, and joins each into a fan; no faces close
// the rim. A four-cornered pane stages 0 to 3 in front and 4 to 7 behind, and gets 2 triangles a
// side, 12 indices. The mesh pointer is set only on success, so a pane that fails here keeps a
// null mesh and is skipped in drawing.
int CPane::BuildMesh(CVertexBuffer& buffer)
{
    const uint32_t count = polygon.vertexCount;
    if (count < 3 || count > static_cast<uint32_t>(kPaneMaxVertices)) return 0;
    const uint32_t argb = colour.ToARGB();
    const FVEC3 normal = polygon.plane.normal;
    const FVEC3 back = Vec3Scale(normal, -thickness);
    // The staging welds equal vertices, so the indices go through what AddVertex answers.
    int staged[2 * kPaneMaxVertices];
    for (uint32_t side = 0; side < 2; ++side) {
        for (uint32_t i = 0; i < count; ++i) {
            MeshVertex vertex;
            vertex.position = side == 0 ? polygon.vertices[i] : Vec3Add(polygon.vertices[i], back);
            vertex.normal = side == 0 ? normal : Vec3Scale(normal, -1.0f);
            vertex.colour = argb;
            staged[side * count + i] = buffer.AddVertex(vertex);
            if (staged[side * count + i] < 0) {
                // The staging area is shared by the buffers, so vertices left in it would end up
                // in the next mesh built.
                CVertexBuffer::ClearStaging();
                return 0;
            }
        }
    }
    auto index = [&staged](uint32_t i) { return static_cast<uint16_t>(staged[i]); };
    for (uint32_t i = 2; i < count; ++i) {
        buffer.AddIndex(index(0));
        buffer.AddIndex(index(i - 1));
        buffer.AddIndex(index(i));
    }
    // The last two corners are swapped so that the back faces the other way: with four corners the
    // front begins 0, 1, 2 and the back 4, 6, 5.
    for (uint32_t i = 2; i < count; ++i) {
        buffer.AddIndex(index(count));
        buffer.AddIndex(index(count + i));
        buffer.AddIndex(index(count + i - 1));
    }
    if (buffer.Close(0) == 0) return 0;
    buffer.flags = CVertexBuffer::FLAG_ORDER_TABLE;
    mesh = &buffer;
    return 1;
}

// Only lets go of the mesh, which the glazier owns and destroys.
void CPane::FreeDynamicMemory()
{
    mesh = nullptr;
    polygon.vertexCount = 0;
    lights.clear();
    lights.shrink_to_fit();
}

// ---- The manager ----

CGlazier::CGlazier(uint32_t shardCapacity) : m_shardCapacity(shardCapacity) {}

CGlazier::~CGlazier()
{
    m_shards.clear();
    m_shardMeshes.clear();
    FreePanes();
}

// The panes drop their mesh pointers before the meshes themselves go.
void CGlazier::FreePanes()
{
    for (CPane& pane : m_panes) pane.FreeDynamicMemory();
    m_panes.clear();
    m_paneMeshes.clear();
    m_paneCount = 0;
}

// Replaces any earlier ring. It is all or nothing: if one mesh fails, every shard loses its mesh
// pointer before the meshes are destroyed, and the shards remain usable but undrawn.
void CGlazier::CreateGeometry()
{
    MEM_OWNER("Glass", "CGlazier::CreateGeometry");
    m_shards.assign(m_shardCapacity, CShard{});
    m_shardMeshes.clear();
    m_shardMeshes.reserve(m_shardCapacity);
    m_nextShard = 0;
    // The meshes are made once for the whole ring; shattering only rewrites their vertices.
    for (CShard& shard : m_shards) {
        MEM_OWNER("Glass", "CGlazier::CreateGeometry");
        auto mesh = std::make_unique<CVertexBuffer>(nullptr);
        if (!shard.BuildMesh(*mesh)) {
            DebugMessage("Glass: the shard meshes could not be built; shards are not drawn");
            for (CShard& other : m_shards) other.mesh = nullptr;
            m_shardMeshes.clear();
            return;
        }
        m_shardMeshes.push_back(std::move(mesh));
    }
}

int CGlazier::Read(const char** cursor, const char* end, int32_t version)
{
    // Older levels have no glass section, so the cursor and the present panes are left alone.
    if (version < 34) return 1;
    char word[glass::kWordSize];
    glass::Word(cursor, end, word);
    if (std::strcmp(word, "<GLAZIER>") != 0) {
        DebugMessage("Glass section: \"%s\" where \"<GLAZIER>\" must stand", word);
        return 0;
    }
    int32_t capacity = kGlassDefaultCapacity;
    if (version > 90) sscanf1(cursor, "%d", &capacity);
    if (capacity < 0) {
        DebugMessage("Glass section: room for %d panes asked; none is made", capacity);
        capacity = 0;
    }
    FreePanes();
    MEM_OWNER("Glass", "CGlazier::Read");
    // The capacity is room for panes, not a count of those that follow: a level may leave room it
    // never fills. Only the panes read are stored, so a huge capacity costs nothing; what is
    // reserved up front is bounded by what the rest of the text could hold (a pane record is some
    // thirty numbers).
    const long textRoom = (end - *cursor) / 64 + 1;
    // The extra place is for the generic pane. With room for 1000 panes and 640 characters left,
    // textRoom is 11 and 12 places are reserved.
    m_panes.reserve(static_cast<size_t>(std::min<long>(capacity, textRoom)) + 1);
    m_capacity = capacity;
    int result = 1;
    glass::Word(cursor, end, word);
    while (std::strcmp(word, "<PANE>") == 0) {
        const bool keep = m_paneCount < m_capacity;
        // The array grows before the reference below is taken, because growing can move the panes.
        if (keep) m_panes.resize(static_cast<size_t>(m_paneCount) + 1);
        CPane scratch;
        CPane& pane = keep ? m_panes[static_cast<size_t>(m_paneCount)] : scratch;
        if (!keep) DebugMessage("Glass section: more panes than the room for %d; the pane is dropped", m_capacity);
        if (!pane.Read(cursor, end, version, keep ? 1 : 0)) {
            pane = CPane{};
            result = 0;
            break;
        }
        if (keep && !pane.dropped) {
            ++m_paneCount;
        } else if (keep) {
            // The count does not rise, so the next record uses this slot again. CPane::Read never
            // clears dropped, so without this reset the next pane would be dropped too.
            pane = CPane{};
        }
        glass::Word(cursor, end, word);
    }
    if (result && std::strcmp(word, "</GLAZIER>") != 0) {
        DebugMessage("Glass section: \"%s\" where \"</GLAZIER>\" must stand", word);
        result = 0;
    }
    // Three kept panes give an array of four with the generic pane at index 3. This also runs
    // after a failed read, so loose shards still have their pane.
    m_panes.resize(static_cast<size_t>(m_paneCount) + 1);
    m_panes[static_cast<size_t>(m_paneCount)].InitialiseAsGeneric();
    BuildPaneMeshes();
    // A default set before this read is applied again, because the panes are new.
    if (m_defaultReflection != nullptr) SetDefaultReflection(m_defaultReflection, m_defaultFactor);
    return result;
}

// A pane that fails adds no mesh, so positions in m_paneMeshes need not match pane indices; go
// through the pane's own pointer.
void CGlazier::BuildPaneMeshes()
{
    m_paneMeshes.clear();
    for (int32_t i = 0; i < m_paneCount; ++i) {
        MEM_OWNER("Glass", "CGlazier::BuildPaneMeshes");
        auto mesh = std::make_unique<CVertexBuffer>(nullptr);
        CPane& pane = m_panes[static_cast<size_t>(i)];
        if (!pane.BuildMesh(*mesh)) {
            DebugMessage("Glass: pane %d could not be built; it is not drawn", i);
            continue;
        }
        m_paneMeshes.push_back(std::move(mesh));
    }
}

// Makes the panes whole again without reading the level or rebuilding meshes. The attached
// instance is looked up afresh by its hash, since the old pointer may no longer hold; shards in
// flight are not touched.
void CGlazier::ResetPanes()
{
    for (int32_t i = 0; i < m_paneCount; ++i) {
        CPane& pane = m_panes[static_cast<size_t>(i)];
        pane.flags = (pane.flags & ~PANEF_BROKEN) | PANEF_INTACT;
        if ((pane.flags & PANEF_ATTACHED) != 0)
            pane.attached = g_pEnvironment != nullptr ? g_pEnvironment->FindInstanceByHash(pane.attachedHash) : nullptr;
    }
}

// The bound is the array size and not m_paneCount, which lets the generic pane through. Before the
// first read every index answers null. The pointer holds only until the next read.
CPane* CGlazier::GetPane(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return nullptr;
    return &m_panes[static_cast<size_t>(index)];
}

const CPane* CGlazier::GetPaneConst(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return nullptr;
    return &m_panes[static_cast<size_t>(index)];
}

// Fills only panes that have no reflection, so a pane's own page stays, and so does a default it
// took earlier. The generic pane lies outside the loop.
void CGlazier::SetDefaultReflection(CTexturePage* page, float factor)
{
    m_defaultReflection = page;
    m_defaultFactor = factor;
    for (int32_t i = 0; i < m_paneCount; ++i) {
        CPane& pane = m_panes[static_cast<size_t>(i)];
        if (pane.reflection == nullptr) {
            pane.reflection = page;
            pane.reflectionFactor = factor;
        }
    }
}
