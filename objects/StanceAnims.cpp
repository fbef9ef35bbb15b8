/*
 * Answers which animation slot to play for a weapon stance, posture and kind, from a table filled
 * on the first valid query. Filling edits each kind's slot name to fit the stance and posture and
 * looks the result up; later queries only compute an index.
 */
#include "objects/StanceAnims.h"

#include <string>

#include "player/AnimSlots.h"

namespace stanceanims {

// Weapon classes: 0 ASSAULT RIFLE, 1 SUB-MACHINE GUN, 2 SNIPER RIFLE, 3 PISTOL, 4 MACHINE GUN,
// 5 ANTI TANK, 6 C4 CHARGE, 7 GRENADE, 8 GRENADE LAUNCHER, 9 COMBAT KNIFE, 10 SHOTGUN, 11 SMOKE
// GRENADE, 12 GRENADE LAUNCH/RIFLE, 13 FLASH GRENADE, 14 FIST, 15 THROWN PROJECTILE.
constexpr int32_t kStanceByClass[16] = {2, 3, 2, 1, 3, 4, 1, 1, 2, 1, 2, 1, 2, 1, 0, 0};
// Indexed by stance. Stance 0 shares the pistol word, so it gets the same slots as stance 1.
const char* const kWeaponWords[kWeaponStances] = {"PISTOL", "PISTOL", "RIFLE", "SMG", "LAW"};

std::string WithWeapon(const std::string& name, int32_t stance)
{
    // The last PISTOL is replaced and 6 is its length: for stance 2, X_WITH_PISTOL becomes
    // X_WITH_RIFLE.
    const size_t at = name.rfind("PISTOL");
    if (at == std::string::npos) return name;
    return name.substr(0, at) + kWeaponWords[stance] + name.substr(at + 6);
}

std::string ReplacePrefix(const std::string& name, const char* from, const char* to)
{
    const std::string prefix(from);
    // An empty result means the prefix was absent; FindPostureSlot skips empty candidates.
    return name.compare(0, prefix.size(), prefix) == 0 ? to + name.substr(prefix.size()) : std::string();
}

// The posture class's form of a name, tried in order; none for the classes without slots of their own.
int32_t FindPostureSlot(const std::string& name, int32_t posture)
{
    std::string candidates[2];
    switch (posture) {
    case POSTURECLASS_NORMAL: candidates[0] = name; break;
    case POSTURECLASS_EXHAUSTED: candidates[0] = "INJURED_" + name; break;
    case POSTURECLASS_SNEAKING: candidates[0] = ReplacePrefix(name, "STANDING_", "STANDING_STEALTHY_"); break;
    case POSTURECLASS_DISGUISED: {
        // The officer's walks carry no weapon word.
        candidates[0] = ReplacePrefix(name, "STANDING_", "STANDING_OFFICER_");
        // The form with the weapon word is tried first, the one cut before _WITH_ second.
        const size_t with = candidates[0].rfind("_WITH_");
        if (with != std::string::npos) candidates[1] = candidates[0].substr(0, with);
        break;
    }
    // Carrying and dragging leave both candidates empty, so the answer is -1 and the table takes
    // the normal posture's slot.
    default: break;
    }
    for (const std::string& candidate : candidates) {
        if (candidate.empty()) continue;
        const int32_t slot = FindAnimSlot(candidate.c_str());
        if (slot >= 0) return slot;
    }
    return -1;
}

struct Table {
    int32_t slots[kPostureClasses * kWeaponStances * kStanceAnimKinds];
    Table()
    {
        for (int32_t posture = 0; posture < kPostureClasses; ++posture)
            for (int32_t stance = 0; stance < kWeaponStances; ++stance)
                for (int32_t kind = 0; kind < kStanceAnimKinds; ++kind) {
                    const std::string name = WithWeapon(AnimSlotName(kind), stance);
                    int32_t slot = FindPostureSlot(name, posture);
                    if (slot < 0) slot = FindPostureSlot(name, POSTURECLASS_NORMAL);
                    if (slot < 0) slot = kind;
                    // StanceAnimSlot must use this same formula. Stance 2, posture 1, kind 3 gives
                    // (2 + 5 * 1) * 45 + 3 = 318.
                    slots[(stance + kWeaponStances * posture) * kStanceAnimKinds + kind] = slot;
                }
    }
};

const Table& TheTable()
{
    static const Table table;
    return table;
}

}  // namespace stanceanims

int32_t WeaponStanceOfClass(int32_t weaponClass)
{
    return weaponClass >= 0 && weaponClass < 16 ? stanceanims::kStanceByClass[weaponClass] : 0;
}

int32_t StanceAnimSlot(int32_t stance, int32_t posture, int32_t kind)
{
    // Tested before TheTable is called, so a bad index neither reads outside the array nor builds
    // the table.
    if (stance < 0 || stance >= kWeaponStances || posture < 0 || posture >= kPostureClasses || kind < 0 ||
        kind >= kStanceAnimKinds)
        return kNoAnimSlot;
    return stanceanims::TheTable().slots[(stance + kWeaponStances * posture) * kStanceAnimKinds + kind];
}
