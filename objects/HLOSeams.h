// Where the game objects answer the subsystems below them: the world's and the game state's links,
// the physics' owner questions, the cut-scenes' object queries and the switches' door handler are
// installed at start-up and removed at shut-down; the animation's event hook and the names and
// sides the shell asks for are answered here.
#pragma once

#include <cstdint>

class CAnimInstance;
class CHLO;
struct AnimEvent;

void InstallHLOSeams();
void RemoveHLOSeams();

// The animation event handler the level start installs in every loaded animation: hands the event
// to the instance's owning object (its animation-event operation) when it has one.
void AnimEventToOwner(AnimEvent* event, CAnimInstance* instance);
// The object's side byte; -1 for no object.
int32_t HLOSide(const CHLO* unit);
// The object's script name for reports and the animation's names; null when it has none.
const char* HLOName(const CHLO* object);
