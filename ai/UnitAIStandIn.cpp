/*
 * Writes a requested movement mode to the trace, then stores it straight in MoveMode through
 * SetMovementMode.
 */
#include "ai/UnitAIStandIn.h"

#include "Core/DebugMessage.h"
#include "Core/ServiceTrace.h"
#include "objects/Unit.h"

void CHLOUnit::RequestMovementMode(int32_t mode)
{
    TraceStandInCall("ai", "CHLOUnit::RequestMovementMode unit %d %d", ID, mode);
    SetMovementMode(mode);
}

void CHLOUnit::SetMovementMode(int32_t mode) { MoveMode = mode; }
