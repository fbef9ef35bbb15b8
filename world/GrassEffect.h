// The grass effect's render callback: the render-effects file installs it on swaying instances,
// and every draw it bends the grass by the instance's sway record. The shrubs' sway motions
// share its two steps.
#pragma once

#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "render/ShaderWavingDraw.h"

struct _RENDERINFO;
class CEnvInstance;

// The sway record a grass instance carries as its render info's effect parameters is the one the
// waving draw reads (its output is the bend sent to the shader).
using GrassSway = SwayRecord;

// The bend of a sway at the phase (degrees): a = pi sin(phase) brought into 0..2 pi, then
// sin(a) x amplitude x 0.1, the factor the axis is scaled by.
float SwayBend(float phaseDegrees, float amplitude);
// The phase moved on by seconds x rate, less 360 once when it reaches 360.
float AdvanceSwayPhase(float phaseDegrees, float rate, float seconds);

// Writes the bend into the record's output, then advances its phase by the game clock.
void GrassEffectCallback(_RENDERINFO* info, CEnvInstance* instance);
// The same on a record, with the seconds given.
void StepGrassSway(GrassSway& sway, float seconds);
