/*
 * Drives a motorbike by text commands and prints its state as one line. BikeCommand picks the
 * action by its word and takes the operands from the components of two vectors, which mean
 * something different for each word. PrintBike changes nothing: it reads the physics body for
 * position and tilt and the bike's getters for the rest. Physics positions are in metres and the
 * game's in world units, a hundred to the metre, so values are scaled where the two meet.
 */
#include "BikeScenario.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Core/Clock.h"
#include "dynamics/BikeDynObject.h"

// On/off commands treat a nonzero a.x as on. Only "place" reads b.
bool BikeCommand(CBikeDynObject& bike, const std::string& what, const FVEC3& a, const FVEC3& b) {
    if (what == "throttle") {
        bike.SetThrottle(a.x);
    } else if (what == "steer") {
        // steer VALUE KEEPFULLLOCK
        bike.SetSteering(a.x, static_cast<int>(a.y));
    } else if (what == "ride") {
        bike.SetRidden(a.x != 0.0f ? 1 : 0);
    } else if (what == "rider") {
        bike.SetRider(a.x != 0.0f ? 1 : 0);
    } else if (what == "wheelie") {
        // SetFlags gets the whole word, so the other bits are read and passed back, with only the
        // wheelie bit set or cleared.
        bike.SetFlags(a.x != 0.0f ? bike.GetFlags() | CBikeDynObject::kFlagWheelie
                                  : bike.GetFlags() & ~CBikeDynObject::kFlagWheelie);
    } else if (what == "swerve") {
        // Only a positive a.x gives 1 as the second argument; zero and negative values give 0.
        bike.StartSwerve(1, a.x > 0.0f ? 1 : 0);
    } else if (what == "low") {
        bike.SetLowProfile(a.x != 0.0f ? 1 : 0);
    } else if (what == "kick") {
        // Cuts off the fraction and keeps the low byte: 257 becomes 1 and -1 becomes 255.
        bike.kickSide = static_cast<uint8_t>(static_cast<int>(a.x) & 0xFF);
    } else if (what == "sweep") {
        bike.sweepMask = static_cast<int>(a.x);
    } else if (what == "place") {
        bike.SetPlacement(a, b, 0);
    } else if (what == "wreck") {
        bike.Wreck();
    } else if (what == "save") {
        // A save-and-restore round trip, as the vehicle unit's save writer and reader make it.
        const plat::PhysQuat q = bike.GetOrientation();
        // The awake state is read before anything is set and applied last, so the motion and
        // orientation setters cannot decide what the bike ends up with.
        const int awake = bike.IsAwake();
        FVEC3 linear, angular;
        float speed = 0.0f;
        bike.GetMotion(linear, angular, speed);
        bike.SetMotion(linear, angular, speed);
        bike.SetOrientation(q);
        bike.Freeze(awake);
    } else {
        // Tells the caller that the word is no bike command; nothing on the bike has been touched.
        return false;
    }
    return true;
}

void PrintBike(int now, const std::string& name, const CBikeDynObject& bike) {
    plat::PhysVec3 at;
    if (bike.GetBody() != nullptr) {
        at = plat::PhysBodyGetPosition(bike.GetBody());
    }
    FVEC3 rotation, v;
    bike.GetRotation(rotation);
    bike.GetLinearVelocity(v);
    const uint32_t flags = bike.GetFlags();
    struct Named {
        uint32_t bit;
        const char* name;
    };
    // Names are printed in table order, each with a leading space, so a bike with none of these
    // flags prints nothing after "flags".
    static const Named kNames[] = {
        {CDynObject::kFlagEnabled, "enabled"},          {CDynObject::kFlagDisabled, "disabled"},
        {CBikeDynObject::kFlagWasAwake, "awake"},       {CBikeDynObject::kFlagRidden, "ridden"},
        {CBikeDynObject::kFlagWheelTouched, "wheels"},
        {CBikeDynObject::kFlagWheelie, "wheelie"},      {CBikeDynObject::kFlagLowProfile, "low"},
        {CBikeDynObject::kFlagSettled, "settled"},      {CBikeDynObject::kFlagCrashed, "crashed"},
        {CBikeDynObject::kFlagThrown, "thrown"},        {CBikeDynObject::kFlagRiderOn, "rider"},
        {CBikeDynObject::kFlagWrecked, "wrecked"},      {CBikeDynObject::kFlagSwerve, "swerve"},
        {CBikeDynObject::kFlagSpeedHeld, "held"},       {CBikeDynObject::kFlagStepLimited, "limited"},
        {CBikeDynObject::kFlagShook, "shook"},
    };
    std::string names;
    for (const Named& n : kNames) {
        if ((flags & n.bit) != 0) {
            names += ' ';
            names += n.name;
        }
    }
    float tilt = 0.0f;
    if (bike.GetBody() != nullptr) {
        float t[16];
        plat::PhysBodyGetTransform(bike.GetBody(), t);
        // t[5] is the vertical part of the body's own up axis, so its arc cosine is the angle from
        // upright, without a sign: 1 gives 0 degrees, 0.5 gives 60 and 0 gives 90. The clamp
        // matters because rounding can push the value just past 1, where acos returns NaN.
        tilt = std::acos(std::fmax(-1.0f, std::fmin(1.0f, t[5]))) * 57.29578f;
    }
    // The clock is in milliseconds and the grounded time in seconds: 12500 ms with a last contact
    // at 12.0 prints 0.50.
    const float sinceGrounded = static_cast<float>(GameMilliseconds()) * 0.001f - bike.GetLastGroundedTime();
    // Without a wheel the spin prints as 0, so wheel 0 is not asked for on a bike that has none.
    std::printf("t=%5d %-10s pos %8.1f %8.1f %8.1f rot %6.1f %6.1f %6.1f speed %6.2f body %6.2f spin %7.2f"
                " steer %5.2f lean %5.1f flags%s grounded %.2f s ago\n",
                now, name.c_str(), static_cast<double>(at.x * 100.0f), static_cast<double>(at.y * 100.0f),
                static_cast<double>(at.z * 100.0f), static_cast<double>(rotation.x), static_cast<double>(rotation.y),
                static_cast<double>(rotation.z), static_cast<double>(bike.GetSpeed()),
                static_cast<double>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 0.01f),
                static_cast<double>(bike.WheelCount() > 0 ? bike.GetWheelSpinRate(0) : 0.0f),
                static_cast<double>(bike.GetSteerCurrent()), static_cast<double>(tilt), names.c_str(),
                static_cast<double>(sinceGrounded));
}
