// The demo figure drawn through the OpenGL backend by its animated instance: walk frame 10 on the
// whole body, the wave's frame 20 on the upper body and the head dipped by the "Nod" key
// animation, lit by the sun with its stencil shadow on the floor. The picture is kept as
// FigureScene.png (owanim pose draws the same one); chosen pixels show the raised hand and its
// shadow where the pose puts them.
#include <gtest/gtest.h>

#include "GlScene.h"
#include "PngWriter.h"

#include "Core/Files.h"
#include "platform/os/Os.h"
#include "render/RenderDevice.h"
#include "tools/owanim/FigurePose.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace figurescene {

namespace fs = std::filesystem;

constexpr uint32_t kFigureSceneSize = 256;

std::string DataFolder() { return plat::ProgramDirectory() + "/data"; }

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
int Sum(uint32_t c) { return static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)); }

std::string ImageFolder() {
    for (const std::string& arg : testing::internal::GetArgvs()) {
        if (arg.rfind("--images=", 0) == 0) return arg.substr(9);
    }
    return "images";
}

class FigureScene : public testing::Test {
protected:
    void SetUp() override {
        const std::string data = DataFolder();
        for (const char* file : {"/Models/Figure.evo", "/Data/Characters/Anims/Walk.prs",
                                 "/Data/Characters/KeyAnims/Nod.kan"}) {
            if (!fs::exists(data + file)) GTEST_SKIP() << "the demo figure is not built (" << file << ")";
        }
        previous_ = fs::current_path();
        savedSearchMode_ = GetFileSearchMode();
        ASSERT_NO_FATAL_FAILURE(CreateGlRenderDevice(device_));
        ASSERT_TRUE(device_->GetEffectMask() & EFFECT_SHADOWS) << "the backend offers no stencil buffer";
        ASSERT_GE(device_->GetWidth(), static_cast<int>(kFigureSceneSize));
        ASSERT_GE(device_->GetHeight(), static_cast<int>(kFigureSceneSize));
    }
    void TearDown() override {
        pose_.reset();
        device_.reset();
        if (!previous_.empty()) {
            ShutdownFileCaches();
            ClearWorkDirectory();
            fs::current_path(previous_);
            SetFileSearchMode(savedSearchMode_);
        }
    }
    uint32_t Pixel(const FVEC3& world) const {
        const FVEC3 screen = pose_->Project(world);
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        EXPECT_TRUE(x >= 0 && x < static_cast<int>(kFigureSceneSize) && y >= 0 && y < static_cast<int>(kFigureSceneSize))
            << world.x << " " << world.y << " " << world.z << " lands at " << x << " " << y;
        return pixels_[static_cast<size_t>(std::clamp(y, 0, 255)) * kFigureSceneSize + static_cast<size_t>(std::clamp(x, 0, 255))];
    }
    // The darkest pixel within two of where the point lands (a thin limb's shadow is a few pixels
    // wide).
    uint32_t DarkestNear(const FVEC3& world) const {
        const FVEC3 screen = pose_->Project(world);
        uint32_t darkest = 0xFFFFFFFFu;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = std::clamp(static_cast<int>(screen.x) + dx, 0, 255);
                const int y = std::clamp(static_cast<int>(screen.y) + dy, 0, 255);
                const uint32_t c = pixels_[static_cast<size_t>(y) * kFigureSceneSize + static_cast<size_t>(x)];
                if (Sum(c) < Sum(darkest)) darkest = c;
            }
        }
        return darkest;
    }

    std::unique_ptr<CRenderDevice> device_;
    std::unique_ptr<figurepose::FigurePose> pose_;
    std::vector<uint32_t> pixels_;
    fs::path previous_;
    int savedSearchMode_ = 1;
};

TEST_F(FigureScene, TheFigurePosedLitAndShadowed) {
    const std::string anims = DataFolder() + "/Data/Characters/Anims/";
    figurepose::Request request;
    request.figure = DataFolder() + "/Models/Figure.evo";
    request.anim = anims + "Walk.prs";
    request.frame = 10.0f;
    request.layer1 = anims + "Wave.prs";
    request.frame1 = 20.0f;
    request.kan = DataFolder() + "/Data/Characters/KeyAnims/Nod.kan";
    request.time = 0.4f;
    pose_ = std::make_unique<figurepose::FigurePose>(*device_, kFigureSceneSize);
    std::string error;
    ASSERT_TRUE(pose_->Load(request, error)) << error;
    pose_->Draw();
    ASSERT_TRUE(pose_->ReadPicture(pixels_));
    const fs::path images = fs::absolute(previous_ / ImageFolder());
    std::error_code ignored;
    fs::create_directories(images, ignored);
    EXPECT_TRUE(WritePng((images / "FigureScene.png").string(), pixels_, kFigureSceneSize, kFigureSceneSize));

    // The pose: the right hand raised above the head, the head dipped by the nod.
    FVEC3 hand, forearm, head, headEnd, chest;
    ASSERT_TRUE(pose_->NodePosition("BIP01 R HAND", hand));
    ASSERT_TRUE(pose_->NodePosition("BIP01 R FOREARM", forearm));
    ASSERT_TRUE(pose_->NodePosition("BIP01 HEAD", head));
    ASSERT_TRUE(pose_->NodePosition("BIP01 HEADNUB", headEnd));
    ASSERT_TRUE(pose_->NodePosition("BIP01 SPINE2", chest));
    EXPECT_GT(hand.y, headEnd.y);
    EXPECT_GT(headEnd.z - head.z, 2.0f) << "the nod tips the head forward";

    // The raised arm shows its red cloth against the blue sky; the sky beside it is blue.
    const FVEC3 arm = Vec3Scale(Vec3Add(hand, forearm), 0.5f);
    const uint32_t armPixel = Pixel(arm);
    EXPECT_GT(Red(armPixel), Blue(armPixel)) << std::hex << armPixel;
    const uint32_t sky = Pixel(Vec3Add(headEnd, FVEC3{-60.0f, 0.0f, 0.0f}));
    EXPECT_GT(Blue(sky), Red(sky)) << std::hex << sky;

    // The shadow: where the sun throws the raised arm and the chest on the floor it is darker
    // than the lit floor in front of the figure.
    const FVEC3 sun = pose_->SunDirection();
    ASSERT_LT(sun.y, 0.0f);
    auto onFloor = [&](const FVEC3& p) { return Vec3Add(p, Vec3Scale(sun, -p.y / sun.y)); };
    const uint32_t lit = Pixel(FVEC3{60.0f, 0.0f, 40.0f});
    EXPECT_GT(Sum(lit), 300) << std::hex << lit;
    EXPECT_LT(Sum(DarkestNear(onFloor(arm))) * 10, Sum(lit) * 8) << std::hex << lit;
    EXPECT_LT(Sum(Pixel(onFloor(chest))) * 10, Sum(lit) * 8) << std::hex << lit;
}

}  // namespace figurescene
