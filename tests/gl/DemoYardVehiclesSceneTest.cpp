// A car and a ridden motorbike driven for two seconds on the demo level's yard, then the yard drawn
// through the OpenGL backend with the vehicles' collision shapes as lines (boxes by their edges,
// wheel spheres by three circles each); the picture is kept. Likewise the train after its run on
// the yard's track, the taxiing plane after its run over the yard and the hovering helicopter (as
// its three axes), the tank after driving through the fence with the crate it pushed aside, and
// the car half way up the proving ground's ramp.
#include <gtest/gtest.h>

#include "GlScene.h"
#include "PngWriter.h"

#include "Core/Files.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/SimpleDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/NodeOverrideList.h"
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
    uint32_t colour = kLineColour;
};

// A collision model's outline from the size it was made with.
Outline OutlineOf(const CDynCollisionModel& model, uint32_t colour) {
    return Outline{model.GetModel(), model.GetKind() == CDynCollisionModel::KIND_SPHERE, model.GetSize(), colour};
}

// An aircraft as its three axes at its position, 2 m long, turned by its heading.
struct Axes {
    FVEC3 at;
    float yaw;  // degrees
    uint32_t colour;
};

void DrawAxes(const Axes& a) {
    const float yaw = a.yaw * 0.01745329f;
    const FVEC3 forward{std::sin(yaw), 0, std::cos(yaw)}, side{std::cos(yaw), 0, -std::sin(yaw)};
    DrawLine3D(a.at, Vec3Add(a.at, Vec3Scale(forward, 200.0f)), a.colour, a.colour, 1);
    DrawLine3D(a.at, Vec3Add(a.at, Vec3Scale(side, 200.0f)), a.colour, a.colour, 1);
    DrawLine3D(a.at, Vec3Add(a.at, FVEC3{0, 200, 0}), a.colour, a.colour, 1);
}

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
                DrawLine3D(point(a0), point(a1), o.colour, o.colour, 1);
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
            DrawLine3D(corner(i), corner(j), o.colour, o.colour, 1);
        }
    }
}

struct HookData {
    CRenderDevice* device;
    const std::vector<Outline>* outlines;
    int lastFrame;
    const std::vector<Axes>* axes = nullptr;
};

void DrawOutlines(int frame, void* user) {
    auto* data = static_cast<HookData*>(user);
    if (frame != data->lastFrame) return;
    data->device->BeginScene();
    for (const Outline& o : *data->outlines) DrawOutline(o);
    if (data->axes != nullptr) {
        for (const Axes& a : *data->axes) DrawAxes(a);
    }
    data->device->EndScene();
}

// The pixels of the outlines' own colour on the picture's left and right halves.
void CountLineHalves(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height, size_t& left,
                     size_t& right) {
    left = right = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (ColoursNear(pixels[y * width + x], kLineColour, 24)) (x < width / 2 ? left : right) += 1;
        }
    }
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
        train_.reset();
        plane_.reset();
        heli_.reset();
        tank_.reset();
        crate_.reset();
        for (demoyard::VehicleInstances* v : {&trainParts_, &planeParts_, &heliParts_, &tankParts_}) v->Release();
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
    // The train, the taxiing plane and the helicopter with the instances of the built demo records.
    demoyard::VehicleInstances trainParts_, planeParts_, heliParts_, tankParts_;
    std::unique_ptr<CDynDataRecord> crateRecord_;
    std::unique_ptr<CTankDynObject> tank_;
    std::unique_ptr<CSimpleDynObject> crate_;
    CNodeOverrideList overrides_;
    std::unique_ptr<CTrainDynObject> train_;
    std::unique_ptr<CDrivablePlaneDynObject> plane_;
    std::unique_ptr<CHeliDynObject> heli_;

    // Draws the yard at noon from the eye turned by the angles, the outlines and axes on the last
    // frame, and keeps the picture as NAME.png.
    void Shoot(const FVEC3& eye, const FVEC3& angles, const std::vector<Outline>& outlines,
               const std::vector<Axes>* axes, const char* name, std::vector<uint32_t>& pixels, uint32_t& width,
               uint32_t& height) {
        worldshot::View view;
        view.eye = eye;
        view.angles = angles;
        view.hours = 12.0f;
        view.frames = 3;
        HookData hook{&world_->GetDevice(), &outlines, view.frames - 1, axes};
        worldshot::Draw(*world_, view, &DrawOutlines, &hook);
        ASSERT_TRUE(worldshot::ReadPicture(*world_, pixels, width, height));
        std::filesystem::path images(SceneImageFolder());
        if (images.is_relative()) images = folder_ / images;
        std::error_code ignored;
        std::filesystem::create_directories(images, ignored);
        EXPECT_TRUE(WritePng((images / (std::string(name) + ".png")).string(), pixels, width, height));
    }
};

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

    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(Shoot(FVEC3{-350.0f, 350.0f, -1000.0f}, FVEC3{25.0f, 0.0f, 0.0f}, outlines, nullptr,
                                  "DemoYardVehicles", pixels, width, height));
    // The outlines are in the picture, on both halves (the bike west of the car, left of it).
    size_t left = 0, right = 0;
    CountLineHalves(pixels, width, height, left, right);
    EXPECT_GT(left, 50u);
    EXPECT_GT(right, 50u);
}

