// The callbacks the level start gives the other subsystems: the animation manager's instance
// names (the router's link filter is the doors', objects/DoorTables.h).
#pragma once

#include <cstdint>

class CEnvInstance;

// The name an animated instance is reported by: its game object's own name when the object
// gives one, else the instance's name. The text lives in one buffer that the next call
// overwrites.
const char* instanceNameCallback(const CEnvInstance* instance);
