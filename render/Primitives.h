// Simple shapes drawn straight through the render device, without meshes or the order table:
// 3-D lines for route markers and debug views, 2-D rectangles, pies and rotated texture windows
// for the GUI and the HUD; and the frame text buffer, formatted text collected during a frame.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "Core/VectorUtil.h"

class CTexturePage;

// {x, y, z, colour, u, v}: XYZ | DIFFUSE | TEX1.
struct LineVertex3D {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// {x, y, z, rhw, colour, u, v}: XYZRHW | DIFFUSE | TEX1.
struct ScreenVertex2D {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

void DrawLine3D(const FVEC3& start, const FVEC3& end, uint32_t startColour, uint32_t endColour, int identity);
void DrawPie2D(float centreX, float centreY, float centreZ, float startAngle, float endAngle, float radius,
               int segments, uint32_t colour);
void DrawTextureWindow2D(float x, float y, float width, float height, uint32_t colour, const CTexturePage* page,
                         FVEC2* pivot, float angle, FVEC2* offset, float uScale, float vScale);
// The vertices DrawPie2D sends: the centre and segments + 1 rim points (room for kMaxPieSegments
// + 2); the vertex count, 0 when nothing would be drawn.
constexpr int kMaxPieSegments = 256;
int BuildPie2D(float centreX, float centreY, float centreZ, float startAngle, float endAngle, float radius,
               int segments, uint32_t colour, ScreenVertex2D* out);

constexpr int kDebugTextSize = 1024;
void AppendDebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ClearDebugText();
namespace primitives {
extern char g_debugText[kDebugTextSize];
}
// The frame's text so far; for tests.
inline const char* GetDebugText() { return primitives::g_debugText; }
