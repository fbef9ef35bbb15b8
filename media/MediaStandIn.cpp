#include "media/MediaStandIn.h"

#include "Core/ServiceTrace.h"

void SetJointNames(int32_t count) {
    TraceStandInCall("media", "SetJointNames %d", count);
}

void CreateRuleSets() { TraceStandInCall("media", "CRuleSet::Create"); }
void DeleteRuleSets() { TraceStandInCall("media", "CRuleSet::Delete"); }
void UpdateCutScenes() { TraceStandInCall("media", "CEMovieManager::Update"); }
void UpdateCameraManager() { TraceStandInCall("media", "CCameraManager::Update"); }

void GetViewportCamera(int32_t, FVEC3* position, FVEC3* angles) {
    RegisterStandIn("media");
    if (position) *position = FVEC3{0.0f, 0.0f, 0.0f};
    if (angles) *angles = FVEC3{0.0f, 0.0f, 0.0f};
}
