// Mesh parts on the null render device: vertex-buffer sections of every version building the
// same triangles as lists and as strips, texture-coordinate tiles, parts built by welding and
// stripping, the draw calls and the order-table filing of translucent parts, skins deformed by
// two bones, and vertex animations blended between frames. Sections are written from the
// format's tables (EvoWriter.h).
#include <gtest/gtest.h>

#include "EvoWriter.h"
#include "RenderContextTestSupport.h"

#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "render/MaterialManager.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderContext.h"
#include "render/ShadowVolume.h"
#include "render/SkinObject.h"
#include "render/TextureManager.h"
#include "render/VAnimObject.h"
#include "render/VBufferObject.h"
#include "render/VertexAnim.h"
#include "render/VertexBuffer.h"
#include "GeometryTestSupport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using geomtest::Canonical;
using geomtest::ListTriangles;
using geomtest::Triangle;

// Copies the index buffer's bytes out as 16-bit values. GetLength counts bytes, so half of it is
// the number of indices.
std::vector<uint16_t> BufferIndices(plat::GfxBuffer* buffer)
{
    std::vector<uint16_t> out(buffer->GetLength() / 2);
    std::memcpy(out.data(), buffer->Data(), out.size() * 2);
    return out;
}

// The corners go left to right, then up, so 0, 1, 2, 3 is itself a valid strip of the quad's two
// triangles. u0 belongs to the left corners 0 and 2 and u1 to the right corners 1 and 3, while v
// runs from 0 to 1 whatever the arguments.
std::vector<evo::Vertex> Quad(float u0 = 0, float u1 = 1)
{
    std::vector<evo::Vertex> v(4);
    v[0].x = 0, v[0].y = 0, v[0].u = u0, v[0].v = 0;
    v[1].x = 1, v[1].y = 0, v[1].u = u1, v[1].v = 0;
    v[2].x = 0, v[2].y = 1, v[2].u = u0, v[2].v = 1;
    v[3].x = 1, v[3].y = 1, v[3].u = u1, v[3].v = 1;
    return v;
}

// A closed box of eight shared corners around the origin and twelve triangles, each wound so
// that (B - A) x (C - A) points out of the box.
struct Box {
    std::vector<FVEC3> corners;
    std::vector<uint16_t> indices;

