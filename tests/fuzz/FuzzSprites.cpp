// Sprite sheets (".img") read through the file layer, then every sprite drawn in each way the
// game draws sprites, with indices outside the sheet among them.
#include "FuzzScene.h"
#include "FuzzSupport.h"

#include "render/SpriteRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Scene& scene = fuzz::SharedScene();
    fuzz::WriteFile("Fuzz.img", data, size);
    CSpriteRender sprites(&scene.device, &scene.camera, &scene.textures);
    if (!sprites.Read("Fuzz.img", 0)) return 0;
    const int count = sprites.GetSpriteCount() < 64 ? sprites.GetSpriteCount() : 64;
    const FVEC3 where{10.0f, 20.0f, 30.0f};
    sprites.SetScale(150.0f);
    for (int i = -1; i <= count; ++i) {
        sprites.Draw(i, 5, 7);
        sprites.DrawRotated(i, 0, 0, 64, 32, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
        sprites.DrawStretchedOriented(i, 0, 0, 64, 32, i & 3);
        sprites.DrawBillboard(i, where, 2.0f);
        sprites.DrawOriented(i, where, 0.1f, 0.2f, 0.3f, 1.0f);
        sprites.GetSpriteWidth(i);
    }
    sprites.FindSprite("Glyph");
    return 0;
}
