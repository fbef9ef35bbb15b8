// The OpenGL entry points beyond version 1.1 that the OpenGL backend uses, fetched from the
// driver once a context exists. Version 1.1 functions are called directly. Not for game code.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>

namespace plat {

#define OSTWICK_GL_FUNCTIONS(X)                                                     \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, "glActiveTexture")                     \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, ClientActiveTexture, "glClientActiveTexture")   \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D, "glCompressedTexImage2D") \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation, "glBlendEquation")                     \
    X(PFNGLFOGCOORDPOINTERPROC, FogCoordPointer, "glFogCoordPointer")               \
    X(PFNGLSECONDARYCOLORPOINTERPROC, SecondaryColorPointer, "glSecondaryColorPointer") \
    X(PFNGLGENBUFFERSPROC, GenBuffers, "glGenBuffers")                              \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, "glDeleteBuffers")                     \
    X(PFNGLBINDBUFFERPROC, BindBuffer, "glBindBuffer")                              \
    X(PFNGLBUFFERDATAPROC, BufferData, "glBufferData")                              \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, "glBufferSubData")                     \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, "glGenFramebuffers")               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, "glDeleteFramebuffers")      \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, "glBindFramebuffer")               \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, "glCheckFramebufferStatus") \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, "glGenRenderbuffers")            \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, "glDeleteRenderbuffers")   \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, "glBindRenderbuffer")            \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, "glRenderbufferStorage")   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, "glFramebufferRenderbuffer") \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, "glBlitFramebuffer")              \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, "glFramebufferTexture2D")

// Optional: used when the driver has them.
#define OSTWICK_GL_OPTIONAL_FUNCTIONS(X)                                 \
    X(PFNGLCLIPCONTROLPROC, ClipControl, "glClipControl")                \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex, "glProvokingVertex")

// Sampler objects (GL_ARB_sampler_objects): all or none.
#define OSTWICK_GL_SAMPLER_FUNCTIONS(X)                                                 \
    X(PFNGLGENSAMPLERSPROC, GenSamplers, "glGenSamplers")                               \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers, "glDeleteSamplers")                      \
    X(PFNGLBINDSAMPLERPROC, BindSampler, "glBindSampler")                               \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri, "glSamplerParameteri")             \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf, "glSamplerParameterf")             \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv, "glSamplerParameterfv")

// The assembly vertex and fragment programs that run the game's shaders: all or none.
#define OSTWICK_GL_PROGRAM_FUNCTIONS(X)                                                        \
    X(PFNGLGENPROGRAMSARBPROC, GenPrograms, "glGenProgramsARB")                                \
    X(PFNGLDELETEPROGRAMSARBPROC, DeletePrograms, "glDeleteProgramsARB")                       \
    X(PFNGLBINDPROGRAMARBPROC, BindProgram, "glBindProgramARB")                                \
    X(PFNGLPROGRAMSTRINGARBPROC, ProgramString, "glProgramStringARB")                          \
    X(PFNGLGETPROGRAMIVARBPROC, GetProgramiv, "glGetProgramivARB")                             \
    X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, ProgramEnvParameter4fv, "glProgramEnvParameter4fvARB") \
    X(PFNGLVERTEXATTRIBPOINTERARBPROC, VertexAttribPointer, "glVertexAttribPointerARB")        \
    X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, EnableVertexAttribArray, "glEnableVertexAttribArrayARB") \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, DisableVertexAttribArray, "glDisableVertexAttribArrayARB")

struct GlApi {
#define OSTWICK_GL_MEMBER(type, name, text) type name = nullptr;
    OSTWICK_GL_FUNCTIONS(OSTWICK_GL_MEMBER)
    OSTWICK_GL_OPTIONAL_FUNCTIONS(OSTWICK_GL_MEMBER)
    OSTWICK_GL_PROGRAM_FUNCTIONS(OSTWICK_GL_MEMBER)
    OSTWICK_GL_SAMPLER_FUNCTIONS(OSTWICK_GL_MEMBER)
#undef OSTWICK_GL_MEMBER
    // Several environment parameters in one call (GL_EXT_gpu_program_parameters), when present.
    PFNGLPROGRAMENVPARAMETERS4FVEXTPROC ProgramEnvParameters4fv = nullptr;
    // True when the assembly programs are all there.
    bool programs = false;
    // True when sampler objects are there (then filters and addressing belong to a unit).
    bool samplers = false;

    // Fetches every entry point from the current context; false with the missing one's name.
    bool Load(std::string& missing);
};

// True when the extension list of the current context names the extension.
bool HasGlExtension(const char* name);

// A byte offset into the bound buffer object, in the pointer argument OpenGL takes for it.
inline const void* GlBufferOffset(uintptr_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace plat
