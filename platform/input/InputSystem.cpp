// The device layer over a backend: acquisition, the state blocks and the force effect.
#include "platform/input/InputBackend.h"
#include "platform/input/InputScripted.h"

#include "platform/os/Os.h"
#include "platform/window/WindowInternal.h"

#include <cstring>
#include <memory>

namespace plat {

namespace {

// Turns the hat's direction bits into hundredths of a degree: up and right are 1 | 2 = 3 and give
// 4500. No direction, or a set that names no single heading such as up with down, reads as
// centred.
uint32_t PovFromHat(uint8_t hat)
{
    switch (hat & 0x0F) {
    case HAT_UP: return 0;
    case HAT_UP | HAT_RIGHT: return 4500;
    case HAT_RIGHT: return 9000;
    case HAT_DOWN | HAT_RIGHT: return 13500;
    case HAT_DOWN: return 18000;
    case HAT_DOWN | HAT_LEFT: return 22500;
    case HAT_LEFT: return 27000;
    case HAT_UP | HAT_LEFT: return 31500;
    default: return kPovCentred;
    }
}

// Depends on the slot number alone, so the identifier handed out by EnumJoysticks is built again,
// byte for byte, when CreateJoystick looks for it. Slot 0 has 1 in its first byte.
Guid InstanceGuid(int index)
{
    // The instance identifier only has to be unique within the run: the slot number and a tag.
    Guid guid;
    guid.bytes[0] = static_cast<uint8_t>(index + 1);
    std::memcpy(guid.bytes + 8, "OSTWJOY", 7);
    return guid;
}

// Adds nothing to the base but its kind: it can be acquired, while both state getters keep the
// base's Failed.
class KeyboardDevice final : public InputDevice {
public:
    KeyboardDevice() : InputDevice(DeviceKind::Keyboard) {}
};

// Reads the mouse by taking the movement gathered in the backend. The backend is shared, so two
// mouse devices of one system draw on the same movement, and what one takes the other does not
// see.
class MouseDevice final : public InputDevice {
public:
    explicit MouseDevice(std::shared_ptr<InputBackend> backend)
        : InputDevice(DeviceKind::Mouse), m_backend(std::move(backend)) {}

    InputResult Acquire() override
    {
        InputResult result = InputDevice::Acquire();
        // Movement made while the device was not acquired belongs to nobody.
        if (result == InputResult::Ok) m_backend->TakeMouse();
        return result;
    }

    InputResult GetMouseState(MouseState& state) override
    {
        if (!m_acquired) return InputResult::NotAcquired;
        RawMouse raw = m_backend->TakeMouse();
        state = MouseState{};
        state.x = raw.dx;
        state.y = raw.dy;
        state.z = raw.wheel;
        // Bit n of the mask becomes byte n of the block: a mask of 5 sets buttons 0 and 2 to 0x80.
        for (int i = 0; i < 8; ++i) state.buttons[i] = (raw.buttonsDown >> i) & 1 ? 0x80 : 0;
        return InputResult::Ok;
    }

    InputResult GetCapabilities(DeviceCaps& caps) override
    {
        caps = DeviceCaps{DIDC_ATTACHED, 3, 8, 0};
        return InputResult::Ok;
    }

private:
    std::shared_ptr<InputBackend> m_backend;
};

// Sends a constant force to one joystick slot, but only between Start and Stop. It holds its own
// share of the backend, so the destructor can still send the zero that ends the force after the
// system or the device is released.
class BackendForceEffect final : public ForceEffect {
public:
    BackendForceEffect(std::shared_ptr<InputBackend> backend, int index) : m_backend(std::move(backend)), m_index(index) {}
    ~BackendForceEffect() override { m_backend->SetForce(m_index, 0); }

    InputResult SetMagnitude(int32_t magnitude) override
    {
        // Values beyond the limits are clamped, not refused: 12000 is kept as 10000.
        if (magnitude < -10000) magnitude = -10000;
        if (magnitude > 10000) magnitude = 10000;
        m_magnitude = magnitude;
        // Before Start the magnitude is only remembered, and Start sends it.
        if (m_started) m_backend->SetForce(m_index, m_magnitude);
        return InputResult::Ok;
    }
    InputResult Start() override
    {
        m_started = true;
        m_backend->SetForce(m_index, m_magnitude);
        return InputResult::Ok;
    }
    InputResult Stop() override
    {
        m_started = false;
        m_backend->SetForce(m_index, 0);
        return InputResult::Ok;
    }

private:
    std::shared_ptr<InputBackend> m_backend;
    int m_index;
    int32_t m_magnitude = 0;
    bool m_started = false;
};

// Keeps a snapshot of the raw reading: Poll refreshes it and GetJoystickState converts it. The
// slot must already be open when this is built, as CreateJoystick sees to, because the destructor
// closes it.
class JoystickDevice final : public InputDevice {
public:
    JoystickDevice(std::shared_ptr<InputBackend> backend, int index)
        : InputDevice(DeviceKind::Joystick), m_backend(std::move(backend)), m_index(index) {}
    ~JoystickDevice() override { m_backend->CloseJoystick(m_index); }

