#include "platform/gfx/GlApi.h"

#include <SDL.h>

#include <cstring>

namespace plat {

bool GlApi::Load(std::string& missing) {
#define OSTWICK_GL_LOAD(type, name, text)                                        \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(text));                  \
    if (!name) {                                                                 \
        missing = text;                                                          \
        return false;                                                            \
    }
    OSTWICK_GL_FUNCTIONS(OSTWICK_GL_LOAD)
#undef OSTWICK_GL_LOAD
    if (HasGlExtension("GL_ARB_clip_control")) {
        ClipControl = reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
    }
    if (HasGlExtension("GL_ARB_provoking_vertex") || HasGlExtension("GL_EXT_provoking_vertex")) {
        ProvokingVertex = reinterpret_cast<PFNGLPROVOKINGVERTEXPROC>(SDL_GL_GetProcAddress("glProvokingVertex"));
        if (!ProvokingVertex) {
            ProvokingVertex =
                reinterpret_cast<PFNGLPROVOKINGVERTEXPROC>(SDL_GL_GetProcAddress("glProvokingVertexEXT"));
        }
    }
    return true;
}

bool HasGlExtension(const char* name) {
    // SDL asks the context in the way its profile requires.
    return SDL_GL_ExtensionSupported(name) == SDL_TRUE;
}

}  // namespace plat
