/*
 * Runs one animation layer: a start sets frame, flags and loop count, AdvanceBy moves the frame,
 * and FireEvents calls the events the frame has reached. While a blend runs, frame holds its
 * weight and targetFrame the frame to take up afterwards, so code that reads frame must check the
 * blending flag first. A start or a wrap re-arms the event cursor. The remap table stands apart:
 * BuildRemap fills it by name hash, and Play leaves it as it is.
 */
#include "media/anim/AnimData.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimManager.h"
#include "world/EnvObject.h"

#include <algorithm>
#include <cmath>

namespace animdata {

// Tracks beyond this cannot be named by a byte entry (255 means none).
constexpr int kMaxTracks = 255;

// Hashed at the first call and then kept. Save writes it first and Load compares it, so with
// another text here, records already saved would load as empty layers.
uint32_t SaveTag() {
    static const uint32_t tag = CalcHash("ANIMDATA_SAVE");
    return tag;
}

}  // namespace animdata

void CAnimData::Free() {
    remap.clear();
    // clear alone keeps the capacity; this asks for the memory back.
    remap.shrink_to_fit();
}

void CAnimData::CreateRemapTable(int count) {
    MEM_OWNER("AnimData", "CAnimData::CreateRemapTable");
    remap.assign(static_cast<size_t>(std::max(count, 0)), kNoTrack);
    // Entries 0 to 254 map to themselves; from 255 on they hold kNoTrack, as a byte can name no
    // higher track.
    for (size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<uint8_t>(std::min<size_t>(i, kNoTrack));
}

void CAnimData::BuildRemap(const CEnvObject* object, int boneCount, const CAnim* animation) {
    if (static_cast<int>(remap.size()) != boneCount) CreateRemapTable(boneCount);
    // Emptied before the early returns, so that a null animation or one without tracks leaves no
    // node driven by an old track.
    std::fill(remap.begin(), remap.end(), kNoTrack);
    if (animation == nullptr || object == nullptr) return;
    const int tracks = std::min(animation->trackCount, animdata::kMaxTracks);
    if (animation->trackCount > animdata::kMaxTracks) {
        DebugMessage("Animation 0x%X has %d tracks; only the first %d drive nodes", animation->nameHash,
                     animation->trackCount, animdata::kMaxTracks);
    }
    if (tracks <= 0) return;
    // The search for each node begins just after the last match, so tracks stored in node order
    // are found at the first try.
    int start = 0;
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        const int index = node->nodeIndex;
        if (index < 0 || index >= static_cast<int>(remap.size())) continue;
        int found = -1;
        for (int i = start; i < tracks && found < 0; ++i) {
            if (animation->tracks[static_cast<size_t>(i)].nameHash == node->nodeHash) found = i;
        }
        // The part before start, so that tracks in another order are still found.
        for (int i = 0; i < start && found < 0; ++i) {
            if (animation->tracks[static_cast<size_t>(i)].nameHash == node->nodeHash) found = i;
        }
        if (found >= 0) {
            remap[static_cast<size_t>(index)] = static_cast<uint8_t>(found);
            // Wraps to the front after the last track: with 5 tracks, a match at 4 gives 0.
            start = (found + 1) % tracks;
        }
    }
}

int CAnimData::GetTrack(int nodeIndex) const {
    if (nodeIndex < 0 || nodeIndex >= static_cast<int>(remap.size())) return kNoTrack;
    return remap[static_cast<size_t>(nodeIndex)];
}

