#include "player/LocalPlayer.h"

#include "Core/Clock.h"
#include "Core/Input.h"
#include "Core/InputState.h"
#include "Core/RegistryKey.h"
#include "Core/ServiceTrace.h"

CLocalPlayer g_localPlayers[kMaxLocalPlayers];
int32_t g_localPlayerCount = 0;

namespace local_player {

const char* const kGameKeyPath = "SOFTWARE\\Quenby Games\\Ostwick\\";
MenuInputQuery g_menuQuery = nullptr;

}  // namespace local_player

const RumbleEffect kRumbleEffects[kRumbleEffectCount] = {
    {0, 32767, 200, 2, 0, 0},      {0, 16384, 300, 2, 0, 0},     {16384, 0, 200, 2, 0, 0},
    {0, 16384, 300, 2, 0, 0},      {32767, 0, 300, 2, 0, 0},     {4096, 0, 250, 2, 2, 1000},
    {256, 0, 2000, 2, 0, 0},       {0, 1024, 1000, 2, 2, 2000},  {32767, 0, 500, 2, 1, 0},
    {0, 16384, 500, 2, 1, 0},      {32767, 0, 300, 2, 0, 0},     {0, 1024, 1000, 2, 2, 2000},
    {0, 32767, 200, 2, 0, 0},      {0, 1024, 1000, 2, 2, 2000},  {1024, 0, 200, 2, 0, 0},
    {0, 8192, 200, 2, 0, 0},       {16384, 0, 200, 2, 0, 0},     {32767, 0, 200, 2, 0, 0},
};

void SetMenuInputQuery(MenuInputQuery query) { local_player::g_menuQuery = query; }

int TopScreenTakesMenuInput() { return local_player::g_menuQuery && local_player::g_menuQuery() ? 1 : 0; }

void AssignLocalPlayerUnit(CLocalPlayer* player, CHLO* unit) {
    if (player) player->controlledUnit = unit;
}

CLocalPlayer::CLocalPlayer() {
    for (uint32_t i = 0; i < kControlCount; ++i) {
        controlState[i] = CONTROL_IDLE;
        pressTime[i] = 0;
    }
}

void CLocalPlayer::Reset() {
    CRegistryKey key;
    const bool open = key.Open(plat::RegRoot::LocalMachine, local_player::kGameKeyPath) != 0;
    uint32_t invert = 0;
    mouseInvert = open && key.QueryDWORD("MouseInvert", &invert) && invert != 0 ? 1 : 0;
    controlledUnit = nullptr;
    active = 1;
    keyboardMouseLive = 0;
    turn = forward = aimYaw = aimPitch = 0.0f;
    vehicleLock = 0;
    uint32_t flags = 0;
    if (open && key.QueryDWORD("Controller", &flags) && (flags & CONTROLLER_PAD)) {
        controllerFlags = static_cast<int32_t>(flags);
    }
    ResetControls();
}

void CLocalPlayer::ResetControls() {
    for (uint32_t i = 0; i < kControlCount; ++i) {
        controlState[i] = CONTROL_IDLE;
        pressTime[i] = 0;
    }
    InputClearMouseButtons();
    InputClearKeys();
}

int CLocalPlayer::TestBinding(int32_t control, int32_t binding, int32_t mask, int menuScreen) const {
    // Codes the input layer does not have (a key file may hold them) never match.
    if (!IsBindingUsable(binding)) return 0;
    const int32_t code = BindingCodeOf(binding);
    const bool pad = (controllerFlags & CONTROLLER_PAD) != 0;
    switch (BindingClassOf(binding)) {
    case BINDING_KEY:
        if (pad && control != CONTROL_PAUSE && !menuScreen) return 0;
        if (mask & CONTROL_PRESSED) return InputIsKeyPressed(code);
        if (mask & CONTROL_HELD) return InputIsKeyDown(code);
        if (mask & CONTROL_RELEASED) return InputIsKeyReleased(code);
        return 0;
    case BINDING_JOY_AXIS:
    case BINDING_JOY_BUTTON: {
        // A pad alone can work the menus (and pause) whether or not pad mode is chosen.
        const bool menuControl =
            control == CONTROL_PAUSE || (control >= CONTROL_MENU_UP && control <= CONTROL_MENU_SELECT);
        if (!pad && !(menuScreen && menuControl)) return 0;
        if (deviceIndex < 0 || deviceIndex >= kMaxJoysticks || deviceIndex >= g_Input.joystickCount) return 0;
        const int index = BindingClassOf(binding) == BINDING_JOY_AXIS ? 16 + code : code;
        return (g_Input.joystickInputs[deviceIndex][index].flags & mask) != 0;
    }
    case BINDING_MOUSE_BUTTON:
        // Every state but up counts, whatever the mask: a held button also answers "pressed".
        return pad ? 0 : InputIsMouseButtonDown(code);
    default:
        return 0;
    }
}

int CLocalPlayer::TestControl(int32_t control, int32_t mask) const {
    if (deviceIndex == -1 || !g_pControlMapper) return 0;
    if (control < 0 || control >= static_cast<int32_t>(kControlCount)) return 0;
    const int menuScreen = TopScreenTakesMenuInput();
    for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
        const int32_t binding =
            g_pControlMapper->GetBinding(static_cast<uint32_t>(bindingSet), slot, static_cast<uint32_t>(control));
        if (TestBinding(control, binding, mask, menuScreen)) return 1;
    }
    return 0;
}

void CLocalPlayer::UpdateControls() {
    if (g_Input.joystickCount == 0) controllerFlags &= ~CONTROLLER_PAD;
    keyboardMouseLive = (!(controllerFlags & CONTROLLER_PAD) || TopScreenTakesMenuInput()) ? 1 : 0;
    for (int32_t control = 0; control < static_cast<int32_t>(kControlCount); ++control) {
        int32_t& state = controlState[control];
        if (TestControl(control, CONTROL_HELD)) {
            if (state & CONTROL_IDLE) {
                state = CONTROL_PRESSED | CONTROL_HELD;
                pressTime[control] = GameMilliseconds();
            } else if (state & CONTROL_PRESSED) {
                state = CONTROL_HELD;
            }
        } else if (state & CONTROL_HELD) {
            state = CONTROL_RELEASED | CONTROL_IDLE;
        } else if (state & CONTROL_RELEASED) {
            state = CONTROL_IDLE;
        }
    }
}

void CLocalPlayer::ReportDress() {
    if (!controlledUnit) return;
    TraceStandInCall("player", "CLocalPlayer::ReportDress");
}

void CLocalPlayer::CancelAction() { TraceStandInCall("player", "CLocalPlayer::CancelAction"); }

int CLocalPlayer::StartRumble(int32_t effect, float strength) {
    if (effect < 0 || effect >= kRumbleEffectCount) return 0;
    if (!(strength >= 0.0f)) strength = 0.0f;   // NaN too
    if (strength > 1.0f) strength = 1.0f;
    const RumbleEffect& row = kRumbleEffects[effect];
    RumbleRequest request;
    request.magnitude1 = static_cast<int16_t>(strength * (row.motor1 / 32767.0f) * 32767.0f);
    request.magnitude2 = static_cast<int16_t>(strength * (row.motor2 / 32767.0f) * 32767.0f);
    request.duration = static_cast<uint16_t>(row.durationMs & 0xFFFFu);
    request.priority = row.priority;
    request.shape = row.kind;
    request.period = row.secondTimeMs;
    InputStartRumble(request, deviceIndex);
    return 1;
}
