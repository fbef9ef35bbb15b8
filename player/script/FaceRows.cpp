// Faces, animations and the world's odd rows: soldiers' face key animations and the level's
// face-talk table, animation loading and the animation table, clock hands and named parts of
// features, hats and backpacks on characters' connectors, the on-screen text items, the in-game
// screen's box and action bar, the mission's converge flag, fog layers, the language mode, a few
// maths functions for the scripts and the scheduled trail of particles.
#include "player/script/ScriptRows.h"

#include <cmath>
#include <cstring>

#include "Core/Angles.h"
#include "Core/FastTrig.h"
#include "Core/Hash.h"
#include "Core/Locale.h"
#include "ai/ImpactEffects.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimManager.h"
#include "media/anim/SimpleAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/sound/Sound.h"
#include "objects/Feature.h"
#include "objects/HLO.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "player/GameScriptOperations.h"
#include "player/script/LevelTables.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptLevelState.h"
#include "render/TextureManager.h"
#include "shell/GameSystem.h"
#include "shell/Kelm.h"
#include "shell/Mission.h"
#include "shell/TextItems.h"
#include "shell/gui/GUI.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/ScreenCtrls.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace facerows {

// The level-prompt box of the in-game screen.
constexpr uint32_t kPromptBoxId = 152697970u;
constexpr int32_t kClockHourHand = 0;
constexpr int32_t kClockMinuteHand = 1;
constexpr const char* kHourHandName = "CLOCK_HOURHAND";
constexpr const char* kMinuteHandName = "CLOCK_MINHAND";

CHLO* ObjectById(int32_t id) { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }
CHLO* Soldier(int32_t id) {
    CHLO* object = ObjectById(id);
    return object != nullptr && object->Type == HLOT_SOLDIER ? object : nullptr;
}
// The animated model of an object, or null.
CAnimInstance* AnimatedModel(const CHLO* object) {
    if (object == nullptr || object->Instance == nullptr || (object->Instance->stateFlags & INSTS_ANIMATED) == 0)
        return nullptr;
    return static_cast<CAnimInstance*>(object->Instance);
}
// A feature's animated model with its node controllers, made when asked.
CSimpleAnim* FeatureControllers(int32_t id, bool make) {
    CHLO* object = ObjectById(id);
    if (object == nullptr || object->Type != HLOT_FEATURE) return nullptr;
    CAnimInstance* model = AnimatedModel(object);
    if (model == nullptr) return nullptr;
    if (make) model->CreateSimpleAnim();
    return model->simpleAnim;
}

// Hangs a loaded model on the named connector of a unit's model.
void AttachToConnector(int32_t unit, const char* objectName, const char* connector) {
    if (objectName == nullptr || objectName[0] == '\0' || g_pEnvironment == nullptr) return;
    CAnimInstance* model = AnimatedModel(ObjectById(unit));
    if (model == nullptr) return;
    CEnvObject* attachment = g_pEnvironment->FindEnvObject(objectName);
    if (attachment == nullptr) return;
    const int n = model->FindConnector(GetNameHash(connector));
    if (n >= 0) model->AttachToConnector(n, attachment);
}

}  // namespace facerows

void script::SetGlobalValueA(int32_t value) { g_scriptGameWords.playerActionSwitch = value; }

OwAnim* script::AnimLoad(const char* fileName) {
    return g_pAnimManager && fileName && fileName[0] ? ToScript(g_pAnimManager->AddAnimation(fileName)) : nullptr;
}

void script::AnimUnload(OwAnim* anim) {
    if (g_pAnimManager != nullptr && anim != nullptr) g_pAnimManager->RemoveAnimation(ToGame(anim));
}

void script::AnimTableSetValue(int32_t slot) { g_scriptGameWords.movieFinishState = slot; }

int32_t script::TextSetLocalised(uint32_t stringId, int32_t item) {
    if (GetTextItem(item) == nullptr) return 0;
    return SetTextItemText(item, g_pLocale != nullptr ? g_pLocale->GetString(stringId) : nullptr);
}

int32_t script::TextSetPosition(int32_t item, float x, float y, float z) {
    return SetTextItemPosition(item, FVEC4{x, y, z, 1.0f});
}

void script::ScriptAnglesToDirection(const float* angles, float* out) {
    if (angles == nullptr || out == nullptr) return;
    FVEC3 direction;
    AnglesToDirection(FVEC3{angles[0], angles[1], angles[2]}, direction);
    out[0] = direction.x;
    out[1] = direction.y;
    out[2] = direction.z;
}

