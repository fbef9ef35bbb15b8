// The render device's draw calls and the preparation every draw runs first.
#include "render/RenderDevice.h"

using namespace plat;

namespace {
bool NoTexture(const GfxTexture* texture) {
    return texture == nullptr;
}
}  // namespace

// Returns 0 while draws are withheld, without a device, or when the cooperative level is anything
// but GFX_OK. The draw methods then return before touching vertices or counters, and the pending
// bits stay set, so the bindings still reach the device at the next draw that goes through.
int CRenderDevice::PrepareDraw() {
    if (drawsWithheld != 0 || !device || device->TestCooperativeLevel() != GFX_OK) return 0;
    // The stage after the last one in use is switched off, once until the flag is cleared. With
    // two stages in use of four, stage 2 gets the disable; with four of four there is no further
    // stage to switch off.
    if (!terminatorApplied) {
        terminatorApplied = 1;
        if (stagesInUse < static_cast<int>(caps.maxSimultaneousTextures)) {
            Tss(static_cast<uint32_t>(stagesInUse), TSS_COLOROP, TOP_DISABLE);
            Tss(static_cast<uint32_t>(stagesInUse), TSS_ALPHAOP, TOP_DISABLE);
        }
    }
    // Must come before the switch: mode 28 may bind fresh dot3 shaders there, and the stream
    // choice below tests dot3VertexShader.
    ReleaseDot3Shaders();
    // After the initial states or a projected-light pass the bias is raised by one, so that
    // the passes drawn over a surface win the depth test.
    SetState(RS_ZBIAS, modeStages != 0 ? requestedZBias : requestedZBias + 1);
    switch (currentShaderMode) {
    case SHADERMODE_WATERBLEND:
        SetStageAddressU(0, 0);
        SetStageAddressV(0, 0);
        SetStageAddressU(1, 0);
        SetStageAddressV(1, 0);
        break;
    case 24:
        if ((activeCaps & RCAPS_TSSARGTEMP) && NoTexture(stageTextures[0])) {
            // Texture factor times diffuse in a single stage; the next mode applies again.
            SetStageOps(0, TOP_MODULATE, TA_TFACTOR, TA_DIFFUSE, TOP_MODULATE, TA_TFACTOR, TA_DIFFUSE);
            Tss(1, TSS_COLOROP, TOP_DISABLE);
            Tss(1, TSS_ALPHAOP, TOP_DISABLE);
            modeStages = 1;
            // Later draws take the default branch, so this set-up is not repeated for each of
            // them.
            currentShaderMode = SHADERMODE_NONE;
        }
        break;
    case SHADERMODE_DOT3:
        if ((activeCaps & RCAPS_VERTEXSHADERS) && (activeCaps & RCAPS_PIXELSHADERS) && dot3Setup) dot3Setup(*this);
        break;
    default:
        break;
    }
    if (pending & PENDING_INDICES) {
        device->SetIndices(indexBuffer, 0);
        pending &= ~PENDING_INDICES;
    }
    // Stream 1 is sent only when a dot3 vertex shader is bound. Otherwise its bit stays pending,
    // and the buffer is bound by a later draw that has such a shader.
    if (dot3VertexShader) {
        if (pending & PENDING_STREAM0) device->SetStreamSource(0, stream0, stream0Stride);
        if (pending & PENDING_STREAM1) device->SetStreamSource(1, stream1, stream1Stride);
        pending &= ~(PENDING_STREAM0 | PENDING_STREAM1);
    } else if (pending & PENDING_STREAM0) {
        device->SetStreamSource(0, stream0, stream0Stride);
        pending &= ~PENDING_STREAM0;
    }
    return 1;
}

void CRenderDevice::DrawLinesUP(uint32_t count, void* vertices, uint32_t stride) {
    if (!PrepareDraw()) return;
    // The transform gets the caller's own array, and only once the draw is certain to go ahead.
    // Counts are in primitives: 5 separate lines need 10 vertices.
    ApplyScreenTransform(vertices, 2 * count);
    device->DrawPrimitiveUP(PT_LINELIST, count, vertices, stride);
    ++g_userDrawCount;
}

void CRenderDevice::DrawLineStripUP(uint32_t count, void* vertices, uint32_t stride) {
    if (!PrepareDraw()) return;
    // Joined lines share end points, so 5 lines need 6 vertices.
    ApplyScreenTransform(vertices, count + 1);
    device->DrawPrimitiveUP(PT_LINESTRIP, count, vertices, stride);
    ++g_userDrawCount;
}

void CRenderDevice::DrawTrianglesUP(uint32_t count, void* vertices, uint32_t stride) {
    if (!PrepareDraw()) return;
    ApplyScreenTransform(vertices, 3 * count);
    device->DrawPrimitiveUP(PT_TRIANGLELIST, count, vertices, stride);
    ++g_userDrawCount;
}

void CRenderDevice::DrawStripUP(uint32_t count, void* vertices, uint32_t stride) {
    if (!PrepareDraw()) return;
    // Each triangle after the first adds one vertex: 4 triangles need 6.
    ApplyScreenTransform(vertices, count + 2);
    device->DrawPrimitiveUP(PT_TRIANGLESTRIP, count, vertices, stride);
    ++g_userDrawCount;
}

void CRenderDevice::DrawFanUP(uint32_t count, void* vertices, uint32_t stride) {
    if (!PrepareDraw()) return;
    ApplyScreenTransform(vertices, count + 2);
    device->DrawPrimitiveUP(PT_TRIANGLEFAN, count, vertices, stride);
    ++g_userDrawCount;
}

// The vertices are const and skip the screen transform, so they must arrive in final form. A strip
// of count triangles reads count + 2 indices.
void CRenderDevice::DrawIndexedStripUP(uint32_t count, uint32_t vertexCount, const void* vertices,
                                       const uint16_t* indices, uint32_t stride) {
    if (!PrepareDraw()) return;
    device->DrawIndexedPrimitiveUP(PT_TRIANGLESTRIP, 0, vertexCount, count, indices, FMT_INDEX16, vertices, stride);
    ++g_userDrawCount;
}

// Reads 3 * count 16-bit indices, each of which must be below vertexCount.
void CRenderDevice::DrawIndexedTrianglesUP(uint32_t count, uint32_t vertexCount, const void* vertices,
                                           const uint16_t* indices, uint32_t stride) {
    if (!PrepareDraw()) return;
    device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, vertexCount, count, indices, FMT_INDEX16, vertices, stride);
    ++g_userDrawCount;
}

// Draws from the stream and index buffers set beforehand, which PrepareDraw binds if still
// pending. Reading starts at index 0.
void CRenderDevice::DrawIndexedTriangles(uint32_t count, uint32_t vertexCount) {
    if (!PrepareDraw()) return;
    device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, vertexCount, 0, count);
    ++g_indexedDrawCount;
}

void CRenderDevice::DrawIndexedStrip(uint32_t count, uint32_t vertexCount) {
    if (!PrepareDraw()) return;
    device->DrawIndexedPrimitive(PT_TRIANGLESTRIP, 0, vertexCount, 0, count);
    ++g_indexedDrawCount;
}