int CAnimData::Play(CAnimInstance* /*instance*/, CAnim* animation, int32_t loopCount, int blend, float rate) {
    if (animation != nullptr) {
        flags &= static_cast<uint8_t>(~ANIMDATA_PASSEND);
        anim = animation;
        speed = animation->frameRate;
        targetFrame = 0.0f;
        frame = 0.0f;
        if (blend != 0) flags |= ANIMDATA_BLENDING;
        else flags &= static_cast<uint8_t>(~ANIMDATA_BLENDING);
        flags &= static_cast<uint8_t>(~ANIMDATA_FADING);
        flags |= ANIMDATA_PLAYING;
    } else {
        // No new animation: with blend 1 the layer stays playing without one while the weight runs
        // from 0 to 1, and AdvanceBy then stops it. With blend 0 it stops at once.
        if (blend == 1) {
            targetFrame = 0.0f;
            frame = 0.0f;
            flags |= ANIMDATA_PLAYING;
        } else {
            flags &= static_cast<uint8_t>(~ANIMDATA_PLAYING);
        }
        anim = nullptr;
        if (blend != 0) flags |= ANIMDATA_BLENDING | ANIMDATA_FADING;
        else flags &= static_cast<uint8_t>(~(ANIMDATA_BLENDING | ANIMDATA_FADING));
    }
    // Weight per second: a rate of 4 completes the blend in a quarter of a second.
    blendRate = rate;
    loops = loopCount;
    ResetEvents();
    return 1;
}

int CAnimData::PlayFrom(CAnimInstance* instance, CAnim* animation, int32_t loopCount, float startOffset, int blend,
                        float rate) {
    if (animation == nullptr) return Play(instance, nullptr, loopCount, blend, rate);
    // The start frame wraps into the new animation's length (a remainder, so that any offset
    // takes one step).
    float start = std::floor(startOffset + frame);
    const float length = static_cast<float>(animation->frameCount);
    if (length > 0.0f && start >= length) start = std::fmod(start, length);
    flags &= static_cast<uint8_t>(~ANIMDATA_PASSEND);
    anim = animation;
    speed = animation->frameRate;
    // Frame 12.6 with offset 10 gives 22, which in a 20-frame animation wraps to 2. A blend takes
    // this frame up when its weight reaches 1.
    targetFrame = start;
    frame = 0.0f;
    if (blend != 0) flags |= ANIMDATA_BLENDING;
    else flags &= static_cast<uint8_t>(~ANIMDATA_BLENDING);
    flags &= static_cast<uint8_t>(~ANIMDATA_FADING);
    flags |= ANIMDATA_PLAYING;
    loops = loopCount;
    blendRate = rate;
    ResetEvents();
    return 1;
}

int CAnimData::Advance(int& changed) { return AdvanceBy(GameFrameTime(), changed); }

int CAnimData::AdvanceBy(float dt, int& changed) {
    // Cleared first, so that a stopped, blending or held layer reports no movement for this step.
    frameDelta = 0.0f;
    if (!IsPlaying()) return 0;
    const float before = frame;
    if (IsBlending()) {
        frame += dt * blendRate;
        if (frame >= 1.0f) {
            // The weight is full, so frame becomes a frame number again. The step then goes on
            // below with the whole dt: weight 0.9 at rate 4 and dt 0.05 reaches 1.1, and at speed
            // 30 the frame ends 1.5 past the target.
            frame = targetFrame;
            flags &= static_cast<uint8_t>(~(ANIMDATA_BLENDING | ANIMDATA_FADING));
            // A fade-out has no animation to go on with, so the layer ends here.
            if (anim == nullptr) {
                changed = 1;
                flags &= static_cast<uint8_t>(~ANIMDATA_PLAYING);
                return 0;
            }
        }
    }
    const int32_t frames = anim != nullptr ? anim->frameCount : 0;
    const float length = static_cast<float>(frames);
    if (!IsBlending() && loops != kAnimLoopHold) {
        // Too short to move through: the frame is pinned to 0. An endless layer keeps playing and
        // raises the pass-end flag at each step.
        if (frames < 2) {
            frame = 0.0f;
            changed = 1;
            if (loops == kAnimLoopForever) flags |= ANIMDATA_PASSEND;
            else flags &= static_cast<uint8_t>(~ANIMDATA_PLAYING);
        } else {
            frameDelta = dt * speed;
            frame += frameDelta;
        }
    }
    if (loops != kAnimLoopHold && !IsBlending() && frame >= length - 1.0f) {
        if (loops != kAnimLoopForever) {
            --loops;
            // A count of 0 plays one pass: at 20 frames, reaching 19 makes the count -1, and the
            // layer stops on frame 19 with the count back at 0.
            if (loops < 0) {
                frame = std::max(0.0f, length - 1.0f);
                changed = 1;
                flags &= static_cast<uint8_t>(~ANIMDATA_PLAYING);
                loops = 0;
                return 0;
            }
        }
        if (frames > 1) {
            flags |= ANIMDATA_PASSEND;
            // From length - 1 up to length the pass-end flag is raised but the frame runs on. It
            // wraps only at length, keeping the excess: 20.5 of 20 becomes 0.5, and the events are
            // armed again.
            if (frame >= length) {
                frame = std::fmod(frame, length);
                ResetEvents();
            }
        }
    }
    if (frame != before) changed = 1;
    return 1;
}

