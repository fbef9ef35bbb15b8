// World-effect rows that are built: the effect parameters, environment instances and light
// switches.
#include "player/script/ScriptRows.h"

#include "player/GameScriptOperations.h"
#include "player/script/ScriptHandles.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "world/EnvInstance.h"

namespace worldrows {

CLights* Lights() { return g_pRenderDevice != nullptr ? g_pRenderDevice->GetLights() : nullptr; }

}  // namespace worldrows

void script::SetEffectParams(float red, float green, float blue, float alpha) {
    g_scriptGameWords.effectParams[0] = red;
    g_scriptGameWords.effectParams[1] = green;
    g_scriptGameWords.effectParams[2] = blue;
    g_scriptGameWords.effectParams[3] = alpha;
}

int32_t script::EnvInstanceEnable(OwEnvInstance* instance) {
    if (!instance) return 0;
    ToGame(instance)->Enable();
    return 1;
}

// The name lives in one buffer that every call shares, valid until the next call.
const char* script::EnvInstanceDisable(OwEnvInstance* instance) {
    static NameText s_name;
    if (!instance) return nullptr;
    ToGame(instance)->Disable();
    s_name = ToGame(instance)->GetName();
    return s_name.c_str();
}

void script::LightSwitchOn(int32_t light) {
    if (CLights* lights = worldrows::Lights()) lights->SetSwitchedOn(light, 1);
}

void script::LightSwitchOff(int32_t light) {
    if (CLights* lights = worldrows::Lights()) lights->SetSwitchedOn(light, 0);
}