    explicit Box(float h)
    {
        // The bits of the corner number choose the signs: bit 0 for x, bit 1 for y, bit 2 for z.
        // Corner 5 (binary 101) is (h, -h, h).
        for (int i = 0; i < 8; ++i) corners.push_back(FVEC3{(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
        // A row walks round the rim of one side, which lets it be cut along q[0]-q[2] into two
        // triangles. The direction of the walk differs from row to row, so the winding is settled
        // below for each triangle.
        const uint16_t sides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& q : sides) {
            FVEC3 centre{};
            // The sum is not divided by four, as only its direction is used. Because the box
            // surrounds the origin, the sum points out through the side.
            for (uint16_t c : q) centre = Vec3Add(centre, corners[c]);
            for (const Triangle t : {Triangle{q[0], q[1], q[2]}, Triangle{q[0], q[2], q[3]}}) {
                // For corners 0, 1, 3 the cross product is (0, 0, 4hh), while the side's sum is
                // (0, 0, -4h). The dot product is negative, so the triangle is stored as 0, 3, 1.
                const FVEC3 out = Vec3Cross(Vec3Sub(corners[t[1]], corners[t[0]]), Vec3Sub(corners[t[2]], corners[t[0]]));
                const bool outward = Vec3Dot(out, centre) > 0.0f;
                indices.insert(indices.end(), {t[0], outward ? t[1] : t[2], outward ? t[2] : t[1]});
            }
        }
    }
    // The triangles across each triangle's edges (A, B), (B, C), (C, A), found by shared corners.
    std::vector<std::array<uint16_t, 3>> Neighbours() const
    {
        const size_t n = indices.size() / 3;
        // 0xFFFF stands for an edge with no triangle across it. On this closed box each edge finds
        // a partner, so none is left in the result.
        std::vector<std::array<uint16_t, 3>> out(n, {0xFFFF, 0xFFFF, 0xFFFF});
        for (size_t j = 0; j < n; ++j) {
            for (int e = 0; e < 3; ++e) {
                const uint16_t a = indices[j * 3 + e], b = indices[j * 3 + (e + 1) % 3];
                for (size_t k = 0; k < n; ++k) {
                    for (int f = 0; f < 3 && k != j; ++f) {
                        // Two triangles wound the same way run along their shared edge in opposite
                        // directions, so the neighbour is the one holding b followed by a. This
                        // search depends on the winding made by the constructor.
                        if (indices[k * 3 + f] == b && indices[k * 3 + (f + 1) % 3] == a) {
                            out[j][e] = static_cast<uint16_t>(k);
                        }
                    }
                }
            }
        }
        return out;
    }
};

// The entries filed in a bucket, nearest the head first.
std::vector<OrderEntry*> Bucket(const COrderTable& table, uint32_t bucket)
{
    std::vector<OrderEntry*> out;
    for (OrderEntry* e = table.GetBucketHead(bucket); e != nullptr; e = e->next) out.push_back(e);
    return out;
}

// Adds to the null render context a way to turn a described vertex buffer into a loaded part, so
// that the tests state the section's contents and check what the reader made of them.
class MeshTest : public rendercontexttest::NullRenderContextTest {
protected:
    // Writes the section into memory and reads it back through the part's own reader. A refused
    // section gives a null pointer, which callers must test for before they look at the part.
    std::unique_ptr<CVertexBuffer> ReadBuffer(const evo::VertexBufferSpec& spec)
    {
        ByteWriter w;
        evo::WriteVertexBuffer(w, spec);
        evo::SectionFile file(w.Buffer());
        MEM_OWNER("MeshTest", "ReadBuffer");
        auto buffer = std::make_unique<CVertexBuffer>(context_.get());
        if (!buffer->Read(file.handle())) return nullptr;
        return buffer;
    }
};

// Runs ten combinations, five versions as list and as strip, against one expected set of
// triangles, so a difference between the versions' layouts cannot change the geometry unnoticed.
TEST_F(MeshTest, SectionsOfEveryVersionBuildTheSameTrianglesAsListsAndStrips)
{
    // The strip 0, 1, 2, 3 gives 0, 1, 2 and then 1, 2, 3 with its winding turned, which is 1, 3,
    // 2. A multiset is used so that a triangle built twice is noticed too.
    const std::multiset<Triangle> expected = {Canonical(0, 1, 2), Canonical(1, 3, 2)};
    for (uint32_t version = 1; version <= 5; ++version) {
        for (bool strip : {false, true}) {
            evo::VertexBufferSpec spec;
            spec.version = version;
            spec.strip = strip;
            spec.vertices = Quad();
            spec.listIndices = {0, 1, 2, 1, 3, 2};
            spec.stripIndices = {0, 1, 2, 3};
            auto buffer = ReadBuffer(spec);
            ASSERT_NE(buffer, nullptr) << version << " " << strip;
            ASSERT_NE(buffer->indexBuffer, nullptr);
            EXPECT_EQ(buffer->primitiveCount, 2u);
            // A vertex takes 36 bytes: position 12, normal 12, colour 4 and texture coordinates 8.
            EXPECT_EQ(buffer->vertexBuffer->GetLength(), 4u * 36u);
            std::vector<uint16_t> triangles = BufferIndices(buffer->indexBuffer);
            // The index buffer of a strip holds strip indices, so they are unrolled before the
            // comparison. ListIndices, checked below, holds separate triangles in both cases.
            if (strip) {
                std::vector<uint16_t> list;
                StripToList(triangles.data(), static_cast<uint32_t>(triangles.size()), list);
                triangles = list;
            }
            EXPECT_EQ(ListTriangles(triangles), expected) << version << " " << strip;
            EXPECT_EQ(ListTriangles(buffer->ListIndices()), expected);
            // That is 144 bytes of vertices and 12 bytes for six list indices. The same 156 is
            // expected of the strip, although its index buffer needs only four.
            EXPECT_EQ(buffer->memoryBytes, 4u * 36u + 6u * 2u);
        }
    }
}

// Puts buffers of five versions one after another in a single object. If the reader skipped too
// much or too little of one version's data, the next buffer would start at the wrong place.
TEST_F(MeshTest, ObjectSectionsReadEachBufferPastItsVersionsBlocks)
{
    std::vector<evo::VertexBufferSpec> buffers;
    for (uint32_t version = 1; version <= 5; ++version) {
        evo::VertexBufferSpec spec;
        spec.version = version;
        spec.vertices = Quad();
        // The first corner's x carries the version number as a mark, so the loop at the end can
        // tell which buffer it has reached and that file order was kept.
        spec.vertices[0].x = static_cast<float>(version);
        spec.listIndices = {0, 1, 2};
        buffers.push_back(spec);
    }
    ByteWriter w;
    evo::WriteVBufferObject(w, buffers);
    evo::SectionFile file(w.Buffer());
    CVBufferObject object;
    object.Init(context_.get());
    ASSERT_EQ(object.Read(file.handle(), 1), 1);
    ASSERT_EQ(object.BufferCount(), 5);
    float x = 1.0f;
    for (CVertexBuffer* b = object.First(); b != nullptr; b = b->next, x += 1.0f) {
        float first;
        // Position x is the first float of a vertex, so the first four bytes of the buffer are the
        // mark.
        std::memcpy(&first, b->vertexBuffer->Data(), 4);
        EXPECT_EQ(first, x);
    }
}

TEST_F(MeshTest, OldSectionsWorkOutTextureTilesAndClamping)
{
    struct Case {
        float u0, u1;
        float out0, out1;
        uint32_t clamp;
    };
    // Coordinates 1.2 to 1.8 lie inside one tile, so the whole 1 is taken off and the part can
    // clamp. 0.5 to 1.5 crosses a tile border, so it stays as it is and must wrap. -0.8 to -0.2
    // moves up by 1 to 0.2 to 0.8.
    const Case cases[] = {{1.2f, 1.8f, 0.2f, 0.8f, 1}, {0.5f, 1.5f, 0.5f, 1.5f, 0}, {-0.8f, -0.2f, 0.2f, 0.8f, 1}};
    for (const Case& c : cases) {
        evo::VertexBufferSpec spec;
        spec.version = 2;
        spec.vertices = Quad(c.u0, c.u1);
        spec.listIndices = {0, 1, 2};
        auto buffer = ReadBuffer(spec);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->clampU, c.clamp) << c.u0;
        EXPECT_EQ(buffer->clampV, 0u);  // v runs from 0 to 1
        const MeshVertex* v = buffer->Lock();
        // Vertices 0 and 1 are the left and right corners, so they show both ends of the shifted
        // range. The move must be the same for both, or the texture would be stretched.
        EXPECT_NEAR(v[0].u, c.out0, 1e-6) << c.u0;
        EXPECT_NEAR(v[1].u, c.out1, 1e-6) << c.u0;
        buffer->Unlock();
    }
}

TEST_F(MeshTest, UnknownKeysFallBackAndDamagedSectionsAreRefused)
{
    evo::VertexBufferSpec spec;
    spec.materialKey = 0x12345678;
    spec.textureHash = 0x9ABCDEF0;
    spec.vertices = Quad();
    spec.listIndices = {0, 1, 2};
    auto buffer = ReadBuffer(spec);
    ASSERT_NE(buffer, nullptr);
    // A key that matches nothing is not an error: the part takes entry 0 of the material and
    // texture managers, so it can still be drawn.
    EXPECT_EQ(buffer->material, materials_->GetMaterial(0));
    EXPECT_EQ(buffer->texture, textures_->GetTexturePage(0));

    filetest::ReportCatcher reports;
    // The quad has vertices 0 to 3, so index 9 would read past the vertex data. The section must
    // be refused as a whole, with a report naming the index.
    spec.listIndices = {0, 1, 9};
    EXPECT_EQ(ReadBuffer(spec), nullptr);
    EXPECT_TRUE(reports.Contains("names vertex 9"));
    ByteWriter w;
    evo::WriteVertexBuffer(w, spec);
    std::vector<uint8_t> bytes = w.Buffer();
    const uint32_t huge = 1000000;
    // The count is at byte 28. It now claims a million vertices while the data behind it is still
    // that of four, so the reader cannot rely on the count alone.
    std::memcpy(bytes.data() + 4 * 7, &huge, 4);  // the vertex count
    evo::SectionFile file(bytes);
    CVertexBuffer damaged(context_.get());
    EXPECT_EQ(damaged.Read(file.handle()), 0);
}

TEST_F(MeshTest, BuiltPartsWeldAndStripToTheSameTriangles)
{
    // A fan of four triangles around a centre, given as separate corners: welding must share them.
    const MeshVertex centre{{0, 0, 0}, {0, 0, 1}, 0xFFFFFFFF, 0.5f, 0.5f};
    // The rim vertices differ from the centre and from each other only in position, so welding has
    // to compare positions to tell them apart.
    std::vector<MeshVertex> rim;
    for (int i = 0; i < 5; ++i) {
        MeshVertex v = centre;
        v.position = FVEC3{static_cast<float>(i), 1.0f, 0.0f};
        rim.push_back(v);
    }
    std::multiset<std::array<float, 3>> wanted;
    auto build = [&](int strip, const uint32_t* faces, CVertexBuffer& part) {
        for (int t = 0; t < 4; ++t) {
            // Triangle t uses the centre and rim vertices t and t + 1, so four triangles hand in
            // twelve corners. AddVertex returns the index to use, and welding leaves six vertices:
            // the centre and five on the rim.
            for (const MeshVertex& v : {centre, rim[t], rim[t + 1]}) {
                part.AddIndex(static_cast<uint16_t>(part.AddVertex(v)));
            }
        }
        // ASSERT_EQ returns from the enclosing function, which therefore has to return void. Here
        // that is the lambda, not the test.
        ASSERT_EQ(part.Close(strip, faces), 1);
    };
    // The first corner of each triangle's x, then the second's, the third's (winding matters).
    auto shape = [](const CVertexBuffer& part, const MeshVertex* vertices) {
        std::multiset<std::array<float, 3>> out;
        const std::vector<uint16_t>& list = part.ListIndices();
        for (size_t i = 0; i < list.size(); i += 3) {
            // A corner is coded as x + 10y, giving 0 for the centre and 10 to 14 for the rim.
            // Triangle 2 becomes 0, 12, 13, whatever vertex numbers the part gave its corners.
            std::array<float, 3> t = {vertices[list[i]].position.x + 10 * vertices[list[i]].position.y,
                                      vertices[list[i + 1]].position.x + 10 * vertices[list[i + 1]].position.y,
                                      vertices[list[i + 2]].position.x + 10 * vertices[list[i + 2]].position.y};
            while (t[0] != std::min({t[0], t[1], t[2]})) t = {t[1], t[2], t[0]};
            // The triangle has been rotated until its lowest code comes first. Rotation keeps the
            // winding, whereas sorting the three values would make a reversed triangle look equal
            // to the right one.
            out.insert(t);
        }
        return out;
    };
    CVertexBuffer list(context_.get());
    build(0, nullptr, list);
    EXPECT_EQ(list.vertexCount, 6u);
    EXPECT_EQ(list.primitiveCount, 4u);
    EXPECT_EQ(list.isStrip, 0u);
    const auto listShape = shape(list, list.Lock());
    list.Unlock();

    // One value goes with each triangle in the order they are added, so triangle t starts out with
    // 10 + t.
    const uint32_t faces[4] = {10, 11, 12, 13};
    CVertexBuffer strip(context_.get());
    build(1, faces, strip);
    EXPECT_EQ(strip.isStrip, 1u);
    EXPECT_EQ(strip.vertexCount, 6u);
    // A strip of n indices draws n - 2 triangles, including any empty ones that join its pieces.
    // The list indices on the next line count only the four real triangles.
    EXPECT_EQ(strip.primitiveCount, strip.stripIndexCount - 2);
    EXPECT_EQ(strip.ListIndices().size(), 12u);
    const MeshVertex* vertices = strip.Lock();
    EXPECT_EQ(shape(strip, vertices), listShape);
    // Each triangle kept the face value of the triangle it came from (the rim vertex it starts at).
    for (size_t t = 0; t < 4; ++t) {
        float lowest = 100.0f;
        for (int k = 0; k < 3; ++k) {
            const FVEC3& p = vertices[strip.ListIndices()[t * 3 + k]].position;
            // Stripping may reorder the triangles, so each is recognised by its shape. The centre
            // has y = 0 and is passed over; with rim vertices 2 and 3 the lowest x is 2, so the
            // face value must be 12.
            if (p.y > 0.5f) lowest = std::min(lowest, p.x);
        }
        EXPECT_EQ(strip.FaceValues()[t], 10u + static_cast<uint32_t>(lowest)) << t;
    }
    strip.Unlock();
}

TEST_F(MeshTest, DrawsAListOrAStripAtOnce)
{
    evo::VertexBufferSpec spec;
    spec.vertices = Quad();
    spec.listIndices = {0, 1, 2, 1, 3, 2};
    spec.stripIndices = {0, 1, 2, 3};
    auto list = ReadBuffer(spec);
    spec.strip = true;
    auto strip = ReadBuffer(spec);
    ASSERT_TRUE(list && strip);

    device_.ClearTrace();
    list->Draw(nullptr, nullptr, nullptr);
    // The first number is the primitive type, 4 for a list and 5 for a strip. The third is the
    // vertex count and the last the number of triangles.
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitive"), std::vector<std::string>{"DrawIndexedPrimitive 4 0 4 0 2"});
    EXPECT_FALSE(device_.Lines("SetMaterial diffuse 1 1 1 1").empty());  // the white material 0
    device_.ClearTrace();
    strip->DrawNow(nullptr, nullptr);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitive"), std::vector<std::string>{"DrawIndexedPrimitive 5 0 4 0 2"});
    // An empty table reports its bucket count as the lowest used bucket, one past the last valid
    // bucket.
    EXPECT_EQ(orderTable_->GetLowestUsed(), orderTable_->GetBucketCount());  // nothing was filed
}

TEST_F(MeshTest, TranslucentPartsWaitForTheOrderTable)
{
    CTexturePage* glass = textures_->AddTexture("Glass", 0);
    // Alpha on the texture page is what makes the part translucent here, so Draw files it instead
    // of drawing it.
    glass->hasAlpha = 1;
    evo::VertexBufferSpec spec;
    // The section names its texture by hash, and the hash ignores case. It has to match the page
    // added above, or the part would fall back to page 0 and be drawn at once.
    spec.textureHash = CalcHashNoCase("Glass");
    spec.vertices = Quad();
    spec.listIndices = {0, 1, 2};
    auto buffer = ReadBuffer(spec);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->texture, glass);

