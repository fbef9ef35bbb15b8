// Stencil shadows through the whole chain on the OpenGL backend: a rigid box read from an
// object file's sections files its shadow in the order table, a skinned, leaning column read
// from a skin section builds its shadow when it is deformed with the sun's vector, and both
// darken the floor after the stencil pass. The picture is kept as ShadowScene.png; the floor is
// checked where the sun throws the tops of the two casters.
#include <gtest/gtest.h>

#include "../unit/EvoWriter.h"
#include "../unit/ImageWriters.h"
#include "GlScene.h"
#include "PngWriter.h"

#include "Core/Angles.h"
#include "Core/Catalogue.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "render/Lights.h"
#include "render/MaterialManager.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/ShadowVolume.h"
#include "render/SkinObject.h"
#include "render/TextureManager.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kShadowSceneSize = 256;

std::string ShadowSceneImageFolder()
{
    for (const std::string& arg : testing::internal::GetArgvs()) {
        if (arg.rfind("--images=", 0) == 0) return arg.substr(9);
    }
    return "images";
}

// A box of four corners a side (so that each side has its own normal), 2 hx wide, hy high and
// 2 hz deep, standing on y = 0; each triangle wound so that (B - A) x (C - A) points out.
struct ShadowBox {
    std::vector<FVEC3> positions;
    std::vector<FVEC3> normals;
    std::vector<uint16_t> indices;

    ShadowBox(float hx, float hy, float hz)
    {
        const FVEC3 sides[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        const FVEC3 half{hx, hy * 0.5f, hz};
        for (const FVEC3& n : sides) {
            const FVEC3 u = (n.y > 0.5f || n.y < -0.5f) ? FVEC3{0, 0, 1} : FVEC3{0, 1, 0};
            const FVEC3 v = Vec3Cross(u, n);
            const uint16_t base = static_cast<uint16_t>(positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                const FVEC3 unit = Vec3Add(n, Vec3Add(Vec3Scale(u, c[0]), Vec3Scale(v, c[1])));
                positions.push_back(FVEC3{unit.x * half.x, unit.y * half.y + half.y, unit.z * half.z});
                normals.push_back(n);
            }
            const FVEC3 a = positions[base], b = positions[base + 1], c = positions[base + 2];
            const bool out = Vec3Dot(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a)), n) > 0.0f;
            const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
            const uint16_t reverse[6] = {0, 2, 1, 0, 3, 2};
            for (uint16_t i : (out ? order : reverse)) indices.push_back(static_cast<uint16_t>(base + i));
        }
    }

    // The skin's face records: each triangle's corners and the triangles across its edges,
    // matched by position since every side has corners of its own.
    std::vector<evo::SkinFaceRecord> FaceRecords() const
    {
        auto same = [&](uint16_t a, uint16_t b) {
            return positions[a].x == positions[b].x && positions[a].y == positions[b].y &&
                   positions[a].z == positions[b].z;
        };
        const size_t n = indices.size() / 3;
        std::vector<evo::SkinFaceRecord> faces(n);
        for (size_t j = 0; j < n; ++j) {
            for (int e = 0; e < 3; ++e) {
                faces[j].vertices[e] = indices[j * 3 + e];
                const uint16_t a = indices[j * 3 + e], b = indices[j * 3 + (e + 1) % 3];
                for (size_t k = 0; k < n && faces[j].neighbours[e] == 0xFFFF; ++k) {
                    for (int f = 0; f < 3 && k != j; ++f) {
                        if (same(indices[k * 3 + f], b) && same(indices[k * 3 + (f + 1) % 3], a)) {
                            faces[j].neighbours[e] = static_cast<uint16_t>(k);
                        }
                    }
                }
            }
        }
        return faces;
    }
};

