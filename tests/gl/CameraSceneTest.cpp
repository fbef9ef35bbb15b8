// A camera on a looping spline round a yard, looking at the yard's centre, applied to the render
// camera by the camera manager at three moments: the marker at the centre stays in the middle
// of the picture while the posts around it move. The three pictures are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GlScene.h"
#include "PngWriter.h"
#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "media/camera/CameraManager.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "world/WaypointManager.h"

namespace camerascenetest {

// Renders a small scene from a camera whose position depends on a clock advanced by hand, so the
// pictures don't depend on how fast the machine runs. The fixture owns the device, the render
// context, the waypoints and the clock; the test builds a camera manager on that context, steps
// the time and calls Draw, which leaves the picture in pixels_ for Pixel to read. The manager
// finds its route through the global waypoint pointer, so the fixture must install its own before
// a path starts and put the old one back afterwards.
constexpr uint32_t kCameraSceneSize = 128;  // the scene tests' back buffer

// A box of the colour between the two corners, as 12 triangles.
void AddBox(std::vector<LitVertex>& vertices, std::vector<uint16_t>& indices, const FVEC3& low, const FVEC3& high,
            uint32_t colour)
{
    // Indices are relative to the vertices already present, so boxes can share one list: the
    // second box starts at 8 and its face {0, 1, 3} becomes 8, 9, 11. Being 16-bit, they can't
    // address more than 65536 vertices.
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    // The bits of the corner number choose the high side: 1 for x, 2 for y, 4 for z. Corner 5 is
    // therefore high x, low y, high z, and the face table relies on this numbering.
    for (int i = 0; i < 8; ++i) {
        LitVertex v{};
        v.x = (i & 1) ? high.x : low.x;
        v.y = (i & 2) ? high.y : low.y;
        v.z = (i & 4) ? high.z : low.z;
        v.diffuse = colour;
        vertices.push_back(v);
    }
    // Two triangles a side, in the order low z, high z, low y, high y, low x, high x. All twelve
    // wind the same way seen from outside; keep that when editing, or culling would treat sides
    // differently.
    const uint16_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                   {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& face : faces) {
        for (uint16_t corner : face) indices.push_back(static_cast<uint16_t>(base + corner));
    }
}

class CameraScene : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.Open("ostwick-camera-");
        ASSERT_NO_FATAL_FAILURE(CreateGlRenderDevice(device_));
        const char* empty = "ENDWAYPTS";
        const char* cursor = empty;
        // The text is 9 characters long, so the end pointer stands on its terminator; the section
        // holds no waypoints and the square is added by hand.
        waypoints_.Read(&cursor, empty + 9, 60, 0);
        // The patrol square round the yard's centre, 100 up.
        const FVEC3 square[4] = {{-300, 100, -300}, {300, 100, -300}, {300, 100, 300}, {-300, 100, 300}};
        for (const FVEC3& p : square) waypoints_.AddWaypoint(p, FVEC3{});
        // Links each corner to the next, 0 to 1 to 2 to 3 and back to 0, which closes the route
        // for the looping path.
        for (int i = 0; i < 4; ++i) waypoints_.SetLinks(i, (i + 1) % 4, -1, 0);
        savedWaypoints_ = g_pWaypointManager;
        g_pWaypointManager = &waypoints_;
        clock_.AdvanceMs(1000);
        RenderObjects objects;
        objects.device = device_.get();
        objects.camera = &camera_;
        context_ = std::make_unique<CRenderContext>(objects);
        viewport_.width = kCameraSceneSize;
        viewport_.height = kCameraSceneSize;
        camera_.SetViewport(&viewport_);
        // From the corner (-300, 100, -300) the farthest post corner is about 1205 away, well
        // inside this distance.
        camera_.SetFarDistance(3000.0f);
    }
    void TearDown() override
    {
        g_pWaypointManager = savedWaypoints_;
        CRenderCamera::ClearCurrent();
        // The context was built with a raw pointer to the device, so it goes first.
        context_.reset();
        device_.reset();
        folder_.Close();
    }

    // Draws the yard through the manager's camera on viewport 0 and keeps the picture.
    void Draw(CCameraManager& manager, const std::string& image)
    {
        device_->BeginScene();
        device_->SetViewport(viewport_);
        device_->SetClearColour(0xFF202020);
        device_->Clear(1);
        manager.ApplyViewportCamera(0);
        // The boxes are given in world coordinates, so no world transform may remain. This follows
        // the manager's call, which sets up the camera that ApplyMatrices then hands on.
        camera_.ResetWorldMatrix();
        camera_.ApplyMatrices();
        std::vector<LitVertex> vertices;
        std::vector<uint16_t> indices;
        AddBox(vertices, indices, FVEC3{-15, 85, -15}, FVEC3{15, 115, 15}, 0xFFFF2020);  // the marker
        // None of these colours, nor the clear colour, equals the marker's, so a centre pixel that
        // misses the marker can't pass by chance.
        const uint32_t posts[4] = {0xFF20FF20, 0xFF2020FF, 0xFFFFFF20, 0xFF20FFFF};
        for (int i = 0; i < 4; ++i) {
            // Outside the camera's square, so no post ever stands between the camera and the marker.
            const float x = (i & 1) ? 500.0f : -500.0f;
            const float z = (i & 2) ? 500.0f : -500.0f;
            AddBox(vertices, indices, FVEC3{x - 40, 0, z - 40}, FVEC3{x + 40, 300, z + 40}, posts[i]);
        }
        // The test compares a pixel exactly, so lighting, blending and texture are kept from
        // altering the vertex colours.
        device_->SetLighting(0);
        device_->SetAlphaBlend(0);
        device_->SetShaderMode(3);
        device_->ClearTexture(0);
        device_->SetVertexShader(CRenderDevice::kMeshFvf);
        // Five boxes make 180 indices, hence 60 triangles, over 40 vertices.
        device_->DrawIndexedTrianglesUP(static_cast<uint32_t>(indices.size() / 3),
                                        static_cast<uint32_t>(vertices.size()), vertices.data(), indices.data(),
                                        sizeof(LitVertex));
        device_->EndScene();
        ASSERT_TRUE(device_->GetGfxDevice()->ReadBackBuffer(pixels_, width_, height_));
        std::error_code ignored;
        std::filesystem::create_directories(folder_.Previous() / "images", ignored);
        WritePng((folder_.Previous() / "images" / (image + ".png")).string(), pixels_, width_, height_);
    }
    // Rows follow one another, width_ pixels each. The mask drops alpha, so 0xFFFF2020 reads as
    // 0xFF2020; a position past the end of the buffer throws.
    uint32_t Pixel(uint32_t x, uint32_t y) const { return pixels_.at(static_cast<size_t>(y) * width_ + x) & 0xFFFFFF; }

    SceneFolder folder_;
    std::unique_ptr<CRenderDevice> device_;
    std::unique_ptr<CRenderContext> context_;
    CRenderCamera camera_;
    plat::Viewport viewport_;
    CWaypointManager waypoints_;
    CWaypointManager* savedWaypoints_ = nullptr;
    CHandTimeSource time_;
    // Holds the address of time_, which must stay declared above it so that it is built first and
    // destroyed last.
    CClock clock_{&time_};
    std::vector<uint32_t> pixels_;
    uint32_t width_ = 0, height_ = 0;
};

