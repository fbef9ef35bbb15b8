/*
 * Turns the image of a key animation file into linked lists of tracks and keys. Read loads the
 * file and names the animation, and ReadImage walks the blocks in file order, checking the counts
 * against the bytes left before it allocates or loops by them. The animation owns its tracks, and
 * each track owns its keys and its influence array. After a failed read, tracks read so far may
 * still be in the list, so a result of 0 means the content must not be used.
 */
#include "media/anim/TmKeyAnim.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"

#include <cmath>

namespace tmkeyanim {

// ReadImage uses this to keep NaN and infinity out of delays and key values, where they would
// spread into times and matrices.
bool AllFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

}  // namespace tmkeyanim

// Negation comes before reordering, so the negation flags refer to the input axes. With
// TMKEY_NEGATE_XZ and TMKEY_AXIS_XZY, (1, 2, 3) becomes (-1, 2, -3) and then (-1, -3, 2).
FVEC3 TmConvertAxes(const FVEC3& in, uint32_t flags) {
    FVEC3 v = in;
    if ((flags & TMKEY_NEGATE_XZ) != 0) {
        v.x = -v.x;
        v.z = -v.z;
    }
    if ((flags & TMKEY_NEGATE_Y) != 0) v.y = -v.y;
    if ((flags & TMKEY_AXIS_XZY) != 0) return FVEC3{v.x, v.z, v.y};
    if ((flags & TMKEY_AXIS_YXZ) != 0) return FVEC3{v.y, v.x, v.z};
    if ((flags & TMKEY_AXIS_YZX) != 0) return FVEC3{v.y, v.z, v.x};
    if ((flags & TMKEY_AXIS_ZXY) != 0) return FVEC3{v.z, v.x, v.y};
    if ((flags & TMKEY_AXIS_ZYX) != 0) return FVEC3{v.z, v.y, v.x};
    return v;
}

void TmDefaultEnvelope(CFadeEnvelope& envelope) {
    envelope.SetFadeInEnd(0.4f);
    envelope.SetFadeOutStart(0.4f);
    envelope.SetFadeInEase(0.2f, 0.2f);
    envelope.SetFadeOutEase(0.2f, 0.2f);
}

// Frees what the track owns but does not follow the track's own next pointer; the list of tracks
// belongs to CTmKeyAnim.
CTmKeyTrack::~CTmKeyTrack() {
    while (firstKey != nullptr) {
        CTmKey* following = firstKey->next;
        MEM_OWNER("TmKeyAnim", "CTmKeyTrack::~CTmKeyTrack");
        delete firstKey;
        firstKey = following;
    }
    MEM_OWNER("TmKeyAnim", "CTmKeyTrack::~CTmKeyTrack");
    delete[] influences;
}

// Takes ownership of the key. Keys stay in the order they are appended and are not sorted by start
// time, and players follow that order.
void CTmKeyTrack::AppendKey(CTmKey* key) {
    key->next = nullptr;
    if (lastKey != nullptr) lastKey->next = key;
    else firstKey = key;
    lastKey = key;
    ++keyCount;
}

CTmKeyAnim::CTmKeyAnim() : nameHash(CalcHashNoCase("NoName")) {}

CTmKeyAnim::~CTmKeyAnim() { Purge(); }

void CTmKeyAnim::Purge() {
    while (firstTrack != nullptr) {
        CTmKeyTrack* following = firstTrack->next;
        MEM_OWNER("TmKeyAnim", "CTmKeyAnim::Purge");
        delete firstTrack;
        firstTrack = following;
    }
    lastTrack = nullptr;
    trackCount = 0;
}

int CTmKeyAnim::Read(const char* fileName) {
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &block, &length)) return 0;
    // The name is set before parsing so that the reports of ReadImage can show it; the Purge in
    // ReadImage leaves it alone.
    nameHash = CalcHashNoCase(SplitPathName(fileName));
    const int ok = ReadImage(reinterpret_cast<const uint8_t*>(block), length);
    MEM_OWNER("TmKeyAnim", "CTmKeyAnim::Read");
    // ReadImage copies everything it keeps, so the block can go whatever the result was.
    delete[] block;
    if (!ok) DebugMessage("Key animation %s is damaged and was not loaded", fileName);
    return ok;
}

