// owsave: prints a save file's header, its mission block, whether the game would accept it, and
// the offset and size of each block of its chain.
//
// The chain's blocks of known size (object records by the header's counts, the detection
// monitor, breakable instances, timers, the 640-byte emitter block, the seat table) are placed by
// the header. The level module's block and the spawn block end where the object records begin,
// found as the game's load finds them; the cut-scene chunk is walked by its tags; the blocks whose
// size their owner chooses (trails, particles, projectiles, props, cameras) are taken as this
// build's owners write them. Any of these may be given with --block NAME=SIZE. The players' chunk
// counts its own records and is decoded: its tags, its count and each player's control-suspended,
// active and controller words.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ai/AIBrain.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "Core/ByteStream.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "shell/Game.h"
#include "shell/SaveState.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"
#include "Core/TextScan.h"
#include "dynamics/PropPool.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/EMovieManager.h"
#include "MovieChunk.h"
#include "objects/HLO.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "objects/UnitScriptOrders.h"
#include "objects/HLOVehicleSave.h"
#include "player/PlayerManager.h"
#include "player/SpawnSystem.h"
#include "player/script/LevelContract.h"
#include "world/EmitterManager.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/TrailManager.h"

namespace {

// main matches NAME against the owner-sized entries of its chain table, so the names listed in
// this text have to be kept in step with that table.
const char kUsage[] =
    "usage: owsave dump FILE [--block NAME=SIZE]... [--world] [--objects] [--ai] [--spawn]\n"
    "\n"
    "Prints the header and mission block of a \".sav\" file, whether the game accepts it, and the\n"
    "offset and size of each block. The level's and the spawn block end where the object records\n"
    "begin, the cut-scene chunk is walked by its tags, and the other blocks whose size their owner\n"
    "chooses are taken as this build writes them, unless given: NAME is one of level, spawn,\n"
    "trails, particles, projectiles, props, movies, cameras; a level block of 0 means the save was\n"
    "made without a level module. --world also decodes the trail, particle, projectile and\n"
    "emitter records in use.\n"
    "--objects decodes the object block record by record: the common part and, for the kinds\n"
    "this build has, their sections field by field. --ai decodes the detection monitor's words by\n"
    "name, the seat table, each soldier's and dog's brain block record by record, and the units'\n"
    "script orders (attack order and target, hold fire, fire delay, engage word, joint, fire point,\n"
    "distracted word and priority).\n"
    "--spawn decodes the spawn block: the spawn points in use with their fields, the unit cap and\n"
    "scan word, and the occupied unit slots with their objects' identifiers.\n"
    "\n"
    "Exit status: 0 done, 1 the file cannot be read, 2 bad usage.\n";

// One entry of the chain. No offset is stored: each pass in main starts at kSaveChainOffset and
// adds up the sizes, so the order of the table is the order in the file, and a wrong size shifts
// every block after it.
struct Block {
    const char* name;
    // Also decides what --block may set: a name whose entry has false here is answered with the
    // usage text.
    bool ownerSized;      // the size is the owner's choice
    size_t size;
};

// The object block, type by type as the header counts: the common part by field, then each
// section a built kind describes by its fields (a kind not built shows its bytes' count).
void PrintObjects(const std::vector<uint8_t>& image, size_t offset, const SaveHeader& header) {
    std::printf("objects:\n");
    RegisterGameHLOKinds();
    for (int32_t type : kSavedHLOTypes) {
        const uint32_t size = HLORecordSize(type);
        // The offset moves in the loop's step and runs on from one type to the next. A record left
        // early by the continue below, or one whose fields end before its bytes do, therefore
        // cannot displace the record after it.
        for (uint32_t k = 0; k < header.hloCounts.perType[type]; ++k, offset += size) {
            if (offset + size > image.size()) {
                std::printf("  (the records end past the file)\n");
                return;
            }
            ByteReader r(image.data() + offset, size);
            // The common part is taken from the same reader that the field loop uses later, which
            // leaves the reader at the first byte of the kind's own section.
            const HLOCommonState c = ReadHLOCommon(r);
            std::printf("  record at %zu: %s %d\n", offset, HLOTypeName(type), c.id);
            std::printf("    type %d player %u flags 0x%X parent %u zoneSource %u lastPosition %g %g %g\n", c.type,
                        c.player, c.hloFlags, c.parentInstanceId, c.zoneSourceId, c.lastPosition.x, c.lastPosition.y,
                        c.lastPosition.z);
            std::printf("    words %u %u instanceFlags 0x%X stateFlags 0x%X rotationOrder %u\n", c.words[0], c.words[1],
                        c.instanceFlags, c.stateFlags, c.rotationOrder);
            std::printf("    position %g %g %g rotation %g %g %g scale %g %g %g animationFrame %u\n", c.position.x,
                        c.position.y, c.position.z, c.rotation.x, c.rotation.y, c.rotation.z, c.scale.x, c.scale.y,
                        c.scale.z, c.animationFrame);
            const HLOKindEntry* kind = GetHLOKind(type);
            if (kind == nullptr || kind->saveFields == nullptr) {
                std::printf("    section: %u bytes (kind not built)\n", size - static_cast<uint32_t>(kHLOCommonSize));
                continue;
            }
            std::printf("    %s:", kind->className);
            for (int32_t f = 0; f < kind->saveFieldCount; ++f) {
                const HLOSaveField& field = kind->saveFields[f];
                // A format of 'f' is a float, 'x' an unsigned word shown in hex, and anything else
                // a signed decimal. Each branch consumes four bytes, so a kind's field list has to
                // name its words in file order and without gaps; a word left out would shift the
                // values of all fields after it.
                if (field.format == 'f') {
                    std::printf(" %s %g", field.name, r.F32());
                } else if (field.format == 'x') {
                    std::printf(" %s 0x%X", field.name, r.U32());
                } else {
                    std::printf(" %s %d", field.name, r.I32());
                }
            }
            std::printf("\n");
        }
    }
}

// One brain block: the count, the current type, then each record (type name, active, priority,
// payload words) as far as the area holds them.
void PrintBrain(const uint8_t* data) {
    // The caller must have kSaveSize readable bytes at data; PrintBrains checks this against both
    // the record and the file before it calls.
    ByteReader r(data, CAIBrain::kSaveSize);
    const uint32_t count = r.U32();
    const int32_t current = r.I32();
    std::printf("    brain: %u behaviours, current %s\n", count, BehaviourName(current));
    // The count comes from the file, so the number of slots bounds the loop as well.
    for (uint32_t i = 0; i < count && i < CAIBrain::kSlots; ++i) {
        // Twelve bytes are the three words that open each record: active, type and priority.
        if (r.Remaining() < 12) {
            std::printf("      (record %u passes the area)\n", i);
            return;
        }
        const int32_t active = r.I32();
        const int32_t type = r.I32();
        const int32_t priority = r.I32();
        const int32_t payload = BehaviourSaveSize(type);
        // The payload's length is not in the record but follows from its type. With a type out of
        // range, or a payload larger than what is left, the start of the next record cannot be
        // found, so the walk ends here instead of skipping one record.
        if (type < 0 || type >= kBehaviourTypes || r.Remaining() < static_cast<size_t>(payload)) {
            std::printf("      (record %u: type %d does not fit)\n", i, type);
            return;
        }
        std::printf("      %-32s active %d priority %d payload", BehaviourName(type), active, priority);
        // The payload is shown as plain words: one of 8 bytes prints two numbers, one of 0 bytes
        // prints none.
        for (int32_t w = 0; w < payload / 4; ++w) std::printf(" %d", r.I32());
        std::printf("\n");
    }
}

void PrintMonitor(const std::vector<uint8_t>& image, size_t offset) {
    std::printf("detection monitor:\n");
    if (offset + kMonitorRecordSize > image.size()) {
        std::printf("  (past the end of the file)\n");
        return;
    }
    ByteReader r(image.data() + offset, kMonitorRecordSize);
    // A word gets its name from its position alone, so the order of SaveWordName has to be the
    // order in which the words are saved.
    for (int w = 0; w < CDetectionMonitor::kSaveWords; ++w)
        std::printf("  %-24s %d\n", CDetectionMonitor::SaveWordName(w), r.I32());
}

void PrintSeats(const std::vector<uint8_t>& image, size_t offset) {
    std::printf("seats:\n");
    if (offset + kSeatRecordSize > image.size()) {
        std::printf("  (past the end of the file)\n");
        return;
    }
    ByteReader r(image.data() + offset, kSeatRecordSize);
    // The table is saved as three arrays one after another, not seat by seat, so all three have to
    // be read in full before the first seat can be printed.
    int32_t keys[SeatTable::kSeats], pending[SeatTable::kSeats], ids[SeatTable::kSeats];
    for (int32_t& k : keys) k = r.I32();
    for (int32_t& p : pending) p = r.I32();
    for (int32_t& id : ids) id = r.I32();
    // A key of -1 marks a seat with nothing to show. The seat number printed is the index in the
    // arrays, so the numbers may have gaps.
    for (int i = 0; i < SeatTable::kSeats; ++i)
        if (keys[i] != -1) std::printf("  seat %2d waypoint %d pending %d occupant %d\n", i, keys[i], pending[i], ids[i]);
}

// The units' script orders close the chain when any unit had one: their chunk's bytes (0 when
// there is none, or its header does not read as one).
size_t OrdersChunkSize(const std::vector<uint8_t>& image, size_t offset) {
    // The offset is a sum of block sizes and may lie past the end of the file. That is tested
    // first, because the subtraction is unsigned and would wrap to a huge number of remaining
    // bytes.
    if (offset > image.size() || image.size() - offset < kUnitOrdersHeaderSize) return 0;
    ByteReader r(image.data() + offset, image.size() - offset);
    const uint32_t tag = r.U32();
    const uint32_t version = r.U32();
    const uint32_t count = r.U32();
    const size_t record = UnitOrdersRecordSize(version);
    // The record size depends on the version, and a size of 0 counts as no chunk. CanRead makes
    // sure that count records are really there before the count is used in the size. Returning 0
    // leaves the chain's offset where it is, so main then looks for the vehicles' chunk at this
    // same place.
    if (tag != UnitOrdersTag() || record == 0 || !r.CanRead(count, record)) return 0;
    return kUnitOrdersHeaderSize + size_t{count} * record;
}

// The vehicles' turrets and burning follow the orders when any vehicle had them: the chunk's
// bytes (0 when there is none, or its header does not read as one).
size_t VehicleTurretsChunkSize(const std::vector<uint8_t>& image, size_t offset) {
    // As in OrdersChunkSize, the offset is compared before it is subtracted, so that the unsigned
    // difference cannot wrap.
    if (offset > image.size() || image.size() - offset < kVehicleTurretBurnHeaderSize) return 0;
    ByteReader r(image.data() + offset, image.size() - offset);
    const uint32_t tag = r.U32();
    const uint32_t version = r.U32();
    const uint32_t count = r.U32();
    // Here a single version is accepted, since the record size is one constant; the orders' chunk
    // instead picks its record size by version.
    if (tag != VehicleTurretBurnTag() || version != kVehicleTurretBurnVersion ||
        !r.CanRead(count, kVehicleTurretBurnRecordSize))
        return 0;
    return kVehicleTurretBurnHeaderSize + size_t{count} * kVehicleTurretBurnRecordSize;
}

// Each vehicle's burn-out time, blast timer and the yaw and pitch of its turned turret entries.
void PrintVehicleTurrets(const std::vector<uint8_t>& image, size_t offset, size_t size) {
    std::printf("vehicle turrets and burning:\n");
    if (size == 0) {
        std::printf("  (none)\n");
        return;
    }
    // The size comes from VehicleTurretsChunkSize. When it is not 0, the header and all counted
    // records lie inside the image, so neither the pointer nor the subtraction needs another
    // check.
    ByteReader r(image.data() + offset + kVehicleTurretBurnHeaderSize, size - kVehicleTurretBurnHeaderSize);
    while (r.Remaining() >= kVehicleTurretBurnRecordSize) {
        const int32_t id = r.I32();
        const uint32_t burnOut = r.U32();
        const float blast = r.F32();
        std::printf("  vehicle %d burn-out %u blast in %.3f\n", id, burnOut, blast);
        // Two halves of ten entries with three floats each, 60 floats or 240 bytes, follow the
        // record's first three words. The first half is printed as the present angles and the
        // second as the wanted ones; in an entry, element 0 is yaw and element 2 is pitch.
        float v[2][10][3];
        for (auto& half : v)
            for (auto& entry : half)
                for (float& f : entry) f = r.F32();
        // An entry is printed when any of its four shown angles is not zero. The middle float
        // takes no part in the test and is not printed, but it has to be read above to keep the
        // reader in step.
        for (int i = 0; i < 10; ++i)
            if (v[0][i][0] != 0.0f || v[0][i][2] != 0.0f || v[1][i][0] != 0.0f || v[1][i][2] != 0.0f)
                std::printf("    entry %d yaw %.2f pitch %.2f wanted %.2f %.2f\n", i, v[0][i][0], v[0][i][2],
                            v[1][i][0], v[1][i][2]);
    }
}

void PrintOrders(const std::vector<uint8_t>& image, size_t offset, size_t size) {
    std::printf("unit orders:\n");
    if (size == 0) {
        std::printf("  (none)\n");
        return;
    }
    // The version is the second word of the header, four bytes in after the tag. It is read again
    // here because the caller passes only the chunk's size, and the version decides both the
    // record size and whether the last two words exist.
    ByteReader header(image.data() + offset + 4, 4);
    const uint32_t version = header.U32();
    const size_t record = UnitOrdersRecordSize(version);
    ByteReader r(image.data() + offset + kUnitOrdersHeaderSize, size - kUnitOrdersHeaderSize);
    // A record size of 0 would satisfy the size comparison even with nothing left to read, so it
    // is ruled out separately to make sure that the loop ends.
    while (record != 0 && r.Remaining() >= record) {
        // Each value gets its own declarator because these are evaluated from left to right.
        // Written as arguments of one printf call, the reads would have no fixed order and the
        // values could land in the wrong places. The other decoders read into locals for the same
        // reason.
        const int32_t id = r.I32(), attack = r.I32(), target = r.I32(), hold = r.I32();
        const uint32_t delay = r.U32();
        const int32_t engaged = r.I32(), joint = r.I32();
        const float x = r.F32(), y = r.F32(), z = r.F32();
        std::printf("  unit %d attack %d target %d hold fire %d fire delay %u engaged %d joint %d point %.1f %.1f %.1f",
                    id, attack, target, hold, delay, engaged, joint, x, y, z);
        // The reads above take ten words, 40 bytes. From version 2 on two more follow, which makes
        // 48, and they must be consumed here or the next unit would start eight bytes early.
        if (version >= 2) {
            const int32_t distracted = r.I32(), priority = r.I32();
            std::printf(" distracted %d priority %d", distracted, priority);
        }
        std::printf("\n");
    }
}

// The brains of the soldiers (after the unit and soldier parts) and the dogs (at the end of
// their records).
void PrintBrains(const std::vector<uint8_t>& image, size_t offset, const SaveHeader& header) {
    std::printf("brains:\n");
    // All saved types are walked, also those without a brain, because the offset of a soldier or a
    // dog depends on the records of the types before it.
    for (int32_t type : kSavedHLOTypes) {
        const uint32_t size = HLORecordSize(type);
        const bool soldier = type == HLOT_SOLDIER, dog = type == HLOT_ANIMAL;
        // The brain's place inside the record. For kinds that are neither soldier nor dog the
        // value has no meaning, and the loop skips them before using it.
        const size_t at = soldier ? kHLOCommonSize + kUnitSaveSize + kGruntSaveSize : size - CAIBrain::kSaveSize;
        for (uint32_t k = 0; k < header.hloCounts.perType[type]; ++k, offset += size) {
            if (!soldier && !dog) continue;
            // The first test keeps the record inside the file, the second keeps the brain area
            // inside the record. Together they give PrintBrain the kSaveSize bytes it reads
            // without asking.
            if (offset + size > image.size() || at + CAIBrain::kSaveSize > size) {
                std::printf("  (the records end past the file)\n");
                return;
            }
            ByteReader r(image.data() + offset, size);
            // The common part is decoded only for the identifier, which ties the brain to the
            // record that --objects prints. The brain is then reached by its own offset, not
            // through this reader.
            const HLOCommonState c = ReadHLOCommon(r);
            std::printf("  %s %d\n", HLOTypeName(type), c.id);
            PrintBrain(image.data() + offset + at);
        }
    }
}

// The text goes to stderr, so a redirected dump never contains it, and main passes the 2 on as its
// exit status.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Never returns null, because the callers hand the result straight to a %s. A missing row and a
// row without a name both become the fixed text.
const char* StageName(uint32_t hash) {
    const StageRecord* row = g_stageSequencer.GetRow(g_stageSequencer.FindStageIndexByHash(hash));
    return row && row->name ? row->name : "unknown stage";
}

void PrintHeader(const SaveHeader& h) {
    static const char* kCountNames[8] = {"soldiers", "guard dogs", "vehicles", "features",
                                         "buildings", "items", "weapons", "doors"};
    // The type number behind each name above, position by position, as perType is indexed by type
    // and not by the order of printing. The second name, "guard dogs", goes with 9 and so shows
    // perType[9]. A change to one array needs the same change in the other.
    static const int32_t kCountTypes[8] = {1, 9, 0, 2, 3, 5, 6, 7};
    std::printf("header:\n");
    std::printf("  stage hash          0x%08X (%s)\n", h.stageHash, StageName(h.stageHash));
    std::printf("  version             %u\n", h.version);
    for (int i = 0; i < 8; ++i) std::printf("  %-19s %u\n", kCountNames[i], h.hloCounts.perType[kCountTypes[i]]);
    std::printf("  breakables          %u\n", h.breakables);
    std::printf("  timers              %u\n", h.timers);
    // PRId64 supplies the length modifier that a 64-bit value needs, which differs between
    // platforms.
    std::printf("  game clock          %" PRId64 " ticks\n", h.gameClockTicks);
    std::printf("  real clock          %" PRId64 " ticks\n", h.realClockTicks);
    std::printf("  time of day         %g (rate %g)\n", h.timeOfDay, h.timeRate);
    std::printf("  player units        %d %d %d %d\n", h.playerUnits[0], h.playerUnits[1], h.playerUnits[2],
                h.playerUnits[3]);
    std::printf("  difficulty          %d\n", h.difficulty);
    std::printf("  volumes             sound %g, music %g\n", h.soundVolume, h.musicVolume);
    std::printf("  mouse               %g %g, invert %d, accel %d\n", h.mouseHorizontal, h.mouseVertical, h.mouseInvert,
                h.mouseAccel);
    std::printf("  env sounds          0x%07X 0x%07X\n", h.envSoundMasks[0], h.envSoundMasks[1]);
    std::printf("  on-screen timer     %u ms from %u\n", h.screenTimerDuration, h.screenTimerStart);
    std::printf("  campaign complete   %d\n", h.campaignComplete);
    std::printf("  mission words       %d %d %d\n", h.missionWords[0], h.missionWords[1], h.missionWords[2]);
}

// The records in use of the effect blocks, field by field at their offsets; a block cut short
// by the file's end prints what it holds.
void PrintTrails(const std::vector<uint8_t>& image, size_t offset, size_t size) {
    std::printf("trails:\n");
    // A record has to fit whole both in the block and in the file. The block's size may have been
    // given by --block and need not be a multiple of the record size; a remainder at the end is
    // not decoded.
    for (size_t at = offset; at + CTrailManager::kRecordSize <= offset + size && at + CTrailManager::kRecordSize <= image.size();
         at += CTrailManager::kRecordSize) {
        // The reader spans the whole image, so the seeks below use file offsets: the record's
        // start plus the field's place in it.
        ByteReader r(image.data(), image.size());
        r.Seek(at);
        const uint8_t flags = r.U8();
        // The state shares its byte with other flags, so it is masked out before the comparison,
        // while the full byte is what gets printed.
        const uint8_t state = flags & CTrail::STATE_MASK;
        if (state == CTrail::STATE_NONE || state == CTrail::STATE_FREE) continue;
        // The flags take one byte and the first position starts at byte 4 of the record.
        r.Skip(3);
        const float x = r.F32(), y = r.F32(), z = r.F32();
        // Only the first position is shown. The reader then jumps to the four counters at byte
        // 772, and again to byte 804 for the colour, the width and the creation time, instead of
        // decoding what lies between.
        r.Seek(at + 772);
        const uint8_t count = r.U8(), length = r.U8(), fade = r.U8(), head = r.U8();
        r.Seek(at + 804);
        const float red = r.F32(), green = r.F32(), blue = r.F32(), alpha = r.F32(), width = r.F32();
        const uint32_t created = r.U32();
        // The number in front is the record's place in the block and not a running count, so
        // records not in use leave gaps: one that starts three record sizes after the block's
        // offset prints as 3.
        std::printf("  %2zu state %u flags 0x%02X points %u/%u fade %u head %u first (%g %g %g) colour (%g %g %g %g) "
                    "width %g created %u\n",
                    (at - offset) / CTrailManager::kRecordSize, state, flags, count, length, fade, head, x, y, z, red,
                    green, blue, alpha, width, created);
    }
}

void PrintParticles(const std::vector<uint8_t>& image, size_t offset, size_t size) {
    std::printf("particles:\n");
    for (size_t at = offset;
         at + CParticleManager::kRecordSize <= offset + size && at + CParticleManager::kRecordSize <= image.size();
         at += CParticleManager::kRecordSize) {
        ByteReader r(image.data(), image.size());
        // The flags at byte 132 are read first, out of order, because they decide whether the
        // record is in use at all. The reader then goes back to the record's start for the rest.
        r.Seek(at + 132);
        const uint32_t flags = r.U32();
        // The state is taken by a shift without a mask, so it has to occupy the topmost bits of
        // the word; a flag placed above it would make live particles fail this test.
        if ((flags >> CParticle::STATE_SHIFT) != CParticle::STATE_LIVE) continue;
        r.Seek(at);
        const float x = r.F32(), y = r.F32(), z = r.F32();
        r.Seek(at + 92);
        const uint32_t birth = r.U32(), lifetime = r.U32(), colour = r.U32(), modelHash = r.U32();
        r.Seek(at + 128);
        const uint8_t kind = r.U8(), emitter = r.U8();
        // The kind and emitter bytes are at 128 and 129, and the flags at 132 have already been
        // read, so the light hash at 136 is reached by a seek.
        r.Seek(at + 136);
        const uint32_t lightHash = r.U32();
        // The kind is a raw byte from the file and is checked against the number of kinds before
        // its name is looked up. A kind out of range and a kind without a name print the same
        // text.
        const char* name = kind < PT_KIND_COUNT ? FindTextByValue(g_particleKindNames, kind) : nullptr;
        std::printf("  %3zu kind %u (%s) at (%g %g %g) born %u life %u colour 0x%08X emitter %u model 0x%08X "
                    "light 0x%08X flags 0x%08X\n",
                    (at - offset) / CParticleManager::kRecordSize, kind, name ? name : "no such kind", x, y, z, birth,
                    lifetime, colour, emitter, modelHash, lightHash, flags);
    }
}

void PrintProjectiles(const std::vector<uint8_t>& image, size_t offset, size_t size) {
    std::printf("projectiles:\n");
    constexpr size_t kRecord = CProjectileManager::kRecordSize;
    for (size_t at = offset; at + kRecord <= offset + size && at + kRecord <= image.size(); at += kRecord) {
        ByteReader r(image.data(), image.size());
        r.Seek(at);
        const uint8_t kind = r.U8(), state = r.U8();
        if (state == CProjectile::STATE_FREE) continue;
        // The kind and state bytes are followed by two bytes that are not shown, which puts the
        // flags at byte 4 and the position at byte 8.
        r.Skip(2);
        const uint32_t flags = r.U32();
        const float x = r.F32(), y = r.F32(), z = r.F32();
        // Fourteen words are read in one run from here, from byte 32 up to byte 88: the zone, two
        // positions, the target, three floats and three times. Adding or dropping a read shifts
        // all that follow it up to the next seek.
        r.Seek(at + 32);
        const uint32_t zoneHash = r.U32();
        const float ox = r.F32(), oy = r.F32(), oz = r.F32();
        const float tx = r.F32(), ty = r.F32(), tz = r.F32();
        const int32_t targetId = r.I32();
        const float elevation = r.F32(), heading = r.F32(), speed = r.F32();
        const uint32_t flightStart = r.U32(), launch = r.U32(), end = r.U32();
        r.Seek(at + 104);
        const uint32_t lifetime = r.U32();
        // Two code bytes, two skipped bytes and five words bring the reader to byte 152, where the
        // piece is read.
        r.Seek(at + 128);
        const uint8_t hitCode = r.U8(), updateCode = r.U8();
        r.Skip(2);
        const int32_t userId = r.I32(), shooterId = r.I32(), particle = r.I32(), trail = r.I32(), lastHit = r.I32();
        const uint8_t piece = r.U8();
        std::printf("  %2zu kind %u state %u flags 0x%08X at (%g %g %g) from (%g %g %g) to (%g %g %g) zone 0x%08X "
                    "speed %g heading %g elevation %g flight %u launch %u end %u life %u hooks %u %u target %d user %d "
                    "shooter %d last hit %d particle %d trail %d piece %u\n",
                    (at - offset) / kRecord, kind, state, flags, x, y, z, ox, oy, oz, tx, ty, tz, zoneHash, speed,
                    heading, elevation, flightStart, launch, end, lifetime, hitCode, updateCode, targetId, userId,
                    shooterId, lastHit, particle, trail, piece);
    }
}

void PrintEmitters(const std::vector<uint8_t>& image, size_t offset, size_t size) {
    std::printf("emitters:\n");
    for (size_t at = offset;
         at + CEmitterManager::kSaveRecordSize <= offset + size && at + CEmitterManager::kSaveRecordSize <= image.size();
         at += CEmitterManager::kSaveRecordSize) {
        ByteReader r(image.data(), image.size());
        r.Seek(at);
        const uint8_t index = r.U8();
        // Unlike the other effect blocks, this one ends at the first empty record instead of
        // skipping it, so whatever is left of the fixed-size block is not looked at. For the same
        // reason a record carries its emitter's index; its place in the block does not tell it.
        if (index == CEmitterManager::kNoRecord) break;
        r.Skip(3);
        const float countdown = r.F32(), left = r.F32();
        const uint32_t flags = r.U32();
        std::printf("  emitter %u countdown %g time left %g flags 0x%08X\n", index, countdown, left, flags);
    }
}

// The players' chunk at the offset: its size from its own count (8 bytes when it cannot be read),
// and, when print is set, its words.
size_t PlayersChunk(const std::vector<uint8_t>& image, size_t offset, bool print) {
    ByteReader r(image.data(), image.size());
    r.Seek(offset);
    const uint32_t tag = r.U32();
    const int32_t count = r.I32();
    // One test after both reads covers a chunk that is cut short in either word. The 8 returned is
    // the size of those two words, so the blocks that follow still get an offset.
    if (r.Failed()) {
        if (print) std::printf("players: the chunk is cut short\n");
        return 8;
    }
    const bool tagOk = tag == CalcHash("PLAYER_MANAGER_SAVE");
    // The bounds matter for the size as well as for the message: a negative count would become a
    // huge number when it is converted to size_t below.
    const bool countOk = count >= 0 && count <= CPlayerManager::kMaxSavedPlayers;
    if (print) {
        std::printf("players:\n  tag 0x%08X%s count %d%s\n", tag, tagOk ? "" : " (wrong: the game refuses the load)", count,
                    countOk ? "" : " (more than four: the game refuses the load)");
    }
    // Only the count can cut the size down to 8. A wrong tag is reported, but the size still
    // follows the count.
    if (!countOk) return 8;
    // The records are read only when they are to be printed, as the size needs nothing but the
    // count. main calls this once for the size and once more for the text.
    for (int32_t i = 0; i < count && print; ++i) {
        const uint32_t playerTag = r.U32();
        // With the tag this makes four words, 16 bytes, for each player. The size returned below
        // steps by kRecordSize, so the two have to agree if a word is added.
        const int32_t suspended = r.I32(), active = r.I32(), flags = r.I32();
        if (r.Failed()) {
            std::printf("  player %d: cut short\n", i);
            break;
        }
        std::printf("  player %d tag 0x%08X%s control suspended %d active %d controller flags 0x%X\n", i, playerTag,
                    playerTag == CalcHash("PLAYER_SAVE") ? "" : " (wrong)", suspended, active, flags);
    }
    return 8 + CPlayerManager::kRecordSize * static_cast<size_t>(count);
}

// The spawn block: 32 points of 12 words, 32 slots of 4 words, then the cap, the rays and the next
// point; a block cut short prints what it holds and says so.
void PrintSpawn(const std::vector<uint8_t>& image, size_t offset, size_t size) {
    std::printf("spawn:\n");
    // The whole table has to be there, both in the block's size and in the file, before any of it
    // is decoded. Otherwise the message gives the bytes from the offset to the end of the file, or
    // 0 when the offset is already past it.
    if (size < static_cast<size_t>(SpawnPointTable::kSaveSize) || offset > image.size() ||
        image.size() - offset < static_cast<size_t>(SpawnPointTable::kSaveSize)) {
        std::printf("  (block cut short: %zu bytes)\n", offset <= image.size() ? image.size() - offset : size_t{0});
        return;
    }
    ByteReader in(image.data() + offset, static_cast<size_t>(SpawnPointTable::kSaveSize));
    for (int k = 0; k < SpawnPointTable::kPoints; ++k) {
        // A point is eleven integers and a float, so the last of its twelve words is read apart
        // from the array.
        int32_t w[11];
        for (int32_t& word : w) word = in.I32();
        const float best = in.F32();
        // The test comes after all twelve words are read. Skipping a point any earlier would leave
        // the reader inside it and misread every point after it.
        if (w[0] == -1) continue;
        std::printf("  point %d waypoint %d live %d target %d kind %d last %u order %d %d place %d retire %d "
                    "scan %d best %d %.1f\n", k, w[0], w[1], w[2], w[3], static_cast<unsigned>(w[4]), w[5], w[6],
                    w[7], w[8], w[9], w[10], static_cast<double>(best));
    }
    for (int k = 0; k < SpawnPointTable::kSlots; ++k) {
        // As with the points, the four words are consumed before an empty slot is passed over.
        const int32_t id = in.I32(), point = in.I32(), kind = in.I32(), recalled = in.I32();
        if (id == -1) continue;
        std::printf("  slot %d object %d point %d kind %d recalled %d\n", k, id, point, kind, recalled);
    }
    // These words can be reached only because both loops consume their full tables, used or not.
    // With 32 points of 48 bytes and 32 slots of 16 bytes, they start 1536 + 512 = 2048 bytes into
    // the block.
    const int32_t cap = in.I32(), rays = in.I32(), next = in.I32();
    std::printf("  unit cap %d rays %d next point %d\n", cap, rays, next);
}

void PrintMission(const SavedMissionBlock& m) {
    std::printf("mission block:\n");
    std::printf("  stage hash          0x%08X (%s)\n", m.stageHash, StageName(m.stageHash));
    std::printf("  outcome             %d\n", m.outcome);
    std::printf("  saves made          %u\n", m.saveCount);
    // The precision limits the print to the field's own size, so a name that fills the field
    // without a closing zero does not run on into the bytes behind it.
    std::printf("  name                \"%.*s\"\n", static_cast<int>(sizeof m.name), m.name);
    std::printf("  objective flags    ");
    for (uint8_t flags : m.objectiveFlags) std::printf(" %02X", flags);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "dump") != 0) return Usage();
    const char* path = argv[2];

    // Blocks in file order. A size of 0 is a placeholder for one that is worked out later:
    // objects, breakables and timers from the header's counts, level from where the object records
    // begin, and players, movies, orders and vehicle turrets from their own bytes.
    std::vector<Block> chain = {
        {"level", true, 0},         {"spawn", true, SpawnPointTable::kSaveSize},          {"objects", false, 0},
        {"monitor", false, kMonitorRecordSize},                  {"breakables", false, 0},
        {"trails", true, CTrailManager::kDefaultCapacity * CTrailManager::kRecordSize},
        {"particles", true, CParticleManager::kDefaultCapacity * CParticleManager::kRecordSize},
        {"projectiles", true, CProjectileManager::kDefaultCapacity * CProjectileManager::kRecordSize},
        // The game's prop pool holds 15 pieces.
        {"timers", false, 0},       {"props", true, 15 * CPropPool::kSaveRecordSize},          {"emitters", false, kEmitterBlockSize},
        {"players", false, 0},      {"movies", true, 0},         {"cameras", true, CCameraManager::kSaveSize},
        {"seats", false, kSeatRecordSize}, {"orders", false, 0}, {"vehicle turrets", false, 0},
    };
    bool world = false;
    bool objects = false;
    bool ai = false;
    bool spawn = false;
    // Tell a size the user gave from the table's default. The size alone could not do it:
    // "level=0" is a real answer, and without the flag it would look like a level block still to
    // be found.
    bool levelGiven = false, spawnGiven = false, moviesGiven = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--world") == 0) {
            world = true;
            continue;
        }
        if (std::strcmp(argv[i], "--ai") == 0) {
            ai = true;
            continue;
        }
        if (std::strcmp(argv[i], "--objects") == 0) {
            objects = true;
            continue;
        }
        if (std::strcmp(argv[i], "--spawn") == 0) {
            spawn = true;
            continue;
        }
        // An argument that is none of the switches above has to be --block with a value after it,
        // so an unknown option and a missing value both end in the usage text.
        if (std::strcmp(argv[i], "--block") != 0 || i + 1 >= argc) return Usage();
        const std::string option = argv[++i];
        const size_t equals = option.find('=');
        bool known = false;
        for (Block& block : chain) {
            // The whole part before the equals sign has to match, as the comparison takes both
            // lengths into account: "spawn=0" matches the spawn entry, "sp=0" matches nothing.
            if (block.ownerSized && equals != std::string::npos && option.compare(0, equals, block.name) == 0) {
                char* end = nullptr;
                // Base 0 lets the prefix choose the notation, so 640 and 0x280 are the same size,
                // and a leading zero means octal. Anything left over after the number is refused
                // by the test on end.
                const unsigned long long size = std::strtoull(option.c_str() + equals + 1, &end, 0);
                if (!end || *end != 0 || size > kSaveFileSize) return Usage();
                block.size = static_cast<size_t>(size);
                known = true;
                levelGiven = levelGiven || std::strcmp(block.name, "level") == 0;
                spawnGiven = spawnGiven || std::strcmp(block.name, "spawn") == 0;
                moviesGiven = moviesGiven || std::strcmp(block.name, "movies") == 0;
            }
        }
        if (!known) return Usage();
    }

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "owsave: cannot open %s\n", path);
        return 1;
    }
    MEM_OWNER("owsave", "main");
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    std::printf("file: %s (%zu bytes)\n", path, image.size());
    const char* reason = nullptr;
    // The verdict is only printed. A file that the game refuses is still dumped, provided that it
    // is long enough for the fixed part at its front.
    if (ValidateSaveImage(image.data(), image.size(), &reason)) {
        std::printf("accepted: yes\n");
    } else {
        std::printf("accepted: no (%s)\n", reason);
    }
    // Must come before the two reads below, which take the header and the mission block without a
    // check of their own.
    if (image.size() < kSaveChainOffset) {
        std::fprintf(stderr, "owsave: %s is too short for a header and a mission block\n", path);
        return 1;
    }

    ByteReader reader(image.data(), image.size());
    const SaveHeader header = ReadSaveHeaderFields(reader);
    // The mission block has its own fixed place, so the reader is moved there and need not stand
    // right after the last header field.
    reader.Seek(kMissionBlockOffset);
    const SavedMissionBlock mission = ReadMissionBlockFields(reader);
    PrintHeader(header);
    PrintMission(mission);

    for (Block& block : chain) {
        if (std::strcmp(block.name, "objects") == 0) {
            // Each count is widened to size_t before it is multiplied, so that where size_t has 64
            // bits a large count from the file cannot wrap in 32-bit arithmetic. The types are
            // summed over the same list that PrintObjects walks.
            for (int32_t type : kSavedHLOTypes) block.size += size_t{header.hloCounts.perType[type]} * HLORecordSize(type);
        } else if (std::strcmp(block.name, "breakables") == 0) {
            block.size = size_t{header.breakables} * kBreakableRecordSize;
        } else if (std::strcmp(block.name, "timers") == 0) {
            block.size = size_t{header.timers} * CTimerManager::kSavedRecordSize;
        }
    }

    std::printf("blocks:\n  %-8s %-8s %s\n", "offset", "size", "block");
    std::printf("  %-8zu %-8zu header\n", size_t{0}, kSaveHeaderSize);
    std::printf("  %-8zu %-8zu mission\n", kMissionBlockOffset, CMission::kSaveBlockSize);
    // Such a save has no chain, so the program ends here and the decoding options have no effect
    // on it.
    if (mission.outcome == MO_COMPLETED) {
        std::printf("  (saved at mission completion: no level state follows)\n");
        return 0;
    }
    // The level's block and the spawn block, when not given: they end where the object records
    // the header counts begin (a save made without a level has neither).
    Block& level = chain[0];
    // Both references rely on level and spawn being the first two entries of the table.
    Block& spawnBlock = chain[1];
    size_t records = 0;
    // The search runs from the start of the chain up to the largest level block plus the spawn
    // block. It is left out when the level's size was given, and when it finds nothing the level
    // keeps its 0.
    if (!levelGiven && FindSavedObjectRecords(image.data(), image.size(), header.hloCounts, kSaveChainOffset,
                                              kSaveChainOffset + kLevelSaveBlockSize + spawnBlock.size, &records)) {
        // All bytes between the start of the chain and the first object record belong to the level
        // and spawn blocks. None at all means that both are absent. Otherwise the spawn block
        // keeps its size and the level gets the rest: 5000 bytes with a spawn block of 2060 leave
        // 2940 for the level.
        const size_t before = records - kSaveChainOffset;
        if (!spawnGiven) spawnBlock.size = before == 0 ? 0 : spawnBlock.size;
        level.size = before >= spawnBlock.size ? before - spawnBlock.size : before;
    }
    size_t offset = kSaveChainOffset;
    // Sizes and offsets are settled together, front to back. The chunks measured here can be found
    // only once every block before them has its size, so this pass has to follow the header counts
    // and the level search above.
    for (Block& block : chain) {
        if (std::strcmp(block.name, "players") == 0) block.size = PlayersChunk(image, offset, false);
        if (std::strcmp(block.name, "movies") == 0 && !moviesGiven && offset <= image.size())
            block.size = MovieSaveChunkSize(image.data() + offset, image.size() - offset);
        // The orders have to be measured before the vehicles' chunk, which starts right behind
        // them, or in their place when there are none.
        if (std::strcmp(block.name, "orders") == 0) block.size = OrdersChunkSize(image, offset);
        if (std::strcmp(block.name, "vehicle turrets") == 0) block.size = VehicleTurretsChunkSize(image, offset);
        offset += block.size;
    }
    offset = kSaveChainOffset;
    for (const Block& block : chain) {
        // Blocks past the end are still listed with their computed offset. The first one marked
        // this way is a hint that it, or a block before it, was given or assumed with the wrong
        // size.
        const bool overruns = offset + block.size > image.size();
        std::printf("  %-8zu %-8zu %s%s%s\n", offset, block.size, block.name, block.ownerSized ? " (owner-sized)" : "",
                    overruns ? " (past the end of the file)" : "");
        offset += block.size;
    }
    // After the loop the offset is the end of the chain, so what is left of the file is the unused
    // part; a chain that runs past the end leaves 0.
    std::printf("  %-8zu %-8zu unused\n", offset, offset <= image.size() ? image.size() - offset : size_t{0});
    offset = kSaveChainOffset;
    for (const Block& block : chain) {
        // The players' words are printed without any option; the sizes are final by now, so the
        // offset is the one listed above.
        if (std::strcmp(block.name, "players") == 0) PlayersChunk(image, offset, true);
        offset += block.size;
    }
    if (objects) {
        offset = kSaveChainOffset;
        for (const Block& block : chain) {
            if (std::strcmp(block.name, "objects") == 0) PrintObjects(image, offset, header);
            // The vehicles' turrets belong to --objects although their chunk closes the chain, so
            // they are printed after all the object records.
            if (std::strcmp(block.name, "vehicle turrets") == 0) PrintVehicleTurrets(image, offset, block.size);
            offset += block.size;
        }
    }
    if (ai) {
        offset = kSaveChainOffset;
        for (const Block& block : chain) {
            // The brains are stored inside the object records, so --ai walks that block again by
            // itself and works without --objects. The sections come out in chain order, not in the
            // order of the options.
            if (std::strcmp(block.name, "objects") == 0) PrintBrains(image, offset, header);
            if (std::strcmp(block.name, "monitor") == 0) PrintMonitor(image, offset);
            if (std::strcmp(block.name, "seats") == 0) PrintSeats(image, offset);
            if (std::strcmp(block.name, "orders") == 0) PrintOrders(image, offset, block.size);
            offset += block.size;
        }
    }
    if (spawn) {
        offset = kSaveChainOffset;
        for (const Block& block : chain) {
            // The block's size is passed along, so a spawn block of 0, as in a save made without a
            // level, is reported as cut short instead of being read from the bytes of the next
            // block.
            if (std::strcmp(block.name, "spawn") == 0) PrintSpawn(image, offset, block.size);
            offset += block.size;
        }
    }
    if (world) {
        offset = kSaveChainOffset;
        for (const Block& block : chain) {
            if (std::strcmp(block.name, "trails") == 0) PrintTrails(image, offset, block.size);
            if (std::strcmp(block.name, "particles") == 0) PrintParticles(image, offset, block.size);
            if (std::strcmp(block.name, "projectiles") == 0) PrintProjectiles(image, offset, block.size);
            if (std::strcmp(block.name, "emitters") == 0) PrintEmitters(image, offset, block.size);
            offset += block.size;
        }
    }
    // The status tells only that the dump ran: a save that was printed as not accepted ends with 0
    // as well.
    return 0;
}
