/*
 * Loads a skinned mesh from a file section, poses it on the processor from bone matrices and draws
 * it from device buffers. Read has to succeed first, because it fills the influence table, index
 * lists, shadow faces and buffers that the rest relies on. Deform then writes posed vertices into
 * the vertex buffer and, on request, hands the same positions to the shadow volume builder. Draw
 * uses whatever the buffer holds at that moment. Bump mapping is optional: it adds a second vertex
 * stream that is created once and refilled by Deform.
 */
#include "render/SkinObject.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "render/EvoStream.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/MeshOrder.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/ShadowVolume.h"
#include "render/TextureManager.h"

#include <cstring>

namespace {

// Position 12, normal 12, colour 4 and texture coordinates 8 make 36; the byte offsets 12, 24 and
// 28 used below follow from this layout.
constexpr uint32_t kVertexBytes = 36;
// Size in the file, not in memory: 12 + 12 + 4 + 8 for the vertex data, 2 for the bone, 2 skipped
// and 4 for the weight.
constexpr uint32_t kInfluenceBytes = 44;
// Six 16-bit words (12), three floats (12) and two 32-bit words (8).
constexpr uint32_t kFaceBytes = 32;

// Returns null without a device, for zero bytes or when creation fails, so callers have to test
// the result. The caller owns the buffer and gives it up through ReleaseBuffer.
plat::GfxBuffer* MakeBuffer(bool index, uint32_t bytes, const void* data)
{
    plat::GfxDevice* gfx = g_pGfxDevice;
    if (gfx == nullptr || bytes == 0) return nullptr;
    plat::GfxBuffer* buffer = nullptr;
    const plat::GfxResult r =
        index ? gfx->CreateIndexBuffer(bytes, plat::USAGE_WRITEONLY, plat::FMT_INDEX16, plat::POOL_MANAGED, &buffer)
              : gfx->CreateVertexBuffer(bytes, plat::USAGE_WRITEONLY, CRenderDevice::kMeshFvf, plat::POOL_MANAGED,
                                        &buffer);
    if (plat::GfxFailed(r)) return nullptr;
    if (data != nullptr) {
        uint8_t* out = nullptr;
        if (!plat::GfxFailed(buffer->Lock(0, 0, &out, 0))) {
            std::memcpy(out, data, bytes);
            buffer->Unlock();
        }
    }
    return buffer;
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
void ReleaseBuffer(plat::GfxBuffer*& buffer)
{
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
}

void PutFloat(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

}  // namespace

CSkinObject::CSkinObject(CRenderContext* renderContext) : context(ContextOrWorld(renderContext)) {}

// The texture pages and the material are looked up in the context's managers rather than created
// here, so they are not released.
CSkinObject::~CSkinObject()
{
    ReleaseBuffer(m_vertexBuffer);
    ReleaseBuffer(m_stripBuffer);
    ReleaseBuffer(m_listBuffer);
    ReleaseBuffer(m_basisBuffer);
    FreeSkinFaceConnectivity();
}

// Consumes the section strictly in file order, so even unused fields have to be read to keep the
// cursor in step. Counts are checked against the remaining data before they size an allocation or
// a loop.
int CSkinObject::Read(CFileCache2* handle)
{
    CEvoStream in(handle);
    in.U32();
    isStrip = in.U32() != 0 ? 1 : 0;
    m_vertexCount = in.U32();
    m_stripIndexCount = in.U32();
    m_listIndexCount = in.U32();
    m_textureHash = in.U32();
    m_materialKey = in.U32();
    // A list skin has no strip indices in its section; zeroing the count keeps the index reads
    // below from taking list indices as strip ones.
    if (!isStrip) m_stripIndexCount = 0;
    // Indices are 16-bit, hence the vertex limit. Four bytes per vertex is the least the section
    // can hold, since each vertex begins with its influence count.
    if (in.Failed() || m_vertexCount > 65535 || !in.Expect(m_vertexCount, 4)) {
        DebugMessage("Skin section of %u vertices is damaged", m_vertexCount);
        return 0;
    }
    if (context != nullptr && context->textures != nullptr) {
        m_texture = context->textures->FindTextureByHash(m_textureHash);
        if (m_texture == nullptr) m_texture = context->textures->GetTexturePage(0);
    }
    if (context != nullptr && context->materials != nullptr) {
        m_material = context->materials->FindMaterialByKey(m_materialKey);
        if (m_material == nullptr) m_material = context->materials->GetMaterial(0);
    }

    MEM_OWNER("Skin", "CSkinObject::Read");
    // Running offsets: vertex v owns influences from entry v up to, but not including, entry v +
    // 1. Influence counts of 1, 3 and 2 give 0, 1, 4, 6.
    m_firstInfluence.assign(m_vertexCount + 1, 0);
    m_influences.clear();
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        const uint32_t n = in.U32();
        // Zero is refused because the buffer fill below and Deform both read a vertex's first
        // influence without checking that it exists.
        if (n == 0 || n > kMaxInfluences || !in.Expect(n, kInfluenceBytes)) {
            DebugMessage("Skin vertex %u has %u influences", v, n);
            return 0;
        }
        for (uint32_t i = 0; i < n; ++i) {
            SkinInfluence influence;
            // Braces matter here: they guarantee left-to-right evaluation, so x, y and z are read
            // in file order. Function arguments would not give that guarantee.
            influence.position = FVEC3{in.F32(), in.F32(), in.F32()};
            influence.normal = FVEC3{in.F32(), in.F32(), in.F32()};
            influence.colour = in.U32();
            influence.u = in.F32();
            influence.v = in.F32();
            influence.bone = in.U16();
            // Skips the two bytes between the bone number and the weight.
            in.U16();
            influence.weight = in.F32();
            MEM_OWNER("Skin", "CSkinObject::Read");
            m_influences.push_back(influence);
        }
        m_firstInfluence[v + 1] = static_cast<uint32_t>(m_influences.size());
    }
    // Widened to 64 bits before adding, so two huge counts cannot wrap round to a small sum and
    // pass the check.
    if (!in.Expect(static_cast<uint64_t>(m_stripIndexCount) + m_listIndexCount, 2)) {
        DebugMessage("Skin section's indices run past the file");
        return 0;
    }
    MEM_OWNER("Skin", "CSkinObject::Read");
    std::vector<uint16_t> strip(m_stripIndexCount);
    for (uint16_t& i : strip) i = in.U16();
    MEM_OWNER("Skin", "CSkinObject::Read");
    m_listIndices.assign(m_listIndexCount, 0);
    for (uint16_t& i : m_listIndices) i = in.U16();
    // Both lists are checked once here, so drawing and the basis vector build can use the indices
    // without testing them again.
    for (const std::vector<uint16_t>* list : {&strip, &m_listIndices}) {
        for (uint16_t i : *list) {
            if (i >= m_vertexCount) {
                DebugMessage("Skin section names vertex %u of %u", i, m_vertexCount);
                return 0;
            }
        }
    }
    in.U32();
    m_extraCount = in.U32();
    in.U32();
    const uint32_t faceCount = in.U32();
    if (in.Failed() || !in.Expect(faceCount, kFaceBytes)) {
        DebugMessage("Skin section's faces run past the file");
        return 0;
    }
    // A face record: three vertices, the faces across the edges (A, B), (B, C), (C, A) (0xFFFF
    // for none), the face normal, a word, and the lit flag in the low byte of the last word.
    FreeSkinFaceConnectivity();
    MEM_OWNER("Skin", "CSkinObject::Read");
    // Six words per face: 0 to 2 are its vertices and 3 to 5 its neighbours, so neighbour k of
    // face f is at f * 6 + 3 + k.
    std::vector<uint16_t> faceWords(static_cast<size_t>(faceCount) * 6);
    MEM_OWNER("Skin", "CSkinObject::Read");
    std::vector<uint8_t> litFlags(faceCount);
    for (uint32_t f = 0; f < faceCount; ++f) {
        for (int k = 0; k < 6; ++k) faceWords[static_cast<size_t>(f) * 6 + k] = in.U16();
        in.F32();
        in.F32();
        in.F32();
        in.U32();
        litFlags[f] = static_cast<uint8_t>(in.U32() & 0xFF);
    }
    if (in.Failed()) {
        DebugMessage("Skin section ends early");
        return 0;
    }
    // Faces that name a vertex past the skin or a face past the list cannot make a volume: the
    // skin is drawn but casts no shadow.
    bool facesSound = true;
    // Neighbours are stored as signed 16-bit numbers. With at most 32767 faces the highest face
    // number is 32766, which fits and cannot be mistaken for -1.
    if (faceCount > CShadowVolume::kMaxFaces) {
        DebugMessage("Skin section has %u faces; at most %u can be linked, so the skin casts no shadow", faceCount,
                     CShadowVolume::kMaxFaces);
        facesSound = false;
    }
    for (uint32_t f = 0; f < faceCount && facesSound; ++f) {
        for (int k = 0; k < 3 && facesSound; ++k) {
            const uint16_t vertex = faceWords[static_cast<size_t>(f) * 6 + k];
            const uint16_t neighbour = faceWords[static_cast<size_t>(f) * 6 + 3 + k];
            if (vertex >= m_vertexCount || (neighbour != 0xFFFF && neighbour >= faceCount)) {
                DebugMessage("Skin face %u names vertex %u and face %u; the skin casts no shadow", f, vertex,
                             neighbour);
                facesSound = false;
            }
        }
    }
    // The members are filled only after the whole list has passed. Otherwise m_faces stays null
    // and m_faceCount 0, which is how Deform knows to build no shadow.
    if (faceCount > 0 && facesSound) {
        MEM_OWNER("Skin", "CSkinObject::Read");
        m_faces = new SkinShadowFace[faceCount];
        MEM_OWNER("Skin", "CSkinObject::Read");
        m_faceVertices.resize(static_cast<size_t>(faceCount) * 3);
        for (uint32_t f = 0; f < faceCount; ++f) {
            for (int k = 0; k < 3; ++k) {
                m_faceVertices[static_cast<size_t>(f) * 3 + k] = faceWords[static_cast<size_t>(f) * 6 + k];
                const uint16_t neighbour = faceWords[static_cast<size_t>(f) * 6 + 3 + k];
                // The file's 0xFFFF becomes -1; other values were checked to be below faceCount,
                // so the narrowing loses nothing.
                m_faces[f].neighbour[k] = neighbour == 0xFFFF ? int16_t{-1} : static_cast<int16_t>(neighbour);
            }
            m_faces[f].lit = litFlags[f];
        }
        m_faceCount = faceCount;
    }

    // Each vertex starts with the normal, colour and texture coordinates of its first influence.
    MEM_OWNER("Skin", "CSkinObject::Read");
    // These positions are still in the space of each vertex's first bone. They become a posed
    // shape when Deform overwrites them.
    std::vector<uint8_t> vertices(static_cast<size_t>(m_vertexCount) * kVertexBytes, 0);
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        const SkinInfluence& first = m_influences[m_firstInfluence[v]];
        uint8_t* p = vertices.data() + static_cast<size_t>(v) * kVertexBytes;
        PutFloat(p + 0, first.position.x);
        PutFloat(p + 4, first.position.y);
        PutFloat(p + 8, first.position.z);
        PutFloat(p + 12, first.normal.x);
        PutFloat(p + 16, first.normal.y);
        PutFloat(p + 20, first.normal.z);
        std::memcpy(p + 24, &first.colour, 4);
        PutFloat(p + 28, first.u);
        PutFloat(p + 32, first.v);
    }
    // Buffers from an earlier Read are dropped first, as MakeBuffer's result would otherwise
    // overwrite the last pointer to them.
    ReleaseBuffer(m_vertexBuffer);
    ReleaseBuffer(m_stripBuffer);
    ReleaseBuffer(m_listBuffer);
    m_vertexBuffer = MakeBuffer(false, m_vertexCount * kVertexBytes, vertices.data());
    m_listBuffer = MakeBuffer(true, m_listIndexCount * 2, m_listIndices.data());
    m_stripBuffer = isStrip ? MakeBuffer(true, m_stripIndexCount * 2, strip.data())
                            : MakeBuffer(true, m_listIndexCount * 2, m_listIndices.data());
    return 1;
}

