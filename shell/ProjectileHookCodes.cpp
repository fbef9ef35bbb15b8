/*
 * Turns projectile hook pointers into one-byte codes for saves and back, through two parallel
 * tables indexed by callback entry. The converters look in the tables at each call, so the entries
 * must be installed before a projectile is saved or restored, though the converter set itself may
 * be handed out earlier.
 */
#include "shell/ProjectileHookCodes.h"

#include "dynamics/PropPool.h"
#include "shell/TimerPool.h"

namespace projectile_hook_codes {

constexpr int kPropPieceUpdateEntry = 5;
constexpr int kPropPieceHitEntry = 11;

ProjectileHitHook g_hitHooks[kTimerCallbackCount] = {};
ProjectileUpdateHook g_updateHooks[kTimerCallbackCount] = {};

// Leaves index untouched when the code is out of range. With the base at 100, code 105 gives entry
// 5.
bool entryOfCode(uint8_t code, int& index)
{
    if (code < kTimerCodeBase || code >= kTimerCodeBase + kTimerCallbackCount) return false;
    index = code - kTimerCodeBase;
    return true;
}

uint8_t hitToCode(ProjectileHitHook hook)
{
    // The null test matters: unused entries are null too, so a null hook would otherwise match the
    // first of them and get a real code.
    for (int i = 0; hook != nullptr && i < kTimerCallbackCount; ++i) {
        if (g_hitHooks[i] == hook) return static_cast<uint8_t>(kTimerCodeBase + i);
    }
    return kTimerNoCode;
}

ProjectileHitHook codeToHit(uint8_t code)
{
    int index = 0;
    return entryOfCode(code, index) ? g_hitHooks[index] : nullptr;
}

uint8_t updateToCode(ProjectileUpdateHook hook)
{
    for (int i = 0; hook != nullptr && i < kTimerCallbackCount; ++i) {
        if (g_updateHooks[i] == hook) return static_cast<uint8_t>(kTimerCodeBase + i);
    }
    return kTimerNoCode;
}

ProjectileUpdateHook codeToUpdate(uint8_t code)
{
    int index = 0;
    return entryOfCode(code, index) ? g_updateHooks[index] : nullptr;
}

}  // namespace projectile_hook_codes

void SetProjectileHookEntry(int index, ProjectileHitHook hit, ProjectileUpdateHook update)
{
    if (index < 0 || index >= kTimerCallbackCount) return;
    // Both sides are overwritten, so passing null for one clears whatever it held.
    projectile_hook_codes::g_hitHooks[index] = hit;
    projectile_hook_codes::g_updateHooks[index] = update;
}

void InstallProjectileHookEntries()
{
    using namespace projectile_hook_codes;
    SetProjectileHookEntry(kPropPieceUpdateEntry, nullptr, &CPropPool::PropPieceUpdate);
    SetProjectileHookEntry(kPropPieceHitEntry, &CPropPool::PropPieceHit, nullptr);
}

ProjectileHookCodes ProjectileHookConverters()
{
    ProjectileHookCodes codes;
    codes.hitToCode = &projectile_hook_codes::hitToCode;
    codes.codeToHit = &projectile_hook_codes::codeToHit;
    codes.updateToCode = &projectile_hook_codes::updateToCode;
    codes.codeToUpdate = &projectile_hook_codes::codeToUpdate;
    return codes;
}
