// The world's part of the game state: instance ids (their name hashes), the damageable list in
// instance-list order, an instance's health, and breaking an instance again on load. The game
// state reaches them through CGameLinks, whose defaults answer from the current environment.
#pragma once

#include <cstdint>

class CEnvInstance;
struct DamageableInfo;

uint32_t EnvInstanceId(const CEnvInstance* instance);
CEnvInstance* EnvFindInstanceById(uint32_t id);
int32_t EnvDamageableCount();
bool EnvGetDamageable(int32_t index, DamageableInfo& info);
void EnvSetInstanceHealth(CEnvInstance* instance, float health);
// Disabled, detached from its parent and its light switched off.
void EnvBreakInstance(CEnvInstance* instance);