    InputResult Poll() override
    {
        if (!m_acquired) return InputResult::NotAcquired;
        if (!m_backend->ReadJoystick(m_index, m_raw)) {
            // A lost joystick is no longer acquired, so InputLost is reported once and later calls
            // return NotAcquired until Acquire is called again.
            m_acquired = false;
            return InputResult::InputLost;
        }
        m_polled = true;
        return InputResult::Ok;
    }

    InputResult GetJoystickState(JoystickState& state) override
    {
        if (!m_acquired) return InputResult::NotAcquired;
        // Only a read before the first successful Poll polls for itself. After that the caller
        // must call Poll, or the same snapshot is converted again.
        if (!m_polled) {
            InputResult result = Poll();
            if (result != InputResult::Ok) return result;
        }
        state = JoystickState{};
        // The indexes follow the order of JoyAxis, as SetRange and SetDeadZone store by that
        // value: Rx is 3 and Slider0 is 6.
        state.x = MapAxis(0, m_raw.axes[0]);
        state.y = MapAxis(1, m_raw.axes[1]);
        state.z = MapAxis(2, m_raw.axes[2]);
        state.rx = MapAxis(3, m_raw.axes[3]);
        state.ry = MapAxis(4, m_raw.axes[4]);
        state.rz = MapAxis(5, m_raw.axes[5]);
        state.sliders[0] = MapAxis(6, m_raw.axes[6]);
        state.sliders[1] = MapAxis(7, m_raw.axes[7]);
        for (int i = 0; i < 4; ++i) state.pov[i] = PovFromHat(m_raw.hats[i]);
        for (int i = 0; i < 128; ++i) state.buttons[i] = m_raw.buttons[i] ? 0x80 : 0;
        return InputResult::Ok;
    }

    InputResult GetCapabilities(DeviceCaps& caps) override
    {
        caps = m_backend->JoystickCaps(m_index);
        return InputResult::Ok;
    }

    int ForceFeedbackAxisCount() override { return m_backend->ForceAxes(m_index); }

    ForceEffect* CreateConstantForce() override
    {
        if (m_backend->ForceAxes(m_index) <= 0) return nullptr;
        return new BackendForceEffect(m_backend, m_index);
    }

private:
    std::shared_ptr<InputBackend> m_backend;
    int m_index;
    RawJoystick m_raw;
    bool m_polled = false;
};

// Takes ownership of the backend and shares it with the mouse and joystick devices it makes. The
// backend is destroyed with its last holder, so the system may be released before its devices.
class BackendInputSystem final : public InputSystem {
public:
    explicit BackendInputSystem(InputBackend* backend) : m_backend(backend) {}

    InputDevice* CreateKeyboard() override { return new KeyboardDevice; }
    InputDevice* CreateMouse() override { return new MouseDevice(m_backend); }

    void EnumJoysticks(EnumCallback callback, void* user) override
    {
        int count = m_backend->JoystickCount();
        for (int i = 0; i < count; ++i) {
            JoystickInfo info = m_backend->Joystick(i);
            // Replaces whatever instance the backend gave, since CreateJoystick compares against
            // this form only.
            info.instance = InstanceGuid(i);
            if (!callback(info, user)) break;
        }
    }

    InputDevice* CreateJoystick(const Guid& instance) override
    {
        int count = m_backend->JoystickCount();
        for (int i = 0; i < count; ++i) {
            Guid candidate = InstanceGuid(i);
            if (std::memcmp(candidate.bytes, instance.bytes, sizeof(candidate.bytes)) != 0) continue;
            if (!m_backend->OpenJoystick(i)) return nullptr;
            return new JoystickDevice(m_backend, i);
        }
        return nullptr;
    }

private:
    std::shared_ptr<InputBackend> m_backend;
};

}  // namespace

InputSystem* MakeInputSystem(InputBackend* backend)
{
    if (!backend) return nullptr;
    return new BackendInputSystem(backend);
}

InputSystem* CreateInputSystem()
{
    // A script that drives the mouse or a controller is read first: it asks for the scripted devices.
    PrepareInputScript();
    // Decided before MakeSdlBackend is called, so a headless run does not create the SDL backend
    // at all.
    if (IsHeadless() || input::IsScriptedBackendForced()) return MakeInputSystem(MakeScriptedBackend());
    InputBackend* backend = MakeSdlBackend();
    // When SDL gives no backend the scripted one stands in, so the caller still gets a system.
    return MakeInputSystem(backend ? backend : MakeScriptedBackend());
}

}  // namespace plat