int CTmKeyAnim::ReadImage(const uint8_t* data, size_t size) {
    using namespace tmkeyanim;
    Purge();
    ByteReader in(data, size);
    // The track count is the last field of the 72-byte animation block: 68 bytes are skipped after
    // the header and the next 4 are read.
    in.Skip(kBlockHeaderBytes + 68);
    const int32_t tracks = in.I32();
    if (in.Failed()) return 0;
    // Each track needs at least its header and block, 8 + 88 = 96 bytes, so a count that passes
    // this test is bounded by the size of the file.
    if (tracks < 0 || !in.CanRead(static_cast<size_t>(tracks), kBlockHeaderBytes + kTrackBlockBytes)) {
        DebugMessage("Key animation 0x%X: %d tracks cannot fit in the file", nameHash, tracks);
        return 0;
    }
    for (int32_t t = 0; t < tracks; ++t) {
        in.Skip(kBlockHeaderBytes + 64);
        const uint32_t flags = in.U32();
        const float delayMin = in.F32();
        const float delayMax = in.F32();
        const uint32_t trackHash = in.U32();
        const int32_t keys = in.I32();
        const int32_t influenceTotal = in.I32();
        if (in.Failed()) return 0;
        constexpr size_t kInfluenceBytes = 4 + kBlockHeaderBytes + kInfluenceBlockBytes;
        constexpr size_t kKeyBytes = kBlockHeaderBytes + kKeyBlockBytes;
        // The sum is made in 64 bits because two large counts would overflow 32. A key takes 8 +
        // 92 = 100 bytes and an influence 4 + 8 + 64 = 76, so 2 keys and 1 influence need 276
        // bytes.
        if (keys < 0 || influenceTotal < 0 ||
            static_cast<uint64_t>(keys) * kKeyBytes + static_cast<uint64_t>(influenceTotal) * kInfluenceBytes >
                in.Remaining()) {
            DebugMessage("Key animation 0x%X: track %d lists %d keys and %d influences that cannot fit in the file",
                         nameHash, t, keys, influenceTotal);
            return 0;
        }
        const float delays[2] = {delayMin, delayMax};
        if (!AllFinite(delays, 2)) {
            DebugMessage("Key animation 0x%X: track %d has a delay that is not a number", nameHash, t);
            return 0;
        }
        MEM_OWNER("TmKeyAnim", "CTmKeyAnim::ReadImage");
        CTmKeyTrack* track = new CTmKeyTrack;
        track->flags = flags;
        track->delayMin = delayMin;
        track->delayMax = delayMax;
        track->nameHash = trackHash;
        // The track joins the list before its influences and keys are read, so an early return
        // leaves it where Purge will free it.
        if (lastTrack != nullptr) lastTrack->next = track;
        else firstTrack = track;
        lastTrack = track;
        ++trackCount;

        if (influenceTotal > CTmKeyTrack::kMaxBoundInfluences) {
            DebugMessage("Key animation 0x%X: track 0x%X lists %d influences; only the first %d are bound", nameHash,
                         trackHash, influenceTotal, CTmKeyTrack::kMaxBoundInfluences);
        }
        if (influenceTotal > 0) {
            MEM_OWNER("TmKeyAnim", "CTmKeyAnim::ReadImage");
            track->influences = new uint32_t[static_cast<size_t>(influenceTotal)];
            track->influenceCount = influenceTotal;
            for (int32_t i = 0; i < influenceTotal; ++i) track->influences[i] = in.U32();
        }
        // The hashes stand together ahead of the influence blocks, whose content is passed over.
        in.Skip(static_cast<size_t>(influenceTotal) * (kBlockHeaderBytes + kInfluenceBlockBytes));

        for (int32_t k = 0; k < keys; ++k) {
            in.Skip(kBlockHeaderBytes);
            const uint32_t keyFlags = in.U32();
            in.Skip(4);
            // envelope 0-5, start 6, duration 7, angles 8-10, not used 11-14, position 15-17,
            // scale 18-20
            float values[21];
            for (float& value : values) value = in.F32();
            if (in.Failed()) return 0;
            // Indices 11 to 14 are left out of the test, since they are not used. The key's bytes
            // are already consumed here, so dropping it leaves the reader at the next key, and
            // keyCount counts just the keys kept.
            if (!AllFinite(values, 11) || !AllFinite(values + 15, 6)) {
                DebugMessage("Key animation 0x%X: key %d of track 0x%X has a value that is not a number and is dropped",
                             nameHash, k, trackHash);
                continue;
            }
            MEM_OWNER("TmKeyAnim", "CTmKeyAnim::ReadImage");
            CTmKey* key = new CTmKey;
            // Rotation is set on every key, whatever the file says, so a player always takes a
            // rotation target from it.
            key->flags = keyFlags | TMKEY_ROTATION;
            key->envelope.SetFadeInEnd(values[0]);
            key->envelope.SetFadeOutStart(values[1]);
            key->envelope.SetFadeInEase(values[2], values[3]);
            key->envelope.SetFadeOutEase(values[4], values[5]);
            key->startTime = values[6];
            key->duration = values[7];
            // The axes are converted while the rotation is still three angles. Position and scale
            // are stored as read, and the player converts them when it applies the key.
            QuaternionFromAngles(key->rotation, TmConvertAxes(FVEC3{values[8], values[9], values[10]}, keyFlags));
            key->position = FVEC3{values[15], values[16], values[17]};
            key->scale = FVEC3{values[18], values[19], values[20]};
            track->AppendKey(key);
        }
    }
    return in.Failed() ? 0 : 1;
}
