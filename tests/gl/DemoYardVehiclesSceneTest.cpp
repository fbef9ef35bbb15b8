// A car and a ridden motorbike driven for two seconds on the demo level's yard, then the yard drawn
// through the OpenGL backend with the vehicles' collision shapes as lines (boxes by their edges,
// wheel spheres by three circles each); the picture is kept.
#include <gtest/gtest.h>

#include "GlScene.h"
#include "PngWriter.h"

#include "Core/Files.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "platform/gfx/GfxObject.h"
#include "platform/os/Os.h"
#include "render/Primitives.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "tests/unit/DemoYardSupport.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tests/unit/VehicleRecordSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldShot.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace demoyardvehiclesscene {

constexpr uint32_t kLineColour = 0xFFFF00FFu;

// One collision shape to outline: a model and its size (box sides, or a sphere's radius in x).
struct Outline {
    const plat::PhysModel* model;
    bool sphere;
    FVEC3 size;  // metres
};

FVEC3 Place(const float m[16], float x, float y, float z) {
    return FVEC3{(x * m[0] + y * m[4] + z * m[8] + m[12]) * 100.0f, (x * m[1] + y * m[5] + z * m[9] + m[13]) * 100.0f,
                 (x * m[2] + y * m[6] + z * m[10] + m[14]) * 100.0f};
}

void DrawOutline(const Outline& o) {
    float m[16];
    plat::PhysModelGetTransform(o.model, m);
    if (o.sphere) {
        const float r = o.size.x;
        constexpr int kSegments = 24;
        for (int axis = 0; axis < 3; ++axis) {
            for (int k = 0; k < kSegments; ++k) {
                const float a0 = 6.2831853f * static_cast<float>(k) / kSegments;
                const float a1 = 6.2831853f * static_cast<float>(k + 1) / kSegments;
                const auto point = [&](float a) {
                    const float c = r * std::cos(a), s = r * std::sin(a);
                    return axis == 0 ? Place(m, 0, c, s) : axis == 1 ? Place(m, c, 0, s) : Place(m, c, s, 0);
                };
                DrawLine3D(point(a0), point(a1), kLineColour, kLineColour, 1);
            }
        }
        return;
    }
    const FVEC3 h = Vec3Scale(o.size, 0.5f);
    for (int i = 0; i < 8; ++i) {
        for (int bit = 0; bit < 3; ++bit) {
            const int j = i | (1 << bit);
            if (j == i) continue;
            const auto corner = [&](int c) {
                return Place(m, (c & 1) ? h.x : -h.x, (c & 2) ? h.y : -h.y, (c & 4) ? h.z : -h.z);
            };
            DrawLine3D(corner(i), corner(j), kLineColour, kLineColour, 1);
        }
    }
}

struct HookData {
    CRenderDevice* device;
    const std::vector<Outline>* outlines;
    int lastFrame;
};

void DrawOutlines(int frame, void* user) {
    auto* data = static_cast<HookData*>(user);
    if (frame != data->lastFrame) return;
    data->device->BeginScene();
    for (const Outline& o : *data->outlines) DrawOutline(o);
    data->device->EndScene();
}