    EXPECT_EQ(context_->orderTable, orderTable_.get());
    CTexturePage* cover = textures_->AddTexture("Cover", 0);
    device_.ClearTrace();
    RenderEffect effect;
    effect.bucketOffset = 3;
    // The entry keeps the transform of the moment it was filed, not the caller's matrix.
    _MATRIX placed;
    placed.Identity();
    placed.SetTranslationXYZ(5, 6, 7);
    device_.device->SetWorldMatrix(placed);
    buffer->Draw(cover, &effect, nullptr);
    placed.SetTranslationXYZ(50, 60, 70);
    // Draw has returned, yet the device has seen no draw call: the part exists only as an entry in
    // the table.
    EXPECT_TRUE(device_.Lines("DrawIndexedPrimitive").empty());
    // Without a camera every point is in bucket 0; the effect moves it 3 further.
    const std::vector<OrderEntry*> filed = Bucket(*orderTable_, 3);
    ASSERT_EQ(filed.size(), 1u);
    // OrderEntry is the common head of several entry types, and kind says which one it is. The
    // cast is valid only for ORDER_MESH, which the next line checks.
    const auto* entry = static_cast<const MeshEntry*>(filed[0]);
    EXPECT_EQ(entry->kind, ORDER_MESH);
    EXPECT_EQ(entry->vertexBuffer, buffer.get());
    EXPECT_EQ(entry->flags, MeshEntry::HAS_EFFECT);
    EXPECT_EQ(entry->effect.bucketOffset, 3);
    EXPECT_EQ(entry->materialContext, cover);
    EXPECT_EQ(entry->matrix._41, 5.0f);
    EXPECT_EQ(entry->matrix._43, 7.0f);