TEST_F(CameraScene, SplineCameraKeepsTheYardsCentreInTheMiddle)
{
    // Local to the test body, so it is gone before TearDown frees the context it was given.
    CCameraManager manager(context_.get());
    manager.SetClock(&clock_);
    const int32_t camera = manager.CreateDefaultCamera();
    manager.SetCollide(0, camera);
    manager.SetCameraFov(60.0f, camera);
    manager.SetTargetPosition(FVEC3{0, 100, 0}, camera);
    manager.StartPositionPath(0, CPATH_LOOP, camera);
    manager.SetPositionPathSpeed(1.0f, camera);
    std::vector<std::vector<uint32_t>> pictures;
    // Intervals, not absolute times: the pictures fall 100, 1400 and 2700 ms after the path
    // starts. Each must be a multiple of 100, since the unsigned countdown would wrap past zero
    // otherwise (150, 50, then about 4.29 billion).
    const uint32_t moments[3] = {100, 1300, 1300};
    for (int i = 0; i < 3; ++i) {
        for (uint32_t ms = moments[i]; ms > 0; ms -= 100) {
            clock_.AdvanceMs(100);
            manager.Update();
        }
        // A failed ASSERT inside Draw only leaves Draw, so this wrapper is what stops the test
        // from judging an old or empty picture.
        ASSERT_NO_FATAL_FAILURE(Draw(manager, "CameraSpline" + std::to_string(i)));
        EXPECT_EQ(Pixel(kCameraSceneSize / 2, kCameraSceneSize / 2), 0xFF2020u) << "moment " << i;
        pictures.push_back(pixels_);
    }
    // The centre check alone would also pass with a camera that never moved; differing neighbours
    // show that the view changed.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
}

}  // namespace camerascenetest
