// What the render-effects reader read, entry by entry, for a tool that prints a file back as
// its readable list (the game sets no hook). Every entry is handed over as read, whether or not
// its object exists or the device can show it; words are as the parser gave them (upper case).
#pragma once

#include <cstdint>

struct RenderEffectsRead {
    int depth = 0;               // 1 for the file asked for, 2 for a file it includes, ...
    const char* block = "";      // "include", "grass", "bump", "reflect", "detail", "glazier", "reserved"
    const char* object = "";     // the block's object (the included file for "include")
    bool opensBlock = false;     // a "{": the block's material entries follow
    const char* material = "";   // the material of an entry inside "{ ... }"
    const char* texture = "";
    const char* map = "";        // reflections: "CUBE_MAP" or "ENV_MAP"
    const char* mode = "";       // detail: the shader-mode name
    float scale[2] = {0.0f, 0.0f};
    float rate[2] = {0.0f, 0.0f};
    float factor = 0.0f;         // reflections: the blend factor; detail: the blend factor
    int32_t start = 0;
    int32_t range = 0;
    float uScale = 1.0f;
    float vScale = 1.0f;
    uint32_t scalesGiven = 0;    // detail: 0x1 UV_SCALE, 0x2 U_SCALE, 0x4 V_SCALE read for the entry
};

using RenderEffectsReadHook = void (*)(const RenderEffectsRead& entry, void* user);
namespace rendereffects {
extern RenderEffectsReadHook s_readHook;
extern void* s_readHookUser;
}  // namespace rendereffects
// Null stops the reports.
inline void SetRenderEffectsReadHook(RenderEffectsReadHook hook, void* user) {
    rendereffects::s_readHook = hook;
    rendereffects::s_readHookUser = user;
}
