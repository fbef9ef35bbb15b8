// Clock and sky rows that are built, and the rows that do nothing.
#include "player/script/ScriptRows.h"

#include "Core/Clock.h"
#include "shell/GameLinks.h"

uint32_t script::Milliseconds(float ms) { return WholeMilliseconds(ms); }

void script::ScriptNop() {}
void script::ScriptNopAny(...) {}
int32_t script::ScriptReturnZero() { return 0; }

void script::SkySetTimeOfDay(float hours) { GameLinks().SetTimeOfDay(hours); }
void script::SkySetTimeRate(float rate) { GameLinks().SetTimeRate(rate); }

void script::ClockSetTimeScale(float scale) {
    if (g_pGameClock) g_pGameClock->SetTimeScale(scale);
}
