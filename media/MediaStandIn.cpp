#include "media/MediaStandIn.h"

#include "Core/ServiceTrace.h"

void SetJointNames(int32_t count) {
    TraceStandInCall("media", "SetJointNames %d", count);
}

void CreateRuleSets() { TraceStandInCall("media", "CRuleSet::Create"); }
void DeleteRuleSets() { TraceStandInCall("media", "CRuleSet::Delete"); }
void CreateConversationManager() { TraceStandInCall("media", "CConversationManager::Create"); }
void DeleteConversationManager() { TraceStandInCall("media", "CConversationManager::Delete"); }
void ResetConversations() { TraceStandInCall("media", "CConversationManager::Reset"); }
void UpdateConversations() { TraceStandInCall("media", "CConversationManager::Update"); }
void UpdateCutScenes() { TraceStandInCall("media", "CEMovieManager::Update"); }

void UpdateSpeechQueues() { TraceStandInCall("media", "SpeechQueues::Update"); }
void ClearSpeechQueues() { TraceStandInCall("media", "SpeechQueues::Clear"); }