class ShadowScene : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.Open("ostwick-shadow-");
        ASSERT_NO_FATAL_FAILURE(CreateGlRenderDevice(device_));
        ASSERT_TRUE(device_->GetEffectMask() & EFFECT_SHADOWS) << "the backend offers no stencil buffer";
        ASSERT_GE(device_->GetWidth(), static_cast<int>(kShadowSceneSize));
        ASSERT_GE(device_->GetHeight(), static_cast<int>(kShadowSceneSize));
    }
    void TearDown() override
    {
        COrderTable::SetHooks(COrderTableHooks{});
        object_.reset();
        skin_.reset();
        context_.reset();
        table_.reset();
        heap_.reset();
        if (device_) device_->SetLights(nullptr);
        lights_.reset();
        CRenderCamera::ClearCurrent();
        materials_.reset();
        textures_.reset();
        device_.reset();
        folder_.Close();
    }

    uint32_t Pixel(const FVEC3& world) const
    {
        FVEC3 screen;
        camera_.ProjectToScreen(world, screen);
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        EXPECT_TRUE(x >= 0 && x < static_cast<int>(kShadowSceneSize) && y >= 0 && y < static_cast<int>(kShadowSceneSize));
        return pixels_[static_cast<size_t>(y) * kShadowSceneSize + static_cast<size_t>(x)];
    }
    static int Sum(uint32_t c) { return static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)); }

    SceneFolder folder_;
    std::unique_ptr<CRenderDevice> device_;
    std::unique_ptr<CTextureManager> textures_;
    std::unique_ptr<CMaterialManager> materials_;
    std::unique_ptr<CLights> lights_;
    std::unique_ptr<COrderTableHeap> heap_;
    std::unique_ptr<COrderTable> table_;
    std::unique_ptr<CRenderContext> context_;
    std::unique_ptr<CVBufferObject> object_;
    std::unique_ptr<CSkinObject> skin_;
    CRenderCamera camera_;
    std::vector<uint32_t> pixels_;
};