    // The table's mesh draw is the part's own immediate draw.
    COrderTableHooks hooks;
    FillMeshOrderDraws(hooks);
    ASSERT_NE(hooks.drawMesh, nullptr);
    // The hook is called directly, without rendering the table, so the single draw call in the
    // trace can only come from it.
    hooks.drawMesh(entry->vertexBuffer, entry->materialContext, &entry->effect);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitive").size(), 1u);

    // The last bucket and bucket 0 by the effect's flags; a full heap drops the draw.
    effect.flags = RenderEffect::LAST_BUCKET;
    buffer->Draw(nullptr, &effect, nullptr);
    EXPECT_EQ(Bucket(*orderTable_, 999).size(), 1u);
    effect.flags = RenderEffect::FIRST_BUCKET;
    // The effect still has its bucketOffset of 3, but the entry is found in bucket 0. The flag
    // therefore takes the place of the offset rather than being added to it.
    buffer->Draw(nullptr, &effect, nullptr);
    EXPECT_EQ(Bucket(*orderTable_, 0).size(), 1u);
    buffer->Draw(nullptr, nullptr, nullptr);
    EXPECT_EQ(Bucket(*orderTable_, 0).size(), 2u);
    // Entries take their memory from this heap. Allocating until it returns null leaves no room
    // for another, so the next Draw must leave bucket 0 at two entries.
    while (orderHeap_->Alloc(8) != nullptr) {
    }
    buffer->Draw(nullptr, nullptr, nullptr);
    EXPECT_EQ(Bucket(*orderTable_, 0).size(), 2u);
    // Heap and table are emptied together, because the buckets link entries that live in the heap.
    // Resetting only the heap would leave the table pointing at memory that is about to be reused.
    orderHeap_->Reset();
    orderTable_->Clear();
    // Parts that must never go through the table are not drawn by it; draw-at-once effects are.
    buffer->flags |= CVertexBuffer::FLAG_NEVER_ORDER;
    buffer->Draw(nullptr, nullptr, nullptr);
    EXPECT_EQ(orderTable_->GetLowestUsed(), orderTable_->GetBucketCount());
    device_.ClearTrace();
    effect.flags = RenderEffect::DRAW_AT_ONCE;
    // The part is still translucent and still marked FLAG_NEVER_ORDER. DRAW_AT_ONCE sends it
    // straight to the device all the same.
    buffer->Draw(nullptr, &effect, nullptr);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitive").size(), 1u);
}

