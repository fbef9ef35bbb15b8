// The scripted backend: devices read what the plat::input controls set.
#include "platform/input/InputBackend.h"
#include "platform/input/InputScripted.h"

#include <vector>

namespace plat {

namespace {

// One scripted controller. Unplugging only clears a flag and the entry stays in the list, so the
// indexes of the other joysticks do not shift.
struct ScriptedJoystick {
    JoystickInfo info;
    RawJoystick raw;
    bool plugged = true;
    bool forceFeedback = false;
    int32_t force = 0;
};

struct ScriptedState {
    bool forced = false;
    RawMouse mouse;
    std::vector<ScriptedJoystick> joysticks;
};

// The one state that the backend and the script controls share. It is built on first use, so a
// script may set things up before any input system exists.
ScriptedState& State()
{
    static ScriptedState state;
    return state;
}

// Gives null for an index out of range, which callers must check. The pointer goes into the
// vector, so it must not be kept across ScriptAddJoystick or ScriptReset.
ScriptedJoystick* Find(int index)
{
    auto& joysticks = State().joysticks;
    if (index < 0 || index >= static_cast<int>(joysticks.size())) return nullptr;
    return &joysticks[index];
}

class ScriptedBackend final : public InputBackend {
public:
    // Unplugged joysticks are counted too. They are still enumerated, but OpenJoystick refuses
    // them.
    int JoystickCount() override { return static_cast<int>(State().joysticks.size()); }
    JoystickInfo Joystick(int index) override
    {
        ScriptedJoystick* joystick = Find(index);
        return joystick ? joystick->info : JoystickInfo{};
    }
    bool OpenJoystick(int index) override
    {
        ScriptedJoystick* joystick = Find(index);
        return joystick && joystick->plugged;
    }
    void CloseJoystick(int /*index*/) override {}
    bool ReadJoystick(int index, RawJoystick& raw) override
    {
        ScriptedJoystick* joystick = Find(index);
        // This false is what JoystickDevice::Poll turns into InputLost.
        if (!joystick || !joystick->plugged) return false;
        raw = joystick->raw;
        return true;
    }
    DeviceCaps JoystickCaps(int index) override
    {
        ScriptedJoystick* joystick = Find(index);
        DeviceCaps caps{DIDC_ATTACHED, kJoyAxisCount, 128, 4};
        if (joystick && joystick->forceFeedback) caps.flags |= DIDC_FORCEFEEDBACK;
        return caps;
    }
    int ForceAxes(int index) override
    {
        ScriptedJoystick* joystick = Find(index);
        return joystick && joystick->forceFeedback ? 1 : 0;
    }
    void SetForce(int index, int32_t magnitude) override
    {
        if (ScriptedJoystick* joystick = Find(index)) joystick->force = magnitude;
    }
    RawMouse TakeMouse() override
    {
        RawMouse taken = State().mouse;
        // Only the movement and wheel are used up by a read. The buttons stay, so one that is held
        // reads as down until the script lets it go.
        State().mouse.dx = State().mouse.dy = State().mouse.wheel = 0;
        return taken;
    }
};

}  // namespace

InputBackend* MakeScriptedBackend() { return new ScriptedBackend; }

namespace input {

void ForceScriptedBackend(bool on) { State().forced = on; }
bool IsScriptedBackendForced() { return State().forced; }

void ScriptReset()
{
    // The choice of backend is not part of the scripted input, so it is carried over the reset.
    bool forced = State().forced;
    State() = ScriptedState{};
    State().forced = forced;
}

void ScriptMouseMove(int32_t dx, int32_t dy)
{
    State().mouse.dx += dx;
    State().mouse.dy += dy;
}

// Adds up until the next read: 2 notches and then -1 leave 240 - 120 = 120.
void ScriptMouseWheel(int32_t notches) { State().mouse.wheel += notches * 120; }

void ScriptMouseButton(int button, bool down)
{
    if (button < 0 || button > 7) return;
    uint8_t bit = static_cast<uint8_t>(1u << button);
    if (down) {
        State().mouse.buttonsDown |= bit;
    } else {
        // Clears just this button: with buttons 0 to 2 down the mask is 7, and letting go of
        // button 2 leaves 3.
        State().mouse.buttonsDown &= static_cast<uint8_t>(~bit);
    }
}

int ScriptAddJoystick(const std::string& name, bool forceFeedback)
{
    ScriptedJoystick joystick;
    joystick.info.productName = name;
    joystick.info.instanceName = name;
    // Taken before the joystick is added, so the first one gets 1, the second 2.
    joystick.info.product.bytes[0] = static_cast<uint8_t>(State().joysticks.size() + 1);
    joystick.forceFeedback = forceFeedback;
    State().joysticks.push_back(joystick);
    return static_cast<int>(State().joysticks.size()) - 1;
}

void ScriptJoystickAxis(int joystick, JoyAxis axis, int32_t raw)
{
    ScriptedJoystick* j = Find(joystick);
    int index = static_cast<int>(axis);
    // JoyAxis::All has the value 8 and is turned away here, so each axis must be set by itself.
    if (!j || index < 0 || index >= kJoyAxisCount) return;
    j->raw.axes[index] = raw;
}

void ScriptJoystickButton(int joystick, int button, bool down)
{
    ScriptedJoystick* j = Find(joystick);
    if (!j || button < 0 || button >= 128) return;
    j->raw.buttons[button] = down;
}

void ScriptJoystickHat(int joystick, int hat, uint8_t directions)
{
    ScriptedJoystick* j = Find(joystick);
    if (!j || hat < 0 || hat >= 4) return;
    // Stored unchecked, as PovFromHat later drops the bits above the four directions.
    j->raw.hats[hat] = directions;
}

void ScriptUnplugJoystick(int joystick)
{
    if (ScriptedJoystick* j = Find(joystick)) j->plugged = false;
}

int32_t ScriptJoystickForce(int joystick)
{
    ScriptedJoystick* j = Find(joystick);
    // The last force sent stays readable after an unplug; an unknown index gives 0.
    return j ? j->force : 0;
}

}  // namespace input

}  // namespace plat
