// The callbacks the level start gives the other subsystems: the router's link filter and the
// animation manager's instance names.
#pragma once

#include <cstdint>

class CEnvInstance;

// 0 when the link between the two route markers is blocked: the link-object table names the pair
// (in either order) with an object that has the flag 0x20 or is being held; 1 otherwise (no
// entry, or an entry without an object). Entries past the table's bound are never read.
int32_t routeLinkFilter(int32_t markerA, int32_t markerB);

// The name an animated instance is reported by: its game object's own name when the object
// gives one, else the instance's name. The text lives in one buffer that the next call
// overwrites.
const char* instanceNameCallback(const CEnvInstance* instance);
