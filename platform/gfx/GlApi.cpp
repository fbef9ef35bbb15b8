/*
 * Resolves OpenGL entry points through SDL and records which optional groups can be used. The
 * required list comes first and ends the load at its first absent name. Optional functions are
 * looked up after that, behind a test of their extension, and a group's flag stays true when its
 * whole list resolves. Both functions ask SDL about the current context, so one must be current
 * before they run.
 */
#include "platform/gfx/GlApi.h"

#include <SDL.h>

#include <cstring>

namespace plat {

bool GlApi::Load(std::string& missing) {
// The return leaves Load itself, so a failure keeps the pointers fetched before it and puts the
// absent name in missing.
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
    if (HasGlExtension("GL_ARB_sampler_objects")) {
        // Starts true and is combined with each lookup, so one null pointer clears it for good;
        // the pointers that did resolve stay set, which makes the flag the thing to test.
        samplers = true;
#define OSTWICK_GL_LOAD_SAMPLER(type, name, text)                                \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(text));                  \
    samplers = samplers && name != nullptr;
        OSTWICK_GL_SAMPLER_FUNCTIONS(OSTWICK_GL_LOAD_SAMPLER)
#undef OSTWICK_GL_LOAD_SAMPLER
    }
    if (HasGlExtension("GL_ARB_vertex_program") && HasGlExtension("GL_ARB_fragment_program")) {
        programs = true;
#define OSTWICK_GL_LOAD_PROGRAM(type, name, text)                                \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(text));                  \
    programs = programs && name != nullptr;
        OSTWICK_GL_PROGRAM_FUNCTIONS(OSTWICK_GL_LOAD_PROGRAM)
#undef OSTWICK_GL_LOAD_PROGRAM
        if (HasGlExtension("GL_EXT_gpu_program_parameters")) {
            // Left out of the programs flag: this pointer can be null while programs is true.
            ProgramEnvParameters4fv = reinterpret_cast<PFNGLPROGRAMENVPARAMETERS4FVEXTPROC>(
                SDL_GL_GetProcAddress("glProgramEnvParameters4fvEXT"));
        }
    }
    return true;
}

bool HasGlExtension(const char* name) {
    // SDL asks the context in the way its profile requires.
    return SDL_GL_ExtensionSupported(name) == SDL_TRUE;
}

}  // namespace plat