// The cursor goes back to the head of the animation's list, or to null without an animation.
void CAnimData::ResetEvents() { nextEvent = anim != nullptr ? anim->events : nullptr; }

void CAnimData::FireEvents(CAnimInstance* instance) {
    if (!IsPlaying() || anim == nullptr) return;
    // A rate of 0 would make every event due at once; such an animation is timed by frames.
    const float now = (anim->eventsInSeconds != 0 && speed > 0.0f) ? frame / speed : frame;
    // While a movie runs the game's switch holds the events back; the cursor still moves on, so
    // that the steps passed during the movie do not all sound at its end.
    while (nextEvent != nullptr && now >= nextEvent->time) {
        if (nextEvent->callback != nullptr && g_AnimEventsEnabled != 0) nextEvent->callback(nextEvent, instance);
        nextEvent = nextEvent->next;
    }
    // The cursor has run out and time has gone back, as when an owner sets a held layer from frame
    // 18 to 3. The events are armed again, but first tested at the next call.
    if (nextEvent == nullptr && now < prevEventTime) nextEvent = anim->events;
    prevEventTime = now;
}

size_t CAnimData::Save(ByteWriter& out) const {
    out.U32(animdata::SaveTag());
    if (anim == nullptr) {
        // The zeros keep the record at 40 bytes, and Load takes the zero hash as no animation. A
        // layer that is fading out is therefore saved as a stopped one.
        out.Zeros(kAnimDataSaveBytes - 4);
        return out.Position();
    }
    out.U32(anim->nameHash);
    out.F32(speed);
    out.F32(targetFrame);
    out.F32(frame);
    out.F32(frameDelta);
    out.I32(loops);
    out.F32(blendRate);
    out.F32(prevEventTime);
    out.U8(flags);
    // Pads the flag byte: nine 4-byte fields, one byte and these three make 40.
    out.Zeros(3);
    return out.Position();
}

size_t CAnimData::Load(ByteReader& in) {
    const size_t start = in.Position();
    const uint32_t tag = in.U32();
    const uint32_t hash = in.U32();
    const float savedSpeed = in.F32();
    const float savedTarget = in.F32();
    const float savedFrame = in.F32();
    const float savedDelta = in.F32();
    const int32_t savedLoops = in.I32();
    const float savedRate = in.F32();
    const float savedEventTime = in.F32();
    const uint8_t savedFlags = in.U8();
    // Moves past the whole record even when the tag is wrong, so that the next reader starts at
    // its own data, but not beyond the end of the input.
    in.Seek(std::min(start + kAnimDataSaveBytes, in.Size()));
    // The next event is not saved; the layer re-arms its events when the animation next wraps.
    nextEvent = nullptr;
    const bool tagged = tag == animdata::SaveTag() && in.Ok();
    if (!tagged) DebugMessage("Animation layer save record has the wrong tag 0x%X", tag);
    anim = (tagged && hash != 0 && g_pAnimManager != nullptr) ? g_pAnimManager->FindAnim(hash) : nullptr;
    // A wrong tag or a record without an animation resets the layer, so that no value from before
    // the load remains in these fields.
    if (!tagged || hash == 0) {
        speed = targetFrame = frame = frameDelta = blendRate = prevEventTime = 0.0f;
        loops = 0;
        flags = 0;
        return in.Position();
    }
    speed = savedSpeed;
    targetFrame = savedTarget;
    frame = savedFrame;
    frameDelta = savedDelta;
    loops = savedLoops;
    blendRate = savedRate;
    prevEventTime = savedEventTime;
    flags = savedFlags;
    return in.Position();
}
