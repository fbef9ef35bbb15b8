/*
 * Runs transitions between poses and writes the resulting matrix into override entries. SetTarget
 * comes first, then SetKeyTrack, which binds nodes to entries, then Restart, which queues the
 * first key. Update applies a key once it is due, which copies the current pose as the start and
 * the key's pose as the target, and WriteMatrix eases between them. The completed flag stops
 * further writing until a new target, key or restart clears it. Players without the animated state
 * skip the easing and write their current values.
 */
#include "media/anim/TmTrackPlayer.h"

#include "Core/DebugMessage.h"
#include "Core/Matrix.h"
#include "Core/RandomTables.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/NodeOverrideList.h"
#include "media/anim/TmKeyAnim.h"

namespace tmtrackplayer {

const FQUAT kRestRotation{};
const FVEC3 kRestPosition{};
const FVEC3 kRestScale{1.0f, 1.0f, 1.0f};

FVEC3 Blend(const FVEC3& from, const FVEC3& to, float t) {
    return FVEC3{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
}

// Passes over keys flagged as skipped; null when none is left.
CTmKey* FirstPlayableKey(CTmKey* key) {
    while (key != nullptr && (key->flags & TMKEY_SKIPPED) != 0) key = key->next;
    return key;
}

}  // namespace tmtrackplayer

CTmTrackPlayer::CTmTrackPlayer() { TmDefaultEnvelope(envelope); }

void CTmTrackPlayer::SetTarget(CAnimInstance* instanceValue, CNodeOverrideList* overridesValue) {
    instance = instanceValue;
    overrides = overridesValue;
    // This applies even when the list is null, so a null list is handed to the instance as well.
    if (instance != nullptr) instance->SetOverrideMatrices(overrides);
}

void CTmTrackPlayer::SetInfluenceCount(int n) {
    influenceCount = n < 0 ? 0 : (n > kMaxInfluences ? kMaxInfluences : n);
}

void CTmTrackPlayer::SetInfluence(int i, int listIndex, uint32_t nodeHash) {
    if (i < 0 || i >= kMaxInfluences) return;
    listIndices[i] = listIndex;
    nodeHashes[i] = nodeHash;
}

// Binding alone plays nothing: both key pointers are cleared, and it takes a Restart to queue the
// first key. A disabled track is stored, but state, delays and node bindings stay as they were.
void CTmTrackPlayer::SetKeyTrack(CTmKeyTrack* trackValue) {
    track = trackValue;
    currentKey = nullptr;
    nextKey = nullptr;
    if (track == nullptr || (track->flags & TMTRACK_DISABLED) != 0) return;
    // The track's flags become the state, which carries the repeat bit over, as it is 0x1 in both.
    // The animated bit is kept from the player, since the way it was added decides that.
    state = (track->flags & ~TMSTATE_ANIMATED) | (state & TMSTATE_ANIMATED);
    delayMin = track->delayMin;
    delayMax = track->delayMax;
    int bound = 0;
    const int wanted = track->influenceCount < kMaxInfluences ? track->influenceCount : kMaxInfluences;
    // Without an override list nothing is bound and the influence count ends at 0, which is why
    // SetTarget has to come earlier.
    for (int i = 0; i < wanted && overrides != nullptr; ++i) {
        const uint32_t nodeHash = track->influences[i];
        // A node already in the list keeps its entry, so binding again does not fill the list.
        int index = -1;
        for (int e = 0; e < overrides->count && e < CNodeOverrideList::kMaxEntries; ++e) {
            if (overrides->entries[e].nodeHash == nodeHash) index = e;
        }
        if (index < 0) index = overrides->Add();
        if (index < 0) {
            DebugMessage("Key track 0x%X: no override entry left for node 0x%X", track->nameHash, nodeHash);
            break;
        }
        overrides->entries[index].nodeHash = nodeHash;
        // Bindings are packed from slot 0, so influenceCount covers just the nodes that got an
        // entry.
        SetInfluence(bound++, index, nodeHash);
    }
    influenceCount = bound;
}

// The transition starts from the pose reached so far, so a new target that arrives in mid-movement
// causes no jump.
void CTmTrackPlayer::SetRotationTarget(const FQUAT& rotation) {
    fromRotation = curRotation;
    toRotation = rotation;
    flags = (flags | TMPLAY_ROTATION) & ~TMPLAY_COMPLETED;
}

void CTmTrackPlayer::SetPositionTarget(const FVEC3& position) {
    fromPosition = curPosition;
    // Conversion depends on the axis bits in flags at this moment, so these must be set before the
    // target.
    toPosition = TmConvertAxes(position, flags);
    flags = (flags | TMPLAY_POSITION) & ~TMPLAY_COMPLETED;
}

void CTmTrackPlayer::SetScaleTarget(const FVEC3& scaleValue) {
    fromScale = curScale;
    toScale = TmConvertAxes(scaleValue, flags);
    flags = (flags | TMPLAY_SCALE) & ~TMPLAY_COMPLETED;
}

void CTmTrackPlayer::SetRotation(const FVEC3& angles, int convert) {
    QuaternionFromAngles(curRotation, convert != 0 ? TmConvertAxes(angles, flags) : angles);
    flags |= TMPLAY_ROTATION;
}

void CTmTrackPlayer::Stop(int finish) {
    // With both key pointers null, Update neither applies a key nor finishes or repeats the track.
    currentKey = nullptr;
    nextKey = nullptr;
    if (finish != 0) {
        flags |= TMPLAY_COMPLETED;
        state |= TMSTATE_FINISHED;
    }
}

void CTmTrackPlayer::Reset(uint32_t clock, float durationValue) {
    using namespace tmtrackplayer;
    Stop(0);
    duration = durationValue;
    envelope.SetFadeInEnd(1.0f);
    envelope.SetFadeOutStart(1.0f);
    envelope.SetFadeInEase(0.2f, 0.2f);
    envelope.SetFadeOutEase(1.0f, 0.0f);
    flags &= ~0x8u;
    // The rest values are targeted as they are: the axis conversion would turn the rest scale.
    fromRotation = curRotation;
    toRotation = kRestRotation;
    fromPosition = curPosition;
    toPosition = kRestPosition;
    fromScale = curScale;
    toScale = kRestScale;
    // Marking all three channels as set makes StartTransition keep these targets and only start
    // the clock.
    flags |= TMPLAY_ROTATION | TMPLAY_POSITION | TMPLAY_SCALE;
    StartTransition(clock);
    state &= ~TMSTATE_FINISHED;
}

// Channels without a target are sent to rest from where they are, so each of the three takes part
// in the transition.
void CTmTrackPlayer::StartTransition(uint32_t clock) {
    using namespace tmtrackplayer;
    if ((flags & TMPLAY_ROTATION) == 0) SetRotationTarget(kRestRotation);
    if ((flags & TMPLAY_POSITION) == 0) {
        fromPosition = curPosition;
        toPosition = kRestPosition;
        flags |= TMPLAY_POSITION;
    }
    if ((flags & TMPLAY_SCALE) == 0) {
        fromScale = curScale;
        toScale = kRestScale;
        flags |= TMPLAY_SCALE;
    }
    flags &= ~TMPLAY_COMPLETED;
    transitionStart = TmSeconds(clock);
}

void CTmTrackPlayer::Restart(uint32_t clock) { RestartAt(TmSeconds(clock)); }

// Key start times count from trackStart. The current pose goes to rest at once, and the first
// playable key waits in nextKey for Update.
void CTmTrackPlayer::RestartAt(float now) {
    ToRest();
    trackStart = now;
    nextKey = track != nullptr ? tmtrackplayer::FirstPlayableKey(track->firstKey) : nullptr;
}

void CTmTrackPlayer::ToRest() {
    using namespace tmtrackplayer;
    curRotation = fromRotation = kRestRotation;
    curPosition = fromPosition = kRestPosition;
    curScale = fromScale = kRestScale;
    currentKey = nullptr;
    flags &= ~TMPLAY_COMPLETED;
    state &= ~TMSTATE_FINISHED;
}

void CTmTrackPlayer::ApplyKey(CTmKey* key, float now) {
    // Flags are replaced, not merged, so a channel the key does not name drops out of the matrix.
    // This must come before the target calls, which add the channel bits and read the axis bits.
    flags = key->flags & TMKEY_AXIS_BITS;
    envelope = key->envelope;
    duration = key->duration;
    if ((key->flags & TMKEY_RESTART) != 0) flags |= TMPLAY_HOLD;
    if ((key->flags & TMKEY_ROTATION) != 0) SetRotationTarget(key->rotation);
    if ((key->flags & TMKEY_POSITION) != 0) SetPositionTarget(key->position);
    if ((key->flags & TMKEY_SCALE) != 0) SetScaleTarget(key->scale);
    flags &= ~TMPLAY_COMPLETED;
    // The transition starts at the present time even if the key was due earlier, so a late update
    // does not skip its beginning.
    transitionStart = now;
    currentKey = key;
    nextKey = tmtrackplayer::FirstPlayableKey(key->next);
}

void CTmTrackPlayer::Update(uint32_t clock) {
    const float now = TmSeconds(clock);
    if (track != nullptr && (track->flags & TMTRACK_DISABLED) == 0) {
        // At most one key is applied per update. With trackStart at 10 and a startTime of 1.5, the
        // key is applied at the first update at or after 11.5 seconds.
        if (nextKey != nullptr && now - trackStart >= nextKey->startTime) ApplyKey(nextKey, now);
        if (nextKey == nullptr && currentKey != nullptr) {
            // Finished means holding the last transition, so not while it still moves.
            if ((flags & TMPLAY_COMPLETED) != 0 && (state & TMSTATE_REPEAT) != 0) {
                RestartAt(now);
                // Moving the start into the future holds back every key of the next round. After a
                // restart at 10 with a delay of 2, a key at 0.5 is due at 12.5. A negative
                // delayMin means no delay.
                if (delayMin >= 0.0f) trackStart += RandFloatRange(delayMin, delayMax);
            } else if ((flags & TMPLAY_COMPLETED) != 0) {
                state |= TMSTATE_FINISHED;
            }
        }
    }
    // Completed players are skipped, and their entries keep the last matrix written.
    if (overrides != nullptr && (flags & TMPLAY_COMPLETED) == 0) WriteMatrix(now);
}

void CTmTrackPlayer::WriteMatrix(float now) {
    using namespace tmtrackplayer;
    _MATRIX matrix;
    matrix.Identity();
    if ((state & TMSTATE_ANIMATED) != 0) {
        // A duration of 0 or less completes the transition at once rather than dividing by it.
        float u = duration > 0.0f ? (now - transitionStart) / duration : 2.0f;
        if (u > 1.0f) {
            // A holding key begins again from rest when its time is over, so it never sets the
            // completed flag and runs until another key or a stop.
            if ((flags & TMPLAY_HOLD) != 0) {
                transitionStart = now;
                fromRotation = kRestRotation;
                fromPosition = kRestPosition;
                fromScale = kRestScale;
                u = 0.0f;
            } else {
                u = 1.0f;
                // The flag is set in the same call that writes the final pose, so that pose still
                // reaches the entries.
                flags |= TMPLAY_COMPLETED;
            }
        }
        const float eased = envelope.GetValue(u);
        // At u = 0 the previous value belongs to an earlier pass, so comparing with it would
        // wrongly show a fall; the change is taken as 0 instead.
        const float change = u > 0.0f ? eased - lastEased : 0.0f;
        lastEased = eased;
        // A falling value (and the end of the transition) eases between rest and the target.
        const bool fromRest = change < 0.0f || u >= 1.0f;
        if ((flags & TMPLAY_ROTATION) != 0) {
            QuaternionSlerp(fromRest ? kRestRotation : fromRotation, toRotation, eased, curRotation);
            matrix.FromQuaternion(curRotation);
        }
        if ((flags & TMPLAY_POSITION) != 0) {
            curPosition = Blend(fromRest ? kRestPosition : fromPosition, toPosition, eased);
            matrix.SetTranslation(curPosition);
        }
        if ((flags & TMPLAY_SCALE) != 0) {
            curScale = Blend(fromRest ? kRestScale : fromScale, toScale, eased);
            matrix.ScaleByVector(curScale);
        }
    } else {
        if ((flags & TMPLAY_ROTATION) != 0) matrix.FromQuaternion(curRotation);
        if ((flags & TMPLAY_POSITION) != 0) matrix.SetTranslation(curPosition);
        if ((flags & TMPLAY_SCALE) != 0) matrix.ScaleByVector(curScale);
    }
    for (int i = 0; i < influenceCount && i < kMaxInfluences; ++i) {
        const int index = listIndices[i];
        // An index outside the list skips just that node, and the other one is still written.
        if (index < 0 || index >= CNodeOverrideList::kMaxEntries) continue;
        CNodeOverride& entry = overrides->entries[index];
        entry.matrix = matrix;
        entry.nodeHash = nodeHashes[i];
        entry.active = 1;
    }
}
