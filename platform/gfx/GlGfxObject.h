// The OpenGL backend: a compatibility-profile context (OpenGL 2.1 with the framebuffer-object,
// texture-combiner and S3TC features Mesa provides) through SDL2. The device draws into a
// framebuffer object of the back buffer's size and format, which Present copies to the window,
// so that the back buffer and its depth-stencil format are exactly those that were asked for.
// Direct3D conventions are kept: left-handed row-vector matrices, depth 0..1, screen-space
// vertices with pixel centres on whole coordinates, clockwise front faces. Not for game code.
#pragma once

#include <string>

#include "platform/gfx/GfxObjectCommon.h"

namespace plat {

// Asks SDL for a compatibility-profile context of version 2.1 or later.
void SetGlContextAttributes();

// What the driver offers, found once with a hidden window and a throw-away context.
struct GlFeatures {
    std::string renderer, vendor, version;
    uint32_t vendorId = 0;
    int textureUnits = 1;
    int maxTextureSize = 64;
    int maxLights = 8;
    bool s3tc = false;
    bool cubeMaps = false;
    bool clipControl = false;
    bool mirrorOnce = false;
    // Vertex and pixel shaders run as assembly programs: the vertex constant registers offered
    // (0 without programs) and the texture-coordinate sets a vertex program can write.
    uint32_t vertexConstants = 0;
    uint32_t textureCoordinates = 0;
};

class GlGfxObject : public GfxObjectCommon {
public:
    // Null (with the reason on stderr) when no usable context can be made.
    static GlGfxObject* Create();

    GfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle focusWindow, uint32_t behaviourFlags,
                           PresentParameters& parameters, GfxDevice** device) override;

    const GlFeatures& Features() const { return m_features; }

private:
    GlGfxObject() = default;
    bool Probe(std::string& error);
    void Describe();

    GlFeatures m_features;
};

}  // namespace plat
