// A colour as four floats from 0.0 to 1.0, with the packed ARGB form the device takes, HSV
// conversion and blending. Lights, meshes, sprites and the world all keep colours so.
#pragma once

#include <cstdint>

class CColour {
public:
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    CColour() = default;
    CColour(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}
    explicit CColour(uint32_t argb) { FromARGB(argb); }

    void FromARGB(uint32_t argb);
    // Each channel is clamped to 0..1 before packing, so an over-bright channel saturates
    // instead of carrying into its neighbour's byte.
    uint32_t ToARGB() const;
    float MinComponent() const;
    float MaxComponent() const;
    // Hue in degrees (-1 for black), saturation and value in 0..1.
    void ToHSV(float& hue, float& saturation, float& value) const;
    // Alpha is left as it is.
    void FromHSV(float hue, float saturation, float value);
    // Keeps the HSV value within the limits.
    void ClampValue(float minimum, float maximum);
    // out = this + (other - this) x t on all four channels; returns out.
    CColour& Lerp(CColour& out, const CColour& other, float t) const;
};
