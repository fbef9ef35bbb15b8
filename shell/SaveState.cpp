/*
 * Writes and reads back the level's objects, the detection monitor, the breakable instances and
 * the seat table as binary save blocks. Objects go out grouped by type in one fixed order, with a
 * count per type and a fixed record size; restoring needs those same counts, since the records
 * carry no length. Live game data is reached through GameLinks, and each restore step looks up
 * objects that already exist instead of creating them. The record finder uses the same sizes to
 * locate the object block inside a raw save image.
 */
#include "shell/SaveState.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "shell/GameLinks.h"

// The order of the object groups in a save. Saving, restoring and the fit check all walk this
// list, so reordering it makes existing saves unreadable. Each value also indexes perType and
// needs a nonzero HLORecordSize.
const int32_t kSavedHLOTypes[kSavedHLOTypeCount] = {0, 1, 2, 3, 5, 6, 7, 9};

namespace {

int32_t IdOf(const CHLO* hlo) { return hlo ? GameLinks().GetHLOId(hlo) : -1; }

struct WalkContext {
    ByteWriter* out;
    HLOSaveCounts* counts;
    int32_t type;
    bool ok;
};

bool SaveVisitedHLO(CHLO* hlo, void* user) {
    WalkContext& context = *static_cast<WalkContext*>(user);
    // Objects of another type are passed over, so a group holds only records of the type its count
    // stands for.
    if (GameLinks().GetHLOType(hlo) != context.type) return true;
    // Tested before writing, so no record goes out that the count could not include. The failure
    // reaches saveHLOs through context.ok.
    if (context.counts->perType[context.type] == 0xFFFF) {
        DebugMessage("Save: more than 65535 objects of type %d", context.type);
        context.ok = false;
        return false;
    }
    if (!saveHLOState(hlo, *context.out)) {
        context.ok = false;
        return false;
    }
    ++context.counts->perType[context.type];
    return true;
}

// Saving and counting share this test, so both pick the same instances.
bool IsSavedBreakable(const DamageableInfo& info) {
    return !info.hasOwner && (info.flags & kInstanceBreakable) && !(info.flags & kInstanceNotSaved);
}

}  // namespace

void WriteSaveVec3(ByteWriter& out, const FVEC3& v) {
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
}

FVEC3 ReadSaveVec3(ByteReader& in) {
    FVEC3 v;
    v.x = in.F32();
    v.y = in.F32();
    v.z = in.F32();
    return v;
}

// The common part is 25 four-byte words, 100 bytes, so a soldier takes 100 + 260 + 300 + 608 + 84
// = 1352. Zero means the type has no record.
uint32_t HLORecordSize(int32_t type) {
    switch (type) {
    case 0: return 628;    // vehicle: common, unit 260, vehicle 268
    case 1: return 1352;   // soldier: common, unit, soldier 300, brain 608, animation 84
    case 2: return 148;    // feature: common, feature 48
    case 3: return 104;    // building: common, life
    case 5: return 120;    // inventory item: common, item 20
    case 6: return 136;    // weapon: common, weapon 36
    case 7: return 124;    // door: common, door 24
    case 9: return 1008;   // guard dog: common, unit, dog 40, brain 608
    default: return 0;
    }
}

void WriteHLOCommon(ByteWriter& out, const HLOCommonState& state) {
    out.I32(state.id);
    out.I32(state.type);
    out.U32(state.player);
    out.U32(state.hloFlags);
    out.U32(state.parentInstanceId);
    out.U32(state.zoneSourceId);
    WriteSaveVec3(out, state.lastPosition);
    out.U32(state.words[0]);
    out.U32(state.words[1]);
    // Holds a place in the layout; ReadHLOCommon reads this word and drops it.
    out.U32(0);
    out.U32(state.instanceFlags);
    out.U32(state.stateFlags);
    out.U32(state.rotationOrder);
    WriteSaveVec3(out, state.position);
    WriteSaveVec3(out, state.rotation);
    WriteSaveVec3(out, state.scale);
    out.U32(state.animationFrame);
}

