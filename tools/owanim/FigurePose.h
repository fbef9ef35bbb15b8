// A pose of a figure drawn for a picture: the figure's object loaded with its textures, an
// animated instance posed at a frame of a whole-body animation (and of an upper-body one, and a
// key animation at a time), then one frame drawn through the instance's own drawing on a lit
// floor with the sun's stencil shadow. owanim pose and the gl test of the figure draw through it.
#pragma once

#include "Core/Vector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAnim;
class CAnimInstance;
class CEnvObject;
class CRenderDevice;
class CTmKeyAnim;

namespace figurepose {

struct Request {
    std::string figure;  // the figure's ".evo"
    std::string anim;    // the whole-body animation (".prs" or ".prb"); empty: the rest pose
    float frame = 0.0f;
    std::string layer1;  // the upper-body animation, or empty
    float frame1 = 0.0f;
    std::string kan;     // a key animation played from its start, or empty
    float time = 0.0f;   // seconds into the key animation
};

class FigurePose {
public:
    // The picture is size x size pixels at the top left of the device's back buffer.
    FigurePose(CRenderDevice& device, uint32_t size);
    ~FigurePose();
    FigurePose(const FigurePose&) = delete;
    FigurePose& operator=(const FigurePose&) = delete;

    // Enters the figure's data folder (the folder above its own when that holds "PathList.ini",
    // so its textures are found as the game finds them), loads it and the animations and poses
    // it. False with the reason in error.
    bool Load(const Request& request, std::string& error);
    // Draws one frame: the floor, the figure and its shadow.
    void Draw();
    // The picture as ARGB rows, top row first; false when the device keeps none (the null device).
    bool ReadPicture(std::vector<uint32_t>& argb) const;

    uint32_t Size() const { return m_size; }
    // The world position of a node of the figure (by name) in the drawn pose; false without it.
    bool NodePosition(const char* name, FVEC3& out) const;
    // Where a world point lands in the picture (x, y in pixels).
    FVEC3 Project(const FVEC3& world) const;
    // The direction the sun's light travels.
    FVEC3 SunDirection() const;
    // The posed instance (after Load).
    CAnimInstance* Instance() const { return m_instance; }

private:
    struct Scene;
    CRenderDevice& m_device;
    uint32_t m_size;
    std::unique_ptr<Scene> m_scene;
    CEnvObject* m_object = nullptr;
    CAnimInstance* m_instance = nullptr;
    std::vector<std::unique_ptr<CAnim>> m_anims;
    std::unique_ptr<CTmKeyAnim> m_keyAnim;
    bool m_pathList = false;
};

}  // namespace figurepose