// The train runs north along the yard's track and stops locked; the taxiing plane rolls north over
// the yard's middle turning right; the helicopter climbs from beside it and hovers. Seen from the
// yard's south-west, each vehicle's colour lies on its side of the picture: the train (x 285) on
// the right, the plane and the helicopter (about x -50) left of it, the helicopter above.
TEST_F(DemoYardVehiclesScene, TrainOnItsTrackTaxiingPlaneAndHelicopter) {
    const std::string dynamics = plat::ProgramDirectory() + "/data/Dynamics/";
    for (const char* name : {"DemoTrain", "DemoTaxiPlane", "DemoHeli"}) {
        if (!std::filesystem::exists(dynamics + name + ".dyn")) GTEST_SKIP() << name << ".dyn is not built";
    }
    const FVEC3 trainAt{285, 80, 150};
    const auto trainRecord = trainParts_.Record(yard_, "DemoTrain", DYN_TRAIN, trainAt);
    ASSERT_NE(trainRecord, nullptr);
    train_ = std::make_unique<CTrainDynObject>();
    ASSERT_TRUE(train_->SetUp(trainAt, FVEC3{}, &trainParts_.main, *trainRecord, 1));
    level_->Manager().AddObject(train_.get());
    // Facing north (the taxiing plane's set-up turns by 90 minus the yaw).
    const FVEC3 planeAt{-50, 90, -150};
    const auto planeRecord = planeParts_.Record(yard_, "DemoTaxiPlane", DYN_DRIVABLEPLANE, planeAt);
    ASSERT_NE(planeRecord, nullptr);
    plane_ = std::make_unique<CDrivablePlaneDynObject>();
    ASSERT_TRUE(plane_->SetUp(planeAt, FVEC3{0, 180, 0}, &planeParts_.main, *planeRecord, &planeParts_.main,
                              &overrides_, overrides_.Add()));
    level_->Manager().AddObject(plane_.get());
    const FVEC3 heliAt{-250, 0, 300};
    const auto heliRecord = heliParts_.Record(yard_, "DemoHeli", DYN_HELI, heliAt);
    ASSERT_NE(heliRecord, nullptr);
    heli_ = std::make_unique<CHeliDynObject>();
    const int rotors = overrides_.Add();
    overrides_.Add();
    heli_->SetUp(heliAt, FVEC3{}, &heliParts_.main, *heliRecord, &overrides_, rotors, rotors + 1);
    level_->Manager().AddObject(heli_.get());

    level_->Step(50);
    train_->SetThrottle(1.0f);
    plane_->SetThrottle(1.0f);
    heli_->SetClimb(1.0f, 0);
    level_->Step(50);
    heli_->SetClimb(0.0f, 0);
    plane_->SetSteering(1.0f);
    train_->SetLocked(1);
    level_->Step(25);
    train_->SetThrottle(0.0f);
    plane_->SetThrottle(0.0f);
    level_->Step(75);

    constexpr uint32_t kTrainColour = 0xFF40FF60u, kPlaneColour = 0xFFFF60FFu, kHeliColour = 0xFF60E0FFu;
    std::vector<Outline> outlines;
    for (int i = 0; i < 3; ++i) outlines.push_back(OutlineOf(train_->GetHullModel(i), kTrainColour));
    for (int i = 0; i < train_->WheelCount(); ++i) {
        outlines.push_back(OutlineOf(train_->GetWheel(i).model, kTrainColour));
    }
    for (int i = 0; i < 2; ++i) outlines.push_back(OutlineOf(plane_->GetBox(i), kPlaneColour));
    for (int i = 0; i < plane_->WheelCount(); ++i) {
        outlines.push_back(OutlineOf(plane_->GetWheel(i).model, kPlaneColour));
    }
    const std::vector<Axes> axes{{heli_->GetPosition(), heli_->GetAngles().y, kHeliColour}};

    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(Shoot(FVEC3{-500.0f, 500.0f, -1000.0f}, FVEC3{20.0f, 20.0f, 0.0f}, outlines, &axes,
                                  "DemoYardTrack", pixels, width, height));
    // Each colour's count and mean place.
    struct Found {
        const char* what;
        uint32_t colour;
        size_t count = 0;
        double x = 0, y = 0;
    } found[] = {{"train", kTrainColour}, {"plane", kPlaneColour}, {"helicopter", kHeliColour}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (Found& f : found) {
                if (!ColoursNear(pixels[y * width + x], f.colour, 24)) continue;
                ++f.count;
                f.x += x;
                f.y += y;
            }
        }
    }
    for (Found& f : found) {
        ASSERT_GT(f.count, 20u) << f.what;
        f.x /= static_cast<double>(f.count) * width;
        f.y /= static_cast<double>(f.count) * height;
    }
    EXPECT_GT(found[0].x, found[1].x + 0.1) << "the train right of the plane";
    EXPECT_GT(found[0].x, found[2].x + 0.1) << "and of the helicopter";
    EXPECT_LT(found[2].y, found[1].y - 0.05) << "the helicopter above the plane";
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
    const auto tankRecord = tankParts_.Record(yard_, "DemoTank", DYN_TANK, tankAt);
    ASSERT_NE(tankRecord, nullptr);
    tank_ = std::make_unique<CTankDynObject>();
    ASSERT_TRUE(tank_->SetUp(tankAt, FVEC3{0.0f, 180.0f, 0.0f}, &tankParts_.main, *tankRecord));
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
    outlines.push_back(OutlineOf(tank_->GetHullModel(), kLineColour));
    for (int i = 0; i < tank_->WheelCount(); ++i) {
        if (tank_->GetWheel(i).model.GetModel() != nullptr) outlines.push_back(OutlineOf(tank_->GetWheel(i).model, kLineColour));
    }
    outlines.push_back(OutlineOf(crate_->GetModel(), kLineColour));
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(Shoot(FVEC3{-150.0f, 900.0f, 350.0f}, FVEC3{40.0f, 90.0f, 0.0f}, outlines, nullptr,
                                  "DemoYardTankFence", pixels, width, height));
    size_t left = 0, right = 0;
    CountLineHalves(pixels, width, height, left, right);
    EXPECT_GT(left, 50u) << "the tank's outline";
    EXPECT_GT(right, 20u) << "the crate's outline";
}

