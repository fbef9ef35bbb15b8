#include "media/MediaStandIn.h"

#include "Core/ServiceTrace.h"

namespace {

void traceMediaCall(const char* operation) {
    RegisterStandIn("media");
    ServiceTrace("%s", operation);
}

}  // namespace

void SetJointNames(int32_t count) {
    RegisterStandIn("media");
    ServiceTrace("SetJointNames %d", count);
}

void CreateRuleSets() { traceMediaCall("CRuleSet::Create"); }
void DeleteRuleSets() { traceMediaCall("CRuleSet::Delete"); }
void CreateConversationManager() { traceMediaCall("CConversationManager::Create"); }
void DeleteConversationManager() { traceMediaCall("CConversationManager::Delete"); }
void ResetConversations() { traceMediaCall("CConversationManager::Reset"); }
void UpdateConversations() { traceMediaCall("CConversationManager::Update"); }
void UpdateCutScenes() { traceMediaCall("CEMovieManager::Update"); }
void UpdateCameraManager() { traceMediaCall("CCameraManager::Update"); }

void GetViewportCamera(int32_t, FVEC3* position, FVEC3* angles) {
    RegisterStandIn("media");
    if (position) *position = FVEC3{0.0f, 0.0f, 0.0f};
    if (angles) *angles = FVEC3{0.0f, 0.0f, 0.0f};
}

void UpdateSpeechQueues() { traceMediaCall("SpeechQueues::Update"); }
void ClearSpeechQueues() { traceMediaCall("SpeechQueues::Clear"); }