TEST_F(ShadowScene, RigidAndSkinnedCastersShadowTheFloor)
{
    // Plain textures: blue stone for the box, orange clay for the column (their vertices are
    // white, and the lit vertex colour is what a material-less draw shows).
    for (const auto& [name, bgr] : {std::pair<const char*, std::array<uint8_t, 3>>{"Stone", {0xE8, 0x78, 0x50}},
                                    std::pair<const char*, std::array<uint8_t, 3>>{"Clay", {0x30, 0x88, 0xF0}}}) {
        std::vector<uint8_t> texels;
        for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {bgr[0], bgr[1], bgr[2], 0xFF});
        imagefile::DdsSpec dds;
        dds.pixelFlags = 0x40;
        dds.alpha = 0;
        const std::vector<uint8_t> image = imagefile::Dds(dds, {texels});
        std::ofstream(std::string(name) + ".dds", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    // The object's sections as the object reader meets them: textures, materials, the box's
    // vertex buffer, the column's skin.
    ByteWriter w;
    evo::WriteTextureList(w, {"Stone", "Clay"});
    evo::WriteMaterialList(w, {evo::MaterialSpec{}});
    const ShadowBox box(20.0f, 40.0f, 20.0f);
    evo::VertexBufferSpec part;
    part.textureHash = CalcHashNoCase("Stone");
    for (size_t i = 0; i < box.positions.size(); ++i) {
        evo::Vertex v;
        v.x = box.positions[i].x, v.y = box.positions[i].y, v.z = box.positions[i].z;
        v.nx = box.normals[i].x, v.ny = box.normals[i].y, v.nz = box.normals[i].z;
        part.vertices.push_back(v);
    }
    part.listIndices = box.indices;
    evo::WriteVBufferObject(w, {part});
    // The column: its lower corners follow bone 0, its upper corners bone 1.
    const ShadowBox column(10.0f, 70.0f, 10.0f);
    evo::SkinSpec skin;
    skin.textureHash = CalcHashNoCase("Clay");
    for (size_t i = 0; i < column.positions.size(); ++i) {
        evo::Influence influence;
        influence.px = column.positions[i].x, influence.py = column.positions[i].y, influence.pz = column.positions[i].z;
        influence.nx = column.normals[i].x, influence.ny = column.normals[i].y, influence.nz = column.normals[i].z;
        influence.bone = column.positions[i].y > 35.0f ? 1 : 0;
        skin.vertices.push_back({influence});
    }
    skin.listIndices = column.indices;
    skin.faces = column.FaceRecords();
    evo::WriteSkin(w, skin);

    MEM_OWNER("ShadowScene", "Managers");
    textures_ = std::make_unique<CTextureManager>();
    MEM_OWNER("ShadowScene", "Managers");
    materials_ = std::make_unique<CMaterialManager>();
    MEM_OWNER("ShadowScene", "Managers");
    lights_ = std::make_unique<CLights>(16, 0);
    MEM_OWNER("ShadowScene", "Managers");
    heap_ = std::make_unique<COrderTableHeap>(64);
    ASSERT_EQ(heap_->AllocPool(nullptr), 1);
    MEM_OWNER("ShadowScene", "Managers");
    table_ = std::make_unique<COrderTable>(1000, device_.get(), &camera_, lights_.get());
    ASSERT_EQ(table_->AllocBuckets(nullptr), 1);
    RenderObjects objects;
    objects.device = device_.get();
    objects.camera = &camera_;
    objects.textures = textures_.get();
    objects.materials = materials_.get();
    objects.orderHeap = heap_.get();
    objects.orderTable = table_.get();
    objects.lights = lights_.get();
    MEM_OWNER("ShadowScene", "Managers");
    context_ = std::make_unique<CRenderContext>(objects);
    MEM_OWNER("ShadowScene", "Managers");
    object_ = std::make_unique<CVBufferObject>();
    object_->Init(context_.get());
    MEM_OWNER("ShadowScene", "Managers");
    skin_ = std::make_unique<CSkinObject>(context_.get());
    {
        evo::SectionFile file(w.Buffer(), "Casters.evo");
        ASSERT_EQ(textures_->ReadTextureList(file.handle()), 1);
        ASSERT_EQ(materials_->ReadMaterialList(file.handle()), 1);
        ASSERT_EQ(object_->Read(file.handle(), 1), 1);
        ASSERT_EQ(skin_->Read(file.handle()), 1);
    }
    textures_->LoadTextures(nullptr);
    object_->GenerateObjectFaceConnectivity(1);
    ASSERT_NE(object_->First()->shadowFaces, nullptr);
    ASSERT_EQ(skin_->FaceCount(), 12u);
    COrderTableHooks hooks;
    FillMeshOrderDraws(hooks);
    COrderTable::SetHooks(hooks);

    plat::Viewport viewport;
    viewport.width = kShadowSceneSize;
    viewport.height = kShadowSceneSize;
    device_->BeginScene();
    device_->SetViewport(viewport);
    device_->SetClearColour(0xFF4080C0);
    device_->Clear(1);
    camera_.SetViewport(&viewport);
    camera_.SetProjection(60.0f, 8.0f, 2000.0f);
    camera_.SetFarDistance(2000.0f);
    camera_.SetView(FVEC3{0, 200, -300}, FVEC3{33.69f, 0, 0});
    camera_.UpdateFrustum();
    camera_.ResetWorldMatrix();
    camera_.ApplyMatrices();
    camera_.MakeCurrent();
    device_->SetLights(lights_.get());
    // A low sun from the left, so that the shadows fall to the right across the floor.
    const FVEC3 sunAngles{40, 75, 0};
    const int sun = lights_->AddDirectionalLight(FVEC3{}, sunAngles, CColour(0.8f, 0.8f, 0.8f, 1),
                                                 CColour(0.25f, 0.25f, 0.25f, 1), "Sun", 0);
    lights_->EnableObjectLight(sun);
    device_->SetLighting(1);

    // The floor.
    const FloorGrid grid = MakeFloorGrid(8, -240.0f, -200.0f, 480.0f, 480.0f);
    const std::vector<MeshVertex>& floor = grid.vertices;
    const std::vector<uint16_t>& floorIndices = grid.indices;
    _MATRIX identity;
    identity.Identity();
    device_->SetWorldMatrix(identity);
    device_->SetMaterial(device_->GetDefaultMaterial());
    device_->SetAlphaBlend(0);
    device_->SetShaderMode(3);
    device_->ClearTexture(0);
    device_->SetVertexShader(CRenderDevice::kMeshFvf);
    device_->DrawIndexedTrianglesUP(static_cast<uint32_t>(floorIndices.size() / 3), static_cast<uint32_t>(floor.size()),
                                    floor.data(), floorIndices.data(), sizeof(MeshVertex));

    // The rigid box, turned a little and standing left of the middle: drawn, then its shadow
    // filed with the sun's vector in the box's own space.
    const FVEC3 boxAt{-90, 0, 0};
    _MATRIX boxWorld;
    boxWorld.Identity();
    boxWorld.RotateY(-25.0f);
    boxWorld.SetTranslation(boxAt);
    _MATRIX boxInverse;
    ASSERT_EQ(boxWorld.GetInverse(boxInverse), 1);
    device_->SetWorldMatrix(boxWorld);
    object_->Draw(nullptr, nullptr, nullptr);
    FVEC3 lightVector;
    ASSERT_EQ(CalcShadowLightVector(sun, lightVector, boxInverse), 1);
    SetShadowLightPosition(lightVector);
    object_->FileShadows();
    ASSERT_NE(table_->GetBucketHead(10), nullptr);

    // The skinned column, right of the middle and leaning: deformed with the sun's vector (its
    // bones place it in the world, so its space is the world's), drawn, and its volume drawn
    // with it.
    const FVEC3 columnAt{60, 0, 20};
    _MATRIX bones[2];
    bones[0].Identity();
    bones[0].SetTranslation(columnAt);
    bones[1] = bones[0];
    bones[1]._41 += 18.0f;
    device_->SetWorldMatrix(identity);
    FVEC3 skinLight;
    ASSERT_EQ(CalcShadowLightVector(sun, skinLight, identity), 1);
    skin_->Deform(bones, 2, &skinLight, 1);
    EXPECT_GT(CShadowVolume::QuadCount(), 0);
    skin_->Draw(nullptr);
    skin_->RenderShadowVolume();

    // The late pass: the box's volume from the order table, then the darkening.
    table_->Render();
    RenderShadowStencilPass();
    device_->EndScene();

    std::vector<uint32_t> back;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(device_->GetGfxDevice()->ReadBackBuffer(back, width, height));
    pixels_.resize(kShadowSceneSize * kShadowSceneSize);
    for (uint32_t y = 0; y < kShadowSceneSize; ++y) {
        std::copy_n(&back[static_cast<size_t>(y) * width], kShadowSceneSize, &pixels_[y * kShadowSceneSize]);
    }
    const fs::path images = fs::absolute(folder_.Previous() / ShadowSceneImageFolder());
    std::error_code ignored;
    fs::create_directories(images, ignored);
    EXPECT_TRUE(WritePng((images / "ShadowScene.png").string(), pixels_, kShadowSceneSize, kShadowSceneSize));

    // Where the sun throws the top centre of each caster onto the floor.
    FVEC3 sunDirection;
    AnglesToDirection(sunAngles, sunDirection);
    auto onFloor = [&](const FVEC3& top) { return Vec3Add(top, Vec3Scale(sunDirection, -top.y / sunDirection.y)); };
    const uint32_t lit = Pixel(FVEC3{-40, 0, -120});
    const uint32_t boxShadow = Pixel(onFloor(FVEC3{boxAt.x, 40, boxAt.z}));
    const uint32_t columnShadow = Pixel(onFloor(FVEC3{columnAt.x + 18.0f, 70, columnAt.z}));
    EXPECT_GT(Sum(lit), 150);
    EXPECT_LT(Sum(boxShadow) * 10, Sum(lit) * 8) << std::hex << lit << " " << boxShadow;
    EXPECT_LT(Sum(columnShadow) * 10, Sum(lit) * 8) << std::hex << lit << " " << columnShadow;
    // The floor beside the shadows, towards the camera, keeps its light.
    EXPECT_GT(Sum(Pixel(FVEC3{110, 0, -120})) * 10, Sum(lit) * 9);
    // The casters show their own colours: the box blue, the column orange.
    FVEC3 boxFrontAt;
    boxWorld.TransformPoint(FVEC3{0, 20, -20}, boxFrontAt);
    const uint32_t boxFront = Pixel(boxFrontAt);
    EXPECT_GT(boxFront & 0xFF, boxFront >> 16 & 0xFF);
    const uint32_t columnFront = Pixel(FVEC3{columnAt.x + 7.0f, 30, columnAt.z - 11});
    EXPECT_GT(columnFront >> 16 & 0xFF, columnFront & 0xFF);
}

}  // namespace