// Follows one vertex with two influences and one with a single influence through Deform, then
// reads the results as raw bytes from the locked buffer.
TEST_F(MeshTest, SkinVertexBetweenTwoBonesLandsMidwayWithTheFirstBonesNormal)
{
    evo::SkinSpec spec;
    evo::Influence a, b;
    a.bone = 0;
    a.weight = 0.5f;
    a.nx = 1, a.ny = 0, a.nz = 0;
    b.bone = 1;
    b.weight = 0.5f;
    evo::Influence single;
    single.px = 1;
    single.bone = 1;
    spec.vertices = {{a, b}, {single}, {single}};
    spec.listIndices = {0, 1, 2};
    spec.faceCount = 1;
    spec.extraCount = 7;
    ByteWriter w;
    evo::WriteSkin(w, spec);
    evo::SectionFile file(w.Buffer());
    CSkinObject skin(context_.get());
    ASSERT_EQ(skin.Read(file.handle()), 1);
    EXPECT_EQ(skin.FaceCount(), 1u);
    EXPECT_EQ(skin.ExtraCount(), 7u);

    _MATRIX bones[2];
    bones[0].Identity();
    bones[0].RotateZ(90.0f);
    // Half of bone 0's (10, 0, 0) and half of bone 1's (0, 10, 0) make the (5, 5, 0) expected
    // below. The rotation does not move this vertex; it is there to turn the normal.
    bones[0].SetTranslationXYZ(10, 0, 0);
    bones[1].Identity();
    bones[1].SetTranslationXYZ(0, 10, 0);
    skin.Deform(bones, 2, nullptr, 0);
    const uint8_t* data = skin.Lock();
    // Six floats cover position and normal. The colour follows at byte 24, and the second vertex
    // starts at byte 36.
    float v[6];
    std::memcpy(v, data, sizeof v);
    uint32_t colour;
    std::memcpy(&colour, data + 24, 4);
    float second[3];
    std::memcpy(second, data + 36, sizeof second);
    skin.Unlock();
    EXPECT_NEAR(v[0], 5.0f, 1e-5);
    EXPECT_NEAR(v[1], 5.0f, 1e-5);
    EXPECT_NEAR(v[2], 0.0f, 1e-5);
    FVEC3 turned;
    // The expected normal comes from bone 0's own matrix, so the test does not depend on which way
    // RotateZ turns. It is compared at full length: the weight of 0.5 is not applied to it.
    bones[0].TransformNormal(FVEC3{1, 0, 0}, turned);
    EXPECT_NEAR(v[3], turned.x, 1e-5);
    EXPECT_NEAR(v[4], turned.y, 1e-5);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    EXPECT_NEAR(second[0], 1.0f, 1e-5);  // one influence: bone 1's translation only
    EXPECT_NEAR(second[1], 10.0f, 1e-5);

    device_.ClearTrace();
    skin.Draw(nullptr);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitive"), std::vector<std::string>{"DrawIndexedPrimitive 4 0 3 0 1"});

    // A bone beyond the matrices given leaves the bone-space position.
    skin.Deform(bones, 1, nullptr, 0);
    std::memcpy(second, skin.Lock() + 36, sizeof second);
    skin.Unlock();
    // With one matrix given, bone 1 is out of range. The result is the stored (1, 0) and not the
    // (1, 10) of the previous call, so Deform starts again from the bone-space data.
    EXPECT_NEAR(second[0], 1.0f, 1e-5);
    EXPECT_NEAR(second[1], 0.0f, 1e-5);
}

