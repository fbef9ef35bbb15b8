/*
 * Keeps the settings that keyboard, mouse and joystick devices share, and decides when a device
 * may be acquired. The data format comes first: Acquire refuses until the stored format matches
 * the device's kind, and the format cannot change while the device is acquired. SetRange and
 * SetDeadZone fill per-axis arrays, which MapAxis reads when raw joystick axes become a state
 * block. The state getters here just fail, so a device class overrides the one that suits its
 * kind.
 */
#include "platform/input/InputDevice.h"

#include <cmath>
#include <cstdlib>

namespace plat {

InputResult InputDevice::SetDataFormat(DataFormat format)
{
    if (m_acquired) return InputResult::Failed;
    m_format = format;
    m_formatSet = true;
    // A format of the wrong kind is stored all the same, so Acquire fails too until a matching one
    // is set.
    return FormatMatches() ? InputResult::Ok : InputResult::Failed;
}

InputResult InputDevice::SetCooperativeLevel(WindowHandle /*window*/, uint32_t flags)
{
    // Exactly one of each pair must be given.
    bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
    bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
    if (exclusive == nonExclusive || foreground == background) return InputResult::Failed;
    m_cooperative = flags;
    return InputResult::Ok;
}

bool InputDevice::FormatMatches() const
{
    if (!m_formatSet) return false;
    switch (m_kind) {
    case DeviceKind::Keyboard: return m_format == DataFormat::Keyboard;
    case DeviceKind::Mouse: return m_format == DataFormat::Mouse;
    case DeviceKind::Joystick: return m_format == DataFormat::Joystick;
    }
    return false;
}

InputResult InputDevice::Acquire()
{
    if (!FormatMatches()) return InputResult::Failed;
    m_acquired = true;
    return InputResult::Ok;
}

InputResult InputDevice::Unacquire()
{
    m_acquired = false;
    return InputResult::Ok;
}

InputResult InputDevice::SetRange(JoyAxis axis, int32_t minimum, int32_t maximum)
{
    if (m_kind != DeviceKind::Joystick || minimum >= maximum) return InputResult::Failed;
    for (int i = 0; i < kJoyAxisCount; ++i) {
        if (axis != JoyAxis::All && static_cast<int>(axis) != i) continue;
        m_rangeMin[i] = minimum;
        m_rangeMax[i] = maximum;
    }
    return InputResult::Ok;
}

InputResult InputDevice::SetDeadZone(JoyAxis axis, uint32_t deadZone)
{
    if (m_kind != DeviceKind::Joystick || deadZone > 10000) return InputResult::Failed;
    for (int i = 0; i < kJoyAxisCount; ++i) {
        if (axis != JoyAxis::All && static_cast<int>(axis) != i) continue;
        m_deadZone[i] = deadZone;
    }
    return InputResult::Ok;
}

int32_t InputDevice::MapAxis(int axis, int32_t raw) const
{
    if (axis < 0 || axis >= kJoyAxisCount) return 0;
    // The negative side reaches one step further than the positive, so each has its own divisor
    // and both ends give exactly 1 in size.
    double deflection = raw < 0 ? raw / 32768.0 : raw / 32767.0;
    double deadZone = m_deadZone[axis] / 10000.0;
    double magnitude = std::fabs(deflection);
    double travel = 0.0;
    // A full dead zone (10000) would divide by zero, so it leaves travel at 0 and the axis at its
    // centre. With dead zone 1000 and range -1000..1000, raw 16384 is a deflection of 0.5, travel
    // 0.4 / 0.9 = 0.444 and a result of 444.
    if (magnitude > deadZone && deadZone < 1.0) travel = (magnitude - deadZone) / (1.0 - deadZone);
    if (travel > 1.0) travel = 1.0;
    double low = m_rangeMin[axis], high = m_rangeMax[axis];
    double centre = (low + high) / 2.0;
    double half = (high - low) / 2.0;
    double value = centre + (deflection < 0 ? -travel : travel) * half;
    return static_cast<int32_t>(std::lround(value));
}

InputResult InputDevice::GetMouseState(MouseState& /*state*/) { return InputResult::Failed; }

InputResult InputDevice::GetJoystickState(JoystickState& /*state*/) { return InputResult::Failed; }

InputResult InputDevice::GetCapabilities(DeviceCaps& caps)
{
    caps = DeviceCaps{};
    caps.flags = DIDC_ATTACHED;
    return InputResult::Ok;
}

}  // namespace plat
