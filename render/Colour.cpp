#include "render/Colour.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t PackChannel(float value)
{
    // NaN packs as 0: no comparison holds for it, so it must not reach the conversion.
    if (!(value > 0.0f)) return 0;
    const float clamped = std::min(value, 1.0f);
    return static_cast<uint32_t>(clamped * 255.0f);
}

}  // namespace

void CColour::FromARGB(uint32_t argb)
{
    constexpr float kScale = 1.0f / 255.0f;
    alpha = static_cast<float>((argb >> 24) & 0xFF) * kScale;
    red = static_cast<float>((argb >> 16) & 0xFF) * kScale;
    green = static_cast<float>((argb >> 8) & 0xFF) * kScale;
    blue = static_cast<float>(argb & 0xFF) * kScale;
}

uint32_t CColour::ToARGB() const
{
    return (PackChannel(alpha) << 24) + (PackChannel(red) << 16) + (PackChannel(green) << 8) + PackChannel(blue);
}

float CColour::MinComponent() const { return std::min(red, std::min(green, blue)); }

float CColour::MaxComponent() const { return std::max(red, std::max(green, blue)); }

void CColour::ToHSV(float& hue, float& saturation, float& value) const
{
    const float largest = MaxComponent();
    value = largest;
    if (largest == 0.0f) {
        saturation = 0.0f;
        hue = -1.0f;
        return;
    }
    const float delta = largest - MinComponent();
    saturation = delta / largest;
    if (delta == 0.0f) {
        // A grey has no hue; 0 keeps the arithmetic below from dividing by zero.
        hue = 0.0f;
        return;
    }
    if (red == largest) {
        hue = (green - blue) / delta;
    } else if (green == largest) {
        hue = 2.0f + (blue - red) / delta;
    } else {
        hue = 4.0f + (red - green) / delta;
    }
    hue *= 60.0f;
    if (hue < 0.0f) hue += 360.0f;
}

void CColour::FromHSV(float hue, float saturation, float value)
{
    if (saturation == 0.0f) {
        red = green = blue = value;
        return;
    }
    // A hue that is not a number, or infinite, is taken as red (0 degrees).
    const float h = std::isfinite(hue) ? hue / 60.0f : 0.0f;
    const float i = std::floor(h);
    const float f = h - i;
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    // Sectors past 5 (and below 0) take the last case, as they always did, without converting a
    // float beyond the integer range.
    const int sector = (i >= 0.0f && i < 6.0f) ? static_cast<int>(i) : 6;
    switch (sector) {
    case 0: red = value; green = t; blue = p; break;
    case 1: red = q; green = value; blue = p; break;
    case 2: red = p; green = value; blue = t; break;
    case 3: red = p; green = q; blue = value; break;
    case 4: red = t; green = p; blue = value; break;
    default: red = value; green = p; blue = q; break;
    }
}

void CColour::ClampValue(float minimum, float maximum)
{
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    ToHSV(hue, saturation, value);
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    FromHSV(hue, saturation, value);
}

CColour& CColour::Lerp(CColour& out, const CColour& other, float t) const
{
    out.red = red + (other.red - red) * t;
    out.green = green + (other.green - green) * t;
    out.blue = blue + (other.blue - blue) * t;
    out.alpha = alpha + (other.alpha - alpha) * t;
    return out;
}