TEST_F(MeshTest, VertexAnimationBlendsBetweenFramesAtFractionalTimes)
{
    evo::VertexAnimSpec spec;
    spec.frame0 = Quad();
    spec.listIndices = {0, 1, 2};
    for (int frame = 1; frame < 4; ++frame) {
        std::vector<evo::FramePosition> positions(4);
        // Frame f puts its vertices at x = 10f, and vertex 0 of frame 0 is at x = 0, so the
        // blended x shows directly which frames were mixed and by how much.
        for (auto& p : positions) p.x = 10.0f * frame;
        spec.laterFrames.push_back(positions);
    }
    evo::VertexAnimSpec still = spec;
    // This second part has frame 0 only, so there is no later frame to blend with.
    still.laterFrames.clear();
    ByteWriter w;
    evo::WriteVAnimObject(w, {spec, still}, 4);
    evo::SectionFile file(w.Buffer());
    CVAnimObject object(context_.get());
    ASSERT_EQ(object.Read(file.handle()), 1);

    CVertexAnim* anim = object.First();
    struct Case {
        float t, x;
    };
    // Time 3.25 lies between the last frame and frame 0: 30 + 0.25 * (0 - 30) = 22.5. Time 4.5
    // wraps round the four frames to 0.5, halfway from 0 to 10. The times also jump backwards, so
    // a result may not depend on the call before it.
    for (const Case& c : {Case{1.5f, 15.0f}, Case{3.25f, 22.5f}, Case{4.5f, 5.0f}, Case{2.0f, 20.0f}}) {
        anim->UpdateVertices(c.t);
        EXPECT_NEAR(anim->WorkVertices()[0].position.x, c.x, 1e-4) << c.t;
    }
    EXPECT_EQ(anim->WorkVertices()[3].u, 1.0f);
    // One frame: drawn from frame 0 without blending.
    CVertexAnim* one = anim->next;
    one->UpdateVertices(0.75f);
    EXPECT_EQ(one->WorkVertices()[1].position.x, 1.0f);

    device_.ClearTrace();
    object.Draw(2.5f, device_.device.get(), nullptr);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitiveUP").size(), 2u);

    // A part that must be blended waits in the order table with its frame time.
    one->flags |= CVertexAnim::FLAG_ORDER_TABLE;
    device_.ClearTrace();
    // The first part still draws at once, so one call is in the trace and the other part waits in
    // the table.
    object.Draw(1.5f, device_.device.get(), nullptr);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitiveUP").size(), 1u);
    const std::vector<OrderEntry*> filed = Bucket(*orderTable_, 0);
    ASSERT_EQ(filed.size(), 1u);
    ASSERT_EQ(filed[0]->kind, ORDER_VERTEX_ANIM);
    const auto* entry = static_cast<const VertexAnimEntry*>(filed[0]);
    EXPECT_EQ(entry->object, one);
    // The frame time must travel with the entry, since the part is blended only when the table
    // draws it.
    EXPECT_EQ(static_cast<const VertexAnimFrame*>(entry->frameData)->frameTime, 1.5f);
    COrderTableHooks hooks;
    FillMeshOrderDraws(hooks);
    // The trace was not cleared after the object's draw, so the hook's call brings the count from
    // one to two.
    hooks.drawVertexAnim(*entry);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitiveUP").size(), 2u);
}