class DemoYardVehiclesScene : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string data = plat::ProgramDirectory() + "/data";
        if (!std::filesystem::exists(data + "/Demo.env"))
            GTEST_SKIP() << "the demo level is not built (target demo_level)";
        folder_ = std::filesystem::current_path();
        savedSearchMode_ = GetFileSearchMode();
        SetFileSearchMode(1);
        plat::GfxObject* graphics = plat::CreateGfxObject();
        ASSERT_NE(graphics, nullptr);
        world_ = std::make_unique<CLevelWorld>();
        world_->UseGraphics(graphics);
        ASSERT_EQ(world_->Load(data.c_str(), "Demo"), 1);
        world_->GetTextures()->LoadTextures(nullptr);
        ASSERT_TRUE(worldshot::PrepareZones(world_->GetEnvironment()));
        yard_ = world_->GetEnvironment().FindInstance("Yard");
        ASSERT_NE(yard_, nullptr);
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
        for (CEnvInstance& i : instances_) yard_->AddChild(&i);
    }
    void TearDown() override {
        car_.reset();
        bike_.reset();
        tank_.reset();
        crate_.reset();
        for (auto& slot : slots_) slot->Detach();
        for (CEnvInstance& i : instances_) i.Detach();
        level_.reset();
        worldshot::Finish();
        world_.reset();
        if (!folder_.empty()) std::filesystem::current_path(folder_);
        SetFileSearchMode(savedSearchMode_);
    }

    std::filesystem::path folder_;
    int savedSearchMode_ = 1;
    std::unique_ptr<CLevelWorld> world_;
    CEnvInstance* yard_ = nullptr;
    std::unique_ptr<dynlevel::DynamicsLevel> level_;
    // Car main and four wheels, bike main and two wheels.
    CEnvInstance instances_[8];
    std::unique_ptr<CWheeledDynObject> car_;
    std::unique_ptr<CBikeDynObject> bike_;
    // Draws the yard at noon from the eye with the outlines over it, keeps the picture under the
    // name and counts its outline pixels on the left and right halves.
    void DrawAndKeep(const FVEC3& eye, const FVEC3& angles, const std::vector<Outline>& outlines, const char* name,
                     size_t& left, size_t& right) {
        worldshot::View view;
        view.eye = eye;
        view.angles = angles;
        view.hours = 12.0f;
        view.frames = 3;
        HookData hook{&world_->GetDevice(), &outlines, view.frames - 1};
        worldshot::Draw(*world_, view, &DrawOutlines, &hook);
        std::vector<uint32_t> pixels;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(worldshot::ReadPicture(*world_, pixels, width, height));
        std::filesystem::path images(SceneImageFolder());
        if (images.is_relative()) images = folder_ / images;
        std::error_code ignored;
        std::filesystem::create_directories(images, ignored);
        EXPECT_TRUE(WritePng((images / name).string(), pixels, width, height));
        left = right = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                if (ColourNear(pixels[y * width + x], kLineColour, 24)) (x < width / 2 ? left : right) += 1;
            }
        }
    }

    // The tank's slot instances, its record and the crate's.
    std::vector<std::unique_ptr<CEnvInstance>> slots_;
    std::unique_ptr<CDynDataRecord> tankRecord_;
    std::unique_ptr<CDynDataRecord> crateRecord_;
    std::unique_ptr<CTankDynObject> tank_;
    std::unique_ptr<CSimpleDynObject> crate_;
};

// The outline of a collision model as it was made.
Outline OutlineOf(const CDynCollisionModel& model) {
    return Outline{model.GetModel(), model.GetKind() == CDynCollisionModel::KIND_SPHERE, model.GetSize()};
}


TEST_F(DemoYardVehiclesScene, CarAndMotorbikeWithTheirCollisionShapes) {
    CEnvInstance* const carWheels[4] = {&instances_[1], &instances_[2], &instances_[3], &instances_[4]};
    const auto carRecord = vehiclerecords::DemoCarRecord(carWheels);
    car_ = std::make_unique<CWheeledDynObject>();
    car_->Init(FVEC3{-200, 60, -700}, FVEC3{}, &instances_[0], *carRecord, 1);
    level_->Manager().AddObject(car_.get());
    CEnvInstance* const bikeWheels[2] = {&instances_[6], &instances_[7]};
    const auto bikeRecord = vehiclerecords::DemoBikeRecord(bikeWheels);
    bike_ = std::make_unique<CBikeDynObject>();
    ASSERT_TRUE(bike_->Init(FVEC3{-500, 60, -800}, FVEC3{}, &instances_[5], *bikeRecord, 1));
    level_->Manager().AddObject(bike_.get());
    car_->SetRidden(1);
    car_->SetThrottle(1.0f);
    bike_->SetRidden(1);
    bike_->SetRider(1);
    for (int i = 0; i < 100; ++i) {
        bike_->SetSteering(0.0f, 0);
        bike_->SetThrottle(4.0f / 14.0f);
        level_->Step(1);
    }

    std::vector<Outline> outlines;
    // Box sides as the records give them, in body axes (the bike's box with its rider's height).
    outlines.push_back(Outline{car_->GetChassisModel().GetModel(), false, FVEC3{4.0f, 0.8f, 1.8f}});
    for (int i = 0; i < car_->WheelCount(); ++i) {
        outlines.push_back(Outline{car_->GetWheel(i).model.GetModel(), true, FVEC3{0.35f, 0, 0}});
    }
    outlines.push_back(Outline{bike_->GetChassisModel().GetModel(), false, FVEC3{1.2f, 1.0f, 0.4f}});
    for (int i = 0; i < bike_->WheelCount(); ++i) {
        outlines.push_back(Outline{bike_->GetWheel(i).model.GetModel(), true, FVEC3{0.32f, 0, 0}});
    }

    // The outlines are in the picture, on both halves (the bike west of the car, left of it).
    size_t left = 0, right = 0;
    DrawAndKeep(FVEC3{-350.0f, 350.0f, -1000.0f}, FVEC3{25.0f, 0.0f, 0.0f}, outlines, "DemoYardVehicles.png", left,
                right);
    EXPECT_GT(left, 50u);
    EXPECT_GT(right, 50u);
}

