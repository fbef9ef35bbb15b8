// The animation-slot row: a level binds an animation file to a named slot of the table the units'
// movement states play from. The loading bar and the kept-animations shortcut are the resource
// list's.
#include "player/script/ScriptRows.h"

#include "player/AnimSlots.h"

int32_t script::AnimLoadToSlot(const char* slotName, const char* fileName) { return BindAnimToSlot(slotName, fileName); }