// Takes a caster through its whole path: building face connectivity, filing, drawing from the
// table after the scene's state has changed, and freeing the connectivity again.
TEST_F(MeshTest, FilePartsCastShadowsThroughTheOrderTable)
{
    ASSERT_TRUE(device_.device->GetEffectMask() & EFFECT_SHADOWS) << "the null device offers no stencil buffer";
    const Box box(10.0f);
    evo::VertexBufferSpec cube;
    for (const FVEC3& c : box.corners) {
        evo::Vertex v;
        v.x = c.x, v.y = c.y, v.z = c.z;
        cube.vertices.push_back(v);
    }
    cube.listIndices = box.indices;
    evo::VertexBufferSpec big;  // 306 indices: more than a caster may have
    big.vertices = Quad();
    for (int t = 0; t < 102; ++t) big.listIndices.insert(big.listIndices.end(), {0, 1, 2});
    ByteWriter w;
    evo::WriteVBufferObject(w, {cube, big});
    evo::SectionFile file(w.Buffer());
    CVBufferObject object;
    object.Init(context_.get());
    ASSERT_EQ(object.Read(file.handle(), 1), 1);
    CVertexBuffer* cubePart = object.First();
    CVertexBuffer* bigPart = cubePart->next;
    // An argument of 0 builds nothing and 1 builds the data. The oversized part gets its
    // connectivity too; it is turned away only when shadows are filed.
    object.GenerateObjectFaceConnectivity(0);
    EXPECT_EQ(cubePart->shadowFaces, nullptr);
    object.GenerateObjectFaceConnectivity(1);
    ASSERT_NE(cubePart->shadowFaces, nullptr);
    ASSERT_NE(cubePart->shadowVertices, nullptr);
    EXPECT_NE(bigPart->shadowFaces, nullptr);

    _MATRIX placed;
    placed.Identity();
    placed.SetTranslationXYZ(0, 10, 100);
    device_.device->SetWorldMatrix(placed);
    SetShadowLightPosition(FVEC3{0, -1, 0});
    // The refusal is printed to standard output, so the output is captured around FileShadows. The
    // exact comparison also shows that the message came once, for the big part and not for the
    // cube.
    testing::internal::CaptureStdout();
    object.FileShadows();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SHADOW IS TOO BIG !!!!\n");
    EXPECT_EQ(orderTable_->GetLowestUsed(), 10u);
    EXPECT_EQ(orderTable_->GetHighestUsed(), 10u);
    const std::vector<OrderEntry*> filed = Bucket(*orderTable_, 10);
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0]->kind, static_cast<uint32_t>(ORDER_SHADOW));
    EXPECT_EQ(static_cast<const ShadowEntry*>(filed[0])->vertexBuffer, cubePart);

    // The caller's matrix and the shadow light change before the table is drawn; the entry
    // draws with what it was filed with.
    placed.SetTranslationXYZ(0, 0, 0);
    device_.device->SetWorldMatrix(placed);
    SetShadowLightPosition(FVEC3{1, 0, 0});
    COrderTableHooks hooks;
    FillMeshOrderDraws(hooks);
    // The hooks are static and outlive this test's table. They are set for the one Render call and
    // then replaced by empty ones, so they do not carry over into other tests.
    COrderTable::SetHooks(hooks);
    device_.ClearTrace();
    orderTable_->Render();
    COrderTable::SetHooks(COrderTableHooks{});
    // Both the world matrix and the light were changed after filing. Finding the filed values on
    // the device afterwards shows that the entry put its own copies back before drawing.
    EXPECT_EQ(device_.device->GetWorldMatrix()._42, 10.0f);
    EXPECT_EQ(device_.device->GetWorldMatrix()._43, 100.0f);
    EXPECT_EQ(GetShadowLight().y, -1.0f);
    // The rim of the dark bottom: four quads drawn once in each stencil mode, then the part
    // itself once more from its own buffers.
    const std::vector<std::string> volumes = device_.Lines("DrawIndexedPrimitiveUP");
    ASSERT_EQ(volumes.size(), 2u);
    // Four quads have 16 vertices and make 8 triangles. Only the start of the line is compared,
    // because what follows those numbers is not part of this check.
    EXPECT_EQ(volumes[0].rfind("DrawIndexedPrimitiveUP 4 0 16 8 ", 0), 0u) << volumes[0];
    EXPECT_EQ(CShadowVolume::QuadCount(), 4);
    // The space after the name keeps the DrawIndexedPrimitiveUP lines of the shadow volume out of
    // the result. What remains is the cube itself, with 8 vertices and 12 triangles.
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitive "), std::vector<std::string>{"DrawIndexedPrimitive 4 0 8 0 12"});

    object.FreeShadowFaceConnectivity();
    EXPECT_EQ(cubePart->shadowFaces, nullptr);
    EXPECT_EQ(cubePart->shadowVertices, nullptr);
    orderHeap_->Reset();
    orderTable_->Clear();
    // Without connectivity a part is passed over, so the table must stay empty.
    object.FileShadows();
    EXPECT_EQ(orderTable_->GetLowestUsed(), orderTable_->GetBucketCount());
}

