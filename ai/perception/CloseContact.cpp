// Who a soldier could hit or strangle now: one hostile soldier examined per call, the kind of
// contact it would be (blow, strangle, seated, on a bike, armed blow), the nearest contact kept;
// the strike at the moment of a blow and the start of a strangle.
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/StatNames.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "shell/LevelStart.h"
#include "shell/screens/HUDBarCtrl.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace closecontact {

constexpr int32_t kSpine = 17;
constexpr int32_t kClassPistol = 3;
constexpr int32_t kClassGrenade = 7;
constexpr int32_t kClassKnife = 9;
constexpr int32_t kClassFist = 14;
constexpr uint32_t kRayFlags = 0x800;
constexpr int32_t kActionStrangled = 129;
constexpr int32_t kActionStrangle = 128;
constexpr int32_t kEventStrangled = 76;

CHLOInventory* HeldItem(const CHLOGrunt* s) { return s->CurrentItem; }

bool Armed(const CHLOGrunt* s)
{
    const int32_t c = CHLOInventory::WeaponClassOf(HeldItem(s));
    return c >= 0 && c != kClassFist;
}

// The held weapon's stun strength: the weapon record has no such column in this build, so every
// weapon counts 0.
int HeldStunStrength(const CHLOGrunt*) { return 0; }

// Whether the candidate stands within reach: 0.01 x the squared distance below the limit.
bool WithinReach(const CHLOGrunt* s, const CHLOGrunt* c)
{
    FVEC3 a, b;
    s->GetPosition(&a);
    c->GetPosition(&b);
    float limit = s->MoveMode == MOVE_CRAWL ? 250.0f : (GameMilliseconds() < c->StunUntil ? 75.0f : 150.0f);
    if (s->IsPlayerSide()) limit *= s->MoveMode == MOVE_RUN && s->Speed > 0.0f ? 3.0f : 1.5f;
    return 0.01f * Vec3LengthSq(Vec3Sub(a, b)) < limit;
}

// Nothing stands between the soldier and the contact: the soldier's own body is out of the cast,
// and a cast that ends on the contact's own body is clear.
bool LineClear(const CHLOGrunt* s, const CHLOGrunt* contact, const FVEC3& from, const FVEC3& to)
{
    return perception::RayReaches(s, contact, s->Probe.zone, from, to, kRayFlags);
}

// The soldier's eye rotation: its rotation with the eye offset's pitch.
FVEC3 Facing(const CHLOGrunt* s)
{
    FVEC3 f;
    s->GetRotation(&f);
    return f;
}

// The cursor is checked before each use: a soldier switched off since leaves a stale link.
bool CursorValid(const CHLOGrunt* cursor, int side)
{
    if (g_pHLOManager == nullptr) return false;
    for (CHLO* o = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); o != nullptr; o = o->Next)
        if (o == cursor) return true;
    return false;
}

CHLOGrunt* ListHead(int side)
{
    return g_pHLOManager != nullptr ? AsGrunt(g_pHLOManager->GetActiveList(side, HLOT_SOLDIER)) : nullptr;
}

}  // namespace closecontact

void CHLOGrunt::SetCloseContact(CHLOGrunt* unit, int32_t kind, float distSq, const FVEC3& facing, int32_t joint)
{
    // The record keeps the nearer contact; a farther one replaces only a no-contact record.
    if (ContactUnit != nullptr && unit != ContactUnit && distSq > ContactDistSq && ContactKind != 0) return;
    ContactUnit = unit;
    ContactKind = kind;
    ContactDistSq = distSq;
    ContactFacing = facing;
    ContactJoint = joint;
}

