/*
 * Draws one of two bars, chosen by the mode given at construction; a mode other than 0 and 2 draws
 * nothing. The hold bar of a strangle depends on one reference shared by every bar, so
 * SetHoldReference must run before the partner's health can show.
 */
#include "shell/screens/HUDBarCtrl.h"

#include "objects/HUDUnitReads.h"
#include "shell/GameLinks.h"
#include "shell/screens/HUDStatus.h"

namespace hud_bar_ctrl {

float g_holdReference = 0.0f;

}  // namespace hud_bar_ctrl

// A NaN fails the first comparison and becomes 0; 99.7 is kept as 99.
void CHUDBarCtrl::SetHoldReference(float health) {
    // Truncated to an unsigned 16-bit number, without the undefined conversions of values
    // outside its range.
    if (!(health > 0.0f)) health = 0.0f;
    if (health > 65535.0f) health = 65535.0f;
    hud_bar_ctrl::g_holdReference = static_cast<float>(static_cast<uint16_t>(health));
}

void CHUDBarCtrl::DrawContent(float x, float y, float width, float height, int32_t /*state*/) {
    if (m_mode == kHealthMode) {
        DrawHealth(x, y, width, height);
    } else if (m_mode == kHoldMode) {
        DrawHold(x, y, width, height);
    }
}

void CHUDBarCtrl::DrawHealth(float x, float y, float width, float height) const {
    HLOUnitHealth health;
    if (!HLOUnitGetHealth(HUDControlledUnit(), &health) || health.maxHealth == 0) return;
    const float maximum = static_cast<float>(health.maxHealth);
    // The armour goes first because the health bar is painted over it: health 50, armour 25 and
    // maximum 100 draw 0.75, then 0.5.
    DrawHUDBarSprite(x, y, width, height, (health.health + health.armour) / maximum, kArmourColour);
    DrawHUDBarSprite(x, y, width, height, health.health / maximum, 0xFFFFFFFFu);
}

void CHUDBarCtrl::DrawHold(float x, float y, float width, float height) const {
    CHLO* unit = HUDControlledUnit();
    CHLO* partner = HLOUnitGetStranglePartner(unit);
    CHLO* animal = HLOUnitGetAttackingAnimal(unit);
    if (!partner && !animal) return;
    DrawHUDFrame(x, y, width, height);
    float fraction = 0.0f;
    HLOUnitHealth health;
    if (partner) {
        const float reference = hud_bar_ctrl::g_holdReference;
        // A partner takes precedence over an animal. With a reference of 0 the division is skipped
        // and the fraction stays 0 inside the frame.
        if (reference > 0.0f && HLOUnitGetHealth(partner, &health)) fraction = health.health / reference;
    } else if (GameLinks().GetHLOType(animal) == kHLOTypeGuardDog && HLOUnitGetHealth(animal, &health) &&
               health.maxHealth > 0) {
        fraction = health.health / static_cast<float>(health.maxHealth);
    }
    DrawHUDBarSprite(x, y, width, height, fraction, 0xFFFFFFFFu);
}
