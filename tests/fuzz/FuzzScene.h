// A render device on the null graphics device, with a current camera and a texture manager,
// made once for the targets that draw what they load (sprite sheets, fonts, layouts).
#pragma once

#include "platform/gfx/NullGfx.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"

#include <cstdlib>

namespace fuzz {

struct Scene {
    CRenderDevice device;
    CRenderCamera camera;
    CTextureManager textures;
};

inline Scene& SharedScene()
{
    static Scene* scene = [] {
        auto* made = new Scene;
        auto* object = new plat::NullGfxObject(plat::DefaultNullGfxConfig(), nullptr);
        if (made->device.CreateWith(object, nullptr, nullptr, nullptr, 0) != 1) std::abort();
        made->camera.SetProjection(70.0f, 8.0f, 10000.0f);
        made->camera.UpdateFrustum();
        made->camera.MakeCurrent();
        return made;
    }();
    return *scene;
}

}  // namespace fuzz