// Must mirror WriteHLOCommon word for word, because a missed or swapped read shifts every field
// after it.
HLOCommonState ReadHLOCommon(ByteReader& in) {
    HLOCommonState state;
    state.id = in.I32();
    state.type = in.I32();
    // One byte in memory but a whole word in the record, so the read takes four bytes and keeps
    // the lowest.
    state.player = static_cast<uint8_t>(in.U32());
    state.hloFlags = in.U32();
    state.parentInstanceId = in.U32();
    state.zoneSourceId = in.U32();
    state.lastPosition = ReadSaveVec3(in);
    state.words[0] = in.U32();
    state.words[1] = in.U32();
    in.U32();
    state.instanceFlags = in.U32();
    state.stateFlags = in.U32();
    state.rotationOrder = in.U32();
    state.position = ReadSaveVec3(in);
    state.rotation = ReadSaveVec3(in);
    state.scale = ReadSaveVec3(in);
    state.animationFrame = in.U32();
    return state;
}

bool saveHLOState(const CHLO* hlo, ByteWriter& out) {
    const int32_t type = GameLinks().GetHLOType(hlo);
    const uint32_t size = HLORecordSize(type);
    if (size == 0) return true;

    const size_t start = out.Position();
    HLOCommonState state;
    GameLinks().GetHLOCommonState(hlo, state);
    // Set after the common state is fetched, so the record's id and type come from the same
    // lookups the restore checks against.
    state.id = IdOf(hlo);
    state.type = type;
    WriteHLOCommon(out, state);
    if (!out.Ok() || !GameLinks().SaveHLOKind(hlo, type, out) || !out.Ok()) {
        DebugMessage("Save: no room for the record of object %d", state.id);
        return false;
    }
    // Records are read back by their size alone, so a kind that wrote more would shift every
    // record behind it; one that wrote less is padded.
    const size_t used = out.Position() - start;
    if (used > size) {
        DebugMessage("Save: the record of object %d (type %d) took %zu bytes, more than its %u", state.id, type,
                     used, size);
        return false;
    }
    // A feature that wrote only 40 of its own 48 bytes has used 140 of 148, so 8 zero bytes
    // follow.
    if (!out.Zeros(size - used)) {
        DebugMessage("Save: no room for the record of object %d", state.id);
        return false;
    }
    return true;
}

// The counts start from zero on each call. On false the writer may already hold some records, so
// neither its content nor the counts form a complete block.
bool saveHLOs(ByteWriter& out, HLOSaveCounts& counts) {
    counts = HLOSaveCounts{};
    for (int32_t type : kSavedHLOTypes) {
        WalkContext context{&out, &counts, type, true};
        GameLinks().ForEachSavedHLO(type, &SaveVisitedHLO, &context);
        if (!context.ok) return false;
    }
    return true;
}

void restoreHLOs(ByteReader& in, const HLOSaveCounts& counts) {
    for (int32_t type : kSavedHLOTypes) {
        const uint32_t size = HLORecordSize(type);
        for (uint32_t i = 0; i < counts.perType[type] && in.Ok(); ++i) {
            const size_t start = in.Position();
            if (!in.CanRead(1, size)) {
                in.Skip(size);
                break;
            }
            const HLOCommonState state = ReadHLOCommon(in);
            CHLO* hlo = GameLinks().GetHLO(state.id);
            // A record whose object no longer exists, or now has another type, is ignored; its
            // bytes are still stepped over below.
            if (hlo && GameLinks().GetHLOType(hlo) == type) {
                GameLinks().RestoreHLOCommonState(hlo, state);
                GameLinks().RestoreHLOKind(hlo, type, in);
            }
            // Jumps to the record's fixed end however much the kind's reader took, which also
            // skips padding and ignored records.
            in.Seek(start + size);
        }
    }
}

// Tests whether the object block could begin at start: each record must fit, have an id other than
// -1 and carry its group's type, and a monitor record must follow. With one vehicle and one
// feature at 1000, the records end at 1000 + 628 + 148 = 1776, and the word at 1776 + 28 = 1804
// must be -1.
bool SavedObjectRecordsFit(const uint8_t* image, size_t size, const HLOSaveCounts& counts, size_t start) {
    if (image == nullptr || start > size) return false;
    ByteReader in(image, size);
    in.Seek(start);
    for (int32_t type : kSavedHLOTypes) {
        const uint32_t recordSize = HLORecordSize(type);
        for (uint32_t i = 0; i < counts.perType[type]; ++i) {
            const size_t at = in.Position();
            if (!in.CanRead(1, recordSize)) return false;
            const int32_t id = in.I32();
            if (id == -1 || in.I32() != type) return false;
            in.Seek(at + recordSize);
        }
    }
    // The monitor's eighth word: the vehicle cursor, which is never saved.
    constexpr size_t kVehicleCursorWord = 7;
    if (!in.CanRead(1, kMonitorRecordSize)) return false;
    in.Skip(kVehicleCursorWord * 4);
    return in.I32() == -1;
}