// Null means there is no buffer or the device refused the lock. After a non-null result the caller
// must call Unlock once it has finished writing.
uint8_t* CSkinObject::Lock()
{
    uint8_t* data = nullptr;
    if (m_vertexBuffer == nullptr || plat::GfxFailed(m_vertexBuffer->Lock(0, 0, &data, 0))) return nullptr;
    return data;
}

void CSkinObject::Unlock()
{
    if (m_vertexBuffer != nullptr) m_vertexBuffer->Unlock();
}

// Blends each position over all its influences but takes the normal from the first one alone,
// which saves work and leaves the first influence deciding the shading. Does nothing if the vertex
// buffer cannot be locked. Colours are reset to white, so SetVertexColours has to be called again
// after each Deform.
void CSkinObject::Deform(const _MATRIX* bones, uint32_t boneCount, const FVEC3* shadowLight, int buildShadow)
{
    uint8_t* data = Lock();
    if (data == nullptr) return;
    const bool shadow = buildShadow && shadowLight != nullptr && m_faces != nullptr && ShadowsAvailable();
    if (shadow && m_deformed.size() != m_vertexCount) {
        MEM_OWNER("Skin", "CSkinObject::Deform");
        m_deformed.resize(m_vertexCount);
    }
    uint8_t* basis = nullptr;
    // The basis lock comes last in the condition, so it is attempted only when bump mapping is in
    // use, and a true result means there is a lock to undo after the loop.
    const bool bump = m_bumpEnabled && g_skinDot3BumpOn && m_basisBuffer != nullptr &&
                      !plat::GfxFailed(m_basisBuffer->Lock(0, 0, &basis, 0));
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        const uint32_t first = m_firstInfluence[v], end = m_firstInfluence[v + 1];
        const SkinInfluence& lead = m_influences[first];
        // Without matrices, or with a bone number past boneCount, the vertex data is used as
        // stored instead of reading beyond the array.
        const bool leadBone = bones != nullptr && lead.bone < boneCount;
        FVEC3 position{}, normal = lead.normal;
        if (leadBone) bones[lead.bone].TransformNormal(lead.normal, normal);
        // A lone influence counts in full and its stored weight is ignored.
        if (end - first == 1) {
            position = lead.position;
            if (leadBone) bones[lead.bone].TransformPoint(lead.position, position);
        } else {
            for (uint32_t i = first; i < end; ++i) {
                const SkinInfluence& influence = m_influences[i];
                FVEC3 moved = influence.position;
                if (bones != nullptr && influence.bone < boneCount) {
                    bones[influence.bone].TransformPoint(influence.position, moved);
                }
                // Weights are applied as stored, without being normalised. Moved x values of 10
                // and 14 with weights 0.75 and 0.25 give 7.5 + 3.5 = 11.
                position = Vec3Add(position, Vec3Scale(moved, influence.weight));
            }
        }
        // Kept in ordinary memory so that the volume build need not read back from a buffer
        // created as write-only.
        if (shadow) m_deformed[v] = position;
        uint8_t* p = data + static_cast<size_t>(v) * kVertexBytes;
        PutFloat(p + 0, position.x);
        PutFloat(p + 4, position.y);
        PutFloat(p + 8, position.z);
        PutFloat(p + 12, normal.x);
        PutFloat(p + 16, normal.y);
        PutFloat(p + 20, normal.z);
        const uint32_t white = 0xFFFFFFFFu;
        std::memcpy(p + 24, &white, 4);
        if (bump && v < m_basis.size()) {
            // Starts as a copy, so the stored vectors are written unchanged when the lead bone
            // cannot be used.
            BasisVectors turned = m_basis[v];
            if (leadBone) {
                bones[lead.bone].TransformNormal(m_basis[v].tangent, turned.tangent);
                bones[lead.bone].TransformNormal(m_basis[v].binormal, turned.binormal);
                bones[lead.bone].TransformNormal(m_basis[v].normal, turned.normal);
            }
            std::memcpy(basis + static_cast<size_t>(v) * sizeof(BasisVectors), &turned, sizeof turned);
        }
    }
    if (bump) m_basisBuffer->Unlock();
    if (shadow) BuildShadowVolume(*shadowLight, m_deformed.data());
    Unlock();
}

