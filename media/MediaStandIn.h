// Stand-in for the media subsystem's managers that the shell's flows call and that do not exist
// yet (cut-scenes, conversations, rule sets, speech queues, the bone-name table), until
// the media issues write them. Each call is written to the service trace.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

void SetJointNames(int32_t count);
void CreateRuleSets();
void DeleteRuleSets();
void CreateConversationManager();
void DeleteConversationManager();
void ResetConversations();
void UpdateConversations();
void UpdateCutScenes();
void UpdateSpeechQueues();
void ClearSpeechQueues();