// The vector turned about the vertical axis by -angle degrees (a direction: no translation).
void script::VecRotate(const float* in, float angle, float* out) {
    if (in == nullptr || out == nullptr) return;
    const float radians = angle * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float x = in[0];
    const float y = in[1];
    const float z = in[2];
    out[0] = x * c - z * s;
    out[1] = y;
    out[2] = x * s + z * c;
}

float script::ScriptFastSin(float angle) { return FastSin(angle); }

void script::ScriptDebugPrintf(const char* /*format*/, ...) {}

int32_t script::HudOpenBox() {
    // The level's yes/no prompt is a screen of its own: only it answers the level (event 69), so a
    // level that takes the player's controls while it asks always gets them back. A game without
    // that screen shows the in-game screen's box of the same id.
    if (g_pGUI != nullptr) {
        if (CGUIScreen* prompt = g_pGUI->Screens().FindScreen(facerows::kPromptBoxId)) {
            return g_pGUI->Screens().SetCurrentScreen(prompt);
        }
    }
    CGUIBaseCtrl* box = g_gameScreens.hud != nullptr ? g_gameScreens.hud->FindCtrl(facerows::kPromptBoxId) : nullptr;
    if (box == nullptr) return 0;
    ShowScreenCtrl(box);
    return 1;
}

OwKeyAnim* script::FaceAnimsLoadDefaults() {
    if (g_pTmKeyAnimManager == nullptr) return nullptr;
    g_pTmKeyAnimManager->LoadAnim("FaceIdleDefault");
    g_pTmKeyAnimManager->LoadAnim("FaceTalkDefault");
    return ToScript(g_pTmKeyAnimManager->LoadAnim("FaceSleepingDefault"));
}

// Loads the key animation of every entry up to the first negative id (a table without one is read
// no further than the most a level may pass) and keeps the table for the speech rows; an entry
// that names no file is reported and keeps no face.
void script::FaceTalkSetTable(FaceTalkEntry* table) {
    const int32_t length = FaceTalkTableLength(table);
    for (int32_t i = 0; i < length; ++i) {
        CTmKeyAnim* face = g_pTmKeyAnimManager != nullptr && FaceTalkEntryUsable(table[i])
                               ? g_pTmKeyAnimManager->LoadAnim(table[i].fileName)
                               : nullptr;
        table[i].keyAnim = ToScript(face);
    }
    g_scriptLevelState.faceTalkTable = table;
}

OwKeyAnim* script::KeyAnimLoad(const char* fileName) {
    return g_pTmKeyAnimManager && fileName && fileName[0] ? ToScript(g_pTmKeyAnimManager->LoadAnim(fileName))
                                                          : nullptr;
}

void script::GruntSetFaceAnimByIndex(int32_t unit, int32_t index) {
    CHLO* soldier = facerows::Soldier(unit);
    if (soldier == nullptr) return;
    if (index < 0) {
        CHLOGrunt::PlayFaceAnim(nullptr, soldier);
        return;
    }
    CTmKeyAnim* face = g_pTmKeyAnimManager != nullptr ? g_pTmKeyAnimManager->GetAnim(index) : nullptr;
    if (face != nullptr) CHLOGrunt::PlayFaceAnim(face, soldier);
}

void script::GruntSetFaceAnim(int32_t unit, OwKeyAnim* keyAnim) {
    if (CHLO* soldier = facerows::Soldier(unit)) CHLOGrunt::PlayFaceAnim(ToGame(keyAnim), soldier);
}

// The soldier's blend value is the fade timer his frame runs down; a script sets it at once.
void script::GruntSetBlend(int32_t unit, float value) {
    if (CHLOGrunt* soldier = AsGrunt(facerows::Soldier(unit))) soldier->BlendTimer = value;
}

// The hands are node controllers 0 (hours) and 1 (minutes) of the clock's model, turned about the
// face's axis: 30 degrees an hour and 6 a minute, backwards. The values are read as unsigned.
void script::ClockSetHands(int32_t feature, uint32_t hours, uint32_t minutes) {
    const float hourAxis[3] = {0.0f, 0.0f, -1.0f / 12.0f};
    const float minuteAxis[3] = {0.0f, 0.0f, -1.0f};
    FeatureSetPartRotation(feature, hourAxis, facerows::kHourHandName);
    FeatureSetPartRotation(feature, minuteAxis, facerows::kMinuteHandName);
    CSimpleAnim* hands = facerows::FeatureControllers(feature, false);
    if (hands == nullptr) return;
    const double m = static_cast<double>(minutes) / 60.0;
    const double h = static_cast<double>(hours) / 12.0 + m / 12.0;
    hands->SetAngles(facerows::kClockHourHand, FVEC3{0.0f, 0.0f, static_cast<float>(-(h * 360.0))});
    hands->SetAngles(facerows::kClockMinuteHand, FVEC3{0.0f, 0.0f, static_cast<float>(-(m * 360.0))});
}

