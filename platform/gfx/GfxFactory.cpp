/*
 * Picks the graphics backend: a headless run or OSTWICK_GFX set to "null" gets the null one, and
 * every other value, even an unknown one, tries OpenGL.
 */
#include <cstdio>

#include "platform/gfx/GfxObject.h"
#include "platform/gfx/GlGfxObject.h"
#include "platform/gfx/NullGfx.h"
#include "platform/os/Os.h"

namespace plat {

GfxObject* CreateGfxObject() {
    const std::string choice = EnvText("OSTWICK_GFX");
    if (!IsHeadless() && choice != "null") {
        if (!choice.empty() && choice != "gl") {
            std::fprintf(stderr, "Ostwick: OSTWICK_GFX=%s is not a backend (gl or null); using OpenGL\n",
                         choice.c_str());
        }
        // When creation yields null, control falls through to the null object.
        if (GlGfxObject* object = GlGfxObject::Create()) return object;
        std::fprintf(stderr, "Ostwick: going on with the null graphics device\n");
    }
    return CreateNullGfxObject();
}

}  // namespace plat