CHLOGrunt* CHLOGrunt::UpdateCloseContact(int32_t* outKind)
{
    using namespace closecontact;
    int32_t scratch = 0;
    int32_t& kind = outKind != nullptr ? *outKind : scratch;
    kind = 0;
    // 1.
    if (IsStrangling() || Vehicle != nullptr) return nullptr;
    // 2. The cursor, restarted at its side's head when its soldier left the list.
    const int ownSide = Player;
    if (ContactCursor != nullptr && !CursorValid(ContactCursor, (ContactSide + 3) % 4)) {
        const int side = (ContactSide + 3) % 4;
        ContactCursor = ListHead(side);
    }
    if (ContactCursor == nullptr) {
        for (int i = 0; i < 4 && ContactCursor == nullptr; ++i) {
            const int side = ContactSide;
            if (side != ownSide && ownSide < kSideCount && g_sideRelation[ownSide][side] == 1) ContactCursor = ListHead(side);
            ContactSide = static_cast<uint8_t>((ContactSide + 1) % 4);
        }
    }
    // 3. and 4.
    const FVEC3 F = Facing(this);
    CHLOGrunt* C = ContactCursor;
    if (C == nullptr) {
        if (ContactUnit == nullptr) {
            ContactKind = 0;
            ContactDistSq = 0.0f;
            ContactFacing = F;
            ContactJoint = 0;
        }
        return nullptr;
    }
    // 5.
    ContactCursor = AsGrunt(C->Next);
    // 6.
    const float V = F.y;
    const float B = WrapAngle(V + 180.0f);
    // 7.
    FVEC3 Ps, Pc;
    if (!GetJointPosition(kSpine, &Ps)) GetPosition(&Ps);
    if (!C->GetJointPosition(kSpine, &Pc)) C->GetPosition(&Pc);
    const float dSq = Vec3LengthSq(Vec3Sub(Pc, Ps));
    // 8. No contact.
    bool contact = !(C->Life <= 0.0f || C == this ||
                     (C->Vehicle != nullptr && C->Vehicle->GetPropulsion() != PROP_BIKE) || !WithinReach(this, C) ||
                     (C->GruntFlags2 & GRUNTF2_RAGDOLL) != 0);
    int32_t found = 0;
    if (contact) {
        if (g_pSeatTable != nullptr && seatFindByUnit(g_pSeatTable, C) >= 0) {
            found = 5;
        } else if (C->Vehicle != nullptr) {
            found = 6;
        } else {
            FVEC3 cRotation;
            C->GetRotation(&cRotation);
            const bool behind = isInFieldOfView(&Ps, V, &Pc, 90.0f) && !isInFieldOfView(&Pc, cRotation.y, &Ps, 270.0f) &&
                                perception::IsIncapacitated(C) == 0 && HeldStunStrength(this) == 0 && !Armed(this);
            if (behind) {
                if (!LineClear(this, C, Ps, Pc)) {
                    contact = false;
                } else if (C->MoveMode != MOVE_KNEEL && C->MovementRuleAllows(kActionStrangled) &&
                           MovementRuleAllows(kActionStrangle)) {
                    found = IsLocallyControlled() ? 3 : 1;
                } else {
                    found = 9;
                }
            } else if (isInFieldOfView(&Pc, B, &Ps, 60.0f) && LineClear(this, C, Ps, Pc)) {
                const int32_t c = CHLOInventory::WeaponClassOf(HeldItem(this));
                found = Armed(this) ? (c == kClassPistol || c == kClassGrenade ? 7 : 8) : 1;
            } else {
                contact = false;
            }
        }
    }
    if (contact) {
        kind = found;
        const CHLOGrunt* before = ContactUnit;
        const int32_t beforeKind = ContactKind;
        SetCloseContact(C, found, dSq, F, 0);
        if (ContactUnit != before || ContactKind != beforeKind)
            AILogLine("contact %d %d kind %d", static_cast<int>(ID), static_cast<int>(C->ID), static_cast<int>(found));
        return ContactUnit;
    }
    // 12.
    if (ContactUnit == nullptr || ContactUnit == C) {
        ContactUnit = C;
        ContactKind = 0;
        ContactDistSq = 0.0f;
        ContactFacing = F;
        ContactJoint = 0;
    }
    return C;
}

void CHLOGrunt::StrikeCloseContact()
{
    using namespace closecontact;
    // A soldier with nothing in hand strikes with the bare fist, always ready.
    CHLOInventory* held = HeldItem(this);
    if (held != nullptr && held->IsReady(this) == 0) return;
    int32_t k = 0;
    UpdateCloseContact(&k);
    const uint32_t now = GameMilliseconds();
    if (k == 1 || k == 7 || k == 8) {
        LastShotTime = now;
        const bool fist = held == nullptr || CHLOInventory::WeaponClassOf(held) == kClassFist;
        const int32_t w = fist ? kClassFist : kClassKnife;
        const InventoryStat* stat = held != nullptr ? held->GetInventoryStat() : g_fistStat;
        CHLOUnit::OnHit(stat != nullptr ? stat->damage : 0, ContactUnit, ContactFacing.y, ContactJoint, w, this, nullptr, 1);
        if (held != nullptr) held->lastUseTime = now;
    } else if (k == 3) {
        LastShotTime = now;
        StartStrangle(ContactUnit);
    }
}

int32_t perception::SetHUDHoldReference(float life)
{
    const float finite = std::isfinite(life) ? life : 0.0f;
    const auto whole = static_cast<int16_t>(finite < -32768.0f ? -32768.0f : (finite > 32767.0f ? 32767.0f : finite));
    CHUDBarCtrl::SetHoldReference(static_cast<float>(whole));
    return whole;
}

void CHLOGrunt::StartStrangle(CHLOGrunt* V)
{
    using namespace closecontact;
    if (V == nullptr) return;
    // 1. to 3. Refusals leave no trace.
    if (g_playerSideVulnerable == 0 && V->IsPlayerSide()) return;
    if (V->Destructible != 1 || (V->Flags2 & HLOF2_DAMAGEABLE) == 0) return;
    if (!V->MovementRuleAllows(kActionStrangled) || !MovementRuleAllows(kActionStrangle)) return;
    if (RequestAction(kActionStrangle) == 0) return;
    // 4. The HUD's bar measures the hold against the life at its start.
    perception::SetHUDHoldReference(V->Life);
    // 5. to 7.
    SetStrangleVictim(V);
    V->SetStrangler(this);
    V->StrangleCap = V->Life;
    V->GruntFlags2 &= ~GRUNTF2_RAGDOLL;
    // 8. and 9.
    const float L = V->Life;
    const int32_t unhurt = V->MaxLife <= L ? 1 : 0;
    V->TakeDamage(0.25f * L, nullptr, 1);
    TellLevel(kEventStrangled, {V->ID, ID, unhurt});
    AILogLine("strangle %d %d unhurt %d life %.2f", static_cast<int>(ID), static_cast<int>(V->ID),
              static_cast<int>(unhurt), V->Life);
    // 10. The victim is held where the attacker stands.
    FVEC3 at, rotation;
    GetPosition(&at);
    GetRotation(&rotation);
    V->SetPosition(&at, 1);
    V->SetRotation(&rotation);
    V->RequestAction(kActionStrangled);
}
