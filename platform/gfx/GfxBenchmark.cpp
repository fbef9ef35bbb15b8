/*
 * Issues indexed draws directly through OpenGL on the device's context and can wait for them to
 * finish. Both free functions first find out by dynamic_cast whether the device is the OpenGL one
 * and return false if not, also for null. The loop itself is a member of GlGfxDevice, since it
 * must reset the device's private record of OpenGL's state afterwards.
 */
#include "platform/gfx/GfxBenchmark.h"

#include "platform/gfx/GlGfxDevice.h"

namespace plat {

bool DrawPlainGlLoop(GfxDevice* device, GfxBuffer* vertices, GfxBuffer* indices, uint32_t triangles, int draws,
                     uint32_t referenceA, uint32_t referenceB) {
    GlGfxDevice* gl = dynamic_cast<GlGfxDevice*>(device);
    if (!gl || !vertices || !indices) return false;
    return gl->DrawPlainLoop(*vertices, *indices, triangles, draws, referenceA, referenceB);
}

bool FinishDrawing(GfxDevice* device) {
    if (!dynamic_cast<GlGfxDevice*>(device)) return false;
    glFinish();
    return true;
}

bool GlGfxDevice::DrawPlainLoop(GfxBuffer& vertices, GfxBuffer& indices, uint32_t triangles, int draws,
                                uint32_t referenceA, uint32_t referenceB) {
    // Name 0 means the buffer has no OpenGL object yet.
    if (!vertices.Native().name || !indices.Native().name) return false;
    // Bytes per vertex: position 12, normal 12, colour 4 and texture coordinates 8, hence the
    // offsets 0, 12, 24 and 28.
    const GLsizei stride = 36;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, vertices.Native().name);
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.Native().name);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(0));
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(12));
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(24));
    m_gl.ClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(28));
    glEnable(GL_ALPHA_TEST);
    const GLsizei count = static_cast<GLsizei>(triangles * 3);
    for (int i = 0; i < draws; ++i) {
        // Even draws use referenceA and odd ones referenceB, scaled from 0-255 to OpenGL's 0-1.
        glAlphaFunc(GL_GEQUAL, ((i & 1) ? referenceB : referenceA) / 255.0f);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
    }
    // Everything the device believes about OpenGL's state is uncertain now.
    m_dirty = DIRTY_ALL;
    m_arrays = ArrayKey{};
    // These two record what is really bound.
    m_boundArrayBuffer = vertices.Native().name;
    m_boundElementBuffer = indices.Native().name;
    m_pipeline = Pipeline::None;
    return true;
}

}  // namespace plat