// The car on the proving ground's 30-degree ramp: stopped on the road north of the corner, it
// climbs at full throttle and is drawn half way up, its nose up at the ramp's angle. Seen from the
// ramp's east side, level with it and looking west, the ramp rises from left to right (north is
// on the right); the car's outline lies over the ramp's middle, its front (north) end higher in the
// picture than its back.
TEST_F(DemoYardVehiclesScene, TheCarHalfWayUpTheProvingGroundRamp) {
    CEnvInstance* const carWheels[4] = {&instances_[1], &instances_[2], &instances_[3], &instances_[4]};
    const auto carRecord = vehiclerecords::DemoCarRecord(carWheels);
    car_ = std::make_unique<CWheeledDynObject>();
    // On the road north of the pad, 3.5 m short of the ramp's foot (z 0), facing north.
    car_->Init(FVEC3{13060, 40, -350}, FVEC3{}, &instances_[0], *carRecord, 1);
    level_->Manager().AddObject(car_.get());
    car_->SetRidden(1);
    level_->Step(50);
    car_->SetThrottle(1.0f);
    const plat::PhysBody* chassis = car_->GetChassisBody();
    float m[16] = {};
    for (int i = 0; i < 400; ++i) {
        level_->Step(1);
        plat::PhysBodyGetTransform(chassis, m);
        if (m[13] > 0.95f) break;  // the chassis half way up the ramp's 1.5 m
    }
    const plat::PhysVec3 at = plat::PhysBodyGetPosition(chassis);
    ASSERT_GT(at.y, 0.9f) << "did not climb";
    ASSERT_GT(at.z, 0.3f);
    ASSERT_LT(at.z, 2.3f) << "on the ramp, whose top edge lies 2.6 m north of its foot";
    // Its forward axis (the body's first row) rises at the ramp's 30 degrees.
    EXPECT_NEAR(std::asin(m[1]) * 57.29578f, 30.0f, 5.0f);

    constexpr uint32_t kCarColour = kLineColour;
    std::vector<Outline> outlines{OutlineOf(car_->GetChassisModel(), kCarColour)};
    for (int i = 0; i < car_->WheelCount(); ++i) outlines.push_back(OutlineOf(car_->GetWheel(i).model, kCarColour));
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(Shoot(FVEC3{13900.0f, 250.0f, 120.0f}, FVEC3{10.0f, 270.0f, 0.0f}, outlines, nullptr,
                                  "DemoYardCarOnTheRamp", pixels, width, height));
    // The outline's pixels: many, in the middle third across, and rising to the right (north).
    size_t count = 0;
    double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (!ColoursNear(pixels[y * width + x], kCarColour, 24)) continue;
            ++count;
            sumX += x;
            sumY += y;
            sumXY += static_cast<double>(x) * y;
            sumXX += static_cast<double>(x) * x;
        }
    }
    ASSERT_GT(count, 200u);
    const double meanX = sumX / count / width;
    EXPECT_GT(meanX, 0.33);
    EXPECT_LT(meanX, 0.67);
    // The least-squares slope of the outline's pixels: picture rows grow downwards, so a line that
    // rises to the right has a negative slope.
    const double slope = (sumXY - sumX * sumY / count) / (sumXX - sumX * sumX / count);
    EXPECT_LT(slope, -0.2) << "the car's nose up the ramp, north to the right";
}

}  // namespace demoyardvehiclesscene
