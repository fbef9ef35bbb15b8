// The cameras' block of a saved game: 740 bytes of little-endian words.
#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "media/camera/CameraManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace camera_save_file {
constexpr int32_t kFlagWords = 128;
// The number of words Save writes for one viewport's record. Load skips and seeks by it, so a
// field added to the record must be added to Save, to Load and to this count.
constexpr int32_t kViewportWords = 12;

uint32_t SaveTag() { return CalcHash("CAMERA_MANAGER_SAVE"); }
}  // namespace camera_save_file

// The layout is fixed: 4 bytes of tag, 512 of flags, then for each viewport two indices and 48
// bytes of record. The 740 bytes therefore fit four viewports.
uint8_t* CCameraManager::Save(uint8_t* buffer) const
{
    using namespace camera_save_file;
    ByteWriter out(buffer, kSaveSize);
    out.U32(SaveTag());
    for (int32_t i = 0; i < kFlagWords; ++i) out.U32(i < m_count ? m_cameras[i].flags : 0u);
    for (int32_t v = 0; v < kViewports; ++v) out.I32(m_active[v]);
    for (int32_t v = 0; v < kViewports; ++v) out.I32(m_playerSlot[v]);
    for (int32_t v = 0; v < kViewports; ++v) {
        const CameraRecord* record = GetCamera(m_active[v]);
        // A viewport without a camera still takes up its 48 bytes, so the records after it stay
        // where Load looks for them.
        if (!record) {
            out.Zeros(kViewportWords * 4);
            continue;
        }
        out.U32(record->flags);
        // A pointer would mean nothing in a later run, so the zone is saved by its name hash, with
        // 0 for no zone.
        out.U32(record->zone ? record->zone->nameHash : 0u);
        out.U32(record->position.startTime);
        out.F32(record->position.offset);
        out.F32(record->position.progress);
        out.U32(record->target.startTime);
        out.F32(record->target.offset);
        out.F32(record->target.progress);
        out.U32(record->zoomStartTime);
        out.U32(record->savedWord);
        out.U32(record->dollyStartTime);
        out.I32(record->previousCamera);
    }
    return buffer + kSaveSize;
}

// Returns the position after the block even when the tag is wrong, so a caller can go on to what
// follows. The active indices are read before the records because they choose the camera each
// record goes to.
const uint8_t* CCameraManager::Load(const uint8_t* buffer)
{
    using namespace camera_save_file;
    ByteReader in(buffer, kSaveSize);
    if (in.U32() != SaveTag()) {
        DebugMessage("CCameraManager::Load: not a camera block (wrong tag); cameras left as they are\n");
        return buffer + kSaveSize;
    }
    for (int32_t i = 0; i < kFlagWords; ++i) {
        const uint32_t flags = in.U32();
        // The word is read whether or not the camera exists, which keeps the reader in step.
        if (i < m_count) m_cameras[i].flags = flags;
    }
    // An index outside the cameras is reported and read as none.
    auto checkedIndex = [this](int32_t index, const char* what) {
        if (index == -1 || (index >= 0 && index < m_count)) return index;
        DebugMessage("CCameraManager::Load: %s camera %d out of range (%d cameras)\n", what, index, m_count);
        return -1;
    };
    for (int32_t v = 0; v < kViewports; ++v) m_active[v] = checkedIndex(in.I32(), "active");
    for (int32_t v = 0; v < kViewports; ++v) m_playerSlot[v] = checkedIndex(in.I32(), "player");
    for (int32_t v = 0; v < kViewports; ++v) {
        const size_t start = in.Position();
        if (m_active[v] < 0) {
            in.Skip(kViewportWords * 4);
            continue;
        }
        CameraRecord& record = m_cameras[m_active[v]];
        record.flags = in.U32();
        const uint32_t zoneHash = in.U32();
        // Without an environment the zone becomes null, and MoveCamera then moves this camera
        // without collision.
        record.zone = zoneHash != 0 && g_pEnvironment ? g_pEnvironment->FindInstanceByHash(zoneHash) : nullptr;
        record.position.startTime = in.U32();
        record.position.offset = in.F32();
        record.position.progress = in.F32();
        record.target.startTime = in.U32();
        record.target.offset = in.F32();
        record.target.progress = in.F32();
        // A saved progress becomes a segment index and a walk along a chain: it is kept in
        // range as a running path's is.
        KeepPathInRange(record.position);
        KeepPathInRange(record.target);
        record.zoomStartTime = in.U32();
        record.savedWord = in.U32();
        record.dollyStartTime = in.U32();
        const int32_t previous = in.I32();
        if (previous >= 0 && previous < m_count) record.previousCamera = previous;
        else DebugMessage("CCameraManager::Load: previous camera %d out of range\n", previous);
        in.Seek(start + kViewportWords * 4);
    }
    return buffer + kSaveSize;
}
