// Builds and tears down the game's long-lived objects.
#pragma once

class CLinearBuffer;
class CLocale;

extern CLinearBuffer* g_pGlobalHeap;
extern CLocale* g_pLocale;

int initGameSystem();
void levelShutDown();
void gameShutDown();
// A cleared frame, presented while no stage draws one of its own.
void renderIdleFrame();
