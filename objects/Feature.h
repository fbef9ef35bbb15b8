// A world feature (HLO type 2): props, furniture, walls, fences, lights, barbed wire,
// combustibles, trees, crates. It may carry a rigid body (its instance flagged 0x200000 and a
// simple-object record named after its model), can be destroyed (with the blast and pieces its
// stat gives), turned over time and pushed along a track by a unit.
#pragma once

#include <cstdint>

#include "Core/Quaternion.h"
#include "media/sound/SoundEmitter.h"
#include "objects/HLO.h"
#include "world/MovementProbe.h"

class ByteReader;
class ByteWriter;
class CSimpleDynObject;
class CSoundBank;
struct FeatureStat;
struct HLOKindEntry;

class CHLOFeature : public CHLO {
public:
    // The instance flag that asks for a rigid body.
    static constexpr uint32_t kPhysicalFlag = 0x200000;
    // The save section: life and, with a rigid body, its velocities, orientation and awake word.
    static constexpr size_t kSaveSize = 48;

    CHLOFeature(const _HLODEF& def, const StatHead* stat);
    ~CHLOFeature() override;

    void Process() override;
    void Activate(int on) override;
    void Hit(const FVEC3* direction, float amount, CHLO* attacker) override;
    void SliceUpdate() override;

    // 1 when a rigid body was made for the feature.
    int InitDynamics();
    // An impulse along the normalised direction from `from` to the feature (weapons' hits).
    void Push(const FVEC3* from, float amount);
    void RotateTo(const FVEC3* angles, int duration);
    // A key of the instance's simple animation (the level script turns named parts).
    void SetPartKey(int part, float value);
    void SetTrack(const FVEC3* end, const FVEC3* start, float radius, int atStart);
    // 1 when the push moved the feature along its track.
    int PushAlongTrack(CHLO* pusher, float along, float side);
    // Loses the damage from its life; at 0 the feature breaks (without blast or pieces while a
    // save is restored).
    void Destroy(CHLO* attacker, float damage, int a, int restoring);
    void Kill();

    const FeatureStat* GetFeatureStat() const;
    static const HLOKindEntry& KindEntry();
    static bool SaveKind(const CHLO* hlo, ByteWriter& out);
    static void RestoreKind(CHLO* hlo, ByteReader& in);

    // ---- Fields ----
    float LastHitValue = 0.0f;
    CHLO* LastHitBy = nullptr;
    float Life = 0.0f;
    int32_t HasDynamics = 0;
    CSimpleDynObject* Dynamics = nullptr;
    int32_t KeepWhenDestroyed = 0;
    FVEC3 BaseRotation;
    CMovementProbe Probe;
    FVEC3 TrackStart;
    FVEC3 TrackEnd;
    int32_t PushFlag = 0;
    float TrackAngle = 0.0f;
    float TrackLength = 0.0f;
    int32_t PushValue = 0;
    CSoundBank* ScrapeBank = nullptr;
    uint16_t ScrapeSound = 0;
    SoundEmitterHandle ScrapeEmitter = 0;
    FQUAT RotateFrom;
    FQUAT RotateToAngles;
    int32_t RotateStartTime = -1;
    int32_t RotateEndTime = -1;
    int32_t AnimKeyCount = 0;

private:
    // The instance's hit callback: who hit it last and with what.
    static int OnInstanceHit(CEnvInstance* instance, float value, CEnvInstance* other);
};

// The angles (degrees, each in [0, 360)) of a rotation quaternion, the inverse of
// QuaternionFromAngles.
FVEC3 AnglesFromQuaternion(const FQUAT& q);
