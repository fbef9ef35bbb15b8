/*
 * Works out both ends of the travel once, at construction, and then derives each frame's placement
 * from the elapsed time instead of adding up small steps. Move sets the direction and moving flags
 * and stamps the start time; Process reads them and drops the moving flag on arrival. The back
 * flag outlives the run and tells at which end the target came to rest.
 */
#include "objects/Target.h"

#include "Core/Clock.h"
#include "Core/Matrix.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/Stats.h"
#include "player/LevelEvents.h"
#include "world/BlastManager.h"
#include "world/EnvInstance.h"

CHLOTarget::CHLOTarget(const _HLODEF& def, const StatHead* stat) : CHLO(def, stat)
{
    StartPosition = def.Position;
    StartRotation = def.Rotation;
    // Without a target stat both ends stay equal and a move goes nowhere.
    EndPosition = StartPosition;
    EndRotation = StartRotation;
    if (const TargetStat* target = GetTargetStat()) {
        EndPosition = Vec3Add(StartPosition, FVEC3{target->moveOffset[0], target->moveOffset[1], target->moveOffset[2]});
        EndRotation = Vec3Add(StartRotation, FVEC3{target->turnOffset[0], target->turnOffset[1], target->turnOffset[2]});
        MoveDuration = target->moveTime;
        // The column gives the first state: 2 rests in back mode, ready to be sent to its end.
        TargetFlags = target->column10;
    }
}

const TargetStat* CHLOTarget::GetTargetStat() const
{
    return Stat != nullptr && Stat->type == STAT_TARGET ? static_cast<const TargetStat*>(Stat) : nullptr;
}

void CHLOTarget::Process()
{
    if ((TargetFlags & kMoving) == 0 || Instance == nullptr) return;
    const uint32_t elapsed = GameMilliseconds() - MoveStartTime;
    // A move of no duration arrives at once.
    float t = MoveDuration > 0 ? static_cast<float>(elapsed) / static_cast<float>(MoveDuration) : 1.0f;
    // Going back runs the same line in reverse: 500 ms into a 2000 ms move, t is 0.25 forwards and
    // 0.75 backwards.
    if ((TargetFlags & kBack) != 0) {
        t = 1.0f - t;
        if (t <= 0.0f) {
            t = 0.0f;
            TargetFlags &= ~kMoving;
        }
    } else if (t >= 1.0f) {
        t = 1.0f;
        TargetFlags &= ~kMoving;
    }
    const FVEC3 rotation = Vec3Add(StartRotation, Vec3Scale(Vec3Sub(EndRotation, StartRotation), t));
    // The way along turned by the rotation's yaw, then its pitch.
    _MATRIX turn;
    // The offset turns with the target, so the path bends when the yaw or pitch changes.
    turn.Identity();
    turn.RotateY(rotation.y);
    turn.RotateX(rotation.x);
    FVEC3 way;
    turn.TransformNormal(Vec3Scale(Vec3Sub(EndPosition, StartPosition), t), way);
    Instance->SetPosition(Vec3Add(StartPosition, way), 1);
    SetRotation(&rotation);
}

void CHLOTarget::Hit(const FVEC3* /*direction*/, float /*amount*/, CHLO* attacker)
{
    if (attacker == nullptr) return;
    TellLevel(EvTargetHit::code, {ID, attacker->ID});
}

void CHLOTarget::SliceUpdate()
{
    if (g_pBlastManager != nullptr) g_pBlastManager->DamageUnit(this, nullptr);
}

void CHLOTarget::Move(float where)
{
    if ((TargetFlags & kMoving) != 0) return;
    if (where == 0.0f) {
        if ((TargetFlags & kBack) != 0) return;
        TargetFlags |= kMoving | kBack;
    } else {
        if ((TargetFlags & kBack) == 0) return;
        TargetFlags &= ~kBack;
        TargetFlags |= kMoving;
    }
    // Reached only by accepted orders, so a repeated order can't restart a move.
    MoveStartTime = GameMilliseconds();
}

const HLOKindEntry& CHLOTarget::KindEntry()
{
    static const HLOKindEntry entry{
        "CHLOTarget", [](const _HLODEF& def, const StatHead* stat) -> CHLO* { return new CHLOTarget(def, stat); },
        nullptr, nullptr, nullptr, nullptr};
    return entry;
}
