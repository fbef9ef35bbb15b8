// The soldier's part of a conversation: the actor's line list plays line by line from the time the
// sequence started, each line with its sample at the soldier, its subtitle and its camera. The
// talking flags answer the conversation code's questions.
#include "Core/Clock.h"
#include "Core/Locale.h"
#include "media/camera/CameraManager.h"
#include "media/movie/ActorConv.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "shell/GameSystem.h"
#include "shell/screens/HUDMessages.h"

namespace gruntspeech {

constexpr float kSpeechRange = 4000.0f;

// The number of entries the list really holds.
int EntryCount(const CActorConv* lines)
{
    // The smaller of the declared count and the lines really held, so the loops over the list
    // cannot index past its end: a count of 5 over 3 held lines gives 3. A null list gives 0.
    if (lines == nullptr || lines->lineCount <= 0) return 0;
    const int held = static_cast<int>(lines->lines.size());
    return lines->lineCount < held ? lines->lineCount : held;
}

}  // namespace gruntspeech

// Refuses with 0 while a sequence is already flagged, so a running one keeps its list and its
// start time. The list is kept by pointer, not copied, and must outlive the sequence. A null list
// is accepted, and the next update ends the sequence.
int CHLOGrunt::StartSpeechSequence(const CActorConv* lines)
{
    if ((GruntFlags & GRUNTF_SPEECHSEQUENCE) != 0) return 0;
    GruntFlags |= GRUNTF_SPEECHSEQUENCE;
    GruntFlags &= ~GRUNTF_SPEECHENTRY;
    SpeechSequence = lines;
    SpeechStart = GameMilliseconds();
    return 1;
}

void CHLOGrunt::UpdateSpeechSequence()
{
    using namespace gruntspeech;
    if ((GruntFlags & GRUNTF_SPEECHSEQUENCE) == 0) return;
    const uint32_t now = GameMilliseconds();
    const int count = EntryCount(SpeechSequence);
    if ((GruntFlags & GRUNTF_SPEECHENTRY) != 0) {
        if (SpeechEntry >= 0 && SpeechEntry < count) {
            const ConversationLine& line = SpeechSequence->lines[static_cast<size_t>(SpeechEntry)];
            // Strictly later than the end, so a line released here also fails the end test in the
            // search below and cannot be picked again.
            if (now > SpeechStart + line.start + line.duration) GruntFlags &= ~GRUNTF_SPEECHENTRY;
        } else {
            GruntFlags &= ~GRUNTF_SPEECHENTRY;
        }
        if ((GruntFlags & GRUNTF_SPEECHENTRY) != 0) return;
    }
    bool pending = false;
    for (int i = 0; i < count; ++i) {
        const ConversationLine& line = SpeechSequence->lines[static_cast<size_t>(i)];
        const uint32_t begin = SpeechStart + line.start;
        const uint32_t end = begin + line.duration;
        // A line is begun only while now lies strictly between its begin and its end. With a
        // sequence started at 10000, a line with start 1000 and duration 500 begins at an update
        // from 11001 to 11499; if no update falls there, it is passed over unheard.
        if (end <= now) continue;
        pending = true;
        // The line still lies ahead, but pending is already set, so a gap between lines does not
        // end the sequence.
        if (begin >= now) continue;
        GruntFlags |= GRUNTF_SPEECHENTRY;
        SpeechEntry = i;
        FVEC3 position;
        GetPosition(&position);
        if (g_pSoundManager != nullptr) g_pSoundManager->PlaySample3D(line.sample, &position, kSpeechRange, SoundKey);
        if (g_pLocale != nullptr && g_pLocale->HasString(line.subtitle)) ShowHUDMessage(line.subtitle, 0.0f);
        if (line.camera != -1 && g_pCameraManager != nullptr) g_pCameraManager->SetActiveCamera(0, line.camera);
        ++SpeechLinesPlayed;
        break;
    }
    if (!pending) {
        SpeechSequence = nullptr;
        GruntFlags &= ~(GRUNTF_SPEECHSEQUENCE | GRUNTF_SPEECHENTRY);
    }
}

int CHLOGrunt::GetTalkingFlags(const CHLO* soldier)
{
    const CHLOGrunt* grunt = AsGrunt(soldier);
    return grunt != nullptr && (grunt->GruntFlags & (GRUNTF_SPEECHSEQUENCE | GRUNTF_SPEECHENTRY)) != 0 ? 1 : 0;
}

void CHLOGrunt::SetTalkingFlags(CHLO* soldier, int flags)
{
    CHLOGrunt* grunt = AsGrunt(soldier);
    if (grunt == nullptr) return;
    if (flags != 0) {
        // Only the flag is raised; no list or start time is set, and StartSpeechSequence refuses
        // while it stands.
        grunt->GruntFlags |= GRUNTF_SPEECHSEQUENCE;
        return;
    }
    // A stopped conversation leaves its line list behind.
    grunt->GruntFlags &= ~(GRUNTF_SPEECHSEQUENCE | GRUNTF_SPEECHENTRY);
    grunt->SpeechSequence = nullptr;
}

int CHLOGrunt::StartConversation(CHLO* soldier, const CActorConv* lines)
{
    CHLOGrunt* grunt = AsGrunt(soldier);
    return grunt != nullptr ? grunt->StartSpeechSequence(lines) : 0;
}