void script::ClockGetHands(int32_t feature, int32_t* outHours, int32_t* outMinutes) {
    int32_t hours = 0;
    int32_t minutes = 0;
    if (const CSimpleAnim* hands = facerows::FeatureControllers(feature, false)) {
        FVEC3 angles;
        hands->GetAngles(facerows::kClockHourHand, angles);
        hours = static_cast<int32_t>(std::lround(std::floor(-angles.z / 30.0f + 1e-3f)));
        if (hours != 12) hours = ((hours % 12) + 12) % 12;
        hands->GetAngles(facerows::kClockMinuteHand, angles);
        minutes = static_cast<int32_t>(std::lround(std::floor(-angles.z / 6.0f + 1e-3f)));
        minutes = ((minutes % 60) + 60) % 60;
    }
    if (outHours != nullptr) *outHours = hours;
    if (outMinutes != nullptr) *outMinutes = minutes;
}

// The part named takes the next node controller of the model (its own when it has one already),
// turning about the rotation given.
void script::FeatureSetPartRotation(int32_t feature, const float* rotation, const char* partName) {
    if (rotation == nullptr || partName == nullptr) return;
    CSimpleAnim* controllers = facerows::FeatureControllers(feature, true);
    if (controllers == nullptr) return;
    const uint32_t hash = GetNameHash(partName);
    CNodeOverrideList& list = controllers->overrides;
    int slot = -1;
    for (int i = 0; i < list.count; ++i) {
        if (list.entries[i].active && list.entries[i].nodeHash == hash) {
            slot = i;
            break;
        }
        if (slot < 0 && !list.entries[i].active) slot = i;
    }
    if (slot < 0) slot = list.Add();
    if (slot < 0) return;
    controllers->Activate(slot, hash);
    controllers->SetRates(slot, FVEC3{rotation[0], rotation[1], rotation[2]});
}

void script::MissionSetFlag(int32_t value) {
    if (g_pMission != nullptr) g_pMission->scriptFlag = value;
}

void script::HudSetValue(int32_t value) {
    if (auto* hud = dynamic_cast<CHUDScreen*>(g_gameScreens.hud)) hud->SetActionBar(value);
}

void script::TextureManagerSet(int32_t value) {
    if (g_pWorldTextureManager != nullptr) g_pWorldTextureManager->SetScriptValue(value);
}

// The trail is scheduled and forgotten: the answer is always 0.
int32_t script::GameQuery(int32_t /*unused*/, const float* position) {
    if (position != nullptr) scheduleDelayedParticle(FVEC3{position[0], position[1], position[2]}, 0.0f);
    return 0;
}

// Binds each entry's animation to its slot (row 0) up to the first empty name; an entry whose name
// fills its whole field or that names no file is reported and skipped.
void script::AnimLoadTable(const AnimTableEntry* table) {
    const int32_t length = AnimTableLength(table);
    for (int32_t i = 0; i < length; ++i) {
        if (const char* slot = AnimTableEntrySlot(table[i])) AnimLoadToSlot(slot, table[i].fileName);
    }
}

int32_t script::SetLanguageSoundMode(int32_t mode) {
    if (g_pLocale != nullptr) g_pLocale->SetLanguageMode(mode);
    const int32_t soundMode = mode >= 1 && mode <= 4 ? mode : 0;
    if (g_pSoundManager == nullptr) return soundMode;
    g_pSoundManager->SetLanguageMode(soundMode);
    return g_pSoundManager->GetLanguageMode();
}

int32_t script::GetLanguageMode() { return g_pLocale != nullptr ? g_pLocale->GetLanguageMode() : 0; }

void script::UnitSetHat(int32_t unit, const char* objectName) {
    facerows::AttachToConnector(unit, objectName, "BIP01 HAT CONNECTOR");
}

void script::UnitSetBackpack(int32_t unit, const char* objectName) {
    facerows::AttachToConnector(unit, objectName, "BIP01 BACKPACK CONNECTOR");
}

void script::EnvSetFogLayer(int32_t layer, float a, float b, float c, float d, float e, float f) {
    FogLayerValues* values = g_pEnvironment != nullptr ? g_pEnvironment->GetFogController().GetLayer(layer) : nullptr;
    if (values == nullptr) return;
    values->first[0] = a;
    values->first[1] = b;
    values->first[2] = c;
    values->second[0] = d;
    values->second[1] = e;
    values->second[2] = f;
}