// Passes three indices per face and lets the builder update the lit flags in m_faces. The result
// lands in buffers shared by all casters, so it must be drawn before another caster is built.
void CSkinObject::BuildShadowVolume(const FVEC3& light, const FVEC3* positions)
{
    CShadowVolume::BuildSkinned(m_faces, light, positions, m_vertexCount, m_faceVertices.data(), m_faceCount * 3);
}

// Draws the volume built last, whichever object built it; call it straight after this skin's
// Deform.
void CSkinObject::RenderShadowVolume() { CShadowVolume::RenderSkinned(); }

// Swapping with an empty vector gives the memory back, whereas clear would keep the capacity.
// Afterwards Deform builds no shadow until another Read supplies faces.
void CSkinObject::FreeSkinFaceConnectivity()
{
    CShadowVolume::FreeSkinFaces(m_faces);
    m_faces = nullptr;
    m_faceCount = 0;
    MEM_OWNER("Skin", "CSkinObject::FreeSkinFaceConnectivity");
    std::vector<uint16_t>().swap(m_faceVertices);
}

// Draws the buffer as it stands, so Deform should have run for the current pose. The override
// replaces the texture for this call only; the material stays the skin's own.
void CSkinObject::Draw(CTexturePage* overrideTexture)
{
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr || m_vertexBuffer == nullptr) return;
    device->SetZWriteEnable(1);
    device->SetShaderMode(24);
    device->SetLighting(1);
    const bool specular = m_material != nullptr && m_material->power > 0.0f;
    if (specular) device->SetSpecularEnable(1);
    if (m_material != nullptr && m_material->material != nullptr) device->SetMaterial(*m_material->material);
    CTexturePage* page = overrideTexture != nullptr ? overrideTexture : m_texture;
    device->SelectPage(0, page);
    // -1 marks blending as untouched; otherwise the state returned by the device is put back after
    // drawing.
    int previousBlend = -1;
    if (page != nullptr && page->hasAlpha) {
        previousBlend = device->SetAlphaBlend(1);
        device->SetAlphaTest(1, 128);
    }
    device->SetVertexShader(CRenderDevice::kMeshFvf);
    // Replaces the shader mode chosen above and adds the basis vectors as a second stream, with
    // the bump texture on stage 1.
    if (m_bumpEnabled && g_skinDot3BumpOn && m_basisBuffer != nullptr) {
        device->SetShaderMode(CRenderDevice::SHADERMODE_DOT3);
        device->SetStream1(m_basisBuffer, sizeof(BasisVectors));
        device->SelectPage(1, m_bumpTexture);
    }
    // The geometry is drawn at least once, then again for as long as MeshLightPassesNext asks for
    // another pass.
    MeshLightPassesBegin(context);
    do {
        device->SetStream0(m_vertexBuffer, kVertexBytes);
        if (isStrip) {
            device->SetIndexBuffer(m_stripBuffer);
            // A strip of n indices makes n - 2 triangles, so 10 give 8. The test stops the
            // unsigned subtraction wrapping to a huge count for 0 or 1 indices.
            device->DrawIndexedStrip(m_stripIndexCount >= 2 ? m_stripIndexCount - 2 : 0, m_vertexCount);
        } else {
            device->SetIndexBuffer(m_listBuffer);
            device->DrawIndexedTriangles(m_listIndexCount / 3, m_vertexCount);
        }
    } while (MeshLightPassesNext(context));
    if (specular) device->SetSpecularEnable(0);
    if (previousBlend >= 0) device->SetAlphaBlend(previousBlend);
}

