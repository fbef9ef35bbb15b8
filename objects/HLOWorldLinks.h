// The game objects' answers to what the world asks of them (the owner of an instance, ladders and
// noise listeners, the blasts' units, the projectiles' targets and sides). The game system
// installs it at start-up; the camera answers stay the world's defaults, which ask the camera
// manager.
#pragma once

#include "world/WorldLinks.h"

class CHLOWorldLinks : public CWorldLinks {
public:
    int32_t GetOwnerId(const CHLO* owner) override;
    uint32_t GetOwnerFlags(const CHLO* owner) override;
    CHLO* GetHLO(int32_t id) override;
    CEnvInstance* GetModelInstance(const CHLO* object) override;
    int AcceptsNoise(CHLO* listener, const NoiseEvent& noise) override;
    float GetHearingFactor(CHLO* listener) override;
    void HearNoise(CHLO* listener, const NoiseEvent& noise) override;
    int32_t GetLastBlast(const CHLO* unit) override;
    void SetLastBlast(CHLO* unit, int32_t number) override;
    void Hit(CHLO* unit, const FVEC3& direction, float damage, CHLO* source) override;
    bool GetObjectPosition(const CHLO* object, FVEC3& out) override;
    int32_t GetSide(const CHLO* object) override;
};
