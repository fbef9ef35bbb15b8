// Scales the mouse movement of a frame by the frame's length, so that the camera turns at the
// same rate whatever the frame rate: the movement is given as units per 1/30 second, times 2.
#pragma once

class CMouseSmoother {
public:
    struct Sample {
        float dx;
        float dy;
        float weight;
    };

    CMouseSmoother() { Reset(); }

    // Back to no movement until the next sample.
    void Reset();
    void AddSample(float dx, float dy, float frameTime);
    // A frame time of 0 (a stopped clock) gives no movement rather than a division by zero.
    void GetSmoothed(float& x, float& y) const;

private:
    static constexpr unsigned kCapacity = 1;
    // Kept in the object: the one instance is built before the program starts, when allocating
    // through the memory tracker is not yet safe.
    Sample m_samples[kCapacity] = {};
    float m_scale = 2.0f;
    float m_rate = 30.0f;
    unsigned m_count = 0;
    unsigned m_current = 0;
};

extern CMouseSmoother g_MouseSmoother;