TEST_F(MeshTest, SkinBuildsItsShadowVolumeWhenDeformedWithALight)
{
    const Box box(10.0f);
    evo::SkinSpec spec;
    for (const FVEC3& c : box.corners) {
        evo::Influence influence;
        influence.px = c.x, influence.py = c.y, influence.pz = c.z;
        spec.vertices.push_back({influence});
    }
    spec.listIndices = box.indices;
    const auto neighbours = box.Neighbours();
    for (size_t t = 0; t < neighbours.size(); ++t) {
        evo::SkinFaceRecord face;
        for (int k = 0; k < 3; ++k) {
            face.vertices[k] = box.indices[t * 3 + k];
            // Neighbour k lies across the edge from corner k to the next one, so corners and
            // neighbours must be stored in the same order.
            face.neighbours[k] = neighbours[t][k];
        }
        spec.faces.push_back(face);
    }
    auto read = [&](CSkinObject& skin) {
        ByteWriter w;
        evo::WriteSkin(w, spec);
        evo::SectionFile file(w.Buffer());
        return skin.Read(file.handle());
    };
    CSkinObject skin(context_.get());
    ASSERT_EQ(read(skin), 1);
    ASSERT_EQ(skin.FaceCount(), 12u);

    _MATRIX bone;
    bone.Identity();
    bone.SetTranslationXYZ(0, 10, 0);
    const FVEC3 light{0, -1, 0};
    // The shadow volume is static and may still hold the quads of an earlier build. Building from
    // nothing empties it, so the zero checked below says something about the two Deform calls.
    CShadowVolume::Build(nullptr, nullptr, 0, nullptr, 0);
    // This call has a light but 0 as its last argument, and the next has 1 but no light. Neither
    // may build a volume; it takes both.
    skin.Deform(&bone, 1, &light, 0);
    skin.Deform(&bone, 1, nullptr, 1);
    EXPECT_EQ(CShadowVolume::QuadCount(), 0);
    skin.Deform(&bone, 1, &light, 1);
    // Only the top faces the light: its rim hangs 9000 down from the moved top (y = 20).
    ASSERT_EQ(CShadowVolume::QuadCount(), 4);
    const FVEC3* v = CShadowVolume::Vertices();
    EXPECT_NEAR(v[0].y, 20.0f, 1e-4f);
    // The tolerance is wider than for the top because floats near 9000 are about 0.001 apart, so
    // 1e-4 would be finer than the values themselves.
    EXPECT_NEAR(v[2].y, 20.0f - 9000.0f, 1e-2f);
    int lit = 0;
    for (uint32_t f = 0; f < skin.FaceCount(); ++f) lit += skin.Faces()[f].lit;
    // The lit side is two triangles. Their shared diagonal has a lit face on both sides and so
    // adds no quad, which leaves the four outer edges counted above.
    EXPECT_EQ(lit, 2);
    device_.ClearTrace();
    skin.RenderShadowVolume();
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitiveUP").size(), 2u);

    // A face naming a vertex past the skin: the skin reads and draws, but casts no shadow.
    filetest::ReportCatcher reports;
    // The skin has vertices 0 to 7, so 8 is the first number out of range. One such face is enough
    // to drop the whole face list, as the count of 0 below shows.
    spec.faces[5].vertices[1] = 8;
    CSkinObject broken(context_.get());
    ASSERT_EQ(read(broken), 1);
    EXPECT_TRUE(reports.Contains("casts no shadow"));
    EXPECT_EQ(broken.FaceCount(), 0u);
    CShadowVolume::Build(nullptr, nullptr, 0, nullptr, 0);
    broken.Deform(&bone, 1, &light, 1);
    EXPECT_EQ(CShadowVolume::QuadCount(), 0);
    device_.ClearTrace();
    broken.Draw(nullptr);
    EXPECT_EQ(device_.Lines("DrawIndexedPrimitive ").size(), 1u);
}

// Cuts a valid section of each of three kinds at each possible length, from nothing up to one byte
// short. A reader that missed a single length check would accept one of these pieces.
TEST_F(MeshTest, SectionsCutShortAnywhereAreRefused)
{
    evo::VertexBufferSpec buffer;
    buffer.vertices = Quad();
    buffer.listIndices = {0, 1, 2};
    buffer.stripIndices = {0, 1, 2};
    buffer.strip = true;
    evo::SkinSpec skin;
    skin.vertices = {{evo::Influence{}}, {evo::Influence{}}, {evo::Influence{}}};
    skin.listIndices = {0, 1, 2};
    skin.faceCount = 1;
    evo::VertexAnimSpec anim;
    anim.frame0 = Quad();
    anim.laterFrames.push_back(std::vector<evo::FramePosition>(4));
    anim.listIndices = {0, 1, 2};

    ByteWriter b, k, a;
    evo::WriteVertexBuffer(b, buffer);
    evo::WriteSkin(k, skin);
    evo::WriteVAnimObject(a, {anim}, 2);
    // Keeps hold of the reports while the many refused reads run. Their text is not checked here,
    // only the return values.
    filetest::ReportCatcher quiet;
    for (const auto* whole : {&b.Buffer(), &k.Buffer(), &a.Buffer()}) {
        for (size_t cut = 0; cut < whole->size(); ++cut) {
            // The shortened copy holds exactly cut bytes, so data past the cut does not exist for
            // the reader.
            const std::vector<uint8_t> bytes(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(cut));
            evo::SectionFile file(bytes);
            int read = 0;
            // The address of the buffer tells which kind of section is being cut and so which
            // reader to use. This relies on Buffer() returning a reference to the writer's own
            // bytes.
            if (whole == &b.Buffer()) {
                CVertexBuffer part(context_.get());
                read = part.Read(file.handle());
            } else if (whole == &k.Buffer()) {
                CSkinObject part(context_.get());
                read = part.Read(file.handle());
            } else {
                CVAnimObject part(context_.get());
                read = part.Read(file.handle());
            }
            EXPECT_EQ(read, 0) << "cut at " << cut << " of " << whole->size();
        }
    }
}

}  // namespace