// The yard tank's run: facing south in the apron's south part at half demands it shoves the crate
// standing across its west front corner aside, then, moved to the apron's south edge, it drives
// north at full demands up the ramp, through the fence across the deck (whose boards break and
// are no longer drawn) and down the slope. Seen from above the apron's west side, looking east:
// the crate beside the apron's south edge on the right, the tank at the slope's foot on the left.
TEST_F(DemoYardVehiclesScene, TheTankThroughTheFenceAndTheCratePushedAside) {
    for (const char* file : {"/Dynamics/DemoTank.dyn", "/Dynamics/Crate.dyn"}) {
        if (!std::filesystem::exists(demoyard::DataFolder() + file)) GTEST_SKIP() << file << " is not built";
    }
    CSimpleDynObject::CreateMaterial();
    const FVEC3 crateAt{560.0f, 100.0f, -80.0f};
    crateRecord_ = demoyard::LoadDemoRecord("Crate", DYN_SIMPLE);
    ASSERT_NE(crateRecord_, nullptr);
    instances_[1].SetPosition(crateAt, 0);
    crate_ = std::make_unique<CSimpleDynObject>();
    crate_->SetUp(crateAt, FVEC3{0.0f, 45.0f, 0.0f}, &instances_[1], *crateRecord_);
    level_->Manager().AddObject(crate_.get());
    const FVEC3 tankAt{700.0f, 80.0f, 240.0f};
    tankRecord_ = demoyard::LoadDemoRecord("DemoTank", DYN_TANK);
    ASSERT_NE(tankRecord_, nullptr);
    instances_[0].Detach();
    demoyard::PlaceVehicleInstances(*tankRecord_, *yard_, instances_[0], tankAt, slots_);
    tank_ = std::make_unique<CTankDynObject>();
    ASSERT_TRUE(tank_->SetUp(tankAt, FVEC3{0.0f, 180.0f, 0.0f}, &instances_[0], *tankRecord_));
    level_->Manager().AddObject(tank_.get());
    const auto drive = [this](float demand, float seconds) {
        tank_->SetTrackDemand(demand, demand);
        level_->Step(static_cast<int>(seconds * 50.0f + 0.5f));
    };
    drive(0.0f, 0.5f);
    drive(0.5f, 1.0f);
    drive(0.0f, 2.0f);
    tank_->MoveTo(FVEC3{750.0f, 80.0f, 0.0f}, FVEC3{});
    drive(0.0f, 0.5f);
    drive(1.0f, 2.7f);
    drive(0.0f, 2.8f);
    for (int k = 0; k < 3; ++k) {
        const CEnvInstance* board = world_->GetEnvironment().FindInstance(("VehicleFence_" + std::to_string(k)).c_str());
        ASSERT_NE(board, nullptr);
        EXPECT_NE(board->flags & INSTF_DISABLED, 0u) << "board " << k << " still standing";
    }

    std::vector<Outline> outlines;
    outlines.push_back(OutlineOf(tank_->GetHullModel()));
    for (int i = 0; i < tank_->WheelCount(); ++i) {
        if (tank_->GetWheel(i).model.GetModel() != nullptr) outlines.push_back(OutlineOf(tank_->GetWheel(i).model));
    }
    outlines.push_back(OutlineOf(crate_->GetModel()));
    size_t left = 0, right = 0;
    DrawAndKeep(FVEC3{-150.0f, 900.0f, 350.0f}, FVEC3{40.0f, 90.0f, 0.0f}, outlines, "DemoYardTankFence.png", left,
                right);
    EXPECT_GT(left, 50u) << "the tank's outline";
    EXPECT_GT(right, 20u) << "the crate's outline";
}

}  // namespace demoyardvehiclesscene
