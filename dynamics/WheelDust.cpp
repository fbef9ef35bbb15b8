/*
 * Gates ground dust by surface flag, recent drawing and a countdown that the caller owns and must
 * reset, since it keeps falling below zero otherwise.
 */
#include "dynamics/WheelDust.h"

#include "Core/Clock.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"

bool DustCountdownMayRun(const CEnvInstance* drawn) { return drawn != nullptr && drawn->FramesSinceRendered() < 2; }

bool DustCountdownRunOut(float& countdown, const CEnvInstance* drawn, const _SURFACEPROP* surface) {
    if (surface == nullptr || (surface->flags & kDustSurfaceFlag) == 0 || !DustCountdownMayRun(drawn)) {
        return false;
    }
    countdown -= GameFrameTime();
    return countdown < 0.0f;
}
