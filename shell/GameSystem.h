// Builds and tears down the game's long-lived objects.
#pragma once

class CLinearBuffer;

extern CLinearBuffer* g_pGlobalHeap;

int initGameSystem();
void levelShutDown();
void gameShutDown();
