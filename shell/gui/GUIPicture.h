// A full-screen background picture of a GUI screen, loaded on demand.
#pragma once

#include <cstdint>

class CGUIPicture {
public:
    virtual ~CGUIPicture() = default;
    // Drawn stretched over the render target.
    virtual void Draw(uint8_t alpha) = 0;
};
