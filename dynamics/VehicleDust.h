// The dust a body-driven vehicle's wheel contacts raise from dusty ground (tank, half-track and
// taxiing plane): one countdown shared by every vehicle of a kind keeps it to a puff every so
// often, and each kind has its own puff.
#pragma once

#include <cstdint>

#include "platform/physics/Physics.h"

class CEnvInstance;
struct _SURFACEPROP;

struct VehicleDustStyle {
    float firstWait;       // the countdown of a new physics world (seconds)
    float waitLow;         // the countdown is reset to a random wait in this range
    float waitHigh;
    float riseScale;       // the puff rises at a random 0..contact depth x this (world units/s)
    float size;
    float endSizeLow;      // its end size is random in this range
    float endSizeHigh;
};

class CVehicleDust {
public:
    // The surface flag of dusty ground, the dust particle's kind, flags and lifetime.
    static constexpr uint32_t kDustSurfaceFlag = 0x40;
    static constexpr uint32_t kParticleKind = 9;
    static constexpr uint32_t kParticleFlags = 0x24;
    static constexpr uint32_t kLifetimeMs = 3000;

    explicit CVehicleDust(const VehicleDustStyle& style) : m_style(style), m_countdown(style.firstWait) {}

    // A wheel contact of an awake vehicle: when the wheel's instance was drawn within the last two
    // render frames and the ground under the contact is dusty, the countdown loses the frame time;
    // once it is below 0 it is drawn again, and a puff is made at the contact when the vehicle
    // moves fast enough. True when a particle was made.
    bool Raise(const CEnvInstance* drawn, const plat::PhysContact& contact, bool fastEnough);
    float GetCountdown() const { return m_countdown; }

    // The ground's surface record under a contact with the world, or null.
    static const _SURFACEPROP* GroundSurface(const plat::PhysContact& contact);

private:
    VehicleDustStyle m_style;
    float m_countdown;
    // Every physics world starts the countdown afresh, so levels and tests start alike.
    uint32_t m_generation = 0;
};
