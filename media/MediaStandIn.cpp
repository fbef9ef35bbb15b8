/*
 * Writes a trace entry for each cut-scene update, nothing more.
 */
#include "media/MediaStandIn.h"

#include "Core/ServiceTrace.h"

void UpdateCutScenes() { TraceStandInCall("media", "CEMovieManager::Update"); }
