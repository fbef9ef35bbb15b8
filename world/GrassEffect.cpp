#include "world/GrassEffect.h"

void GrassEffectCallback(_RENDERINFO* /*info*/, CEnvInstance* /*instance*/) {}
