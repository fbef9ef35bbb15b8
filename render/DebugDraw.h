// The state the world's debug shapes draw in (light beams, view cones): shader mode 2, no alpha
// test, the identity world matrix, the camera's view, no lighting and no texture, vertices of
// position, diffuse colour and one texture pair taken from user memory; the shader mode and the
// lighting are put back after.
#pragma once

#include <cstdint>

class CRenderCamera;
class CRenderDevice;

// The vertex format of the debug shapes: position, diffuse colour and one texture pair.
constexpr uint32_t kDebugShapeVertexFormat = 0x142;

enum class DebugShape { Strip, Fan };

void DrawDebugShape(CRenderDevice& device, const CRenderCamera& camera, DebugShape shape, uint32_t primitives,
                    void* vertices, uint32_t stride);
