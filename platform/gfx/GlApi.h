// The OpenGL entry points beyond version 1.1 that the OpenGL backend uses, fetched from the
// driver once a context exists. Version 1.1 functions are called directly. Not for game code.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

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
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, "glBlitFramebuffer")

// Optional: used when the driver has them.
#define OSTWICK_GL_OPTIONAL_FUNCTIONS(X)                                 \
    X(PFNGLCLIPCONTROLPROC, ClipControl, "glClipControl")                \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex, "glProvokingVertex")

struct GlApi {
#define OSTWICK_GL_MEMBER(type, name, text) type name = nullptr;
    OSTWICK_GL_FUNCTIONS(OSTWICK_GL_MEMBER)
    OSTWICK_GL_OPTIONAL_FUNCTIONS(OSTWICK_GL_MEMBER)
#undef OSTWICK_GL_MEMBER

    // Fetches every entry point from the current context; false with the missing one's name.
    bool Load(std::string& missing);
};

// True when the extension list of the current context names the extension.
bool HasGlExtension(const char* name);

}  // namespace plat