// Returns 1 when bump mapping is on and 0 when it cannot be. Once the basis buffer exists a
// further call changes nothing, so the first bumpPage stays. Deform turns the basis vectors by the
// lead bone, so they have to be made from unposed vertices: call this after Read and before the
// first Deform.
int CSkinObject::SetREfxDot3Bump(CTexturePage* bumpPage)
{
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr || m_basisBuffer != nullptr) return m_bumpEnabled;
    if (!device->HasVertexShaders(1, 0, 12) || !device->HasPixelShaders(1, 0)) return 0;
    const uint8_t* data = Lock();
    if (data == nullptr) return 0;
    MEM_OWNER("Skin", "CSkinObject::SetREfxDot3Bump");
    std::vector<MeshVertex> vertices(m_vertexCount);
    // Relies on MeshVertex having the same 36-byte layout as the buffer.
    std::memcpy(vertices.data(), data, vertices.size() * kVertexBytes);
    Unlock();
    MEM_OWNER("Skin", "CSkinObject::SetREfxDot3Bump");
    CreateBasisVectors(vertices.data(), m_vertexCount, m_listIndices.data(), m_listIndexCount, 0, m_basis);
    plat::GfxDevice* gfx = device->GetGfxDevice();
    // The buffer is created empty here; Deform writes the turned vectors into it, so it needs a
    // Deform before the next Draw.
    if (gfx == nullptr || plat::GfxFailed(gfx->CreateVertexBuffer(m_vertexCount * sizeof(BasisVectors),
                                                                    plat::USAGE_WRITEONLY, 0, plat::POOL_MANAGED,
                                                                    &m_basisBuffer))) {
        m_basisBuffer = nullptr;
        return 0;
    }
    m_bumpEnabled = 1;
    m_bumpTexture = bumpPage;
    return 1;
}

// Overwrites just the colour, 24 bytes into the vertex. Entries naming a vertex past the skin are
// skipped, and if a vertex is named twice the later entry wins.
void CSkinObject::SetVertexColours(const SkinVertexColour* colours, uint32_t count)
{
    uint8_t* data = Lock();
    if (data == nullptr || colours == nullptr) {
        Unlock();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (colours[i].vertex < m_vertexCount) {
            std::memcpy(data + static_cast<size_t>(colours[i].vertex) * kVertexBytes + 24, &colours[i].colour, 4);
        }
    }
    Unlock();
}