// Tries every byte offset from first to last inclusive and takes the lowest that fits. With all
// counts zero only the monitor word is tested, so a match then says little. A null start just asks
// whether there is one.
bool FindSavedObjectRecords(const uint8_t* image, size_t size, const HLOSaveCounts& counts, size_t first, size_t last,
                            size_t* start) {
    for (size_t at = first; at <= last && at <= size; ++at) {
        if (!SavedObjectRecordsFit(image, size, counts, at)) continue;
        if (start != nullptr) *start = at;
        return true;
    }
    return false;
}

// ---- Detection monitor -----------------------------------------------------------------------

bool saveMonitor(const CDetectionMonitor* monitor, ByteWriter& out) {
    const size_t start = out.Position();
    if (monitor) {
        monitor->Save(out);
    } else {
        // No level: the words of a fresh monitor with no cursors.
        const CDetectionMonitor empty;
        // These words must follow the layout monitor->Save produces, as restoreMonitor hands both
        // forms to the same Load. The -1 cursors also satisfy the word test in
        // SavedObjectRecordsFit.
        for (int kind = 0; kind < CDetectionMonitor::KIND_COUNT; ++kind) out.I32(0);
        for (int kind = 0; kind < CDetectionMonitor::KIND_COUNT; ++kind) out.I32(-1);
        for (uint32_t count : empty.perFrame) out.U32(count);
        for (uint32_t word : empty.passWords) out.U32(word);
        out.Zeros(7 * 4);
    }
    // The exact size is required because the restore moves on by kMonitorRecordSize whatever was
    // written.
    return out.Ok() && out.Position() - start == kMonitorRecordSize;
}

void restoreMonitor(CDetectionMonitor* monitor, ByteReader& in) {
    const size_t start = in.Position();
    if (!monitor || !in.CanRead(1, kMonitorRecordSize)) {
        // Without a monitor the record is still stepped over, so the data behind it is read from
        // the right place.
        in.Skip(kMonitorRecordSize);
        return;
    }
    monitor->Load(in);
    in.Seek(start + kMonitorRecordSize);
}

// ---- Breakable instances ---------------------------------------------------------------------

int32_t countBreakables() {
    // Unlike saveBreakables this has no upper limit, so it can return more than 65535 where saving
    // would fail.
    int32_t count = 0;
    const int32_t total = GameLinks().GetDamageableCount();
    for (int32_t i = 0; i < total; ++i) {
        DamageableInfo info;
        if (GameLinks().GetDamageable(i, info) && IsSavedBreakable(info)) ++count;
    }
    return count;
}

bool saveBreakables(ByteWriter& out, uint32_t& written) {
    written = 0;
    const int32_t total = GameLinks().GetDamageableCount();
    for (int32_t i = 0; i < total; ++i) {
        DamageableInfo info;
        if (!GameLinks().GetDamageable(i, info) || !IsSavedBreakable(info)) continue;
        // The limit is met only when a further instance qualifies, so exactly 65535 of them still
        // save.
        if (written == 0xFFFF) {
            DebugMessage("Save: more than 65535 breakable instances");
            return false;
        }
        out.U32(info.instanceId);
        out.F32(info.health);
        if (!out.Ok()) return false;
        // Counted only once both the id and the health are in the writer, so written never
        // includes a half-written pair.
        ++written;
    }
    return true;
}

void restoreBreakables(ByteReader& in, uint32_t count) {
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        const uint32_t id = in.U32();
        const float health = in.F32();
        if (!in.Ok()) break;
        CEnvInstance* instance = GameLinks().FindInstanceById(id);
        // An id with no instance in the level is skipped; its eight bytes are already consumed, so
        // the next pair lines up.
        if (!instance) continue;
        GameLinks().SetInstanceHealth(instance, health);
        // Only a health below zero breaks the instance again; one saved at exactly 0 gets its
        // health back and stays whole here.
        if (health < 0.0f) GameLinks().BreakInstance(instance);
    }
}

// ---- Seat table ------------------------------------------------------------------------------

bool saveSeats(const SeatTable* table, ByteWriter& out) {
    seatSave(table, out);
    return out.Ok();
}

void restoreSeats(SeatTable* table, ByteReader& in) {
    // Checked up front so that a cut-off record leaves the table as it was instead of half loaded.
    if (!in.CanRead(1, kSeatRecordSize)) {
        in.Skip(kSeatRecordSize);
        return;
    }
    seatLoad(table, in);
}
